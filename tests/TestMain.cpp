// main() of the host tests. With --no-fast-path the whole run goes through
// the plain path (MethodBase.Invoke, no remembered look-ups, no typed bulk
// copies), so that the same assertions show both paths give the same results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "ManagedRunner.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-fast-path") != 0) continue;
        if (dni_test::CallManaged("ManagedTests.FastPathHooks", "Disable") != 1) {
            std::fprintf(stderr, "the fast path could not be turned off\n");
            return 2;
        }
        std::printf("fast path off\n");
    }
    return RUN_ALL_TESTS();
}
