// Scalar properties through the vtable (slots 9 and 10): coercion of the
// value set, accessors that are missing or not public, indexed properties,
// null, failures, and the lifetime of the value handed out.
#include "reflection_common.h"

#include <limits>

using namespace reflection_test;

namespace {

// Each test works on its own Props object, made in SetUp from an assembly handle the suite shares.
// SetTo writes a value and returns the code; Read and Error answer with text, so one expectation
// names type and value together: "long:7", "null string", or "code -11" for a failed read. Order
// matters within a test, since written values, the name found last, the error text and the value
// handed out carry over to later calls. The closing test treats platform classes the same way,
// with handles of its own.
class Properties : public ::testing::Test {
protected:
    // Every test's object is created from this handle, so it is released only after the last
    // TearDown has run.
    static void SetUpTestSuite() { s_assembly = LoadAssembly(FixturePath("ReflectionProperties.dll")); }
    static void TearDownTestSuite() { Invoker()->DotNetAssembly_Destroy(s_assembly); }

    void SetUp() override {
        m_obj = NewObject(s_assembly, "ReflectionFixtures.Props");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a zero
        // handle.
        ASSERT_NE(m_obj, 0u);
    }
    // Destroys whatever handle m_obj holds at the end, so a test that destroys the object itself
    // must store a new one.
    void TearDown() override { Invoker()->DotNetObject_Destroy(m_obj); }

    // The argument list is local and gone once SetTo returns, so a later Read shows what the
    // object kept, not the host's own value.
    int32_t SetTo(const std::string& property, const std::function<void(Args&)>& fill) {
        Args value;
        fill(value);
        return Set(m_obj, property, value);
    }
    std::string Read(const std::string& property) { return Get(m_obj, property); }
    // "<null>" stands for no recorded text, which is how the tests tell a bare code from a failure
    // that carries a message.
    std::string Error() { return ObjectError(m_obj); }

    static uint64_t s_assembly;
    uint64_t m_obj = 0;
};

uint64_t Properties::s_assembly = 0;

TEST_F(Properties, ValuesAreCoercedToThePropertyType) {
    struct SetCase {
        const char* property;
        std::function<void(Args&)> fill;
        const char* readBack;  // the property read afterwards
        const char* as;        // the property that shows it
    };
    const SetCase cases[] = {
        {"Wide", [](Args& a) { a.Long(5); }, "string:Int64:5", "WideText"},
        {"Real", [](Args& a) { a.Int(3); }, "string:Double:3", "RealText"},
        {"Small", [](Args& a) { a.Double(40000); }, "string:32767", "SmallText"},
        {"Small", [](Args& a) { a.Double(2.5); }, "string:2", "SmallText"},
        {"Unsigned", [](Args& a) { a.LongLong(-5); }, "ulong:0", "Unsigned"},
        {"Money", [](Args& a) { a.Double(1e30); }, "decimal:79228162514264337593543950335", "Money"},
        {"MaybeNumber", [](Args& a) { a.Int(7); }, "long:7", "MaybeNumber"},
        {"Numbers",
         [](Args& a) {
             a.LongArray({1, 0, 3}, {0, 1, 0});
         },
         "string:Int32[]:1,0,3", "NumbersText"},
        {"Numbers",
         [](Args& a) {
             a.LongArray({4, 5});
         },
         "long-ar1:4,5", "Numbers"},
        {"Grid",
         [](Args& a) {
             a.IntGrid({1, 4, 2, 5, 3, 6}, 2, 3);
         },
         "string:Int16[,] 2x3: 1 2 3 4 5 6", "GridText"},
        {"Grid",
         [](Args& a) {
             a.IntGrid({1, 4, 2, 5, 3, 6}, 2, 3);
         },
         "int-ar2:2x3:1,4,2,5,3,6", "Grid"},
        {"Holes",
         [](Args& a) {
             a.LongArray({1, 0, 3}, {0, 1, 0});
         },
         "long-ar1:1,null,3", "Holes"},
        {"When", [](Args& a) { a.DateTime("2030-12-31 23:59:58"); }, "datetime:2030-12-31 23:59:58", "When"},
        {"Text", [](Args& a) { a.Null(DotNetNS::QelType_String); }, "null string", "Text"},
        {"Anything", [](Args& a) { a.Str("x"); }, "string:x", "Anything"},
        {"Inherited", [](Args& a) { a.Str("set"); }, "string:set", "inherited"},
        {"WriteOnly", [](Args& a) { a.Str("w"); }, "string:w", "Written"},
        // Names in any letter case.
        {"tEXT", [](Args& a) { a.Str("t"); }, "string:t", "TEXT"},
        // Numbers already of the property's type, one after the other.
        {"Wide", [](Args& a) { a.LongLong(1LL << 40); }, "string:Int64:1099511627776", "WideText"},
        {"Real", [](Args& a) { a.Double(0.5); }, "string:Double:0.5", "RealText"},
        {"Small", [](Args& a) { a.Int(-3); }, "string:-3", "SmallText"},
        {"Small", [](Args& a) { a.Int(4); }, "string:4", "SmallText"},
        {"sMALL", [](Args& a) { a.Long(5); }, "string:5", "SmallText"},
        {"Unsigned", [](Args& a) { a.ULong(7); }, "ulong:7", "Unsigned"},
        {"Wide", [](Args& a) { a.Long(6); }, "string:Int64:6", "WideText"},
        // Numbers read back as they are.
        {"Wide", [](Args& a) { a.LongLong(-7); }, "longlong:-7", "Wide"},
        {"Real", [](Args& a) { a.Double(-1.25); }, "double:-1.25", "Real"},
        {"Small", [](Args& a) { a.Int(9); }, "int:9", "Small"},
        {"Small", [](Args& a) { a.Int(8); }, "int:8", "sMALL"},
    };
    for (const SetCase& c : cases) {
        EXPECT_EQ(SetTo(c.property, c.fill), DotNetSuccess) << c.property << ": " << Error();
        EXPECT_EQ(Read(c.as), c.readBack) << c.property;
    }
}

// Relies on the initial values of a new object. A null still carries a type, taken from the
// property's declaration, as there is no value to take it from: the unset Grid reads as "null
// int-ar2".
TEST_F(Properties, ReadingGivesTheValueOrANullOfTheDeclaredType) {
    EXPECT_EQ(Read("Text"), "string:hello");
    EXPECT_EQ(Read("Nothing"), "null string");
    EXPECT_EQ(Read("MaybeNumber"), "null long");
    EXPECT_EQ(Read("Grid"), "null int-ar2");
    EXPECT_EQ(Read("Numbers"), "long-ar1:1,2,3");
    EXPECT_EQ(Read("When"), "datetime:2024-01-02 03:04:05");
    EXPECT_EQ(Read("Shared"), "string:shared");
    EXPECT_EQ(Read("ReadOnly"), "string:read only");
    // An enumeration reads as its underlying integer.
    EXPECT_EQ(Read("Mode"), "long:0");
}

// A member object compares the host's name with the one it found last before
// it looks the name up; a name that is a prefix or an extension of that one,
// of either length parity, is another name.
TEST_F(Properties, ANameMatchesTheOneFoundLastOnlyWhole) {
    const struct {
        const char* name;
        const char* read;
    } cases[] = {
        {"Small", "int:0"},      {"Smal", "code -11"},
        {"Small", "int:0"},      {"Smalls", "code -11"},
        {"Small", "int:0"},      {"S", "code -11"},
        {"Wide", "longlong:0"},  {"WideText", "string:Int64:0"},
        {"Wide", "longlong:0"},  {"Wid", "code -11"},
        {"WideTex", "code -11"}, {"Numbers", "long-ar1:1,2,3"},
        {"Number", "code -11"},  {"NumbersText", "string:Int32[]:1,2,3"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.name), c.read) << c.name;
    // A write remembers its name the same way.
    EXPECT_EQ(SetTo("Small", [](Args& a) { a.Long(7); }), DotNetSuccess) << Error();
    EXPECT_EQ(SetTo("Smal", [](Args& a) { a.Long(8); }), DotNetPropertyNotFound);
    EXPECT_EQ(SetTo("Smalls", [](Args& a) { a.Long(9); }), DotNetPropertyNotFound);
    EXPECT_EQ(Read("Small"), "int:7");
}

TEST_F(Properties, AnEnumerationTakesItsNumber) {
    EXPECT_EQ(SetTo("Mode", [](Args& a) { a.Long(1); }), DotNetSuccess) << Error();
    EXPECT_EQ(Get(m_obj, "Mode"), "long:1");
}

TEST_F(Properties, AccessorsThatAreMissingOrNotPublicAnswerNotAccessible) {
    auto str = [](Args& a) { a.Str("x"); };
    EXPECT_EQ(SetTo("ReadOnly", str), DotNetPropertyNotAccessible);
    EXPECT_EQ(SetTo("PrivateSetter", str), DotNetPropertyNotAccessible);
    EXPECT_EQ(Read("WriteOnly"), "code -18");
    EXPECT_EQ(Read("PrivateGetter"), "code -18");
    // Four refusals in a row have left no text; the code alone tells the host what happened.
    EXPECT_EQ(Error(), "<null>");
    // Only the setter is closed, so reading works, and the initial value shows that the refused
    // "x" was not stored.
    EXPECT_EQ(Read("PrivateSetter"), "string:private setter");
}

TEST_F(Properties, NotFoundAndNoValueRecordNoText) {
    auto str = [](Args& a) { a.Str("x"); };
    // Both directions answer not found, and neither leaves a message, since no managed accessor
    // was run.
    EXPECT_EQ(SetTo("NoSuchProperty", str), DotNetPropertyNotFound);
    EXPECT_EQ(Read("NoSuchProperty"), "code -11");
    EXPECT_EQ(Error(), "<null>");
    // No value at all: -13 before the name is even looked up.
    EXPECT_EQ(Invoker()->DotNetObject_SetProperty(m_obj, U("NoSuchProperty").c_str(), nullptr), DotNetPropertyFailed);
    // An existing name gets the same answer as an unknown one, and the read below shows that a
    // missing value is not treated as a null to be stored.
    EXPECT_EQ(Invoker()->DotNetObject_SetProperty(m_obj, U("Text").c_str(), nullptr), DotNetPropertyFailed);
    EXPECT_EQ(Error(), "<null>");
    EXPECT_EQ(Read("Text"), "string:hello");
}

TEST_F(Properties, ExceptionsBecomePropertyFailedWithTheirText) {
    // A getter's DivideByZeroException is -13 here, not -14.
    EXPECT_EQ(Read("Throws"), "code -13");
    EXPECT_EQ(Error(), "getter divided by zero");
    EXPECT_EQ(SetTo("Throws", [](Args& a) { a.Long(1); }), DotNetPropertyFailed);
    EXPECT_EQ(Error(), "setter refused");

    // A value that fits neither exactly nor loosely is refused by the platform.
    EXPECT_EQ(SetTo("Wide", [](Args& a) { a.Str("x"); }), DotNetPropertyFailed);
    EXPECT_EQ(Error(), "Object of type 'System.String' cannot be converted to type 'System.Int64'.");
    EXPECT_EQ(SetTo("MaybeNumber", [](Args& a) { a.Str("x"); }), DotNetPropertyFailed);
    EXPECT_NE(Error(), "<null>");
    // Beyond the bounds a value saturates; a NaN has no bound to stop at.
    EXPECT_EQ(SetTo("Unsigned", [](Args& a) { a.LongLong(5000000000LL); }), DotNetSuccess);
    EXPECT_EQ(Read("Unsigned"), "ulong:4294967295");
    EXPECT_EQ(SetTo("Money", [](Args& a) { a.Double(std::numeric_limits<double>::quiet_NaN()); }),
              DotNetPropertyFailed);
    EXPECT_NE(Error(), "<null>");

    // Indexed properties need an index the host cannot give.
    EXPECT_EQ(Read("Item"), "code -13");
    EXPECT_NE(Error(), "<null>");
    EXPECT_EQ(SetTo("Item", [](Args& a) { a.Long(1); }), DotNetPropertyFailed);
    EXPECT_NE(Error(), "<null>");

    // A success clears the text.
    EXPECT_EQ(Read("Text"), "string:hello");
    EXPECT_EQ(Error(), "<null>");
}

// The object owns the value it hands out and keeps one at a time: a successful read or the
// object's destruction deletes it, while failed reads, writes and method calls leave it alone.
TEST_F(Properties, TheValueReadLivesUntilTheNextSuccessfulRead) {
    auto* inv = Invoker();
    IQelValue* first = kValueSentinel;
    ASSERT_EQ(inv->DotNetObject_GetProperty(m_obj, U("Numbers").c_str(), &first), DotNetSuccess);
    Watch held(first);

    // Starts as the sentinel so the check below can tell that neither failing read wrote to the
    // out pointer, not even a null.
    IQelValue* untouched = kValueSentinel;
    EXPECT_EQ(inv->DotNetObject_GetProperty(m_obj, U("NoSuchProperty").c_str(), &untouched), DotNetPropertyNotFound);
    EXPECT_EQ(inv->DotNetObject_GetProperty(m_obj, U("Throws").c_str(), &untouched), DotNetPropertyFailed);
    EXPECT_EQ(untouched, kValueSentinel);
    EXPECT_FALSE(held.Deleted());
    EXPECT_EQ(Describe(first), "long-ar1:1,2,3");

    // Setting and method calls do not touch it.
    EXPECT_EQ(SetTo("Text", [](Args& a) { a.Str("y"); }), DotNetSuccess);
    EXPECT_EQ(Call(m_obj, "ToString").code, DotNetSuccess);
    EXPECT_FALSE(held.Deleted());

    IQelValue* second = nullptr;
    ASSERT_EQ(inv->DotNetObject_GetProperty(m_obj, U("Text").c_str(), &second), DotNetSuccess);
    // Reading another property was enough: the slot belongs to the object, not to the property.
    EXPECT_TRUE(held.Deleted());
    Watch last(second);
    inv->DotNetObject_Destroy(m_obj);
    EXPECT_TRUE(last.Deleted());
    // TearDown destroys m_obj again, so it needs a live handle in place of the one destroyed
    // above.
    m_obj = NewObject(s_assembly, "ReflectionFixtures.Props");
}

// A get that names the property the handle's last get named, on the same
// thread, is decided before it crosses into managed code when the getter is
// compiled to bits: it answers as the managed way answered the first.
TEST_F(Properties, ARepeatedGetAnswersAsTheFirst) {
    const struct {
        const char* property;
        std::function<void(Args&)> fill;
        const char* before;
        const char* after;
    } cases[] = {
        {"Small", [](Args& a) { a.Int(9); }, "int:0", "int:9"},
        {"Wide", [](Args& a) { a.LongLong(-7); }, "longlong:0", "longlong:-7"},
        {"Real", [](Args& a) { a.Double(-1.25); }, "double:0", "double:-1.25"},
        {"Unsigned", [](Args& a) { a.ULong(7); }, "ulong:0", "ulong:7"},
        {"Mode", [](Args& a) { a.Long(1); }, "long:0", "long:1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.property), c.before) << c.property;
        EXPECT_EQ(Read(c.property), c.before) << c.property;
        EXPECT_EQ(SetTo(c.property, c.fill), DotNetSuccess) << c.property << ": " << Error();
        EXPECT_EQ(Read(c.property), c.after) << c.property;
        EXPECT_EQ(Read(c.property), c.after) << c.property;
    }

    // The value kept is renewed, not made anew each time.
    long live = g_liveAllocations.load();
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(Read("Small"), "int:9");
    EXPECT_EQ(g_liveAllocations.load(), live);

    // A getter that throws, the second time as the first: the code, the text,
    // the out-parameter untouched.
    auto* inv = Invoker();
    for (int i = 0; i < 2; ++i) {
        IQelValue* untouched = kValueSentinel;
        EXPECT_EQ(inv->DotNetObject_GetProperty(m_obj, U("Throws").c_str(), &untouched), DotNetPropertyFailed);
        EXPECT_EQ(untouched, kValueSentinel);
        EXPECT_EQ(Error(), "getter divided by zero");
    }
}

// What a repeated get finds on the handle is what the handle holds now: a
// new instance of the same class, or one of another class whose property of
// that name is of another type; a getter failing now and then fails and
// succeeds as the first get would.
TEST_F(Properties, ARepeatedGetFollowsTheInstanceOnTheHandle) {
    EXPECT_EQ(SetTo("Small", [](Args& a) { a.Int(9); }), DotNetSuccess) << Error();
    EXPECT_EQ(Read("Small"), "int:9");
    EXPECT_EQ(Read("Small"), "int:9");
    auto* inv = Invoker();
    Args none;
    ASSERT_EQ(inv->DotNetAssembly_CreateInstance(s_assembly, u"ReflectionFixtures.Props", m_obj, none), DotNetSuccess);
    EXPECT_EQ(Read("Small"), "int:0");
    ASSERT_EQ(inv->DotNetAssembly_CreateInstance(s_assembly, u"ReflectionFixtures.OtherProps", m_obj, none),
              DotNetSuccess);
    EXPECT_EQ(Read("Small"), "double:2.5");
    EXPECT_EQ(Read("Small"), "double:2.5");

    EXPECT_EQ(Read("Flaky"), "long:1");
    EXPECT_EQ(Read("Flaky"), "code -13");
    EXPECT_EQ(Error(), "read 2 failed");
    EXPECT_EQ(Read("Flaky"), "long:3");
    EXPECT_EQ(Error(), "<null>");
}

// ---- Classes nobody here wrote ------------------------------------------------------------

TEST(FrameworkProperties, StringBuilderVersionAndUri) {
    auto* inv = Invoker();
    uint64_t corlib = LoadAssembly(MonoAssemblyPath("mscorlib.dll"));
    Args init;
    init.Str("abcdef");
    uint64_t sb = NewObject(corlib, "System.Text.StringBuilder", init);
    ASSERT_NE(sb, 0u);
    EXPECT_EQ(Get(sb, "Length"), "long:6");
    Args three;
    three.Int(3);  // a host int, widened to the Int32 property
    // Writing Length runs the real setter, which cuts "abcdef" down to its first three characters,
    // as ToString then shows.
    EXPECT_EQ(Set(sb, "length", three), DotNetSuccess) << ObjectError(sb);
    EXPECT_EQ(Call(sb, "ToString").Ret(), "string:abc");
    Args negative;
    negative.Long(-1);
    // -1 fits an Int32, so it passes the coercion and it is the setter that throws.
    EXPECT_EQ(Set(sb, "Length", negative), DotNetPropertyFailed);
    EXPECT_NE(ObjectError(sb), "<null>");
    EXPECT_EQ(Get(sb, "Chars"), "code -13");  // indexed

    Args v;
    v.Str("4.5.6");
    uint64_t version = NewObject(corlib, "System.Version", v);
    ASSERT_NE(version, 0u);
    EXPECT_EQ(Get(version, "Major"), "long:4");
    // "4.5.6" has no fourth part, which System.Version reports as -1.
    EXPECT_EQ(Get(version, "Revision"), "long:-1");
    Args one;
    one.Long(1);
    EXPECT_EQ(Set(version, "Major", one), DotNetPropertyNotAccessible);

    uint64_t system = LoadAssembly(MonoAssemblyPath("System.dll"));
    Args u;
    u.Str("http://example.com:8080/a/b?x=1");
    uint64_t uri = NewObject(system, "System.Uri", u);
    ASSERT_NE(uri, 0u);
    EXPECT_EQ(Get(uri, "Host"), "string:example.com");
    EXPECT_EQ(Get(uri, "port"), "long:8080");
    EXPECT_EQ(Get(uri, "AbsolutePath"), "string:/a/b");
    EXPECT_EQ(Get(uri, "Query"), "string:?x=1");
    EXPECT_EQ(Get(uri, "IsAbsoluteUri"), "boolean:true");
    // The platform's segments keep their trailing slashes, so the path splits into "/", "a/" and
    // "b".
    EXPECT_EQ(Get(uri, "Segments"), "string-ar1:/,a/,b");

    // Objects go before the assemblies they were created from.
    for (uint64_t h : {sb, version, uri}) inv->DotNetObject_Destroy(h);
    inv->DotNetAssembly_Destroy(corlib);
    inv->DotNetAssembly_Destroy(system);
}

}  // namespace
