// Conversion between host values, managed values and .NET objects. Toward
// .NET the routine is chosen by the host value's flags and type code; toward
// the host by the object's runtime type: its simple name for scalars, exact
// type identity for arrays (ArrayRows).
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    public static unsafe class CSValueConverter
    {
        private const long MaxLongLong = long.MaxValue;

        // ---- entry points ----

        // A new managed value holding the .NET object, null for a null pointer.
        public static ICSValue FromQelValue(IntPtr pQelValue)
        {
            if (pQelValue == IntPtr.Zero) return null;
            CCSValue value = new CCSValue();
            value.SetValue(QelValueToDotNetValue(pQelValue));
            return value;
        }

        // A new CQelValue owned by the caller. A null managed value is described
        // by its recorded type: code and array shape, no elements.
        public static IntPtr ToQelValue(ICSValue csValue)
        {
            if (csValue == null) throw new ArgumentNullException("csValue");
            if (csValue.IsNull() == 0) return DotNetValueToQelValue(csValue.GetValue());

            QelValue value = QelValue.New();
            try
            {
                int type = csValue.GetQelType();
                int isArray = csValue.IsArray();
                value.SetNull();
                value.SetQelType(type);
                value.SetArray(isArray);
                if (isArray != 0)
                {
                    if (csValue.IsOneDimensionalArray() != 0) value.SetOneDimensionalArray(1);
                    if (csValue.IsTwoDimensionalArray() != 0) value.SetTwoDimensionalArray(1);
                }
                // A null Byte[] crosses as a null blob scalar; a null Byte[][]
                // stays a blob array.
                if (type == (int)EnumQelValueType.QelType_Blob && csValue.IsArrayArray() == 0) value.SetArray(0);
            }
            catch
            {
                value.Release();
                throw;
            }
            return value.Ptr;
        }

        public static object QelValueToDotNetValue(IntPtr pQelValue)
        {
            QelValue value = Required(pQelValue);
            if (value.IsNull() != 0) return null;
            if (value.IsArray() != 0) return QelValueToDotNetArray(pQelValue);
            switch ((EnumQelValueType)value.GetQelType())
            {
                case EnumQelValueType.QelType_Boolean: return ConvertBoolValueToCS(pQelValue);
                case EnumQelValueType.QelType_Byte: return ConvertByteValueToCS(pQelValue);
                case EnumQelValueType.QelType_Int: return ConvertIntValueToCS(pQelValue);
                case EnumQelValueType.QelType_UInt: return ConvertUIntValueToCS(pQelValue);
                case EnumQelValueType.QelType_Long: return ConvertLongValueToCS(pQelValue);
                case EnumQelValueType.QelType_ULong: return ConvertULongValueToCS(pQelValue);
                case EnumQelValueType.QelType_LongLong: return ConvertLongLongValueToCS(pQelValue);
                case EnumQelValueType.QelType_LongPtr: return ConvertLongPtrValueToCS(pQelValue);
                case EnumQelValueType.QelType_Real: return ConvertRealValueToCS(pQelValue);
                case EnumQelValueType.QelType_Double: return ConvertDoubleValueToCS(pQelValue);
                case EnumQelValueType.QelType_Decimal: return ConvertDecimalValueToCS(pQelValue);
                case EnumQelValueType.QelType_String: return ConvertStringValueToCS(pQelValue);
                case EnumQelValueType.QelType_Date: return ConvertDateValueToCS(pQelValue);
                case EnumQelValueType.QelType_Time: return ConvertTimeValueToCS(pQelValue);
                case EnumQelValueType.QelType_DateTime: return ConvertDateTimeValueToCS(pQelValue);
                case EnumQelValueType.QelType_Char: return ConvertCharValueToCS(pQelValue);
                case EnumQelValueType.QelType_Blob: return ConvertBlobValueToCS(pQelValue);
                case EnumQelValueType.QelType_SQLCA:
                    IntPtr variant = IntPtr.Zero;
                    if (value.GetSQLCA(ref variant) == 0 || variant == IntPtr.Zero) return null;
                    return TypeServices.GetObjectForNativeVariant(variant);
                default:
                    return null;
            }
        }

        // An array flag without a dimensionality of 1 or 2 converts to null.
        public static object QelValueToDotNetArray(IntPtr pQelValue)
        {
            QelValue value = Required(pQelValue);
            if (value.IsOneDimensionalArray() != 0) return QelValueToDotNetOneDimensional(pQelValue);
            if (value.IsTwoDimensionalArray() != 0) return QelValueToDotNetTwoDimensional(pQelValue);
            return null;
        }

        public static object QelValueToDotNetOneDimensional(IntPtr pQelValue)
        {
            return HostArrayToCS(pQelValue, false);
        }

        public static object QelValueToDotNetTwoDimensional(IntPtr pQelValue)
        {
            return HostArrayToCS(pQelValue, true);
        }

        private static object HostArrayToCS(IntPtr pQelValue, bool twoDim)
        {
            if (pQelValue == IntPtr.Zero) return null;
            QelValue value = new QelValue(pQelValue);
            ArrayRow row = ArrayRows.ForHostType(value.GetQelType());
            return row == null ? null : row.ToCS(value, twoDim);
        }

        // A new CQelValue owned by the caller; type code 0 when the object's
        // type has no conversion.
        public static IntPtr DotNetValueToQelValue(object objValue)
        {
            if (objValue == null) throw new ArgumentNullException("objValue");
            QelValue value = QelValue.New();
            try
            {
                Type type = objValue.GetType();
                if (type.IsArray)
                {
                    DotNetValueToQelArray(objValue, value.Ptr);
                }
                else
                {
                    Action<object, IntPtr> routine;
                    if (s_scalarByTypeName.TryGetValue(type.Name, out routine)) routine(objValue, value.Ptr);
                }
            }
            catch
            {
                value.Release();
                throw;
            }
            return value.Ptr;
        }

        public static void DotNetValueToQelArray(object objValue, IntPtr pQelValue)
        {
            Array array = (Array)objValue;
            switch (array.Rank)
            {
                case 1: DotNetValueToQelOneDimensionalArray(objValue, pQelValue); break;
                case 2: DotNetValueToQelTwoDimensionalArray(objValue, pQelValue); break;
            }
        }

        public static void DotNetValueToQelOneDimensionalArray(object objValue, IntPtr pQelValue)
        {
            ArrayRow row = ArrayRows.ForOneDimensional(objValue.GetType());
            if (row != null) row.ToQel((Array)objValue, Required(pQelValue));
        }

        public static void DotNetValueToQelTwoDimensionalArray(object objValue, IntPtr pQelValue)
        {
            ArrayRow row = ArrayRows.ForTwoDimensional(objValue.GetType());
            if (row != null) row.ToQel((Array)objValue, Required(pQelValue));
        }

        private static QelValue Required(IntPtr pQelValue)
        {
            if (pQelValue == IntPtr.Zero) throw new ArgumentNullException("pQelValue");
            return new QelValue(pQelValue);
        }

        // ---- scalars toward .NET: null for a null pointer or a refusing getter ----

        public static object ConvertBoolValueToCS(IntPtr pQelValue)
        {
            int x = 0;
            return pQelValue != IntPtr.Zero && new QelValue(pQelValue).GetBoolean(ref x) != 0 ? (object)(x != 0) : null;
        }

        public static object ConvertByteValueToCS(IntPtr pQelValue)
        {
            byte x = 0;
            return pQelValue != IntPtr.Zero && new QelValue(pQelValue).GetByte(ref x) != 0 ? (object)x : null;
        }

        public static object ConvertIntValueToCS(IntPtr pQelValue)
        {
            short x = 0;
            return pQelValue != IntPtr.Zero && new QelValue(pQelValue).GetInt(ref x) != 0 ? (object)x : null;
        }

        public static object ConvertUIntValueToCS(IntPtr pQelValue)
        {
            ushort x = 0;
            return pQelValue != IntPtr.Zero && new QelValue(pQelValue).GetUInt(ref x) != 0 ? (object)x : null;
        }

        public static object ConvertLongValueToCS(IntPtr pQelValue)
        {
            int x = 0;
            return pQelValue != IntPtr.Zero && new QelValue(pQelValue).GetLong(ref x) != 0 ? (object)x : null;
        }

        public static object ConvertULongValueToCS(IntPtr pQelValue)
        {
            uint x = 0;
            return pQelValue != IntPtr.Zero && new QelValue(pQelValue).GetULong(ref x) != 0 ? (object)x : null;
        }

        public static object ConvertLongLongValueToCS(IntPtr pQelValue)
        {
            long x = 0;
            return pQelValue != IntPtr.Zero && new QelValue(pQelValue).GetLongLong(ref x) != 0 ? (object)x : null;
        }

        public static object ConvertLongPtrValueToCS(IntPtr pQelValue)
        {
            int x = 0;
            return pQelValue != IntPtr.Zero && new QelValue(pQelValue).GetLongPtr(ref x) != 0 ? (object)x : null;
        }

        public static object ConvertRealValueToCS(IntPtr pQelValue)
        {
            float x = 0;
            return pQelValue != IntPtr.Zero && new QelValue(pQelValue).GetReal(ref x) != 0 ? (object)x : null;
        }

        public static object ConvertDoubleValueToCS(IntPtr pQelValue)
        {
            double x = 0;
            return pQelValue != IntPtr.Zero && new QelValue(pQelValue).GetDouble(ref x) != 0 ? (object)x : null;
        }

        public static object ConvertCharValueToCS(IntPtr pQelValue)
        {
            char x = '\0';
            return pQelValue != IntPtr.Zero && new QelValue(pQelValue).GetChar(ref x) != 0 ? (object)x : null;
        }

        public static object ConvertStringValueToCS(IntPtr pQelValue)
        {
            return HostText(pQelValue, EnumQelValueType.QelType_String);
        }

        public static object ConvertDecimalValueToCS(IntPtr pQelValue)
        {
            string text = HostText(pQelValue, EnumQelValueType.QelType_Decimal);
            return text == null ? null : (object)ValueText.ParseDecimal(text);
        }

        public static object ConvertDateValueToCS(IntPtr pQelValue)
        {
            return HostDateTime(pQelValue, EnumQelValueType.QelType_Date);
        }

        public static object ConvertTimeValueToCS(IntPtr pQelValue)
        {
            return HostDateTime(pQelValue, EnumQelValueType.QelType_Time);
        }

        public static object ConvertDateTimeValueToCS(IntPtr pQelValue)
        {
            return HostDateTime(pQelValue, EnumQelValueType.QelType_DateTime);
        }

        // Every byte becomes an element with a value; no bytes, an empty array.
        public static object ConvertBlobValueToCS(IntPtr pQelValue)
        {
            if (pQelValue == IntPtr.Zero) return null;
            byte* data;
            int count;
            if (new QelValue(pQelValue).GetBlob(out data, out count) == 0) return null;
            byte?[] result = new byte?[count];
            if (count > 0)
                using (Pinned target = new Pinned(result))
                    QelValue.Check(NativeHost.FillManaged((int)ElemKind.Byte | NativeHost.NullableElements, 1,
                        data, count, null, 0, target.Address, count, 0, 0));
            return result;
        }

        private static string HostText(IntPtr pQelValue, EnumQelValueType type)
        {
            string text = null;
            if (pQelValue == IntPtr.Zero || new QelValue(pQelValue).GetText(type, ref text) == 0) return null;
            return text;
        }

        private static object HostDateTime(IntPtr pQelValue, EnumQelValueType type)
        {
            string text = HostText(pQelValue, type);
            return text == null ? null : (object)ValueText.ParseDateTime(text);
        }

        // ---- scalars toward the host: nothing happens for a null argument; an
        // object that does not unbox to the announced type raises the platform's
        // invalid-cast exception ----

        private static readonly Dictionary<string, Action<object, IntPtr>> s_scalarByTypeName =
            new Dictionary<string, Action<object, IntPtr>>(StringComparer.Ordinal)
            {
                { "Boolean", ConvertBoolValueToQel },
                { "Byte", ConvertByteValueToQel },
                { "Char", ConvertCharValueToQel },
                { "Int16", ConvertIntValueToQel },
                { "UInt16", ConvertUIntValueToQel },
                { "Int32", ConvertLongValueToQel },
                { "UInt32", ConvertULongValueToQel },
                { "Int64", ConvertLongLongValueToQel },
                { "UInt64", ConvertULongLongValueToQel },
                { "Single", ConvertRealValueToQel },
                { "Double", ConvertDoubleValueToQel },
                { "Decimal", ConvertDecimalValueToQel },
                { "String", ConvertStringValueToQel },
                { "DateTime", ConvertDateTimeValueToQel },
                { "__ComObject", ConvertSQLCAValueToQel },
                { "AdoConnectionProxy", ConvertSQLCAValueToQel },
                { "IAdoConnectionProxy", ConvertSQLCAValueToQel },
            };

        private static bool Absent(object objValue, IntPtr pQelValue)
        {
            return objValue == null || pQelValue == IntPtr.Zero;
        }

        public static void ConvertBoolValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            bool x = (bool)objValue;
            new QelValue(pQelValue).InitWithBoolean(x ? 1 : 0);
        }

        public static void ConvertByteValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            byte x = (byte)objValue;
            new QelValue(pQelValue).InitWithByte(x);
        }

        public static void ConvertIntValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            short x = (short)objValue;
            new QelValue(pQelValue).InitWithInt(x);
        }

        public static void ConvertUIntValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            ushort x = (ushort)objValue;
            new QelValue(pQelValue).InitWithUInt(x);
        }

        public static void ConvertLongValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            int x = (int)objValue;
            new QelValue(pQelValue).InitWithLong(x);
        }

        public static void ConvertULongValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            uint x = (uint)objValue;
            new QelValue(pQelValue).InitWithULong(x);
        }

        public static void ConvertLongLongValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            long x = (long)objValue;
            new QelValue(pQelValue).InitWithLongLong(x);
        }

        // No host type holds UInt64: a longlong, clamped to Int64.MaxValue.
        public static void ConvertULongLongValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            ulong x = (ulong)objValue;
            new QelValue(pQelValue).InitWithLongLong(x > MaxLongLong ? MaxLongLong : (long)x);
        }

        public static void ConvertRealValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            float x = (float)objValue;
            new QelValue(pQelValue).InitWithReal(x);
        }

        public static void ConvertDoubleValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            double x = (double)objValue;
            new QelValue(pQelValue).InitWithDouble(x);
        }

        public static void ConvertCharValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            char x = (char)objValue;
            new QelValue(pQelValue).InitWithChar(x);
        }

        // The host keeps the text up to its first zero code unit.
        public static void ConvertStringValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            new QelValue(pQelValue).InitWithString(objValue.ToString());
        }

        public static void ConvertDecimalValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            string text = ValueText.FormatDecimal((decimal)objValue);
            new QelValue(pQelValue).InitWithDecimal(text);
        }

        public static void ConvertDateTimeValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            string text = ValueText.FormatDateTime((DateTime)objValue);
            new QelValue(pQelValue).InitWithDateTime(text);
        }

        // The object travels in a VARIANT of our own; the host keeps a copy.
        public static void ConvertSQLCAValueToQel(object objValue, IntPtr pQelValue)
        {
            if (Absent(objValue, pQelValue)) return;
            byte* variant = stackalloc byte[TypeServices.VariantSize];
            for (int i = 0; i < TypeServices.VariantSize; i++) variant[i] = 0;
            try
            {
                TypeServices.GetNativeVariantForObject(objValue, (IntPtr)variant);
                new QelValue(pQelValue).InitWithSQLCA((IntPtr)variant);
            }
            finally
            {
                NativeHost.VariantClear((IntPtr)variant);
            }
        }
    }
}
