// Callers on a stack of their own. The runtime can run managed code on a
// thread only while the thread is on the stack it was created with: it
// aborts the process when it attaches a thread whose stack pointer lies
// elsewhere, and it would scan the wrong memory for references. Some hosts
// (an FFI that runs foreign calls on a stack it allocated) call from such a
// stack, so an operation called there runs on a thread of the library's kept
// for the calling thread, its stand-in, while the caller waits. Such a
// caller is never attached to the runtime. One the runtime knows already (it
// called from its own stack before) stays known: under the hybrid and
// preemptive suspend policies a collection cannot stop it while it is on the
// other stack, and waits for it.
#pragma once

#include <cstdint>

namespace dni {

// The calling thread's own stack, looked up on its first call; size 0 until
// then. (Not in the static TLS block: a library opened with dlopen can find
// that block full, and then fails to load.)
struct ThreadStack {
    uintptr_t low;
    uintptr_t size;
};
extern __thread ThreadStack t_ownStack;

bool OnOwnStackLookingUp(uintptr_t here);

// Whether the caller runs on its thread's own stack: one compare against the
// thread's bounds once they are known.
inline bool OnThreadsOwnStack() {
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here - t_ownStack.low < t_ownStack.size || OnOwnStackLookingUp(here);
}

// Runs work(context) on the calling thread's stand-in, started on first
// need, and returns when it has run. False, with nothing run, when no stand-in
// could be started. The stand-in ends when the calling thread ends (the
// process's main thread keeps its own until the process ends).
bool RunOnStandIn(void (*work)(void*), void* context) noexcept;

// work() on the calling thread's stand-in; `failed` when it cannot be started.
template <typename R, typename Fn>
R OnStandIn(R failed, Fn&& work) noexcept {
    struct Call {
        Fn& work;
        R result;
        static void Run(void* self) {
            Call& call = *static_cast<Call*>(self);
            call.result = call.work();
        }
    } call{work, failed};
    return RunOnStandIn(&Call::Run, &call) ? call.result : failed;
}

// work() on the caller's thread when it is on its own stack, else on its
// stand-in.
template <typename R, typename Fn>
R OnAThreadsOwnStack(R failed, Fn&& work) noexcept {
    return OnThreadsOwnStack() ? work() : OnStandIn(failed, work);
}

}  // namespace dni
