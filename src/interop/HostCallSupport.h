// What every internal call on host values shares: the guard that turns a C++
// exception from the host's code into the fault status, and small helpers
// for handing out what a host getter delivered.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "dotnetinvoker/QelValue.h"
#include "interop/CrossingLayout.h"

namespace dni {

// Keeps the text of a caught exception for LastFault on this thread.
void RecordFault(const char* what);

// The text behind the last fault status on this thread.
const QelChar* LastFault();

// Runs fn on a host value or list, answering its status, or kFault with the
// reason recorded when self is null or fn threw.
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

inline DotNetNS::IQelValue* AsValue(void* p) { return static_cast<DotNetNS::IQelValue*>(p); }

inline int32_t ClampCount(size_t n) {
    return n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n);
}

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

// True for a value whose class is this library's own CQelValue, not a host's
// class nor one derived from it: its Release only deletes it, so renewing it
// in place gives what releasing it and making a new one would.
inline bool IsOwnValue(const void* v) {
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

}  // namespace dni
