// A value class and a list class of a host's own making, as a host runtime
// defines them: derived from the public interfaces, its own storage, nothing
// of the library's value classes (its families are declared from the rows of
// the library's table of host types, which is macros only). The library can reach these only through
// their virtual operations and cannot take over their vectors, which is what
// the benchmark's host-class figures measure.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "HostTypeTable.h"
#include "dotnetinvoker/IQelArgumentList.h"
#include "dotnetinvoker/IQelValue.h"
#include "dotnetinvoker/QelTypes.h"
#include "dotnetinvoker/Variant.h"

namespace bench_host {

using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

// State is one header (type code, flags, shape) plus separate storage per family: a scalar slot
// and one element vector, which the one- and two-dimensional forms share. An Init call writes its
// own family's storage and then the header through a Become helper; a getter compares only the
// type code, so it does not look at the array flag. Changing type therefore hides data but does
// not drop it: after InitWithLong(5, 0) and InitWithInt(3, 1), SetQelType(QelType_Long) makes
// GetLong answer 5 again.
class HostValue : public IQelValue {
public:
    // m_sqlca has no initializer of its own, so it must be made a valid empty variant here: both
    // the destructor and InitWithSQLCA call VariantClear on it.
    HostValue() { VariantInit(&m_sqlca); }
    ~HostValue() override { VariantClear(&m_sqlca); }
    // A memberwise copy would leave two objects clearing the same variant content, so copying is
    // ruled out.
    HostValue(const HostValue&) = delete;
    HostValue& operator=(const HostValue&) = delete;

    // Valid only for objects made with new. A HostValue on the stack must not be released, nor
    // added to a HostArgumentList, which releases its entries.
    void Release() override { delete this; }

// The six operations of a family whose scalar is stored as it is given.
#define BENCH_HOST_FAMILY(Name, Code, Scalar, Elem, StoreScalar, OutScalar)                                            \
    void InitWith##Name(Scalar value, int32_t bIsRef) override {                                                       \
        StoreScalar;                                                                                                   \
        BecomeScalar(DotNetNS::Code, bIsRef);                                                                          \
    }                                                                                                                  \
    int32_t Get##Name(OutScalar out) override {                                                                        \
        if (m_type != DotNetNS::Code) return 0;                                                                        \
        *out = Read##Name();                                                                                           \
        return 1;                                                                                                      \
    }                                                                                                                  \
    void InitWith##Name##OneDimensionalArray(const std::vector<Elem>& v, int32_t bIsRef) override {                    \
        m_##Name##Elements = v;                                                                                        \
        BecomeOneDimensional(DotNetNS::Code, bIsRef);                                                                  \
    }                                                                                                                  \
    int32_t Get##Name##OneDimensionalArray(const std::vector<Elem>** pp) override {                                    \
        if (m_type != DotNetNS::Code) return 0;                                                                        \
        *pp = &m_##Name##Elements;                                                                                     \
        return 1;                                                                                                      \
    }                                                                                                                  \
    void InitWith##Name##TwoDimensionalArray(const std::vector<Elem>& v, uint32_t rows, uint32_t cols, int32_t bIsRef) \
        override {                                                                                                     \
        m_##Name##Elements = v;                                                                                        \
        BecomeTwoDimensional(DotNetNS::Code, rows, cols, bIsRef);                                                      \
    }                                                                                                                  \
    int32_t Get##Name##TwoDimensionalArray(const std::vector<Elem>** pp, uint32_t& rows, uint32_t& cols) override {    \
        if (m_type != DotNetNS::Code) return 0;                                                                        \
        *pp = &m_##Name##Elements;                                                                                     \
        rows = m_rows;                                                                                                 \
        cols = m_cols;                                                                                                 \
        return 1;                                                                                                      \
    }

// The getter copies the number out, so what the caller receives does not change with later Init
// calls.
#define BENCH_HOST_NUMBER(Name, Code, T)                      \
    BENCH_HOST_FAMILY(Name, Code, T, T, m_##Name = value, T*) \
    T Read##Name() const { return m_##Name; }

// Text is copied; a null pointer keeps the text held before.
#define BENCH_HOST_TEXT(Name, Code)                                                                        \
    BENCH_HOST_FAMILY(Name, Code, const QelChar*, QelString, if (value) m_##Name = value, const QelChar**) \
    const QelChar* Read##Name() const { return m_##Name.c_str(); }

// These adapters turn a row of the host type table into a family: they drop the columns not needed
// here and form the type code from the row's name.
#define BENCH_HOST_NUMBER_ROW(C, Name, typeName, T, kind, dotnetElement) BENCH_HOST_NUMBER(Name, QelType_##Name, T)
#define BENCH_HOST_TEXT_ROW(C, Name, typeName) BENCH_HOST_TEXT(Name, QelType_##Name)
// A blob getter hands out a pointer to the member vector, not a copy. It belongs to this value,
// and a later Init of the same family changes what it points to.
#define BENCH_HOST_BLOB_ROW(C, Name, typeName)                                                                   \
    BENCH_HOST_FAMILY(Name, QelType_##Name, const std::vector<uint8_t>&, std::vector<uint8_t>, m_##Name = value, \
                      const std::vector<uint8_t>**)                                                              \
    const std::vector<uint8_t>* Read##Name() const { return &m_##Name; }
    // Rows of the last kind are skipped here but not in TypeName, so such a type has a name and no
    // generated operations.
    DNI_HOST_TYPE_ROWS(, BENCH_HOST_NUMBER_ROW, BENCH_HOST_TEXT_ROW, BENCH_HOST_BLOB_ROW, DNI_SKIP_HOST_TYPE)
#undef BENCH_HOST_BLOB_ROW
#undef BENCH_HOST_TEXT_ROW
#undef BENCH_HOST_NUMBER_ROW

#undef BENCH_HOST_TEXT
#undef BENCH_HOST_NUMBER
#undef BENCH_HOST_FAMILY

    void InitWithSQLCA(const VARIANT& varSQLCA) override {
        // What the old variant held is released before the new content comes in. The value then
        // owns its copy, and the caller still has to clear its own variant.
        VariantClear(&m_sqlca);
        VariantCopy(&m_sqlca, &varSQLCA);
        m_type = DotNetNS::QelType_SQLCA;
        // Only the flags are reset; m_dims, m_rows and m_cols keep what an earlier array left, as
        // they do for a scalar.
        m_ref = m_null = m_array = 0;
    }
    // The caller gets the live member and can write through it; the value keeps ownership.
    int32_t GetSQLCA(VARIANT** pp) override {
        if (m_type != DotNetNS::QelType_SQLCA) return 0;
        *pp = &m_sqlca;
        return 1;
    }

    int32_t GetQelType() override { return m_type; }
    // Any code is accepted and no storage is touched. With a code that has no row in the table,
    // the name is "none", the element count is 0 and every typed getter answers 0.
    void SetQelType(int32_t iType) override { m_type = iType; }
    // The buffer must have room for the name, a four-character suffix and the terminating zero,
    // since no length is passed in to check against.
    void GetQelTypeString(QelChar* pQelType) override {
        QelString name = TypeName(m_type);
        // The suffix depends on the array flag first and the dimensionality second: any m_dims
        // other than 1, including 0, gives -ar2. The name "none" never gets a suffix.
        if (name != u"none" && m_array) name += m_dims == 1 ? u"-ar1" : u"-ar2";
        for (QelChar c : name) *pQelType++ = c;
        *pQelType = 0;
    }
    int32_t IsRef() override { return m_ref; }
    // Any nonzero argument is stored as 1, so SetRef(3) reads back as 1.
    void SetRef(int32_t bIsRef) override { m_ref = bIsRef ? 1 : 0; }
    int32_t IsNull() override { return m_null; }
    // There is no call that only takes the flag back; a scalar, one-dimensional or SQLCA Init
    // clears it.
    void SetNull() override { m_null = 1; }
    // The flags are copied without comparing their number to the element count, and no Init call
    // resets them, so flags from an earlier array stay until replaced.
    void SetElementNullFlags(const std::vector<int32_t>& flags) override { m_elementNulls = flags; }
    int32_t GetElementNullFlags(const std::vector<int32_t>** pp) override {
        if (!m_array) return 0;
        *pp = &m_elementNulls;
        return 1;
    }
    int32_t IsArray() override { return m_array; }
    // Independent of m_dims: switching the flag off leaves the shape in place, and switching it on
    // does not set one.
    void SetArray(int32_t bArray) override { m_array = bArray ? 1 : 0; }
    // Counts the current family's vector even when the value is a scalar: two strings set as an
    // array, then InitWithString, still count 2.
    uint32_t GetArrayCount() override { return static_cast<uint32_t>(ElementCount()); }
    int32_t GetArrayDimensional() override { return m_dims; }
    int32_t IsOneDimensionalArray() override { return m_dims == 1; }
    // Zero means no dimensionality at all, so SetOneDimensionalArray(0) also turns a
    // two-dimensional value's m_dims from 2 to 0. SetTwoDimensionalArray(0) does the same to a
    // one-dimensional value.
    void SetOneDimensionalArray(int32_t b) override { m_dims = b ? 1 : 0; }
    int32_t IsTwoDimensionalArray() override { return m_dims == 2; }
    void SetTwoDimensionalArray(int32_t b) override { m_dims = b ? 2 : 0; }
    uint32_t GetArrayRows() override { return m_rows; }
    uint32_t GetArrayCols() override { return m_cols; }

private:
    // Leaves m_dims, m_rows, m_cols and the element null flags alone; the contract check compares
    // that leftover shape as well.
    void BecomeScalar(int32_t type, int32_t bIsRef) {
        m_type = type;
        m_ref = bIsRef ? 1 : 0;
        m_null = m_array = 0;
    }
    void BecomeOneDimensional(int32_t type, int32_t bIsRef) {
        // Has to come first, because it zeroes m_array, which the next line sets. It is also what
        // clears the null flag for this form.
        BecomeScalar(type, bIsRef);
        m_array = 1;
        m_dims = 1;
    }
    // The null flag stays: a null two-dimensional array keeps being null.
    void BecomeTwoDimensional(int32_t type, uint32_t rows, uint32_t cols, int32_t bIsRef) {
        m_type = type;
        m_ref = bIsRef ? 1 : 0;
        m_array = 1;
        m_dims = 2;
        // The shape is stored as given, without a check against the number of elements, so
        // GetArrayCount can differ from rows times cols.
        m_rows = rows;
        m_cols = cols;
    }

    // For blobs this counts the blobs, not their bytes. A family that has only been given scalars
    // counts 0.
    size_t ElementCount() const {
        using namespace DotNetNS;
        switch (m_type) {
// The trailing dots swallow the extra columns of number rows, so one macro fits rows of different
// lengths.
#define BENCH_COUNT(C, Name, ...) \
    case QelType_##Name: return m_##Name##Elements.size();
            DNI_HOST_TYPE_ROWS(, BENCH_COUNT, BENCH_COUNT, BENCH_COUNT, DNI_SKIP_HOST_TYPE)
#undef BENCH_COUNT
            default: return 0;
        }
    }

    static const QelChar* TypeName(int32_t type) {
        using namespace DotNetNS;
        switch (type) {
#define BENCH_NAME(C, Name, typeName, ...) \
    case QelType_##Name: return typeName;
            // All row kinds are named here, including the one the family macros skip.
            DNI_HOST_TYPE_ROWS(, BENCH_NAME, BENCH_NAME, BENCH_NAME, BENCH_NAME)
#undef BENCH_NAME
            default: return u"none";
        }
    }

    int32_t m_type = DotNetNS::QelType_None;
    // Four separate fields that no code keeps in step: m_array may be 0 while m_dims is 2, and the
    // reverse.
    int32_t m_ref = 0, m_null = 0, m_array = 0, m_dims = 0;
    uint32_t m_rows = 0, m_cols = 0;
    std::vector<int32_t> m_elementNulls;
    VARIANT m_sqlca;

#define BENCH_NUMBER_SCALAR(C, Name, typeName, T, ...) T m_##Name = 0;
#define BENCH_TEXT_SCALAR(C, Name, typeName) QelString m_##Name;
#define BENCH_BLOB_SCALAR(C, Name, typeName) std::vector<uint8_t> m_##Name;
    // Each value carries a scalar and a vector for every family at once, which is what lets a
    // family's data outlive a switch of type. Text scalars start empty, so a null text on a fresh
    // value reads back as "" and not as a null pointer.
    DNI_HOST_TYPE_ROWS(, BENCH_NUMBER_SCALAR, BENCH_TEXT_SCALAR, BENCH_BLOB_SCALAR, DNI_SKIP_HOST_TYPE)
#undef BENCH_BLOB_SCALAR
#undef BENCH_TEXT_SCALAR
#undef BENCH_NUMBER_SCALAR

#define BENCH_NUMBER_ELEMENTS(C, Name, typeName, T, ...) std::vector<T> m_##Name##Elements;
#define BENCH_TEXT_ELEMENTS(C, Name, typeName) std::vector<QelString> m_##Name##Elements;
#define BENCH_BLOB_ELEMENTS(C, Name, typeName) std::vector<std::vector<uint8_t>> m_##Name##Elements;
    DNI_HOST_TYPE_ROWS(, BENCH_NUMBER_ELEMENTS, BENCH_TEXT_ELEMENTS, BENCH_BLOB_ELEMENTS, DNI_SKIP_HOST_TYPE)
#undef BENCH_BLOB_ELEMENTS
#undef BENCH_TEXT_ELEMENTS
#undef BENCH_NUMBER_ELEMENTS
};

// Owns its values: releasing or resetting the list releases each once, a
// value added twice included.
class HostArgumentList : public IQelArgumentList {
public:
    HostArgumentList() = default;
    ~HostArgumentList() override { ReleaseValues(); }
    // Two lists holding the same pointers would each release them.
    HostArgumentList(const HostArgumentList&) = delete;
    HostArgumentList& operator=(const HostArgumentList&) = delete;

    void Release() override { delete this; }
    // The entries must be cleared after the release, or the destructor would release the same
    // pointers again.
    void Reset() override {
        ReleaseValues();
        m_entries.clear();
    }
    // Takes ownership of the value. A null is kept as an entry and counts in GetCount.
    void AddArgument(IQelValue* pArg) override { m_entries.push_back(pArg); }
    // The pointer handed back stays owned by the list and is good until Reset or Release. Null
    // means either an index past the end or an entry added as null.
    IQelValue* GetArgument(uint32_t iIndex) override { return iIndex < m_entries.size() ? m_entries[iIndex] : nullptr; }
    int32_t GetCount() override { return static_cast<int32_t>(m_entries.size()); }

private:
    void ReleaseValues() {
        // insert reports true only for a pointer not seen before, so entries {a, null, a} lead to
        // one Release of a. The pointers stay in m_entries afterwards and must not be used.
        std::unordered_set<IQelValue*> released;
        for (IQelValue* v : m_entries)
            if (v && released.insert(v).second) v->Release();
    }

    std::vector<IQelValue*> m_entries;
};

}  // namespace bench_host
