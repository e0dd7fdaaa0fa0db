// The .NET types that cross to and from host values, once for all managed
// code: the type maps of the converters, the compiled calls and the argument
// coercion are read from these rows. The host type codes themselves are
// EnumQelValueType.
using System;
using System.Collections.Generic;

namespace DotNetFrameworkInvokerNS
{
    // Element kinds of the bulk numeric conversions. A kind's value is the
    // host type code of the family that stores its elements, except UInt64,
    // which is stored in the longlong family with values above Int64.MaxValue
    // clamped.
    internal enum ElemKind
    {
        None = 0,
        Int16 = EnumQelValueType.QelType_Int,
        Int32 = EnumQelValueType.QelType_Long,
        Single = EnumQelValueType.QelType_Real,
        Double = EnumQelValueType.QelType_Double,
        Boolean = EnumQelValueType.QelType_Boolean,
        UInt16 = EnumQelValueType.QelType_UInt,
        UInt32 = EnumQelValueType.QelType_ULong,
        Char = EnumQelValueType.QelType_Char,
        LongPtr = EnumQelValueType.QelType_LongPtr,
        Int64 = EnumQelValueType.QelType_LongLong,
        Byte = EnumQelValueType.QelType_Byte,
        UInt64 = 120,
    }

    internal sealed class HostTypeRow
    {
        // The .NET type, and the host type code a value of it reports.
        public readonly Type Type;
        public readonly EnumQelValueType Code;
        // The name a value of this type reports ("int", "ulonglong", ...).
        public readonly string Name;
        // The kind of bulk copies of this type's elements; None when there is
        // no bulk copy.
        public readonly ElemKind Kind;
        // A value crosses as plain bits of Code's host representation.
        public readonly bool CrossesAsBits;
        // Those bits are the .NET value's own bytes (not so for Boolean, a
        // byte against the host's int).
        public readonly bool SameBytes;

        public HostTypeRow(Type type, EnumQelValueType code, string name, ElemKind kind, bool crossesAsBits, bool sameBytes)
        {
            Type = type;
            Code = code;
            Name = name;
            Kind = kind;
            CrossesAsBits = crossesAsBits;
            SameBytes = sameBytes;
        }
    }

    internal static class HostTypes
    {
        private const bool Bits = true, NoBits = false, Same = true, Differs = false;

        // In the order argument coercion tests them: the numbers of the
        // scalar coercion first (NumberCount of them), then the other element
        // types of the array coercion (ElementCount in all), then String and
        // the types that cross as its texts.
        public static readonly HostTypeRow[] Rows =
        {
            new HostTypeRow(typeof(short), EnumQelValueType.QelType_Int, "int", ElemKind.Int16, Bits, Same),
            new HostTypeRow(typeof(ushort), EnumQelValueType.QelType_UInt, "uint", ElemKind.UInt16, Bits, Same),
            new HostTypeRow(typeof(int), EnumQelValueType.QelType_Long, "long", ElemKind.Int32, Bits, Same),
            new HostTypeRow(typeof(uint), EnumQelValueType.QelType_ULong, "ulong", ElemKind.UInt32, Bits, Same),
            new HostTypeRow(typeof(long), EnumQelValueType.QelType_LongLong, "longlong", ElemKind.Int64, Bits, Same),
            // Has no host family of its own: reported as longlong, clamped on the way.
            new HostTypeRow(typeof(ulong), EnumQelValueType.QelType_LongLong, "ulonglong", ElemKind.UInt64, NoBits, Differs),
            new HostTypeRow(typeof(float), EnumQelValueType.QelType_Real, "real", ElemKind.Single, Bits, Same),
            new HostTypeRow(typeof(double), EnumQelValueType.QelType_Double, "double", ElemKind.Double, Bits, Same),
            new HostTypeRow(typeof(decimal), EnumQelValueType.QelType_Decimal, "decimal", ElemKind.None, NoBits, Differs),
            // Goes to the host as int, its elements one by one.
            new HostTypeRow(typeof(sbyte), EnumQelValueType.QelType_Int, "sbyte", ElemKind.None, NoBits, Differs),
            new HostTypeRow(typeof(DateTime), EnumQelValueType.QelType_DateTime, "datetime", ElemKind.None, NoBits, Differs),
            new HostTypeRow(typeof(bool), EnumQelValueType.QelType_Boolean, "boolean", ElemKind.Boolean, Bits, Differs),
            new HostTypeRow(typeof(byte), EnumQelValueType.QelType_Byte, "byte", ElemKind.Byte, Bits, Same),
            new HostTypeRow(typeof(char), EnumQelValueType.QelType_Char, "char", ElemKind.Char, Bits, Same),
            new HostTypeRow(typeof(string), EnumQelValueType.QelType_String, "string", ElemKind.None, NoBits, Differs),
            // Cross as host strings in one fixed text form (ValueText).
            new HostTypeRow(typeof(Guid), EnumQelValueType.QelType_String, "guid", ElemKind.None, NoBits, Differs),
            new HostTypeRow(typeof(TimeSpan), EnumQelValueType.QelType_String, "timespan", ElemKind.None, NoBits, Differs),
        };

        public const int NumberCount = 10;
        public const int ElementCount = 14;

        // The .NET types of the rows from first on, count of them.
        public static Type[] TypesOf(int first, int count)
        {
            Type[] types = new Type[count];
            for (int i = 0; i < count; i++) types[i] = Rows[first + i].Type;
            return types;
        }

        // Simple names (Type.Name) of the same.
        public static string[] NamesOf(int first, int count)
        {
            string[] names = new string[count];
            for (int i = 0; i < count; i++) names[i] = Rows[first + i].Type.Name;
            return names;
        }

        // Host code to the .NET type its scalar converts to, for the codes
        // that cross as bits; longptr arrives as Int32 and never goes back.
        private static readonly Type[] s_bitsTypeByCode = BuildBitsTypes();

        private static Type[] BuildBitsTypes()
        {
            Type[] byCode = new Type[(int)EnumQelValueType.QelType_Byte + 1];
            foreach (HostTypeRow row in Rows)
            {
                if (row.CrossesAsBits) byCode[(int)row.Code] = row.Type;
            }
            byCode[(int)EnumQelValueType.QelType_LongPtr] = typeof(int);
            return byCode;
        }

        // The .NET type a numeric host scalar of that code converts to; null
        // for the codes that are not numeric.
        public static Type BitsTypeOf(int hostType)
        {
            return (uint)hostType < (uint)s_bitsTypeByCode.Length ? s_bitsTypeByCode[hostType] : null;
        }

        // The .NET type a host value of that code converts to, as a scalar
        // (rank 0) or an array of rank 1 or 2; null where none does (type
        // none, sqlca, an unknown code or rank). What a null host value of a
        // type is matched as.
        public static Type ConvertedTypeOf(int hostType, int rank)
        {
            if (rank < 0 || rank > 2) return null;
            Type scalar = BitsTypeOf(hostType);
            switch ((EnumQelValueType)hostType)
            {
                case EnumQelValueType.QelType_String: scalar = typeof(string); break;
                case EnumQelValueType.QelType_Decimal: scalar = typeof(decimal); break;
                case EnumQelValueType.QelType_Date:
                case EnumQelValueType.QelType_Time:
                case EnumQelValueType.QelType_DateTime: scalar = typeof(DateTime); break;
                // A blob is an array of bytes itself: its arrays hold arrays.
                case EnumQelValueType.QelType_Blob:
                    return rank == 0 ? typeof(byte?[]) : rank == 1 ? typeof(byte[][]) : typeof(byte[]).MakeArrayType(2);
            }
            if (scalar == null || rank == 0) return scalar;
            Type element = scalar == typeof(string) ? scalar : typeof(Nullable<>).MakeGenericType(scalar);
            return rank == 1 ? element.MakeArrayType() : element.MakeArrayType(2);
        }

        // The host type a value of this .NET type crosses back as, when it
        // crosses as plain bits; 0 otherwise.
        public static int BitsCodeOf(Type type)
        {
            foreach (HostTypeRow row in Rows)
            {
                if (row.Type == type) return row.CrossesAsBits ? (int)row.Code : 0;
            }
            return 0;
        }

        // The element kind whose .NET element is also the host's
        // representation, which native code copies in bulk; 0 for the others.
        public static int SameBytesKindOf(Type element)
        {
            foreach (HostTypeRow row in Rows)
            {
                if (row.Type == element) return row.SameBytes ? (int)row.Kind : 0;
            }
            return 0;
        }

        // The integer type an enumeration's value crosses to the host as: its
        // underlying type, each of which has a row (SByte's goes as int).
        public static Type EnumCarrierOf(Type enumType) { return Enum.GetUnderlyingType(enumType); }

        // Whether a host value arriving as this .NET type is an integer (not a
        // boolean or a code unit), which may stand for an enumeration's value.
        public static bool IsHostInteger(Type type)
        {
            foreach (HostTypeRow row in Rows)
            {
                if (row.Type != type) continue;
                TypeCode code = Type.GetTypeCode(type);
                return code >= TypeCode.SByte && code <= TypeCode.UInt64;
            }
            return false;
        }

        // Simple names of the rows' types (and of nothing else) to their codes.
        public static Dictionary<string, EnumQelValueType> CodesByName()
        {
            var codes = new Dictionary<string, EnumQelValueType>(StringComparer.Ordinal);
            foreach (HostTypeRow row in Rows) codes.Add(row.Type.Name, row.Code);
            return codes;
        }
    }
}
