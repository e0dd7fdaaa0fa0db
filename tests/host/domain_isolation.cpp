// Proxies moved into the isolated domain "CustomDomain" and back, as loads and
// instance creations ask for another domain mode, and instances there used
// through every operation.
#include <sys/stat.h>

#include <cstdlib>

#include "domain_support.h"

using namespace domain_test;

namespace {

const std::string kMissing = "/nonexistent/Missing.dll";

int Load(uint64_t a, const std::string& path, int mode) {
    return Invoker()->DotNetAssembly_LoadWithNETFramework(a, U(path).c_str(), mode);
}

int Create(uint64_t a, uint64_t o, const char* cls = kProbe) {
    CQelArgumentList none;
    return Invoker()->DotNetAssembly_CreateInstance(a, U(cls).c_str(), o, &none);
}

// The friendly name of the domain the invoker runs in, as an instance there sees it.
std::string CurrentDomainName() {
    uint64_t a = LoadedAssembly(kCurrent);
    uint64_t o = NewInstance(a);
    std::string name = CallText(o, "DomainName");
    Invoker()->DotNetObject_Destroy(o);
    Invoker()->DotNetAssembly_Destroy(a);
    return name;
}

TEST(IsolatedDomain, SetupCopyKeepsEveryMemberThisRuntimeHas) {
    EXPECT_EQ(RunManagedCheck("ManagedTests.DomainChecks", "SetupCopy"), "");
}

TEST(IsolatedDomain, LoadsReplaceTheAssemblyProxyOnlyWhenTheModeChanges) {
    auto* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    Remember(a);
    EXPECT_FALSE(Remote(a));

    // Mode 1 on a fresh handle: a new proxy, living in the isolated domain,
    // whose application base is the working directory.
    ASSERT_EQ(Load(a, ProbePath(), kIsolated), DotNetSuccess) << AssemblyError(a);
    EXPECT_FALSE(SameProxy(a));
    EXPECT_TRUE(Remote(a));
    uint64_t o1 = NewInstance(a);
    EXPECT_TRUE(Remote(o1));
    EXPECT_EQ(CallText(o1, "DomainName"), "CustomDomain");
    EXPECT_EQ(CallText(o1, "ApplicationBase"), WorkingDirectory());
    EXPECT_NE(CallText(o1, "DomainName"), CurrentDomainName());

    // Mode 1 again: the same proxy, still holding the assembly even though
    // this load failed.
    Remember(a);
    EXPECT_EQ(Load(a, kMissing, kIsolated), DotNetAssemblyNotFound);
    EXPECT_TRUE(SameProxy(a));
    uint64_t o2 = NewInstance(a);
    EXPECT_EQ(CallText(o2, "DomainToken"), CallText(o1, "DomainToken")) << "the domain is reused";

    // Another nonzero value is another mode: replaced, in the same domain.
    ASSERT_EQ(Load(a, ProbePath(), 2), DotNetSuccess);
    EXPECT_FALSE(SameProxy(a));
    EXPECT_TRUE(Remote(a));
    uint64_t o3 = NewInstance(a);
    EXPECT_EQ(CallText(o3, "DomainToken"), CallText(o1, "DomainToken"));

    // Mode 0 afterwards: replaced once more, in the current domain, and the
    // assembly loaded before is forgotten.
    Remember(a);
    EXPECT_EQ(Load(a, kMissing, kCurrent), DotNetAssemblyNotFound);
    EXPECT_FALSE(SameProxy(a));
    EXPECT_FALSE(Remote(a));
    uint64_t o4 = inv->DotNetObject_Create();
    EXPECT_EQ(Create(a, o4), DotNetAssemblyNotFound);

    // Instances made earlier hold themselves.
    EXPECT_EQ(CallText(o1, "DomainName"), "CustomDomain");

    for (uint64_t o : {o1, o2, o3, o4}) inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
}

TEST(IsolatedDomain, ObjectHandleMovesToTheModeOfTheAssemblyHandle) {
    auto* inv = Invoker();
    uint64_t a0 = LoadedAssembly(kCurrent);
    uint64_t a1 = LoadedAssembly(kIsolated);
    const std::string current = CurrentDomainName();

    uint64_t o = NewInstance(a0);
    EXPECT_FALSE(Remote(o));
    EXPECT_EQ(CallText(o, "DomainName"), current);

    // Mode 0 object, mode 1 assembly: the object proxy is replaced, and the
    // instance goes with it into the isolated domain.
    Remember(o);
    ASSERT_EQ(Create(a1, o), DotNetSuccess) << AssemblyError(a1);
    EXPECT_FALSE(SameProxy(o));
    EXPECT_TRUE(Remote(o));
    EXPECT_EQ(CallText(o, "DomainName"), "CustomDomain");

    // The same mode again: no replacement.
    Remember(o);
    ASSERT_EQ(Create(a1, o), DotNetSuccess);
    EXPECT_TRUE(SameProxy(o));

    // And back to the current domain.
    ASSERT_EQ(Create(a0, o), DotNetSuccess);
    EXPECT_FALSE(SameProxy(o));
    EXPECT_FALSE(Remote(o));
    EXPECT_EQ(CallText(o, "DomainName"), current);

    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a0);
    inv->DotNetAssembly_Destroy(a1);
}

TEST(IsolatedDomain, EveryOperationWorksOnAnIsolatedInstance) {
    auto* inv = Invoker();
    uint64_t a = LoadedAssembly(kIsolated);

    // Failed creation: error text on the assembly handle, none on the object.
    uint64_t o = inv->DotNetObject_Create();
    EXPECT_EQ(Create(a, o, "DomainFixtures.NoSuchClass"), DotNetClassNotFound);
    EXPECT_NE(AssemblyError(a), "<null>");
    EXPECT_EQ(ObjectError(o), "<null>");

    // Constructor arguments; the class name matched ignoring case and kept as passed.
    CQelArgumentList ctor;
    ctor.AddArgument(Long(10));
    ASSERT_EQ(inv->DotNetAssembly_CreateInstance(a, U("domainfixtures.PROBE").c_str(), o, &ctor), DotNetSuccess)
        << AssemblyError(a);
    EXPECT_EQ(AssemblyError(a), "<null>");
    EXPECT_TRUE(Remote(o));
    const QelChar* text = nullptr;
    inv->DotNetObject_GetClassName(o, &text);
    EXPECT_EQ(Text(text), "domainfixtures.PROBE");
    text = nullptr;
    inv->DotNetObject_GetAssemblyPath(o, &text);
    EXPECT_EQ(Text(text), ProbePath());

    // A method with a by-reference argument: return value and the argument after the call.
    CQelArgumentList in;
    in.AddArgument(Long(5));
    in.AddArgument(Long(7, 1));
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    ASSERT_EQ(inv->DotNetObject_InvokeMethod(o, U("AddTwice").c_str(), &in, &out, &ret), DotNetSuccess)
        << ObjectError(o);
    int32_t n = 0;
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(ret->GetLong(&n), 1);
    EXPECT_EQ(n, 15);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetCount(), 2);
    EXPECT_EQ(out->GetArgument(1)->GetLong(&n), 1);
    EXPECT_EQ(n, 14);

    // A failing call: its code, and its error text on the object handle.
    CQelArgumentList div;
    div.AddArgument(Long(1));
    div.AddArgument(Long(0));
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(o, U("Divide").c_str(), &div, &out, &ret), DotNetDivideByZero);
    EXPECT_NE(ObjectError(o), "<null>");
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(o, U("NoSuchMethod").c_str(), &div, &out, &ret), DotNetMethodNotFound);

    // Scalar property.
    CQelValue v42;
    v42.InitWithLong(42, 0);
    EXPECT_EQ(inv->DotNetObject_SetProperty(o, U("Value").c_str(), &v42), DotNetSuccess) << ObjectError(o);
    EXPECT_EQ(ObjectError(o), "<null>");
    ret = nullptr;
    ASSERT_EQ(inv->DotNetObject_GetProperty(o, U("value").c_str(), &ret), DotNetSuccess);
    n = 0;
    EXPECT_EQ(ret->GetLong(&n), 1);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(inv->DotNetObject_GetProperty(o, U("NoSuchProperty").c_str(), &ret), DotNetPropertyNotFound);

    // Array elements, one-based.
    CQelValue v9;
    v9.InitWithLong(9, 0);
    EXPECT_EQ(inv->DotNetObject_SetOneDimensionalArrayProperty(o, U("Items").c_str(), 2, &v9), DotNetSuccess)
        << ObjectError(o);
    ret = nullptr;
    ASSERT_EQ(inv->DotNetObject_GetOneDimensionalArrayProperty(o, U("Items").c_str(), 2, &ret), DotNetSuccess);
    n = 0;
    EXPECT_EQ(ret->GetLong(&n), 1);
    EXPECT_EQ(n, 9);
    CQelValue v8;
    v8.InitWithLong(8, 0);
    EXPECT_EQ(inv->DotNetObject_SetTwoDimensionalArrayProperty(o, U("Grid").c_str(), 2, 3, &v8), DotNetSuccess)
        << ObjectError(o);
    ret = nullptr;
    ASSERT_EQ(inv->DotNetObject_GetTwoDimensionalArrayProperty(o, U("Grid").c_str(), 2, 3, &ret), DotNetSuccess);
    n = 0;
    EXPECT_EQ(ret->GetLong(&n), 1);
    EXPECT_EQ(n, 8);
    ret = nullptr;
    EXPECT_EQ(inv->DotNetObject_GetTwoDimensionalArrayProperty(o, U("Grid").c_str(), 1, 1, &ret), DotNetSuccess);

    // The whole array through the scalar property operations.
    ret = nullptr;
    ASSERT_EQ(inv->DotNetObject_GetProperty(o, U("Items").c_str(), &ret), DotNetSuccess) << ObjectError(o);
    EXPECT_EQ(ret->GetArrayCount(), 3u);

    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
}

// A working directory that no longer exists: the isolated domain's
// application base cannot be had, so the domain is not created, and a load
// that asked for it says so instead of loading into the current domain.
TEST(IsolatedDomain, ALoadFailsWhenTheDomainCannotBeCreated) {
    auto* inv = Invoker();
    inv->UnLoad();
    ASSERT_FALSE(DomainExists());
    const std::string saved = WorkingDirectory();
    char dir[] = "/tmp/domain_fallback_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    ASSERT_EQ(rmdir(dir), 0);

    uint64_t a = inv->DotNetAssembly_Create();
    Remember(a);
    int loaded = Load(a, ProbePath(), kIsolated);
    std::string text = AssemblyError(a);
    bool domainCreated = DomainExists();
    bool sameProxy = SameProxy(a);
    ASSERT_EQ(chdir(saved.c_str()), 0);

    EXPECT_EQ(loaded, DotNetAssemblyLoadFailed);
    EXPECT_EQ(text.rfind("The isolated domain \"CustomDomain\" could not be created: ", 0), 0u) << text;
    EXPECT_FALSE(domainCreated);
    EXPECT_TRUE(sameProxy);
    EXPECT_FALSE(Remote(a));

    // Once the domain can be had, the same handle gets it.
    EXPECT_EQ(Load(a, ProbePath(), kIsolated), DotNetSuccess) << AssemblyError(a);
    EXPECT_TRUE(Remote(a));
    EXPECT_TRUE(DomainExists());
    EXPECT_EQ(AssemblyError(a), "<null>");
    inv->DotNetAssembly_Destroy(a);
}

// A proxy that cannot be made inside the domain is reported the same way.
TEST(IsolatedDomain, AProxyThatCannotBeMadeThereIsReported) {
    EXPECT_EQ(RunManagedCheck("ManagedTests.DomainChecks", "IsolatedProxyFailureIsReported"), "");
}

}  // namespace
