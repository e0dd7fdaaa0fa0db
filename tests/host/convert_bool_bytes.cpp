// .NET booleans whose byte is neither 0 nor 1 reach the host as 1, in every
// array shape: plain and nullable, one and two dimensions, results, property
// values and the arguments as they stand after a call.
#include "reflection_common.h"

using namespace reflection_test;

namespace {

// The host's int32 elements as they are, "null" for a flagged one, with the
// shape first for two dimensions.
std::string RawBooleans(IQelValue* v) {
    // Accepts both a null pointer and the sentinel that callers preset, so a call that wrote no
    // value yields a readable text instead of a crash.
    if (!v || v == kValueSentinel) return "<no value>";
    if (v->GetQelType() != DotNetNS::QelType_Boolean || !v->IsArray()) return "<not a boolean array>";
    // Both pointers start as null. If a getter hands out nothing, the loop below runs zero times
    // and the flags are skipped.
    const std::vector<int32_t>* xs = nullptr;
    const std::vector<int32_t>* flags = nullptr;
    std::string out;
    if (v->IsTwoDimensionalArray()) {
        uint32_t rows = 0, cols = 0;
        v->GetBooleanTwoDimensionalArray(&xs, rows, cols);
        out = std::to_string(rows) + "x" + std::to_string(cols) + ":";
    } else {
        v->GetBooleanOneDimensionalArray(&xs);
    }
    v->GetElementNullFlags(&flags);
    for (size_t i = 0; xs && i < xs->size(); ++i) {
        if (i) out += ",";
        // The stored number is printed as it is, not as true or false: a byte of 2 that slipped
        // through would show up as "2". An element past the end of the flags counts as not null.
        out += flags && i < flags->size() && (*flags)[i] ? "null" : std::to_string((*xs)[i]);
    }
    return out;
}

class BoolBytes : public ::testing::Test {
protected:
    // The assembly is loaded once for the whole suite, while SetUp makes a new object for each
    // test, so changes to one object do not reach the next test.
    static void SetUpTestSuite() { s_assembly = LoadAssembly(FixturePath("BoolBytes.dll")); }
    static void TearDownTestSuite() { Invoker()->DotNetAssembly_Destroy(s_assembly); }
    void SetUp() override {
        m_obj = NewObject(s_assembly, "BoolBytesFixtures.Bools");
        // A handle of 0 means that no object was made. A fatal failure here keeps the test body
        // from running.
        ASSERT_NE(m_obj, 0u);
    }
    void TearDown() override { Invoker()->DotNetObject_Destroy(m_obj); }

    static uint64_t s_assembly;
    uint64_t m_obj = 0;
};

uint64_t BoolBytes::s_assembly = 0;

TEST_F(BoolBytes, ResultsOfEveryShapeCarryOne) {
    // Host order is column after column: [0,0], [1,0], [0,1], [1,1].
    const struct {
        const char* method;
        const char* expected;
    } cases[] = {
        {"Plain", "1,0,1,1"},
        {"PlainGrid", "2x2:1,1,0,1"},
        {"Nullable", "1,null,1,1"},
        {"NullableGrid", "2x2:1,1,null,1"},
    };
    // For "PlainGrid" the text "2x2:1,1,0,1" stands for [0,0]=1, [1,0]=1, [0,1]=0 and [1,1]=1. The
    // return code is asserted before r.ret is read.
    for (const auto& c : cases) {
        CallResult r = Call(m_obj, c.method);
        ASSERT_EQ(r.code, DotNetSuccess) << c.method << ": " << ObjectError(m_obj);
        EXPECT_EQ(RawBooleans(r.ret), c.expected) << c.method;
    }
    // Property values are read through a different entry point than method results, so they are
    // checked separately against the same patterns.
    IQelValue* v = kValueSentinel;
    ASSERT_EQ(Invoker()->DotNetObject_GetProperty(m_obj, u"PlainProperty", &v), DotNetSuccess);
    EXPECT_EQ(RawBooleans(v), "1,0,1,1");
    ASSERT_EQ(Invoker()->DotNetObject_GetProperty(m_obj, u"GridProperty", &v), DotNetSuccess);
    EXPECT_EQ(RawBooleans(v), "2x2:1,1,null,1");
}

// The input is 0,0,1,0. After Mark element 0 must read 1, after Replace elements 0 and 3. Those
// ones replace zeros, so they come from the .NET side and not from the host's own input.
TEST_F(BoolBytes, ArgumentsWrittenBackCarryOne) {
    for (const char* method : {"Mark", "Replace"}) {
        auto* values = new CQelValue();
        values->InitWithBooleanOneDimensionalArray({0, 0, 1, 0}, 0);
        Args args;
        args.Add(values);
        CallResult r = Call(m_obj, method, args);
        ASSERT_EQ(r.code, DotNetSuccess) << method << ": " << ObjectError(m_obj);
        // Asserted first, because GetArgument(0) below needs an entry to return.
        ASSERT_EQ(r.OutCount(), 1) << method;
        EXPECT_EQ(RawBooleans(r.out->GetArgument(0)), std::string(method) == "Mark" ? "1,0,1,0" : "1,0,1,1") << method;
    }
}

// Index 4 must reach the last of the four elements in "1,0,1,1", so these calls count from 1,
// unlike the [row,column] notation used above.
TEST_F(BoolBytes, SingleElementsCarryOne) {
    IQelValue* v = kValueSentinel;
    // Starts at -1, so a getter that reports success without writing cannot pass for a 1.
    int32_t b = -1;
    ASSERT_EQ(Invoker()->DotNetObject_GetOneDimensionalArrayProperty(m_obj, u"PlainProperty", 4, &v), DotNetSuccess);
    ASSERT_TRUE(v->GetBoolean(&b));
    EXPECT_EQ(b, 1);
    ASSERT_EQ(Invoker()->DotNetObject_GetTwoDimensionalArrayProperty(m_obj, u"GridProperty", 1, 1, &v), DotNetSuccess);
    ASSERT_TRUE(v->GetBoolean(&b));
    EXPECT_EQ(b, 1);
}

}  // namespace
