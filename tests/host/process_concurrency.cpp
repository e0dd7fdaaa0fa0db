// Host threads that call at the same moment, as a worker pool of a careless
// host does: each thread creates, calls, reads and destroys on handles of its
// own, all of them share one assembly handle and one object, and one thread
// unloads and reloads the isolated domain while the others call into it.
// Every answer is checked; a hang is the fault, so a watchdog ends the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

constexpr const char* kCounter = "ConcurrencyFixtures.Counter";
constexpr int32_t kCurrent = 0, kIsolated = 1;

// The first few failures in full, and how many there were in all.
class Failures {
public:
    void Add(const std::string& what) {
        if (m_count++ < 20) {
            std::lock_guard<std::mutex> held(m_lock);
            m_first.push_back(what);
        }
    }
    int Count() const { return m_count; }
    std::string First() const {
        std::string all;
        for (const auto& f : m_first) all += f + "\n";
        return all;
    }

private:
    std::atomic<int> m_count{0};
    std::mutex m_lock;
    std::vector<std::string> m_first;
};

CQelValue* Long(int32_t n) {
    auto* v = new CQelValue();
    v->InitWithLong(n, 0);
    return v;
}

CQelValue* String(const std::string& text) {
    auto* v = new CQelValue();
    v->InitWithString(U(text).c_str(), 0);
    return v;
}

bool IsLong(IQelValue* v, int32_t expected) {
    int32_t n = 0;
    return v && v->GetLong(&n) && n == expected;
}

bool IsString(IQelValue* v, const std::string& expected) {
    const QelChar* text = nullptr;
    return v && v->GetString(&text) && Text(text) == expected;
}

uint64_t LoadedAssembly(int32_t mode) {
    IDotNetFrameworkInvoker* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    if (inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("Concurrent.dll")).c_str(), mode) != DotNetSuccess) {
        inv->DotNetAssembly_Destroy(a);
        return 0;
    }
    return a;
}

// A Counter with the seed on a new object handle; 0 when it cannot be made.
uint64_t NewCounter(uint64_t a, int32_t seed) {
    IDotNetFrameworkInvoker* inv = Invoker();
    uint64_t o = inv->DotNetObject_Create();
    CQelArgumentList args;
    args.AddArgument(Long(seed));
    if (inv->DotNetAssembly_CreateInstance(a, U(kCounter).c_str(), o, &args) != DotNetSuccess) {
        inv->DotNetObject_Destroy(o);
        return 0;
    }
    return o;
}

struct Call {
    EnumDotNetErrorCode code = DotNetFailed;
    IQelValue* ret = nullptr;  // the handle's, valid until its next call
};

Call Invoke(uint64_t o, const char* method, std::vector<IQelValue*> values) {
    CQelArgumentList args;
    for (IQelValue* v : values) args.AddArgument(v);
    IQelArgumentList* out = nullptr;
    Call c;
    c.code = Invoker()->DotNetObject_InvokeMethod(o, U(method).c_str(), &args, &out, &c.ret);
    return c;
}

std::string Where(int thread, int call, const char* what) {
    return "thread " + std::to_string(thread) + ", call " + std::to_string(call) + ": " + what;
}

// A thread's handles in the isolated domain, made again after an unload.
struct IsolatedCounter {
    uint64_t a = 0, o = 0;
    int32_t seed = 0;

    bool Ready() {
        if (o) return true;
        a = LoadedAssembly(kIsolated);
        if (a) o = NewCounter(a, seed);
        return o != 0;
    }
    void Drop() {
        if (o) Invoker()->DotNetObject_Destroy(o);
        if (a) Invoker()->DotNetAssembly_Destroy(a);
        a = o = 0;
    }
};

struct Shared {
    uint64_t assembly = 0;  // every thread's instances are made through it
    uint64_t counter = 0;   // every thread increments it
    std::atomic<int> increments{0};
    std::atomic<int> isolatedAnswers{0};
    std::atomic<int> unloads{0};
    Failures failures;
};

// One thread's mixed calls, each answer checked. Calls into the isolated
// domain may also answer DotNetFailed, when another thread has just
// unloaded it; the thread then makes its handles there again.
void MixedCalls(int thread, int calls, bool unloads, Shared& shared) {
    IDotNetFrameworkInvoker* inv = Invoker();
    Failures& failures = shared.failures;
    int32_t seed = 1000 * (thread + 1);
    uint64_t o = NewCounter(shared.assembly, seed);
    if (!o) failures.Add(Where(thread, 0, "no first instance"));
    IsolatedCounter isolated;
    isolated.seed = seed + 1;
    for (int i = 0; i < calls && o; ++i) {
        switch (i % 10) {
            case 0:
                if (i % 200 == 0) {
                    inv->DotNetObject_Destroy(o);
                    o = NewCounter(shared.assembly, seed);
                    if (!o) failures.Add(Where(thread, i, "CreateInstance failed"));
                } else {
                    CQelValue number;
                    number.InitWithLong(i, 0);
                    if (inv->DotNetObject_SetProperty(o, U("Value").c_str(), &number) != DotNetSuccess)
                        failures.Add(Where(thread, i, "set failed"));
                }
                break;
            case 1: {
                Call c = Invoke(o, "Add", {Long(i), Long(thread)});
                if (c.code != DotNetSuccess || !IsLong(c.ret, i + thread + seed))
                    failures.Add(Where(thread, i, "Add answered wrong"));
                break;
            }
            case 2: {
                Call c = Invoke(o, "Echo", {String("t" + std::to_string(thread)), Long(i)});
                std::string expected =
                    "t" + std::to_string(thread) + "/" + std::to_string(i) + "/" + std::to_string(seed);
                if (c.code != DotNetSuccess || !IsString(c.ret, expected))
                    failures.Add(Where(thread, i, "Echo answered wrong"));
                break;
            }
            case 3: {
                // What case 0 set, unless the instance is new.
                IQelValue* value = nullptr;
                int32_t expected = i % 200 < 10 ? 0 : i - 3;
                if (inv->DotNetObject_GetProperty(o, U("Value").c_str(), &value) != DotNetSuccess ||
                    !IsLong(value, expected))
                    failures.Add(Where(thread, i, "get answered wrong"));
                break;
            }
            case 4: {
                CQelValue element;
                element.InitWithLong(i * 7, 0);
                int32_t index = 1 + (i / 10) % 16;
                IQelValue* back = nullptr;
                if (inv->DotNetObject_SetOneDimensionalArrayProperty(o, U("Items").c_str(), index, &element) !=
                        DotNetSuccess ||
                    inv->DotNetObject_GetOneDimensionalArrayProperty(o, U("Items").c_str(), index, &back) !=
                        DotNetSuccess ||
                    !IsLong(back, i * 7))
                    failures.Add(Where(thread, i, "element answered wrong"));
                break;
            }
            case 5: {
                Call c = Invoke(o, "Divide", {Long(1), Long(0)});
                if (c.code != DotNetDivideByZero || ObjectError(o).find("divide") == std::string::npos)
                    failures.Add(Where(thread, i, "the division by zero answered wrong") + ": " + ObjectError(o));
                break;
            }
            case 6:
            case 7: {
                Call c = Invoke(shared.counter, "Increment", {});
                if (c.code != DotNetSuccess) failures.Add(Where(thread, i, "Increment failed"));
                ++shared.increments;
                break;
            }
            case 8:
                if (unloads && i % 2000 == 8) {
                    inv->UnLoad();
                    ++shared.unloads;
                    isolated.Drop();
                }
                [[fallthrough]];
            case 9: {
                if (!isolated.Ready()) break;  // the domain went again as it was made
                Call c = Invoke(isolated.o, "Add", {Long(i), Long(1)});
                if (c.code == DotNetSuccess && IsLong(c.ret, i + 1 + isolated.seed)) {
                    ++shared.isolatedAnswers;
                } else if (c.code == DotNetFailed) {
                    isolated.Drop();
                } else {
                    failures.Add(Where(thread, i, "isolated Add answered wrong") + ": code " + std::to_string(c.code));
                }
                break;
            }
        }
    }
    isolated.Drop();
    if (o) inv->DotNetObject_Destroy(o);
}

// First in the file, so that in the plain run the library starts here: eight
// threads open it, start the runtime, load and call all at once, and end,
// the one that started the runtime among them. Those after them go on.
TEST(HostConcurrency, EightThreadsStartTheLibraryTogether) {
    constexpr int kThreads = 8;
    Watchdog watchdog("eight threads starting the library", 300);
    Failures failures;
    std::atomic<int> ready{0};
    auto firstUse = [&](int t) {
        ++ready;
        while (ready < kThreads) std::this_thread::yield();
        uint64_t a = LoadedAssembly(kCurrent);
        uint64_t o = a ? NewCounter(a, t) : 0;
        Call c = o ? Invoke(o, "Add", {Long(t), Long(1)}) : Call();
        if (!o || c.code != DotNetSuccess || !IsLong(c.ret, 2 * t + 1))
            failures.Add("thread " + std::to_string(t) + ": first use failed");
        if (o) Invoker()->DotNetObject_Destroy(o);
        if (a) Invoker()->DotNetAssembly_Destroy(a);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(firstUse, t);
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.Count(), 0) << failures.First();
    std::thread later([&] { firstUse(kThreads); });
    later.join();
    EXPECT_EQ(failures.Count(), 0) << failures.First();
}

TEST(HostConcurrency, EightThreadsMakeMixedCallsAtTheSameMoment) {
    constexpr int kThreads = 8, kCalls = 20000;
    Watchdog watchdog("eight threads calling at once", 600);
    Shared shared;
    shared.assembly = LoadedAssembly(kCurrent);
    ASSERT_NE(shared.assembly, 0u);
    shared.counter = NewCounter(shared.assembly, 0);
    ASSERT_NE(shared.counter, 0u);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(MixedCalls, t, kCalls, t == 0, std::ref(shared));
    for (auto& t : threads) t.join();

    EXPECT_EQ(shared.failures.Count(), 0) << shared.failures.First();
    // Calls through one object took turns: no increment was lost.
    IQelValue* count = nullptr;
    ASSERT_EQ(Invoker()->DotNetObject_GetProperty(shared.counter, U("Count").c_str(), &count), DotNetSuccess);
    EXPECT_TRUE(IsLong(count, shared.increments.load())) << "increments: " << shared.increments.load();
    EXPECT_EQ(shared.unloads.load(), kCalls / 2000);
    // The isolated domain was really used between the unloads.
    EXPECT_GT(shared.isolatedAnswers.load(), kThreads * kCalls / 20);

    Invoker()->DotNetObject_Destroy(shared.counter);
    Invoker()->DotNetAssembly_Destroy(shared.assembly);
}

// Slot 19 with its handle arguments and result handle.
Call InvokeWith(uint64_t o, const char* method, std::vector<IQelValue*> values, std::vector<uint64_t> handles,
                uint64_t into) {
    CQelArgumentList args;
    for (IQelValue* v : values) args.AddArgument(v);
    IQelArgumentList* out = nullptr;
    Call c;
    c.code = Invoker()->DotNetObject_InvokeMethodWithHandles(o, U(method).c_str(), &args, handles.data(),
                                                             static_cast<uint32_t>(handles.size()), &out, &c.ret, into);
    return c;
}

int32_t SeedOf(uint64_t o) {
    IQelValue* v = nullptr;
    int32_t n = -1;
    if (Invoker()->DotNetObject_GetProperty(o, U("Seed").c_str(), &v) != DotNetSuccess || !v || !v->GetLong(&n))
        return -1;
    return n;
}

// Eight threads pass the same shared counters to one another's calls, in
// both orders at once, and take results onto handles of their own, which
// move between the two domains as the calls that fill them do: the
// operations with handles (slots 19 to 23) hold several handles at a time,
// and must neither wait on each other for good nor mix up what they hold.
TEST(HostConcurrency, EightThreadsPassSharedObjectsThroughHandles) {
    constexpr int kThreads = 8, kCalls = 3000;
    Watchdog watchdog("eight threads passing objects through handles", 600);
    IDotNetFrameworkInvoker* inv = Invoker();
    uint64_t current = LoadedAssembly(kCurrent), isolated = LoadedAssembly(kIsolated);
    ASSERT_NE(current, 0u);
    ASSERT_NE(isolated, 0u);
    uint64_t a = NewCounter(current, 1), b = NewCounter(current, 2);
    uint64_t c = NewCounter(isolated, 3), d = NewCounter(isolated, 4);
    ASSERT_TRUE(a && b && c && d);
    Failures failures;
    auto work = [&](int t) {
        uint64_t own = NewCounter(current, 10 + t);
        uint64_t into = inv->DotNetObject_Create();
        uint64_t made = inv->DotNetObject_Create();
        for (int i = 0; i < kCalls && own; ++i) {
            bool forward = (t + i) % 2 == 0;
            switch (i % 6) {
                case 0: {  // a handle argument, the result onto a handle, read as a host value
                    Call r =
                        InvokeWith(forward ? a : b, "AddFrom", {new CQelValue(), Long(i)}, {forward ? b : a}, into);
                    IQelValue* v = nullptr;
                    if (r.code != DotNetSuccess || inv->DotNetObject_GetValue(into, &v) != DotNetSuccess ||
                        !IsLong(v, (forward ? 2 : 1) + i))
                        failures.Add(Where(t, i, "AddFrom onto a handle answered wrong"));
                    break;
                }
                case 1: {  // two shared handles as arguments, in either order
                    Call r = InvokeWith(own, "Larger", {new CQelValue(), new CQelValue()},
                                        {forward ? a : b, forward ? b : a}, into);
                    if (r.code != DotNetSuccess || SeedOf(into) != 2)
                        failures.Add(Where(t, i, "Larger answered wrong"));
                    break;
                }
                case 2: {  // a property onto a handle, and one set from a handle
                    if (inv->DotNetObject_SetPropertyFromHandle(own, U("Partner").c_str(), forward ? a : b) !=
                            DotNetSuccess ||
                        inv->DotNetObject_GetPropertyToHandle(own, U("Partner").c_str(), into) != DotNetSuccess ||
                        SeedOf(into) != (forward ? 1 : 2))
                        failures.Add(Where(t, i, "Partner through handles answered wrong"));
                    break;
                }
                case 3: {  // in the isolated domain: the result handle moves there
                    Call r =
                        InvokeWith(forward ? c : d, "AddFrom", {new CQelValue(), Long(i)}, {forward ? d : c}, into);
                    IQelValue* v = nullptr;
                    if (r.code != DotNetSuccess || inv->DotNetObject_GetValue(into, &v) != DotNetSuccess ||
                        !IsLong(v, (forward ? 4 : 3) + i))
                        failures.Add(Where(t, i, "isolated AddFrom answered wrong") + ": " +
                                     ObjectError(forward ? c : d));
                    break;
                }
                case 4: {  // a constructor taking a shared handle's instance
                    CQelArgumentList args;
                    args.AddArgument(new CQelValue());
                    uint64_t like = forward ? a : b;
                    if (inv->DotNetAssembly_CreateInstanceWithHandles(current, U(kCounter).c_str(), made, &args, &like,
                                                                      1) != DotNetSuccess ||
                        SeedOf(made) != (forward ? 101 : 102))
                        failures.Add(Where(t, i, "the constructor with a handle answered wrong"));
                    break;
                }
                case 5: {  // a result onto the handle the call was made on
                    uint64_t self = made;
                    Call r =
                        InvokeWith(self, "Larger", {new CQelValue(), new CQelValue()}, {self, forward ? a : b}, self);
                    if (r.code != DotNetSuccess || SeedOf(self) < 101)
                        failures.Add(Where(t, i, "Larger onto itself answered wrong"));
                    break;
                }
            }
        }
        inv->DotNetObject_Destroy(made);
        inv->DotNetObject_Destroy(into);
        if (own) inv->DotNetObject_Destroy(own);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.Count(), 0) << failures.First();
    for (uint64_t h : {a, b, c, d}) inv->DotNetObject_Destroy(h);
    inv->DotNetAssembly_Destroy(current);
    inv->DotNetAssembly_Destroy(isolated);
    inv->UnLoad();
}

// Unloads back to back while threads call into the isolated domain as fast as
// they can: every answer is right or DotNetFailed, and the domain made after
// the last unload works.
TEST(HostConcurrency, UnloadRacingCallsIntoTheIsolatedDomain) {
    constexpr int kCallers = 6, kUnloads = 15;
    Watchdog watchdog("unloads racing calls", 300);
    Failures failures;
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t) {
        callers.emplace_back([&, t] {
            IsolatedCounter isolated;
            isolated.seed = t;
            for (int i = 0; !stop; ++i) {
                if (!isolated.Ready()) continue;
                IQelValue* seen = nullptr;
                EnumDotNetErrorCode get = Invoker()->DotNetObject_GetProperty(isolated.o, U("Seed").c_str(), &seen);
                Call c = Invoke(isolated.o, "Add", {Long(i), Long(2)});
                bool ok = c.code == DotNetSuccess && IsLong(c.ret, i + 2 + t);
                if (ok && get == DotNetSuccess && IsLong(seen, t)) {
                    ++answers;
                } else if (c.code == DotNetFailed || get == DotNetFailed) {
                    isolated.Drop();
                } else {
                    failures.Add("caller " + std::to_string(t) + ": code " + std::to_string(c.code) + ", get " +
                                 std::to_string(get));
                }
            }
            isolated.Drop();
        });
    }
    // Each unload comes once the callers have answered again since the last
    // one, so that it always races calls that are under way.
    int unloads = 0;
    for (int u = 0; u < kUnloads; ++u) {
        int before = answers;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (answers < before + kCallers && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (answers < before + kCallers) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Invoker()->UnLoad();
        ++unloads;
    }
    stop = true;
    for (auto& t : callers) t.join();
    EXPECT_EQ(failures.Count(), 0) << failures.First();
    EXPECT_EQ(unloads, kUnloads) << "the callers stopped answering";

    IsolatedCounter after;
    after.seed = 5;
    ASSERT_TRUE(after.Ready());
    Call name = Invoke(after.o, "DomainName", {});
    EXPECT_TRUE(name.code == DotNetSuccess && IsString(name.ret, "CustomDomain"));
    after.Drop();
    Invoker()->UnLoad();
}

}  // namespace
