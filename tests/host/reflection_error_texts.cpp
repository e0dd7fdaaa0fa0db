// Error texts the library makes itself: for an exception whose message cannot
// be read (its Message throws or answers null), on every kind of operation,
// and for an assembly file that does not exist.
#include "reflection_common.h"

using namespace reflection_test;

namespace {

// Provokes exceptions whose message cannot be read, through method calls, property reads and
// writes and instance creation, and compares the recorded text with the one Unreadable builds from
// the type name. The rows of kRaised drive both fixture tests: the kind goes in as an argument, or
// RaiseNext stores it on the object before its properties are touched. The suite loads one
// assembly for its tests, while each test gets an object of its own. The last test needs no
// fixture and checks the texts of failed loads.
std::string Unreadable(const std::string& type) {
    return "An exception of type '" + type + "' was raised; its message could not be read.";
}

struct Raised {
    int32_t kind;  // what Raiser.Raise throws
    const char* type;
};

const Raised kRaised[] = {
    {0, "ErrorTextFixtures.UnreadableException"},
    {1, "ErrorTextFixtures.NullMessageException"},
    {2, "ErrorTextFixtures.UnreadableDivideException"},
};

class UnreadableMessages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_assembly = LoadAssembly(FixturePath("ErrorTexts.dll")); }
    static void TearDownTestSuite() { Invoker()->DotNetAssembly_Destroy(s_assembly); }

    void SetUp() override {
        m_obj = NewObject(s_assembly, "ErrorTextFixtures.Raiser");
        // A fatal assertion in SetUp keeps the test body from running on a handle of 0.
        ASSERT_NE(m_obj, 0u);
    }
    void TearDown() override { Invoker()->DotNetObject_Destroy(m_obj); }

    // The property operations carry no kind of their own, so it has to be stored in Kind before
    // they run.
    void RaiseNext(int32_t kind) {
        Args k;
        k.Long(kind);
        ASSERT_EQ(Set(m_obj, "Kind", k), DotNetSuccess) << ObjectError(m_obj);
    }

    static uint64_t s_assembly;
    uint64_t m_obj = 0;
};

uint64_t UnreadableMessages::s_assembly = 0;

TEST_F(UnreadableMessages, EveryObjectOperationAnswersItsOwnCodeAndNamesTheType) {
    auto* inv = Invoker();
    for (const Raised& r : kRaised) {
        SCOPED_TRACE(r.type);
        RaiseNext(r.kind);
        Args kind;
        kind.Long(r.kind);
        // The method's code still follows what it raised: a division by zero
        // whose message breaks is a division by zero.
        EXPECT_EQ(Call(m_obj, "Fail", kind).code, r.kind == 2 ? DotNetDivideByZero : DotNetInvokeFailed);
        EXPECT_EQ(ObjectError(m_obj), Unreadable(r.type));

        // The sentinel makes a stray write visible: a failed read must leave the pointer exactly
        // as it was.
        IQelValue* v = kValueSentinel;
        EXPECT_EQ(inv->DotNetObject_GetProperty(m_obj, u"Broken", &v), DotNetPropertyFailed);
        EXPECT_EQ(ObjectError(m_obj), Unreadable(r.type));
        EXPECT_EQ(v, kValueSentinel);

        Args value;
        value.Long(5);
        EXPECT_EQ(Set(m_obj, "Broken", value), DotNetPropertyFailed);
        EXPECT_EQ(ObjectError(m_obj), Unreadable(r.type));

        EXPECT_EQ(inv->DotNetObject_GetOneDimensionalArrayProperty(m_obj, u"BrokenArray", 1, &v), DotNetPropertyFailed);
        EXPECT_EQ(ObjectError(m_obj), Unreadable(r.type));
        EXPECT_EQ(inv->DotNetObject_SetOneDimensionalArrayProperty(m_obj, u"BrokenArray", 1, value.First()),
                  DotNetPropertyFailed);
        EXPECT_EQ(ObjectError(m_obj), Unreadable(r.type));
        EXPECT_EQ(inv->DotNetObject_GetTwoDimensionalArrayProperty(m_obj, u"BrokenGrid", 1, 1, &v),
                  DotNetPropertyFailed);
        EXPECT_EQ(ObjectError(m_obj), Unreadable(r.type));
        EXPECT_EQ(inv->DotNetObject_SetTwoDimensionalArrayProperty(m_obj, u"BrokenGrid", 1, 1, value.First()),
                  DotNetPropertyFailed);
        EXPECT_EQ(ObjectError(m_obj), Unreadable(r.type));
    }
    // The handle stays fit for work.
    RaiseNext(0);
    // The write in RaiseNext and this read both succeed, so the text of the last failure must be
    // gone afterwards.
    EXPECT_EQ(Get(m_obj, "Kind"), "long:0");
    EXPECT_EQ(ObjectError(m_obj), "<null>");
}

TEST_F(UnreadableMessages, AConstructorsExceptionLeavesItsTextOnTheAssemblyHandle) {
    auto* inv = Invoker();
    for (const Raised& r : kRaised) {
        SCOPED_TRACE(r.type);
        uint64_t o = inv->DotNetObject_Create();
        Args kind;
        kind.Long(r.kind);
        // Creation answers DotNetFailed for every row, also for kind 2, which a method call
        // reports as a division by zero.
        EXPECT_EQ(inv->DotNetAssembly_CreateInstance(s_assembly, u"ErrorTextFixtures.Raiser", o, kind), DotNetFailed);
        EXPECT_EQ(AssemblyError(s_assembly), Unreadable(r.type));
        EXPECT_EQ(ObjectError(o), "<null>");
        inv->DotNetObject_Destroy(o);
    }
}

// ---- A file that is not there --------------------------------------------------

TEST(MissingFiles, TheTextNamesTheFileThatWasNotFound) {
    auto* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    // One handle takes all three paths, and the text quotes each as the host gave it: the relative
    // one appears as 'relative-missing.dll', not as a full path.
    for (const char* path : {"/nonexistent/dir/missing.dll", "/tmp/no-such-assembly.dll", "relative-missing.dll"}) {
        EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(path).c_str(), 0), DotNetAssemblyNotFound) << path;
        EXPECT_EQ(AssemblyError(a),
                  "Could not load file or assembly '" + std::string(path) + "': the file was not found.");
    }
    // A file that is there but no assembly keeps the platform's own text.
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, u"/tmp", 0), DotNetAssemblyLoadFailed);
    // This comes first because "<null>" would also pass the next check; that one tells the
    // platform's text from the library's own, which quotes the path.
    EXPECT_NE(AssemblyError(a), "<null>");
    EXPECT_EQ(AssemblyError(a).find("/tmp"), std::string::npos);
    inv->DotNetAssembly_Destroy(a);
}

}  // namespace
