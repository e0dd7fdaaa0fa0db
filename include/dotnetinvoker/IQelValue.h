// The host value container. The slot order and the argument types are the
// binary interface: do not reorder, insert or change a signature.
#pragma once

#include <cstdint>
#include <vector>

#include "QelTypes.h"
#include "Variant.h"

namespace DotNetNS {

class IQelValue {
public:
    // slot 0
    virtual ~IQelValue() {}
    // slot 1: destroys the value exactly as deleting it does
    virtual void Release() = 0;

    // Int: slots 2 to 7
    virtual void InitWithInt(int16_t nValue, int32_t bIsRef) = 0;
    virtual int32_t GetInt(int16_t* pValue) = 0;
    virtual void InitWithIntOneDimensionalArray(const std::vector<int16_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetIntOneDimensionalArray(const std::vector<int16_t>** ppValue) = 0;
    virtual void InitWithIntTwoDimensionalArray(const std::vector<int16_t>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetIntTwoDimensionalArray(const std::vector<int16_t>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // UInt: slots 8 to 13
    virtual void InitWithUInt(uint16_t unValue, int32_t bIsRef) = 0;
    virtual int32_t GetUInt(uint16_t* pValue) = 0;
    virtual void InitWithUIntOneDimensionalArray(const std::vector<uint16_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetUIntOneDimensionalArray(const std::vector<uint16_t>** ppValue) = 0;
    virtual void InitWithUIntTwoDimensionalArray(const std::vector<uint16_t>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetUIntTwoDimensionalArray(const std::vector<uint16_t>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // Long: slots 14 to 19
    virtual void InitWithLong(int32_t nValue, int32_t bIsRef) = 0;
    virtual int32_t GetLong(int32_t* pValue) = 0;
    virtual void InitWithLongOneDimensionalArray(const std::vector<int32_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetLongOneDimensionalArray(const std::vector<int32_t>** ppValue) = 0;
    virtual void InitWithLongTwoDimensionalArray(const std::vector<int32_t>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetLongTwoDimensionalArray(const std::vector<int32_t>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // ULong: slots 20 to 25
    virtual void InitWithULong(uint32_t unValue, int32_t bIsRef) = 0;
    virtual int32_t GetULong(uint32_t* pValue) = 0;
    virtual void InitWithULongOneDimensionalArray(const std::vector<uint32_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetULongOneDimensionalArray(const std::vector<uint32_t>** ppValue) = 0;
    virtual void InitWithULongTwoDimensionalArray(const std::vector<uint32_t>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetULongTwoDimensionalArray(const std::vector<uint32_t>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // LongLong: slots 26 to 31
    virtual void InitWithLongLong(int64_t nValue, int32_t bIsRef) = 0;
    virtual int32_t GetLongLong(int64_t* pValue) = 0;
    virtual void InitWithLongLongOneDimensionalArray(const std::vector<int64_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetLongLongOneDimensionalArray(const std::vector<int64_t>** ppValue) = 0;
    virtual void InitWithLongLongTwoDimensionalArray(const std::vector<int64_t>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetLongLongTwoDimensionalArray(const std::vector<int64_t>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // LongPtr: slots 32 to 37
    virtual void InitWithLongPtr(int32_t lValue, int32_t bIsRef) = 0;
    virtual int32_t GetLongPtr(int32_t* pValue) = 0;
    virtual void InitWithLongPtrOneDimensionalArray(const std::vector<int32_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetLongPtrOneDimensionalArray(const std::vector<int32_t>** ppValue) = 0;
    virtual void InitWithLongPtrTwoDimensionalArray(const std::vector<int32_t>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetLongPtrTwoDimensionalArray(const std::vector<int32_t>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // Byte: slots 38 to 43
    virtual void InitWithByte(uint8_t bValue, int32_t bIsRef) = 0;
    virtual int32_t GetByte(uint8_t* pValue) = 0;
    virtual void InitWithByteOneDimensionalArray(const std::vector<uint8_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetByteOneDimensionalArray(const std::vector<uint8_t>** ppValue) = 0;
    virtual void InitWithByteTwoDimensionalArray(const std::vector<uint8_t>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetByteTwoDimensionalArray(const std::vector<uint8_t>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // Boolean: slots 44 to 49
    virtual void InitWithBoolean(int32_t bValue, int32_t bIsRef) = 0;
    virtual int32_t GetBoolean(int32_t* pValue) = 0;
    virtual void InitWithBooleanOneDimensionalArray(const std::vector<int32_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetBooleanOneDimensionalArray(const std::vector<int32_t>** ppValue) = 0;
    virtual void InitWithBooleanTwoDimensionalArray(const std::vector<int32_t>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetBooleanTwoDimensionalArray(const std::vector<int32_t>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // Char: slots 50 to 55
    virtual void InitWithChar(QelChar cValue, int32_t bIsRef) = 0;
    virtual int32_t GetChar(QelChar* pValue) = 0;
    virtual void InitWithCharOneDimensionalArray(const std::vector<QelChar>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetCharOneDimensionalArray(const std::vector<QelChar>** ppValue) = 0;
    virtual void InitWithCharTwoDimensionalArray(const std::vector<QelChar>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetCharTwoDimensionalArray(const std::vector<QelChar>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // String: slots 56 to 61
    virtual void InitWithString(const QelChar* lpValue, int32_t bIsRef) = 0;
    virtual int32_t GetString(const QelChar** lpValue) = 0;
    virtual void InitWithStringOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetStringOneDimensionalArray(const std::vector<QelString>** ppValue) = 0;
    virtual void InitWithStringTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetStringTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // Real: slots 62 to 67
    virtual void InitWithReal(float fValue, int32_t bIsRef) = 0;
    virtual int32_t GetReal(float* pValue) = 0;
    virtual void InitWithRealOneDimensionalArray(const std::vector<float>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetRealOneDimensionalArray(const std::vector<float>** ppValue) = 0;
    virtual void InitWithRealTwoDimensionalArray(const std::vector<float>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetRealTwoDimensionalArray(const std::vector<float>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // Double: slots 68 to 73
    virtual void InitWithDouble(double dValue, int32_t bIsRef) = 0;
    virtual int32_t GetDouble(double* pValue) = 0;
    virtual void InitWithDoubleOneDimensionalArray(const std::vector<double>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetDoubleOneDimensionalArray(const std::vector<double>** ppValue) = 0;
    virtual void InitWithDoubleTwoDimensionalArray(const std::vector<double>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetDoubleTwoDimensionalArray(const std::vector<double>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // Decimal: slots 74 to 79
    virtual void InitWithDecimal(const QelChar* lpValue, int32_t bIsRef) = 0;
    virtual int32_t GetDecimal(const QelChar** lpValue) = 0;
    virtual void InitWithDecimalOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetDecimalOneDimensionalArray(const std::vector<QelString>** ppValue) = 0;
    virtual void InitWithDecimalTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetDecimalTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // Date: slots 80 to 85
    virtual void InitWithDate(const QelChar* pValue, int32_t bIsRef) = 0;
    virtual int32_t GetDate(const QelChar** pValue) = 0;
    virtual void InitWithDateOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetDateOneDimensionalArray(const std::vector<QelString>** ppValue) = 0;
    virtual void InitWithDateTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetDateTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // Time: slots 86 to 91
    virtual void InitWithTime(const QelChar* pValue, int32_t bIsRef) = 0;
    virtual int32_t GetTime(const QelChar** pValue) = 0;
    virtual void InitWithTimeOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetTimeOneDimensionalArray(const std::vector<QelString>** ppValue) = 0;
    virtual void InitWithTimeTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetTimeTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // DateTime: slots 92 to 97
    virtual void InitWithDateTime(const QelChar* pValue, int32_t bIsRef) = 0;
    virtual int32_t GetDateTime(const QelChar** pValue) = 0;
    virtual void InitWithDateTimeOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetDateTimeOneDimensionalArray(const std::vector<QelString>** ppValue) = 0;
    virtual void InitWithDateTimeTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetDateTimeTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;

    // Blob: slots 98 to 103
    virtual void InitWithBlob(const std::vector<uint8_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetBlob(const std::vector<uint8_t>** ppValue) = 0;
    virtual void InitWithBlobOneDimensionalArray(const std::vector<std::vector<uint8_t>>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetBlobOneDimensionalArray(const std::vector<std::vector<uint8_t>>** ppValue) = 0;
    virtual void InitWithBlobTwoDimensionalArray(const std::vector<std::vector<uint8_t>>& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetBlobTwoDimensionalArray(const std::vector<std::vector<uint8_t>>** ppValue, uint32_t& lRows, uint32_t& lCols) = 0;
    // header and sqlca: slots 104 to 124
    virtual void InitWithSQLCA(const VARIANT& varSQLCA) = 0;
    virtual int32_t GetSQLCA(VARIANT** ppSQLCA) = 0;
    virtual int32_t GetQelType() = 0;
    virtual void SetQelType(int32_t iType) = 0;
    // pQelType must hold at least QelTypeStringCapacity code units.
    virtual void GetQelTypeString(QelChar* pQelType) = 0;
    virtual int32_t IsRef() = 0;
    virtual void SetRef(int32_t bIsRef) = 0;
    virtual int32_t IsNull() = 0;
    virtual void SetNull() = 0;
    virtual void SetElementNullFlags(const std::vector<int32_t>& vArrayNull) = 0;
    virtual int32_t GetElementNullFlags(const std::vector<int32_t>** ppValue) = 0;
    virtual int32_t IsArray() = 0;
    virtual void SetArray(int32_t bArray) = 0;
    virtual uint32_t GetArrayCount() = 0;
    virtual int32_t GetArrayDimensional() = 0;
    virtual int32_t IsOneDimensionalArray() = 0;
    virtual void SetOneDimensionalArray(int32_t bOneDimensional) = 0;
    virtual int32_t IsTwoDimensionalArray() = 0;
    virtual void SetTwoDimensionalArray(int32_t bTwoDimensional) = 0;
    virtual uint32_t GetArrayRows() = 0;
    virtual uint32_t GetArrayCols() = 0;
};

}  // namespace DotNetNS
