// Host threads as a worker pool uses them: threads that take turns under a
// host lock, a thread that made a call and now waits in host code while
// another collects, threads that end while others go on, and aborts of the
// calling thread. A hang here is the fault, so a watchdog ends the process
// with a message instead of letting the test runner wait for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ForwardingValue.h"
#include "TestSupport.h"
#include "Watchdog.h"
#include "dotnetinvoker/QelValue.h"

namespace {

using namespace dni_test;
using dni_test::ForwardingValue;
using namespace DotNetFrameworkInvokerNS;
using DotNetNS::CQelArgumentList;
using DotNetNS::CQelValue;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

struct Worker {
    uint64_t a = 0;
    uint64_t o = 0;
    explicit Worker(int32_t mode = 0) {
        auto* inv = Invoker();
        a = inv->DotNetAssembly_Create();
        o = inv->DotNetObject_Create();
        EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("HostThreads.dll")).c_str(), mode),
                  DotNetSuccess)
            << AssemblyError(a);
        CQelArgumentList none;
        EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, U("HostThreadFixtures.Worker").c_str(), o, &none),
                  DotNetSuccess)
            << AssemblyError(a);
    }
    ~Worker() {
        Invoker()->DotNetObject_Destroy(o);
        Invoker()->DotNetAssembly_Destroy(a);
    }

    // A method call with long arguments; its code, and its long or text result.
    int Call(const char* method, std::vector<int32_t> numbers = {}, std::string* text = nullptr,
             int32_t* number = nullptr) const {
        CQelArgumentList args;
        for (int32_t n : numbers) {
            auto* v = new CQelValue();
            v->InitWithLong(n, 0);
            args.AddArgument(v);
        }
        IQelArgumentList* out = nullptr;
        IQelValue* ret = nullptr;
        int code = Invoker()->DotNetObject_InvokeMethod(o, U(method).c_str(), &args, &out, &ret);
        if (code == DotNetSuccess && ret) {
            const QelChar* t = nullptr;
            if (text && ret->GetString(&t)) *text = Text(t);
            if (number) ret->GetLong(number);
        }
        return code;
    }
};

TEST(HostThreads, TwoThreadsTakingTurnsUnderAHostLock) {
    Worker worker;
    Watchdog watchdog("two threads taking turns", 120);
    std::mutex lock;
    std::condition_variable turn;
    int next = 0;
    const int rounds = 1500;
    std::atomic<int> failures{0};
    auto run = [&](int me) {
        for (int i = 0; i < rounds; ++i) {
            std::unique_lock<std::mutex> held(lock);
            turn.wait(held, [&] { return next == me; });
            int32_t length = 0;
            if (worker.Call("Allocate", {100}, nullptr, &length) != DotNetSuccess || length != 100 * 1024) ++failures;
            if (i % 100 == 99 && worker.Call("Collect") != DotNetSuccess) ++failures;
            next = 1 - me;
            turn.notify_all();
        }
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(HostThreads, CollectionWhileAnotherThreadWaitsInHostCode) {
    Worker worker;
    Watchdog watchdog("a collection while a thread waits in host code", 60);
    std::mutex lock;
    std::condition_variable changed;
    bool called = false, release = false;
    int workerCode = 0;
    std::thread waiter([&] {
        workerCode = worker.Call("Allocate", {10});
        std::unique_lock<std::mutex> held(lock);
        called = true;
        changed.notify_all();
        changed.wait(held, [&] { return release; });  // host code, for as long as the host likes
    });
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return called; });
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(worker.Call("Collect"), DotNetSuccess);
    {
        std::lock_guard<std::mutex> held(lock);
        release = true;
    }
    changed.notify_all();
    waiter.join();
    EXPECT_EQ(workerCode, DotNetSuccess);
    // The waiting thread's turn comes again and it goes on.
    EXPECT_EQ(worker.Call("Collect"), DotNetSuccess);
}

// Eight threads, each on an object of its own, whose calls collect and wait
// for the finalizers at the same time.
TEST(HostThreads, EightThreadsWaitingForFinalizersAtOnce) {
    Watchdog watchdog("eight threads waiting for finalizers at once", 120);
    const int threads = 8, calls = 400;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int t = 0; t < threads; ++t) workers.push_back(std::make_unique<Worker>());
    std::atomic<int> failures{0};
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            for (int i = 0; i < calls; ++i)
                if (workers[t]->Call("Collect") != DotNetSuccess) ++failures;
        });
    for (auto& thread : running) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// Host code that the library runs in the middle of an operation: a getter of
// the host's own value class, or its list's count, that waits until another
// thread's collecting call has finished. The thread waiting there must not
// hold up that collection. The wait is bounded, so that a collection held up
// shows as a failure, not a hang.
class HostCodeThatWaits {
public:
    // Runs the first time host code is reached: waits for the collection.
    void Reached() {
        std::unique_lock<std::mutex> held(m_lock);
        if (m_reached) return;
        m_reached = true;
        m_changed.notify_all();
        m_collectedInTime = m_changed.wait_for(held, std::chrono::seconds(5), [this] { return m_collected; });
    }
    void AwaitReached() {
        std::unique_lock<std::mutex> held(m_lock);
        m_changed.wait(held, [this] { return m_reached; });
    }
    void Collected() {
        std::lock_guard<std::mutex> held(m_lock);
        m_collected = true;
        m_changed.notify_all();
    }
    bool CollectedInTime() const { return m_collectedInTime; }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_reached = false, m_collected = false, m_collectedInTime = false;
};

class WaitingLong : public ForwardingValue {
public:
    WaitingLong(HostCodeThatWaits& wait, int32_t x) : m_wait(wait) { Inner().InitWithLong(x, 0); }
    int32_t GetLong(int32_t* out) override {
        m_wait.Reached();
        return ForwardingValue::GetLong(out);
    }

private:
    HostCodeThatWaits& m_wait;
};

class WaitingLongArray : public ForwardingValue {
public:
    WaitingLongArray(HostCodeThatWaits& wait, const std::vector<int32_t>& xs) : m_wait(wait) {
        Inner().InitWithLongOneDimensionalArray(xs, 0);
    }
    int32_t GetLongOneDimensionalArray(const std::vector<int32_t>** out) override {
        m_wait.Reached();
        return ForwardingValue::GetLongOneDimensionalArray(out);
    }

private:
    HostCodeThatWaits& m_wait;
};

class WaitingList : public CQelArgumentList {
public:
    explicit WaitingList(HostCodeThatWaits& wait) : m_wait(wait) {}
    int32_t GetCount() override {
        m_wait.Reached();
        return CQelArgumentList::GetCount();
    }

private:
    HostCodeThatWaits& m_wait;
};

TEST(HostThreads, HostCodeThatWaitsForAnotherThreadsCollectionDoesNotHoldItUp) {
    Worker worker, collector;
    Watchdog watchdog("host code waiting for a collection", 120);
    struct Case {
        const char* where;
        std::function<int(HostCodeThatWaits&)> run;  // an operation on worker that reaches the host code
    };
    const Case cases[] = {
        {"a method argument's getter",
         [&](HostCodeThatWaits& wait) {
             CQelArgumentList args;
             args.AddArgument(new WaitingLong(wait, 7));
             IQelArgumentList* out = nullptr;
             IQelValue* ret = nullptr;
             return Invoker()->DotNetObject_InvokeMethod(worker.o, u"Allocate", &args, &out, &ret);
         }},
        {"an array argument's getter",
         [&](HostCodeThatWaits& wait) {
             CQelArgumentList args;
             args.AddArgument(new WaitingLongArray(wait, {1, 2, 3}));
             IQelArgumentList* out = nullptr;
             IQelValue* ret = nullptr;
             return Invoker()->DotNetObject_InvokeMethod(worker.o, u"Sum", &args, &out, &ret);
         }},
        {"the argument list's count",
         [&](HostCodeThatWaits& wait) {
             WaitingList args(wait);
             auto* v = new CQelValue();
             v->InitWithLong(3, 0);
             args.AddArgument(v);
             IQelArgumentList* out = nullptr;
             IQelValue* ret = nullptr;
             return Invoker()->DotNetObject_InvokeMethod(worker.o, u"Allocate", &args, &out, &ret);
         }},
        {"a property value's getter",
         [&](HostCodeThatWaits& wait) {
             WaitingLong value(wait, 5);
             return Invoker()->DotNetObject_SetProperty(worker.o, u"Value", &value);
         }},
    };
    for (const Case& c : cases) {
        HostCodeThatWaits wait;
        int code = 0;
        std::thread caller([&] { code = c.run(wait); });
        wait.AwaitReached();
        EXPECT_EQ(collector.Call("Collect"), DotNetSuccess) << c.where;
        wait.Collected();
        caller.join();
        EXPECT_EQ(code, DotNetSuccess) << c.where;
        EXPECT_TRUE(wait.CollectedInTime()) << c.where << ": the collection waited for the host code";
    }
}

TEST(HostThreads, ThreadsThatEndWhileOthersGoOn) {
    Worker worker;
    Watchdog watchdog("threads that end while others go on", 120);
    std::mutex lock;  // one call at a time, as the host guarantees
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread steady([&] {
        int i = 0;
        while (!stop) {
            std::lock_guard<std::mutex> held(lock);
            bool collect = ++i % 20 == 0;
            int code = collect ? worker.Call("Collect") : worker.Call("Allocate", {50});
            if (code != DotNetSuccess && failures++ == 0)
                ADD_FAILURE() << "steady thread: " << code << " " << ObjectError(worker.o);
        }
    });
    for (int t = 0; t < 60; ++t) {
        std::thread shortLived([&] {
            for (int i = 0; i < 5; ++i) {
                std::lock_guard<std::mutex> held(lock);
                int code = worker.Call("Allocate", {20});
                if (code != DotNetSuccess && failures++ == 0)
                    ADD_FAILURE() << "short-lived thread: " << code << " " << ObjectError(worker.o);
            }
        });
        shortLived.join();
    }
    {
        std::lock_guard<std::mutex> held(lock);
        EXPECT_EQ(worker.Call("Collect"), DotNetSuccess);
    }
    stop = true;
    steady.join();
    EXPECT_EQ(failures.load(), 0);
}

// An abort of the calling thread ends the call, not the thread: the call
// answers the code an exception gets, with the platform's text, and the same
// thread goes on calling.
class HostThreadAborts : public testing::TestWithParam<int32_t> {};

TEST_P(HostThreadAborts, AbortEndsTheCallNotTheThread) {
    Worker worker(GetParam());
    Watchdog watchdog("aborts", 60);
    auto afterAbort = [&](int code) {
        EXPECT_EQ(code, DotNetInvokeFailed);
        EXPECT_EQ(ObjectError(worker.o), "Thread was being aborted.");
        std::string name;
        EXPECT_EQ(worker.Call("DomainName", {}, &name), DotNetSuccess) << ObjectError(worker.o);
        EXPECT_EQ(name == "CustomDomain", GetParam() != 0) << name;
    };
    afterAbort(worker.Call("AbortSelf"));
    afterAbort(worker.Call("AbortedByOther", {50}));

    IQelValue* value = nullptr;
    EXPECT_EQ(Invoker()->DotNetObject_GetProperty(worker.o, u"AbortInGetter", &value), DotNetPropertyFailed);
    EXPECT_EQ(ObjectError(worker.o), "Thread was being aborted.");

    // On a host worker thread too: it lives on after the abort.
    std::thread other([&] {
        afterAbort(worker.Call("AbortSelf"));
        int32_t length = 0;
        EXPECT_EQ(worker.Call("Allocate", {1}, nullptr, &length), DotNetSuccess);
        EXPECT_EQ(length, 1024);
    });
    other.join();
    EXPECT_EQ(worker.Call("Collect"), DotNetSuccess);
}

INSTANTIATE_TEST_SUITE_P(BothDomains, HostThreadAborts, testing::Values(0, 1));

}  // namespace
