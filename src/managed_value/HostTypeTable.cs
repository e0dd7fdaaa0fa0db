// The host types and the .NET types that cross to and from host values, once
// for all managed code: the type maps of the converters, the array rows, the
// compiled calls and the argument coercion are read from these rows. The host
// type codes themselves are EnumQelValueType; the native twin of Families is
// src/value/HostTypeTable.h, and a test holds the two to each other.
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

    // A host family's shape: a number, boolean or code unit held by value, a
    // text, a byte vector, or one VARIANT. The values are the native table's
    // (DNI_HOST_SHAPES).
    internal enum HostShape
    {
        Number = 1,
        Text = 2,
        Blob = 3,
        Sqlca = 4,
    }

    // One host type: a family of the host value container.
    internal sealed class HostFamilyRow
    {
        public readonly EnumQelValueType Code;
        public readonly HostShape Shape;
        // The kind of its arrays' bulk copies; None for the shapes other than Number.
        public readonly ElemKind Kind;
        // The .NET type its scalar converts to; null for the sqlca, whose
        // object is the VARIANT's. A blob's is Nullable<Byte>[].
        public readonly Type Scalar;
        // What a numeric family's array holds for a null .NET element when it
        // is not zero (its flag says null).
        public readonly object NullFiller;

        public HostFamilyRow(EnumQelValueType code, HostShape shape, ElemKind kind, Type scalar, object nullFiller = null)
        {
            Code = code;
            Shape = shape;
            Kind = kind;
            Scalar = scalar;
            NullFiller = nullFiller;
        }
    }

    // What sets a .NET type's crossing apart, as columns of its row.
    [Flags]
    internal enum HostTypeTraits
    {
        None = 0,
        // A value crosses as plain bits of its code's host representation.
        Bits = 1,
        // Those bits are the .NET value's own bytes (not so for Boolean, a
        // byte against the host's int).
        SameBytes = 2,
        // Coercing Nullable<E>[] to E[] keeps every present value (Single
        // clamps infinities, so it is not one of them): a host array of it
        // may arrive as the plain array at once.
        Plainable = 4,
        // No host value converts to it: a value bound for one of its array
        // elements is coerced by the loose rules first.
        Coerced = 8,
        // Encoded toward the host only when the runtime type is this very
        // type: types of other namespaces share the simple name often enough.
        ByIdentity = 16,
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
        public readonly HostTypeTraits Traits;

        public HostTypeRow(Type type, EnumQelValueType code, string name, ElemKind kind, HostTypeTraits traits)
        {
            Type = type;
            Code = code;
            Name = name;
            Kind = kind;
            Traits = traits;
        }

        public bool CrossesAsBits { get { return (Traits & HostTypeTraits.Bits) != 0; } }
        public bool SameBytes { get { return (Traits & HostTypeTraits.SameBytes) != 0; } }
        public bool Has(HostTypeTraits trait) { return (Traits & trait) != 0; }
    }

    internal static class HostTypes
    {
        private const HostTypeTraits None = HostTypeTraits.None, Bits = HostTypeTraits.Bits,
            Same = HostTypeTraits.SameBytes, Plain = HostTypeTraits.Plainable, Coerced = HostTypeTraits.Coerced,
            ByIdentity = HostTypeTraits.ByIdentity;

        // The host types, in the value container's slot order, as the native
        // table (src/value/HostTypeTable.h) has them.
        public static readonly HostFamilyRow[] Families =
        {
            new HostFamilyRow(EnumQelValueType.QelType_Int, HostShape.Number, ElemKind.Int16, typeof(short)),
            new HostFamilyRow(EnumQelValueType.QelType_UInt, HostShape.Number, ElemKind.UInt16, typeof(ushort)),
            new HostFamilyRow(EnumQelValueType.QelType_Long, HostShape.Number, ElemKind.Int32, typeof(int)),
            new HostFamilyRow(EnumQelValueType.QelType_ULong, HostShape.Number, ElemKind.UInt32, typeof(uint)),
            new HostFamilyRow(EnumQelValueType.QelType_LongLong, HostShape.Number, ElemKind.Int64, typeof(long)),
            // Arrives as Int32 and never goes back.
            new HostFamilyRow(EnumQelValueType.QelType_LongPtr, HostShape.Number, ElemKind.LongPtr, typeof(int)),
            new HostFamilyRow(EnumQelValueType.QelType_Byte, HostShape.Number, ElemKind.Byte, typeof(byte)),
            new HostFamilyRow(EnumQelValueType.QelType_Boolean, HostShape.Number, ElemKind.Boolean, typeof(bool)),
            new HostFamilyRow(EnumQelValueType.QelType_Char, HostShape.Number, ElemKind.Char, typeof(char), ' '),
            new HostFamilyRow(EnumQelValueType.QelType_String, HostShape.Text, ElemKind.None, typeof(string)),
            new HostFamilyRow(EnumQelValueType.QelType_Real, HostShape.Number, ElemKind.Single, typeof(float)),
            new HostFamilyRow(EnumQelValueType.QelType_Double, HostShape.Number, ElemKind.Double, typeof(double)),
            new HostFamilyRow(EnumQelValueType.QelType_Decimal, HostShape.Text, ElemKind.None, typeof(decimal)),
            new HostFamilyRow(EnumQelValueType.QelType_Date, HostShape.Text, ElemKind.None, typeof(DateTime)),
            new HostFamilyRow(EnumQelValueType.QelType_Time, HostShape.Text, ElemKind.None, typeof(DateTime)),
            new HostFamilyRow(EnumQelValueType.QelType_DateTime, HostShape.Text, ElemKind.None, typeof(DateTime)),
            new HostFamilyRow(EnumQelValueType.QelType_Blob, HostShape.Blob, ElemKind.None, typeof(byte?[])),
            new HostFamilyRow(EnumQelValueType.QelType_SQLCA, HostShape.Sqlca, ElemKind.None, null),
        };

        // The .NET types that cross, in the order argument coercion tests
        // them: the numbers of the scalar coercion first (NumberCount of
        // them), then the other element types of the array coercion
        // (ElementCount in all), then String and the types that cross as its
        // texts.
        public static readonly HostTypeRow[] Rows =
        {
            new HostTypeRow(typeof(short), EnumQelValueType.QelType_Int, "int", ElemKind.Int16, Bits | Same | Plain),
            new HostTypeRow(typeof(ushort), EnumQelValueType.QelType_UInt, "uint", ElemKind.UInt16, Bits | Same | Plain),
            new HostTypeRow(typeof(int), EnumQelValueType.QelType_Long, "long", ElemKind.Int32, Bits | Same | Plain),
            new HostTypeRow(typeof(uint), EnumQelValueType.QelType_ULong, "ulong", ElemKind.UInt32, Bits | Same | Plain),
            new HostTypeRow(typeof(long), EnumQelValueType.QelType_LongLong, "longlong", ElemKind.Int64, Bits | Same | Plain),
            // Has no host family of its own: reported as longlong, clamped on the way.
            new HostTypeRow(typeof(ulong), EnumQelValueType.QelType_LongLong, "ulonglong", ElemKind.UInt64, None),
            new HostTypeRow(typeof(float), EnumQelValueType.QelType_Real, "real", ElemKind.Single, Bits | Same),
            new HostTypeRow(typeof(double), EnumQelValueType.QelType_Double, "double", ElemKind.Double, Bits | Same | Plain),
            new HostTypeRow(typeof(decimal), EnumQelValueType.QelType_Decimal, "decimal", ElemKind.None, None),
            // Goes to the host as int, its elements one by one.
            new HostTypeRow(typeof(sbyte), EnumQelValueType.QelType_Int, "sbyte", ElemKind.None, Coerced | ByIdentity),
            new HostTypeRow(typeof(DateTime), EnumQelValueType.QelType_DateTime, "datetime", ElemKind.None, None),
            new HostTypeRow(typeof(bool), EnumQelValueType.QelType_Boolean, "boolean", ElemKind.Boolean, Bits | Plain),
            new HostTypeRow(typeof(byte), EnumQelValueType.QelType_Byte, "byte", ElemKind.Byte, Bits | Same | Plain),
            new HostTypeRow(typeof(char), EnumQelValueType.QelType_Char, "char", ElemKind.Char, Bits | Same | Plain),
            new HostTypeRow(typeof(string), EnumQelValueType.QelType_String, "string", ElemKind.None, None),
            // Cross as host strings in one fixed text form (ValueText).
            new HostTypeRow(typeof(Guid), EnumQelValueType.QelType_String, "guid", ElemKind.None, Coerced | ByIdentity),
            new HostTypeRow(typeof(TimeSpan), EnumQelValueType.QelType_String, "timespan", ElemKind.None, Coerced | ByIdentity),
        };

        // The family row of a host type code; null for none and unknown codes.
        public static HostFamilyRow FamilyOf(int hostType)
        {
            if ((uint)hostType < (uint)s_familyByCode.Length) return s_familyByCode[hostType];
            foreach (HostFamilyRow family in Families)
                if ((int)family.Code == hostType) return family;
            return null;
        }

        // By code, for the codes below the sqlca's (16539), which is looked for.
        private static readonly HostFamilyRow[] s_familyByCode = BuildFamiliesByCode();

        private static HostFamilyRow[] BuildFamiliesByCode()
        {
            int top = 0;
            foreach (HostFamilyRow family in Families)
                if (family.Shape != HostShape.Sqlca) top = Math.Max(top, (int)family.Code);
            HostFamilyRow[] byCode = new HostFamilyRow[top + 1];
            foreach (HostFamilyRow family in Families)
                if ((int)family.Code <= top) byCode[(int)family.Code] = family;
            return byCode;
        }

        // The rows that have that trait. An array, not a list: a loop over a
        // list compiles its generic enumerator in every isolated domain, and
        // the runtime keeps native memory of each such compilation after the
        // domain is unloaded.
        public static HostTypeRow[] RowsWith(HostTypeTraits trait)
        {
            int count = 0;
            foreach (HostTypeRow row in Rows)
                if (row.Has(trait)) count++;
            HostTypeRow[] rows = new HostTypeRow[count];
            count = 0;
            foreach (HostTypeRow row in Rows)
                if (row.Has(trait)) rows[count++] = row;
            return rows;
        }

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

        // Host code to the .NET type its scalar converts to, for the numeric codes.
        private static readonly Type[] s_bitsTypeByCode = BuildBitsTypes();

        private static Type[] BuildBitsTypes()
        {
            Type[] byCode = new Type[s_familyByCode.Length];
            foreach (HostFamilyRow family in Families)
            {
                if (family.Shape == HostShape.Number) byCode[(int)family.Code] = family.Scalar;
            }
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
            HostFamilyRow family = FamilyOf(hostType);
            if (family == null) return null;
            // A blob is an array of bytes itself: its arrays hold arrays.
            if (family.Shape == HostShape.Blob)
                return rank == 0 ? family.Scalar : rank == 1 ? typeof(byte[][]) : typeof(byte[]).MakeArrayType(2);
            Type scalar = family.Scalar;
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
