// The scalar coercion: a number brought into the parameter's numeric type,
// saturated at the narrower bounds, boxed here and unboxed in compiled code.
using System;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public static partial class CArgumentHelper
    {
        // ---- Scalar coercion ---------------------------------------------------

        private const double SingleLimit = 3.4028234663852886e+38;

        public static object CoerceNumber(object value, Type target)
        {
            if (value == null) return null;
            if (target == null) return value;
            NumberGroup group = GroupOf(target);
            if (group == NumberGroup.None) return value;

            object v = value;
            switch (group)
            {
                case NumberGroup.Int16: { short b; return Int16Bound(Convert.ToInt64(v), out b) ? b : Convert.ToInt16(v); }
                case NumberGroup.UInt16: { ushort b; return UInt16Bound(Convert.ToUInt64(v), out b) ? b : Convert.ToUInt16(v); }
                case NumberGroup.Int32: { int b; return Int32Bound(Convert.ToInt64(v), out b) ? b : Convert.ToInt32(v); }
                case NumberGroup.UInt32: { uint b; return UInt32Bound(Convert.ToInt64(v), out b) ? b : Convert.ToUInt32(v); }
                case NumberGroup.Int64: return Convert.ToInt64(v);
                case NumberGroup.UInt64: return Convert.ToUInt64(v);
                case NumberGroup.Single: return ClampSingle(v);
                case NumberGroup.Double: return Convert.ToDouble(v);
                case NumberGroup.Decimal: return ClampDecimal(v);
                case NumberGroup.SByte: { sbyte b; return SByteBound(Convert.ToInt64(v), out b) ? b : Convert.ToSByte(v); }
                default: return value;
            }
        }

        // Whether the rule's test value for a value lies beyond the target's
        // range, and the bound the value then saturates at.
        private static bool Int16Bound(long test, out short bound)
        {
            bound = test > short.MaxValue ? short.MaxValue : short.MinValue;
            return test > short.MaxValue || test < short.MinValue;
        }

        private static bool SByteBound(long test, out sbyte bound)
        {
            bound = test > sbyte.MaxValue ? sbyte.MaxValue : sbyte.MinValue;
            return test > sbyte.MaxValue || test < sbyte.MinValue;
        }

        private static bool UInt16Bound(ulong test, out ushort bound)
        {
            bound = ushort.MaxValue;
            return test > ushort.MaxValue;
        }

        private static bool Int32Bound(long test, out int bound)
        {
            bound = test > int.MaxValue ? int.MaxValue : int.MinValue;
            return test > int.MaxValue || test < int.MinValue;
        }

        private static bool UInt32Bound(long test, out uint bound)
        {
            bound = test > uint.MaxValue ? uint.MaxValue : 0u;
            return test > uint.MaxValue || test < 0;
        }

        private static bool SingleBound(double test, out float bound)
        {
            bound = test > SingleLimit ? float.MaxValue : -float.MaxValue;
            return test > SingleLimit || test < -SingleLimit;
        }

        private static readonly double s_decimalMax = Convert.ToDouble(decimal.MaxValue);
        private static readonly double s_decimalMin = Convert.ToDouble(decimal.MinValue);

        private static bool DecimalBound(double test, out decimal bound)
        {
            bound = test > s_decimalMax ? decimal.MaxValue : decimal.MinValue;
            return test > s_decimalMax || test < s_decimalMin;
        }

        private static float ClampSingle(object v)
        {
            float b;
            return SingleBound(Convert.ToDouble(v), out b) ? b : Convert.ToSingle(v);
        }

        private static decimal ClampDecimal(object v)
        {
            decimal b;
            return DecimalBound(Convert.ToDouble(v), out b) ? b : Convert.ToDecimal(v);
        }

        // ---- The same rule on unboxed values, for compiled code ------------------

        // The steps CoerceNumber takes toward target, for compiled
        // code to take on an unboxed value of type from: Convert's method of
        // that type for the test value and the check of it against the bounds
        // (both null where the group has no bounds), then Convert's method of that
        // type for the value itself. A boxed number's IConvertible calls these
        // same typed methods. False when the rule leaves the value alone or
        // Convert has no such method.
        internal static bool RuleSteps(Type from, Type target, out MethodInfo test, out MethodInfo bound,
                                       out MethodInfo convert)
        {
            test = bound = convert = null;
            NumberGroup group = target == null ? NumberGroup.None : GroupOf(target);
            if (group == NumberGroup.None || from == null || (!from.IsPrimitive && from != typeof(decimal))) return false;
            string testName = null, boundName = null;
            switch (group)
            {
                case NumberGroup.Int16: testName = "ToInt64"; boundName = "Int16Bound"; break;
                case NumberGroup.UInt16: testName = "ToUInt64"; boundName = "UInt16Bound"; break;
                case NumberGroup.Int32: testName = "ToInt64"; boundName = "Int32Bound"; break;
                case NumberGroup.UInt32: testName = "ToInt64"; boundName = "UInt32Bound"; break;
                case NumberGroup.Single: testName = "ToDouble"; boundName = "SingleBound"; break;
                case NumberGroup.Decimal: testName = "ToDouble"; boundName = "DecimalBound"; break;
                case NumberGroup.SByte: testName = "ToInt64"; boundName = "SByteBound"; break;
            }
            convert = typeof(Convert).GetMethod("To" + s_numberNames[(int)group - 1], new[] { from });
            if (convert == null) return false;
            if (testName == null) return true;
            test = typeof(Convert).GetMethod(testName, new[] { from });
            bound = typeof(CArgumentHelper).GetMethod(boundName, BindingFlags.NonPublic | BindingFlags.Static);
            return test != null && bound != null;
        }

        private static readonly TypePairMemo s_groups = new TypePairMemo();

        // The target group of a type; None for arrays and for types outside
        // the table, which pass unchanged.
        private static NumberGroup GroupOf(Type target)
        {
            int known;
            if (s_groups.TryGet(target, null, out known)) return (NumberGroup)known;
            NumberGroup group = NumberGroup.None;
            if (!target.IsArray && target.Name.IndexOf('[') < 0 && !s_numberGroups.TryGetValue(target, out group))
                group = NumberGroup.None;
            return (NumberGroup)s_groups.Store(target, null, (int)group);
        }
    }
}
