// main() of the host tests. The library is opened as a host runtime opens a
// plug-in (dlopen with RTLD_NOW | RTLD_LOCAL); with --dlopen-global it is
// opened with RTLD_NOW | RTLD_GLOBAL instead, as a host that shares its
// plug-ins' symbols does. With --no-fast-path the whole run goes through the
// plain path (MethodBase.Invoke, no remembered look-ups, no typed bulk
// copies), so that the same assertions show both paths give the same results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "ManagedRunner.h"
#include "PluginLoader.h"

namespace {

bool HasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Before anything opens the library: the flags apply to its first opening.
    if (HasFlag(argc, argv, "--dlopen-global")) {
        if (!dni_test::OpenPluginGlobally()) {
            std::fprintf(stderr, "the library was opened before --dlopen-global could apply\n");
            return 2;
        }
        std::printf("library opened with RTLD_GLOBAL\n");
    }
    if (HasFlag(argc, argv, "--no-fast-path")) {
        if (dni_test::CallManaged("ManagedTests.FastPathHooks", "Disable") != 1) {
            std::fprintf(stderr, "the fast path could not be turned off\n");
            return 2;
        }
        std::printf("fast path off\n");
    }
    return RUN_ALL_TESTS();
}
