// Internal calls through which managed code reaches host values and argument
// lists (declared in platform/NativeHost.cs). Host values may be the host's
// own IQelValue implementations: only the interface is used. A C++ exception
// from the host's code is caught here and reported as a fault status, which
// the managed side raises as an exception; nothing unwinds through the runtime.
#include <mono/metadata/loader.h>

#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dotnetinvoker/QelValue.h"
#include "runtime/ManagedRuntime.h"
#include "runtime/SqlcaCarrier.h"

// Exported by the runtime but not declared in its headers.
extern "C" void mono_dangerous_add_raw_internal_call(const char* name, const void* method);

using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

namespace dni {
namespace {

constexpr int64_t kFault = INT64_MIN;
constexpr int kNullableElements = 0x100;

thread_local QelString t_lastFault;

void RecordFault(const char* what) {
    t_lastFault.clear();
    for (const char* p = what ? what : ""; *p; ++p) t_lastFault.push_back(static_cast<unsigned char>(*p));
}

template <typename Fn>
int64_t Guard(const void* self, Fn&& fn) noexcept {
    if (!self) {
        RecordFault("the host value or list pointer is null");
        return kFault;
    }
    try {
        return fn();
    } catch (const std::exception& e) {
        RecordFault(e.what());
    } catch (...) {
        RecordFault("unknown exception");
    }
    return kFault;
}

IQelValue* V(void* p) { return static_cast<IQelValue*>(p); }

int32_t ClampCount(size_t n) { return n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n); }

// Passes on what a host getter handed out: where the vector's elements begin
// (HandOutElements) or the vector itself, for text and blob vectors read entry
// by entry (HandOutVector), and how many entries it holds; nothing when the
// getter refused or handed out no vector.
template <typename T, typename P>
void HandOutElements(int32_t ok, const std::vector<T>* vec, P** data, int32_t* count) {
    *data = nullptr;
    *count = 0;
    if (!ok || !vec) return;
    *data = vec->data();
    *count = ClampCount(vec->size());
}

template <typename Vec>
void HandOutVector(int32_t ok, const Vec* vec, const void** data, int32_t* count) {
    *data = nullptr;
    *count = 0;
    if (!ok || !vec) return;
    *data = vec;
    *count = ClampCount(vec->size());
}

// ---- one table of the host's element families --------------------------------

// Calls fn with a tag naming the family's getters and initialisers for the
// numeric, boolean and char families. Answers false for any other code.
#define DNI_NUMERIC_FAMILIES(X)            \
    X(1, Int, int16_t)                     \
    X(9, UInt, uint16_t)                   \
    X(2, Long, int32_t)                    \
    X(10, ULong, uint32_t)                 \
    X(20, LongLong, int64_t)               \
    X(19, LongPtr, int32_t)                \
    X(21, Byte, uint8_t)                   \
    X(7, Boolean, int32_t)                 \
    X(18, Char, QelChar)                   \
    X(3, Real, float)                      \
    X(4, Double, double)

#define DNI_TEXT_FAMILIES(X) \
    X(6, String)             \
    X(5, Decimal)            \
    X(12, Date)              \
    X(13, Time)              \
    X(14, DateTime)

#define DNI_DEFINE_NUMERIC_TAG(code, Name, T)                                                              \
    struct Fam##Name {                                                                                     \
        using Elem = T;                                                                                    \
        static int32_t Get(IQelValue* v, T* out) { return v->Get##Name(out); }                             \
        static void Init(IQelValue* v, T x) { v->InitWith##Name(x, 0); }                                   \
        static int32_t Get1(IQelValue* v, const std::vector<T>** pp) { return v->Get##Name##OneDimensionalArray(pp); } \
        static int32_t Get2(IQelValue* v, const std::vector<T>** pp, uint32_t& r, uint32_t& c) {          \
            return v->Get##Name##TwoDimensionalArray(pp, r, c);                                            \
        }                                                                                                  \
        static void Init1(IQelValue* v, const std::vector<T>& x) { v->InitWith##Name##OneDimensionalArray(x, 0); } \
        static void Init2(IQelValue* v, const std::vector<T>& x, uint32_t r, uint32_t c) {                \
            v->InitWith##Name##TwoDimensionalArray(x, r, c, 0);                                            \
        }                                                                                                  \
        static void Move1(DotNetNS::CQelValue* v, std::vector<T>&& x) {                                   \
            v->InitWith##Name##OneDimensionalArray(std::move(x), 0);                                       \
        }                                                                                                  \
        static void Move2(DotNetNS::CQelValue* v, std::vector<T>&& x, uint32_t r, uint32_t c) {           \
            v->InitWith##Name##TwoDimensionalArray(std::move(x), r, c, 0);                                 \
        }                                                                                                  \
    };
DNI_NUMERIC_FAMILIES(DNI_DEFINE_NUMERIC_TAG)
#undef DNI_DEFINE_NUMERIC_TAG

#define DNI_DEFINE_TEXT_TAG(code, Name)                                                                    \
    struct Fam##Name {                                                                                     \
        static int32_t Get(IQelValue* v, const QelChar** out) { return v->Get##Name(out); }                \
        static void Init(IQelValue* v, const QelChar* x) { v->InitWith##Name(x, 0); }                      \
        static int32_t Get1(IQelValue* v, const std::vector<QelString>** pp) {                             \
            return v->Get##Name##OneDimensionalArray(pp);                                                  \
        }                                                                                                  \
        static int32_t Get2(IQelValue* v, const std::vector<QelString>** pp, uint32_t& r, uint32_t& c) {  \
            return v->Get##Name##TwoDimensionalArray(pp, r, c);                                            \
        }                                                                                                  \
        static void Init1(IQelValue* v, const std::vector<QelString>& x) {                                 \
            v->InitWith##Name##OneDimensionalArray(x, 0);                                                  \
        }                                                                                                  \
        static void Init2(IQelValue* v, const std::vector<QelString>& x, uint32_t r, uint32_t c) {        \
            v->InitWith##Name##TwoDimensionalArray(x, r, c, 0);                                            \
        }                                                                                                  \
    };
DNI_TEXT_FAMILIES(DNI_DEFINE_TEXT_TAG)
#undef DNI_DEFINE_TEXT_TAG

struct FamBlob {
    static int32_t Get1(IQelValue* v, const std::vector<std::vector<uint8_t>>** pp) {
        return v->GetBlobOneDimensionalArray(pp);
    }
    static int32_t Get2(IQelValue* v, const std::vector<std::vector<uint8_t>>** pp, uint32_t& r, uint32_t& c) {
        return v->GetBlobTwoDimensionalArray(pp, r, c);
    }
    static void Init1(IQelValue* v, const std::vector<std::vector<uint8_t>>& x) {
        v->InitWithBlobOneDimensionalArray(x, 0);
    }
    static void Init2(IQelValue* v, const std::vector<std::vector<uint8_t>>& x, uint32_t r, uint32_t c) {
        v->InitWithBlobTwoDimensionalArray(x, r, c, 0);
    }
};

// Runs fn(Fam{}) for a numeric family code; false for any other code.
template <typename Fn>
bool WithNumeric(int32_t type, Fn&& fn) {
    switch (type) {
#define DNI_CASE(code, Name, T) \
    case code:                  \
        fn(Fam##Name{});        \
        return true;
        DNI_NUMERIC_FAMILIES(DNI_CASE)
#undef DNI_CASE
        default:
            return false;
    }
}

template <typename Fn>
bool WithText(int32_t type, Fn&& fn) {
    switch (type) {
#define DNI_CASE(code, Name) \
    case code:               \
        fn(Fam##Name{});     \
        return true;
        DNI_TEXT_FAMILIES(DNI_CASE)
#undef DNI_CASE
        default:
            return false;
    }
}

// Reads a family's elements vector with the one- or two-dimensional getter.
template <typename Fam, typename Vec>
int32_t GetVector(IQelValue* v, int32_t twoDim, const Vec** pv, uint32_t* rows, uint32_t* cols) {
    if (!twoDim) return Fam::Get1(v, pv);
    uint32_t r = 0, c = 0;
    int32_t ok = Fam::Get2(v, pv, r, c);
    if (ok) {
        if (rows) *rows = r;
        if (cols) *cols = c;
    }
    return ok;
}

template <typename Fam, typename Vec>
void InitVector(IQelValue* v, int32_t twoDim, const Vec& x, uint32_t rows, uint32_t cols) {
    if (twoDim)
        Fam::Init2(v, x, rows, cols);
    else
        Fam::Init1(v, x);
}

// ---- bulk numeric conversion between host vectors and .NET arrays ------------

// Nullable<E> as the runtime lays it out: the flag first, the value at the
// value's own alignment. The flag is read as a byte, as .NET Boolean elements
// are (uint8_t for E): code that writes a byte other than 0 or 1 into a .NET
// Boolean makes a value that a C++ bool must never hold.
template <typename E>
struct NullableOf {
    uint8_t hasValue;
    E value;
};
static_assert(sizeof(NullableOf<int32_t>) == 8 && offsetof(NullableOf<int32_t>, value) == 4,
              "Nullable<Int32> layout");

// The placeholder stored for a null element: a space for char, zero otherwise.
template <typename H>
H NullFiller() {
    return std::is_same<H, QelChar>::value ? static_cast<H>(u' ') : H{};
}

// Element conversions are function objects, not function pointers, so that
// the bulk loops inline them.
struct Same {
    template <typename T>
    T operator()(T x) const {
        return x;
    }
};

template <typename E, typename H, typename Conv>
void FillSplit(std::vector<H>& values, std::vector<int32_t>& flags, bool nullable, int32_t rank, const void* source,
               size_t n, uint32_t rows, uint32_t cols, Conv conv);
template <typename Fam, typename H>
void MoveToHost(IQelValue* v, std::vector<H>&& values, std::vector<int32_t>&& flags, int32_t rank, uint32_t rows,
                uint32_t cols);

template <typename E, typename H, typename Fam, typename Conv>
void SplitToHost(IQelValue* v, bool nullable, int32_t rank, const void* source, int32_t count, uint32_t rows,
                 uint32_t cols, Conv conv) {
    size_t n = count < 0 ? 0 : static_cast<size_t>(count);
    if (rank == 2 && static_cast<uint64_t>(rows) * cols != n) throw std::invalid_argument("array shape mismatch");
    std::vector<int32_t> flags(n);
    std::vector<H> values;
    if (rank != 2 && !nullable && std::is_same<E, H>::value && std::is_same<Conv, Same>::value) {
        // Plain elements already in the host representation: one copy,
        // without clearing the vector first.
        const H* from = static_cast<const H*>(source);
        values.assign(from, from + n);
    } else {
        values.resize(n);
        FillSplit<E, H>(values, flags, nullable, rank, source, n, rows, cols, conv);
    }
    MoveToHost<Fam>(v, std::move(values), std::move(flags), rank, rows, cols);
}

template <typename E, typename H, typename Conv>
void FillSplit(std::vector<H>& values, std::vector<int32_t>& flags, bool nullable, int32_t rank, const void* source,
               size_t n, uint32_t rows, uint32_t cols, Conv conv) {
    // Host position k is column c, row r; the .NET index of a rank-2 array is
    // r * cols + c, of a rank-1 array k itself.
    uint32_t r = 0, c = 0;
    for (size_t k = 0; k < n; ++k) {
        size_t i = k;
        if (rank == 2) {
            i = static_cast<size_t>(r) * cols + c;
            if (++r == rows) {
                r = 0;
                ++c;
            }
        }
        if (nullable) {
            const auto& e = static_cast<const NullableOf<E>*>(source)[i];
            if (e.hasValue) {
                values[k] = conv(e.value);
            } else {
                flags[k] = 1;
                values[k] = NullFiller<H>();
            }
        } else {
            values[k] = conv(static_cast<const E*>(source)[i]);
        }
    }
}

// True for a value whose class is this library's own CQelValue, not a host's
// class nor one derived from it: its Release only deletes it, so renewing it
// in place gives what releasing it and making a new one would.
bool IsOwnValue(const void* v) {
    static const void* const own = [] {
        DotNetNS::CQelValue probe;
        const void* vtable;
        std::memcpy(&vtable, static_cast<const void*>(&probe), sizeof vtable);
        return vtable;
    }();
    const void* vtable;
    std::memcpy(&vtable, v, sizeof vtable);
    return vtable == own;
}

// The library's own container takes the vectors over; any other host value
// (a host's class, or one derived from ours) receives the operations
// themselves.
template <typename Fam, typename H>
void MoveToHost(IQelValue* v, std::vector<H>&& values, std::vector<int32_t>&& flags, int32_t rank, uint32_t rows,
                uint32_t cols) {
    if (IsOwnValue(v)) {
        auto* own = static_cast<DotNetNS::CQelValue*>(v);
        own->SetElementNullFlags(std::move(flags));
        if (rank == 2)
            Fam::Move2(own, std::move(values), rows, cols);
        else
            Fam::Move1(own, std::move(values));
        return;
    }
    v->SetElementNullFlags(flags);
    InitVector<Fam>(v, rank == 2, values, rows, cols);
}

// The positions the host's elements fill, in host order: put(i, k) with i the
// .NET index and k the host position, for each k below what both sides hold
// whose null flag is clear. Host position k of a rank-2 array is column c, row
// r; its .NET index is r * cols + c. Answers how many of the count .NET
// positions get no element.
template <typename Put>
int64_t ForEachPresent(int32_t rank, size_t hostCount, const int32_t* flags, size_t flagCount, size_t count,
                       uint32_t rows, uint32_t cols, Put put) {
    size_t n = rank == 2 ? static_cast<size_t>(rows) * cols : count;
    if (n > count) n = count;
    if (n > hostCount) n = hostCount;
    int64_t missing = static_cast<int64_t>(count - n);
    if (rank != 2) {
        size_t flagged = std::min(n, flagCount);
        for (size_t k = 0; k < flagged; ++k) {
            if (flags[k] != 0) {
                ++missing;
                continue;
            }
            put(k, k);
        }
        for (size_t k = flagged; k < n; ++k) put(k, k);
        return missing;
    }
    size_t k = 0;
    for (uint32_t c = 0; c < cols && k < n; ++c) {
        for (uint32_t r = 0; r < rows && k < n; ++r, ++k) {
            if (k < flagCount && flags[k] != 0) {
                ++missing;
                continue;
            }
            put(static_cast<size_t>(r) * cols + c, k);
        }
    }
    return missing;
}

template <typename E, typename H, typename Conv>
void FillFromHost(int32_t rank, const H* data, size_t hostCount, const int32_t* flags, size_t flagCount,
                  void* target, size_t count, uint32_t rows, uint32_t cols, Conv conv) {
    auto* out = static_cast<NullableOf<E>*>(target);
    ForEachPresent(rank, hostCount, flags, flagCount, count, rows, cols, [&](size_t i, size_t k) {
        out[i].hasValue = 1;
        out[i].value = conv(data[k]);
    });
}

// FillFromHost into plain E elements (zeroed beforehand): a position that would
// stay null stays zero instead. Answers how many positions did.
template <typename E, typename H, typename Conv>
int64_t FillPlainFromHost(int32_t rank, const H* data, size_t hostCount, const int32_t* flags, size_t flagCount,
                          void* target, size_t count, uint32_t rows, uint32_t cols, Conv conv) {
    auto* out = static_cast<E*>(target);
    return ForEachPresent(rank, hostCount, flags, flagCount, count, rows, cols,
                          [&](size_t i, size_t k) { out[i] = conv(data[k]); });
}

// ---- the internal calls --------------------------------------------------------

void* NewValue() { return new (std::nothrow) DotNetNS::CQelValue(); }

int64_t ReleaseValue(void* p) {
    return Guard(p, [&] {
        V(p)->Release();
        return int64_t{0};
    });
}

void* NewArgList() { return static_cast<IQelArgumentList*>(new (std::nothrow) DotNetNS::CQelArgumentList()); }

int64_t ReleaseArgList(void* p) {
    return Guard(p, [&] {
        static_cast<IQelArgumentList*>(p)->Release();
        return int64_t{0};
    });
}

int64_t ArgListGetCount(void* p) {
    return Guard(p, [&] { return int64_t{static_cast<IQelArgumentList*>(p)->GetCount()}; });
}

int64_t ArgListGet(void* p, uint32_t index, void** result) {
    return Guard(p, [&] {
        *result = static_cast<IQelArgumentList*>(p)->GetArgument(index);
        return int64_t{0};
    });
}

int64_t ArgListAdd(void* p, void* value) {
    return Guard(p, [&] {
        static_cast<IQelArgumentList*>(p)->AddArgument(V(value));
        return int64_t{0};
    });
}

int64_t Header(void* p, int32_t op, int32_t arg) {
    return Guard(p, [&]() -> int64_t {
        IQelValue* v = V(p);
        switch (op) {
            case 0: return v->GetQelType();
            case 1: v->SetQelType(arg); return 0;
            case 2: return v->IsRef();
            case 3: v->SetRef(arg); return 0;
            case 4: return v->IsNull();
            case 5: v->SetNull(); return 0;
            case 6: return v->IsArray();
            case 7: v->SetArray(arg); return 0;
            case 8: return int64_t{v->GetArrayCount()};
            case 9: return v->GetArrayDimensional();
            case 10: return v->IsOneDimensionalArray();
            case 11: v->SetOneDimensionalArray(arg); return 0;
            case 12: return v->IsTwoDimensionalArray();
            case 13: v->SetTwoDimensionalArray(arg); return 0;
            case 14: return int64_t{v->GetArrayRows()};
            case 15: return int64_t{v->GetArrayCols()};
            default: throw std::invalid_argument("unknown header operation");
        }
    });
}

int64_t GetQelTypeString(void* p, QelChar* buffer) {
    return Guard(p, [&] {
        // Room beyond the 13 units a host must write, in case one writes more.
        QelChar local[64] = {};
        V(p)->GetQelTypeString(local);
        local[DotNetNS::QelTypeStringCapacity - 1] = 0;
        std::memcpy(buffer, local, sizeof(QelChar) * DotNetNS::QelTypeStringCapacity);
        return int64_t{0};
    });
}

int64_t GetElementNullFlags(void* p, const int32_t** data, int32_t* count) {
    return Guard(p, [&] {
        const std::vector<int32_t>* flags = nullptr;
        int32_t ok = V(p)->GetElementNullFlags(&flags);
        HandOutElements(ok, flags, data, count);
        return int64_t{ok};
    });
}

int64_t SetElementNullFlags(void* p, const int32_t* data, int32_t count) {
    return Guard(p, [&] {
        std::vector<int32_t> flags(data, data + (count > 0 ? count : 0));
        V(p)->SetElementNullFlags(flags);
        return int64_t{0};
    });
}

int64_t GetScalar(void* p, int32_t type, void* data) {
    return Guard(p, [&] {
        int32_t ok = 0;
        IQelValue* v = V(p);
        if (WithNumeric(type, [&](auto fam) {
                using T = typename decltype(fam)::Elem;
                ok = decltype(fam)::Get(v, static_cast<T*>(data));
            }))
            return int64_t{ok};
        WithText(type, [&](auto fam) {
            const QelChar* text = nullptr;
            ok = decltype(fam)::Get(v, &text);
            if (ok) *static_cast<const QelChar**>(data) = text;
        });
        return int64_t{ok};
    });
}

int64_t InitScalar(void* p, int32_t type, const void* data) {
    return Guard(p, [&] {
        IQelValue* v = V(p);
        if (WithNumeric(type, [&](auto fam) {
                using T = typename decltype(fam)::Elem;
                decltype(fam)::Init(v, *static_cast<const T*>(data));
            }))
            return int64_t{1};
        bool known = WithText(type, [&](auto fam) { decltype(fam)::Init(v, static_cast<const QelChar*>(data)); });
        return int64_t{known ? 1 : 0};
    });
}

int64_t GetBlob(void* p, const uint8_t** data, int32_t* count) {
    return Guard(p, [&] {
        const std::vector<uint8_t>* bytes = nullptr;
        int32_t ok = V(p)->GetBlob(&bytes);
        HandOutElements(ok, bytes, data, count);
        return int64_t{ok};
    });
}

int64_t InitBlob(void* p, const uint8_t* data, int32_t count) {
    return Guard(p, [&] {
        std::vector<uint8_t> bytes(data, data + (count > 0 ? count : 0));
        V(p)->InitWithBlob(bytes, 0);
        return int64_t{0};
    });
}

int64_t GetSQLCA(void* p, void** variant) {
    return Guard(p, [&] {
        VARIANT* stored = nullptr;
        int32_t ok = V(p)->GetSQLCA(&stored);
        *variant = ok ? stored : nullptr;
        return int64_t{ok};
    });
}

int64_t InitSQLCA(void* p, const void* variant) {
    return Guard(p, [&] {
        if (!variant) throw std::invalid_argument("null VARIANT");
        V(p)->InitWithSQLCA(*static_cast<const VARIANT*>(variant));
        return int64_t{0};
    });
}

int64_t ClearVariant(void* variant) {
    return Guard(variant, [&] { return int64_t{::VariantClear(static_cast<VARIANT*>(variant))}; });
}

int64_t GetArray(void* p, int32_t type, int32_t twoDim, const void** data, int32_t* count, uint32_t* rows,
                 uint32_t* cols) {
    return Guard(p, [&] {
        IQelValue* v = V(p);
        int32_t ok = 0;
        *data = nullptr;
        *count = 0;
        bool known = WithNumeric(type, [&](auto fam) {
            using T = typename decltype(fam)::Elem;
            const std::vector<T>* vec = nullptr;
            ok = GetVector<decltype(fam)>(v, twoDim, &vec, rows, cols);
            HandOutElements(ok, vec, data, count);
        });
        if (!known) known = WithText(type, [&](auto fam) {
            const std::vector<QelString>* vec = nullptr;
            ok = GetVector<decltype(fam)>(v, twoDim, &vec, rows, cols);
            HandOutVector(ok, vec, data, count);
        });
        if (!known && type == DotNetNS::QelType_Blob) {
            const std::vector<std::vector<uint8_t>>* vec = nullptr;
            ok = GetVector<FamBlob>(v, twoDim, &vec, rows, cols);
            HandOutVector(ok, vec, data, count);
        }
        return int64_t{ok};
    });
}

int64_t GetTextElements(const void* vector, const QelChar** chars, int32_t* lengths, int32_t count) {
    return Guard(vector, [&] {
        const auto& vec = *static_cast<const std::vector<QelString>*>(vector);
        size_t n = std::min(vec.size(), static_cast<size_t>(count > 0 ? count : 0));
        for (size_t i = 0; i < n; ++i) {
            chars[i] = vec[i].c_str();
            lengths[i] = ClampCount(vec[i].size());
        }
        return int64_t(n);
    });
}

int64_t GetBlobElements(const void* vector, const uint8_t** bytes, int32_t* lengths, int32_t count) {
    return Guard(vector, [&] {
        const auto& vec = *static_cast<const std::vector<std::vector<uint8_t>>*>(vector);
        size_t n = std::min(vec.size(), static_cast<size_t>(count > 0 ? count : 0));
        for (size_t i = 0; i < n; ++i) {
            bytes[i] = vec[i].data();
            lengths[i] = ClampCount(vec[i].size());
        }
        return int64_t(n);
    });
}

int64_t InitArray(void* p, int32_t type, int32_t twoDim, const void* data, int32_t count, uint32_t rows,
                  uint32_t cols) {
    return Guard(p, [&] {
        bool known = WithNumeric(type, [&](auto fam) {
            using T = typename decltype(fam)::Elem;
            const T* first = static_cast<const T*>(data);
            std::vector<T> values(first, first + (count > 0 ? count : 0));
            InitVector<decltype(fam)>(V(p), twoDim, values, rows, cols);
        });
        return int64_t{known ? 1 : 0};
    });
}

int64_t InitTextArray(void* p, int32_t type, int32_t twoDim, const QelChar* chars, const int32_t* lengths,
                      int32_t count, uint32_t rows, uint32_t cols) {
    return Guard(p, [&] {
        std::vector<QelString> values;
        values.reserve(count > 0 ? count : 0);
        size_t offset = 0;
        for (int32_t i = 0; i < count; ++i) {
            size_t len = lengths[i] > 0 ? static_cast<size_t>(lengths[i]) : 0;
            values.emplace_back(chars + offset, len);
            offset += len;
        }
        bool known = WithText(type, [&](auto fam) { InitVector<decltype(fam)>(V(p), twoDim, values, rows, cols); });
        return int64_t{known ? 1 : 0};
    });
}

int64_t InitBlobArray(void* p, int32_t twoDim, const uint8_t* bytes, const int32_t* lengths, int32_t count,
                      uint32_t rows, uint32_t cols) {
    return Guard(p, [&] {
        std::vector<std::vector<uint8_t>> values;
        values.reserve(count > 0 ? count : 0);
        size_t offset = 0;
        for (int32_t i = 0; i < count; ++i) {
            size_t len = lengths[i] > 0 ? static_cast<size_t>(lengths[i]) : 0;
            values.emplace_back(bytes + offset, bytes + offset + len);
            offset += len;
        }
        InitVector<FamBlob>(V(p), twoDim, values, rows, cols);
        return int64_t{1};
    });
}

int64_t InitFromManaged(void* p, int32_t kind, int32_t rank, const void* source, int32_t count, uint32_t rows,
                        uint32_t cols) {
    return Guard(p, [&] {
        IQelValue* v = V(p);
        bool nullable = (kind & kNullableElements) != 0;
        switch (kind & ~kNullableElements) {
            case 1: SplitToHost<int16_t, int16_t, FamInt>(v, nullable, rank, source, count, rows, cols, Same{}); break;
            case 9: SplitToHost<uint16_t, uint16_t, FamUInt>(v, nullable, rank, source, count, rows, cols, Same{}); break;
            case 2: SplitToHost<int32_t, int32_t, FamLong>(v, nullable, rank, source, count, rows, cols, Same{}); break;
            case 10: SplitToHost<uint32_t, uint32_t, FamULong>(v, nullable, rank, source, count, rows, cols, Same{}); break;
            case 20: SplitToHost<int64_t, int64_t, FamLongLong>(v, nullable, rank, source, count, rows, cols, Same{}); break;
            case 120:
                SplitToHost<uint64_t, int64_t, FamLongLong>(v, nullable, rank, source, count, rows, cols, [](uint64_t x) {
                    return x > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(x);
                });
                break;
            case 21: SplitToHost<uint8_t, uint8_t, FamByte>(v, nullable, rank, source, count, rows, cols, Same{}); break;
            case 7:
                SplitToHost<uint8_t, int32_t, FamBoolean>(v, nullable, rank, source, count, rows, cols,
                                                          [](uint8_t b) { return b != 0 ? 1 : 0; });
                break;
            case 18: SplitToHost<QelChar, QelChar, FamChar>(v, nullable, rank, source, count, rows, cols, Same{}); break;
            case 3: SplitToHost<float, float, FamReal>(v, nullable, rank, source, count, rows, cols, Same{}); break;
            case 4: SplitToHost<double, double, FamDouble>(v, nullable, rank, source, count, rows, cols, Same{}); break;
            default: throw std::invalid_argument("unknown element kind");
        }
        return int64_t{0};
    });
}

// The element kinds that fill plain elements as they are (Single aside, whose
// coercion clamps): X(kind, .NET element, host element, conversion).
#define DNI_FILLED_KINDS(X)                                     \
    X(1, int16_t, int16_t, Same{})                              \
    X(9, uint16_t, uint16_t, Same{})                            \
    X(2, int32_t, int32_t, Same{})                              \
    X(19, int32_t, int32_t, Same{})                             \
    X(10, uint32_t, uint32_t, Same{})                           \
    X(20, int64_t, int64_t, Same{})                             \
    X(21, uint8_t, uint8_t, Same{})                             \
    X(7, bool, int32_t, [](int32_t b) { return b != 0; })       \
    X(18, QelChar, QelChar, Same{})                             \
    X(4, double, double, Same{})

int64_t FillManaged(int32_t kind, int32_t rank, const void* hostData, int32_t hostCount, const int32_t* flags,
                    int32_t flagCount, void* target, int32_t count, uint32_t rows, uint32_t cols) {
    return Guard(target, [&] {
        size_t hn = hostCount > 0 && hostData ? static_cast<size_t>(hostCount) : 0;
        size_t fn = flagCount > 0 && flags ? static_cast<size_t>(flagCount) : 0;
        size_t n = count > 0 ? static_cast<size_t>(count) : 0;
        switch (kind & ~kNullableElements) {
#define DNI_FILL(code, E, H, conv) \
    case code: FillFromHost<E, H>(rank, static_cast<const H*>(hostData), hn, flags, fn, target, n, rows, cols, conv); break;
            DNI_FILLED_KINDS(DNI_FILL)
            DNI_FILL(3, float, float, Same{})
#undef DNI_FILL
            default: throw std::invalid_argument("unknown element kind");
        }
        return int64_t{0};
    });
}

int64_t FillManagedPlain(int32_t kind, int32_t rank, const void* hostData, int32_t hostCount, const int32_t* flags,
                         int32_t flagCount, void* target, int32_t count, uint32_t rows, uint32_t cols) {
    return Guard(target, [&]() -> int64_t {
        size_t hn = hostCount > 0 && hostData ? static_cast<size_t>(hostCount) : 0;
        size_t fn = flagCount > 0 && flags ? static_cast<size_t>(flagCount) : 0;
        size_t n = count > 0 ? static_cast<size_t>(count) : 0;
        switch (kind) {
#define DNI_FILL(code, E, H, conv) \
    case code: return FillPlainFromHost<E, H>(rank, static_cast<const H*>(hostData), hn, flags, fn, target, n, rows, cols, conv);
            DNI_FILLED_KINDS(DNI_FILL)
#undef DNI_FILL
            default: throw std::invalid_argument("unknown element kind");
        }
    });
}

// ---- batched forms ----------------------------------------------------------

struct ScalarSlot {
    int32_t kind;
    int32_t type;
    int32_t ok;
    int32_t length;
    int64_t bits;
    const void* pointer;
};
static_assert(sizeof(ScalarSlot) == 32, "ScalarSlot must match its managed twin");

// The most arguments a planned call has: the managed side's SlotRoom.
constexpr int32_t kPlanRoom = 8;

int64_t ReadArgList(void* p, void** values, int32_t capacity) {
    return Guard(p, [&]() -> int64_t {
        auto* list = static_cast<IQelArgumentList*>(p);
        int32_t n = 0;
        for (uint32_t i = 0; static_cast<int64_t>(i) < list->GetCount(); ++i) {
            if (n >= capacity) return -1;
            values[n++] = list->GetArgument(i);
        }
        return n;
    });
}

// The entries that are not null, from index *next on while the index is below
// GetCount (read again on every pass), into at most capacity places; *next
// ends after the last index read. Answers how many were written: fewer than
// capacity once the list is walked to its end. A list whose count claims more
// than it holds thus costs its caller room for what it really holds.
int64_t ReadArgEntries(void* p, uint32_t* next, void** values, int32_t capacity) {
    return Guard(p, [&]() -> int64_t {
        auto* list = static_cast<IQelArgumentList*>(p);
        int32_t n = 0;
        uint32_t i = *next;
        for (; n < capacity && static_cast<int64_t>(i) < list->GetCount(); ++i) {
            IQelValue* v = list->GetArgument(i);
            if (v) values[n++] = v;
        }
        *next = i;
        return n;
    });
}

// Room for copies of host texts, read within one batch (TextRoom of the
// managed CallScratch).
struct TextRoom {
    QelChar* next;
    QelChar* end;
};

// A copy of text, up to its first zero code unit and with one after it, in the
// room; null when it does not fit.
const QelChar* CopyText(TextRoom* room, const QelChar* text) {
    size_t left = static_cast<size_t>(room->end - room->next);
    size_t n = 0;
    while (n < left && text[n] != 0) ++n;
    if (n == left) return nullptr;
    QelChar* copy = room->next;
    std::memcpy(copy, text, n * sizeof(QelChar));
    copy[n] = 0;
    room->next += n + 1;
    return copy;
}

// IsNull; if not null, IsArray; if not an array, GetQelType and the getter of
// that type. True when what was read is a numeric scalar (or a null or a
// refused getter), which holds no pointer into the host value, or a text
// copied into texts: then pointer and bits both point at the copy, which is
// all the text that is read of the value, so that the next value may be read
// before the text is taken in.
bool ReadSlot(IQelValue* v, ScalarSlot* slot, TextRoom* texts = nullptr) {
    *slot = ScalarSlot{};
    if (v->IsNull()) return true;
    if (v->IsArray()) {
        slot->kind = 1;
        return false;
    }
    slot->kind = 2;
    int32_t type = slot->type = v->GetQelType();
    if (WithNumeric(type, [&](auto fam) {
            using T = typename decltype(fam)::Elem;
            T x{};
            slot->ok = decltype(fam)::Get(v, &x);
            if (slot->ok) std::memcpy(&slot->bits, &x, sizeof(T));
        }))
        return true;
    bool copied = false;
    if (WithText(type, [&](auto fam) {
            const QelChar* text = nullptr;
            slot->ok = decltype(fam)::Get(v, &text);
            slot->pointer = text;
            if (texts && slot->ok && text) {
                const QelChar* copy = CopyText(texts, text);
                if (copy) {
                    slot->pointer = copy;
                    slot->bits = static_cast<int64_t>(reinterpret_cast<intptr_t>(copy));
                    copied = true;
                }
            }
        }))
        return copied;
    if (type == DotNetNS::QelType_Blob) {
        const std::vector<uint8_t>* bytes = nullptr;
        slot->ok = v->GetBlob(&bytes);
        HandOutElements(slot->ok, bytes, &slot->pointer, &slot->length);
    } else if (type == DotNetNS::QelType_SQLCA) {
        VARIANT* stored = nullptr;
        slot->ok = v->GetSQLCA(&stored);
        slot->pointer = slot->ok ? stored : nullptr;
    }
    return false;
}

int64_t ReadScalar(void* p, ScalarSlot* slot) {
    return Guard(p, [&] {
        ReadSlot(V(p), slot);
        return int64_t{0};
    });
}

// ReadScalar of the entries that are not null, in order, into at most
// capacity slots, stopping after the first one that is not a numeric scalar:
// its text, blob or array is taken in before the next value is asked
// anything, as the value by value path does. *read: how many slots were
// filled (one per entry that is not null).
int64_t ReadSlotsInto(void** values, int32_t count, ScalarSlot* slots, int32_t capacity, int32_t* read,
                      TextRoom* texts) {
    int32_t k = 0;
    for (int32_t i = 0; i < count && k < capacity; ++i) {
        if (!values[i]) continue;
        bool plain = true;
        int64_t status = Guard(values[i], [&] {
            plain = ReadSlot(V(values[i]), &slots[k], texts);
            return int64_t{0};
        });
        if (status == kFault) {
            *read = k;
            return kFault;
        }
        ++k;
        if (!plain) break;
    }
    *read = k;
    return 0;
}

int64_t ReadSlots(void** values, int32_t count, ScalarSlot* slots, int32_t capacity, int32_t* read) {
    return ReadSlotsInto(values, count, slots, capacity, read, nullptr);
}

// What a planned method call expects of its arguments and how its results go
// back; laid out by the managed MethodPlan.
struct PlanSignature {
    int32_t count;
    int32_t nameLength;
    int32_t returnType;  // host type of the return value, 0 when it crosses as an object
    int32_t reserved;
    int32_t hostTypes[kPlanRoom];
    int32_t outTypes[kPlanRoom];
    QelChar name[1];  // nameLength code units and a terminator
};

// A plan fits when the host names the method exactly as before and every
// argument is a scalar its getter delivered, of the same host type: a number,
// or a text copied into the call's room.
bool PlanFits(const PlanSignature* plan, const QelChar* name, const ScalarSlot* slots, int64_t n, int32_t read) {
    if (n != plan->count || read != plan->count || !name) return false;
    for (int32_t i = 0; i < read; ++i) {
        if (slots[i].kind != 2 || !slots[i].ok || slots[i].type != plan->hostTypes[i]) return false;
        if (slots[i].bits == 0 && WithText(slots[i].type, [](auto) {})) return false;
    }
    for (int32_t i = 0; i < plan->nameLength; ++i)
        if (name[i] != plan->name[i]) return false;
    return name[plan->nameLength] == 0;
}

// ReadArgList, then ReadSlots of what it found, with texts copied into
// textRoom (textCapacity code units) as long as they fit there. With a plan:
// *fits says whether the call fits it, and when it does, bits holds the
// arguments' bits (for a text, the address of its copy).
int64_t ReadArgSlots(void* p, void** values, int32_t capacity, ScalarSlot* slots, int32_t slotCapacity,
                     int32_t* read, const PlanSignature* plan, const QelChar* name, int64_t* bits, int32_t* fits,
                     QelChar* textRoom, int32_t textCapacity) {
    *read = 0;
    *fits = 0;
    int64_t n = ReadArgList(p, values, capacity);
    if (n < 0) return n;
    TextRoom texts{textRoom, textRoom + (textRoom && textCapacity > 0 ? textCapacity : 0)};
    if (n > 0 && ReadSlotsInto(values, static_cast<int32_t>(n), slots, slotCapacity, read, textRoom ? &texts : nullptr) ==
                     kFault)
        return kFault;
    if (plan && PlanFits(plan, name, slots, n, *read)) {
        for (int32_t i = 0; i < *read; ++i) bits[i] = slots[i].bits;
        bits[*read] = 0;
        *fits = 1;
    }
    return n;
}

int64_t NewScalar(int32_t type, const void* data, void** result) {
    *result = nullptr;
    auto* value = new (std::nothrow) DotNetNS::CQelValue();
    if (!value) {
        RecordFault("out of memory");
        return kFault;
    }
    int64_t status = InitScalar(value, type, data);
    if (status == kFault) {
        value->Release();
        return kFault;
    }
    *result = value;
    return status;
}

int64_t NewArgListOf(void** values, int32_t count, void** result) {
    *result = nullptr;
    auto* list = new (std::nothrow) DotNetNS::CQelArgumentList();
    if (!list) {
        RecordFault("out of memory");
        return kFault;
    }
    int32_t added = 0;
    int64_t status = Guard(list, [&] {
        if (count > 0) list->Reserve(static_cast<size_t>(count));
        for (; added < count; ++added) list->AddArgument(V(values[added]));
        return int64_t{0};
    });
    if (status == kFault) {
        // The caller handed every value over: those the list did not take
        // are released here, the list releases the others.
        for (int32_t i = added; i < count; ++i)
            if (values[i]) V(values[i])->Release();
        list->Release();
        return kFault;
    }
    *result = list;
    return 0;
}

// InitScalar of a numeric family (or of a text from the call's room) on a
// value of the library's own class, called directly rather than through the
// vtable: only a text's initialiser can fail, for want of memory.
void InitOwnScalar(DotNetNS::CQelValue* v, int32_t type, const int64_t* bits) {
    using DotNetNS::CQelValue;
    switch (type) {
        case DotNetNS::QelType_Int: v->CQelValue::InitWithInt(*reinterpret_cast<const int16_t*>(bits), 0); break;
        case DotNetNS::QelType_UInt: v->CQelValue::InitWithUInt(*reinterpret_cast<const uint16_t*>(bits), 0); break;
        case DotNetNS::QelType_Long: v->CQelValue::InitWithLong(*reinterpret_cast<const int32_t*>(bits), 0); break;
        case DotNetNS::QelType_ULong: v->CQelValue::InitWithULong(*reinterpret_cast<const uint32_t*>(bits), 0); break;
        case DotNetNS::QelType_LongLong: v->CQelValue::InitWithLongLong(*bits, 0); break;
        case DotNetNS::QelType_LongPtr: v->CQelValue::InitWithLongPtr(*reinterpret_cast<const int32_t*>(bits), 0); break;
        case DotNetNS::QelType_Byte: v->CQelValue::InitWithByte(*reinterpret_cast<const uint8_t*>(bits), 0); break;
        case DotNetNS::QelType_Boolean: v->CQelValue::InitWithBoolean(*reinterpret_cast<const int32_t*>(bits), 0); break;
        case DotNetNS::QelType_Char: v->CQelValue::InitWithChar(*reinterpret_cast<const QelChar*>(bits), 0); break;
        case DotNetNS::QelType_Real: v->CQelValue::InitWithReal(*reinterpret_cast<const float*>(bits), 0); break;
        case DotNetNS::QelType_Double: v->CQelValue::InitWithDouble(*reinterpret_cast<const double*>(bits), 0); break;
        // The address of a text copied into the call's room.
        case DotNetNS::QelType_String:
            v->CQelValue::InitWithString(reinterpret_cast<const QelChar*>(static_cast<intptr_t>(*bits)), 0);
            break;
        default: break;
    }
}

// Renews the previous result list in place when it still holds count values
// of the library's own: the same outcome as releasing it and making
// NewScalarList(types, bits, count), without the allocations. False, with the
// list untouched, when it does not.
bool RenewScalarList(DotNetNS::CQelArgumentList* list, const int32_t* types, const int64_t* bits, int32_t count) {
    using DotNetNS::CQelArgumentList;
    if (list->CQelArgumentList::GetCount() != count) return false;
    for (int32_t i = 0; i < count; ++i) {
        IQelValue* v = list->CQelArgumentList::GetArgument(static_cast<uint32_t>(i));
        if (!v || !IsOwnValue(v)) return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        auto* v = static_cast<DotNetNS::CQelValue*>(list->CQelArgumentList::GetArgument(static_cast<uint32_t>(i)));
        v->Renew();
        InitOwnScalar(v, types[i], &bits[i]);
    }
    return true;
}

// count new CQelValues initialised as InitScalar would, each from its type
// code and the numeric bits at the same index, in a new owning list. On a
// fault nothing is left behind.
int64_t NewScalarList(const int32_t* types, const int64_t* bits, int32_t count, void** result) {
    *result = nullptr;
    auto* list = new (std::nothrow) DotNetNS::CQelArgumentList();
    if (!list) {
        RecordFault("out of memory");
        return kFault;
    }
    int64_t status = Guard(list, [&] {
        if (count > 0) list->Reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<DotNetNS::CQelValue> value(new DotNetNS::CQelValue());
            InitOwnScalar(value.get(), types[i], &bits[i]);
            list->DotNetNS::CQelArgumentList::AddArgument(value.get());
            value.release();
        }
        return int64_t{0};
    });
    if (status == kFault) {
        list->Release();
        return kFault;
    }
    *result = list;
    return 0;
}

// What a method call hands back when its arguments and its return value are
// numeric scalars, in the order the converters make it: the previous list is
// released and the new one made, then the previous return value is released
// and the new one made. *list and *value always say what is held, also when
// a step fails. returnType 0 leaves the return value alone.
// Releases *value and puts a new scalar of the library's own there, made as
// NewScalar(type, bits) makes it. *value says what is held at every step.
// A new scalar of the library's own, made as NewScalar(type, bits) makes it;
// null, with the fault recorded, when there is no memory for it.
DotNetNS::CQelValue* MakeOwnScalar(int32_t type, const int64_t* bits) {
    auto* made = new (std::nothrow) DotNetNS::CQelValue();
    if (!made) {
        RecordFault("out of memory");
        return nullptr;
    }
    InitOwnScalar(made, type, bits);
    return made;
}

int64_t ReplaceScalar(void** value, int32_t type, const int64_t* bits) {
    if (*value && IsOwnValue(*value)) {
        auto* own = static_cast<DotNetNS::CQelValue*>(V(*value));
        own->Renew();
        InitOwnScalar(own, type, bits);
        return 0;
    }
    if (*value) {
        void* previous = *value;
        *value = nullptr;
        if (ReleaseValue(previous) == kFault) return kFault;
    }
    DotNetNS::CQelValue* made = MakeOwnScalar(type, bits);
    if (!made) return kFault;
    *value = made;
    return 0;
}

// A new scalar of the library's own, made as NewScalar(type, bits) makes it,
// goes to *value before the value held there is released.
int64_t SwapInScalar(void** value, int32_t type, const int64_t* bits) {
    DotNetNS::CQelValue* made = MakeOwnScalar(type, bits);
    if (!made) return kFault;
    void* previous = *value;
    *value = made;
    return previous ? ReleaseValue(previous) : 0;
}

int64_t ReplaceScalarResults(void** list, void** value, const PlanSignature* plan, const int64_t* bits) {
    const int32_t* types = plan->outTypes;
    int32_t count = plan->count;
    int32_t returnType = plan->returnType;
    const int64_t* returnBits = bits + count;
    if (*list) {
        // Always a list of the library's own, made for the previous result.
        auto* previous = static_cast<DotNetNS::CQelArgumentList*>(static_cast<IQelArgumentList*>(*list));
        bool renewed = false;
        if (Guard(previous, [&] {
                renewed = RenewScalarList(previous, types, bits, count);
                return int64_t{0};
            }) == kFault)
            return kFault;
        if (renewed) return returnType ? ReplaceScalar(value, returnType, returnBits) : 0;
        *list = nullptr;
        int64_t status = Guard(previous, [&] {
            previous->DotNetNS::CQelArgumentList::Release();
            return int64_t{0};
        });
        if (status == kFault) return kFault;
    }
    if (NewScalarList(types, bits, count, list) == kFault) return kFault;
    return returnType ? ReplaceScalar(value, returnType, returnBits) : 0;
}

template <typename E>
void Strip(const void* source, void* target, size_t n) {
    const auto* in = static_cast<const NullableOf<E>*>(source);
    auto* out = static_cast<E*>(target);
    for (size_t i = 0; i < n; ++i) out[i] = in[i].hasValue ? in[i].value : E{};
}

int64_t StripNullable(int32_t kind, const void* source, void* target, int32_t count) {
    return Guard(target, [&] {
        size_t n = count > 0 && source ? static_cast<size_t>(count) : 0;
        switch (kind & ~kNullableElements) {
            case 1: Strip<int16_t>(source, target, n); break;
            case 9: Strip<uint16_t>(source, target, n); break;
            case 2: case 19: Strip<int32_t>(source, target, n); break;
            case 10: Strip<uint32_t>(source, target, n); break;
            case 20: Strip<int64_t>(source, target, n); break;
            case 21: Strip<uint8_t>(source, target, n); break;
            case 18: Strip<QelChar>(source, target, n); break;
            case 3: Strip<float>(source, target, n); break;
            case 4: Strip<double>(source, target, n); break;
            default: throw std::invalid_argument("unknown element kind");
        }
        return int64_t{0};
    });
}

int32_t g_fastPath = 1;
int32_t FastPathEnabled() { return g_fastPath; }
void SetFastPathEnabled(int32_t enabled) { g_fastPath = enabled != 0 ? 1 : 0; }
const int32_t* FastPathFlag() { return &g_fastPath; }

const QelChar* LastFault() { return t_lastFault.c_str(); }

}  // namespace

void RegisterHostCalls(bool raw) {
    auto add = raw ? &mono_dangerous_add_raw_internal_call : &mono_add_internal_call;
#define DNI_ICALL(name, fn) add("DotNetFrameworkInvokerNS.NativeHost::" name, reinterpret_cast<const void*>(&fn))
    DNI_ICALL("NewValue", NewValue);
    DNI_ICALL("ReleaseValue", ReleaseValue);
    DNI_ICALL("NewArgList", NewArgList);
    DNI_ICALL("ReleaseArgList", ReleaseArgList);
    DNI_ICALL("ArgListGetCount", ArgListGetCount);
    DNI_ICALL("ArgListGet", ArgListGet);
    DNI_ICALL("ArgListAdd", ArgListAdd);
    DNI_ICALL("Header", Header);
    DNI_ICALL("GetQelTypeString", GetQelTypeString);
    DNI_ICALL("GetElementNullFlags", GetElementNullFlags);
    DNI_ICALL("SetElementNullFlags", SetElementNullFlags);
    DNI_ICALL("GetScalar", GetScalar);
    DNI_ICALL("InitScalar", InitScalar);
    DNI_ICALL("GetBlob", GetBlob);
    DNI_ICALL("InitBlob", InitBlob);
    DNI_ICALL("GetSQLCA", GetSQLCA);
    DNI_ICALL("InitSQLCA", InitSQLCA);
    DNI_ICALL("VariantClear", ClearVariant);
    DNI_ICALL("GetArray", GetArray);
    DNI_ICALL("GetTextElements", GetTextElements);
    DNI_ICALL("GetBlobElements", GetBlobElements);
    DNI_ICALL("InitArray", InitArray);
    DNI_ICALL("InitTextArray", InitTextArray);
    DNI_ICALL("InitBlobArray", InitBlobArray);
    DNI_ICALL("InitFromManaged", InitFromManaged);
    DNI_ICALL("FillManaged", FillManaged);
    DNI_ICALL("FillManagedPlain", FillManagedPlain);
    DNI_ICALL("ReadArgList", ReadArgList);
    DNI_ICALL("ReadArgEntries", ReadArgEntries);
    DNI_ICALL("ReadScalar", ReadScalar);
    DNI_ICALL("NewScalar", NewScalar);
    DNI_ICALL("NewArgListOf", NewArgListOf);
    DNI_ICALL("ReadArgSlots", ReadArgSlots);
    DNI_ICALL("ReadSlots", ReadSlots);
    DNI_ICALL("ReplaceScalarResults", ReplaceScalarResults);
    DNI_ICALL("ReplaceScalar", ReplaceScalar);
    DNI_ICALL("SwapInScalar", SwapInScalar);
    DNI_ICALL("StripNullable", StripNullable);
    DNI_ICALL("FastPathEnabled", FastPathEnabled);
    DNI_ICALL("SetFastPathEnabled", SetFastPathEnabled);
    DNI_ICALL("FastPathFlag", FastPathFlag);
    DNI_ICALL("LastFault", LastFault);
#undef DNI_ICALL
    RegisterSqlcaCarrierCalls();
}

}  // namespace dni
