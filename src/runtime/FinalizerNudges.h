// Threads waiting for finalizers at the same time. The runtime's
// GC.WaitForPendingFinalizers lets threads wait for the finalizer thread's
// next pass to end, and with several waiters at once some of them are not
// woken: they wait for ever once no thread starts another pass (eight
// threads collecting and waiting hung within 400 calls each, two did not).
// A thread of the library's tells the finalizer thread to make a pass now
// and then, so that every waiter is woken in the end.
#pragma once

namespace dni {

// Starts the thread once, for the process's life; call when the runtime is
// ready. Safe to call again.
void StartFinalizerNudges() noexcept;

}  // namespace dni
