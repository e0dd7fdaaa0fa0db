// Scalar conversions. Toward .NET a host scalar is read into a ScalarSlot
// (by the dispatch in one call) and decoded by its type code. Toward the
// host a .NET scalar is encoded into its host type and representation
// first, then written: a new value is made and initialised in one call.
using System;
using System.Collections.Generic;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public static unsafe partial class CSValueConverter
    {
        private const long MaxLongLong = long.MaxValue;

        // ---- toward .NET: null for a refusing getter ----

        private static object ScalarToCS(ScalarSlot* slot)
        {
            if (slot->Ok == 0) return null;
            void* bits = &slot->Bits;
            switch ((EnumQelValueType)slot->Type)
            {
                case EnumQelValueType.QelType_Boolean: return *(int*)bits != 0;
                case EnumQelValueType.QelType_Byte: return *(byte*)bits;
                case EnumQelValueType.QelType_Int: return *(short*)bits;
                case EnumQelValueType.QelType_UInt: return *(ushort*)bits;
                case EnumQelValueType.QelType_Long: return *(int*)bits;
                case EnumQelValueType.QelType_ULong: return *(uint*)bits;
                case EnumQelValueType.QelType_LongLong: return *(long*)bits;
                case EnumQelValueType.QelType_LongPtr: return *(int*)bits;
                case EnumQelValueType.QelType_Real: return *(float*)bits;
                case EnumQelValueType.QelType_Double: return *(double*)bits;
                case EnumQelValueType.QelType_Char: return *(char*)bits;
                case EnumQelValueType.QelType_String: return SlotText(slot);
                case EnumQelValueType.QelType_Decimal: return ValueText.ParseDecimal(SlotText(slot));
                case EnumQelValueType.QelType_Date:
                case EnumQelValueType.QelType_Time:
                case EnumQelValueType.QelType_DateTime:
                    return ValueText.ParseDateTime(SlotText(slot));
                case EnumQelValueType.QelType_Blob: return BlobToCS((byte*)slot->Pointer, slot->Length);
                case EnumQelValueType.QelType_SQLCA:
                    return slot->Pointer == IntPtr.Zero ? null : HostVariants.GetObjectForNativeVariant(slot->Pointer);
                default:
                    return null;
            }
        }

        // The host text up to its first zero code unit; a null text reads as "".
        // A text copied into a call's room (Bits set) comes with its length.
        private static string SlotText(ScalarSlot* slot)
        {
            if ((void*)slot->Pointer == null) return string.Empty;
            return slot->Bits != 0 ? new string((char*)slot->Pointer, 0, slot->Length) : new string((char*)slot->Pointer);
        }

        private static readonly int s_nNullableByteBytes = ArrayShape.ElementBytes(new byte?[2]);

        // A blob scalar becomes Nullable<Byte>[] with every element set; no
        // bytes, an empty array.
        private static byte?[] BlobToCS(byte* data, int count)
        {
            byte?[] result = new byte?[count];
            if (count > 0 && data != null)
            {
                HostArray bytes = new HostArray();
                bytes.Data = data;
                bytes.Count = count;
                ArrayShape.Fill(result, s_nNullableByteBytes, ElemKind.Byte, false, bytes, null, 0);
            }
            return result;
        }

        // ---- toward the host ----

        // A .NET scalar in its host type and representation: Bits holds a
        // numeric value as the host stores it, Text the text of a text family.
        private struct HostScalar
        {
            public EnumQelValueType Type;
            public long Bits;
            public string Text;

            public HostScalar(EnumQelValueType type, long bits) { Type = type; Bits = bits; Text = null; }
            public HostScalar(EnumQelValueType type, string text) { Type = type; Bits = 0; Text = text ?? string.Empty; }
        }

        // Each unboxes its own type: an object of another type raises the
        // platform's invalid-cast exception. Integers widen into Bits, whose
        // low bytes the host reads.
        private static HostScalar EncodeBool(object o) { return new HostScalar(EnumQelValueType.QelType_Boolean, (bool)o ? 1 : 0); }
        private static HostScalar EncodeByte(object o) { return new HostScalar(EnumQelValueType.QelType_Byte, (byte)o); }
        private static HostScalar EncodeChar(object o) { return new HostScalar(EnumQelValueType.QelType_Char, (char)o); }
        private static HostScalar EncodeInt(object o) { return new HostScalar(EnumQelValueType.QelType_Int, (short)o); }
        private static HostScalar EncodeSByte(object o) { return new HostScalar(EnumQelValueType.QelType_Int, (sbyte)o); }
        private static HostScalar EncodeUInt(object o) { return new HostScalar(EnumQelValueType.QelType_UInt, (ushort)o); }
        private static HostScalar EncodeLong(object o) { return new HostScalar(EnumQelValueType.QelType_Long, (int)o); }
        private static HostScalar EncodeULong(object o) { return new HostScalar(EnumQelValueType.QelType_ULong, (uint)o); }
        private static HostScalar EncodeLongLong(object o) { return new HostScalar(EnumQelValueType.QelType_LongLong, (long)o); }

        // No host type holds UInt64: a longlong, clamped to Int64.MaxValue.
        private static HostScalar EncodeULongLong(object o)
        {
            ulong x = (ulong)o;
            return new HostScalar(EnumQelValueType.QelType_LongLong, x > MaxLongLong ? MaxLongLong : (long)x);
        }

        private static HostScalar EncodeReal(object o)
        {
            float x = (float)o;
            return new HostScalar(EnumQelValueType.QelType_Real, *(int*)&x);
        }

        private static HostScalar EncodeDouble(object o)
        {
            return new HostScalar(EnumQelValueType.QelType_Double, BitConverter.DoubleToInt64Bits((double)o));
        }

        // The encoding of each number that crosses; the types that cross as
        // host texts are encoded in their text forms (TextEncoderOf).
        private static readonly Dictionary<Type, Func<object, HostScalar>> s_encoderByType =
            new Dictionary<Type, Func<object, HostScalar>>
            {
                { typeof(bool), EncodeBool },
                { typeof(byte), EncodeByte },
                { typeof(char), EncodeChar },
                { typeof(sbyte), EncodeSByte },
                { typeof(short), EncodeInt },
                { typeof(ushort), EncodeUInt },
                { typeof(int), EncodeLong },
                { typeof(uint), EncodeULong },
                { typeof(long), EncodeLongLong },
                { typeof(ulong), EncodeULongLong },
                { typeof(float), EncodeReal },
                { typeof(double), EncodeDouble },
            };

        // The encoders of the host type table's number rows, keyed by the
        // simple name of the runtime type, compared ordinally; a number row
        // without an encoding fails the converter's start.
        private static readonly Dictionary<string, Func<object, HostScalar>> s_encoderByTypeName = EncodersByName();

        // The encoders above that take only the platform's type of that name.
        private static readonly Dictionary<string, Type> s_encodedByIdentity = ByIdentity();

        private static Dictionary<string, Func<object, HostScalar>> EncodersByName()
        {
            var encoders = new Dictionary<string, Func<object, HostScalar>>(StringComparer.Ordinal);
            foreach (HostTypeRow row in HostTypes.Rows)
                if (!CrossesAsText(row)) encoders.Add(row.Type.Name, s_encoderByType[row.Type]);
            return encoders;
        }

        private static bool CrossesAsText(HostTypeRow row)
        {
            return HostTypes.FamilyOf((int)row.Code).Shape == HostShape.Text;
        }

        // The encoder of the row whose type has that simple name; null for
        // none. A text row's is made when a type of its name first crosses
        // (its ScalarRoute keeps it), not at the converter's start: each
        // isolated domain would compile the generic text encoders at its
        // start, and the runtime keeps native memory of every such
        // compilation after the domain is unloaded.
        private static Func<object, HostScalar> EncoderNamed(string name)
        {
            Func<object, HostScalar> encode;
            if (s_encoderByTypeName.TryGetValue(name, out encode)) return encode;
            foreach (HostTypeRow row in HostTypes.Rows)
                if (string.Equals(row.Type.Name, name, StringComparison.Ordinal)) return TextEncoderOf(row);
            return null;
        }

        // A string's text is the object's own: a type of another namespace
        // named String goes by its ToString. The others unbox their own type,
        // as the number encoders do. The host keeps the text up to its first
        // zero code unit.
        private static Func<object, HostScalar> TextEncoderOf(HostTypeRow row)
        {
            EnumQelValueType code = row.Code;
            if (row.Type == typeof(string)) return o => new HostScalar(code, o.ToString());
            MethodInfo typed = typeof(CSValueConverter).GetMethod("TypedTextEncoder", BindingFlags.NonPublic | BindingFlags.Static);
            return (Func<object, HostScalar>)typed.MakeGenericMethod(row.Type).Invoke(null, new object[] { code });
        }

        private static Func<object, HostScalar> TypedTextEncoder<T>(EnumQelValueType code)
        {
            Func<T, string> format = ValueText.Formatter<T>();
            return o => new HostScalar(code, format((T)o));
        }

        private static Dictionary<string, Type> ByIdentity()
        {
            var types = new Dictionary<string, Type>(StringComparer.Ordinal);
            foreach (HostTypeRow row in HostTypes.RowsWith(HostTypeTraits.ByIdentity)) types.Add(row.Type.Name, row.Type);
            return types;
        }

        private static readonly HashSet<string> s_sqlcaTypeNames =
            new HashSet<string>(StringComparer.Ordinal) { "__ComObject", "AdoConnectionProxy", "IAdoConnectionProxy" };

        private static QelValue NewScalar(HostScalar scalar)
        {
            if (scalar.Text == null) return QelValue.NewScalar(scalar.Type, &scalar.Bits);
            fixed (char* text = scalar.Text) return QelValue.NewScalar(scalar.Type, text);
        }

        // The object travels in a VARIANT of our own; the host keeps a copy.
        public static void ConvertSQLCAValueToQel(object objValue, IntPtr pQelValue)
        {
            if (objValue == null || pQelValue == IntPtr.Zero) return;
            byte* variant = stackalloc byte[HostVariants.VariantSize];
            for (int i = 0; i < HostVariants.VariantSize; i++) variant[i] = 0;
            try
            {
                HostVariants.GetNativeVariantForObject(objValue, (IntPtr)variant);
                new QelValue(pQelValue).InitWithSQLCA((IntPtr)variant);
            }
            finally
            {
                NativeHost.VariantClear((IntPtr)variant);
            }
        }
    }
}
