// Host code that calls the invoker again in the middle of a call: a native
// function the .NET method calls through a pointer, or the getter of a host
// value of the test's own that the library calls while it reads the arguments.
// Whatever the nested operation enters, the outer call goes on in the domain
// it was in, and unloading the isolated domain afterwards ends nothing.
#include <functional>
#include <string>
#include <vector>

#include "ForwardingValue.h"
#include "domain_support.h"

using namespace domain_test;

namespace {

std::string ReentryPath() { return FixturePath("Reentry.dll"); }
const char* const kReentrant = "ReentryFixtures.Reentrant";

// What the host code does when it runs; the test sets it before each call.
std::function<void()> g_hostCode;

extern "C" void RunHostCode() {
    if (g_hostCode) g_hostCode();
}

// A text argument whose getter runs the host code first.
class ReenteringText : public dni_test::ForwardingValue {
public:
    explicit ReenteringText(const char* text) { Inner().InitWithString(U(text).c_str(), 0); }
    int32_t GetString(const QelChar** out) override {
        RunHostCode();
        return ForwardingValue::GetString(out);
    }
};

// The reentering call: through the function pointer, or through the getter.
std::string CallThatReenters(uint64_t o, bool throughGetter) {
    CQelArgumentList args;
    if (throughGetter) {
        args.AddArgument(new ReenteringText("x"));
        return CallText(o, "DomainAfterReading", &args);
    }
    auto* address = new CQelValue();
    address->InitWithLongLong(reinterpret_cast<int64_t>(&RunHostCode), 0);
    args.AddArgument(address);
    return CallText(o, "DomainAfterCalling", &args);
}

struct Reentry {
    const char* what;
    std::function<std::string()> run;  // what the nested operation answered
    std::string expected;
};

TEST(Reentry, TheOuterCallGoesOnInItsDomainAndTheUnloadEndsNothing) {
    auto* inv = Invoker();
    uint64_t isolatedAssembly = LoadedAssembly(kIsolated, ReentryPath());
    uint64_t isolated = NewInstance(isolatedAssembly, kReentrant);
    uint64_t currentAssembly = LoadedAssembly(kCurrent, ReentryPath());
    uint64_t current = NewInstance(currentAssembly, kReentrant);
    const std::string rootName = CallText(current, "DomainName");
    ASSERT_EQ(CallText(isolated, "DomainName"), "CustomDomain");
    ASSERT_NE(rootName, "CustomDomain");
    uint64_t idle = inv->DotNetObject_Create();

    const std::vector<Reentry> nested = {
        {"a handle made and destroyed",
         [&] {
             uint64_t a = inv->DotNetAssembly_Create();
             inv->DotNetAssembly_Destroy(a);
             return std::string(a != 0 ? "made" : "none");
         },
         "made"},
        {"the error text of another handle",
         [&] {
             const QelChar* text = reinterpret_cast<const QelChar*>(0x10);
             inv->DotNetObject_GetErrorText(idle, &text);
             return Text(text);
         },
         "<null>"},
        {"a call in the current domain", [&] { return CallText(current, "DomainName"); }, rootName},
        {"a call in the isolated domain", [&] { return CallText(isolated, "DomainName"); }, "CustomDomain"},
    };
    for (int round = 0; round < 3; ++round) {
        for (bool throughGetter : {false, true}) {
            for (const Reentry& r : nested) {
                for (uint64_t outer : {isolated, current}) {
                    std::string answered;
                    g_hostCode = [&] { answered = r.run(); };
                    const std::string where = CallThatReenters(outer, throughGetter);
                    g_hostCode = nullptr;
                    const char* way = throughGetter ? "from a getter" : "from a callback";
                    EXPECT_EQ(where, outer == isolated ? "CustomDomain" : rootName) << r.what << ", " << way;
                    EXPECT_EQ(answered, r.expected) << r.what << ", " << way;
                    // Between calls the thread is back where it started.
                    EXPECT_EQ(CallText(current, "DomainName"), rootName) << r.what << ", " << way;
                }
            }
        }
    }

    inv->UnLoad();
    EXPECT_FALSE(DomainExists());
    EXPECT_EQ(CallText(isolated, "DomainName"), "<code -1>");
    EXPECT_EQ(CallText(current, "DomainName"), rootName);
    uint64_t againAssembly = LoadedAssembly(kIsolated, ReentryPath());
    uint64_t again = NewInstance(againAssembly, kReentrant);
    EXPECT_EQ(CallText(again, "DomainName"), "CustomDomain");
    inv->UnLoad();

    for (uint64_t h : {isolated, current, idle, again}) inv->DotNetObject_Destroy(h);
    for (uint64_t h : {isolatedAssembly, currentAssembly, againAssembly}) inv->DotNetAssembly_Destroy(h);
}

}  // namespace
