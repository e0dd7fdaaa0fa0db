// Start-up that cannot find the managed assembly must not crash the host: the
// invoker still answers, with failure codes, and one line on standard error
// says why.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"

using namespace dni_test;
using namespace DotNetFrameworkInvokerNS;
namespace fs = std::filesystem;

TEST(RuntimeStartup, MissingManagedAssemblyGivesAnInvokerThatAnswersFailure) {
    // A copy of the library in a directory without DotNetFrameworkInvoker.dll.
    fs::path dir = fs::temp_directory_path() / ("dni-startup-" + std::to_string(getpid()));
    // The process id in the directory name keeps test processes running at the same time from
    // sharing a copy.
    fs::create_directories(dir);
    fs::path copy = dir / "libdotnetinvoker.so";
    fs::copy_file(fs::path(LibraryDir()) / "libdotnetinvoker.so", copy, fs::copy_options::overwrite_existing);

    // RTLD_NOW resolves every function here, so a missing one fails with dlerror's text instead of
    // at a later call.
    void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using Create = IDotNetFrameworkInvoker* (*)();
    auto create = reinterpret_cast<Create>(dlsym(lib, "CreateDotNetInvoker"));
    ASSERT_NE(create, nullptr);
    // The capture spans creation and the first operation, so the line counts whichever of them
    // writes it; comparing the whole text also rejects a second line.
    testing::internal::CaptureStderr();
    IDotNetFrameworkInvoker* inv = create();
    EXPECT_EQ(inv->DotNetAssembly_Create(), 0u);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "dotnetinvoker: DotNetFrameworkInvoker.dll was not found next to the library; the runtime was not "
              "started\n");
    ASSERT_NE(inv, nullptr);
    // Asking again after the failed start must give the same pointer.
    EXPECT_EQ(inv, create());

    EXPECT_EQ(inv->DotNetAssembly_Create(), 0u);
    EXPECT_EQ(inv->DotNetObject_Create(), 0u);
    // Both creates returned 0, so handle 1 was never issued.
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(1, U("x.dll").c_str(), 0), DotNetFailed);
    DotNetNS::CQelArgumentList args;
    DotNetNS::IQelArgumentList* out = nullptr;
    DotNetNS::IQelValue* ret = nullptr;
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(1, U("M").c_str(), &args, &out, &ret), DotNetFailed);
    // The marker is only compared, never read through; starting from null would hide a call that
    // stores null.
    const QelChar* text = reinterpret_cast<const QelChar*>(0x10);
    inv->DotNetAssembly_GetErrorText(1, &text);
    EXPECT_EQ(text, reinterpret_cast<const QelChar*>(0x10));
    // These return nothing to check; getting past them without a crash is the test.
    inv->UnLoad();
    inv->DotNetAssembly_Destroy(1);
    fs::remove_all(dir);
}
