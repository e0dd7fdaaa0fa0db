// Host values that stand for enumeration values: a host integer, which must
// fit the enumeration's underlying type, or a host string naming a member
// (for [Flags], members separated by commas), matched in any case. The same
// for arrays of them, element by element.
using System;
using System.Globalization;

namespace DotNetFrameworkInvokerNS
{
    public static partial class CArgumentHelper
    {
        // The enumeration a parameter or property type takes, seen through
        // by-reference and Nullable; null for other types.
        public static Type EnumTargetOf(Type target)
        {
            if (target == null) return null;
            if (target.IsByRef) target = target.GetElementType();
            Type t = Nullable.GetUnderlyingType(target) ?? target;
            return t.IsEnum ? t : null;
        }

        // Whether an argument of this runtime type may stand for a value of
        // the enumeration (or array of them) that the parameter type takes.
        public static bool EnumMatch(Type parameterType, Type argumentType)
        {
            if (parameterType == null || argumentType == null) return false;
            int known;
            if (s_enumMatches.TryGet(parameterType, argumentType, out known)) return known != 0;
            return s_enumMatches.Store(parameterType, argumentType, EnumMatchFor(parameterType, argumentType) ? 1 : 0) != 0;
        }

        private static readonly TypePairMemo s_enumMatches = new TypePairMemo();

        private static bool EnumMatchFor(Type parameterType, Type argumentType)
        {
            if (EnumTargetOf(parameterType) != null) return IsEnumSource(argumentType);
            Type p = parameterType.IsByRef ? parameterType.GetElementType() : parameterType;
            if (!p.IsArray || !argumentType.IsArray || p.GetArrayRank() != argumentType.GetArrayRank()) return false;
            if (p.GetArrayRank() > 2 || EnumTargetOf(p.GetElementType()) == null) return false;
            Type e = argumentType.GetElementType();
            return IsEnumSource(Nullable.GetUnderlyingType(e) ?? e);
        }

        private static bool IsEnumSource(Type argumentType)
        {
            return argumentType == typeof(string) || HostTypes.IsHostInteger(argumentType);
        }

        // The argument as a value of the enumeration target takes (or as an
        // array of them, for an enumeration array target). An integer beyond
        // the underlying type and an unknown name raise ArgumentException.
        public static object CoerceEnum(object value, Type target)
        {
            if (value == null) return null;
            Type enumType = EnumTargetOf(target);
            if (enumType != null) return ToEnum(value, enumType);
            Type p = target.IsByRef ? target.GetElementType() : target;
            return ToEnumArray((Array)value, p.GetElementType());
        }

        private static object ToEnum(object value, Type enumType)
        {
            string name = value as string;
            if (name != null) return ParseNames(name, enumType);
            Type underlying = Enum.GetUnderlyingType(enumType);
            try
            {
                return Enum.ToObject(enumType, Convert.ChangeType(value, underlying, CultureInfo.InvariantCulture));
            }
            catch (OverflowException)
            {
                throw new ArgumentException(string.Format(CultureInfo.InvariantCulture,
                    "The value {0} does not fit {1}, the underlying type of the enumeration {2}.",
                    value, underlying.Name, enumType.FullName));
            }
        }

        // Member names only: the platform's parse also takes a number as
        // text, and several names for an enumeration without [Flags]. An
        // unknown name raises the platform's ArgumentException.
        private static object ParseNames(string text, Type enumType)
        {
            bool flags = enumType.IsDefined(typeof(FlagsAttribute), false);
            foreach (string part in text.Split(','))
            {
                string name = part.Trim();
                if (name.Length > 0 && (char.IsDigit(name[0]) || name[0] == '-' || name[0] == '+'))
                    throw new ArgumentException(string.Format(CultureInfo.InvariantCulture,
                        "Requested value '{0}' is a number, not a member name of the enumeration {1}; a number reaches it as a host integer.",
                        text, enumType.FullName));
            }
            if (!flags && text.IndexOf(',') >= 0)
                throw new ArgumentException(string.Format(CultureInfo.InvariantCulture,
                    "Requested value '{0}' names several members of the enumeration {1}, which has no [Flags].",
                    text, enumType.FullName));
            return Enum.Parse(enumType, text, true);
        }

        // An enumeration value the call left, back in the host integer type
        // the host sent, saturated at that type's bounds as numbers are.
        public static object EnumBackTo(object value, Type hostInteger)
        {
            decimal v = Convert.ToDecimal(value, CultureInfo.InvariantCulture);
            decimal min, max;
            switch (Type.GetTypeCode(hostInteger))
            {
                case TypeCode.Byte: min = byte.MinValue; max = byte.MaxValue; break;
                case TypeCode.Int16: min = short.MinValue; max = short.MaxValue; break;
                case TypeCode.UInt16: min = ushort.MinValue; max = ushort.MaxValue; break;
                case TypeCode.Int32: min = int.MinValue; max = int.MaxValue; break;
                case TypeCode.UInt32: min = uint.MinValue; max = uint.MaxValue; break;
                case TypeCode.Int64: min = long.MinValue; max = long.MaxValue; break;
                default: return value;
            }
            return Convert.ChangeType(Math.Min(max, Math.Max(min, v)), hostInteger, CultureInfo.InvariantCulture);
        }

        // A new array of the element type (an enumeration or a nullable one);
        // an element without a value stays null where the element is
        // nullable and becomes the enumeration's zero value otherwise.
        private static Array ToEnumArray(Array source, Type element)
        {
            Type enumType = EnumTargetOf(element);
            if (source.Rank == 1)
            {
                Array one = Array.CreateInstance(element, source.Length);
                for (int i = 0; i < source.Length; i++)
                {
                    object item = source.GetValue(i);
                    if (item != null) one.SetValue(ToEnum(item, enumType), i);
                }
                return one;
            }
            int rows = source.GetLength(0), cols = source.GetLength(1);
            Array two = Array.CreateInstance(element, rows, cols);
            for (int i = 0; i < rows; i++)
            {
                for (int j = 0; j < cols; j++)
                {
                    object item = source.GetValue(i, j);
                    if (item != null) two.SetValue(ToEnum(item, enumType), i, j);
                }
            }
            return two;
        }
    }
}
