using System;
using System.Collections.Generic;

namespace DotNetFrameworkInvokerNS
{
    public class CCSValue : ICSValue
    {
        // Kept in step with m_tCSType by SetCSType; the typed getters compare
        // against it, everything else is answered from the object and the type.
        private int m_nQelType;
        private int m_bIsRef;
        private int m_nArrayDimensional;
        private uint m_lRows;
        private uint m_lCols;
        private object m_objValue;
        private Type m_tCSType;

        public CCSValue() { }


        public override void Release() { }

        // ---- typed families: one shared body per operation shape ----

        private void Init(EnumQelValueType type, object value, int bIsRef, int dimensional, uint rows, uint cols)
        {
            m_nQelType = (int)type;
            m_bIsRef = bIsRef;
            m_nArrayDimensional = dimensional;
            m_lRows = rows;
            m_lCols = cols;
            m_objValue = value;
            if (value != null) m_tCSType = value.GetType();
        }

        // A scalar of the family's type; nothing held, or an object of another
        // type, delivers nothing.
        private int GetScalar<T>(EnumQelValueType type, ref T value) where T : struct
        {
            if (m_nQelType != (int)type || !(m_objValue is T)) return 0;
            value = (T)m_objValue;
            return 1;
        }

        // String delivers the held object as text ("" for none); date, time
        // and datetime deliver the held text itself, null included.
        private int GetText(EnumQelValueType type, ref string value, bool keepNull)
        {
            if (m_nQelType != (int)type) return 0;
            value = keepNull ? m_objValue as string : Convert.ToString(m_objValue);
            return 1;
        }

        // The held object itself (arrays, blob); null is delivered as held.
        private int GetHeld<T>(EnumQelValueType type, ref T value) where T : class
        {
            if (m_nQelType != (int)type) return 0;
            T held = m_objValue as T;
            if (held == null && m_objValue != null) return 0;
            value = held;
            return 1;
        }

        private int GetHeld<T>(EnumQelValueType type, ref T value, ref uint lRows, ref uint lCols) where T : class
        {
            if (GetHeld(type, ref value) == 0) return 0;
            lRows = GetArrayRows();
            lCols = GetArrayCols();
            return 1;
        }

        public override void InitWithInt(short nValue, int bIsRef) { Init(EnumQelValueType.QelType_Int, nValue, bIsRef, 0, 0, 0); }
        public override int GetInt(ref short nValue) { return GetScalar(EnumQelValueType.QelType_Int, ref nValue); }
        public override void InitWithIntOneDimensionalArray(short[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_Int, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetIntOneDimensionalArray(ref short[] arrayValue) { return GetHeld(EnumQelValueType.QelType_Int, ref arrayValue); }
        public override void InitWithIntTwoDimensionalArray(short[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_Int, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetIntTwoDimensionalArray(ref short[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_Int, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithUInt(ushort unValue, int bIsRef) { Init(EnumQelValueType.QelType_UInt, unValue, bIsRef, 0, 0, 0); }
        public override int GetUInt(ref ushort unValue) { return GetScalar(EnumQelValueType.QelType_UInt, ref unValue); }
        public override void InitWithUIntOneDimensionalArray(ushort[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_UInt, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetUIntOneDimensionalArray(ref ushort[] arrayValue) { return GetHeld(EnumQelValueType.QelType_UInt, ref arrayValue); }
        public override void InitWithUIntTwoDimensionalArray(ushort[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_UInt, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetUIntTwoDimensionalArray(ref ushort[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_UInt, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithLong(int lValue, int bIsRef) { Init(EnumQelValueType.QelType_Long, lValue, bIsRef, 0, 0, 0); }
        public override int GetLong(ref int lValue) { return GetScalar(EnumQelValueType.QelType_Long, ref lValue); }
        public override void InitWithLongOneDimensionalArray(int[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_Long, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetLongOneDimensionalArray(ref int[] arrayValue) { return GetHeld(EnumQelValueType.QelType_Long, ref arrayValue); }
        public override void InitWithLongTwoDimensionalArray(int[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_Long, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetLongTwoDimensionalArray(ref int[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_Long, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithULong(uint ulValue, int bIsRef) { Init(EnumQelValueType.QelType_ULong, ulValue, bIsRef, 0, 0, 0); }
        public override int GetULong(ref uint ulValue) { return GetScalar(EnumQelValueType.QelType_ULong, ref ulValue); }
        public override void InitWithULongOneDimensionalArray(uint[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_ULong, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetULongOneDimensionalArray(ref uint[] arrayValue) { return GetHeld(EnumQelValueType.QelType_ULong, ref arrayValue); }
        public override void InitWithULongTwoDimensionalArray(uint[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_ULong, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetULongTwoDimensionalArray(ref uint[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_ULong, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithLongLong(long llValue, int bIsRef) { Init(EnumQelValueType.QelType_LongLong, llValue, bIsRef, 0, 0, 0); }
        public override int GetLongLong(ref long llValue) { return GetScalar(EnumQelValueType.QelType_LongLong, ref llValue); }
        public override void InitWithLongLongOneDimensionalArray(long[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_LongLong, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetLongLongOneDimensionalArray(ref long[] arrayValue) { return GetHeld(EnumQelValueType.QelType_LongLong, ref arrayValue); }
        public override void InitWithLongLongTwoDimensionalArray(long[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_LongLong, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetLongLongTwoDimensionalArray(ref long[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_LongLong, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithLongPtr(int lValue, int bIsRef) { Init(EnumQelValueType.QelType_LongPtr, lValue, bIsRef, 0, 0, 0); }
        public override int GetLongPtr(ref int lValue) { return GetScalar(EnumQelValueType.QelType_LongPtr, ref lValue); }
        public override void InitWithLongPtrOneDimensionalArray(int[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_LongPtr, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetLongPtrOneDimensionalArray(ref int[] arrayValue) { return GetHeld(EnumQelValueType.QelType_LongPtr, ref arrayValue); }
        public override void InitWithLongPtrTwoDimensionalArray(int[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_LongPtr, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetLongPtrTwoDimensionalArray(ref int[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_LongPtr, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithByte(byte bValue, int bIsRef) { Init(EnumQelValueType.QelType_Byte, bValue, bIsRef, 0, 0, 0); }
        public override int GetByte(ref byte bValue) { return GetScalar(EnumQelValueType.QelType_Byte, ref bValue); }
        public override void InitWithByteOneDimensionalArray(byte[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_Byte, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetByteOneDimensionalArray(ref byte[] arrayValue) { return GetHeld(EnumQelValueType.QelType_Byte, ref arrayValue); }
        public override void InitWithByteTwoDimensionalArray(byte[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_Byte, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetByteTwoDimensionalArray(ref byte[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_Byte, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithBoolean(bool bValue, int bIsRef) { Init(EnumQelValueType.QelType_Boolean, bValue, bIsRef, 0, 0, 0); }
        public override int GetBoolean(ref bool bValue) { return GetScalar(EnumQelValueType.QelType_Boolean, ref bValue); }
        public override void InitWithBooleanOneDimensionalArray(bool[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_Boolean, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetBooleanOneDimensionalArray(ref bool[] arrayValue) { return GetHeld(EnumQelValueType.QelType_Boolean, ref arrayValue); }
        public override void InitWithBooleanTwoDimensionalArray(bool[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_Boolean, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetBooleanTwoDimensionalArray(ref bool[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_Boolean, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithChar(char cValue, int bIsRef) { Init(EnumQelValueType.QelType_Char, cValue, bIsRef, 0, 0, 0); }
        public override int GetChar(ref char cValue) { return GetScalar(EnumQelValueType.QelType_Char, ref cValue); }
        public override void InitWithCharOneDimensionalArray(char[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_Char, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetCharOneDimensionalArray(ref char[] arrayValue) { return GetHeld(EnumQelValueType.QelType_Char, ref arrayValue); }
        public override void InitWithCharTwoDimensionalArray(char[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_Char, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetCharTwoDimensionalArray(ref char[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_Char, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithString(string strValue, int bIsRef) { Init(EnumQelValueType.QelType_String, strValue, bIsRef, 0, 0, 0); }
        public override int GetString(ref string strValue) { return GetText(EnumQelValueType.QelType_String, ref strValue, false); }
        public override void InitWithStringOneDimensionalArray(string[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_String, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetStringOneDimensionalArray(ref string[] arrayValue) { return GetHeld(EnumQelValueType.QelType_String, ref arrayValue); }
        public override void InitWithStringTwoDimensionalArray(string[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_String, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetStringTwoDimensionalArray(ref string[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_String, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithReal(float fValue, int bIsRef) { Init(EnumQelValueType.QelType_Real, fValue, bIsRef, 0, 0, 0); }
        public override int GetReal(ref float fValue) { return GetScalar(EnumQelValueType.QelType_Real, ref fValue); }
        public override void InitWithRealOneDimensionalArray(float[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_Real, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetRealOneDimensionalArray(ref float[] arrayValue) { return GetHeld(EnumQelValueType.QelType_Real, ref arrayValue); }
        public override void InitWithRealTwoDimensionalArray(float[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_Real, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetRealTwoDimensionalArray(ref float[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_Real, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithDouble(double dValue, int bIsRef) { Init(EnumQelValueType.QelType_Double, dValue, bIsRef, 0, 0, 0); }
        public override int GetDouble(ref double dValue) { return GetScalar(EnumQelValueType.QelType_Double, ref dValue); }
        public override void InitWithDoubleOneDimensionalArray(double[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_Double, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetDoubleOneDimensionalArray(ref double[] arrayValue) { return GetHeld(EnumQelValueType.QelType_Double, ref arrayValue); }
        public override void InitWithDoubleTwoDimensionalArray(double[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_Double, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetDoubleTwoDimensionalArray(ref double[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_Double, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithDecimal(decimal dValue, int bIsRef) { Init(EnumQelValueType.QelType_Decimal, dValue, bIsRef, 0, 0, 0); }
        public override int GetDecimal(ref decimal dValue) { return GetScalar(EnumQelValueType.QelType_Decimal, ref dValue); }
        public override void InitWithDecimalOneDimensionalArray(decimal[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_Decimal, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetDecimalOneDimensionalArray(ref decimal[] arrayValue) { return GetHeld(EnumQelValueType.QelType_Decimal, ref arrayValue); }
        public override void InitWithDecimalTwoDimensionalArray(decimal[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_Decimal, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetDecimalTwoDimensionalArray(ref decimal[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_Decimal, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithDate(string strDate, int bIsRef) { Init(EnumQelValueType.QelType_Date, strDate, bIsRef, 0, 0, 0); }
        public override int GetDate(ref string strDate) { return GetText(EnumQelValueType.QelType_Date, ref strDate, true); }
        public override void InitWithDateOneDimensionalArray(string[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_Date, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetDateOneDimensionalArray(ref string[] arrayValue) { return GetHeld(EnumQelValueType.QelType_Date, ref arrayValue); }
        public override void InitWithDateTwoDimensionalArray(string[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_Date, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetDateTwoDimensionalArray(ref string[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_Date, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithTime(string strTime, int bIsRef) { Init(EnumQelValueType.QelType_Time, strTime, bIsRef, 0, 0, 0); }
        public override int GetTime(ref string strTime) { return GetText(EnumQelValueType.QelType_Time, ref strTime, true); }
        public override void InitWithTimeOneDimensionalArray(string[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_Time, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetTimeOneDimensionalArray(ref string[] arrayValue) { return GetHeld(EnumQelValueType.QelType_Time, ref arrayValue); }
        public override void InitWithTimeTwoDimensionalArray(string[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_Time, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetTimeTwoDimensionalArray(ref string[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_Time, ref arrayValue, ref lRows, ref lCols); }

        public override void InitWithDateTime(string strDateTime, int bIsRef) { Init(EnumQelValueType.QelType_DateTime, strDateTime, bIsRef, 0, 0, 0); }
        public override int GetDateTime(ref string strDateTime) { return GetText(EnumQelValueType.QelType_DateTime, ref strDateTime, true); }
        public override void InitWithDateTimeOneDimensionalArray(string[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_DateTime, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetDateTimeOneDimensionalArray(ref string[] arrayValue) { return GetHeld(EnumQelValueType.QelType_DateTime, ref arrayValue); }
        public override void InitWithDateTimeTwoDimensionalArray(string[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_DateTime, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetDateTimeTwoDimensionalArray(ref string[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_DateTime, ref arrayValue, ref lRows, ref lCols); }
        public override void InitWithBlob(byte[] arrayValue, int bIsRef) { Init(EnumQelValueType.QelType_Blob, arrayValue, bIsRef, 1, 0, 0); }
        public override int GetBlob(ref byte[] arrayValue) { return GetHeld(EnumQelValueType.QelType_Blob, ref arrayValue); }
        public override void InitWithBlobTwoDimensionalArray(byte[,] arrayValue, uint lRows, uint lCols, int bIsRef) { Init(EnumQelValueType.QelType_Blob, arrayValue, bIsRef, 2, lRows, lCols); }
        public override int GetBlobTwoDimensionalArray(ref byte[,] arrayValue, ref uint lRows, ref uint lCols) { return GetHeld(EnumQelValueType.QelType_Blob, ref arrayValue, ref lRows, ref lCols); }

        // ---- answered from the object and the recorded type ----

        public override int GetQelType() { return m_tCSType == null ? 0 : TypeFacts.Of(m_tCSType).Code; }
        public override string GetQelTypeString() { return m_tCSType == null ? string.Empty : TypeFacts.Of(m_tCSType).TypeString; }
        public override int IsRef() { return m_bIsRef; }
        public override void SetRef(int bIsRef) { m_bIsRef = bIsRef; }
        public override int IsNull() { return m_objValue == null ? 1 : 0; }
        public override void SetNull() { m_objValue = null; }

        public override void SetCSType(Type tType)
        {
            m_tCSType = tType;
            m_nQelType = tType == null ? 0 : TypeFacts.Of(tType).Code;
        }

        public override Type GetCSType() { return m_tCSType; }

        public override int IsArrayArray() { return m_tCSType != null && TypeFacts.Of(m_tCSType).IsArrayArray ? 1 : 0; }

        public override int IsArray() { return m_tCSType != null && TypeFacts.Of(m_tCSType).Rank > 0 ? 1 : 0; }

        public override int GetArrayCount()
        {
            Array array = m_objValue as Array;
            return array == null ? 0 : array.Length;
        }

        public override int GetArrayDimensional() { return m_nArrayDimensional; }
        public override int IsOneDimensionalArray() { return m_tCSType != null && TypeFacts.Of(m_tCSType).Rank == 1 ? 1 : 0; }
        public override int IsTwoDimensionalArray() { return m_tCSType != null && TypeFacts.Of(m_tCSType).Rank == 2 ? 1 : 0; }
        public override uint GetArrayRows() { return m_lRows; }
        public override uint GetArrayCols() { return m_lCols; }

        public override void SetValue(object objValue)
        {
            m_objValue = objValue;
            if (objValue != null) SetCSType(objValue.GetType());
        }

        public override object GetValue() { return m_objValue; }

        // ---- type code and type name of a .NET type ----

        private static int RankOf(Type type)
        {
            return type != null && type.IsArray ? type.GetArrayRank() : 0;
        }

        private static readonly Dictionary<string, EnumQelValueType> s_codeByName = HostTypes.CodesByName();

        // The code follows the innermost element type (a nullable one by its
        // argument); bytes are a blob when the type itself is one-dimensional,
        // so Byte[] and Byte[][] are blobs while Byte[,] and Byte[][,] are bytes.
        internal static int QelTypeOf(Type type)
        {
            if (type == null) return (int)EnumQelValueType.QelType_None;
            Type element = type;
            while (element.HasElementType) element = element.GetElementType();
            if (element.IsGenericType) element = element.GetGenericArguments()[0];
            if (element.IsEnum) element = HostTypes.EnumCarrierOf(element);
            string name = element.Name;
            if (name == "Byte")
                return (int)(RankOf(type) == 1 ? EnumQelValueType.QelType_Blob : EnumQelValueType.QelType_Byte);
            EnumQelValueType code;
            return (int)(s_codeByName.TryGetValue(name, out code) ? code : EnumQelValueType.QelType_None);
        }

        private static readonly Dictionary<string, string> s_nameByTypeName = BuildTypeNames();

        private static Dictionary<string, string> BuildTypeNames()
        {
            var names = new Dictionary<string, string>(StringComparer.Ordinal);
            foreach (HostTypeRow row in HostTypes.Rows)
            {
                names.Add(row.Type.Name, row.Name);
                names.Add(row.Type.Name + "[]", row.Name + "-ar1");
                names.Add(row.Type.Name + "[,]", row.Name + "-ar2");
            }
            names.Add("Byte[][]", "blob-ar1");
            names.Add("Byte[][,]", "blob-ar2");
            return names;
        }

        // Looked up by the simple name of the type itself: nullable types and
        // arrays of them have no name here.
        internal static string QelTypeStringOf(Type type)
        {
            string name;
            return type != null && s_nameByTypeName.TryGetValue(type.Name, out name) ? name : string.Empty;
        }
    }

    // What a managed value derives from its recorded type, worked out once
    // per type: the type code, the type name and the array shape depend on
    // the type alone, and asking the runtime for type names allocates.
    internal sealed class TypeFacts
    {
        public readonly int Code;
        public readonly string TypeString;
        public readonly int Rank;
        public readonly bool IsArrayArray;

        private TypeFacts(Type type)
        {
            Code = CCSValue.QelTypeOf(type);
            TypeString = CCSValue.QelTypeStringOf(type);
            Rank = type.IsArray ? type.GetArrayRank() : 0;
            string name = type.Name;
            IsArrayArray = name.Contains("[][]") || name.Contains("[][,]");
        }

        private static readonly TypeCache<TypeFacts> s_facts = new TypeCache<TypeFacts>(t => new TypeFacts(t));

        public static TypeFacts Of(Type type) { return s_facts.Of(type); }
    }
}
