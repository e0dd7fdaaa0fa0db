// The managed mirror of a host value: the .NET object that stands for it and
// the .NET type recorded for it, from which the host type code and name follow.
using System;

namespace DotNetFrameworkInvokerNS
{
    public abstract class ICSValue : IDisposable
    {
        public abstract void Release();

        public abstract void InitWithInt(short nValue, int bIsRef);
        public abstract int GetInt(ref short nValue);
        public abstract void InitWithIntOneDimensionalArray(short[] arrayValue, int bIsRef);
        public abstract int GetIntOneDimensionalArray(ref short[] arrayValue);
        public abstract void InitWithIntTwoDimensionalArray(short[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetIntTwoDimensionalArray(ref short[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithUInt(ushort unValue, int bIsRef);
        public abstract int GetUInt(ref ushort unValue);
        public abstract void InitWithUIntOneDimensionalArray(ushort[] arrayValue, int bIsRef);
        public abstract int GetUIntOneDimensionalArray(ref ushort[] arrayValue);
        public abstract void InitWithUIntTwoDimensionalArray(ushort[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetUIntTwoDimensionalArray(ref ushort[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithLong(int lValue, int bIsRef);
        public abstract int GetLong(ref int lValue);
        public abstract void InitWithLongOneDimensionalArray(int[] arrayValue, int bIsRef);
        public abstract int GetLongOneDimensionalArray(ref int[] arrayValue);
        public abstract void InitWithLongTwoDimensionalArray(int[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetLongTwoDimensionalArray(ref int[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithULong(uint ulValue, int bIsRef);
        public abstract int GetULong(ref uint ulValue);
        public abstract void InitWithULongOneDimensionalArray(uint[] arrayValue, int bIsRef);
        public abstract int GetULongOneDimensionalArray(ref uint[] arrayValue);
        public abstract void InitWithULongTwoDimensionalArray(uint[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetULongTwoDimensionalArray(ref uint[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithLongLong(long llValue, int bIsRef);
        public abstract int GetLongLong(ref long llValue);
        public abstract void InitWithLongLongOneDimensionalArray(long[] arrayValue, int bIsRef);
        public abstract int GetLongLongOneDimensionalArray(ref long[] arrayValue);
        public abstract void InitWithLongLongTwoDimensionalArray(long[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetLongLongTwoDimensionalArray(ref long[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithLongPtr(int lValue, int bIsRef);
        public abstract int GetLongPtr(ref int lValue);
        public abstract void InitWithLongPtrOneDimensionalArray(int[] arrayValue, int bIsRef);
        public abstract int GetLongPtrOneDimensionalArray(ref int[] arrayValue);
        public abstract void InitWithLongPtrTwoDimensionalArray(int[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetLongPtrTwoDimensionalArray(ref int[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithByte(byte bValue, int bIsRef);
        public abstract int GetByte(ref byte bValue);
        public abstract void InitWithByteOneDimensionalArray(byte[] arrayValue, int bIsRef);
        public abstract int GetByteOneDimensionalArray(ref byte[] arrayValue);
        public abstract void InitWithByteTwoDimensionalArray(byte[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetByteTwoDimensionalArray(ref byte[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithBoolean(bool bValue, int bIsRef);
        public abstract int GetBoolean(ref bool bValue);
        public abstract void InitWithBooleanOneDimensionalArray(bool[] arrayValue, int bIsRef);
        public abstract int GetBooleanOneDimensionalArray(ref bool[] arrayValue);
        public abstract void InitWithBooleanTwoDimensionalArray(bool[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetBooleanTwoDimensionalArray(ref bool[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithChar(char cValue, int bIsRef);
        public abstract int GetChar(ref char cValue);
        public abstract void InitWithCharOneDimensionalArray(char[] arrayValue, int bIsRef);
        public abstract int GetCharOneDimensionalArray(ref char[] arrayValue);
        public abstract void InitWithCharTwoDimensionalArray(char[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetCharTwoDimensionalArray(ref char[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithString(string strValue, int bIsRef);
        public abstract int GetString(ref string strValue);
        public abstract void InitWithStringOneDimensionalArray(string[] arrayValue, int bIsRef);
        public abstract int GetStringOneDimensionalArray(ref string[] arrayValue);
        public abstract void InitWithStringTwoDimensionalArray(string[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetStringTwoDimensionalArray(ref string[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithReal(float fValue, int bIsRef);
        public abstract int GetReal(ref float fValue);
        public abstract void InitWithRealOneDimensionalArray(float[] arrayValue, int bIsRef);
        public abstract int GetRealOneDimensionalArray(ref float[] arrayValue);
        public abstract void InitWithRealTwoDimensionalArray(float[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetRealTwoDimensionalArray(ref float[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithDouble(double dValue, int bIsRef);
        public abstract int GetDouble(ref double dValue);
        public abstract void InitWithDoubleOneDimensionalArray(double[] arrayValue, int bIsRef);
        public abstract int GetDoubleOneDimensionalArray(ref double[] arrayValue);
        public abstract void InitWithDoubleTwoDimensionalArray(double[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetDoubleTwoDimensionalArray(ref double[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithDecimal(decimal dValue, int bIsRef);
        public abstract int GetDecimal(ref decimal dValue);
        public abstract void InitWithDecimalOneDimensionalArray(decimal[] arrayValue, int bIsRef);
        public abstract int GetDecimalOneDimensionalArray(ref decimal[] arrayValue);
        public abstract void InitWithDecimalTwoDimensionalArray(decimal[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetDecimalTwoDimensionalArray(ref decimal[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithDate(string strDate, int bIsRef);
        public abstract int GetDate(ref string strDate);
        public abstract void InitWithDateOneDimensionalArray(string[] arrayValue, int bIsRef);
        public abstract int GetDateOneDimensionalArray(ref string[] arrayValue);
        public abstract void InitWithDateTwoDimensionalArray(string[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetDateTwoDimensionalArray(ref string[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithTime(string strTime, int bIsRef);
        public abstract int GetTime(ref string strTime);
        public abstract void InitWithTimeOneDimensionalArray(string[] arrayValue, int bIsRef);
        public abstract int GetTimeOneDimensionalArray(ref string[] arrayValue);
        public abstract void InitWithTimeTwoDimensionalArray(string[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetTimeTwoDimensionalArray(ref string[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract void InitWithDateTime(string strDateTime, int bIsRef);
        public abstract int GetDateTime(ref string strDateTime);
        public abstract void InitWithDateTimeOneDimensionalArray(string[] arrayValue, int bIsRef);
        public abstract int GetDateTimeOneDimensionalArray(ref string[] arrayValue);
        public abstract void InitWithDateTimeTwoDimensionalArray(string[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetDateTimeTwoDimensionalArray(ref string[,] arrayValue, ref uint lRows, ref uint lCols);
        public abstract void InitWithBlob(byte[] arrayValue, int bIsRef);
        public abstract int GetBlob(ref byte[] arrayValue);
        public abstract void InitWithBlobTwoDimensionalArray(byte[,] arrayValue, uint lRows, uint lCols, int bIsRef);
        public abstract int GetBlobTwoDimensionalArray(ref byte[,] arrayValue, ref uint lRows, ref uint lCols);

        public abstract int GetQelType();
        public abstract string GetQelTypeString();
        public abstract int IsRef();
        public abstract void SetRef(int bIsRef);
        public abstract int IsNull();
        public abstract void SetNull();
        public abstract void SetCSType(Type tType);
        public abstract Type GetCSType();
        public abstract int IsArrayArray();
        public abstract int IsArray();
        public abstract int GetArrayCount();
        public abstract int GetArrayDimensional();
        public abstract int IsOneDimensionalArray();
        public abstract int IsTwoDimensionalArray();
        public abstract uint GetArrayRows();
        public abstract uint GetArrayCols();
        public abstract void SetValue(object objValue);
        public abstract object GetValue();

        // Managed values own nothing native.
        public void Dispose() { }
    }
}
