// The entries of the handles, their pool and each thread's memory of them.
#include "interop/HandleEntries.h"

#include <mutex>
#include <new>
#include <vector>

#include "interop/HostCalls.h"

namespace dni {
namespace {

// Entries come in blocks and go back to a free list, never to the system
// (see HandleEntry).
constexpr size_t kEntriesPerBlock = 256;

struct EntryPool {
    std::mutex lock;
    std::vector<HandleEntry*> free;
    size_t made = 0;  // entries in all blocks: the free list's room is kept at this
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
    {
        std::lock_guard<std::mutex> held(pool.lock);
        if (pool.free.empty()) {
            auto* block = new (std::nothrow) HandleEntry[kEntriesPerBlock]();
            if (!block) return nullptr;
            try {
                pool.free.reserve(pool.made + kEntriesPerBlock);
            } catch (...) {
                delete[] block;
                return nullptr;
            }
            pool.made += kEntriesPerBlock;
            for (size_t i = kEntriesPerBlock; i > 0; --i) pool.free.push_back(&block[i - 1]);
        }
        entry = pool.free.back();
        pool.free.pop_back();
    }
    // The lock word is left as it is: a thread that remembered this entry
    // for another key may hold it for a moment, and gives it back itself.
    entry->depth = 0;
    entry->waiters.store(0, std::memory_order_relaxed);
    entry->attention.store(0, std::memory_order_relaxed);
    entry->liveKey.store(0, std::memory_order_relaxed);
    entry->plans = nullptr;
    entry->results = nullptr;
    entry->slot = slot;
    return entry;
}

void FreeHandleEntry(HandleEntry* entry) {
    if (!entry) return;
    entry->liveKey.store(0, std::memory_order_relaxed);
    entry->plans = nullptr;
    entry->results = nullptr;
    EntryPool& pool = Pool();
    std::lock_guard<std::mutex> held(pool.lock);
    // Room for it was reserved when its block was made.
    pool.free.push_back(entry);
}

int32_t ThreadToken() { return TokenOf(ThisThreadsHandles()); }

}  // namespace hostcall
}  // namespace dni
