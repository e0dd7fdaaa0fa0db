// Decides whether a candidate's parameters accept the arguments that came from
// the host, and brings the arguments of the chosen candidate into the
// parameter types: numbers saturated at the narrower bounds, arrays of
// nullable elements turned into arrays of plain elements and back.
using System;
using System.Collections.Generic;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public static class CArgumentHelper
    {
        // Target groups of the scalar coercion, in the order they are tested.
        private enum NumberGroup { None, Int16, UInt16, Int32, UInt32, Int64, UInt64, Single, Double, Decimal }

        // Element types of the array coercion, in the order they are tested.
        private enum ElementKind { None, Int16, UInt16, Int32, UInt32, Int64, UInt64, Single, Double, Decimal, DateTime, Boolean, Byte, Char }

        private static readonly string[] s_numberNames =
            { "Int16", "UInt16", "Int32", "UInt32", "Int64", "UInt64", "Single", "Double", "Decimal" };

        private static readonly string[] s_elementNames =
            { "Int16", "UInt16", "Int32", "UInt32", "Int64", "UInt64", "Single", "Double", "Decimal", "DateTime", "Boolean", "Byte", "Char" };

        private static readonly Type[] s_elementTypes =
        {
            typeof(short), typeof(ushort), typeof(int), typeof(uint), typeof(long), typeof(ulong),
            typeof(float), typeof(double), typeof(decimal), typeof(DateTime), typeof(bool), typeof(byte), typeof(char)
        };

        // The literal type names are resolved once; a name the runtime does not
        // resolve simply contributes no entry, as a comparison with null would.
        private static readonly HashSet<Type> s_numberRef = ResolveSet("System.{0}&");
        private static readonly HashSet<Type> s_numberNullableRef = ResolveSet("System.Nullable`1[System.{0}]&");
        private static readonly HashSet<Type> s_numberNullable = new HashSet<Type>
        {
            typeof(short?), typeof(ushort?), typeof(int?), typeof(uint?), typeof(long?), typeof(ulong?),
            typeof(float?), typeof(double?), typeof(decimal?)
        };

        private static readonly Dictionary<Type, NumberGroup> s_numberGroups = BuildNumberGroups();
        private static readonly Dictionary<Type, ElementKind> s_plainArrays1 = BuildElementMap("System.{0}[]", "System.{0}[]&");
        private static readonly Dictionary<Type, ElementKind> s_plainArrays2 = BuildElementMap("System.{0}[,]", "System.{0}[,]&");
        private static readonly Dictionary<Type, ElementKind> s_nullableArrays1 = BuildElementMap("System.Nullable`1[System.{0}][]");
        private static readonly Dictionary<Type, ElementKind> s_nullableArrays2 = BuildElementMap("System.Nullable`1[System.{0}][,]");

        private static HashSet<Type> ResolveSet(string pattern)
        {
            HashSet<Type> set = new HashSet<Type>();
            foreach (string n in s_numberNames)
            {
                Type t = Type.GetType(string.Format(pattern, n));
                if (t != null) set.Add(t);
            }
            return set;
        }

        private static Dictionary<Type, NumberGroup> BuildNumberGroups()
        {
            Dictionary<Type, NumberGroup> map = new Dictionary<Type, NumberGroup>();
            string[] patterns = { "System.{0}", "System.{0}&", "System.Nullable`1[System.{0}]", "System.Nullable`1[System.{0}]&" };
            for (int g = 0; g < s_numberNames.Length; g++)
            {
                foreach (string p in patterns)
                {
                    Type t = Type.GetType(string.Format(p, s_numberNames[g]));
                    if (t != null && !map.ContainsKey(t)) map.Add(t, (NumberGroup)(g + 1));
                }
            }
            return map;
        }

        private static Dictionary<Type, ElementKind> BuildElementMap(params string[] patterns)
        {
            Dictionary<Type, ElementKind> map = new Dictionary<Type, ElementKind>();
            for (int e = 0; e < s_elementNames.Length; e++)
            {
                foreach (string p in patterns)
                {
                    Type t = Type.GetType(string.Format(p, s_elementNames[e]));
                    if (t != null && !map.ContainsKey(t)) map.Add(t, (ElementKind)(e + 1));
                }
            }
            return map;
        }

        // ---- Matching ---------------------------------------------------------

        public static int ObjectTypeIsEqual(Type typReal, Type typQel)
        {
            if (typReal == null || typQel == null) return 0;
            Type t = typReal.IsByRef ? typReal.GetElementType() : typReal;
            if (t == typQel) return 1;
            if (ObjectTypeIsEqualByNullable(t, typQel) != 0) return 1;
            // A host sqlca value arrives as a COM wrapper or as the proxy type itself.
            string parameterName = t.Name;
            string argumentName = typQel.Name;
            if ((parameterName == "IAdoConnectionProxy" || parameterName == "AdoConnectionProxy")
                && (argumentName == "__ComObject" || argumentName == "IAdoConnectionProxy" || argumentName == "AdoConnectionProxy"))
                return 1;
            return 0;
        }

        public static int ObjectTypeIsEqualByNullable(Type typReal, Type typQel)
        {
            if (typReal == null || typQel == null) return 0;
            Type s = typReal;
            if (typReal.Name.IndexOf("Nullable`1", 0, StringComparison.Ordinal) >= 0)
            {
                Type[] arguments = TypeServices.GetGenericArguments(typReal);
                if (arguments.Length > 0) s = arguments[0];
            }
            return s == typQel && typReal.IsArray == typQel.IsArray ? 1 : 0;
        }

        // The match code depends on the two types alone; asking the runtime for
        // type names on every call allocates.
        private static readonly TypePairMemo s_fuzzyCodes = new TypePairMemo();

        public static int ObjectTypeIsEqualWithFuzzy(Type typReal, Type typQel)
        {
            if (typReal == null || typQel == null) return 0;
            int code;
            if (s_fuzzyCodes.TryGet(typReal, typQel, out code)) return code;
            return s_fuzzyCodes.Store(typReal, typQel, FuzzyCode(typReal, typQel));
        }

        private static int FuzzyCode(Type typReal, Type typQel)
        {
            if (ObjectTypeIsEqual(typReal, typQel) == 1) return 1;
            if (IsNumber(typQel) != 0
                && (IsNumber(typReal) != 0 || IsNumberRef(typReal) != 0
                    || IsNumberNullable(typReal) != 0 || IsNumberNullableRef(typReal) != 0))
                return 2;
            if (typReal.IsByRef) typReal = typReal.GetElementType();
            if (typReal.IsArray && typQel.IsArray && typReal.GetArrayRank() == typQel.GetArrayRank())
            {
                Type[] arguments = TypeServices.GetGenericArguments(typQel);
                if (arguments.Length > 0 && typReal.GetElementType() == arguments[0]) return 3;
            }
            return 0;
        }

        public static int IsNumber(Type typeData)
        {
            if (typeData == null) return 0;
            switch (Type.GetTypeCode(typeData))
            {
                case TypeCode.Int16:
                case TypeCode.UInt16:
                case TypeCode.Int32:
                case TypeCode.UInt32:
                case TypeCode.Int64:
                case TypeCode.UInt64:
                case TypeCode.Single:
                case TypeCode.Double:
                case TypeCode.Decimal:
                    return 1;
                default:
                    return 0;
            }
        }

        public static int IsNumberRef(Type typData)
        {
            return typData != null && s_numberRef.Contains(typData) ? 1 : 0;
        }

        public static int IsNumberNullable(Type typData)
        {
            return typData != null && s_numberNullable.Contains(typData) ? 1 : 0;
        }

        public static int IsNumberNullableRef(Type typData)
        {
            return typData != null && s_numberNullableRef.Contains(typData) ? 1 : 0;
        }

        public static int ArguemntListIsMatch(ParameterInfo[] arrRealParam, object[] arrParam, int bExact)
        {
            if (arrRealParam == null || arrParam == null) return 0;
            if (arrRealParam.Length < arrParam.Length) return 0;
            for (int i = 0; i < arrParam.Length; i++)
            {
                object argument = arrParam[i];
                if (argument == null) continue;
                Type parameterType = arrRealParam[i].ParameterType;
                int fits = bExact != 0
                    ? ObjectTypeIsEqual(parameterType, argument.GetType())
                    : ObjectTypeIsEqualWithFuzzy(parameterType, argument.GetType());
                if (fits == 0) return 0;
            }
            // Trailing parameters may be left out only when they have a default
            // constant or are marked optional.
            for (int i = arrParam.Length; i < arrRealParam.Length; i++)
            {
                if (ReferenceEquals(arrRealParam[i].RawDefaultValue, DBNull.Value)) return 0;
            }
            return 1;
        }

        public static void DealFuzzyArgumentList(ParameterInfo[] arrRealParam, ref object[] arrParam)
        {
            if (arrRealParam == null || arrParam == null) return;
            for (int i = 0; i < arrParam.Length && i < arrRealParam.Length; i++)
            {
                object argument = arrParam[i];
                if (argument == null) continue;
                Type parameterType = arrRealParam[i].ParameterType;
                switch (ObjectTypeIsEqualWithFuzzy(parameterType, argument.GetType()))
                {
                    case 2:
                        arrParam[i] = ConvertToObjectFromObject(argument, parameterType);
                        break;
                    case 3:
                        arrParam[i] = ConvertToArrayObjectFromArrayObject(argument, parameterType);
                        break;
                }
            }
        }

        public static void DealDefaultArgumentList(ParameterInfo[] arrRealParam, ref object[] arrParam)
        {
            if (arrRealParam == null) return;
            int n = arrParam == null ? 0 : arrParam.Length;
            int m = arrRealParam.Length;
            if (m <= n) return;
            object[] extended = new object[m];
            if (n > 0) Array.Copy(arrParam, extended, n);
            for (int i = n; i < m; i++) extended[i] = arrRealParam[i].RawDefaultValue;
            arrParam = extended;
        }

        // ---- Scalar coercion ---------------------------------------------------

        private const double SingleLimit = 3.4028234663852886e+38;

        public static object ConvertToObjectFromObject(object objValue, Type typConvert)
        {
            if (objValue == null) return null;
            if (typConvert == null) return objValue;
            NumberGroup group = GroupOf(typConvert);
            if (group == NumberGroup.None) return objValue;

            object v = objValue;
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
                default: return objValue;
            }
        }

        // Whether the rule's test value for a value lies beyond the target's
        // range, and the bound the value then saturates at.
        private static bool Int16Bound(long test, out short bound)
        {
            bound = test > short.MaxValue ? short.MaxValue : short.MinValue;
            return test > short.MaxValue || test < short.MinValue;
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

        // The steps ConvertToObjectFromObject takes toward target, for compiled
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
        private static NumberGroup GroupOf(Type typConvert)
        {
            int known;
            if (s_groups.TryGet(typConvert, null, out known)) return (NumberGroup)known;
            NumberGroup group = NumberGroup.None;
            if (!typConvert.IsArray && typConvert.Name.IndexOf('[') < 0 && !s_numberGroups.TryGetValue(typConvert, out group))
                group = NumberGroup.None;
            return (NumberGroup)s_groups.Store(typConvert, null, (int)group);
        }

        // ---- Array coercion toward the parameter -------------------------------

        public static object ConvertToArrayObjectFromArrayObject(object objValue, Type typConvert)
        {
            Array array = (Array)objValue;
            switch (array.Rank)
            {
                case 1: return ConvertToOneArrayObjectFromOneArrayObject(array, typConvert);
                case 2: return ConvertToTwoArrayObjectFromTwoArrayObject(array, typConvert);
                default: return null;
            }
        }

        public static object ConvertToOneArrayObjectFromOneArrayObject(Array arrSource, Type typConvert)
        {
            ElementKind kind;
            if (typConvert == null || !s_plainArrays1.TryGetValue(typConvert, out kind)) return arrSource;
            int n = arrSource.Length;
            object typed = UnwrapTyped(kind, arrSource);
            if (typed != null) return typed;
            // A new array is complete or not given at all: an element that fails
            // raises before anything is handed back.
            switch (kind)
            {
                case ElementKind.Int16: { short[] r = new short[n]; for (int i = 0; i < n; i++) r[i] = ElementInt16(arrSource.GetValue(i)); return r; }
                case ElementKind.UInt16: { ushort[] r = new ushort[n]; for (int i = 0; i < n; i++) r[i] = ElementUInt16(arrSource.GetValue(i)); return r; }
                case ElementKind.Int32: { int[] r = new int[n]; for (int i = 0; i < n; i++) r[i] = ElementInt32(arrSource.GetValue(i)); return r; }
                case ElementKind.UInt32: { uint[] r = new uint[n]; for (int i = 0; i < n; i++) r[i] = ElementUInt32(arrSource.GetValue(i)); return r; }
                case ElementKind.Int64: { long[] r = new long[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToInt64(arrSource.GetValue(i)); return r; }
                case ElementKind.UInt64: { ulong[] r = new ulong[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToUInt64(arrSource.GetValue(i)); return r; }
                case ElementKind.Single: { float[] r = new float[n]; for (int i = 0; i < n; i++) r[i] = ClampSingle(arrSource.GetValue(i)); return r; }
                case ElementKind.Double: { double[] r = new double[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToDouble(arrSource.GetValue(i)); return r; }
                case ElementKind.Decimal: { decimal[] r = new decimal[n]; for (int i = 0; i < n; i++) r[i] = ClampDecimal(arrSource.GetValue(i)); return r; }
                case ElementKind.DateTime: { DateTime[] r = new DateTime[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToDateTime(arrSource.GetValue(i)); return r; }
                case ElementKind.Boolean: { bool[] r = new bool[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToBoolean(arrSource.GetValue(i)); return r; }
                case ElementKind.Byte: { byte[] r = new byte[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToByte(arrSource.GetValue(i)); return r; }
                case ElementKind.Char: { char[] r = new char[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToChar(arrSource.GetValue(i)); return r; }
                default: return arrSource;
            }
        }

        public static object ConvertToTwoArrayObjectFromTwoArrayObject(Array arrSource, Type typConvert)
        {
            ElementKind kind;
            if (typConvert == null || !s_plainArrays2.TryGetValue(typConvert, out kind)) return arrSource;
            object typed = UnwrapTyped(kind, arrSource);
            if (typed != null) return typed;
            int rows = arrSource.GetLength(0);
            int cols = arrSource.GetLength(1);
            Array result = Array.CreateInstance(s_elementTypes[(int)kind - 1], rows, cols);
            // An empty dimension leaves nothing to walk, however long the other.
            for (int i = 0; cols > 0 && i < rows; i++)
            {
                for (int j = 0; j < cols; j++)
                {
                    result.SetValue(ConvertElement(kind, arrSource.GetValue(i, j)), i, j);
                }
            }
            return result;
        }

        // The common case, a host array of nullable E for an E[] or E[,]
        // parameter, by typed access: the element rule then keeps every value
        // (an identity conversion within the bounds) and turns a missing one
        // into the zero of E, except that Single clamps infinities to its
        // largest value as the rule's bounds do. Null for any other source.
        private static object UnwrapTyped(ElementKind kind, Array source)
        {
            ElementOps ops = TypedOps(kind);
            return ops == null ? null : ops.Unwrap(source);
        }

        // The typed copies are the compiled form of the element rule.
        private static ElementOps TypedOps(ElementKind kind)
        {
            return kind == ElementKind.None ? null : FastPath.Compiled(s_ops[(int)kind]);
        }

        // The typed conversions of each element kind, indexed by ElementKind.
        private abstract class ElementOps
        {
            public abstract object Unwrap(Array source);
            public abstract Array Wrap(Array source);
            public abstract Array ToNullable(Array source);
        }

        private sealed class ElementOps<E> : ElementOps where E : struct
        {
            private readonly Func<E, E> m_adjust;

            public ElementOps(Func<E, E> adjust) { m_adjust = adjust; }

            public override object Unwrap(Array source) { return Unwrap<E>(source, m_adjust); }
            public override Array Wrap(Array source) { return Wrap<E>(source); }
            public override Array ToNullable(Array source) { return ToNullable<E>(source); }
        }

        private static readonly ElementOps[] s_ops =
        {
            null,
            new ElementOps<short>(null), new ElementOps<ushort>(null), new ElementOps<int>(null),
            new ElementOps<uint>(null), new ElementOps<long>(null), new ElementOps<ulong>(null),
            new ElementOps<float>(x => x > float.MaxValue ? float.MaxValue : x < -float.MaxValue ? -float.MaxValue : x),
            new ElementOps<double>(null), new ElementOps<decimal>(null), new ElementOps<DateTime>(null),
            new ElementOps<bool>(null), new ElementOps<byte>(null), new ElementOps<char>(null),
        };

        // The element kinds whose .NET element is also the host's
        // representation, which native code copies in bulk; 0 for the others.
        private static int BulkKind(Type element)
        {
            switch (Type.GetTypeCode(element))
            {
                case TypeCode.Int16: return (int)ElemKind.Int16;
                case TypeCode.UInt16: return (int)ElemKind.UInt16;
                case TypeCode.Int32: return (int)ElemKind.Int32;
                case TypeCode.UInt32: return (int)ElemKind.UInt32;
                case TypeCode.Int64: return (int)ElemKind.Int64;
                case TypeCode.Single: return (int)ElemKind.Single;
                case TypeCode.Double: return (int)ElemKind.Double;
                case TypeCode.Byte: return (int)ElemKind.Byte;
                case TypeCode.Char: return (int)ElemKind.Char;
                default: return 0;
            }
        }

        private static unsafe object Unwrap<E>(Array source, Func<E, E> adjust) where E : struct
        {
            E?[] one = source as E?[];
            E?[,] two = one == null ? source as E?[,] : null;
            if (one == null && (two == null || two.GetLowerBound(0) != 0 || two.GetLowerBound(1) != 0)) return null;
            Array result = one != null ? (Array)new E[one.Length] : new E[two.GetLength(0), two.GetLength(1)];
            int kind = BulkKind(typeof(E));
            if (kind != 0)
            {
                // Both layouts are row after row, so element i maps to element i.
                using (Pinned from = new Pinned(source))
                using (Pinned to = new Pinned(result))
                    QelValue.Check(NativeHost.StripNullable(kind, from.Address, to.Address, source.Length));
                if (adjust != null && one != null)
                {
                    E[] r1 = (E[])result;
                    for (int i = 0; i < r1.Length; i++) r1[i] = adjust(r1[i]);
                }
                else if (adjust != null)
                {
                    E[,] r2 = (E[,])result;
                    for (int i = 0; r2.Length > 0 && i < r2.GetLength(0); i++)
                        for (int j = 0; j < r2.GetLength(1); j++) r2[i, j] = adjust(r2[i, j]);
                }
                return result;
            }
            if (one != null)
            {
                E[] r = (E[])result;
                for (int i = 0; i < r.Length; i++) r[i] = one[i].GetValueOrDefault();
                return r;
            }
            E[,] r2d = (E[,])result;
            for (int i = 0; r2d.Length > 0 && i < r2d.GetLength(0); i++)
                for (int j = 0; j < r2d.GetLength(1); j++) r2d[i, j] = two[i, j].GetValueOrDefault();
            return r2d;
        }

        // E[] or E[,] to a new array of nullable E of the same shape, every
        // element holding its value; null when the source is not that.
        private static unsafe Array Wrap<E>(Array source) where E : struct
        {
            E[] one = source as E[];
            E[,] two = one == null ? source as E[,] : null;
            if (one == null && (two == null || two.GetLowerBound(0) != 0 || two.GetLowerBound(1) != 0)) return null;
            Array result = one != null ? (Array)new E?[one.Length] : new E?[two.GetLength(0), two.GetLength(1)];
            int kind = BulkKind(typeof(E));
            if (kind != 0)
            {
                using (Pinned from = new Pinned(source))
                using (Pinned to = new Pinned(result))
                    QelValue.Check(NativeHost.FillManaged(kind | NativeHost.NullableElements, 1, from.Address,
                        source.Length, null, 0, to.Address, source.Length, 0, 0));
                return result;
            }
            if (one != null)
            {
                E?[] r = (E?[])result;
                for (int i = 0; i < r.Length; i++) r[i] = one[i];
                return r;
            }
            E?[,] r2d = (E?[,])result;
            for (int i = 0; r2d.Length > 0 && i < r2d.GetLength(0); i++)
                for (int j = 0; j < r2d.GetLength(1); j++) r2d[i, j] = two[i, j];
            return r2d;
        }

        private static Array WrapTyped(ElementKind kind, Array source)
        {
            ElementOps ops = TypedOps(kind);
            return ops == null ? null : ops.Wrap(source);
        }

        private static object ConvertElement(ElementKind kind, object v)
        {
            switch (kind)
            {
                case ElementKind.Int16: return ElementInt16(v);
                case ElementKind.UInt16: return ElementUInt16(v);
                case ElementKind.Int32: return ElementInt32(v);
                case ElementKind.UInt32: return ElementUInt32(v);
                case ElementKind.Int64: return Convert.ToInt64(v);
                case ElementKind.UInt64: return Convert.ToUInt64(v);
                case ElementKind.Single: return ClampSingle(v);
                case ElementKind.Double: return Convert.ToDouble(v);
                case ElementKind.Decimal: return ClampDecimal(v);
                case ElementKind.DateTime: return Convert.ToDateTime(v);
                case ElementKind.Boolean: return Convert.ToBoolean(v);
                case ElementKind.Byte: return Convert.ToByte(v);
                case ElementKind.Char: return Convert.ToChar(v);
                default: return v;
            }
        }

        private static short ElementInt16(object v)
        {
            long test = Convert.ToInt64(v);
            if (test > short.MaxValue) return short.MaxValue;
            if (test < short.MinValue) return short.MinValue;
            return Convert.ToInt16(v);
        }

        private static ushort ElementUInt16(object v)
        {
            ulong test = Convert.ToUInt64(v);
            if (test > ushort.MaxValue) return ushort.MaxValue;
            return Convert.ToUInt16(v);
        }

        private static int ElementInt32(object v)
        {
            long test = Convert.ToInt64(v);
            if (test > int.MaxValue) return int.MaxValue;
            if (test < int.MinValue) return int.MinValue;
            return Convert.ToInt32(v);
        }

        // Unlike the scalar rule, the element rule tests unsigned: a negative
        // element fails rather than becoming 0.
        private static uint ElementUInt32(object v)
        {
            ulong test = Convert.ToUInt64(v);
            if (test > uint.MaxValue) return uint.MaxValue;
            return Convert.ToUInt32(v);
        }

        // ---- Array coercion back to the host's form ----------------------------

        public static object ConvertToNullableArrayObjectFromArrayObject(object objValue, Type typConvert)
        {
            Array array = (Array)objValue;
            switch (array.Rank)
            {
                case 1: return ConvertToOneNullableArrayObjectFromOneArrayObject(array, typConvert);
                case 2: return ConvertToTwoNullableArrayObjectFromTwoArrayObject(array, typConvert);
                default: return null;
            }
        }

        public static object ConvertToOneNullableArrayObjectFromOneArrayObject(Array arrSource, Type typConvert)
        {
            ElementKind kind;
            if (typConvert == null || !s_nullableArrays1.TryGetValue(typConvert, out kind)) return arrSource;
            if (kind == ElementKind.None) return arrSource;
            return WrapTyped(kind, arrSource) ?? s_ops[(int)kind].ToNullable(arrSource);
        }

        private static E?[] ToNullable<E>(Array arrSource) where E : struct
        {
            E?[] result = new E?[arrSource.Length];
            for (int i = 0; i < result.Length; i++) result[i] = (E)arrSource.GetValue(i);
            return result;
        }

        public static object ConvertToTwoNullableArrayObjectFromTwoArrayObject(Array arrSource, Type typConvert)
        {
            ElementKind kind;
            if (typConvert == null || !s_nullableArrays2.TryGetValue(typConvert, out kind)) return arrSource;
            object typed = arrSource.Rank == 2 ? WrapTyped(kind, arrSource) : null;
            if (typed != null) return typed;
            Type element = typeof(Nullable<>).MakeGenericType(s_elementTypes[(int)kind - 1]);
            int rows = arrSource.GetLength(0);
            int cols = arrSource.GetLength(1);
            Array result = Array.CreateInstance(element, rows, cols);
            // An empty dimension leaves nothing to walk, however long the other.
            for (int i = 0; cols > 0 && i < rows; i++)
            {
                for (int j = 0; j < cols; j++)
                {
                    ArrayServices.SetValue(result, arrSource.GetValue(i, j), i, j);
                }
            }
            return result;
        }
    }
}
