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
        }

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
            if (parameterType == null || argumentType == null) return LooseMatch.None;
            int known;
            if (s_looseMatches.TryGet(parameterType, argumentType, out known)) return (LooseMatch)known;
            LooseMatch match = LooseMatchFor(parameterType, argumentType);
            s_looseMatches.Store(parameterType, argumentType, (int)match);
            return match;
        }

        private static LooseMatch LooseMatchFor(Type parameterType, Type argumentType)
        {
            if (ExactMatch(parameterType, argumentType)) return LooseMatch.Exact;
            if (IsNumber(argumentType)
                && (IsNumber(parameterType) || IsNumberRef(parameterType)
                    || IsNumberNullable(parameterType) || IsNumberNullableRef(parameterType)))
                return LooseMatch.Number;
            if (parameterType.IsByRef) parameterType = parameterType.GetElementType();
            if (parameterType.IsArray && argumentType.IsArray && parameterType.GetArrayRank() == argumentType.GetArrayRank())
            {
                Type[] arguments = TypeServices.GetGenericArguments(argumentType);
                if (arguments.Length > 0 && parameterType.GetElementType() == arguments[0]) return LooseMatch.NullableArray;
            }
            return LooseMatch.None;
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

        // Whether the parameters take the arguments, each exactly or each
        // loosely, with the parameters left over all able to be left out.
        public static bool ArgumentsMatch(ParameterInfo[] parameters, object[] arguments, bool exact)
        {
            return ArgumentsMatch(parameters, arguments, exact, false);
        }

        // The same, where in the loose pass a host integer or name may also
        // stand for an enumeration value (enums).
        public static bool ArgumentsMatch(ParameterInfo[] parameters, object[] arguments, bool exact, bool enums)
        {
            if (parameters == null || arguments == null) return false;
            if (parameters.Length < arguments.Length) return false;
            for (int i = 0; i < arguments.Length; i++)
            {
                object argument = arguments[i];
                if (argument == null) continue;
                Type parameterType = parameters[i].ParameterType;
                bool fits = exact
                    ? ExactMatch(parameterType, argument.GetType())
                    : LooseMatchOf(parameterType, argument.GetType()) != LooseMatch.None
                      || (enums && EnumMatch(parameterType, argument.GetType()));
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

        // The loose pass's coercion of each argument to its parameter, in place.
        public static void CoerceLooseArguments(ParameterInfo[] parameters, ref object[] arguments)
        {
            if (parameters == null || arguments == null) return;
            for (int i = 0; i < arguments.Length && i < parameters.Length; i++)
            {
                object argument = arguments[i];
                if (argument == null) continue;
                Type parameterType = parameters[i].ParameterType;
                // An enumeration takes a host integer or name by its own rule,
                // which also checks the range the number rule would not.
                if (EnumMatch(parameterType, argument.GetType()))
                {
                    arguments[i] = CoerceEnum(argument, parameterType);
                    continue;
                }
                switch (LooseMatchOf(parameterType, argument.GetType()))
                {
                    case LooseMatch.Number:
                        arguments[i] = CoerceNumber(argument, parameterType);
                        break;
                    case LooseMatch.NullableArray:
                        arguments[i] = CoerceArray(argument, parameterType);
                        break;
                }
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
