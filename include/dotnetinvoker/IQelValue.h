// The host value container. The slot order and the argument types are the
// binary interface: do not reorder, insert or change a signature.
//
// One value of one host type (EnumQelValueType): a scalar, a one-dimensional
// or a two-dimensional array, with a header of flags. A host may hand the
// library any implementation of this interface; the library reads it only
// through these operations, during the call it was passed to, and never
// writes it. What the library hands back is its own CQelValue (QelValue.h),
// owned by the invoker's handle (IDotNetFrameworkInvoker.h).
//
// Conventions of every operation: a flag (bIsRef, bArray, ...) is 0 for false
// and any other value for true; a getter answers 1 when it delivered and 0
// when it did not, and then writes nothing.
//
// The seventeen typed families, slots 2 to 103, have six operations each,
// in this order (X is the family):
//   InitWithX(value, bIsRef)                 a scalar
//   GetX(out)                                the scalar
//   InitWithXOneDimensionalArray(v, bIsRef)  elements 0 .. n-1 of v
//   GetXOneDimensionalArray(&v)
//   InitWithXTwoDimensionalArray(v, rows, cols, bIsRef)
//   GetXTwoDimensionalArray(&v, rows, cols)
// What they do (CQelValue keeps to it, and a host's own class should): the
// InitWith operations copy what they are given, so the caller keeps its own
// vector or text. They set the type code to the family's and the
// by-reference flag to bIsRef. A scalar clears the null and array flags; a
// one-dimensional array clears the null flag and sets the array flag and
// dimensionality 1; a two-dimensional array sets the array flag,
// dimensionality 2, rows and columns, and leaves the null flag as it was
// (so a null two-dimensional array stays null). Nothing else changes: each
// family keeps storage of its own, a scalar and an array of one family keep
// apart (the one- and two-dimensional forms share one vector), and a text
// InitWith given a null pointer keeps the text it held.
// The Get operations answer 1 only when the type code is the family's, and
// convert nothing: a long value answers 0 to GetInt. They do not look at the
// null flag, the array flag or the dimensionality. Pointers they hand out
// point into the value and stay valid until the same family is initialised
// again or the value is released; never free or change what they point to.
//
// Two-dimensional arrays are one flat vector of rows x cols elements,
// column after column: the element in row r and column c (from 0) is at
// position c * rows + r, rows being the first .NET dimension. Nothing checks
// that rows x cols matches the vector's length.
//
// Null at two levels: the value's null flag (a null array still carries its
// type, array flag and dimensionality) and one flag per element, nonzero for
// a null element, whose own position then holds a placeholder. The library
// reads a host value by testing the null flag, then the array flag, then
// the dimensionality, then the type code, and reads element flags only when
// GetElementNullFlags answers 1; values it builds carry exactly one flag per
// element. docs/values.md tells how it reads a value whose parts disagree.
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
    // slot 1: destroys the value exactly as deleting it does. Never called by
    // the host on a value the library handed out.
    virtual void Release() = 0;

    // Int: slots 2 to 7
    virtual void InitWithInt(int16_t nValue, int32_t bIsRef) = 0;
    virtual int32_t GetInt(int16_t* pValue) = 0;
    virtual void InitWithIntOneDimensionalArray(const std::vector<int16_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetIntOneDimensionalArray(const std::vector<int16_t>** ppValue) = 0;
    virtual void InitWithIntTwoDimensionalArray(const std::vector<int16_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                                int32_t bIsRef) = 0;
    virtual int32_t GetIntTwoDimensionalArray(const std::vector<int16_t>** ppValue, uint32_t& lRows,
                                              uint32_t& lCols) = 0;

    // UInt: slots 8 to 13
    virtual void InitWithUInt(uint16_t unValue, int32_t bIsRef) = 0;
    virtual int32_t GetUInt(uint16_t* pValue) = 0;
    virtual void InitWithUIntOneDimensionalArray(const std::vector<uint16_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetUIntOneDimensionalArray(const std::vector<uint16_t>** ppValue) = 0;
    virtual void InitWithUIntTwoDimensionalArray(const std::vector<uint16_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                                 int32_t bIsRef) = 0;
    virtual int32_t GetUIntTwoDimensionalArray(const std::vector<uint16_t>** ppValue, uint32_t& lRows,
                                               uint32_t& lCols) = 0;

    // Long: slots 14 to 19
    virtual void InitWithLong(int32_t nValue, int32_t bIsRef) = 0;
    virtual int32_t GetLong(int32_t* pValue) = 0;
    virtual void InitWithLongOneDimensionalArray(const std::vector<int32_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetLongOneDimensionalArray(const std::vector<int32_t>** ppValue) = 0;
    virtual void InitWithLongTwoDimensionalArray(const std::vector<int32_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                                 int32_t bIsRef) = 0;
    virtual int32_t GetLongTwoDimensionalArray(const std::vector<int32_t>** ppValue, uint32_t& lRows,
                                               uint32_t& lCols) = 0;

    // ULong: slots 20 to 25
    virtual void InitWithULong(uint32_t unValue, int32_t bIsRef) = 0;
    virtual int32_t GetULong(uint32_t* pValue) = 0;
    virtual void InitWithULongOneDimensionalArray(const std::vector<uint32_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetULongOneDimensionalArray(const std::vector<uint32_t>** ppValue) = 0;
    virtual void InitWithULongTwoDimensionalArray(const std::vector<uint32_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                                  int32_t bIsRef) = 0;
    virtual int32_t GetULongTwoDimensionalArray(const std::vector<uint32_t>** ppValue, uint32_t& lRows,
                                                uint32_t& lCols) = 0;

    // LongLong: slots 26 to 31
    virtual void InitWithLongLong(int64_t nValue, int32_t bIsRef) = 0;
    virtual int32_t GetLongLong(int64_t* pValue) = 0;
    virtual void InitWithLongLongOneDimensionalArray(const std::vector<int64_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetLongLongOneDimensionalArray(const std::vector<int64_t>** ppValue) = 0;
    virtual void InitWithLongLongTwoDimensionalArray(const std::vector<int64_t>& vctValue, uint32_t lRows,
                                                     uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetLongLongTwoDimensionalArray(const std::vector<int64_t>** ppValue, uint32_t& lRows,
                                                   uint32_t& lCols) = 0;

    // LongPtr: slots 32 to 37
    virtual void InitWithLongPtr(int32_t lValue, int32_t bIsRef) = 0;
    virtual int32_t GetLongPtr(int32_t* pValue) = 0;
    virtual void InitWithLongPtrOneDimensionalArray(const std::vector<int32_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetLongPtrOneDimensionalArray(const std::vector<int32_t>** ppValue) = 0;
    virtual void InitWithLongPtrTwoDimensionalArray(const std::vector<int32_t>& vctValue, uint32_t lRows,
                                                    uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetLongPtrTwoDimensionalArray(const std::vector<int32_t>** ppValue, uint32_t& lRows,
                                                  uint32_t& lCols) = 0;

    // Byte: slots 38 to 43
    virtual void InitWithByte(uint8_t bValue, int32_t bIsRef) = 0;
    virtual int32_t GetByte(uint8_t* pValue) = 0;
    virtual void InitWithByteOneDimensionalArray(const std::vector<uint8_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetByteOneDimensionalArray(const std::vector<uint8_t>** ppValue) = 0;
    virtual void InitWithByteTwoDimensionalArray(const std::vector<uint8_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                                 int32_t bIsRef) = 0;
    virtual int32_t GetByteTwoDimensionalArray(const std::vector<uint8_t>** ppValue, uint32_t& lRows,
                                               uint32_t& lCols) = 0;

    // Boolean: slots 44 to 49; 0 is false, any other value true
    virtual void InitWithBoolean(int32_t bValue, int32_t bIsRef) = 0;
    virtual int32_t GetBoolean(int32_t* pValue) = 0;
    virtual void InitWithBooleanOneDimensionalArray(const std::vector<int32_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetBooleanOneDimensionalArray(const std::vector<int32_t>** ppValue) = 0;
    virtual void InitWithBooleanTwoDimensionalArray(const std::vector<int32_t>& vctValue, uint32_t lRows,
                                                    uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetBooleanTwoDimensionalArray(const std::vector<int32_t>** ppValue, uint32_t& lRows,
                                                  uint32_t& lCols) = 0;

    // Char: slots 50 to 55; one UTF-16 code unit
    virtual void InitWithChar(QelChar cValue, int32_t bIsRef) = 0;
    virtual int32_t GetChar(QelChar* pValue) = 0;
    virtual void InitWithCharOneDimensionalArray(const std::vector<QelChar>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetCharOneDimensionalArray(const std::vector<QelChar>** ppValue) = 0;
    virtual void InitWithCharTwoDimensionalArray(const std::vector<QelChar>& vctValue, uint32_t lRows, uint32_t lCols,
                                                 int32_t bIsRef) = 0;
    virtual int32_t GetCharTwoDimensionalArray(const std::vector<QelChar>** ppValue, uint32_t& lRows,
                                               uint32_t& lCols) = 0;

    // String: slots 56 to 61
    virtual void InitWithString(const QelChar* lpValue, int32_t bIsRef) = 0;
    virtual int32_t GetString(const QelChar** lpValue) = 0;
    virtual void InitWithStringOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetStringOneDimensionalArray(const std::vector<QelString>** ppValue) = 0;
    virtual void InitWithStringTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows,
                                                   uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetStringTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows,
                                                 uint32_t& lCols) = 0;

    // Real: slots 62 to 67
    virtual void InitWithReal(float fValue, int32_t bIsRef) = 0;
    virtual int32_t GetReal(float* pValue) = 0;
    virtual void InitWithRealOneDimensionalArray(const std::vector<float>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetRealOneDimensionalArray(const std::vector<float>** ppValue) = 0;
    virtual void InitWithRealTwoDimensionalArray(const std::vector<float>& vctValue, uint32_t lRows, uint32_t lCols,
                                                 int32_t bIsRef) = 0;
    virtual int32_t GetRealTwoDimensionalArray(const std::vector<float>** ppValue, uint32_t& lRows,
                                               uint32_t& lCols) = 0;

    // Double: slots 68 to 73
    virtual void InitWithDouble(double dValue, int32_t bIsRef) = 0;
    virtual int32_t GetDouble(double* pValue) = 0;
    virtual void InitWithDoubleOneDimensionalArray(const std::vector<double>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetDoubleOneDimensionalArray(const std::vector<double>** ppValue) = 0;
    virtual void InitWithDoubleTwoDimensionalArray(const std::vector<double>& vctValue, uint32_t lRows, uint32_t lCols,
                                                   int32_t bIsRef) = 0;
    virtual int32_t GetDoubleTwoDimensionalArray(const std::vector<double>** ppValue, uint32_t& lRows,
                                                 uint32_t& lCols) = 0;

    // Decimal: slots 74 to 79; the number as invariant-culture text
    virtual void InitWithDecimal(const QelChar* lpValue, int32_t bIsRef) = 0;
    virtual int32_t GetDecimal(const QelChar** lpValue) = 0;
    virtual void InitWithDecimalOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetDecimalOneDimensionalArray(const std::vector<QelString>** ppValue) = 0;
    virtual void InitWithDecimalTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows,
                                                    uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetDecimalTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows,
                                                  uint32_t& lCols) = 0;

    // Date, Time and DateTime: slots 80 to 97; text "yyyy-MM-dd HH:mm:ss",
    // both parts for all three
    // Date: slots 80 to 85
    virtual void InitWithDate(const QelChar* pValue, int32_t bIsRef) = 0;
    virtual int32_t GetDate(const QelChar** pValue) = 0;
    virtual void InitWithDateOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetDateOneDimensionalArray(const std::vector<QelString>** ppValue) = 0;
    virtual void InitWithDateTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols,
                                                 int32_t bIsRef) = 0;
    virtual int32_t GetDateTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows,
                                               uint32_t& lCols) = 0;

    // Time: slots 86 to 91
    virtual void InitWithTime(const QelChar* pValue, int32_t bIsRef) = 0;
    virtual int32_t GetTime(const QelChar** pValue) = 0;
    virtual void InitWithTimeOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetTimeOneDimensionalArray(const std::vector<QelString>** ppValue) = 0;
    virtual void InitWithTimeTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols,
                                                 int32_t bIsRef) = 0;
    virtual int32_t GetTimeTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows,
                                               uint32_t& lCols) = 0;

    // DateTime: slots 92 to 97
    virtual void InitWithDateTime(const QelChar* pValue, int32_t bIsRef) = 0;
    virtual int32_t GetDateTime(const QelChar** pValue) = 0;
    virtual void InitWithDateTimeOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetDateTimeOneDimensionalArray(const std::vector<QelString>** ppValue) = 0;
    virtual void InitWithDateTimeTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows,
                                                     uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetDateTimeTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows,
                                                   uint32_t& lCols) = 0;

    // Blob: slots 98 to 103; a scalar is one byte vector (not an array: its
    // array flag is 0), an array holds one byte vector per element
    virtual void InitWithBlob(const std::vector<uint8_t>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetBlob(const std::vector<uint8_t>** ppValue) = 0;
    virtual void InitWithBlobOneDimensionalArray(const std::vector<std::vector<uint8_t>>& vctValue, int32_t bIsRef) = 0;
    virtual int32_t GetBlobOneDimensionalArray(const std::vector<std::vector<uint8_t>>** ppValue) = 0;
    virtual void InitWithBlobTwoDimensionalArray(const std::vector<std::vector<uint8_t>>& vctValue, uint32_t lRows,
                                                 uint32_t lCols, int32_t bIsRef) = 0;
    virtual int32_t GetBlobTwoDimensionalArray(const std::vector<std::vector<uint8_t>>** ppValue, uint32_t& lRows,
                                               uint32_t& lCols) = 0;
    // header and sqlca: slots 104 to 124

    // An OLE Automation VARIANT (Variant.h) holding a COM object. InitWithSQLCA
    // copies it with VariantCopy (the object gains a reference), sets the type
    // code 16539 and clears the by-reference, null and array flags. GetSQLCA
    // hands out the stored VARIANT, which stays the value's: never clear it.
    virtual void InitWithSQLCA(const VARIANT& varSQLCA) = 0;
    virtual int32_t GetSQLCA(VARIANT** ppSQLCA) = 0;
    // The type code. SetQelType changes only the code, checking nothing: the
    // typed getters then read the storage of the family it names.
    virtual int32_t GetQelType() = 0;
    virtual void SetQelType(int32_t iType) = 0;
    // Writes the type's name into pQelType, which must hold at least
    // QelTypeStringCapacity code units: "long", "string-ar1", "double-ar2";
    // "-ar1" for dimensionality 1 and "-ar2" for any other once the array flag
    // is set; date and time read "datetime"; unassigned codes "none".
    virtual void GetQelTypeString(QelChar* pQelType) = 0;
    // Carried for the host; the library reads it from no value it is given
    // and sets it on none it builds.
    virtual int32_t IsRef() = 0;
    virtual void SetRef(int32_t bIsRef) = 0;
    // SetNull sets the null flag and keeps everything else; a scalar or
    // one-dimensional InitWith, or InitWithSQLCA, clears it again.
    virtual int32_t IsNull() = 0;
    virtual void SetNull() = 0;
    // One flag per element, kept apart from the elements and copied on set.
    // GetElementNullFlags answers 1 only while the array flag is set.
    virtual void SetElementNullFlags(const std::vector<int32_t>& vArrayNull) = 0;
    virtual int32_t GetElementNullFlags(const std::vector<int32_t>** ppValue) = 0;
    // The array header. The array flag and the dimensionality (0, 1 or 2) are
    // separate fields and each Set touches only its own: IsOneDimensionalArray
    // and IsTwoDimensionalArray test the dimensionality alone, and a scalar
    // InitWith clears the array flag but keeps the dimensionality, rows and
    // columns. SetOneDimensionalArray(0) and SetTwoDimensionalArray(0) both
    // reset the dimensionality to 0. GetArrayCount is the length of the
    // elements vector of the type code's family (blobs, not bytes, for a blob
    // array; 0 for sqlca and unassigned codes), whatever the header says.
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
