// The host type codes and dimensionalities, as the host's headers number them.
namespace DotNetFrameworkInvokerNS
{
    public enum EnumQelValueType
    {
        QelType_None = 0,
        QelType_Int = 1,
        QelType_Long = 2,
        QelType_Real = 3,
        QelType_Double = 4,
        QelType_Decimal = 5,
        QelType_String = 6,
        QelType_Boolean = 7,
        QelType_UInt = 9,
        QelType_ULong = 10,
        QelType_Blob = 11,
        QelType_Date = 12,
        QelType_Time = 13,
        QelType_DateTime = 14,
        QelType_Char = 18,
        QelType_LongPtr = 19,
        QelType_LongLong = 20,
        QelType_Byte = 21,
        QelType_SQLCA = 16539,
    }

    public enum EnumArrayDimensional
    {
        ArrayDimensional_None = 0,
        ArrayDimensional_One = 1,
        ArrayDimensional_Two = 2,
    }
}
