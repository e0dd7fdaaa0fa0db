// Method calls that the library decides on before they cross into managed
// code: once a call on a handle has made a plan of host scalars, the next
// call of the same method with the same host types on that handle, by the
// same thread, runs from that plan with the handle taken natively. Each case
// first makes such calls until the handle's entry holds the plan, then
// changes what the plan was made for (the instance, the answer, the call's
// end, the handle itself, the threads calling) and checks that the calls
// after it answer exactly as calls without a plan would.
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ForwardingValue.h"
#include "ManagedRunner.h"
#include "Watchdog.h"
#include "reflection_common.h"

using namespace reflection_test;

namespace {

constexpr const char* kCounter = "ConcurrencyFixtures.Counter";
constexpr const char* kInterrupted = "The call was interrupted.";

bool FastPathOn() { return CallManaged("ManagedTests.FastPathHooks", "Enabled") == 1; }

// 1 when the handle's entry holds a plan its next fitting call runs from,
// 0 when it holds none, -1 for a handle not listed (tests/managed/RegistryHooks.cs).
long PlanArmed(uint64_t o) {
    return static_cast<long>(CallManaged("ManagedTests.RegistryHooks", "PlanArmed", {static_cast<intptr_t>(o)}));
}
intptr_t EntryOf(uint64_t o) {
    return CallManaged("ManagedTests.RegistryHooks", "EntryOf", {static_cast<intptr_t>(o)});
}
long RegistryCount() { return static_cast<long>(CallManaged("ManagedTests.RegistryHooks", "Count")); }

// With the fast path off (the suite's plain run) no plan is compiled, and
// every call takes the managed way: the same answers are expected of it.
#define EXPECT_PLANNED(o)                                                                         \
    do {                                                                                          \
        if (FastPathOn()) {                                                                       \
            EXPECT_EQ(PlanArmed(o), 1) << "the next call on the handle would not run as planned"; \
        }                                                                                         \
    } while (0)

uint64_t LoadAssemblyIn(const std::string& path, int mode) {
    uint64_t a = Invoker()->DotNetAssembly_Create();
    EXPECT_EQ(Invoker()->DotNetAssembly_LoadWithNETFramework(a, U(path).c_str(), mode), DotNetSuccess)
        << path << ": " << AssemblyError(a);
    return a;
}

int32_t Fill(uint64_t assembly, const std::string& cls, uint64_t o, IQelArgumentList* args = nullptr) {
    Args none;
    return Invoker()->DotNetAssembly_CreateInstance(assembly, U(cls).c_str(), o, args ? args : none.get());
}

uint64_t NewCounter(uint64_t assembly, int32_t seed) {
    Args seedArg;
    seedArg.Long(seed);
    return NewObject(assembly, kCounter, seedArg);
}

CallResult Add(uint64_t o, int32_t a, int32_t b) {
    Args args;
    args.Long(a).Long(b);
    return Call(o, "Add", args);
}

// "<code>: <return value>" of Add(a, b).
std::string AddAnswer(uint64_t o, int32_t a, int32_t b) {
    CallResult r = Add(o, a, b);
    return std::to_string(r.code) + ": " + (r.code == DotNetSuccess ? r.Ret() : ObjectError(o));
}

// A host long of the host's own class.
IQelValue* HostLong(int32_t x) {
    auto* v = new dni_test::ForwardingValue();
    v->Inner().InitWithLong(x, 0);
    return v;
}

// A value as the host sees it, by-reference flag included.
std::string Seen(IQelValue* v) { return Describe(v) + (v && v->IsRef() ? " (ref)" : ""); }

// Everything a call handed back: code, error text, return value and list.
std::string Outcome(uint64_t o, const CallResult& r) {
    std::string s = "code " + std::to_string(r.code) + ", text " + ObjectError(o) + ", returned ";
    s += r.ret == kValueSentinel ? "<untouched>" : r.ret ? Seen(r.ret) : "<null>";
    s += ", list ";
    if (r.out == kListSentinel) return s + "<untouched>";
    if (!r.out) return s + "<null>";
    for (int32_t i = 0; i < r.out->GetCount(); ++i) s += "[" + Seen(r.out->GetArgument(i)) + "]";
    return s;
}

class PlannedCalls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_counters = LoadAssembly(FixturePath("Concurrent.dll"));
        s_calls = LoadAssembly(FixturePath("ReflectionCalls.dll"));
    }
    static void TearDownTestSuite() {
        Invoker()->DotNetAssembly_Destroy(s_counters);
        Invoker()->DotNetAssembly_Destroy(s_calls);
    }
    static uint64_t s_counters, s_calls;
};
uint64_t PlannedCalls::s_counters = 0;
uint64_t PlannedCalls::s_calls = 0;

// ---- The instance behind the plan replaced ---------------------------------------

// CreateInstance onto the handle whose plan is armed: the next call runs on
// what the handle holds now, whether another type with a method of the same
// name and signature, another instance of the same type, or one in the
// isolated domain, and is planned anew for it.
TEST_F(PlannedCalls, AReplacedInstanceAnswersItsOwnCalls) {
    uint64_t products = LoadAssemblyIn(FixturePath("PlannedCalls.dll"), 0);
    uint64_t isolatedCounters = LoadAssemblyIn(FixturePath("Concurrent.dll"), 1);
    struct Replacement {
        const char* what;
        uint64_t assembly;
        const char* cls;
        int32_t seed;  // the constructor's argument, or -1 for none
        const char* answer;
        bool plannedAfter;  // calls into the isolated domain are never planned
    };
    const Replacement cases[] = {
        {"another type", products, "PlannedFixtures.Product", -1, "1: long:42", true},
        {"another instance of the type", s_counters, kCounter, 100, "1: long:113", true},
        {"an instance in the isolated domain", isolatedCounters, kCounter, 200, "1: long:213", false},
    };
    for (const Replacement& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t o = NewCounter(s_counters, 5);
        EXPECT_EQ(AddAnswer(o, 6, 7), "1: long:18");
        EXPECT_EQ(AddAnswer(o, 6, 7), "1: long:18");
        EXPECT_PLANNED(o);
        Args seed;
        if (c.seed >= 0) seed.Long(c.seed);
        ASSERT_EQ(Fill(c.assembly, c.cls, o, seed), DotNetSuccess) << AssemblyError(c.assembly);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(AddAnswer(o, 6, 7), c.answer) << "call " << i << " after";
        if (c.plannedAfter)
            EXPECT_PLANNED(o);
        else
            EXPECT_EQ(PlanArmed(o), 0);
        Invoker()->DotNetObject_Destroy(o);
    }
    Invoker()->DotNetAssembly_Destroy(products);
    Invoker()->DotNetAssembly_Destroy(isolatedCounters);
    Invoker()->UnLoad();
}

// ---- The planned method throws ----------------------------------------------------

// A planned call whose method throws answers the code and text a first call
// of the same arguments on a fresh handle answers, out-parameters included;
// what the previous call handed back stays as it was, and the next good call
// answers afresh.
TEST_F(PlannedCalls, AThrowingMethodAnswersAsAFirstCallWould) {
    struct Failing {
        const char* method;
        std::function<void(Args&)> good, bad;
        const char* goodAnswer;
        std::vector<std::string> goodList;
        int32_t code;
    };
    const Failing cases[] = {
        {"Divide",
         [](Args& a) { a.Long(7).Long(2); },
         [](Args& a) { a.Long(7).Long(0); },
         "long:3",
         {"long:7", "long:2"},
         DotNetDivideByZero},
        {"Index", [](Args& a) { a.Long(1); }, [](Args& a) { a.Long(2); }, "long:0", {"long:1"}, DotNetIndexOutOfRange},
        {"Index", [](Args& a) { a.Long(0); }, [](Args& a) { a.Long(-1); }, "long:0", {"long:0"}, DotNetIndexOutOfRange},
    };
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.method);
        uint64_t fresh = NewObject(s_calls, "ReflectionFixtures.Calls");
        Args badFirst;
        c.bad(badFirst);
        std::string unplanned = Outcome(fresh, Call(fresh, c.method, badFirst));

        uint64_t o = NewObject(s_calls, "ReflectionFixtures.Calls");
        CallResult held;
        for (int i = 0; i < 2; ++i) {
            Args good;
            c.good(good);
            held = Call(o, c.method, good);
        }
        EXPECT_PLANNED(o);
        ASSERT_EQ(held.code, DotNetSuccess) << ObjectError(o);
        Args bad;
        c.bad(bad);
        CallResult failed = Call(o, c.method, bad);
        EXPECT_EQ(failed.code, c.code);
        EXPECT_EQ(Outcome(o, failed), unplanned);
        // The results the host held from before are still the good call's.
        EXPECT_EQ(held.Ret(), c.goodAnswer);
        ASSERT_EQ(held.OutCount(), static_cast<int32_t>(c.goodList.size()));
        for (size_t i = 0; i < c.goodList.size(); ++i) EXPECT_EQ(held.Out(i), c.goodList[i]);
        // Twice more: the failure leaves the plan usable, and its text goes.
        for (int i = 0; i < 2; ++i) {
            Args good;
            c.good(good);
            CallResult again = Call(o, c.method, good);
            EXPECT_EQ(again.code, DotNetSuccess) << ObjectError(o);
            EXPECT_EQ(ObjectError(o), "<null>");
            EXPECT_EQ(again.Ret(), c.goodAnswer);
            ASSERT_EQ(again.OutCount(), static_cast<int32_t>(c.goodList.size()));
            for (size_t j = 0; j < c.goodList.size(); ++j) EXPECT_EQ(again.Out(j), c.goodList[j]);
        }
        Invoker()->DotNetObject_Destroy(o);
        Invoker()->DotNetObject_Destroy(fresh);
    }
}

// ---- A call without an argument list ----------------------------------------------------

// A null argument list answers DotNetNoInstance and runs nothing, also for a
// method of no parameters whose plan the handle holds (the read of a missing
// list is an empty one, which would fit such a plan).
TEST_F(PlannedCalls, ANullArgumentListRunsNothing) {
    uint64_t o = NewCounter(s_counters, 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Call(o, "Increment").Ret(), "long:" + std::to_string(i + 1));
    EXPECT_PLANNED(o);
    CallResult r;
    r.code = Invoker()->DotNetObject_InvokeMethod(o, u"Increment", nullptr, &r.out, &r.ret);
    EXPECT_EQ(Outcome(o, r), "code -5, text <null>, returned <untouched>, list <untouched>");
    EXPECT_EQ(Get(o, "Count"), "long:2");
    Invoker()->DotNetObject_Destroy(o);
}

// ---- An interrupted planned call ----------------------------------------------------

int32_t BlockersWaiting(uint64_t probe) {
    IQelValue* v = nullptr;
    int32_t n = -1;
    if (Invoker()->DotNetObject_GetProperty(probe, u"Waiting", &v) != DotNetSuccess || !v || !v->GetLong(&n)) return -1;
    return n;
}

CallResult Block(uint64_t o, int32_t ms) {
    Args args;
    args.Long(ms);
    return Call(o, "Block", args);
}

// Slot 24 ends a planned call blocked in managed code as it ends any call:
// -10 with its text, soon; the handle and its plan go on.
TEST(PlannedCallInterrupt, EndsABlockedPlannedCallAndTheHandleGoesOn) {
    Watchdog watchdog("an interrupted planned call", 120);
    uint64_t a = LoadAssemblyIn(FixturePath("Interrupts.dll"), 0);
    uint64_t o = NewObject(a, "InterruptFixtures.Blocker");
    uint64_t probe = NewObject(a, "InterruptFixtures.Blocker");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(Block(o, 1).Ret(), "boolean:true");
        EXPECT_PLANNED(o);
        CallResult blocked;
        std::atomic<bool> warm{false};
        // The caller has to be the thread that made the plan; the interrupt
        // is for its long call, not for the short ones before.
        std::thread caller([&] {
            for (int i = 0; i < 2; ++i) Block(o, 1);
            EXPECT_PLANNED(o);
            warm = true;
            blocked = Block(o, 30000);
        });
        auto start = std::chrono::steady_clock::now();
        auto deadline = start + std::chrono::seconds(10);
        while ((!warm || BlockersWaiting(probe) < 1) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(BlockersWaiting(probe), 1) << "the call never blocked";
        Invoker()->DotNetObject_Interrupt(o);
        caller.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(blocked.code, DotNetInvokeFailed);
        EXPECT_EQ(ObjectError(o), kInterrupted);
        EXPECT_EQ(BlockersWaiting(probe), 0);
        // The next planned call runs to its end, and another method too.
        EXPECT_EQ(Block(o, 1).Ret(), "boolean:true");
        EXPECT_EQ(ObjectError(o), "<null>");
        EXPECT_EQ(Call(o, "Ping").Ret(), "string:pong");
    }
    Invoker()->DotNetObject_Destroy(o);
    Invoker()->DotNetObject_Destroy(probe);
    Invoker()->DotNetAssembly_Destroy(a);
}

// ---- A planned call that destroys its own handle ------------------------------------

enum class Destroyer { NativeCallBack, HostGetter };

// A call of LengthAfterDestroying(victim, n) that fits the plan the calls
// before made (host long long, host long).
CallResult LengthAfterDestroying(uint64_t o, uint64_t victim, Destroyer how) {
    Args args;
    args.LongLong(how == Destroyer::NativeCallBack ? static_cast<int64_t>(victim) : 0);
    if (how == Destroyer::HostGetter)
        args.get()->AddArgument(
            new dni_test::LongRunningFirst([victim] { Invoker()->DotNetObject_Destroy(victim); }, 9));
    else
        args.Long(9);
    return Call(o, "LengthAfterDestroying", args);
}

}  // namespace

// The test binary's function that the fixture calls.
extern "C" __attribute__((visibility("default"))) void dni_test_destroy_object(int64_t handle) {
    Invoker()->DotNetObject_Destroy(static_cast<uint64_t>(handle));
}

namespace {

// The call answers as for a destroyed handle, -1 with both out-parameters
// null, and nothing it made outlives the handle, however often it happens.
void ExpectDestroyingCallsAnswerAsDestroyed(Destroyer how) {
    uint64_t a = LoadAssemblyIn(FixturePath("HostCallBacks.dll"), 0);
    long registered = RegistryCount();
    long allocations = 0;
    constexpr int kWarm = 20, kCalls = 500;
    for (int i = 0; i < kWarm + kCalls; ++i) {
        if (i == kWarm) allocations = g_liveAllocations.load();
        uint64_t o = NewObject(a, "CallBackFixtures.Caller");
        for (int k = 0; k < 2; ++k) ASSERT_EQ(LengthAfterDestroying(o, 0, how).Ret(), "long:9");
        if (i == 0) EXPECT_PLANNED(o);
        CallResult r = LengthAfterDestroying(o, o, how);
        if (i % 100 == 0) {
            EXPECT_EQ(r.code, DotNetFailed);
            EXPECT_EQ(r.out, nullptr);
            EXPECT_EQ(r.ret, nullptr);
            EXPECT_EQ(PlanArmed(o), -1) << "the handle is still listed";
            // A call that destroys nothing now finds no handle.
            EXPECT_EQ(Outcome(o, LengthAfterDestroying(o, 0, Destroyer::NativeCallBack)),
                      "code -1, text <null>, returned <untouched>, list <untouched>");
        }
        Invoker()->DotNetObject_Destroy(o);
    }
    // A call's results left behind are a list and two values or more:
    // hundreds of calls leave more than a thousand allocations.
    long grown = g_liveAllocations.load() - allocations;
    EXPECT_LT(grown, kCalls / 2) << "allocations still live after " << kCalls << " calls";
    EXPECT_EQ(RegistryCount(), registered);
    Invoker()->DotNetAssembly_Destroy(a);
}

// The handle destroyed while the call reads its arguments, before it is
// taken for the call.
TEST(PlannedCallDestroysItsHandle, FromAHostGetter) { ExpectDestroyingCallsAnswerAsDestroyed(Destroyer::HostGetter); }

// The destroy runs while the native side holds the handle for the planned
// call, and forgets the entry's plans and results under it.
TEST(PlannedCallDestroysItsHandle, FromANativeCallBack) {
    ExpectDestroyingCallsAnswerAsDestroyed(Destroyer::NativeCallBack);
}

// The assembly, loaded into the isolated domain, whose Caller the fixture's
// LengthAfterReplacing has the host put onto its own handle.
std::atomic<uint64_t> g_isolatedCallBacks{0};

}  // namespace

extern "C" __attribute__((visibility("default"))) void dni_test_replace_object(int64_t handle) {
    CQelArgumentList none;
    Invoker()->DotNetAssembly_CreateInstance(g_isolatedCallBacks.load(), u"CallBackFixtures.Caller",
                                             static_cast<uint64_t>(handle), &none);
}

namespace {

// A planned call whose code puts a new object, in the isolated domain, onto
// the call's own handle: the proxy the call runs on is replaced under it. The
// call answers its own result, the handle then names the new object, and the
// replaced proxy ends once the call let go, with the results it made.
TEST(PlannedCallReplacesItsProxy, AnswersItsOwnResultAndLeavesNothingBehind) {
    uint64_t a = LoadAssemblyIn(FixturePath("HostCallBacks.dll"), 0);
    g_isolatedCallBacks = LoadAssemblyIn(FixturePath("HostCallBacks.dll"), 1);
    auto lengthAfterReplacing = [](uint64_t o, uint64_t victim) {
        Args args;
        args.LongLong(static_cast<int64_t>(victim));
        args.Long(9);
        return Call(o, "LengthAfterReplacing", args);
    };
    long allocations = 0;
    constexpr int kWarm = 10, kCalls = 200;
    for (int i = 0; i < kWarm + kCalls; ++i) {
        if (i == kWarm) allocations = g_liveAllocations.load();
        uint64_t o = NewObject(a, "CallBackFixtures.Caller");
        for (int k = 0; k < 2; ++k) ASSERT_EQ(lengthAfterReplacing(o, 0).Ret(), "long:9");
        if (i == 0) EXPECT_PLANNED(o);
        CallResult r = lengthAfterReplacing(o, o);
        ASSERT_EQ(Outcome(o, r), "code " + std::to_string(DotNetSuccess) +
                                     ", text <null>, returned long:9, list [longlong:" + std::to_string(o) +
                                     "][long:9]")
            << "call " << i;
        ASSERT_EQ(Call(o, "DomainName").Ret(), "string:CustomDomain") << "call " << i;
        // The results stay the call's while other objects' calls make theirs
        // (memory a replaced proxy gave back too early would be theirs now).
        uint64_t other = NewObject(a, "CallBackFixtures.Caller");
        Args five;
        five.LongLong(0).Long(5);
        ASSERT_EQ(Call(other, "LengthAfterReplacing", five).Ret(), "long:5");
        ASSERT_EQ(Seen(r.ret) + " " + Seen(r.out->GetArgument(1)), "long:9 long:9") << "call " << i;
        Invoker()->DotNetObject_Destroy(other);
        Invoker()->DotNetObject_Destroy(o);
    }
    long grown = g_liveAllocations.load() - allocations;
    EXPECT_LT(grown, kCalls / 2) << "allocations still live after " << kCalls << " calls";
    Invoker()->DotNetAssembly_Destroy(g_isolatedCallBacks.exchange(0));
    Invoker()->DotNetAssembly_Destroy(a);
}

// ---- A destroyed handle's entry taken by new handles --------------------------------

int32_t CountOf(uint64_t o) {
    IQelValue* v = nullptr;
    int32_t n = -1;
    if (Invoker()->DotNetObject_GetProperty(o, u"Count", &v) != DotNetSuccess || !v || !v->GetLong(&n)) return -1;
    return n;
}

// A thread remembers the native entry of the handle it called last; once
// that handle was destroyed, its entry goes back and, many handles later,
// serves a new one. A call on the destroyed handle answers as for any
// missing handle and runs nothing on the new one, which plans its own calls.
TEST_F(PlannedCalls, ADestroyedHandleRunsNothingOnTheHandlesAfterIt) {
    Watchdog watchdog("a destroyed handle's entry taken again", 120);
    uint64_t workers = LoadAssemblyIn(FixturePath("HostThreads.dll"), 0);
    uint64_t worker = NewObject(workers, "HostThreadFixtures.Worker");
    // What a call on a handle destroyed before it planned anything answers.
    uint64_t never = NewCounter(s_counters, 0);
    Invoker()->DotNetObject_Destroy(never);
    std::string missing = Outcome(never, Call(never, "Increment"));
    EXPECT_EQ(missing, "code -1, text <null>, returned <untouched>, list <untouched>");

    uint64_t gone = NewCounter(s_counters, 1);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Call(gone, "Increment").Ret(), "long:" + std::to_string(i + 1));
    EXPECT_PLANNED(gone);
    intptr_t entry = EntryOf(gone);
    Invoker()->DotNetObject_Destroy(gone);
    // Another thread collects, then makes and destroys handles until one
    // takes the entry, and plans calls on it and on a few more: this
    // thread's memory of the entry stays as it was.
    constexpr int kMost = 20000, kMore = 8;
    uint64_t taker = 0;
    std::vector<uint64_t> made;
    std::thread([&] {
        Call(worker, "Collect");
        for (int i = 0; i < kMost && !taker; ++i) {
            uint64_t o = Invoker()->DotNetObject_Create();
            if (EntryOf(o) == entry)
                taker = o;
            else
                Invoker()->DotNetObject_Destroy(o);
        }
        if (!taker) return;
        Args seed;
        seed.Long(1000);
        EXPECT_EQ(Fill(s_counters, kCounter, taker, seed), DotNetSuccess);
        made.push_back(taker);
        for (int i = 1; i < kMore; ++i) made.push_back(NewCounter(s_counters, 1000 + i));
        for (uint64_t o : made)
            for (int k = 0; k < 2; ++k) Call(o, "Increment");
        for (uint64_t o : made) EXPECT_PLANNED(o);
    }).join();
    ASSERT_NE(taker, 0u) << "no new handle took the destroyed handle's entry: the case was not made";

    EXPECT_EQ(Outcome(gone, Call(gone, "Increment")), missing);
    EXPECT_EQ(Outcome(gone, Add(gone, 1, 2)), missing);
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "the handle with the entry" : "another new handle");
        uint64_t o = made[i];
        EXPECT_EQ(CountOf(o), 2) << "it ran the destroyed handle's call";
        // Their own calls, planned on this thread too, are theirs.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(Call(o, "Increment").Ret(), "long:" + std::to_string(k + 3));
        int32_t seed = 1000 + static_cast<int32_t>(i);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(AddAnswer(o, 1, k), "1: long:" + std::to_string(seed + 1 + k));
    }
    for (uint64_t o : made) Invoker()->DotNetObject_Destroy(o);
    Invoker()->DotNetObject_Destroy(worker);
    Invoker()->DotNetAssembly_Destroy(workers);
}

// ---- A planned call that calls the invoker again ------------------------------------

// Another handle, whose method the call-back below calls.
uint64_t g_halver = 0;

}  // namespace

// What the fixture's CallBackInto calls: on the handle of the call still
// under way, a property get (which leaves the method member's plan alone);
// on another handle, a method call. Both answer in full, or -1.
extern "C" __attribute__((visibility("default"))) int32_t dni_test_call_back(int64_t handle, int32_t x) {
    if (Get(static_cast<uint64_t>(handle), "Stored") != "long:0") return -1;
    Args args;
    args.Long(x);
    CallResult inner = Call(g_halver, "Half", args);
    double half = 0;
    if (inner.code != DotNetSuccess || inner.ret->GetDouble(&half) == 0) return -1;
    return static_cast<int32_t>(half * 2) + 1;
}

namespace {

// The handle stays the planned call's through what the call-back does on it,
// and the call's results are its own, not those of the calls inside it.
TEST_F(PlannedCalls, CallsFromInsideAPlannedCallAnswerInFull) {
    uint64_t o = NewObject(s_calls, "ReflectionFixtures.Calls");
    g_halver = NewObject(s_calls, "ReflectionFixtures.Calls");
    const std::string handle = "longlong:" + std::to_string(o);
    for (int32_t x : {4, 6, 7, 4, 9}) {
        SCOPED_TRACE(x);
        Args args;
        args.LongLong(static_cast<int64_t>(o)).Long(x);
        CallResult r = Call(o, "CallBackInto", args);
        ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(o);
        EXPECT_EQ(r.Ret(), "long:" + std::to_string(10 * (x + 1)));
        ASSERT_EQ(r.OutCount(), 2);
        EXPECT_EQ(r.Out(0), handle);
        EXPECT_EQ(r.Out(1), "long:" + std::to_string(x));
        EXPECT_PLANNED(o);
    }
    EXPECT_EQ(Get(o, "Stored"), "long:0");
    Invoker()->DotNetObject_Destroy(g_halver);
    Invoker()->DotNetObject_Destroy(o);
}

// ---- Several threads on one handle ----------------------------------------------------

// Threads that share one handle, as the interface asks of them, take a lock
// of their own around each method call and the reading of its results:
// three of them increment it, one adds in runs of calls (each thread's own
// calls planned, of either method), while two
// others set and read a property and an element, without the host's lock,
// waiting for the handle while the planned calls hold it. Every answer is
// right, no increment is lost, and nobody waits for good.
TEST_F(PlannedCalls, ThreadsSharingOneHandleLoseNothing) {
    constexpr int kIncrementers = 3, kIncrements = 3000, kAddRuns = 300, kRun = 10, kPropertyTurns = 3000;
    Watchdog watchdog("threads sharing one handle", 240);
    uint64_t o = NewCounter(s_counters, 3);
    for (int i = 0; i < 2; ++i) Call(o, "Increment");
    EXPECT_PLANNED(o);
    std::mutex hostLock;
    int32_t lastCount = 2;  // under hostLock
    std::atomic<int> failures{0};
    std::string firstFailure;
    auto fail = [&](const std::string& what) {
        if (failures++ == 0) firstFailure = what;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kIncrementers; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kIncrements; ++i) {
                std::lock_guard<std::mutex> held(hostLock);
                CallResult r = Call(o, "Increment");
                std::string expected = "long:" + std::to_string(lastCount + 1);
                if (r.code != DotNetSuccess || r.Ret() != expected)
                    fail("incrementer " + std::to_string(t) + ": " + Outcome(o, r) + ", expected " + expected);
                ++lastCount;
            }
        });
    }
    threads.emplace_back([&] {
        for (int run = 0; run < kAddRuns; ++run) {
            std::lock_guard<std::mutex> held(hostLock);
            for (int i = 0; i < kRun; ++i) {
                std::string answer = AddAnswer(o, run, i);
                std::string expected = "1: long:" + std::to_string(run + i + 3);
                if (answer != expected) fail("adder: " + answer + ", expected " + expected);
            }
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kPropertyTurns; ++i) {
            Args value;
            value.Long(i);
            if (Set(o, "Value", value) != DotNetSuccess || Get(o, "Value") != "long:" + std::to_string(i))
                fail("property turn " + std::to_string(i) + ": " + Get(o, "Value"));
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kPropertyTurns; ++i) {
            CQelValue element;
            element.InitWithLong(i * 7, 0);
            IQelValue* back = nullptr;
            int32_t n = -1;
            if (Invoker()->DotNetObject_SetOneDimensionalArrayProperty(o, u"Items", 1 + i % 16, &element) !=
                    DotNetSuccess ||
                Invoker()->DotNetObject_GetOneDimensionalArrayProperty(o, u"Items", 1 + i % 16, &back) !=
                    DotNetSuccess ||
                !back || !back->GetLong(&n) || n != i * 7)
                fail("element turn " + std::to_string(i) + ": " + std::to_string(n));
        }
    });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0) << firstFailure;
    EXPECT_EQ(CountOf(o), 2 + kIncrementers * kIncrements);
    Invoker()->DotNetObject_Destroy(o);
}

// ---- The planned call's results -------------------------------------------------------

// A planned call hands back the list and value the same call the managed way
// hands back, value by value, by-reference flags included: the first call on
// a fresh handle goes the managed way, a second with other values is planned
// and the third, with the first one's values, is planned too.
TEST_F(PlannedCalls, ResultsEqualThoseOfTheManagedWay) {
    uint64_t probes = LoadAssemblyIn(FixturePath("DomainProbe.dll"), 0);
    struct Results {
        uint64_t assembly;
        const char* cls;
        const char* method;
        std::function<void(Args&)> first, other;
        std::string expected;  // the first call's outcome
    };
    auto longRef = [&](int32_t x) {
        auto* v = new CQelValue();
        v->InitWithLong(x, 1);
        return v;
    };
    auto longLongRef = [&](int64_t x) {
        auto* v = new CQelValue();
        v->InitWithLongLong(x, 1);
        return v;
    };
    const Results cases[] = {
        {probes, "DomainFixtures.Probe", "AddTwice", [&](Args& a) { a.Long(5).Add(longRef(21)); },
         [&](Args& a) { a.Long(1).Add(longRef(2)); }, "code 1, text <null>, returned long:5, list [long:5][long:42]"},
        {s_calls, "ReflectionFixtures.Calls", "AddTen", [&](Args& a) { a.Add(longLongRef(5)); },
         [&](Args& a) { a.Add(longLongRef(-40)); }, "code 1, text <null>, returned longlong:15, list [longlong:15]"},
        {s_calls, "ReflectionFixtures.Calls", "Half", [](Args& a) { a.Long(7); }, [](Args& a) { a.Long(-1); },
         "code 1, text <null>, returned double:3.5, list [long:7]"},
        {s_calls, "ReflectionFixtures.Calls", "Half", [](Args& a) { a.get()->AddArgument(HostLong(7)); },
         [](Args& a) { a.get()->AddArgument(HostLong(-1)); },
         "code 1, text <null>, returned double:3.5, list [long:7]"},
        {s_calls, "ReflectionFixtures.Calls", "IsOdd", [](Args& a) { a.LongLong(7); }, [](Args& a) { a.LongLong(8); },
         "code 1, text <null>, returned boolean:true, list [longlong:7]"},
        {s_calls, "ReflectionFixtures.Calls", "After", [](Args& a) { a.Char(u'a'); }, [](Args& a) { a.Char(u'y'); },
         "code 1, text <null>, returned char:b, list [char:a]"},
        {s_calls, "ReflectionFixtures.Calls", "Scale", [](Args& a) { a.Real(1.5f).Int(3); },
         [](Args& a) { a.Real(-2).Int(1); }, "code 1, text <null>, returned real:4.5, list [real:1.5][int:3]"},
        {s_calls, "ReflectionFixtures.Calls", "WithDefault", [](Args& a) { a.Long(1).Long(2); },
         [](Args& a) { a.Long(10).Long(20); }, "code 1, text <null>, returned long:3, list [long:1][long:2]"},
    };
    for (const Results& c : cases) {
        SCOPED_TRACE(c.method);
        Args none;
        if (std::string(c.cls) == "DomainFixtures.Probe") none.Long(0);
        uint64_t o = NewObject(c.assembly, c.cls, none);
        Args first;
        c.first(first);
        std::string managed = Outcome(o, Call(o, c.method, first));
        EXPECT_EQ(managed, c.expected);
        Args other;
        c.other(other);
        std::string between = Outcome(o, Call(o, c.method, other));
        EXPECT_NE(between, managed);
        EXPECT_PLANNED(o);
        Args again;
        c.first(again);
        EXPECT_EQ(Outcome(o, Call(o, c.method, again)), managed);
        // Slot 19 without handles is the same call; a name in other case
        // names the same method.
        Args through19;
        c.first(through19);
        CallResult r;
        r.code = Invoker()->DotNetObject_InvokeMethodWithHandles(o, U(c.method).c_str(), through19, nullptr, 0, &r.out,
                                                                 &r.ret, 0);
        EXPECT_EQ(Outcome(o, r), managed) << "through slot 19";
        std::string upper = c.method;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        Args named;
        c.first(named);
        EXPECT_EQ(Outcome(o, Call(o, upper, named)), managed) << "named " << upper;
        Invoker()->DotNetObject_Destroy(o);
    }
    Invoker()->DotNetAssembly_Destroy(probes);
}

}  // namespace
