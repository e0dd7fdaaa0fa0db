// Calls that never return by themselves: a sleep without end, a property
// getter that sleeps, a lock that is never given back, a loop. UnLoad ends
// the ones running in the isolated domain, and an interrupt the one running
// on a handle: each answers its failure code with a text that says why, its
// thread calls on, and nothing else waits for it. A hang fails the test (the
// watchdog ends the process) rather than the run.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "ForwardingValue.h"
#include "Watchdog.h"
#include "domain_support.h"

using namespace domain_test;

namespace {

using Clock = std::chrono::steady_clock;

const char* kStuck = "BlockingFixtures.Stuck";
const char* kUnloadedText = "The call was ended because the isolated domain \"CustomDomain\" was unloaded.";
const char* kInterruptedText = "The call was interrupted.";

std::string BlockingPath() { return FixturePath("Blocking.dll"); }

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Interrupt(uint64_t o) { Invoker()->DotNetObject_Interrupt(o); }

// The number a method returns, or the failure code.
int64_t CallNumber(uint64_t o, const char* method) {
    CQelArgumentList none;
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    int rc = Invoker()->DotNetObject_InvokeMethod(o, U(method).c_str(), &none, &out, &ret);
    if (rc != DotNetSuccess) return rc;
    int32_t n = 0;
    int64_t big = 0;
    if (ret && ret->GetLong(&n)) return n;
    if (ret && ret->GetLongLong(&big)) return big;
    return -1000;
}

// What blocks, and the code it answers when it is ended.
struct Blocker {
    const char* what;
    std::function<int(uint64_t)> call;
    int endedCode;
};

int Invoke(uint64_t o, const char* method) {
    CQelArgumentList none;
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    return Invoker()->DotNetObject_InvokeMethod(o, U(method).c_str(), &none, &out, &ret);
}

const Blocker kBlockers[] = {
    {"Thread.Sleep(Infinite)", [](uint64_t o) { return Invoke(o, "SleepForever"); }, DotNetInvokeFailed},
    {"a property getter that sleeps",
     [](uint64_t o) {
         IQelValue* ret = nullptr;
         return static_cast<int>(Invoker()->DotNetObject_GetProperty(o, U("Forever").c_str(), &ret));
     },
     DotNetPropertyFailed},
    {"a lock never given back", [](uint64_t o) { return Invoke(o, "WaitForLock"); }, DotNetInvokeFailed},
    {"a loop that never waits", [](uint64_t o) { return Invoke(o, "Spin"); }, DotNetInvokeFailed},
};

// A blocking call on a thread of its own. When it comes back, the thread
// reads the handle's error text and then goes on calling: a call on a handle
// of the current domain, and a new instance in the isolated domain.
struct BlockedCall {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    int code = 0;
    std::string text;
    int64_t afterwardsCurrent = 0;
    std::string afterwardsIsolated;
    std::thread thread;

    BlockedCall(const Blocker& blocker, uint64_t o, uint64_t current, bool thenIsolated) {
        thread = std::thread([this, &blocker, o, current, thenIsolated] {
            code = blocker.call(o);
            text = ObjectError(o);
            afterwardsCurrent = CallNumber(current, "Ping");
            if (thenIsolated) {
                uint64_t a = LoadedAssembly(kIsolated, BlockingPath());
                uint64_t fresh = NewInstance(a, kStuck);
                afterwardsIsolated = CallText(fresh, "DomainName");
                Invoker()->DotNetObject_Destroy(fresh);
                Invoker()->DotNetAssembly_Destroy(a);
            }
            done.set_value();
        });
    }
    bool Finished(double seconds) {
        return finished.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
    }
    ~BlockedCall() { thread.join(); }
};

// Waits until the fixture counts n calls begun in the domain of `watcher`.
bool Entered(uint64_t watcher, int64_t n) {
    Clock::time_point start = Clock::now();
    while (SecondsSince(start) < 10) {
        if (CallNumber(watcher, "Entered") >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

TEST(UnloadWithBlockedCalls, EndsThemAndTheirThreadsCallOn) {
    Watchdog watchdog("UnloadWithBlockedCalls", 120);
    uint64_t a0 = LoadedAssembly(kCurrent, BlockingPath());
    uint64_t current = NewInstance(a0, kStuck);
    for (const Blocker& blocker : kBlockers) {
        SCOPED_TRACE(blocker.what);
        uint64_t a = LoadedAssembly(kIsolated, BlockingPath());
        uint64_t o = NewInstance(a, kStuck);
        uint64_t other = NewInstance(a, kStuck);
        // The lock is taken on this thread, which keeps it.
        EXPECT_EQ(Invoke(other, "TakeLock"), DotNetSuccess);

        BlockedCall blocked(blocker, o, current, true);
        ASSERT_TRUE(Entered(other, 1)) << "the blocking call never began";
        // Meanwhile another isolated handle answers.
        EXPECT_EQ(CallNumber(other, "Ping"), 42);

        Clock::time_point start = Clock::now();
        Invoker()->UnLoad();
        const double took = SecondsSince(start);
        std::printf("%s: UnLoad took %.2f s\n", blocker.what, took);
        EXPECT_LT(took, 5.0);
        ASSERT_TRUE(blocked.Finished(10)) << "the blocked call did not come back";
        EXPECT_EQ(blocked.code, blocker.endedCode);
        EXPECT_EQ(blocked.text, kUnloadedText);
        EXPECT_EQ(blocked.afterwardsCurrent, 42);
        EXPECT_EQ(blocked.afterwardsIsolated, "CustomDomain");

        // The handles of the unloaded domain answer as such; the text of the
        // call that was ended stays readable, the others have none.
        EXPECT_EQ(CallNumber(o, "Ping"), DotNetFailed);
        EXPECT_EQ(ObjectError(o), kUnloadedText);
        EXPECT_EQ(ObjectError(other), "<null>");
        EXPECT_EQ(CallNumber(current, "Ping"), 42);

        // New loads into the isolated domain work, from this thread too.
        uint64_t a2 = LoadedAssembly(kIsolated, BlockingPath());
        uint64_t o2 = NewInstance(a2, kStuck);
        EXPECT_EQ(CallText(o2, "DomainName"), "CustomDomain");
        EXPECT_EQ(CallNumber(o2, "Ping"), 42);
        Invoker()->UnLoad();
        for (uint64_t h : {o, other, o2}) Invoker()->DotNetObject_Destroy(h);
        for (uint64_t h : {a, a2}) Invoker()->DotNetAssembly_Destroy(h);
    }
    Invoker()->DotNetObject_Destroy(current);
    Invoker()->DotNetAssembly_Destroy(a0);
}

// A construction ends as a constructor that threw: -1, with the text on the
// assembly handle; the object handle gets no instance.
TEST(UnloadWithBlockedCalls, EndsAConstructionThatNeverEnds) {
    Watchdog watchdog("EndsAConstruction", 60);
    uint64_t a = LoadedAssembly(kIsolated, BlockingPath());
    uint64_t watcher = NewInstance(a, kStuck);
    uint64_t o = Invoker()->DotNetObject_Create();
    std::promise<int> answer;
    std::thread caller([&] {
        CQelArgumentList args;
        args.AddArgument(String("never"));
        answer.set_value(Invoker()->DotNetAssembly_CreateInstance(a, U(kStuck).c_str(), o, &args));
    });
    ASSERT_TRUE(Entered(watcher, 1));
    Invoker()->UnLoad();
    std::future<int> got = answer.get_future();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(got.get(), DotNetFailed);
    EXPECT_EQ(AssemblyError(a), kUnloadedText);
    EXPECT_EQ(ObjectError(o), "<null>");
    EXPECT_EQ(CallNumber(o, "Ping"), DotNetFailed);
    caller.join();
    Invoker()->DotNetObject_Destroy(o);
    Invoker()->DotNetObject_Destroy(watcher);
    Invoker()->DotNetAssembly_Destroy(a);
}

// The host code the fixture's NapInNativeCode runs: no abort lands in it.
extern "C" __attribute__((visibility("default"))) void dni_test_nap(int32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A call inside native code when the unload ends it (here host code that the
// .NET method calls) ends when it comes back to managed code, and the unload
// waits for that.
TEST(UnloadWithBlockedCalls, EndsACallInNativeCodeWhenItReturnsToManagedCode) {
    Watchdog watchdog("EndsACallInNativeCode", 60);
    uint64_t a = LoadedAssembly(kIsolated, BlockingPath());
    uint64_t o = NewInstance(a, kStuck);
    uint64_t watcher = NewInstance(a, kStuck);
    const int64_t entered = CallNumber(watcher, "Entered");
    std::promise<int> answer;
    std::thread caller([&] {
        CQelArgumentList args;
        args.AddArgument(Long(1500));
        IQelArgumentList* out = nullptr;
        IQelValue* ret = nullptr;
        answer.set_value(Invoker()->DotNetObject_InvokeMethod(o, U("NapInNativeCode").c_str(), &args, &out, &ret));
    });
    ASSERT_TRUE(Entered(watcher, entered + 1));
    Clock::time_point start = Clock::now();
    Invoker()->UnLoad();
    const double took = SecondsSince(start);
    std::printf("UnLoad took %.2f s\n", took);
    EXPECT_GT(took, 1.0);
    EXPECT_LT(took, 5.0);
    std::future<int> got = answer.get_future();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(got.get(), DotNetInvokeFailed);
    EXPECT_EQ(ObjectError(o), kUnloadedText);
    caller.join();
    Invoker()->DotNetObject_Destroy(o);
    Invoker()->DotNetObject_Destroy(watcher);
    Invoker()->DotNetAssembly_Destroy(a);
}

namespace {

// A host long whose getter takes its time.
class SlowLong : public ForwardingValue {
public:
    explicit SlowLong(int32_t value) { Inner().InitWithLong(value, 0); }
    int32_t GetLong(int32_t* out) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return ForwardingValue::GetLong(out);
    }
};

}  // namespace

// A method call reads the host's arguments before it enters the isolated
// domain: an unload while a getter runs does not wait for it, and the call
// then finds its object gone, as a call made after the unload does.
TEST(UnloadWithBlockedCalls, DoesNotWaitForACallStillReadingItsArguments) {
    Watchdog watchdog("DoesNotWaitForACallStillReading", 60);
    uint64_t a = LoadedAssembly(kIsolated, BlockingPath());
    uint64_t o = NewInstance(a, kStuck);
    std::promise<int> answer;
    std::thread caller([&] {
        CQelArgumentList args;
        args.AddArgument(new SlowLong(0));
        IQelArgumentList* out = nullptr;
        IQelValue* ret = nullptr;
        answer.set_value(Invoker()->DotNetObject_InvokeMethod(o, U("Nap").c_str(), &args, &out, &ret));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Clock::time_point start = Clock::now();
    Invoker()->UnLoad();
    const double took = SecondsSince(start);
    std::printf("UnLoad took %.2f s\n", took);
    EXPECT_LT(took, 1.0);
    std::future<int> got = answer.get_future();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(got.get(), DotNetFailed);
    EXPECT_EQ(ObjectError(o), "<null>");
    caller.join();
    Invoker()->DotNetObject_Destroy(o);
    Invoker()->DotNetAssembly_Destroy(a);
}

// Calls that end within a moment are left to end by themselves: UnLoad waits
// for them as before, and they answer in full.
TEST(UnloadWithBlockedCalls, LeavesCallsThatEndSoonToEnd) {
    Watchdog watchdog("LeavesCallsThatEndSoonToEnd", 60);
    uint64_t a = LoadedAssembly(kIsolated, BlockingPath());
    uint64_t o = NewInstance(a, kStuck);
    uint64_t watcher = NewInstance(a, kStuck);
    std::promise<std::string> answer;
    std::thread caller([&] {
        CQelArgumentList args;
        args.AddArgument(Long(200));
        answer.set_value(CallText(o, "Nap", &args));
    });
    ASSERT_TRUE(Entered(watcher, 1));
    Invoker()->UnLoad();
    std::future<std::string> got = answer.get_future();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(got.get(), "slept 200");
    caller.join();
    Invoker()->DotNetObject_Destroy(o);
    Invoker()->DotNetObject_Destroy(watcher);
    Invoker()->DotNetAssembly_Destroy(a);
}

// An interrupt ends the call running on one handle, in either domain; the
// handle stays usable, and with nothing running the interrupt does nothing.
TEST(Interrupt, EndsTheCallRunningOnTheHandleAndTheHandleStaysUsable) {
    Watchdog watchdog("Interrupt", 120);
    uint64_t a0 = LoadedAssembly(kCurrent, BlockingPath());
    uint64_t current = NewInstance(a0, kStuck);
    for (int mode : {kCurrent, kIsolated}) {
        uint64_t a = LoadedAssembly(mode, BlockingPath());
        uint64_t lockHolder = NewInstance(a, kStuck);
        EXPECT_EQ(Invoke(lockHolder, "TakeLock"), DotNetSuccess);
        int64_t begun = CallNumber(lockHolder, "Entered");
        for (const Blocker& blocker : kBlockers) {
            SCOPED_TRACE(std::string(blocker.what) + (mode == kCurrent ? ", current domain" : ", isolated domain"));
            uint64_t o = NewInstance(a, kStuck);
            uint64_t bystander = NewInstance(a, kStuck);
            BlockedCall blocked(blocker, o, current, false);
            ASSERT_TRUE(Entered(lockHolder, ++begun)) << "the blocking call never began";
            Interrupt(bystander);  // nothing runs on it
            EXPECT_FALSE(blocked.Finished(0.05));
            Interrupt(o);
            ASSERT_TRUE(blocked.Finished(10)) << "the interrupted call did not come back";
            EXPECT_EQ(blocked.code, blocker.endedCode);
            EXPECT_EQ(blocked.text, kInterruptedText);
            EXPECT_EQ(blocked.afterwardsCurrent, 42);
            // Both handles work on, and an interrupt of an idle handle ends nothing later.
            for (int i = 0; i < 3; ++i) {
                Interrupt(o);
                EXPECT_EQ(CallNumber(o, "Ping"), 42);
                EXPECT_EQ(ObjectError(o), "<null>");
                EXPECT_EQ(CallNumber(bystander, "Ping"), 42);
            }
            Invoker()->DotNetObject_Destroy(o);
            Invoker()->DotNetObject_Destroy(bystander);
        }
        if (mode == kIsolated) Invoker()->UnLoad();
        Invoker()->DotNetObject_Destroy(lockHolder);
        Invoker()->DotNetAssembly_Destroy(a);
    }
    Invoker()->DotNetObject_Destroy(current);
    Invoker()->DotNetAssembly_Destroy(a0);
}

// Interrupts that fall on short calls, and on calls that are about to end,
// end each at most, never a later call of the thread, and never leave the
// handle held. (The text read after an ended call is an operation on the
// handle as well, which an interrupt may end before it writes anything.)
TEST(Interrupt, RacingCallsEndsEachOneAtMostAndNothingLater) {
    Watchdog watchdog("RacingCalls", 120);
    for (int mode : {kCurrent, kIsolated}) {
        SCOPED_TRACE(mode == kCurrent ? "current domain" : "isolated domain");
        uint64_t a = LoadedAssembly(mode, BlockingPath());
        uint64_t o = NewInstance(a, kStuck);
        uint64_t other = NewInstance(a, kStuck);
        std::atomic<bool> stop{false};
        std::atomic<int> ended{0}, calls{0};
        std::atomic<bool> wrong{false};
        std::thread caller([&] {
            for (int i = 0; !stop.load(); ++i) {
                // Short calls, and calls of about the time an interrupt waits
                // before it ends a call.
                CQelArgumentList args;
                const int nap = 10 + i % 30;
                args.AddArgument(Long(nap));
                const std::string expected = i % 2 ? "42" : "slept " + std::to_string(nap);
                const std::string got = i % 2 ? std::to_string(CallNumber(o, "Ping")) : CallText(o, "Nap", &args);
                calls++;
                if (got == expected) continue;
                if (got == "-10" || got == "<code -10>") {
                    const std::string text = ObjectError(o);
                    if (text == kInterruptedText || text == "<null>") {
                        ended++;
                        continue;
                    }
                    std::printf("text: %s\n", text.c_str());
                }
                std::printf("answer: %s\n", got.c_str());
                wrong = true;
            }
        });
        int interrupts = 0;
        for (Clock::time_point start = Clock::now(); SecondsSince(start) < 0.8; ++interrupts) {
            Interrupt(o);
            if (interrupts % 100 == 0) {
                EXPECT_EQ(CallNumber(other, "Ping"), 42);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500 + 37 * (interrupts % 50)));
        }
        stop = true;
        caller.join();
        std::printf("%s: %d interrupts, %d calls, %d of them ended by an interrupt\n",
                    mode == kCurrent ? "current domain" : "isolated domain", interrupts, calls.load(), ended.load());
        EXPECT_FALSE(wrong.load());
        EXPECT_GT(ended.load(), 0);
        int answered = 0;
        for (int i = 0; i < 200; ++i) answered += CallNumber(o, "Ping") == 42;
        EXPECT_EQ(answered, 200);
        EXPECT_EQ(ObjectError(o), "<null>");
        if (mode == kIsolated) Invoker()->UnLoad();
        Invoker()->DotNetObject_Destroy(o);
        Invoker()->DotNetObject_Destroy(other);
        Invoker()->DotNetAssembly_Destroy(a);
    }
}
