// The life of proxies in the isolated domain: reachable while registered;
// ended by a replacement or by unloading the domain, with what they held;
// and what the handles and later requests answer after the unload.
#include <malloc.h>

#include <thread>

#include "domain_support.h"

using namespace domain_test;

namespace {

const QelChar* const kTextSentinel = reinterpret_cast<const QelChar*>(0x1234);
IQelValue* const kValueSentinel = reinterpret_cast<IQelValue*>(0x5678);
IQelArgumentList* const kListSentinel = reinterpret_cast<IQelArgumentList*>(0x9abc);

// Bytes of the process's native heap in use, mapped blocks included.
size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Every operation on handles whose proxies lived in an unloaded domain: a
// failure code, out-parameters untouched, nothing raised.
void ExpectDead(uint64_t deadAssembly, uint64_t deadObject, uint64_t liveAssembly, uint64_t liveObject) {
    auto* inv = Invoker();
    CQelArgumentList args;
    CQelValue value;
    value.InitWithLong(1, 0);
    QelString probe = U(ProbePath());
    QelString cls = U(kProbe);
    QelString name = U("Value");

    for (int mode : {kIsolated, kCurrent}) {
        EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(deadAssembly, probe.c_str(), mode), DotNetFailed) << mode;
    }
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(deadAssembly, cls.c_str(), liveObject, &args), DotNetFailed);
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(liveAssembly, cls.c_str(), deadObject, &args), DotNetFailed);
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(deadAssembly, cls.c_str(), deadObject, &args), DotNetFailed);

    IQelArgumentList* outList = kListSentinel;
    IQelValue* ret = kValueSentinel;
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(deadObject, U("DomainName").c_str(), &args, &outList, &ret), DotNetFailed);
    EXPECT_EQ(outList, kListSentinel);
    EXPECT_EQ(inv->DotNetObject_SetProperty(deadObject, name.c_str(), &value), DotNetFailed);
    EXPECT_EQ(inv->DotNetObject_GetProperty(deadObject, name.c_str(), &ret), DotNetFailed);
    EXPECT_EQ(inv->DotNetObject_SetOneDimensionalArrayProperty(deadObject, U("Items").c_str(), 1, &value),
              DotNetFailed);
    EXPECT_EQ(inv->DotNetObject_GetOneDimensionalArrayProperty(deadObject, U("Items").c_str(), 1, &ret), DotNetFailed);
    EXPECT_EQ(inv->DotNetObject_SetTwoDimensionalArrayProperty(deadObject, U("Grid").c_str(), 1, 1, &value),
              DotNetFailed);
    EXPECT_EQ(inv->DotNetObject_GetTwoDimensionalArrayProperty(deadObject, U("Grid").c_str(), 1, 1, &ret),
              DotNetFailed);
    EXPECT_EQ(ret, kValueSentinel);

    const QelChar* text = kTextSentinel;
    inv->DotNetAssembly_GetErrorText(deadAssembly, &text);
    inv->DotNetObject_GetErrorText(deadObject, &text);
    inv->DotNetObject_GetAssemblyPath(deadObject, &text);
    inv->DotNetObject_GetClassName(deadObject, &text);
    EXPECT_EQ(text, kTextSentinel);
}

TEST(Unload, WithoutADomainAndTwiceInARowIsHarmless) {
    auto* inv = Invoker();
    inv->UnLoad();
    inv->UnLoad();
    EXPECT_FALSE(DomainExists());
    uint64_t a = LoadedAssembly(kIsolated);
    EXPECT_TRUE(DomainExists());
    inv->UnLoad();
    EXPECT_FALSE(DomainExists());
    inv->UnLoad();
    EXPECT_FALSE(DomainExists());
    inv->DotNetAssembly_Destroy(a);
}

TEST(Unload, OldHandlesAnswerFailureAndNewRequestsGetAFreshDomain) {
    auto* inv = Invoker();
    uint64_t a = LoadedAssembly(kIsolated);
    uint64_t o = NewInstance(a);
    const std::string firstDomain = CallText(o, "DomainToken");
    // Handles of the current domain are untouched by the unload.
    uint64_t a0 = LoadedAssembly(kCurrent);
    uint64_t o0 = NewInstance(a0);
    uint64_t fresh = inv->DotNetObject_Create();

    inv->UnLoad();
    ExpectDead(a, o, a0, fresh);
    EXPECT_NE(CallText(o0, "DomainName"), "CustomDomain");
    EXPECT_NE(CallText(o0, "DomainName").rfind("<code", 0), 0u);

    // The object handle the failed creations were given is still usable.
    CQelArgumentList none;
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a0, U(kProbe).c_str(), fresh, &none), DotNetSuccess);
    EXPECT_EQ(CallText(fresh, "DomainName"), CallText(o0, "DomainName"));

    // A new request creates a new "CustomDomain".
    uint64_t a2 = LoadedAssembly(kIsolated);
    uint64_t o2 = NewInstance(a2);
    EXPECT_EQ(CallText(o2, "DomainName"), "CustomDomain");
    EXPECT_NE(CallText(o2, "DomainToken"), firstDomain);
    EXPECT_EQ(CallText(o2, "ApplicationBase"), WorkingDirectory());
    // The runtime reuses domain ids: the old handles must not reach the new domain.
    uint64_t fresh2 = inv->DotNetObject_Create();
    ExpectDead(a, o, a2, fresh2);
    EXPECT_EQ(CallText(o2, "DomainName"), "CustomDomain");

    // Destroying the dead handles drops them.
    long before = RegistryCount();
    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
    EXPECT_EQ(RegistryCount(), before - 2);
    const QelChar* text = kTextSentinel;
    inv->DotNetObject_GetClassName(o, &text);
    EXPECT_EQ(text, kTextSentinel);

    for (uint64_t h : {o0, fresh, fresh2, o2}) inv->DotNetObject_Destroy(h);
    for (uint64_t h : {a0, a2}) inv->DotNetAssembly_Destroy(h);
}

// The host calls from one thread at a time, not always the same one.
TEST(Unload, WorksFromAnotherThreadThanTheDomainWasCreatedOn) {
    auto* inv = Invoker();
    uint64_t a = 0, o = 0;
    std::thread([&] {
        a = LoadedAssembly(kIsolated);
        o = NewInstance(a);
        EXPECT_EQ(CallText(o, "DomainName"), "CustomDomain");
    }).join();
    std::thread([&] { inv->UnLoad(); }).join();
    EXPECT_FALSE(DomainExists());
    EXPECT_EQ(CallText(o, "DomainName"), "<code -1>");
    std::thread([&] {
        EXPECT_EQ(CallText(o, "DomainName"), "<code -1>");
        uint64_t a2 = LoadedAssembly(kIsolated);
        uint64_t o2 = NewInstance(a2);
        EXPECT_EQ(CallText(o2, "DomainName"), "CustomDomain");
        inv->DotNetObject_Destroy(o2);
        inv->DotNetAssembly_Destroy(a2);
    }).join();
    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
}

// Host values and text copies are native memory: the domain going does not
// free them. They stay readable after the unload, since another host thread
// may still be reading them, and go when the handle is destroyed.
TEST(Unload, TheHostValuesAndTextCopiesOfIsolatedProxiesGoWithTheirHandles) {
    auto* inv = Invoker();
    uint64_t a = LoadedAssembly(kIsolated);
    uint64_t o = NewInstance(a);
    const int32_t kChars = 4 << 20;  // 8 MB in UTF-16
    const size_t before = HeapInUse();

    CQelArgumentList textArgs;
    textArgs.AddArgument(Long(kChars));
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    ASSERT_EQ(inv->DotNetObject_InvokeMethod(o, U("Text").c_str(), &textArgs, &out, &ret), DotNetSuccess);
    // A large error text, and two copies of it handed out.
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(o, U("Fail").c_str(), &textArgs, &out, &ret), DotNetInvokeFailed);
    const QelChar* copy1 = nullptr;
    const QelChar* copy2 = nullptr;
    inv->DotNetObject_GetErrorText(o, &copy1);
    inv->DotNetObject_GetErrorText(o, &copy2);
    ASSERT_NE(copy1, nullptr);
    ASSERT_NE(copy1, copy2);
    const size_t held = HeapInUse() - before;
    ASSERT_GT(held, 3u * 2 * kChars) << "the proxy should hold three large native blocks";

    // What each block reads as: its length and its first and last letters
    // (a copy of 8 MB blocks would spoil the heap figure below).
    auto shape = [](const QelChar* t) {
        size_t n = 0;
        while (t && t[n]) ++n;
        return n == 0 ? std::string("<empty>")
                      : std::to_string(n) + static_cast<char>(t[0]) + static_cast<char>(t[n - 1]);
    };
    const std::string firstCopy = shape(copy1);
    const std::string lastCopy = shape(copy2);
    const QelChar* text = nullptr;
    ASSERT_TRUE(ret && ret->GetString(&text));
    const std::string result = shape(text);
    EXPECT_EQ(result, std::to_string(kChars) + "xx");

    inv->UnLoad();
    // A call on the dead handle fails and leaves the results as they were.
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(o, U("Text").c_str(), &textArgs, &out, &ret), DotNetFailed);
    text = nullptr;
    ASSERT_TRUE(ret && ret->GetString(&text));
    EXPECT_EQ(shape(text), result) << "the result changed at the unload";
    EXPECT_EQ(shape(copy1), firstCopy);
    EXPECT_EQ(shape(copy2), lastCopy);

    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
    const size_t after = HeapInUse();
    const size_t stillHeld = after > before ? after - before : 0;
    EXPECT_LT(stillHeld, held / 10) << "held " << held << " bytes, still " << stillHeld << " after the handles went";
}

// The same for a proxy that a replacement ends: its results go with it, across the domain boundary.
TEST(Unload, ReplacingAnIsolatedObjectProxyReleasesWhatItHeld) {
    auto* inv = Invoker();
    uint64_t a1 = LoadedAssembly(kIsolated);
    uint64_t a0 = LoadedAssembly(kCurrent);
    uint64_t o = NewInstance(a1);
    const int32_t kChars = 4 << 20;
    const size_t before = HeapInUse();
    CQelArgumentList textArgs;
    textArgs.AddArgument(Long(kChars));
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    ASSERT_EQ(inv->DotNetObject_InvokeMethod(o, U("Text").c_str(), &textArgs, &out, &ret), DotNetSuccess);
    const size_t held = HeapInUse() - before;
    ASSERT_GT(held, 2u * kChars);

    CQelArgumentList none;
    ASSERT_EQ(inv->DotNetAssembly_CreateInstance(a0, U(kProbe).c_str(), o, &none), DotNetSuccess);
    ASSERT_FALSE(Remote(o));
    const size_t after = HeapInUse();
    EXPECT_LT(after > before ? after - before : 0, held / 10);

    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a0);
    inv->DotNetAssembly_Destroy(a1);
}

TEST(Unload, IsolatedProxiesStayReachableWhileRegistered) {
    auto* inv = Invoker();
    uint64_t a = LoadedAssembly(kIsolated);
    uint64_t o = NewInstance(a);
    ASSERT_TRUE(Remote(a));
    ASSERT_TRUE(Remote(o));
    // No lease that could run out, however long the host leaves them idle.
    EXPECT_EQ(Hook("HasNoLease", a), 1);
    EXPECT_EQ(Hook("HasNoLease", o), 1);
    CallManaged("ManagedTests.DomainChecks", "CollectGarbage");
    EXPECT_EQ(CallText(o, "DomainName"), "CustomDomain");
    uint64_t o2 = NewInstance(a);
    EXPECT_EQ(CallText(o2, "DomainName"), "CustomDomain");
    for (uint64_t h : {o, o2}) inv->DotNetObject_Destroy(h);
    inv->DotNetAssembly_Destroy(a);
}

}  // namespace
