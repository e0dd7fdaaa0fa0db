// A value class and a list class of a host's own making, as a host runtime
// defines them: derived from the public interfaces, its own storage, nothing
// of the library's value classes. The library can reach these only through
// their virtual operations and cannot take over their vectors, which is what
// the benchmark's host-class figures measure.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "dotnetinvoker/IQelArgumentList.h"
#include "dotnetinvoker/IQelValue.h"
#include "dotnetinvoker/QelTypes.h"
#include "dotnetinvoker/Variant.h"

namespace bench_host {

using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

// Keeps one storage slot per type family beside a small header (type code, ref, null, array,
// dimensionality, shape), and the type code alone decides which family's getters answer. A
// family's InitWith call fills its own slot and then sets the header through one of the Become
// helpers; a getter whose code does not match returns 0 and leaves its out-parameters untouched.
// The other families' slots keep their content, so SetQelType can bring an earlier one back. Array
// and text getters hand out pointers into this storage, good only until that slot is written again
// or the value is destroyed. The list class takes over the values added to it and ends them
// through Release.
class HostValue : public IQelValue {
public:
    // The variant has to be initialized before the destructor or InitWithSQLCA clears it, since
    // VariantClear reads its type tag.
    HostValue() { VariantInit(&m_sqlca); }
    ~HostValue() override { VariantClear(&m_sqlca); }
    // A member-wise copy would duplicate the raw variant, and both destructors would then clear
    // the same content.
    HostValue(const HostValue&) = delete;
    HostValue& operator=(const HostValue&) = delete;

    // Only for a value made with new; one on the stack must never get this call, nor be added to a
    // HostArgumentList, which makes it.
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

// Scalar and element share the type T, and the assignment is handed over as the StoreScalar text.
// For Int this yields InitWithInt, which runs m_Int = value, and a GetInt that reads it back
// through ReadInt.
#define BENCH_HOST_NUMBER(Name, Code, T)                      \
    BENCH_HOST_FAMILY(Name, Code, T, T, m_##Name = value, T*) \
    T Read##Name() const { return m_##Name; }

// Text is copied; a null pointer keeps the text held before.
#define BENCH_HOST_TEXT(Name, Code)                                                                        \
    BENCH_HOST_FAMILY(Name, Code, const QelChar*, QelString, if (value) m_##Name = value, const QelChar**) \
    const QelChar* Read##Name() const { return m_##Name.c_str(); }

    // The first argument is pasted into method and field names, so Long needs both m_Long and
    // m_LongElements below. Long and LongPtr share int32_t but not storage: GetLong answers 0 on a
    // value set by InitWithLongPtr. Blob is spelled out because its scalar is itself a vector,
    // handed back by address.
    BENCH_HOST_NUMBER(Int, QelType_Int, int16_t)
    BENCH_HOST_NUMBER(UInt, QelType_UInt, uint16_t)
    BENCH_HOST_NUMBER(Long, QelType_Long, int32_t)
    BENCH_HOST_NUMBER(ULong, QelType_ULong, uint32_t)
    BENCH_HOST_NUMBER(LongLong, QelType_LongLong, int64_t)
    BENCH_HOST_NUMBER(LongPtr, QelType_LongPtr, int32_t)
    BENCH_HOST_NUMBER(Byte, QelType_Byte, uint8_t)
    BENCH_HOST_NUMBER(Boolean, QelType_Boolean, int32_t)
    BENCH_HOST_NUMBER(Char, QelType_Char, QelChar)
    BENCH_HOST_TEXT(String, QelType_String)
    BENCH_HOST_NUMBER(Real, QelType_Real, float)
    BENCH_HOST_NUMBER(Double, QelType_Double, double)
    BENCH_HOST_TEXT(Decimal, QelType_Decimal)
    BENCH_HOST_TEXT(Date, QelType_Date)
    BENCH_HOST_TEXT(Time, QelType_Time)
    BENCH_HOST_TEXT(DateTime, QelType_DateTime)
    BENCH_HOST_FAMILY(Blob, QelType_Blob, const std::vector<uint8_t>&, std::vector<uint8_t>, m_Blob = value,
                      const std::vector<uint8_t>**)
    const std::vector<uint8_t>* ReadBlob() const { return &m_Blob; }

#undef BENCH_HOST_TEXT
#undef BENCH_HOST_NUMBER
#undef BENCH_HOST_FAMILY

    void InitWithSQLCA(const VARIANT& varSQLCA) override {
        VariantClear(&m_sqlca);
        VariantCopy(&m_sqlca, &varSQLCA);
        m_type = DotNetNS::QelType_SQLCA;
        // Dimensionality and shape are left alone, as they are when a scalar follows an array.
        m_ref = m_null = m_array = 0;
    }
    // The caller gets the variant held here, not a copy, so it must not outlive this value or the
    // next InitWithSQLCA.
    int32_t GetSQLCA(VARIANT** pp) override {
        if (m_type != DotNetNS::QelType_SQLCA) return 0;
        *pp = &m_sqlca;
        return 1;
    }

    int32_t GetQelType() override { return m_type; }
    // Changes the code and nothing else. After InitWithLong(5, 0) and InitWithInt(3, 1), setting
    // the code for Long makes GetLong answer 5 again while ref stays 1 from the Int call. A code
    // that no family has is accepted: the family getters then answer 0, the name is "none" and the
    // count 0.
    void SetQelType(int32_t iType) override { m_type = iType; }
    // The caller's buffer must hold the longest name, such as "longlong-ar2": 12 characters and
    // the terminator, 13 in all.
    void GetQelTypeString(QelChar* pQelType) override {
        std::string name = TypeName(m_type);
        // The suffix needs the array flag, so a scalar that follows an array has a plain name even
        // though m_dims is still 1 or 2. With the flag set, a dimensionality other than 1 reads as
        // "-ar2".
        if (name != "none" && m_array) name += m_dims == 1 ? "-ar1" : "-ar2";
        for (char c : name) *pQelType++ = static_cast<QelChar>(c);
        *pQelType = 0;
    }
    int32_t IsRef() override { return m_ref; }
    // Nonzero input is stored as 1, so SetRef(3) makes IsRef answer 1.
    void SetRef(int32_t bIsRef) override { m_ref = bIsRef ? 1 : 0; }
    int32_t IsNull() override { return m_null; }
    // No setter takes this back; a scalar, a one-dimensional array or an SQLCA clears it, a
    // two-dimensional array does not.
    void SetNull() override { m_null = 1; }
    // The flags are kept apart from the elements and their number is not compared with the element
    // count.
    void SetElementNullFlags(const std::vector<int32_t>& flags) override { m_elementNulls = flags; }
    int32_t GetElementNullFlags(const std::vector<int32_t>** pp) override {
        // The array flag decides, not whether flags were set: an array without them answers 1 with
        // an empty vector. A scalar stored later hides the flags but does not erase them.
        if (!m_array) return 0;
        *pp = &m_elementNulls;
        return 1;
    }
    int32_t IsArray() override { return m_array; }
    void SetArray(int32_t bArray) override { m_array = bArray ? 1 : 0; }
    // Counts the current type's element vector whether or not the array flag is set, so a string
    // stored after a two-element string array still counts 2.
    uint32_t GetArrayCount() override { return static_cast<uint32_t>(ElementCount()); }
    int32_t GetArrayDimensional() override { return m_dims; }
    int32_t IsOneDimensionalArray() override { return m_dims == 1; }
    // Zero gives dimensionality 0 even when it was 2; the array flag, rows and columns stay.
    // SetTwoDimensionalArray works the same way, so SetTwoDimensionalArray(5) gives 2.
    void SetOneDimensionalArray(int32_t b) override { m_dims = b ? 1 : 0; }
    int32_t IsTwoDimensionalArray() override { return m_dims == 2; }
    void SetTwoDimensionalArray(int32_t b) override { m_dims = b ? 2 : 0; }
    uint32_t GetArrayRows() override { return m_rows; }
    uint32_t GetArrayCols() override { return m_cols; }

private:
    // Leaves m_dims, m_rows and m_cols as they were. A 1 by 2 string array followed by a scalar
    // string answers IsArray 0, yet still dimensionality 2, 1 row and 2 columns.
    void BecomeScalar(int32_t type, int32_t bIsRef) {
        m_type = type;
        m_ref = bIsRef ? 1 : 0;
        m_null = m_array = 0;
    }
    void BecomeOneDimensional(int32_t type, int32_t bIsRef) {
        BecomeScalar(type, bIsRef);
        // Has to follow BecomeScalar, which sets the array flag to 0. Rows and columns keep the
        // values of an earlier two-dimensional array.
        m_array = 1;
        m_dims = 1;
    }
    // The null flag stays: a null two-dimensional array keeps being null.
    void BecomeTwoDimensional(int32_t type, uint32_t rows, uint32_t cols, int32_t bIsRef) {
        // Sets the type and ref flag here instead of calling BecomeScalar, which would clear
        // m_null.
        m_type = type;
        m_ref = bIsRef ? 1 : 0;
        m_array = 1;
        m_dims = 2;
        // Taken as given and not compared with the number of elements; a 2 by 3 array is expected
        // to come with six.
        m_rows = rows;
        m_cols = cols;
    }

    // Needs a case for each family that has an element vector; one left out would report 0
    // elements. For blobs it counts blobs and not bytes, so {{1}, {2, 3}} gives 2.
    size_t ElementCount() const {
        using namespace DotNetNS;
        switch (m_type) {
            case QelType_Int: return m_IntElements.size();
            case QelType_UInt: return m_UIntElements.size();
            case QelType_Long: return m_LongElements.size();
            case QelType_ULong: return m_ULongElements.size();
            case QelType_LongLong: return m_LongLongElements.size();
            case QelType_LongPtr: return m_LongPtrElements.size();
            case QelType_Byte: return m_ByteElements.size();
            case QelType_Boolean: return m_BooleanElements.size();
            case QelType_Char: return m_CharElements.size();
            case QelType_String: return m_StringElements.size();
            case QelType_Real: return m_RealElements.size();
            case QelType_Double: return m_DoubleElements.size();
            case QelType_Decimal: return m_DecimalElements.size();
            case QelType_Date: return m_DateElements.size();
            case QelType_Time: return m_TimeElements.size();
            case QelType_DateTime: return m_DateTimeElements.size();
            case QelType_Blob: return m_BlobElements.size();
            // Reached by the None and SQLCA codes and by unassigned ones, which have no element
            // vector.
            default: return 0;
        }
    }

    static const char* TypeName(int32_t type) {
        using namespace DotNetNS;
        switch (type) {
            case QelType_Int: return "int";
            case QelType_Long: return "long";
            case QelType_Real: return "real";
            case QelType_Double: return "double";
            case QelType_Decimal: return "decimal";
            case QelType_String: return "string";
            case QelType_Boolean: return "boolean";
            case QelType_UInt: return "uint";
            case QelType_ULong: return "ulong";
            case QelType_Blob: return "blob";
            // Three codes share one name, so a caller that must tell a date from a time has to ask
            // GetQelType.
            case QelType_Date:
            case QelType_Time:
            case QelType_DateTime: return "datetime";
            case QelType_Char: return "char";
            case QelType_LongPtr: return "longptr";
            case QelType_LongLong: return "longlong";
            case QelType_Byte: return "byte";
            case QelType_SQLCA: return "sqlca";
            default: return "none";
        }
    }

    int32_t m_type = DotNetNS::QelType_None;
    // The flags hold 0 or 1 and m_dims 0, 1 or 2. They are independent: m_dims may be 2 while
    // m_array is 0.
    int32_t m_ref = 0, m_null = 0, m_array = 0, m_dims = 0;
    uint32_t m_rows = 0, m_cols = 0;
    std::vector<int32_t> m_elementNulls;
    VARIANT m_sqlca;

    // One scalar per family, so storing an Int does not disturb the Long held before. The names
    // must match what the family macros paste together.
    int16_t m_Int = 0;
    uint16_t m_UInt = 0;
    int32_t m_Long = 0;
    uint32_t m_ULong = 0;
    int64_t m_LongLong = 0;
    int32_t m_LongPtr = 0;
    uint8_t m_Byte = 0;
    int32_t m_Boolean = 0;
    QelChar m_Char = 0;
    QelString m_String;
    float m_Real = 0;
    double m_Double = 0;
    QelString m_Decimal, m_Date, m_Time, m_DateTime;
    std::vector<uint8_t> m_Blob;

    // The one- and two-dimensional forms of a family share its vector, so storing either replaces
    // the other. Storing a scalar leaves it untouched.
    std::vector<int16_t> m_IntElements;
    std::vector<uint16_t> m_UIntElements;
    std::vector<int32_t> m_LongElements;
    std::vector<uint32_t> m_ULongElements;
    std::vector<int64_t> m_LongLongElements;
    std::vector<int32_t> m_LongPtrElements;
    std::vector<uint8_t> m_ByteElements;
    std::vector<int32_t> m_BooleanElements;
    std::vector<QelChar> m_CharElements;
    std::vector<QelString> m_StringElements;
    std::vector<float> m_RealElements;
    std::vector<double> m_DoubleElements;
    std::vector<QelString> m_DecimalElements, m_DateElements, m_TimeElements, m_DateTimeElements;
    std::vector<std::vector<uint8_t>> m_BlobElements;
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

    // The destructor releases the values, so deleting the list directly has the same effect as
    // this call.
    void Release() override { delete this; }
    void Reset() override {
        // Must come before the clear, which would drop the only pointers to the values. The clear
        // in turn keeps the destructor from releasing them a second time.
        ReleaseValues();
        m_entries.clear();
    }
    // The list owns the value from here on, so it must not be added to a second list or released
    // by the caller. A null is kept as an entry and holds its position.
    void AddArgument(IQelValue* pArg) override { m_entries.push_back(pArg); }
    // Null means either an index past the end or a null entry; GetCount tells the two apart.
    IQelValue* GetArgument(uint32_t iIndex) override { return iIndex < m_entries.size() ? m_entries[iIndex] : nullptr; }
    int32_t GetCount() override { return static_cast<int32_t>(m_entries.size()); }

private:
    void ReleaseValues() {
        // Release deletes a HostValue, so a second call on a repeated pointer would reach freed
        // memory. For the entries one, null, one the set lets a single Release through.
        std::unordered_set<IQelValue*> released;
        for (IQelValue* v : m_entries)
            if (v && released.insert(v).second) v->Release();
    }

    std::vector<IQelValue*> m_entries;
};

}  // namespace bench_host
