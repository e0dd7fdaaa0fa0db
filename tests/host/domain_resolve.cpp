// The resolver the domain context installs in the current domain: dependent
// assemblies found as <simple name>.dll next to the library, and nowhere else.
//
// The first test needs a process in which no isolated domain was created yet.
#include <unistd.h>

#include "domain_support.h"

using namespace domain_test;

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(Resolve, DependencyNextToTheLibraryLoadsOnceTheDomainWasCreated) {
    auto* inv = Invoker();
    ASSERT_FALSE(DomainExists()) << "run this test in a fresh process";
    // Only next to the library: not beside the host, nor beside the dependents.
    ASSERT_TRUE(Exists(LibraryDir() + "/DomainLibOnly.dll"));
    ASSERT_FALSE(Exists(FixturePath("DomainLibOnly.dll")));
    ASSERT_FALSE(Exists(std::string(DNI_BIN_DIR) + "/DomainLibOnly.dll"));

    // Before: the runtime does not find it.
    uint64_t a1 = LoadedAssembly(kCurrent, FixturePath("DomainNeedsLib.dll"));
    uint64_t o1 = NewInstance(a1, "DomainFixtures.NeedsLib");
    EXPECT_EQ(CallText(o1, "Use", "x"), "<code -10>");
    EXPECT_NE(ObjectError(o1).find("DomainLibOnly"), std::string::npos) << ObjectError(o1);

    uint64_t isolated = LoadedAssembly(kIsolated);
    ASSERT_TRUE(DomainExists());

    // After: an assembly in the current domain with the same dependency.
    uint64_t a2 = LoadedAssembly(kCurrent, FixturePath("DomainNeedsLibToo.dll"));
    uint64_t o2 = NewInstance(a2, "DomainFixtures.NeedsLibToo");
    EXPECT_EQ(CallText(o2, "Use", "x"), "lib:x") << ObjectError(o2);

    // The resolver stays after the unload.
    inv->UnLoad();
    uint64_t a3 = LoadedAssembly(kCurrent);
    uint64_t probe = NewInstance(a3);
    EXPECT_EQ(CallText(probe, "LoadByName", "DomainLibOnly, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"),
              LibraryDir() + "/DomainLibOnly.dll");

    for (uint64_t o : {o1, o2, probe}) inv->DotNetObject_Destroy(o);
    for (uint64_t a : {a1, a2, a3, isolated}) inv->DotNetAssembly_Destroy(a);
}

// Names that would lead the resolver to fixtures/DomainOutside.dll, outside
// the library's directory, if it took them as paths.
TEST(Resolve, DisplayNamesThatLeaveTheLibraryDirectoryAreRefused) {
    auto* inv = Invoker();
    uint64_t isolated = LoadedAssembly(kIsolated);
    uint64_t a = LoadedAssembly(kCurrent);
    uint64_t o = NewInstance(a);
    ASSERT_TRUE(Exists(FixturePath("DomainOutside.dll")));

    const std::string outside = FixturePath("DomainOutside");
    for (const std::string& name : {
             std::string("../fixtures/DomainOutside"),
             std::string("../fixtures/DomainOutside, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"),
             std::string("./../fixtures/DomainOutside"),
             outside,
             outside + ", Version=0.0.0.0",
         }) {
        EXPECT_EQ(CallText(o, "LoadByName", name), "FileNotFoundException") << name;
    }
    // The resolver is there: a plain name is found next to the library.
    EXPECT_EQ(CallText(o, "LoadByName", "DomainLibOnly"), LibraryDir() + "/DomainLibOnly.dll");

    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
    inv->DotNetAssembly_Destroy(isolated);
}

TEST(Resolve, SimpleNamesAreAcceptedOnlyAsPlainFileNames) {
    EXPECT_EQ(RunManagedCheck("ManagedTests.DomainChecks", "FileNames"), "");
}

// Listed more than once, the resolver would run once per listing for every
// assembly the runtime cannot find.
TEST(Resolve, ResolverIsListedOnceHoweverManyDomainsComeAndGo) {
    auto* inv = Invoker();
    for (int i = 0; i < 5; ++i) {
        uint64_t a = LoadedAssembly(kIsolated);
        ASSERT_TRUE(DomainExists());
        inv->DotNetAssembly_Destroy(a);
        inv->UnLoad();
    }
    EXPECT_EQ(CallManaged("ManagedTests.DomainChecks", "ResolverListings"), 1);
}

}  // namespace
