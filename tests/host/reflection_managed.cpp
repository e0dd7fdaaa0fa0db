// The argument matching and coercion tables, the proxies' shape and the
// plans objects share, checked inside the library's runtime (tests/managed/).
#include <gtest/gtest.h>

#include "ManagedRunner.h"
#include "TestSupport.h"

namespace {

// Each test names a managed type and one of its checks, has RunManagedCheck run it and expects an
// empty string back; any other text is printed by the failed comparison. Type and check are named
// by plain strings, so renaming one on the managed side goes unnoticed until the test runs. The
// argument checks share the type named here.
const char* const kType = "ManagedTests.ReflectionArgumentTests";

TEST(ReflectionManaged, ScalarCoercionSaturatesAndRoundsHalfToEven) {
    EXPECT_EQ(dni_test::RunManagedCheck(kType, "ScalarCoercion"), "");
}

TEST(ReflectionManaged, MatchDecisionsFollowTheTable) {
    EXPECT_EQ(dni_test::RunManagedCheck(kType, "MatchDecisions"), "");
}

TEST(ReflectionManaged, ArrayCoercionInBothDirections) {
    EXPECT_EQ(dni_test::RunManagedCheck(kType, "ArrayCoercion"), "");
}

TEST(ReflectionManaged, CoercionGroupsFollowTheHostTypeTable) {
    EXPECT_EQ(dni_test::RunManagedCheck(kType, "GroupsFollowTheHostTypeTable"), "");
}

TEST(ReflectionManaged, CompiledCoercionsGiveWhatTheRuleGives) {
    EXPECT_EQ(dni_test::RunManagedCheck(kType, "CompiledCoercionMatchesTheRule"), "");
}

TEST(ReflectionManaged, MissingMarkerResolvesAsOnTheFramework) {
    EXPECT_EQ(dni_test::RunManagedCheck(kType, "MissingMarker"), "");
}

// This check and the next belong to managed types of their own, so they pass the type name
// directly instead of kType.
TEST(ReflectionManaged, EveryOperationTheInvokerEntersOnTheObjectProxyIsVirtual) {
    EXPECT_EQ(dni_test::RunManagedCheck("ManagedTests.ProxyChecks", "EnteredOperationsAreVirtual"), "");
}

TEST(ReflectionManaged, PlansSharedByObjectsOfATypeAreFoundByTheHostsText) {
    EXPECT_EQ(dni_test::RunManagedCheck("ManagedTests.PlanTableChecks", "FoundByHostText"), "");
}

}  // namespace
