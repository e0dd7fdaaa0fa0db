// DotNetObject_Interrupt (slot 24): a call blocked in .NET code on one thread
// ends when another thread interrupts its handle, answering -10 (-13 for a
// property) with the text "The call was interrupted."; the handle stays
// usable, and with nothing running the interrupt does nothing. In both domains.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

constexpr const char* kInterrupted = "The call was interrupted.";
IQelValue* const kValueSentinel = reinterpret_cast<IQelValue*>(0x5678);

struct Blocker {
    uint64_t assembly = 0, object = 0, probe = 0;  // probe: a second instance, to watch the first wait

    explicit Blocker(int mode) {
        auto* inv = Invoker();
        assembly = inv->DotNetAssembly_Create();
        EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(assembly, U(FixturePath("Interrupts.dll")).c_str(), mode),
                  DotNetSuccess);
        for (uint64_t* h : {&object, &probe}) {
            *h = inv->DotNetObject_Create();
            CQelArgumentList none;
            EXPECT_EQ(inv->DotNetAssembly_CreateInstance(assembly, u"InterruptFixtures.Blocker", *h, &none),
                      DotNetSuccess)
                << AssemblyError(assembly);
        }
    }
    ~Blocker() {
        Invoker()->DotNetObject_Destroy(object);
        Invoker()->DotNetObject_Destroy(probe);
        Invoker()->DotNetAssembly_Destroy(assembly);
    }

    int32_t Waiting() const {
        IQelValue* v = nullptr;
        int32_t n = -1;
        if (Invoker()->DotNetObject_GetProperty(probe, u"Waiting", &v) != DotNetSuccess || !v || !v->GetLong(&n))
            return -1;
        return n;
    }
    // Waits until a call is blocked in the fixture; false after ten seconds.
    bool UntilWaiting() const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Waiting() < 1) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::string Ping() const {
        CQelArgumentList none;
        IQelArgumentList* out = nullptr;
        IQelValue* ret = nullptr;
        if (Invoker()->DotNetObject_InvokeMethod(object, u"Ping", &none, &out, &ret) != DotNetSuccess) return "failed";
        const QelChar* text = nullptr;
        return ret && ret->GetString(&text) ? Text(text) : "no text";
    }
};

class Interrupt : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(BothDomains, Interrupt, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param ? "isolated" : "current"); });

TEST_P(Interrupt, EndsABlockedMethodCallAndTheHandleStaysUsable) {
    Watchdog watchdog("an interrupted call", 120);
    Blocker b(GetParam());
    uint64_t into = Invoker()->DotNetObject_Create();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::atomic<int32_t> code{0};
        auto start = std::chrono::steady_clock::now();
        // Round 1 through slot 19 with a result handle, which the
        // interrupted call leaves as it was.
        std::thread caller([&] {
            CQelArgumentList args;
            auto* ms = new CQelValue();
            ms->InitWithLong(30000, 0);
            args.AddArgument(ms);
            IQelArgumentList* out = nullptr;
            IQelValue* ret = nullptr;
            code = round == 1 ? Invoker()->DotNetObject_InvokeMethodWithHandles(b.object, u"Block", &args, nullptr, 0,
                                                                                &out, &ret, into)
                              : Invoker()->DotNetObject_InvokeMethod(b.object, u"Block", &args, &out, &ret);
        });
        ASSERT_TRUE(b.UntilWaiting());
        Invoker()->DotNetObject_Interrupt(b.object);
        caller.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(code.load(), DotNetInvokeFailed);
        EXPECT_EQ(ObjectError(b.object), kInterrupted);
        EXPECT_EQ(b.Waiting(), 0);
        EXPECT_EQ(b.Ping(), "pong");  // the handle goes on, and so does the thread's next call
    }
    IQelValue* v = nullptr;
    EXPECT_EQ(Invoker()->DotNetObject_GetValue(into, &v), DotNetNoInstance);
    Invoker()->DotNetObject_Destroy(into);
}

// Each round on the same thread: the later ones are repeated gets, which the
// native side decides on before the crossing.
TEST_P(Interrupt, EndsABlockedPropertyGetWithThePropertyCode) {
    Watchdog watchdog("an interrupted property get", 120);
    Blocker b(GetParam());
    constexpr int kRounds = 3;
    std::atomic<int> ended{0};
    int32_t codes[kRounds] = {};
    std::string texts[kRounds];
    IQelValue* values[kRounds] = {};
    std::thread caller([&] {
        for (int round = 0; round < kRounds; ++round) {
            values[round] = kValueSentinel;
            codes[round] = Invoker()->DotNetObject_GetProperty(b.object, u"Blocked", &values[round]);
            texts[round] = ObjectError(b.object);
            ended.store(round + 1);
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(b.UntilWaiting());
        Invoker()->DotNetObject_Interrupt(b.object);
        while (ended.load() <= round) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    caller.join();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(codes[round], DotNetPropertyFailed);
        EXPECT_EQ(texts[round], kInterrupted);
        EXPECT_EQ(values[round], kValueSentinel);
    }
    EXPECT_EQ(b.Ping(), "pong");
}

TEST_P(Interrupt, WithNothingRunningDoesNothing) {
    Blocker b(GetParam());
    Invoker()->DotNetObject_Interrupt(b.object);
    // The next call is not the one interrupted: it runs to its end.
    CQelArgumentList args;
    auto* ms = new CQelValue();
    ms->InitWithLong(20, 0);
    args.AddArgument(ms);
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    EXPECT_EQ(Invoker()->DotNetObject_InvokeMethod(b.object, u"Block", &args, &out, &ret), DotNetSuccess)
        << ObjectError(b.object);
    int32_t waited = 0;
    EXPECT_TRUE(ret && ret->GetBoolean(&waited) && waited);
    EXPECT_EQ(b.Ping(), "pong");
    // Handles that name nothing, or an assembly: nothing happens either.
    Invoker()->DotNetObject_Interrupt(0);
    Invoker()->DotNetObject_Interrupt(b.assembly);
    EXPECT_EQ(b.Ping(), "pong");
}

}  // namespace
