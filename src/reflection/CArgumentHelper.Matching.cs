// Whether a candidate's parameters accept the arguments from the host, exactly
// or loosely, and the loose pass's coercion of the chosen candidate's
// arguments with the defaults of the parameters left out.
using System;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public static partial class CArgumentHelper
    {
        // How a parameter type takes an argument's type in the loose pass.
        public enum LooseMatch
        {
            None = 0,
            Exact = 1,          // as the exact pass takes it
            Number = 2,         // a number, coerced to the parameter's numeric type
            NullableArray = 3,  // an array of nullable elements, for plain elements
            Text = 4,           // a string, read as the parameter's Guid or TimeSpan
            Elements = 5,       // an array whose elements each convert to the parameter's
        }

        // Or-ed into a remembered match that only the widened pass takes:
        // those that reach SByte, Guid and TimeSpan. That pass runs after the
        // loose one, so they never take a call from a candidate it chooses.
        private const int WidenedMatch = 0x100;

        public static bool ExactMatch(Type parameterType, Type argumentType)
        {
            if (parameterType == null || argumentType == null) return false;
            Type t = parameterType.IsByRef ? parameterType.GetElementType() : parameterType;
            if (t == argumentType) return true;
            if (SameUnderNullable(t, argumentType)) return true;
            // A host sqlca value arrives as a COM wrapper or as the proxy type itself.
            string parameterName = t.Name;
            string argumentName = argumentType.Name;
            return (parameterName == "IAdoConnectionProxy" || parameterName == "AdoConnectionProxy")
                && (argumentName == "__ComObject" || argumentName == "IAdoConnectionProxy" || argumentName == "AdoConnectionProxy");
        }

        public static bool SameUnderNullable(Type parameterType, Type argumentType)
        {
            if (parameterType == null || argumentType == null) return false;
            Type s = parameterType;
            if (parameterType.Name.IndexOf("Nullable`1", 0, StringComparison.Ordinal) >= 0)
            {
                Type[] arguments = TypeServices.GetGenericArguments(parameterType);
                if (arguments.Length > 0) s = arguments[0];
            }
            return s == argumentType && parameterType.IsArray == argumentType.IsArray;
        }

        // The match depends on the two types alone; asking the runtime for
        // type names on every call allocates.
        private static readonly TypePairMemo s_looseMatches = new TypePairMemo();

        public static LooseMatch LooseMatchOf(Type parameterType, Type argumentType)
        {
            return (LooseMatch)(LooseMatchBits(parameterType, argumentType) & ~WidenedMatch);
        }

        private static int LooseMatchBits(Type parameterType, Type argumentType)
        {
            if (parameterType == null || argumentType == null) return (int)LooseMatch.None;
            int known;
            if (s_looseMatches.TryGet(parameterType, argumentType, out known)) return known;
            return s_looseMatches.Store(parameterType, argumentType, LooseMatchFor(parameterType, argumentType));
        }

        private static int LooseMatchFor(Type parameterType, Type argumentType)
        {
            if (ExactMatch(parameterType, argumentType)) return (int)LooseMatch.Exact;
            // No host type is SByte: every host number reaches it, a byte too.
            if ((IsNumber(argumentType) || argumentType == typeof(byte)) && GroupOf(parameterType) == NumberGroup.SByte)
                return (int)LooseMatch.Number | WidenedMatch;
            if (argumentType == typeof(string) && TextTargetOf(parameterType) != null)
                return (int)LooseMatch.Text | WidenedMatch;
            if (IsNumber(argumentType)
                && (IsNumber(parameterType) || IsNumberRef(parameterType)
                    || IsNumberNullable(parameterType) || IsNumberNullableRef(parameterType)))
                return (int)LooseMatch.Number;
            if (parameterType.IsByRef) parameterType = parameterType.GetElementType();
            if (parameterType.IsArray && argumentType.IsArray && parameterType.GetArrayRank() == argumentType.GetArrayRank())
            {
                Type[] arguments = TypeServices.GetGenericArguments(argumentType);
                if (arguments.Length > 0 && parameterType.GetElementType() == arguments[0]) return (int)LooseMatch.NullableArray;
                if (ElementRuleOf(parameterType.GetElementType(), argumentType.GetElementType()) != null)
                    return (int)LooseMatch.Elements | WidenedMatch;
            }
            return (int)LooseMatch.None;
        }

        public static bool IsNumber(Type type)
        {
            if (type == null) return false;
            switch (Type.GetTypeCode(type))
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
                    return true;
                default:
                    return false;
            }
        }

        public static bool IsNumberRef(Type type)
        {
            return type != null && s_numberRef.Contains(type);
        }

        public static bool IsNumberNullable(Type type)
        {
            return type != null && s_numberNullable.Contains(type);
        }

        public static bool IsNumberNullableRef(Type type)
        {
            return type != null && s_numberNullableRef.Contains(type);
        }

        // Which parameters a null host value that names a type fits, tried in
        // this order: those a value of its type fits, then also any that can
        // hold null (a class, an array, a Nullable<T>), then any at all, as a
        // null of no type always does.
        public enum NullFit { ByType = 0, HoldsNull = 1, Any = 2 }

        // Whether the parameters take the arguments, each exactly or each
        // loosely, with the parameters left over all able to be left out.
        public static bool ArgumentsMatch(ParameterInfo[] parameters, object[] arguments, bool exact)
        {
            return ArgumentsMatch(parameters, arguments, null, NullFit.Any, exact, false);
        }

        // nullTypes: per argument, the .NET type a null argument's host type
        // converts to (null for a null of no type), or null when no null
        // names a type; fit: how far such a null may stray from it.
        public static bool ArgumentsMatch(ParameterInfo[] parameters, object[] arguments, Type[] nullTypes, NullFit fit,
                                          bool exact)
        {
            return ArgumentsMatch(parameters, arguments, nullTypes, fit, exact, false);
        }

        // The loose test, taking the widened pass's matches as well: host
        // integers and names for enumerations, and the SByte, Guid and TimeSpan
        // matches.
        public static bool ArgumentsMatchWidened(ParameterInfo[] parameters, object[] arguments)
        {
            return ArgumentsMatch(parameters, arguments, null, NullFit.Any, false, true);
        }

        public static bool ArgumentsMatchWidened(ParameterInfo[] parameters, object[] arguments, Type[] nullTypes, NullFit fit)
        {
            return ArgumentsMatch(parameters, arguments, nullTypes, fit, false, true);
        }

        private static bool ArgumentsMatch(ParameterInfo[] parameters, object[] arguments, Type[] nullTypes, NullFit fit,
                                           bool exact, bool widened)
        {
            if (parameters == null || arguments == null) return false;
            if (parameters.Length < arguments.Length) return false;
            for (int i = 0; i < arguments.Length; i++)
            {
                object argument = arguments[i];
                Type parameterType = parameters[i].ParameterType;
                bool fits;
                if (argument != null)
                {
                    fits = Fits(parameterType, argument.GetType(), exact, widened);
                }
                else
                {
                    Type named = nullTypes != null && i < nullTypes.Length ? nullTypes[i] : null;
                    fits = named == null || fit == NullFit.Any || Fits(parameterType, named, exact, widened)
                           || (fit == NullFit.HoldsNull && HoldsNull(parameterType));
                }
                if (!fits) return false;
            }
            // Trailing parameters may be left out only when they have a default
            // constant or are marked optional.
            for (int i = arguments.Length; i < parameters.Length; i++)
            {
                if (ReferenceEquals(parameters[i].RawDefaultValue, DBNull.Value)) return false;
            }
            return true;
        }

        // Whether a value of the argument type fits the parameter in the pass.
        private static bool Fits(Type parameterType, Type argumentType, bool exact, bool widened)
        {
            if (exact) return ExactMatch(parameterType, argumentType);
            int match = LooseMatchBits(parameterType, argumentType);
            return (match != (int)LooseMatch.None && (widened || (match & WidenedMatch) == 0))
                   || (widened && EnumMatch(parameterType, argumentType));
        }

        // Whether a parameter (by reference or not) can hold null.
        public static bool HoldsNull(Type parameterType)
        {
            if (parameterType == null) return false;
            Type t = parameterType.IsByRef ? parameterType.GetElementType() : parameterType;
            return !t.IsValueType || Nullable.GetUnderlyingType(t) != null;
        }

        // Whether the platform's own invocation takes the arguments as they
        // are: one per parameter, each null, an instance of the parameter's
        // type (seen through by-reference and nullable), or, by value, a
        // primitive that widens to it or to an enumeration's underlying type.
        public static bool BindsAsGiven(ParameterInfo[] parameters, object[] arguments)
        {
            if (parameters == null || arguments == null || parameters.Length != arguments.Length) return false;
            for (int i = 0; i < arguments.Length; i++)
            {
                object argument = arguments[i];
                if (argument == null) continue;
                Type t = parameters[i].ParameterType;
                bool byRef = t.IsByRef;
                if (byRef) t = t.GetElementType();
                t = Nullable.GetUnderlyingType(t) ?? t;
                if (t.IsInstanceOfType(argument)) continue;
                // The platform widens nothing into a by-reference parameter.
                if (byRef) return false;
                if (t.IsEnum) t = Enum.GetUnderlyingType(t);
                if (!Widens(Type.GetTypeCode(argument.GetType()), Type.GetTypeCode(t)) || !argument.GetType().IsPrimitive)
                    return false;
            }
            return true;
        }

        // The runtime's widening between primitives, by type code.
        private static bool Widens(TypeCode from, TypeCode to)
        {
            if (from == to) return true;
            switch (from)
            {
                case TypeCode.Char: return to == TypeCode.UInt16 || to == TypeCode.UInt32 || to == TypeCode.Int32 ||
                                           to == TypeCode.UInt64 || to == TypeCode.Int64 || Real(to);
                case TypeCode.SByte: return to == TypeCode.Int16 || to == TypeCode.Int32 || to == TypeCode.Int64 || Real(to);
                case TypeCode.Byte: return to == TypeCode.Char || to == TypeCode.UInt16 || to == TypeCode.Int16 ||
                                           to == TypeCode.UInt32 || to == TypeCode.Int32 || to == TypeCode.UInt64 ||
                                           to == TypeCode.Int64 || Real(to);
                case TypeCode.Int16: return to == TypeCode.Int32 || to == TypeCode.Int64 || Real(to);
                case TypeCode.UInt16: return to == TypeCode.UInt32 || to == TypeCode.Int32 || to == TypeCode.UInt64 ||
                                             to == TypeCode.Int64 || Real(to);
                case TypeCode.Int32: return to == TypeCode.Int64 || Real(to);
                case TypeCode.UInt32: return to == TypeCode.UInt64 || to == TypeCode.Int64 || Real(to);
                case TypeCode.Int64:
                case TypeCode.UInt64: return Real(to);
                case TypeCode.Single: return to == TypeCode.Double;
                default: return false;
            }
        }

        private static bool Real(TypeCode code) { return code == TypeCode.Single || code == TypeCode.Double; }

        // The loose pass's coercion of each argument to its parameter, in place.
        public static void CoerceLooseArguments(ParameterInfo[] parameters, ref object[] arguments)
        {
            if (parameters == null || arguments == null) return;
            for (int i = 0; i < arguments.Length && i < parameters.Length; i++)
            {
                if (arguments[i] != null) arguments[i] = CoerceLoose(arguments[i], parameters[i].ParameterType);
            }
        }

        // A value brought into the type that takes it loosely; unchanged where
        // the loose pass leaves it as it is.
        public static object CoerceLoose(object value, Type target)
        {
            // An enumeration takes a host integer or name by its own rule,
            // which also checks the range the number rule would not.
            if (EnumMatch(target, value.GetType())) return CoerceEnum(value, target);
            switch (LooseMatchOf(target, value.GetType()))
            {
                case LooseMatch.Number: return CoerceNumber(value, target);
                case LooseMatch.NullableArray: return CoerceArray(value, target);
                case LooseMatch.Text: return CoerceText((string)value, target);
                case LooseMatch.Elements: return CoerceElements((Array)value, target);
                default: return value;
            }
        }

        // The arguments followed by the raw defaults of the parameters left out.
        public static void AppendDefaults(ParameterInfo[] parameters, ref object[] arguments)
        {
            if (parameters == null) return;
            int n = arguments == null ? 0 : arguments.Length;
            int m = parameters.Length;
            if (m <= n) return;
            object[] extended = new object[m];
            if (n > 0) Array.Copy(arguments, extended, n);
            for (int i = n; i < m; i++) extended[i] = parameters[i].RawDefaultValue;
            arguments = extended;
        }
    }
}
