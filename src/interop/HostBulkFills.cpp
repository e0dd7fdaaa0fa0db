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
static_assert(sizeof(NullableOf<int32_t>) == 8 && offsetof(NullableOf<int32_t>, value) == 4, "Nullable<Int32> layout");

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
void MoveToHost(IQelValue* v, std::vector<H>&& values, std::vector<int32_t>&& flags, bool nullable, int32_t rank,
                uint32_t rows, uint32_t cols);

template <typename E, typename Fam>
void SplitToHost(IQelValue* v, bool nullable, int32_t rank, const void* source, int32_t count, uint32_t rows,
                 uint32_t cols) {
    using H = typename Fam::Elem;
    size_t n = count < 0 ? 0 : static_cast<size_t>(count);
    if (rank == 2 && static_cast<uint64_t>(rows) * cols != n) throw std::invalid_argument("array shape mismatch");
    // Only a nullable source sets flags; the flags of any other are all clear.
    std::vector<int32_t> flags(nullable ? n : 0);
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
    MoveToHost<Fam>(v, std::move(values), std::move(flags), nullable, rank, rows, cols);
}

// Which side of a copy between a grid's two orders is the host's: host order
// is column after column, .NET order row after row.
enum class GridSource { Host, Managed };

// Every cell (row r, column c) of a rows x cols grid once, for a copy between
// the two orders. Cell after cell in either order, one side is met a whole
// row or column apart each time, a new cache line per element. Block by
// block, the source is read in eight runs along its own order and the target
// written in runs of eight, so that each cache line fetched is used whole.
template <GridSource from, typename Visit>
void ForEachCellInBlocks(uint32_t rows, uint32_t cols, Visit visit) {
    constexpr uint32_t kBlock = 8;
    auto end = [](uint32_t start, uint32_t limit) { return limit - start < kBlock ? limit : start + kBlock; };
    if (from == GridSource::Host) {
        for (uint32_t c0 = 0; c0 < cols; c0 += kBlock)
            for (uint32_t r0 = 0; r0 < rows; r0 += kBlock)
                for (uint32_t r = r0, r1 = end(r0, rows); r < r1; ++r)
                    for (uint32_t c = c0, c1 = end(c0, cols); c < c1; ++c) visit(r, c);
    } else {
        for (uint32_t r0 = 0; r0 < rows; r0 += kBlock)
            for (uint32_t c0 = 0; c0 < cols; c0 += kBlock)
                for (uint32_t c = c0, c1 = end(c0, cols); c < c1; ++c)
                    for (uint32_t r = r0, r1 = end(r0, rows); r < r1; ++r) visit(r, c);
    }
}

template <typename E, typename H, typename Conv>
void FillSplit(std::vector<H>& values, std::vector<int32_t>& flags, bool nullable, int32_t rank, const void* source,
               size_t n, uint32_t rows, uint32_t cols, Conv conv) {
    // Host position k from .NET index i.
    auto take = [&](size_t k, size_t i) {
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
    };
    if (rank != 2) {
        for (size_t k = 0; k < n; ++k) take(k, k);
        return;
    }
    // Host position k is column c, row r; the .NET index is r * cols + c.
    // SplitToHost has checked that n is rows * cols.
    ForEachCellInBlocks<GridSource::Managed>(rows, cols, [&](uint32_t r, uint32_t c) {
        take(static_cast<size_t>(c) * rows + r, static_cast<size_t>(r) * cols + c);
    });
}

// The library's own container takes the vectors over, and makes the flags of
// an array without nulls only when they are asked for; any other host value
// (a host's class, or one derived from ours) receives the operations
// themselves. Flags of a source that is not nullable are all clear, one per
// element.
template <typename Fam, typename H>
void MoveToHost(IQelValue* v, std::vector<H>&& values, std::vector<int32_t>&& flags, bool nullable, int32_t rank,
                uint32_t rows, uint32_t cols) {
    if (IsOwnValue(v)) {
        auto* own = static_cast<DotNetNS::CQelValue*>(v);
        if (nullable)
            own->SetElementNullFlags(std::move(flags));
        else
            own->SetElementNullFlagsAllClear(values.size());
        if (rank == 2)
            Fam::Move2(own, std::move(values), rows, cols);
        else
            Fam::Move1(own, std::move(values));
        return;
    }
    if (!nullable) flags.assign(values.size(), 0);
    v->SetElementNullFlags(flags);
    InitVector<Fam>(v, rank == 2, values, rows, cols);
}

// Whether none of the first count flags is set. Every flag is read, without
// an early exit, so that the loop is vectorised.
inline bool NoneSet(const int32_t* flags, size_t count) {
    int32_t any = 0;
    for (size_t k = 0; k < count; ++k) any |= flags[k];
    return any == 0;
}

// The positions the host's elements fill: put(i, k) with i the .NET index and
// k the host position, for each k below what both sides hold whose null flag
// is clear; in host order for a rank-1 array, block by block for rank 2.
// Host position k of a rank-2 array is column c, row r; its .NET index is
// r * cols + c. Answers how many of the count .NET positions get no element.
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
    // A grid the host fills whole, with no flag set: one pass over the flags
    // spares the fill the strided reads of a third array.
    if (n == static_cast<size_t>(rows) * cols && NoneSet(flags, std::min(n, flagCount))) {
        ForEachCellInBlocks<GridSource::Host>(rows, cols, [&](uint32_t r, uint32_t c) {
            put(static_cast<size_t>(r) * cols + c, static_cast<size_t>(c) * rows + r);
        });
        return missing;
    }
    ForEachCellInBlocks<GridSource::Host>(rows, cols, [&](uint32_t r, uint32_t c) {
        size_t k = static_cast<size_t>(c) * rows + r;
        if (k >= n) return;
        if (k < flagCount && flags[k] != 0) {
            ++missing;
            return;
        }
        put(static_cast<size_t>(r) * cols + c, k);
    });
    return missing;
}

template <typename E, typename H, typename Conv>
void FillFromHost(int32_t rank, const H* data, size_t hostCount, const int32_t* flags, size_t flagCount, void* target,
                  size_t count, uint32_t rows, uint32_t cols, Conv conv) {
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
#define DNI_SPLIT(kind, stem, E)                                                 \
    case static_cast<int32_t>(ElementKind::kind):                                \
        SplitToHost<E, Fam##stem>(v, nullable, rank, source, count, rows, cols); \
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
    return GuardOwn(target, [&] {
        size_t hn = hostCount > 0 && hostData ? static_cast<size_t>(hostCount) : 0;
        size_t fn = flagCount > 0 && flags ? static_cast<size_t>(flagCount) : 0;
        size_t n = count > 0 ? static_cast<size_t>(count) : 0;
        switch (kind & ~kNullableElements) {
#define DNI_FILL(kind, stem, E)                                                                      \
    case static_cast<int32_t>(ElementKind::kind): {                                                  \
        using H = Fam##stem::Elem;                                                                   \
        FillFromHost<E>(rank, static_cast<const H*>(hostData), hn, flags, fn, target, n, rows, cols, \
                        ToManagedElement<E, H>{});                                                   \
        break;                                                                                       \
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
    return GuardOwn(target, [&]() -> int64_t {
        size_t hn = hostCount > 0 && hostData ? static_cast<size_t>(hostCount) : 0;
        size_t fn = flagCount > 0 && flags ? static_cast<size_t>(flagCount) : 0;
        size_t n = count > 0 ? static_cast<size_t>(count) : 0;
        switch (kind) {
#define DNI_FILL(kind, stem, E)                                                                                  \
    case static_cast<int32_t>(ElementKind::kind): {                                                              \
        using H = Fam##stem::Elem;                                                                               \
        return FillPlainFromHost<E>(rank, static_cast<const H*>(hostData), hn, flags, fn, target, n, rows, cols, \
                                    ToManagedElement<E, H>{});                                                   \
    }
            DNI_ELEMENT_KINDS(DNI_FILL)
#undef DNI_FILL
            default: throw std::invalid_argument("unknown element kind");
        }
    });
}

int64_t StripNullable(int32_t kind, const void* source, void* target, int32_t count) {
    return GuardOwn(target, [&] {
        size_t n = count > 0 && source ? static_cast<size_t>(count) : 0;
        switch (kind & ~kNullableElements) {
#define DNI_STRIP(kind, stem, E)                  \
    case static_cast<int32_t>(ElementKind::kind): \
        Strip<E>(source, target, n);              \
        break;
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
