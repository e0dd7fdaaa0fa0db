// Host threads that have called the invoker and now wait in the host's own
// blocking calls while other threads allocate and collect. Under hybrid and
// preemptive suspend the runtime stops the threads it knows with a signal for
// each collection, also a thread blocked in host code between calls, so poll
// and nanosleep there may end early with EINTR under either; a read on a pipe
// (restarted) and a condition wait never do, and under coop suspend nothing
// does. The library's choice of policy must not disturb a host more than the
// runtime's default did. The host's signal handlers stay in place. The test
// starts the runtime itself (the handlers are installed first) and runs under
// each policy (tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "Watchdog.h"
#include "dotnetinvoker/QelValue.h"

namespace {

using namespace dni_test;
using namespace DotNetFrameworkInvokerNS;
using DotNetNS::CQelArgumentList;
using DotNetNS::CQelValue;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

constexpr auto kWait = std::chrono::milliseconds(1500);

int Call(uint64_t o, const char16_t* method, int32_t arg = -1) {
    CQelArgumentList args;
    if (arg >= 0) {
        auto* v = new CQelValue();
        v->InitWithLong(arg, 0);
        args.AddArgument(v);
    }
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    return Invoker()->DotNetObject_InvokeMethod(o, method, &args, &out, &ret);
}

uint64_t NewWorker() {
    auto* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    uint64_t o = inv->DotNetObject_Create();
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("HostThreads.dll")).c_str(), 0), DotNetSuccess);
    CQelArgumentList none;
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, u"HostThreadFixtures.Worker", o, &none), DotNetSuccess);
    return o;
}

void HostHandler(int) {}

// Signals a host commonly handles itself.
const int kHostSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGHUP, SIGTERM, SIGWINCH};

// One blocking wait of the host's: what ended it, "" when it ended as meant.
struct BlockingWait {
    const char* what;
    bool endsOnASignal;  // a handled signal ends it with EINTR, whatever SA_RESTART says
    std::function<std::string()> wait;
};

// Whether the runtime stops the threads it knows with a signal: under every
// policy but full cooperative suspend (the library's default is preemptive).
bool RuntimeSignalsItsThreads() {
    const char* policy = getenv("MONO_THREADS_SUSPEND");
    return !(policy && std::string(policy) == "coop");
}

TEST(BlockedHostThreads, WaitsBetweenCallsEndAsUnderTheRuntimesDefaultPolicy) {
    for (int s : kHostSignals) {
        struct sigaction sa {};
        sa.sa_handler = HostHandler;
        sigemptyset(&sa.sa_mask);
        ASSERT_EQ(sigaction(s, &sa, nullptr), 0);
    }
    Watchdog watchdog("blocked host threads", 120);
    uint64_t worker = NewWorker();  // the first call: the runtime starts here

    int readPipe[2], pollPipe[2];
    ASSERT_EQ(pipe(readPipe), 0);
    ASSERT_EQ(pipe(pollPipe), 0);
    std::mutex lock;
    std::condition_variable never;
    const std::vector<BlockingWait> waits = {
        {"read on a pipe", false,
         [&] {
             char c = 0;
             ssize_t n = read(readPipe[0], &c, 1);  // written once the others are done
             return n == 1 ? std::string() : "read answered " + std::to_string(n) + ": " + std::strerror(errno);
         }},
        {"poll", true,
         [&] {
             pollfd p{pollPipe[0], POLLIN, 0};
             int n = poll(&p, 1, static_cast<int>(kWait.count()));
             return n == 0 ? std::string() : "poll answered " + std::to_string(n) + ": " + std::strerror(errno);
         }},
        {"nanosleep", true,
         [&] {
             timespec t{1, 500000000};
             int n = nanosleep(&t, nullptr);
             return n == 0 ? std::string() : std::string("nanosleep: ") + std::strerror(errno);
         }},
        {"a condition wait", false,
         [&] {
             std::unique_lock<std::mutex> held(lock);
             auto until = std::chrono::steady_clock::now() + kWait;
             // Nothing notifies: a return before the time is a wake-up the host did not ask for.
             bool woken = never.wait_until(held, until) == std::cv_status::no_timeout;
             return woken ? std::string("woken early") : std::string();
         }},
    };

    const bool signalled = RuntimeSignalsItsThreads();
    std::atomic<int> calling{0}, timedWaitsLeft{0};
    std::atomic<bool> stop{false};
    std::vector<std::string> answers(waits.size());
    std::vector<std::thread> blocked;
    for (size_t i = 0; i < waits.size(); ++i) {
        bool timed = std::string(waits[i].what) != "read on a pipe";
        if (timed) ++timedWaitsLeft;
        blocked.emplace_back([&, i, timed] {
            uint64_t own = NewWorker();  // this thread is the runtime's now
            if (Call(own, u"Allocate", 1) != DotNetSuccess) answers[i] = "the call before the wait failed";
            ++calling;
            std::string ended = waits[i].wait();
            if (answers[i].empty()) answers[i] = ended;
            if (timed) --timedWaitsLeft;
        });
    }
    std::vector<std::thread> collectors;
    std::atomic<int> collections{0};
    for (int t = 0; t < 2; ++t) {
        collectors.emplace_back([&] {
            uint64_t own = NewWorker();
            while (calling < static_cast<int>(waits.size())) std::this_thread::yield();
            while (!stop) {
                Call(own, u"Allocate", 256);
                if (Call(own, u"CollectOnly") == DotNetSuccess) ++collections;
            }
        });
    }
    // Not a sleep here: this thread is the runtime's too, and a sleep cut
    // short by each collection's signal would go on far past its time.
    while (timedWaitsLeft > 0) std::this_thread::yield();
    stop = true;
    for (auto& c : collectors) c.join();
    ASSERT_EQ(write(readPipe[1], "x", 1), 1);
    for (auto& b : blocked) b.join();

    EXPECT_GT(collections.load(), 0) << "the others did not collect";
    std::printf("suspend policy %s, %d collections meanwhile\n", signalled ? "that signals" : "coop",
                collections.load());
    for (size_t i = 0; i < waits.size(); ++i) {
        std::printf("  %-18s %s\n", waits[i].what, answers[i].empty() ? "ended as meant" : answers[i].c_str());
        bool mayEndEarly = signalled && waits[i].endsOnASignal && answers[i].find("Interrupted") != std::string::npos;
        if (!mayEndEarly) {
            EXPECT_EQ(answers[i], "") << waits[i].what;
        }
    }
    for (int s : kHostSignals) {
        struct sigaction now {};
        sigaction(s, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &HostHandler) << "signal " << s << " lost the host's handler";
    }
    EXPECT_EQ(Call(worker, u"CollectOnly"), DotNetSuccess);
    for (int fd : {readPipe[0], readPipe[1], pollPipe[0], pollPipe[1]}) close(fd);
}

}  // namespace
