// What every internal call on host values shares: the guard that runs host
// code GC-safe and turns a C++ exception from it into the fault status, and
// small helpers for handing out what a host getter delivered.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "dotnetinvoker/QelValue.h"
#include "interop/CrossingLayout.h"

// Thread-state transitions of the runtime's cooperative and hybrid suspend,
// exported by the runtime but not declared in its installed headers.
extern "C" void* mono_threads_enter_gc_safe_region_unbalanced(void** stackMark);
extern "C" void mono_threads_exit_gc_safe_region_unbalanced(void* cookie, void** stackMark);

namespace dni {

// Keeps the text of a caught exception for LastFault on this thread.
void RecordFault(const char* what);

// Runs fn with the thread's state as it is, answering its status, or kFault
// with the reason recorded when self is null or fn threw: for code that calls
// no host code (the library's own values and lists, reached without their
// vtables, or plain memory), or that runs outside managed code.
template <typename Fn>
int64_t GuardOwn(const void* self, Fn&& fn) noexcept {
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

// Set once a transition to the GC-safe state answered no cookie: the runtime
// makes no such transitions (preemptive suspend), which is fixed for the
// process, so the calls into it that would do nothing are left out.
inline std::atomic<bool> g_noThreadStateTransitions{false};

// Runs fn on a host value or list as GuardOwn does, with the thread in the
// runtime's GC-safe state, as if blocked in native code: host code may wait
// as long as it likes (for a lock, for another thread's call) without holding
// up a collection, and may call the invoker again. The internal calls skip
// the runtime's own transition, so this is the only one, made once around
// all the host code of a call; under preemptive suspend it does nothing.
// The runtime copies the stack between its own frame and the mark. Inlined,
// the work keeps its arguments in registers; under AddressSanitizer it runs
// in a frame of its own, uninstrumented, since red zones around the mark
// would read as an overflow in that copy.
#if defined(__SANITIZE_ADDRESS__)
#define DNI_HOST_CODE_GUARD [[gnu::noinline, gnu::no_sanitize_address]]
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DNI_HOST_CODE_GUARD [[gnu::noinline, gnu::no_sanitize_address]]
#endif
#endif
#ifndef DNI_HOST_CODE_GUARD
#define DNI_HOST_CODE_GUARD [[gnu::always_inline]] inline
#endif

template <typename Fn>
DNI_HOST_CODE_GUARD int64_t Guard(const void* self, Fn&& fn) noexcept {
    bool transitions = !g_noThreadStateTransitions.load(std::memory_order_relaxed);
    void* stackMark = nullptr;
    void* cookie = transitions ? mono_threads_enter_gc_safe_region_unbalanced(&stackMark) : nullptr;
    int64_t status = GuardOwn(self, fn);
    if (cookie)
        mono_threads_exit_gc_safe_region_unbalanced(cookie, &stackMark);
    else if (transitions)
        g_noThreadStateTransitions.store(true, std::memory_order_relaxed);
    return status;
}

inline DotNetNS::IQelValue* AsValue(void* p) { return static_cast<DotNetNS::IQelValue*>(p); }

inline int32_t ClampCount(size_t n) { return n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n); }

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
