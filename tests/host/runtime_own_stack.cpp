// Callers on a stack of their own, as an FFI that runs foreign calls on a
// stack it allocated does: the thread switches to a malloc'd stack
// (makecontext/swapcontext) and calls the invoker from there. The first test
// makes the process's first CreateDotNetInvoker from such a stack, so that the
// runtime is started by it; the others add threads that call at once while
// collections run, host code called back during such an operation, and
// threads that come and go. The main thread calls from stacks of its own
// only: a thread the runtime knows must not be on another stack while a
// collection runs (runtime/CallerStack.h).
#include <gtest/gtest.h>

#include <dirent.h>
#include <ucontext.h>

#include <atomic>
#include <cstdlib>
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
using namespace DotNetFrameworkInvokerNS;
using DotNetNS::CQelArgumentList;
using DotNetNS::CQelValue;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

constexpr int32_t kCurrent = 0, kIsolated = 1;

// Runs work on a stack of its own, allocated here, and comes back to the
// thread's own stack when it ends.
class OwnStack {
public:
    explicit OwnStack(size_t bytes = 512 * 1024) : m_bytes(bytes), m_stack(static_cast<char*>(std::malloc(bytes))) {}
    ~OwnStack() { std::free(m_stack); }

    void Run(const std::function<void()>& work) {
        ucontext_t back;
        ucontext_t own;
        getcontext(&own);
        own.uc_stack.ss_sp = m_stack;
        own.uc_stack.ss_size = m_bytes;
        own.uc_link = &back;
        t_work = &work;
        makecontext(&own, &OwnStack::Trampoline, 0);
        swapcontext(&back, &own);
    }

    // Whether the caller's stack lies in this one.
    bool Holds(const void* address) const {
        auto p = static_cast<const char*>(address);
        return p >= m_stack && p < m_stack + m_bytes;
    }

private:
    static void Trampoline() { (*t_work)(); }
    static thread_local const std::function<void()>* t_work;
    size_t m_bytes;
    char* m_stack;
};
thread_local const std::function<void()>* OwnStack::t_work = nullptr;

void OnOwnStack(const std::function<void()>& work) {
    OwnStack stack;
    stack.Run([&] {
        int local = 0;
        ASSERT_TRUE(stack.Holds(&local)) << "the work did not run on its own stack";
        work();
    });
}

CQelValue* Long(int32_t n, int32_t byRef = 0) {
    auto* v = new CQelValue();
    v->InitWithLong(n, byRef);
    return v;
}

std::string TextOf(IQelValue* v) {
    const QelChar* t = nullptr;
    return v && v->GetString(&t) ? Text(t) : std::string("<no text>");
}

int32_t LongOf(IQelValue* v) {
    int32_t n = -999;
    if (v) v->GetLong(&n);
    return n;
}

// Every kind of operation on one fresh assembly and object in one domain:
// load (and a failed load's error text), create, methods with results and a
// by-reference argument, an exception's error text, scalar and element
// properties, path and class name, destroy. Failures name the operation.
void EveryOperation(int32_t mode, const std::string& who) {
    auto* inv = Invoker();
    SCOPED_TRACE(who + (mode ? " isolated" : " current"));
    uint64_t a = inv->DotNetAssembly_Create();
    uint64_t o = inv->DotNetObject_Create();
    ASSERT_NE(a, 0u);
    ASSERT_NE(o, 0u);

    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("NoSuchFile.dll")).c_str(), mode),
              DotNetAssemblyNotFound);
    EXPECT_NE(AssemblyError(a), "<null>");
    ASSERT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("DomainProbe.dll")).c_str(), mode),
              DotNetSuccess)
        << AssemblyError(a);
    CQelArgumentList start;
    start.AddArgument(Long(100));
    ASSERT_EQ(inv->DotNetAssembly_CreateInstance(a, U("DomainFixtures.Probe").c_str(), o, &start), DotNetSuccess)
        << AssemblyError(a);

    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    CQelArgumentList none;
    ASSERT_EQ(inv->DotNetObject_InvokeMethod(o, U("DomainName").c_str(), &none, &out, &ret), DotNetSuccess)
        << ObjectError(o);
    if (mode == kIsolated)
        EXPECT_EQ(TextOf(ret), "CustomDomain");
    else
        EXPECT_NE(TextOf(ret), "CustomDomain");

    CQelArgumentList add;
    add.AddArgument(Long(5));
    add.AddArgument(Long(21, 1));
    ASSERT_EQ(inv->DotNetObject_InvokeMethod(o, U("AddTwice").c_str(), &add, &out, &ret), DotNetSuccess)
        << ObjectError(o);
    EXPECT_EQ(LongOf(ret), 105);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetCount(), 2u);
    EXPECT_EQ(LongOf(out->GetArgument(1)), 42) << "the by-reference argument comes back doubled";

    CQelArgumentList divide;
    divide.AddArgument(Long(1));
    divide.AddArgument(Long(0));
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(o, U("Divide").c_str(), &divide, &out, &ret), DotNetDivideByZero);
    EXPECT_NE(ObjectError(o).find("zero"), std::string::npos) << ObjectError(o);

    std::unique_ptr<CQelValue> seven(Long(7));
    EXPECT_EQ(inv->DotNetObject_SetProperty(o, U("Value").c_str(), seven.get()), DotNetSuccess) << ObjectError(o);
    ret = nullptr;
    EXPECT_EQ(inv->DotNetObject_GetProperty(o, U("Value").c_str(), &ret), DotNetSuccess) << ObjectError(o);
    EXPECT_EQ(LongOf(ret), 7);
    EXPECT_EQ(ObjectError(o), "<null>") << "a success clears the error text";

    std::unique_ptr<CQelValue> eight(Long(8)), nine(Long(9));
    EXPECT_EQ(inv->DotNetObject_SetOneDimensionalArrayProperty(o, U("Items").c_str(), 2, eight.get()), DotNetSuccess)
        << ObjectError(o);
    ret = nullptr;
    EXPECT_EQ(inv->DotNetObject_GetOneDimensionalArrayProperty(o, U("Items").c_str(), 2, &ret), DotNetSuccess)
        << ObjectError(o);
    EXPECT_EQ(LongOf(ret), 8);
    EXPECT_EQ(inv->DotNetObject_SetTwoDimensionalArrayProperty(o, U("Grid").c_str(), 2, 3, nine.get()), DotNetSuccess)
        << ObjectError(o);
    ret = nullptr;
    EXPECT_EQ(inv->DotNetObject_GetTwoDimensionalArrayProperty(o, U("Grid").c_str(), 2, 3, &ret), DotNetSuccess)
        << ObjectError(o);
    EXPECT_EQ(LongOf(ret), 9);

    const QelChar* path = nullptr;
    const QelChar* name = nullptr;
    inv->DotNetObject_GetAssemblyPath(o, &path);
    inv->DotNetObject_GetClassName(o, &name);
    EXPECT_NE(Text(path).find("DomainProbe.dll"), std::string::npos) << Text(path);
    EXPECT_EQ(Text(name), "DomainFixtures.Probe");

    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
    CQelArgumentList again;
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(o, U("DomainName").c_str(), &again, &out, &ret), DotNetFailed)
        << "a destroyed handle is unknown";
}

int ThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        closedir(tasks);
    }
    return count;
}

// Runs first: the process's first CreateDotNetInvoker comes from a stack of
// the caller's own, and with it the runtime's start.
TEST(OwnStack, FirstCallStartsTheRuntimeAndEveryOperationWorks) {
    Watchdog watchdog("the first calls from a stack of the caller's own", 120);
    OnOwnStack([] {
        IDotNetFrameworkInvoker* first = Invoker();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Invoker(), first);
        uint64_t probe = first->DotNetObject_Create();
        EXPECT_NE(probe, 0u) << "the runtime did not start";
        first->DotNetObject_Destroy(probe);
        EveryOperation(kCurrent, "own stack");
        EveryOperation(kIsolated, "own stack");
        Invoker()->UnLoad();
    });
}

// Threads on stacks of their own and threads on their own stacks call at once,
// in both domains, while another thread, on a stack of its own, collects.
TEST(OwnStack, ThreadsOnStacksOfTheirOwnAndOnTheirOwnCallAtOnce) {
    Watchdog watchdog("threads calling at once from stacks of their own", 300);
    uint64_t a = 0, collector = 0;
    OnOwnStack([&] {
        auto* inv = Invoker();
        a = inv->DotNetAssembly_Create();
        collector = inv->DotNetObject_Create();
        ASSERT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("HostThreads.dll")).c_str(), kCurrent),
                  DotNetSuccess);
        CQelArgumentList none;
        ASSERT_EQ(inv->DotNetAssembly_CreateInstance(a, U("HostThreadFixtures.Worker").c_str(), collector, &none),
                  DotNetSuccess);
    });
    std::atomic<bool> done{false};
    std::atomic<int> collections{0};
    std::thread collecting([&] {
        while (!done) {
            OnOwnStack([&] {
                CQelArgumentList args;
                IQelArgumentList* out = nullptr;
                IQelValue* ret = nullptr;
                EXPECT_EQ(Invoker()->DotNetObject_InvokeMethod(collector, U("Collect").c_str(), &args, &out, &ret),
                          DotNetSuccess);
            });
            ++collections;
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t] {
            bool ownStack = t % 2 == 0;
            for (int round = 0; round < 24; ++round) {
                int32_t mode = round % 2 ? kIsolated : kCurrent;
                std::string who = std::to_string(t) + " round " + std::to_string(round);
                if (ownStack)
                    OnOwnStack([&] { EveryOperation(mode, "own stack " + who); });
                else
                    EveryOperation(mode, "thread's stack " + who);
            }
        });
    for (auto& thread : threads) thread.join();
    done = true;
    collecting.join();
    EXPECT_GT(collections.load(), 0);
    OnOwnStack([&] {
        Invoker()->DotNetObject_Destroy(collector);
        Invoker()->DotNetAssembly_Destroy(a);
    });
}

// A host long whose getter calls the invoker while the library reads it.
// During an operation called from a stack of the caller's own, it runs on the
// library's thread, which calls on directly.
struct ReenteringLong : ForwardingValue {
    int calls = 0;
    int32_t GetLong(int32_t* out) override {
        ++calls;
        auto* inv = Invoker();
        uint64_t a = inv->DotNetAssembly_Create();
        EXPECT_NE(a, 0u);
        const QelChar* text = reinterpret_cast<const QelChar*>(this);
        inv->DotNetAssembly_GetErrorText(a, &text);
        EXPECT_EQ(text, nullptr) << "a fresh handle has no error text";
        inv->DotNetAssembly_Destroy(a);
        return ForwardingValue::GetLong(out);
    }
};

TEST(OwnStack, HostCodeCalledBackMayCallTheInvokerAgain) {
    Watchdog watchdog("host code calling the invoker during an operation from a stack of its own", 120);
    OnOwnStack([] {
        auto* inv = Invoker();
        for (int round = 0; round < 2; ++round) {
            uint64_t a = inv->DotNetAssembly_Create();
            uint64_t o = inv->DotNetObject_Create();
            ASSERT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("DomainProbe.dll")).c_str(), kCurrent),
                      DotNetSuccess);
            CQelArgumentList none;
            ASSERT_EQ(inv->DotNetAssembly_CreateInstance(a, U("DomainFixtures.Probe").c_str(), o, &none),
                      DotNetSuccess);
            auto* reentering = new ReenteringLong();
            reentering->Inner().InitWithLong(3, 0);
            CQelArgumentList args;
            args.AddArgument(reentering);
            IQelArgumentList* out = nullptr;
            IQelValue* ret = nullptr;
            EXPECT_EQ(inv->DotNetObject_InvokeMethod(o, U("Text").c_str(), &args, &out, &ret), DotNetSuccess)
                << ObjectError(o);
            EXPECT_EQ(TextOf(ret), "xxx");
            EXPECT_GE(reentering->calls, 1);
            inv->DotNetObject_Destroy(o);
            inv->DotNetAssembly_Destroy(a);
        }
    });
}

TEST(OwnStack, ThreadsThatComeAndGoLeaveNoThreadBehind) {
    Watchdog watchdog("short-lived threads calling from stacks of their own", 120);
    auto call = [] {
        OnOwnStack([] {
            uint64_t o = Invoker()->DotNetObject_Create();
            EXPECT_NE(o, 0u);
            Invoker()->DotNetObject_Destroy(o);
        });
    };
    std::thread(call).join();
    int before = ThreadCount();
    for (int i = 0; i < 30; ++i) std::thread(call).join();
    // A thread the library started for a caller ends soon after the caller.
    int after = ThreadCount();
    for (int wait = 0; wait < 100 && after > before; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        after = ThreadCount();
    }
    EXPECT_LE(after, before) << "threads left behind by callers that ended";
}

}  // namespace
