// Key issue of the handle registry, including the repeat phase that starts
// once the first pass reaches the largest key.
#include <gtest/gtest.h>

#include "ManagedRunner.h"
#include "TestSupport.h"

using namespace dni_test;

namespace {

// Checks which numbers come back as handles, with assemblies and objects drawing on one key
// sequence. Each test first sets the last issued key and the repeat flag through a managed hook,
// then creates handles and compares them with exact keys. The tests destroy what they create,
// because a key still in use would be passed over in a later repeat phase.
constexpr uint64_t kMax = UINT64_MAX;

// The registry's key counter, set through reflection (tests/managed/RegistryHooks.cs).
void SetKeyState(uint64_t lastKey, int repeat) {
    CallManaged("ManagedTests.RegistryHooks", "SetKeyState",
                {static_cast<intptr_t>(lastKey), static_cast<intptr_t>(repeat)});
}

TEST(RegistryKeys, FirstPassIssuesInOrderAndNeverReuses) {
    auto* inv = Invoker();
    SetKeyState(0, 0);
    uint64_t a = inv->DotNetAssembly_Create();
    uint64_t o = inv->DotNetObject_Create();
    inv->DotNetAssembly_Destroy(a);
    uint64_t b = inv->DotNetAssembly_Create();
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(o, 2u);
    EXPECT_EQ(b, 3u);
    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(b);
    EXPECT_EQ(CallManaged("ManagedTests.RegistryHooks", "Count"), 0);
}

// The keys show the phase: had the repeat phase begun before the maximum, the
// key after kMax - 1 would be 0; had it not begun after, the key after 1
// would be 2.
TEST(RegistryKeys, ReachingTheMaximumRestartsAtOneAndThenSkipsTwo) {
    auto* inv = Invoker();
    SetKeyState(kMax - 2, 0);
    uint64_t last = inv->DotNetAssembly_Create();
    EXPECT_EQ(last, kMax - 1);
    uint64_t first = inv->DotNetAssembly_Create();
    EXPECT_EQ(first, 1u);
    uint64_t next = inv->DotNetObject_Create();
    EXPECT_EQ(next, 3u);
    for (uint64_t h : {last, first, next}) inv->DotNetAssembly_Destroy(h), inv->DotNetObject_Destroy(h);
}

TEST(RegistryKeys, RepeatPhaseSkipsKeysInUse) {
    auto* inv = Invoker();
    SetKeyState(0, 0);
    std::vector<uint64_t> h;
    for (int i = 0; i < 6; ++i) h.push_back(inv->DotNetAssembly_Create());
    ASSERT_EQ(h.back(), 6u);
    for (int i = 0; i < 3; ++i) inv->DotNetAssembly_Destroy(h[i]);  // 4, 5, 6 stay in use
    SetKeyState(1, 1);
    EXPECT_EQ(inv->DotNetAssembly_Create(), 3u);  // probe starts two above the last key
    EXPECT_EQ(inv->DotNetAssembly_Create(), 7u);  // 5 and 6 are in use
    for (uint64_t k = 1; k <= 7; ++k) inv->DotNetAssembly_Destroy(k);
}

TEST(RegistryKeys, NoFreeKeyAnswersZeroAndTheSearchStartsOver) {
    auto* inv = Invoker();
    SetKeyState(kMax - 3, 1);
    uint64_t a = inv->DotNetAssembly_Create();
    EXPECT_EQ(a, kMax - 1);
    EXPECT_EQ(inv->DotNetObject_Create(), 0u);  // nothing below the maximum is left to probe
    uint64_t b = inv->DotNetObject_Create();
    // The search resumes as if the last key were 0, so its first probe is 0 + 2.
    EXPECT_EQ(b, 2u);
    inv->DotNetAssembly_Destroy(a);
    inv->DotNetObject_Destroy(b);
    EXPECT_EQ(CallManaged("ManagedTests.RegistryHooks", "Count"), 0);
}

// The lock each handle is held by, with sleeping waiters (tests/managed/LockChecks.cs).
TEST(RegistryLock, HandsOverToSleepersWithoutLosingAny) {
    EXPECT_EQ(RunManagedCheck("ManagedTests.LockChecks", "HandsOverToSleepersWithoutLosingAny"), "");
}

}  // namespace
