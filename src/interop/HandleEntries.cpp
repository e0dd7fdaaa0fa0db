// The entries of the handles, their pool and each thread's memory of them.
#include "interop/HandleEntries.h"

#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "interop/HostCalls.h"

namespace dni {
namespace {

// Entries come in blocks and go back to a free list, never to the system
// (see HandleEntry). One that went back is used again only after this many
// others went back since: a thread that was on its way through a removed
// handle when it went is long past it then.
constexpr size_t kEntriesPerBlock = 256;
constexpr size_t kEntriesWaiting = 1024;

struct EntryPool {
    std::mutex lock;
    std::vector<HandleEntry*> fresh;  // never handed out
    std::deque<HandleEntry*> back;    // gone back, oldest first
};

EntryPool& Pool() {
    // Never destroyed: finalizers may give entries back while the process ends.
    static EntryPool* pool = new EntryPool();
    return *pool;
}

std::atomic<int32_t> g_lastToken{0};

thread_local ThreadHandles t_handles;

}  // namespace

ThreadHandles& ThisThreadsHandles() noexcept { return t_handles; }

int32_t TokenOf(ThreadHandles& mine) noexcept {
    if (__builtin_expect(mine.token == 0, 0)) {
        int32_t token;
        do token = g_lastToken.fetch_add(1, std::memory_order_relaxed) + 1;
        while (token == 0);
        mine.token = token;
    }
    return mine.token;
}

void RememberEntry(ThreadHandles& mine, uint64_t key, HandleEntry* entry) noexcept {
    for (int i = 0; i < ThreadHandles::kRemembered; ++i) {
        if (mine.keys[i] == key) {
            mine.entries[i] = entry;
            return;
        }
    }
    uint32_t at = mine.next++ % ThreadHandles::kRemembered;
    mine.keys[at] = key;
    mine.entries[at] = entry;
}

namespace hostcall {

HandleEntry* MakeHandleEntry(int32_t slot) {
    EntryPool& pool = Pool();
    HandleEntry* entry = nullptr;
    try {
        std::lock_guard<std::mutex> held(pool.lock);
        if (pool.back.size() > kEntriesWaiting) {
            entry = pool.back.front();
            pool.back.pop_front();
        } else {
            if (pool.fresh.empty()) {
                pool.fresh.reserve(kEntriesPerBlock);
                auto* block = new (std::nothrow) HandleEntry[kEntriesPerBlock]();
                if (!block) return nullptr;
                for (size_t i = kEntriesPerBlock; i > 0; --i) pool.fresh.push_back(&block[i - 1]);
            }
            entry = pool.fresh.back();
            pool.fresh.pop_back();
        }
    } catch (...) {
        // No memory for the list: a block may be lost, never handed out twice.
        return nullptr;
    }
    // The lock's words and the attention are left as they are: a thread that
    // remembered this entry for another key may hold the lock for a moment,
    // and gives it back itself; what it counts, it takes back.
    entry->liveKey.store(0, std::memory_order_relaxed);
    entry->plans = nullptr;
    entry->results = nullptr;
    entry->getterPlans = nullptr;
    entry->getterValue = nullptr;
    entry->slot = slot;
    return entry;
}

void FreeHandleEntry(HandleEntry* entry) {
    if (!entry) return;
    entry->liveKey.store(0, std::memory_order_relaxed);
    entry->plans = nullptr;
    entry->results = nullptr;
    entry->getterPlans = nullptr;
    entry->getterValue = nullptr;
    EntryPool& pool = Pool();
    try {
        std::lock_guard<std::mutex> held(pool.lock);
        pool.back.push_back(entry);
    } catch (...) {
        // Out of memory for the list: the entry stays out of use.
    }
}

int32_t ThreadToken() { return TokenOf(ThisThreadsHandles()); }

}  // namespace hostcall
}  // namespace dni
