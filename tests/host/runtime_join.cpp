// A host that runs the managed runtime itself: the library joins it instead of
// starting a second one.
#include <gtest/gtest.h>
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>

#include <cstdlib>

#include "TestSupport.h"

using namespace dni_test;
using namespace DotNetFrameworkInvokerNS;

TEST(RuntimeJoin, UsesTheRuntimeTheProcessAlreadyRuns) {
    MonoDomain* own = mono_jit_init_version("host-of-its-own", "v4.0.30319");
    ASSERT_NE(own, nullptr);
    // A setting the runtime could not start under, made after it started,
    // is none of the library's business when it joins.
    setenv("MONO_THREADS_SUSPEND", "", 1);
    auto* inv = Invoker();
    unsetenv("MONO_THREADS_SUSPEND");
    uint64_t a = inv->DotNetAssembly_Create();
    EXPECT_NE(a, 0u);
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(MonoAssemblyPath("System.dll")).c_str(), 0), DotNetSuccess);
    EXPECT_EQ(mono_get_root_domain(), own);
    inv->DotNetAssembly_Destroy(a);
}
