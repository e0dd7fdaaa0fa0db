#include "dotnetinvoker/QelValue.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <new>
#include <type_traits>

#include "QelTypeNames.h"
#include "QelValueFamilies.h"

namespace DotNetNS {

namespace {

// Scalar storage of the three kinds of family: plain numbers and code units,
// text, and the bytes of a blob.
template <class T, class = std::enable_if_t<std::is_arithmetic<T>::value>>
void StoreScalar(T& field, T value) {
    field = value;
}

// A null text pointer keeps the text stored before.
void StoreScalar(QelString& field, const QelChar* text) {
    if (text) field.assign(text);
}

void StoreScalar(QelBlob& field, const QelBlob& bytes) { field = bytes; }

template <class T, class = std::enable_if_t<std::is_arithmetic<T>::value>>
void LoadScalar(const T& field, T* out) {
    *out = field;
}

void LoadScalar(const QelString& field, const QelChar** out) { *out = field.c_str(); }

void LoadScalar(const QelBlob& field, const QelBlob** out) { *out = &field; }

uint32_t CountOf(size_t n) {
    return n > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(n);
}

}  // namespace

struct CQelValue::Storage {
    Storage() { VariantInit(&m_varSQLCA); }
    ~Storage() { VariantClear(&m_varSQLCA); }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    std::vector<int32_t> m_vctArrayNull;
#define DNI_STORE_FAMILY(Family, Code, ScalarIn, ScalarOut, Element, scalar, elements) std::vector<Element> elements;
    DNI_QEL_VALUE_FAMILIES(DNI_STORE_FAMILY)
#undef DNI_STORE_FAMILY
#define DNI_STORE_TEXT(X, stem, name) QelString m_str##stem;
    DNI_HOST_TYPE_ROWS(, DNI_SKIP_HOST_TYPE, DNI_STORE_TEXT, DNI_SKIP_HOST_TYPE, DNI_SKIP_HOST_TYPE)
#undef DNI_STORE_TEXT
    // The blob scalar's bytes.
    std::vector<uint8_t> m_vctBlob;
    VARIANT m_varSQLCA;
    // How many clear flags m_vctArrayNull stands for while it is still to be
    // made (SetElementNullFlagsAllClear); 0 once it holds them. Atomic, as
    // reading threads may ask for the flags at once (MakeClearFlags).
    std::atomic<size_t> m_clearFlagsToMake{0};

    // Empties the storage of a value being renewed when all it holds is a
    // short text or none, which is what most text results hold: it then reads
    // as a new value's, and the next text is copied into room already there
    // instead of all of it being freed and made again. False, with nothing
    // changed, when anything else is held or a text's room is large, so that
    // a renewed value keeps no sizeable memory.
    bool EmptyForReuse() {
        // Every member is looked at below; a new one must be too.
#define DNI_ONE(...) +1
        constexpr int kVectors = 2 DNI_QEL_VALUE_FAMILIES(DNI_ONE);
        constexpr int kTexts = 0 DNI_TEXT_HOST_TYPES(DNI_ONE);
#undef DNI_ONE
        static_assert(sizeof(Storage) == kVectors * sizeof(std::vector<int32_t>) + kTexts * sizeof(QelString) +
                                             sizeof(VARIANT) + sizeof(std::atomic<size_t>),
                      "a member added to Storage must be emptied by EmptyForReuse");
        constexpr size_t kKeptTextRoom = 256;  // code units
#define DNI_ROOM_OF(Family, Code, ScalarIn, ScalarOut, Element, scalar, elements) +elements.capacity()
        const size_t vectorRoom = m_vctArrayNull.capacity() + m_vctBlob.capacity() DNI_QEL_VALUE_FAMILIES(DNI_ROOM_OF);
#undef DNI_ROOM_OF
        if (vectorRoom != 0 || m_varSQLCA.vt != VT_EMPTY) return false;
#define DNI_TEXT_OF(stem, name) &m_str##stem,
        QelString* texts[] = {DNI_TEXT_HOST_TYPES(DNI_TEXT_OF)};
#undef DNI_TEXT_OF
        for (QelString* text : texts)
            if (text->capacity() > kKeptTextRoom) return false;
        for (QelString* text : texts) text->clear();
        VariantInit(&m_varSQLCA);
        m_clearFlagsToMake.store(0, std::memory_order_relaxed);
        return true;
    }

    // The clear flags made, once, also when several threads that read one
    // result ask for them together: readers sharing a result must not tear
    // the vector between them. False when there is no memory for them.
    bool MakeClearFlags() {
        if (m_clearFlagsToMake.load(std::memory_order_acquire) == 0) return true;
        // One lock for all values: it is taken only while a result's flags
        // are still to be made, by the threads that ask for them then.
        static std::mutex making;
        std::lock_guard<std::mutex> lock(making);
        size_t count = m_clearFlagsToMake.load(std::memory_order_relaxed);
        if (count == 0) return true;
        try {
            m_vctArrayNull.assign(count, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_clearFlagsToMake.store(0, std::memory_order_release);
        return true;
    }

    // The storage emptied, or null once it is freed. Apart from Renew, which
    // stays small enough to be inlined where values are renewed by the dozen.
    [[gnu::noinline]] static Storage* KeptOrFreed(Storage* storage) {
        if (storage->EmptyForReuse()) return storage;
        delete storage;
        return nullptr;
    }
};

CQelValue::Storage& CQelValue::Store() {
    if (!m_pStorage) m_pStorage.reset(new Storage());
    return *m_pStorage;
}

CQelValue::CQelValue()
    : m_nQelType(QelType_None),
      m_bIsRef(0),
      m_bIsNull(0),
      m_bIsArray(0),
      m_nArrayDimensional(ArrayDimensional_None),
      m_lRows(0),
      m_lCols(0),
      m_scalarInt(0),
      m_scalarUInt(0),
      m_scalarLong(0),
      m_scalarULong(0),
      m_scalarLongLong(0),
      m_scalarLongPtr(0),
      m_scalarReal(0.0f),
      m_scalarDouble(0.0),
      m_scalarBoolean(0),
      m_scalarByte(0),
      m_scalarChar(0) {}

CQelValue::~CQelValue() = default;

void CQelValue::Release() { delete this; }

void CQelValue::Renew() {
    // The storage is all the destructor frees; with it taken out, a new
    // value is made over this one without that call (docs/performance.md).
    // The storage goes once the new value stands, unless it can be kept
    // emptied.
    Storage* previous = m_pStorage.release();
    ::new (static_cast<void*>(this)) CQelValue();
    if (previous) m_pStorage.reset(Storage::KeptOrFreed(previous));
}

// Each InitWith operation copies the new contents first and updates the header
// after, so that a failed copy leaves the container as it was.
void CQelValue::BeginScalar(int32_t nType, int32_t bIsRef) {
    m_nQelType = nType;
    m_bIsRef = bIsRef;
    m_bIsNull = 0;
    m_bIsArray = 0;
}

void CQelValue::BeginOneDimensional(int32_t nType, int32_t bIsRef) {
    m_nQelType = nType;
    m_bIsRef = bIsRef;
    m_bIsNull = 0;
    m_bIsArray = 1;
    m_nArrayDimensional = ArrayDimensional_One;
}

// Leaves the null flag: a null two-dimensional array keeps reading as null.
void CQelValue::BeginTwoDimensional(int32_t nType, int32_t bIsRef, uint32_t lRows, uint32_t lCols) {
    m_nQelType = nType;
    m_bIsRef = bIsRef;
    m_nArrayDimensional = ArrayDimensional_Two;
    m_lRows = lRows;
    m_lCols = lCols;
    m_bIsArray = 1;
}

#define DNI_DEFINE_FAMILY(Family, Code, ScalarIn, ScalarOut, Element, scalar, elements)                           \
    void CQelValue::InitWith##Family(ScalarIn value, int32_t bIsRef) {                                            \
        StoreScalar(scalar, value);                                                                               \
        BeginScalar(Code, bIsRef);                                                                                \
    }                                                                                                             \
    int32_t CQelValue::Get##Family(ScalarOut pValue) {                                                            \
        if (m_nQelType != Code || !pValue) return 0;                                                              \
        LoadScalar(scalar, pValue);                                                                               \
        return 1;                                                                                                 \
    }                                                                                                             \
    void CQelValue::InitWith##Family##OneDimensionalArray(const std::vector<Element>& vctValue, int32_t bIsRef) { \
        Store().elements = vctValue;                                                                              \
        BeginOneDimensional(Code, bIsRef);                                                                        \
    }                                                                                                             \
    int32_t CQelValue::Get##Family##OneDimensionalArray(const std::vector<Element>** ppValue) {                   \
        if (m_nQelType != Code || !ppValue) return 0;                                                             \
        *ppValue = &Store().elements;                                                                             \
        return 1;                                                                                                 \
    }                                                                                                             \
    void CQelValue::InitWith##Family##TwoDimensionalArray(const std::vector<Element>& vctValue, uint32_t lRows,   \
                                                          uint32_t lCols, int32_t bIsRef) {                       \
        Store().elements = vctValue;                                                                              \
        BeginTwoDimensional(Code, bIsRef, lRows, lCols);                                                          \
    }                                                                                                             \
    int32_t CQelValue::Get##Family##TwoDimensionalArray(const std::vector<Element>** ppValue, uint32_t& lRows,    \
                                                        uint32_t& lCols) {                                        \
        if (m_nQelType != Code || !ppValue) return 0;                                                             \
        lRows = GetArrayRows();                                                                                   \
        lCols = GetArrayCols();                                                                                   \
        *ppValue = &Store().elements;                                                                             \
        return 1;                                                                                                 \
    }

DNI_QEL_VALUE_FAMILIES(DNI_DEFINE_FAMILY)
#undef DNI_DEFINE_FAMILY

#define DNI_DEFINE_MOVING_FAMILY(Family, Code, ScalarIn, ScalarOut, Element, scalar, elements)               \
    void CQelValue::InitWith##Family##OneDimensionalArray(std::vector<Element>&& vctValue, int32_t bIsRef) { \
        Store().elements = std::move(vctValue);                                                              \
        BeginOneDimensional(Code, bIsRef);                                                                   \
    }                                                                                                        \
    void CQelValue::InitWith##Family##TwoDimensionalArray(std::vector<Element>&& vctValue, uint32_t lRows,   \
                                                          uint32_t lCols, int32_t bIsRef) {                  \
        Store().elements = std::move(vctValue);                                                              \
        BeginTwoDimensional(Code, bIsRef, lRows, lCols);                                                     \
    }

// The numeric, boolean and char families only: the ones converted in bulk.
DNI_HOST_TYPE_ROWS(DNI_DEFINE_MOVING_FAMILY, DNI_QEL_VALUE_NUMBER, DNI_SKIP_HOST_TYPE, DNI_SKIP_HOST_TYPE,
                   DNI_SKIP_HOST_TYPE)
#undef DNI_DEFINE_MOVING_FAMILY

void CQelValue::SetElementNullFlags(std::vector<int32_t>&& vArrayNull) {
    Storage& store = Store();
    store.m_vctArrayNull = std::move(vArrayNull);
    store.m_clearFlagsToMake.store(0, std::memory_order_relaxed);
}

void CQelValue::SetElementNullFlagsAllClear(size_t count) {
    Storage& store = Store();
    std::vector<int32_t>().swap(store.m_vctArrayNull);
    store.m_clearFlagsToMake.store(count, std::memory_order_relaxed);
}

void CQelValue::InitWithSQLCA(const VARIANT& varSQLCA) {
    if (VariantCopy(&Store().m_varSQLCA, &varSQLCA) != S_OK) {
        // A variant this layer cannot copy (an array, or out of memory): keep no
        // stale sqlca behind and let readers see a null value instead.
        VariantClear(&Store().m_varSQLCA);
        BeginScalar(QelType_SQLCA, 0);
        m_bIsNull = 1;
        return;
    }
    BeginScalar(QelType_SQLCA, 0);
}

int32_t CQelValue::GetSQLCA(VARIANT** ppSQLCA) {
    if (m_nQelType != QelType_SQLCA || !ppSQLCA) return 0;
    *ppSQLCA = &Store().m_varSQLCA;
    return 1;
}

int32_t CQelValue::GetQelType() { return m_nQelType; }

void CQelValue::SetQelType(int32_t iType) { m_nQelType = iType; }

void CQelValue::GetQelTypeString(QelChar* pQelType) {
    if (!pQelType) return;
    QelTypeStringWrite(pQelType, GetQelType(), m_bIsArray, m_nArrayDimensional);
}

int32_t CQelValue::IsRef() { return m_bIsRef; }

void CQelValue::SetRef(int32_t bIsRef) { m_bIsRef = bIsRef; }

int32_t CQelValue::IsNull() { return m_bIsNull; }

void CQelValue::SetNull() { m_bIsNull = 1; }

void CQelValue::SetElementNullFlags(const std::vector<int32_t>& vArrayNull) {
    Storage& store = Store();
    store.m_vctArrayNull = vArrayNull;
    store.m_clearFlagsToMake.store(0, std::memory_order_relaxed);
}

int32_t CQelValue::GetElementNullFlags(const std::vector<int32_t>** ppValue) {
    if (!m_bIsArray || !ppValue) return 0;
    Storage& store = Store();
    if (!store.MakeClearFlags()) return 0;
    *ppValue = &store.m_vctArrayNull;
    return 1;
}

int32_t CQelValue::IsArray() { return m_bIsArray; }

void CQelValue::SetArray(int32_t bArray) { m_bIsArray = bArray; }

// Counted by the type code alone: the array flag and dimensionality may say
// otherwise, and a blob scalar's bytes are not elements.
uint32_t CQelValue::GetArrayCount() {
    switch (m_nQelType) {
#define DNI_COUNT_FAMILY(Family, Code, ScalarIn, ScalarOut, Element, scalar, elements) \
    case Code: return m_pStorage ? CountOf(m_pStorage->elements.size()) : 0;
        DNI_QEL_VALUE_FAMILIES(DNI_COUNT_FAMILY)
#undef DNI_COUNT_FAMILY
        default: return 0;
    }
}

int32_t CQelValue::GetArrayDimensional() { return m_nArrayDimensional; }

int32_t CQelValue::IsOneDimensionalArray() { return m_nArrayDimensional == ArrayDimensional_One ? 1 : 0; }

void CQelValue::SetOneDimensionalArray(int32_t bOneDimensional) {
    m_nArrayDimensional = bOneDimensional ? ArrayDimensional_One : ArrayDimensional_None;
}

int32_t CQelValue::IsTwoDimensionalArray() { return m_nArrayDimensional == ArrayDimensional_Two ? 1 : 0; }

void CQelValue::SetTwoDimensionalArray(int32_t bTwoDimensional) {
    m_nArrayDimensional = bTwoDimensional ? ArrayDimensional_Two : ArrayDimensional_None;
}

uint32_t CQelValue::GetArrayRows() { return m_lRows; }

uint32_t CQelValue::GetArrayCols() { return m_lCols; }

}  // namespace DotNetNS
