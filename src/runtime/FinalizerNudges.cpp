#include "runtime/FinalizerNudges.h"

#include <mono/metadata/mono-gc.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace dni {
namespace {

// While collections happen, a waiter is woken within a few milliseconds;
// when none has happened for a while, a pass now and then is enough for a
// waiter left over, and costs the process two wake-ups a second.
constexpr auto kWhileCollecting = std::chrono::milliseconds(20);
constexpr auto kWhileQuiet = std::chrono::milliseconds(500);
constexpr int kQuietAfterNudges = 50;

void Nudge() {
    int lastCount = -1;
    int quietNudges = 0;
    for (;;) {
        std::this_thread::sleep_for(quietNudges >= kQuietAfterNudges ? kWhileQuiet : kWhileCollecting);
        int count = mono_gc_collection_count(0);
        quietNudges = count == lastCount ? quietNudges + 1 : 0;
        lastCount = count;
        // Only posts the finalizer thread's semaphore: no managed code runs
        // here, and the thread need not be attached.
        mono_gc_finalize_notify();
    }
}

}  // namespace

void StartFinalizerNudges() noexcept {
    static std::once_flag started;
    try {
        std::call_once(started, [] { std::thread(Nudge).detach(); });
    } catch (...) {
        // No thread: waiters stay as the runtime leaves them.
    }
}

}  // namespace dni
