// The library's own host value container and argument list. Hosts may use them
// for their own values too (static library `qelvalue`); both are plain
// implementations of the interfaces and add no operation of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "IQelArgumentList.h"
#include "IQelValue.h"
#include "QelTypes.h"
#include "Variant.h"

namespace DotNetNS {

// Every host type keeps storage of its own: initialising the container as one
// type leaves what the others hold untouched, and SetQelType only changes which
// storage the typed getters read.
//
// Where it goes beyond the interface's rules (IQelValue.h):
// - A getter given a null out-pointer answers 0; GetQelTypeString given a
//   null buffer writes nothing.
// - InitWithSQLCA of a VARIANT that VariantCopy refuses (an array, or no
//   memory) stores nothing and leaves an sqlca value with the null flag set.
// - An InitWith copies first and changes the header after, so one that runs
//   out of memory (std::bad_alloc reaches the caller) leaves the value as it
//   was.
// - GetArrayCount answers at most UINT32_MAX.
class CQelValue : public IQelValue {
public:
    CQelValue();
    ~CQelValue() override;

    // Owns a VARIANT and hands out pointers into its storage: not copyable.
    CQelValue(const CQelValue&) = delete;
    CQelValue& operator=(const CQelValue&) = delete;

    void Release() override;

    // Puts the value back into the state a new one starts in: what Release
    // followed by a new CQelValue would give, without the allocation. Only for
    // a value whose class is CQelValue itself, not one derived from it.
    void Renew();

    void InitWithInt(int16_t nValue, int32_t bIsRef) override;
    int32_t GetInt(int16_t* pValue) override;
    void InitWithIntOneDimensionalArray(const std::vector<int16_t>& vctValue, int32_t bIsRef) override;
    int32_t GetIntOneDimensionalArray(const std::vector<int16_t>** ppValue) override;
    void InitWithIntTwoDimensionalArray(const std::vector<int16_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                        int32_t bIsRef) override;
    int32_t GetIntTwoDimensionalArray(const std::vector<int16_t>** ppValue, uint32_t& lRows, uint32_t& lCols) override;

    void InitWithUInt(uint16_t unValue, int32_t bIsRef) override;
    int32_t GetUInt(uint16_t* pValue) override;
    void InitWithUIntOneDimensionalArray(const std::vector<uint16_t>& vctValue, int32_t bIsRef) override;
    int32_t GetUIntOneDimensionalArray(const std::vector<uint16_t>** ppValue) override;
    void InitWithUIntTwoDimensionalArray(const std::vector<uint16_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                         int32_t bIsRef) override;
    int32_t GetUIntTwoDimensionalArray(const std::vector<uint16_t>** ppValue, uint32_t& lRows,
                                       uint32_t& lCols) override;

    void InitWithLong(int32_t nValue, int32_t bIsRef) override;
    int32_t GetLong(int32_t* pValue) override;
    void InitWithLongOneDimensionalArray(const std::vector<int32_t>& vctValue, int32_t bIsRef) override;
    int32_t GetLongOneDimensionalArray(const std::vector<int32_t>** ppValue) override;
    void InitWithLongTwoDimensionalArray(const std::vector<int32_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                         int32_t bIsRef) override;
    int32_t GetLongTwoDimensionalArray(const std::vector<int32_t>** ppValue, uint32_t& lRows, uint32_t& lCols) override;

    void InitWithULong(uint32_t unValue, int32_t bIsRef) override;
    int32_t GetULong(uint32_t* pValue) override;
    void InitWithULongOneDimensionalArray(const std::vector<uint32_t>& vctValue, int32_t bIsRef) override;
    int32_t GetULongOneDimensionalArray(const std::vector<uint32_t>** ppValue) override;
    void InitWithULongTwoDimensionalArray(const std::vector<uint32_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                          int32_t bIsRef) override;
    int32_t GetULongTwoDimensionalArray(const std::vector<uint32_t>** ppValue, uint32_t& lRows,
                                        uint32_t& lCols) override;

    void InitWithLongLong(int64_t nValue, int32_t bIsRef) override;
    int32_t GetLongLong(int64_t* pValue) override;
    void InitWithLongLongOneDimensionalArray(const std::vector<int64_t>& vctValue, int32_t bIsRef) override;
    int32_t GetLongLongOneDimensionalArray(const std::vector<int64_t>** ppValue) override;
    void InitWithLongLongTwoDimensionalArray(const std::vector<int64_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                             int32_t bIsRef) override;
    int32_t GetLongLongTwoDimensionalArray(const std::vector<int64_t>** ppValue, uint32_t& lRows,
                                           uint32_t& lCols) override;

    void InitWithLongPtr(int32_t lValue, int32_t bIsRef) override;
    int32_t GetLongPtr(int32_t* pValue) override;
    void InitWithLongPtrOneDimensionalArray(const std::vector<int32_t>& vctValue, int32_t bIsRef) override;
    int32_t GetLongPtrOneDimensionalArray(const std::vector<int32_t>** ppValue) override;
    void InitWithLongPtrTwoDimensionalArray(const std::vector<int32_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                            int32_t bIsRef) override;
    int32_t GetLongPtrTwoDimensionalArray(const std::vector<int32_t>** ppValue, uint32_t& lRows,
                                          uint32_t& lCols) override;

    void InitWithByte(uint8_t bValue, int32_t bIsRef) override;
    int32_t GetByte(uint8_t* pValue) override;
    void InitWithByteOneDimensionalArray(const std::vector<uint8_t>& vctValue, int32_t bIsRef) override;
    int32_t GetByteOneDimensionalArray(const std::vector<uint8_t>** ppValue) override;
    void InitWithByteTwoDimensionalArray(const std::vector<uint8_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                         int32_t bIsRef) override;
    int32_t GetByteTwoDimensionalArray(const std::vector<uint8_t>** ppValue, uint32_t& lRows, uint32_t& lCols) override;

    void InitWithBoolean(int32_t bValue, int32_t bIsRef) override;
    int32_t GetBoolean(int32_t* pValue) override;
    void InitWithBooleanOneDimensionalArray(const std::vector<int32_t>& vctValue, int32_t bIsRef) override;
    int32_t GetBooleanOneDimensionalArray(const std::vector<int32_t>** ppValue) override;
    void InitWithBooleanTwoDimensionalArray(const std::vector<int32_t>& vctValue, uint32_t lRows, uint32_t lCols,
                                            int32_t bIsRef) override;
    int32_t GetBooleanTwoDimensionalArray(const std::vector<int32_t>** ppValue, uint32_t& lRows,
                                          uint32_t& lCols) override;

    void InitWithChar(QelChar cValue, int32_t bIsRef) override;
    int32_t GetChar(QelChar* pValue) override;
    void InitWithCharOneDimensionalArray(const std::vector<QelChar>& vctValue, int32_t bIsRef) override;
    int32_t GetCharOneDimensionalArray(const std::vector<QelChar>** ppValue) override;
    void InitWithCharTwoDimensionalArray(const std::vector<QelChar>& vctValue, uint32_t lRows, uint32_t lCols,
                                         int32_t bIsRef) override;
    int32_t GetCharTwoDimensionalArray(const std::vector<QelChar>** ppValue, uint32_t& lRows, uint32_t& lCols) override;

    void InitWithString(const QelChar* lpValue, int32_t bIsRef) override;
    int32_t GetString(const QelChar** lpValue) override;
    void InitWithStringOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) override;
    int32_t GetStringOneDimensionalArray(const std::vector<QelString>** ppValue) override;
    void InitWithStringTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols,
                                           int32_t bIsRef) override;
    int32_t GetStringTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows,
                                         uint32_t& lCols) override;

    void InitWithReal(float fValue, int32_t bIsRef) override;
    int32_t GetReal(float* pValue) override;
    void InitWithRealOneDimensionalArray(const std::vector<float>& vctValue, int32_t bIsRef) override;
    int32_t GetRealOneDimensionalArray(const std::vector<float>** ppValue) override;
    void InitWithRealTwoDimensionalArray(const std::vector<float>& vctValue, uint32_t lRows, uint32_t lCols,
                                         int32_t bIsRef) override;
    int32_t GetRealTwoDimensionalArray(const std::vector<float>** ppValue, uint32_t& lRows, uint32_t& lCols) override;

    void InitWithDouble(double dValue, int32_t bIsRef) override;
    int32_t GetDouble(double* pValue) override;
    void InitWithDoubleOneDimensionalArray(const std::vector<double>& vctValue, int32_t bIsRef) override;
    int32_t GetDoubleOneDimensionalArray(const std::vector<double>** ppValue) override;
    void InitWithDoubleTwoDimensionalArray(const std::vector<double>& vctValue, uint32_t lRows, uint32_t lCols,
                                           int32_t bIsRef) override;
    int32_t GetDoubleTwoDimensionalArray(const std::vector<double>** ppValue, uint32_t& lRows,
                                         uint32_t& lCols) override;

    void InitWithDecimal(const QelChar* lpValue, int32_t bIsRef) override;
    int32_t GetDecimal(const QelChar** lpValue) override;
    void InitWithDecimalOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) override;
    int32_t GetDecimalOneDimensionalArray(const std::vector<QelString>** ppValue) override;
    void InitWithDecimalTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols,
                                            int32_t bIsRef) override;
    int32_t GetDecimalTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows,
                                          uint32_t& lCols) override;

    void InitWithDate(const QelChar* pValue, int32_t bIsRef) override;
    int32_t GetDate(const QelChar** pValue) override;
    void InitWithDateOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) override;
    int32_t GetDateOneDimensionalArray(const std::vector<QelString>** ppValue) override;
    void InitWithDateTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols,
                                         int32_t bIsRef) override;
    int32_t GetDateTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows,
                                       uint32_t& lCols) override;

    void InitWithTime(const QelChar* pValue, int32_t bIsRef) override;
    int32_t GetTime(const QelChar** pValue) override;
    void InitWithTimeOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) override;
    int32_t GetTimeOneDimensionalArray(const std::vector<QelString>** ppValue) override;
    void InitWithTimeTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols,
                                         int32_t bIsRef) override;
    int32_t GetTimeTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows,
                                       uint32_t& lCols) override;

    void InitWithDateTime(const QelChar* pValue, int32_t bIsRef) override;
    int32_t GetDateTime(const QelChar** pValue) override;
    void InitWithDateTimeOneDimensionalArray(const std::vector<QelString>& vctValue, int32_t bIsRef) override;
    int32_t GetDateTimeOneDimensionalArray(const std::vector<QelString>** ppValue) override;
    void InitWithDateTimeTwoDimensionalArray(const std::vector<QelString>& vctValue, uint32_t lRows, uint32_t lCols,
                                             int32_t bIsRef) override;
    int32_t GetDateTimeTwoDimensionalArray(const std::vector<QelString>** ppValue, uint32_t& lRows,
                                           uint32_t& lCols) override;

    void InitWithBlob(const std::vector<uint8_t>& vctValue, int32_t bIsRef) override;
    int32_t GetBlob(const std::vector<uint8_t>** ppValue) override;
    void InitWithBlobOneDimensionalArray(const std::vector<std::vector<uint8_t>>& vctValue, int32_t bIsRef) override;
    int32_t GetBlobOneDimensionalArray(const std::vector<std::vector<uint8_t>>** ppValue) override;
    void InitWithBlobTwoDimensionalArray(const std::vector<std::vector<uint8_t>>& vctValue, uint32_t lRows,
                                         uint32_t lCols, int32_t bIsRef) override;
    int32_t GetBlobTwoDimensionalArray(const std::vector<std::vector<uint8_t>>** ppValue, uint32_t& lRows,
                                       uint32_t& lCols) override;

    void InitWithSQLCA(const VARIANT& varSQLCA) override;
    int32_t GetSQLCA(VARIANT** ppSQLCA) override;
    int32_t GetQelType() override;
    void SetQelType(int32_t iType) override;
    void GetQelTypeString(QelChar* pQelType) override;
    int32_t IsRef() override;
    void SetRef(int32_t bIsRef) override;
    int32_t IsNull() override;
    void SetNull() override;
    void SetElementNullFlags(const std::vector<int32_t>& vArrayNull) override;
    int32_t GetElementNullFlags(const std::vector<int32_t>** ppValue) override;
    int32_t IsArray() override;
    void SetArray(int32_t bArray) override;
    uint32_t GetArrayCount() override;
    int32_t GetArrayDimensional() override;
    int32_t IsOneDimensionalArray() override;
    void SetOneDimensionalArray(int32_t bOneDimensional) override;
    int32_t IsTwoDimensionalArray() override;
    void SetTwoDimensionalArray(int32_t bTwoDimensional) override;
    uint32_t GetArrayRows() override;
    uint32_t GetArrayCols() override;

    // The same as the array initialisers and SetElementNullFlags above, taking
    // over the caller's vector instead of copying it (for large arrays built
    // only to be stored).
    void SetElementNullFlags(std::vector<int32_t>&& vArrayNull);
    // As SetElementNullFlags with count flags, all clear; the vector of them is
    // made when GetElementNullFlags first hands it out, so that an array
    // without nulls stored here costs no second array of zeros until then.
    // Should that vector not fit in memory, GetElementNullFlags answers 0.
    // Threads that read the value at once may ask for the flags together: the
    // vector is made once, and each of them gets it whole.
    void SetElementNullFlagsAllClear(size_t count);
    void InitWithIntOneDimensionalArray(std::vector<int16_t>&& vctValue, int32_t bIsRef);
    void InitWithIntTwoDimensionalArray(std::vector<int16_t>&& vctValue, uint32_t lRows, uint32_t lCols,
                                        int32_t bIsRef);
    void InitWithUIntOneDimensionalArray(std::vector<uint16_t>&& vctValue, int32_t bIsRef);
    void InitWithUIntTwoDimensionalArray(std::vector<uint16_t>&& vctValue, uint32_t lRows, uint32_t lCols,
                                         int32_t bIsRef);
    void InitWithLongOneDimensionalArray(std::vector<int32_t>&& vctValue, int32_t bIsRef);
    void InitWithLongTwoDimensionalArray(std::vector<int32_t>&& vctValue, uint32_t lRows, uint32_t lCols,
                                         int32_t bIsRef);
    void InitWithULongOneDimensionalArray(std::vector<uint32_t>&& vctValue, int32_t bIsRef);
    void InitWithULongTwoDimensionalArray(std::vector<uint32_t>&& vctValue, uint32_t lRows, uint32_t lCols,
                                          int32_t bIsRef);
    void InitWithLongLongOneDimensionalArray(std::vector<int64_t>&& vctValue, int32_t bIsRef);
    void InitWithLongLongTwoDimensionalArray(std::vector<int64_t>&& vctValue, uint32_t lRows, uint32_t lCols,
                                             int32_t bIsRef);
    void InitWithLongPtrOneDimensionalArray(std::vector<int32_t>&& vctValue, int32_t bIsRef);
    void InitWithLongPtrTwoDimensionalArray(std::vector<int32_t>&& vctValue, uint32_t lRows, uint32_t lCols,
                                            int32_t bIsRef);
    void InitWithByteOneDimensionalArray(std::vector<uint8_t>&& vctValue, int32_t bIsRef);
    void InitWithByteTwoDimensionalArray(std::vector<uint8_t>&& vctValue, uint32_t lRows, uint32_t lCols,
                                         int32_t bIsRef);
    void InitWithBooleanOneDimensionalArray(std::vector<int32_t>&& vctValue, int32_t bIsRef);
    void InitWithBooleanTwoDimensionalArray(std::vector<int32_t>&& vctValue, uint32_t lRows, uint32_t lCols,
                                            int32_t bIsRef);
    void InitWithCharOneDimensionalArray(std::vector<QelChar>&& vctValue, int32_t bIsRef);
    void InitWithCharTwoDimensionalArray(std::vector<QelChar>&& vctValue, uint32_t lRows, uint32_t lCols,
                                         int32_t bIsRef);
    void InitWithRealOneDimensionalArray(std::vector<float>&& vctValue, int32_t bIsRef);
    void InitWithRealTwoDimensionalArray(std::vector<float>&& vctValue, uint32_t lRows, uint32_t lCols, int32_t bIsRef);
    void InitWithDoubleOneDimensionalArray(std::vector<double>&& vctValue, int32_t bIsRef);
    void InitWithDoubleTwoDimensionalArray(std::vector<double>&& vctValue, uint32_t lRows, uint32_t lCols,
                                           int32_t bIsRef);

private:
    // Header updates shared by the typed families.
    void BeginScalar(int32_t nType, int32_t bIsRef);
    void BeginOneDimensional(int32_t nType, int32_t bIsRef);
    void BeginTwoDimensional(int32_t nType, int32_t bIsRef, uint32_t lRows, uint32_t lCols);

    // Element vectors, texts, the blob and the sqlca variant: made on first
    // use, so that a numeric scalar (most values that cross) costs one small
    // allocation to make and to release.
    struct Storage;
    Storage& Store();

    int32_t m_nQelType;
    int32_t m_bIsRef;
    int32_t m_bIsNull;
    int32_t m_bIsArray;
    int32_t m_nArrayDimensional;
    uint32_t m_lRows;
    uint32_t m_lCols;

    // The numeric families' scalars, m_scalar<stem> after the library's
    // table of host types; in the order of the first layout.
    int16_t m_scalarInt;
    uint16_t m_scalarUInt;
    int32_t m_scalarLong;
    uint32_t m_scalarULong;
    int64_t m_scalarLongLong;
    int32_t m_scalarLongPtr;
    float m_scalarReal;
    double m_scalarDouble;
    int32_t m_scalarBoolean;
    uint8_t m_scalarByte;
    QelChar m_scalarChar;
    std::unique_ptr<Storage> m_pStorage;
};

// An ordered list of host values. An owning list (the default) releases every
// value it holds when it is reset or destroyed; a non-owning one never does.
// An owning list releases each value once, however often it was added, and
// skips null entries. Reset empties the list before it releases anything, so
// a value whose release reaches back into the list finds it empty. GetCount
// answers at most INT32_MAX.
class CQelArgumentList : public IQelArgumentList {
public:
    CQelArgumentList();
    // bManageMemory 0: a list that only refers to its values.
    explicit CQelArgumentList(int32_t bManageMemory);
    ~CQelArgumentList() override;

    // Copying an owning list would release its values twice.
    CQelArgumentList(const CQelArgumentList&) = delete;
    CQelArgumentList& operator=(const CQelArgumentList&) = delete;

    void Release() override;
    void Reset() override;
    void AddArgument(IQelValue* pArg) override;
    IQelValue* GetArgument(uint32_t iIndex) override;
    int32_t GetCount() override;

    // Room for n values, so that filling a list of known length allocates once.
    void Reserve(size_t n) { m_vctArguments.reserve(n); }

private:
    std::vector<IQelValue*> m_vctArguments;
    int32_t m_bManageMemory;
};

}  // namespace DotNetNS
