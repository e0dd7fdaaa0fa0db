// Runs the managed checks of the value model, the .NET-to-host conversions
// and the mended runtime services inside the library's runtime.
#include <gtest/gtest.h>

#include "ManagedRunner.h"

namespace {

// Both names are plain strings resolved at run time, so the compiler does not notice when a
// managed type or method is renamed.
struct Check {
    const char* type;
    const char* method;
};

class ConvertManaged : public ::testing::TestWithParam<Check> {};

TEST_P(ConvertManaged, Passes) { EXPECT_EQ(dni_test::RunManagedCheck(GetParam().type, GetParam().method), ""); }

const Check kChecks[] = {
    {"ManagedTests.ConvertChecks", "ManagedValueAnswersFromObjectAndType"},
    {"ManagedTests.ConvertChecks", "TypeCodesAndNames"},
    {"ManagedTests.ConvertChecks", "TypedFamiliesStoreAndDeliver"},
    {"ManagedTests.ConvertChecks", "ManagedArgumentList"},
    {"ManagedTests.ConvertChecks", "ArgumentListConversion"},
    {"ManagedTests.ConvertChecks", "ScalarsTowardTheHost"},
    {"ManagedTests.ConvertChecks", "ArraysTowardTheHost"},
    {"ManagedTests.ConvertChecks", "NullValuesDescribedByTheirType"},
    {"ManagedTests.ConvertChecks", "NullsNameTheTypesTheirValuesConvertTo"},
    {"ManagedTests.ConvertChecks", "FailedConversionsLeaveTheHostValueAsItWas"},
    {"ManagedTests.ConvertChecks", "SqlcaCarriesAManagedObject"},
    {"ManagedTests.ConvertPlatformChecks", "GenericArgumentsOfArrayTypes"},
    {"ManagedTests.ConvertPlatformChecks", "VariantValues"},
};

// The test name is taken from the method alone, so method names must be unique across both managed
// types and consist of characters GoogleTest allows. The last row runs as
// Checks/ConvertManaged.Passes/VariantValues.
INSTANTIATE_TEST_SUITE_P(Checks, ConvertManaged, ::testing::ValuesIn(kChecks),
                         [](const ::testing::TestParamInfo<Check>& info) { return std::string(info.param.method); });

}  // namespace
