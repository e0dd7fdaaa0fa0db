// Host code that destroys the object handle whose call it runs inside: a host
// value's getter that the library calls while it reads the arguments, and a
// native function that the .NET method calls. The call answers as for a
// destroyed handle (-1, its out-parameters set to null), what it made is
// freed, and nothing is left behind however often it happens.
#include <thread>

#include "ForwardingValue.h"
#include "domain_support.h"

using namespace domain_test;

namespace {

const char* kCaller = "CallBackFixtures.Caller";
constexpr int32_t kLength = 100000;  // characters of the call's result

std::string CallerPath() { return FixturePath("HostCallBacks.dll"); }

enum class Reentry { HostGetter, NativeCallBack };

IQelValue* const kValueSentinel = reinterpret_cast<IQelValue*>(0x5678);
IQelArgumentList* const kListSentinel = reinterpret_cast<IQelArgumentList*>(0x9abc);

struct Outcome {
    int code;
    IQelArgumentList* out;
    IQelValue* ret;
};

// One call on a fresh instance that destroys its own handle on the way.
Outcome CallThatDestroysItsHandle(uint64_t assembly, Reentry how) {
    uint64_t o = NewInstance(assembly, kCaller);
    CQelArgumentList args;
    const char* method = "Text";
    if (how == Reentry::HostGetter) {
        args.AddArgument(new LongRunningFirst([o] { Invoker()->DotNetObject_Destroy(o); }, kLength));
    } else {
        method = "TextAfterDestroying";
        auto* handle = new CQelValue();
        handle->InitWithLongLong(static_cast<int64_t>(o), 0);
        args.AddArgument(handle);
        args.AddArgument(Long(kLength));
    }
    Outcome r{0, kListSentinel, kValueSentinel};
    r.code = Invoker()->DotNetObject_InvokeMethod(o, U(method).c_str(), &args, &r.out, &r.ret);
    // Gone: a second destroy and a call find nothing.
    Invoker()->DotNetObject_Destroy(o);
    EXPECT_EQ(CallText(o, "DomainName"), "<code -1>");
    return r;
}

const char* Name(Reentry how) { return how == Reentry::HostGetter ? "host getter" : "native call-back"; }

}  // namespace

// The test binary's function that the fixture calls.
extern "C" __attribute__((visibility("default"))) void dni_test_destroy_object(int64_t handle) {
    Invoker()->DotNetObject_Destroy(static_cast<uint64_t>(handle));
}

TEST(DestroyDuringTheCall, AnswersAsADestroyedHandleAndFreesTheResults) {
    uint64_t a = LoadedAssembly(kCurrent, CallerPath());
    for (Reentry how : {Reentry::HostGetter, Reentry::NativeCallBack}) {
        SCOPED_TRACE(Name(how));
        long registered = RegistryCount();
        for (int i = 0; i < 50; ++i) CallThatDestroysItsHandle(a, how);
        const long warmed = ResidentKb();
        constexpr int kCalls = 1000;
        for (int i = 0; i < kCalls; ++i) {
            Outcome r = CallThatDestroysItsHandle(a, how);
            if (i % 250 != 0) continue;
            EXPECT_EQ(r.code, DotNetFailed);
            EXPECT_EQ(r.out, nullptr);
            EXPECT_EQ(r.ret, nullptr);
        }
        const long grown = ResidentKb() - warmed;
        std::printf("%s: resident memory grew by %ld kB over %d calls\n", Name(how), grown, kCalls);
        // A result left behind costs about 390 kB: a thousand of them would
        // be hundreds of MB.
        EXPECT_LT(grown, 16 * 1024);
        EXPECT_EQ(RegistryCount(), registered);
    }
    // Other handles are untouched, and the assembly handle makes new instances.
    uint64_t o = NewInstance(a, kCaller);
    CQelArgumentList args;
    args.AddArgument(Long(3));
    EXPECT_EQ(CallText(o, "Text", &args), "xxx");
    Invoker()->DotNetObject_Destroy(o);
    Invoker()->DotNetAssembly_Destroy(a);
}

// A get repeated on the same thread is decided before it crosses into
// managed code; one whose managed code destroys the handle answers as the
// first would have.
TEST(DestroyDuringTheCall, ARepeatedGetToo) {
    uint64_t a = LoadedAssembly(kCurrent, CallerPath());
    long registered = RegistryCount();
    for (int i = 0; i < 3; ++i) {
        uint64_t o = NewInstance(a, kCaller);
        IQelValue* value = kValueSentinel;
        ASSERT_EQ(Invoker()->DotNetObject_GetProperty(o, u"DestroysVictim", &value), DotNetSuccess);
        CQelValue victim;
        victim.InitWithLongLong(static_cast<int64_t>(o), 0);
        ASSERT_EQ(Invoker()->DotNetObject_SetProperty(o, u"Victim", &victim), DotNetSuccess);
        value = kValueSentinel;
        EXPECT_EQ(Invoker()->DotNetObject_GetProperty(o, u"DestroysVictim", &value), DotNetFailed);
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(CallText(o, "DomainName"), "<code -1>");
    }
    EXPECT_EQ(RegistryCount(), registered);
    Invoker()->DotNetAssembly_Destroy(a);
}

// The same inside the isolated domain: the nested destroy leaves the rest of
// the call in that domain, and the unload afterwards finds nothing of the
// destroyed handles' calls still held.
TEST(DestroyDuringTheCall, InTheIsolatedDomainToo) {
    uint64_t a = LoadedAssembly(kIsolated, CallerPath());
    uint64_t bystander = NewInstance(a, kCaller);
    ASSERT_EQ(CallText(bystander, "DomainName"), "CustomDomain");
    for (Reentry how : {Reentry::HostGetter, Reentry::NativeCallBack}) {
        SCOPED_TRACE(Name(how));
        long registered = RegistryCount();
        for (int i = 0; i < 200; ++i) {
            Outcome r = CallThatDestroysItsHandle(a, how);
            if (i % 50 != 0) continue;
            EXPECT_EQ(r.code, DotNetFailed);
            EXPECT_EQ(r.out, nullptr);
            EXPECT_EQ(r.ret, nullptr);
        }
        EXPECT_EQ(RegistryCount(), registered);
        EXPECT_EQ(CallText(bystander, "DomainName"), "CustomDomain");
    }
    Invoker()->UnLoad();
    EXPECT_EQ(CallText(bystander, "DomainName"), "<code -1>");
    Invoker()->DotNetObject_Destroy(bystander);
    Invoker()->DotNetAssembly_Destroy(a);
}
