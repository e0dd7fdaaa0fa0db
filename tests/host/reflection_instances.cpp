// Loading assemblies and creating instances through the vtable (slots 3 and
// 4): result codes, error texts, the constructor choice and the platform's
// own choice after it, and what the object handle records.
#include "reflection_common.h"

#include <cstdio>
#include <fstream>

#include <unistd.h>

using namespace reflection_test;

namespace {

// Loads assemblies into handles, creates instances from them and checks the result code, the error
// text and what the object handle then reports. ObjectText reads that record back: 1 asks for the
// assembly path, any other number for the class name. An instance shows which constructor made it
// through its How property, which Constructors::Create turns into a string, or into code and error
// text on failure. Errors of loading and creation are read from the assembly handle, so a test
// must read them before it uses that handle again.
std::string ObjectText(uint64_t obj, int which) {
    const QelChar* text = nullptr;
    if (which == 1)
        Invoker()->DotNetObject_GetAssemblyPath(obj, &text);
    else
        Invoker()->DotNetObject_GetClassName(obj, &text);
    return Text(text);
}

// The process id in the name keeps test runs that overlap from writing to the same file. The
// stream is a temporary, closed at the end of its statement, so the content is on disk before the
// path is returned. The caller removes the file.
std::string WriteTempFile(const std::string& name, const std::string& content) {
    std::string path = "/tmp/reflection_instances_" + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path) << content;
    return path;
}

// ---- Load -----------------------------------------------------------------------

TEST(Load, FailuresGiveTheirCodesAndTheFrameworksTexts) {
    auto* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    // Both files exist, one with plain text and one with no bytes at all, so the expected code is
    // that of a failed load and not of a missing file.
    std::string text = WriteTempFile("text.dll", "not an assembly");
    std::string empty = WriteTempFile("empty.dll", "");

    struct LoadCase {
        std::string path;
        int32_t code;
        const char* error;  // nullptr: any text of the platform's
    };
    // Only the path that does not exist answers not found. A file or directory that is there but
    // cannot be loaded is a failed load, and so is an empty or blank path, whose text is fixed.
    const LoadCase cases[] = {
        {"/nonexistent/dir/missing.dll", DotNetAssemblyNotFound, nullptr},
        {text, DotNetAssemblyLoadFailed, nullptr},
        {empty, DotNetAssemblyLoadFailed, nullptr},
        {"/tmp", DotNetAssemblyLoadFailed, nullptr},
        {"", DotNetAssemblyLoadFailed, "The path is not of a legal form."},
        {"   ", DotNetAssemblyLoadFailed, "The path is not of a legal form."},
    };
    for (const LoadCase& c : cases) {
        EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(c.path).c_str(), 0), c.code) << c.path;
        // The platform's wording may differ between versions, so without a fixed text the check
        // asks only that some text was recorded.
        if (c.error)
            EXPECT_EQ(AssemblyError(a), c.error) << c.path;
        else
            EXPECT_NE(AssemblyError(a), "<null>") << c.path;
    }
    // A null path is the empty one.
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, nullptr, 0), DotNetAssemblyLoadFailed);

    // The handle that has just failed on every path must still take a good assembly, and the
    // success must clear the last error text.
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("ReflectionCalls.dll")).c_str(), 0),
              DotNetSuccess);
    EXPECT_EQ(AssemblyError(a), "<null>");
    inv->DotNetAssembly_Destroy(a);
    std::remove(text.c_str());
    std::remove(empty.c_str());
}

TEST(Load, AFailedLoadKeepsTheAssemblyLoadedBefore) {
    auto* inv = Invoker();
    uint64_t a = LoadAssembly(FixturePath("ReflectionCalls.dll"));
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U("/nonexistent.dll").c_str(), 0), DotNetAssemblyNotFound);
    uint64_t o = NewObject(a, "ReflectionFixtures.Calls");
    EXPECT_NE(o, 0u);
    // The path reported by the new object shows that the class came from the first assembly and
    // that the failed path was not recorded.
    EXPECT_EQ(ObjectText(o, 1), FixturePath("ReflectionCalls.dll"));
    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
}

// ---- CreateInstance: the class -----------------------------------------------------

TEST(CreateInstance, BeforeAnyLoadAnswersNotFoundWithoutText) {
    auto* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    uint64_t o = inv->DotNetObject_Create();
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, U("X").c_str(), o, nullptr), DotNetAssemblyNotFound);
    // The same code comes with a text when a load fails on a missing file; here nothing was
    // loaded, and no text is recorded.
    EXPECT_EQ(AssemblyError(a), "<null>");
    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
}

TEST(CreateInstance, FindsTheClassInAnyCaseAndKeepsTheHostsSpelling) {
    auto* inv = Invoker();
    uint64_t a = LoadAssembly(FixturePath("ReflectionCalls.dll"));
    uint64_t o = inv->DotNetObject_Create();
    // A handle without an instance has neither class name nor path, so both must be null before
    // the creation for the later checks to mean anything.
    EXPECT_EQ(ObjectText(o, 2), "<null>");
    EXPECT_EQ(ObjectText(o, 1), "<null>");
    ASSERT_EQ(inv->DotNetAssembly_CreateInstance(a, U("reflectionfixtures.CALLS").c_str(), o, nullptr), DotNetSuccess);
    EXPECT_EQ(ObjectText(o, 2), "reflectionfixtures.CALLS");
    EXPECT_EQ(ObjectText(o, 1), FixturePath("ReflectionCalls.dll"));
    EXPECT_EQ(Call(o, "Virtual").Ret(), "string:derived");

    // The object handle outlives its assembly handle.
    inv->DotNetAssembly_Destroy(a);
    EXPECT_EQ(Call(o, "Virtual").Ret(), "string:derived");
    inv->DotNetObject_Destroy(o);
}

// An assembly handle remembers the class it created last, by the host's text:
// another spelling, a prefix, or another assembly loaded into the handle
// finds its class anew.
TEST(CreateInstance, TheClassCreatedLastIsRememberedForItsNameAndAssemblyOnly) {
    auto* inv = Invoker();
    uint64_t a = LoadAssembly(FixturePath("ReflectionCalls.dll"));
    uint64_t o = inv->DotNetObject_Create();
    // The order matters. After the first creation the second row differs in letter case only, the
    // third is one letter shorter and the fourth one letter longer, so comparing only a part of
    // the remembered name would wrongly succeed. The last row shows that the failures did not
    // spoil the class for its right name.
    const struct {
        const char* name;
        int32_t code;
    } calls[] = {
        {"ReflectionFixtures.Calls", DotNetSuccess},      {"reflectionfixtures.calls", DotNetSuccess},
        {"ReflectionFixtures.Call", DotNetClassNotFound}, {"ReflectionFixtures.Callss", DotNetClassNotFound},
        {"ReflectionFixtures.Calls", DotNetSuccess},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, U(c.name).c_str(), o, nullptr), c.code) << c.name;
        if (c.code == DotNetSuccess) {
            EXPECT_EQ(ObjectText(o, 2), c.name);
        }
    }
    // The name asked for next is the one that succeeded last. It must now fail, because the handle
    // holds an assembly without that class; an answer from memory would still create the old one.
    ASSERT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("ReflectionProperties.dll")).c_str(), 0),
              DotNetSuccess);
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, U("ReflectionFixtures.Calls").c_str(), o, nullptr),
              DotNetClassNotFound);
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, U("ReflectionFixtures.Props").c_str(), o, nullptr), DotNetSuccess)
        << AssemblyError(a);
    // The object handle is the one used all along, so its recorded path has to follow the assembly
    // of the newest instance.
    EXPECT_EQ(ObjectText(o, 1), FixturePath("ReflectionProperties.dll"));
    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
}

TEST(CreateInstance, UnknownOrEmptyClassNamesFail) {
    auto* inv = Invoker();
    uint64_t a = LoadAssembly(FixturePath("ReflectionCalls.dll"));
    uint64_t o = inv->DotNetObject_Create();
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, U("ReflectionFixtures.Nope").c_str(), o, nullptr),
              DotNetClassNotFound);
    EXPECT_NE(AssemblyError(a), "<null>");
    // An empty name is an invalid argument rather than an unknown class, so it gets the general
    // failure code and a text of its own. A null name, below, gets the same code.
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, U("").c_str(), o, nullptr), DotNetFailed);
    EXPECT_EQ(AssemblyError(a), "String cannot have zero length.");
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, nullptr, o, nullptr), DotNetFailed);
    // Errors of creation stay on the assembly handle.
    EXPECT_EQ(ObjectError(o), "<null>");
    // None of the creations above succeeded, so the handle still holds no instance to call.
    EXPECT_EQ(Call(o, "Virtual").code, DotNetNoInstance);
    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
}

// ---- CreateInstance: the constructor -------------------------------------------------

class Constructors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_assembly = LoadAssembly(FixturePath("ReflectionCalls.dll")); }
    static void TearDownTestSuite() { Invoker()->DotNetAssembly_Destroy(s_assembly); }

    // What the instance's How property says, or "code <n>: <error text>".
    std::string Create(const char* cls, IQelArgumentList* args) {
        auto* inv = Invoker();
        uint64_t o = inv->DotNetObject_Create();
        // A fresh object handle for each creation means that How can only describe the instance
        // made here.
        int32_t rc = inv->DotNetAssembly_CreateInstance(s_assembly, U(cls).c_str(), o, args);
        // The error text is fetched at once, because the assembly handle is shared by the suite
        // and its next use may replace it. A constructor that throws gives, for example, "code -1:
        // constructor refused".
        std::string result =
            rc == DotNetSuccess ? Get(o, "How") : "code " + std::to_string(rc) + ": " + AssemblyError(s_assembly);
        inv->DotNetObject_Destroy(o);
        return result;
    }

    // One handle serves all tests of the suite, so whatever it remembers of a creation carries
    // over from one Create to the next.
    static uint64_t s_assembly;
};

uint64_t Constructors::s_assembly = 0;

TEST_F(Constructors, TheFirstExactMatchWinsThenTheFirstLooseOne) {
    struct CtorCase {
        const char* cls;
        std::function<void(Args&)> fill;
        const char* expected;
    };
    // The rows are tried in the order of the rule: exact matches first, then the loose match, then
    // the platform's own choice.
    const CtorCase cases[] = {
        // Exact for a host long (Int32), although Int64 is listed first.
        {"ReflectionFixtures.Constructed", [](Args& a) { a.Long(5); }, "string:Int32:5"},
        // A host longlong (Int64) fits the first one exactly.
        {"ReflectionFixtures.Constructed", [](Args& a) { a.LongLong(5); }, "string:Int64:5"},
        // Of two exact matches the first, before the one with a default.
        {"ReflectionFixtures.Constructed", [](Args& a) { a.Str("a").Str("b"); }, "string:two:ab"},
        {"ReflectionFixtures.Constructed", [](Args& a) { a.Str("a").Str("b").Long(9); }, "string:three:ab9"},
        // No exact match: the first loose one, with both arguments coerced.
        {"ReflectionFixtures.Constructed", [](Args& a) { a.Int(1).Int(2); }, "string:loose:Double:1,Int16:2"},
        {"ReflectionFixtures.Constructed",
         [](Args& a) {
             // The second list marks null elements, here the middle one. The constructor still
             // receives a plain Int32 array of all three elements, not one of nullables.
             a.LongArray({1, 0, 3}, {0, 1, 0});
         },
         "string:array:Int32[]:3"},
        {"ReflectionFixtures.Constructed", [](Args& a) { a.Bool(false); }, "string:bool"},
        // Without arguments: the first constructor whose parameters all have defaults.
        {"ReflectionFixtures.WithDefaults", [](Args&) {}, "string:defaults:1x"},
        // Nothing of ours fits: the platform's own choice finds the object constructor.
        {"ReflectionFixtures.Fallback", [](Args& a) { a.Str("x"); }, "string:object:String:x"},
    };
    for (const CtorCase& c : cases) {
        Args args;
        c.fill(args);
        EXPECT_EQ(Create(c.cls, args), c.expected) << c.cls;
    }
    // A null list pointer is an empty list.
    EXPECT_EQ(Create("ReflectionFixtures.WithDefaults", nullptr), "string:defaults:1x");
}

// A creation with the host types of the one before may take the constructor
// chosen then straight from the host's bits: each answer is the one a first
// creation gives.
TEST_F(Constructors, CreationsInARowAnswerAsAFirstOneWould) {
    const std::string longText(3000, 'z');  // more than the call's room holds
    // The expected text is a std::string here because one row appends the 3000 letters of longText
    // to it at run time.
    struct InARow {
        std::function<void(Args&)> fill;
        std::string expected;
    };
    // Neighbouring rows are the test. 5 and -7 share a host type, so the second may reuse the
    // constructor but must not reuse the value. The longlong 5 then has to switch to Int64, and
    // the long 6 back to Int32. The Boolean is refused twice and then accepted, so an exception
    // must not stick to the remembered constructor. The long text between short ones, and the
    // empty one after it, must leave nothing behind in the row that follows.
    const InARow rows[] = {
        {[](Args& a) { a.Long(5); }, "string:Int32:5"},
        {[](Args& a) { a.Long(-7); }, "string:Int32:-7"},
        {[](Args& a) { a.LongLong(5); }, "string:Int64:5"},
        {[](Args& a) { a.Long(6); }, "string:Int32:6"},
        {[](Args& a) { a.Bool(true); }, "code -1: constructor refused"},
        {[](Args& a) { a.Bool(true); }, "code -1: constructor refused"},
        {[](Args& a) { a.Bool(false); }, "string:bool"},
        {[](Args& a) { a.Str("a").Str("b"); }, "string:two:ab"},
        {[](Args& a) { a.Str("c").Str("d"); }, "string:two:cd"},
        {[&](Args& a) { a.Str("e").Str(longText); }, "string:two:e" + longText},
        {[](Args& a) { a.Str("").Str("f"); }, "string:two:f"},
        {[](Args& a) { a.Str("a").Str("b").Long(9); }, "string:three:ab9"},
        {[](Args& a) { a.Int(1).Int(2); }, "string:loose:Double:1,Int16:2"},
        {[](Args& a) { a.Int(3).Int(4); }, "string:loose:Double:3,Int16:4"},
        {[](Args& a) { a.Str("g").Str("h"); }, "string:two:gh"},
    };
    for (const InARow& row : rows) {
        Args args;
        row.fill(args);
        EXPECT_EQ(Create("ReflectionFixtures.Constructed", args), row.expected);
    }
}

TEST_F(Constructors, FailuresRecordTheTextOfTheConstructorsOwnException) {
    // The constructor that refuses true accepts false in the tables above, so the failure comes
    // from its own exception and not from the matching.
    Args fail;
    fail.Bool(true);
    EXPECT_EQ(Create("ReflectionFixtures.Constructed", fail), "code -1: constructor refused");

    // An optional Int32 without a default constant is refused as on the Framework.
    Args optional;
    optional.Str("a");
    EXPECT_EQ(Create("ReflectionFixtures.Constructed", optional),
              "code -1: Object of type 'System.Reflection.Missing' cannot be converted to type 'System.Int32'.");

    // Neither choice finds a constructor: the platform's MissingMethodException.
    Args none;
    none.Str("x");
    std::string r = Create("ReflectionFixtures.NoFit", none);
    // rfind with position 0 tests for a prefix. Only the code is fixed here, since the words after
    // it are the platform's.
    EXPECT_EQ(r.rfind("code -1: ", 0), 0u) << r;
    EXPECT_GT(r.size(), std::string("code -1: ").size() + 5) << r;

    r = Create("ReflectionFixtures.Abstract", nullptr);
    EXPECT_EQ(r.rfind("code -1: ", 0), 0u) << r;
    // The prefix alone would also match a failure without a text, so this asks that one was
    // recorded.
    EXPECT_NE(r, "code -1: <null>");
}

TEST_F(Constructors, AStructWithoutAFittingConstructorIsCreatedByThePlatform) {
    uint64_t o = NewObject(s_assembly, "ReflectionFixtures.Point");
    ASSERT_NE(o, 0u);
    // No constructor ran with values, so the field holds the zero a struct starts with.
    EXPECT_EQ(Get(o, "X"), "long:0");
    Args x;
    x.Long(21);
    EXPECT_EQ(Set(o, "X", x), DotNetSuccess);
    // The answer 42 is twice the 21 just written, which shows that the write reached the instance
    // the handle keeps and not a copy of the struct.
    EXPECT_EQ(Call(o, "Twice").Ret(), "long:42");
    Invoker()->DotNetObject_Destroy(o);
}

TEST_F(Constructors, ASecondCreationReplacesTheInstanceAndReleasesItsResults) {
    auto* inv = Invoker();
    Args first;
    first.Long(1);
    uint64_t o = NewObject(s_assembly, "ReflectionFixtures.Constructed", first);
    ASSERT_NE(o, 0u);
    IQelValue* how = nullptr;
    ASSERT_EQ(inv->DotNetObject_GetProperty(o, U("How").c_str(), &how), DotNetSuccess);
    // The watch has to be set while the value is alive, before the creation that is expected to
    // release it.
    Watch held(how);

    // The same class again, twice: the handle answers for each new instance.
    for (int32_t x : {2, 3}) {
        Args again;
        again.Long(x);
        ASSERT_EQ(inv->DotNetAssembly_CreateInstance(s_assembly, U("ReflectionFixtures.Constructed").c_str(), o, again),
                  DotNetSuccess);
        EXPECT_EQ(Get(o, "How"), "string:Int32:" + std::to_string(x));
    }
    // The value came from the first instance, and replacing that instance must release it even
    // though the class stayed the same.
    EXPECT_TRUE(held.Deleted());
    // A second value is taken from the latest instance, so that the change to another class is
    // tested separately from the renewal within one class.
    ASSERT_EQ(inv->DotNetObject_GetProperty(o, U("How").c_str(), &how), DotNetSuccess);
    Watch heldAgain(how);

    ASSERT_EQ(inv->DotNetAssembly_CreateInstance(s_assembly, U("ReflectionFixtures.Calls").c_str(), o, nullptr),
              DotNetSuccess);
    EXPECT_TRUE(heldAgain.Deleted());
    EXPECT_EQ(ObjectText(o, 2), "ReflectionFixtures.Calls");
    EXPECT_EQ(Call(o, "Virtual").Ret(), "string:derived");
    // How answered for the class before. It must fail now, so nothing found for the old class may
    // be used for the new one.
    EXPECT_EQ(Get(o, "How"), "code -11");

    // A failed creation leaves the instance as it was.
    Args fail;
    fail.Bool(true);
    // The constructor throws after its class was found. The call below still answers for Calls, so
    // the old instance may be given up only once the new one exists.
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(s_assembly, U("ReflectionFixtures.Constructed").c_str(), o, fail),
              DotNetFailed);
    EXPECT_EQ(Call(o, "Virtual").Ret(), "string:derived");
    inv->DotNetObject_Destroy(o);
}

// ---- Classes nobody here wrote ----------------------------------------------------------

TEST(FrameworkInstances, ClassesOfTheRuntimesOwnLibraries) {
    auto* inv = Invoker();
    uint64_t corlib = LoadAssembly(MonoAssemblyPath("mscorlib.dll"));
    uint64_t system = LoadAssembly(MonoAssemblyPath("System.dll"));

    Args text;
    text.Str("1.2.3.4");
    uint64_t version = NewObject(corlib, "System.Version", text);
    ASSERT_NE(version, 0u);
    EXPECT_EQ(Get(version, "Build"), "long:3");

    Args bad;
    bad.Str("not a uri");
    uint64_t o = inv->DotNetObject_Create();
    // The same object handle is used for the failure and for the success after it, so a refused
    // creation must leave it ready for another try.
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(system, U("System.Uri").c_str(), o, bad), DotNetFailed);
    EXPECT_NE(AssemblyError(system), "<null>");
    Args good;
    good.Str("https://example.org/");
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(system, U("system.uri").c_str(), o, good), DotNetSuccess)
        << AssemblyError(system);
    EXPECT_EQ(Get(o, "Host"), "string:example.org");

    // A name the library does not contain.
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(system, U("System.NoSuchType").c_str(), o, nullptr),
              DotNetClassNotFound);

    for (uint64_t h : {version, o}) inv->DotNetObject_Destroy(h);
    inv->DotNetAssembly_Destroy(corlib);
    inv->DotNetAssembly_Destroy(system);
}

}  // namespace
