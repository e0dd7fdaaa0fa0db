// The bulk conversions between host vectors and .NET arrays of numeric,
// boolean and char elements: one internal call moves a whole array, whatever
// its element kind (HostTypeTable.h lists the kinds).
#include <algorithm>
#include <climits>
#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "interop/HostCallSupport.h"
#include "interop/HostCalls.h"
#include "interop/HostFamilies.h"

namespace dni {
namespace hostcall {
namespace {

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
// the bulk loops inline them. A kind whose .NET element is the host's own
// takes it as it is; the two pairs that differ belong to one kind each:
// Boolean (a byte toward an int) and UInt64 (clamped into the longlong family).
template <typename E, typename H>
struct ToHostElement {
    static_assert(std::is_same<E, H>::value, "this element kind needs a conversion of its own");
    H operator()(E x) const { return x; }
};
template <>
struct ToHostElement<uint8_t, int32_t> {
    int32_t operator()(uint8_t b) const { return b != 0 ? 1 : 0; }
};
template <>
struct ToHostElement<uint64_t, int64_t> {
    int64_t operator()(uint64_t x) const {
        return x > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(x);
    }
};

template <typename E, typename H>
struct ToManagedElement {
    static_assert(std::is_same<E, H>::value, "this element kind needs a conversion of its own");
    E operator()(H x) const { return x; }
};
template <>
struct ToManagedElement<uint8_t, int32_t> {
    uint8_t operator()(int32_t b) const { return b != 0 ? 1 : 0; }
};

template <typename E, typename H, typename Conv>
void FillSplit(std::vector<H>& values, std::vector<int32_t>& flags, bool nullable, int32_t rank, const void* source,
               size_t n, uint32_t rows, uint32_t cols, Conv conv);
template <typename Fam, typename H>
void MoveToHost(IQelValue* v, std::vector<H>&& values, std::vector<int32_t>&& flags, int32_t rank, uint32_t rows,
                uint32_t cols);

template <typename E, typename Fam>
void SplitToHost(IQelValue* v, bool nullable, int32_t rank, const void* source, int32_t count, uint32_t rows,
                 uint32_t cols) {
    using H = typename Fam::Elem;
    size_t n = count < 0 ? 0 : static_cast<size_t>(count);
    if (rank == 2 && static_cast<uint64_t>(rows) * cols != n) throw std::invalid_argument("array shape mismatch");
    std::vector<int32_t> flags(n);
    std::vector<H> values;
    if (rank != 2 && !nullable && std::is_same<E, H>::value) {
        // Plain elements already in the host representation: one copy,
        // without clearing the vector first.
        const H* from = static_cast<const H*>(source);
        values.assign(from, from + n);
    } else {
        values.resize(n);
        FillSplit<E, H>(values, flags, nullable, rank, source, n, rows, cols, ToHostElement<E, H>{});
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

template <typename E>
void Strip(const void* source, void* target, size_t n) {
    const auto* in = static_cast<const NullableOf<E>*>(source);
    auto* out = static_cast<E*>(target);
    for (size_t i = 0; i < n; ++i) out[i] = in[i].hasValue ? in[i].value : E{};
}

}  // namespace

int64_t InitFromManaged(void* p, int32_t kind, int32_t rank, const void* source, int32_t count, uint32_t rows,
                        uint32_t cols) {
    return Guard(p, [&] {
        IQelValue* v = AsValue(p);
        bool nullable = (kind & kNullableElements) != 0;
        switch (kind & ~kNullableElements) {
#define DNI_SPLIT(kind, stem, E)                                                                    \
    case static_cast<int32_t>(ElementKind::kind):                                                   \
        SplitToHost<E, Fam##stem>(v, nullable, rank, source, count, rows, cols);                    \
        break;
            DNI_ELEMENT_KINDS(DNI_SPLIT)
            DNI_TO_HOST_ONLY_ELEMENT_KINDS(DNI_SPLIT)
#undef DNI_SPLIT
            default: throw std::invalid_argument("unknown element kind");
        }
        return int64_t{0};
    });
}

int64_t FillManaged(int32_t kind, int32_t rank, const void* hostData, int32_t hostCount, const int32_t* flags,
                    int32_t flagCount, void* target, int32_t count, uint32_t rows, uint32_t cols) {
    return Guard(target, [&] {
        size_t hn = hostCount > 0 && hostData ? static_cast<size_t>(hostCount) : 0;
        size_t fn = flagCount > 0 && flags ? static_cast<size_t>(flagCount) : 0;
        size_t n = count > 0 ? static_cast<size_t>(count) : 0;
        switch (kind & ~kNullableElements) {
#define DNI_FILL(kind, stem, E)                                                                          \
    case static_cast<int32_t>(ElementKind::kind): {                                                      \
        using H = Fam##stem::Elem;                                                                       \
        FillFromHost<E>(rank, static_cast<const H*>(hostData), hn, flags, fn, target, n, rows, cols,     \
                        ToManagedElement<E, H>{});                                                       \
        break;                                                                                           \
    }
            DNI_ELEMENT_KINDS(DNI_FILL)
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
#define DNI_FILL(kind, stem, E)                                                                               \
    case static_cast<int32_t>(ElementKind::kind): {                                                           \
        using H = Fam##stem::Elem;                                                                            \
        return FillPlainFromHost<E>(rank, static_cast<const H*>(hostData), hn, flags, fn, target, n, rows,    \
                                    cols, ToManagedElement<E, H>{});                                          \
    }
            DNI_ELEMENT_KINDS(DNI_FILL)
#undef DNI_FILL
            default: throw std::invalid_argument("unknown element kind");
        }
    });
}

int64_t StripNullable(int32_t kind, const void* source, void* target, int32_t count) {
    return Guard(target, [&] {
        size_t n = count > 0 && source ? static_cast<size_t>(count) : 0;
        switch (kind & ~kNullableElements) {
#define DNI_STRIP(kind, stem, E) \
    case static_cast<int32_t>(ElementKind::kind): Strip<E>(source, target, n); break;
            DNI_ELEMENT_KINDS(DNI_STRIP)
            DNI_TO_HOST_ONLY_ELEMENT_KINDS(DNI_STRIP)
#undef DNI_STRIP
            default: throw std::invalid_argument("unknown element kind");
        }
        return int64_t{0};
    });
}

}  // namespace hostcall
}  // namespace dni
