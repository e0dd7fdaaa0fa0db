// The native side of each registered handle: its lock, and what lets a method
// call or a property get whose plan is already known be decided before it
// crosses into managed code, and cross once. The managed registry owns the
// handles and their proxies; it makes an entry for each handle
// (MakeHandleEntry), keeps it true under the handle's lock, and gives it back
// once the handle is no longer listed and no stop counts on it
// (FreeHandleEntry); an entry that went back is used again only after many
// others went back since.
#pragma once

#include <atomic>
#include <cstdint>

#include "interop/CrossingLayout.h"

namespace dni {

// One per handle, on a cache line of its own, in memory that is never given
// back to the system: a thread that remembers an entry for a key it used
// earlier may look at it after the handle went (its key then says so).
struct alignas(64) HandleEntry {
    // The handle's lock, which the managed ProxyLock works on as well.
    std::atomic<int32_t> owner;      // the holding thread's token (ThreadToken), 0 when free
    int32_t depth;                   // further holds by the owner, written by the owner alone
    std::atomic<int32_t> waiters;    // threads asleep in managed code waiting for the lock
    std::atomic<int32_t> attention;  // what the holder has to settle once it lets go (RegisteredProxy)
    // Written by a holder of the lock, read by one.
    std::atomic<uint64_t> liveKey;      // the key while it names a live object proxy of the root domain, else 0
    const PlanSignature* const* plans;  // the plans its proxy's method member can run as planned, or null
    void** results;                     // that member's results: the list, then the return value
    int32_t slot;                       // the registry's index of the handle (InvokerEntry.ObjectInvokePlanned)
    int32_t reserved;
    const PlanSignature* const* getterPlans;  // the gets its proxy's property member can run as planned, or null
    void** getterValue;                       // that member's value, kept until its next get
};
static_assert(sizeof(HandleEntry) == 64, "a handle's entry is one cache line");

// How many plans of a method member the native side may run as planned: the
// member's last ones, so that a host calling a few methods in turn on an object
// finds each (a null where there is none).
constexpr int32_t kPlannedPlans = 4;

// What a thread keeps of the handles: its token, a small number of its own,
// never 0, by which it holds locks (the managed registry's HostThread carries
// the same), and the entries of the handles it used last. One thread-local
// block, looked up once per call (ThisThreadsHandles).
struct ThreadHandles {
    static constexpr int kRemembered = 4;
    int32_t token;
    uint32_t next;
    uint64_t keys[kRemembered];
    HandleEntry* entries[kRemembered];
};

ThreadHandles& ThisThreadsHandles() noexcept;

// The calling thread's token, given its block.
int32_t TokenOf(ThreadHandles& mine) noexcept;

// The entry the thread was last told of for key (RememberEntry), or null. As
// last seen: whether it still stands for key is seen only under its lock
// (liveKey).
inline HandleEntry* RememberedEntry(const ThreadHandles& mine, uint64_t key) noexcept {
    for (int i = 0; i < ThreadHandles::kRemembered; ++i)
        if (mine.keys[i] == key) return mine.entries[i];
    return nullptr;
}

void RememberEntry(ThreadHandles& mine, uint64_t key, HandleEntry* entry) noexcept;

// The index of the first of a member's kPlannedPlans signatures (null where
// there is none) that fits(signature) accepts, or -1; *found is that one.
template <typename Fits>
int32_t FindPlan(const PlanSignature* const* plans, Fits&& fits, const PlanSignature** found) noexcept {
    if (plans) {
        for (int32_t i = 0; i < kPlannedPlans; ++i) {
            const PlanSignature* candidate = plans[i];
            if (candidate && fits(candidate)) {
                *found = candidate;
                return i;
            }
        }
    }
    return -1;
}

// Takes the lock when it is free; no reentry, no waiting (the managed way
// does both).
inline bool TryHoldFree(HandleEntry* entry, int32_t token) noexcept {
    int32_t free = 0;
    return entry->owner.compare_exchange_strong(free, token, std::memory_order_acquire, std::memory_order_relaxed);
}

// Gives back a lock taken by TryHoldFree: true when threads wait for it,
// which only managed code can wake.
inline bool ReleaseHeldFree(HandleEntry* entry) noexcept {
    entry->owner.store(0, std::memory_order_release);
    return entry->waiters.load(std::memory_order_relaxed) != 0;
}

}  // namespace dni
