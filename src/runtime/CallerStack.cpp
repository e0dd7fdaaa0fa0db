#include "runtime/CallerStack.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace dni {

__thread ThreadStack t_ownStack;

bool OnOwnStackLookingUp(uintptr_t here) {
    if (t_ownStack.size) return false;
    // The same bounds the runtime asks for when it attaches a thread.
    pthread_attr_t attributes;
    void* low = nullptr;
    size_t size = 0;
    bool known = pthread_getattr_np(pthread_self(), &attributes) == 0;
    if (known) {
        known = pthread_attr_getstack(&attributes, &low, &size) == 0 && size > 0;
        pthread_attr_destroy(&attributes);
    }
    // Bounds that cannot be had: every stack counts as the thread's own, as
    // before there was a check.
    t_ownStack.low = known ? reinterpret_cast<uintptr_t>(low) : 0;
    t_ownStack.size = known ? size : UINTPTR_MAX;
    return here - t_ownStack.low < t_ownStack.size;
}

namespace {

// A thread that runs one caller's operations, one at a time, while that
// caller waits: the caller is blocked for the whole of each one, so a single
// stand-in per calling thread is enough, and callers never wait for each
// other. Host code the operation calls back runs on the stand-in; when that
// code calls the invoker again, the stand-in is on its own stack and enters
// directly.
class StandIn {
public:
    StandIn() : m_thread([this] { Serve(); }) {}
    ~StandIn() {
        {
            std::lock_guard<std::mutex> held(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    void Run(void (*work)(void*), void* context) {
        std::unique_lock<std::mutex> held(m_lock);
        m_work = work;
        m_context = context;
        m_changed.notify_all();
        m_changed.wait(held, [this] { return m_work == nullptr; });
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> held(m_lock);
        for (;;) {
            m_changed.wait(held, [this] { return m_work || m_stop; });
            if (!m_work) return;
            held.unlock();
            m_work(m_context);
            held.lock();
            m_work = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    void (*m_work)(void*) = nullptr;
    void* m_context = nullptr;
    bool m_stop = false;
    std::thread m_thread;  // last: it starts serving once the rest is made
};

// Ends the thread's stand-in with the thread. The main thread's is left to
// the process's end: its thread-local objects are destroyed inside exit(),
// where a stand-in detaching from the runtime could race the host's teardown.
struct StandInOwner {
    StandIn* standIn = nullptr;
    ~StandInOwner() {
        if (standIn && syscall(SYS_gettid) != getpid()) delete standIn;
    }
};
thread_local StandInOwner t_standIn;

}  // namespace

bool RunOnStandIn(void (*work)(void*), void* context) noexcept {
    try {
        StandInOwner& owner = t_standIn;
        if (!owner.standIn) owner.standIn = new StandIn();
        owner.standIn->Run(work, context);
        return true;
    } catch (...) {
        // No thread could be started (or no memory had): nothing ran.
        return false;
    }
}

}  // namespace dni
