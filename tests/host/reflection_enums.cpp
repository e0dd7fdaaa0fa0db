// Enumerations through the vtable: host integers and names standing for
// their values in parameters, properties, array elements and by-reference
// arguments; enumeration results as their underlying integers; and the
// platform's own enumerations.
#include "reflection_common.h"

using namespace reflection_test;

namespace {

// 2^40, that is 1099511627776: beyond Int32's 2147483647 but well inside Int64, so one constant
// serves both as a value Measure accepts and as one Name refuses.
constexpr int64_t kBig = 1LL << 40;

// The assembly is loaded once for the whole suite, while each test gets a new Palette. What one
// test writes into properties and array elements does not reach the next, but within a test it
// stays from row to row.
class Enums : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_assembly = LoadAssembly(FixturePath("Enumerations.dll")); }
    static void TearDownTestSuite() { Invoker()->DotNetAssembly_Destroy(s_assembly); }

    void SetUp() override {
        m_obj = NewObject(s_assembly, "EnumFixtures.Palette");
        ASSERT_NE(m_obj, 0u);
    }
    void TearDown() override { Invoker()->DotNetObject_Destroy(m_obj); }

    // Takes a filler rather than a finished value, so a table row can describe its value in place.
    // The Args is built fresh here and lives until Set has answered; the error text stays on
    // m_obj.
    int32_t SetTo(const std::string& property, const std::function<void(Args&)>& fill) {
        Args value;
        fill(value);
        return Set(m_obj, property, value);
    }
    int32_t SetElement(const std::string& property, uint32_t i, const std::function<void(Args&)>& fill) {
        Args value;
        fill(value);
        return Invoker()->DotNetObject_SetOneDimensionalArrayProperty(m_obj, U(property).c_str(), i, value.First());
    }
    // Turns either outcome into one comparable text, such as "long:2" or "code " and the number.
    // Describe is reached on success alone, because after a failed get v may still hold the
    // sentinel.
    std::string GetElement(const std::string& property, uint32_t i) {
        IQelValue* v = kValueSentinel;
        int32_t rc = Invoker()->DotNetObject_GetOneDimensionalArrayProperty(m_obj, U(property).c_str(), i, &v);
        return rc == DotNetSuccess ? Describe(v) : "code " + std::to_string(rc);
    }

    static uint64_t s_assembly;
    uint64_t m_obj = 0;
};

uint64_t Enums::s_assembly = 0;

struct CallCase {
    const char* method;
    std::function<void(Args&)> fill;
    int32_t code;
    const char* ret;  // the return value, or the error text on failure
    const char* out;  // the first argument as handed back, or nullptr
};

// Runs the rows in order on one object, with new arguments for each. A row with Name and Long(1)
// expects "string:Green" returned and "long:1" as argument 0 afterwards. The expectations are
// non-fatal, so a wrong row is reported and the remaining ones still run.
void RunCalls(uint64_t obj, const std::vector<CallCase>& cases) {
    for (const CallCase& c : cases) {
        Args args;
        c.fill(args);
        CallResult r = Call(obj, c.method, args);
        SCOPED_TRACE(c.method);
        EXPECT_EQ(r.code, c.code) << ObjectError(obj);
        // With an unexpected code the texts cannot be compared: ret would be an error message set
        // against a value, or the other way round.
        if (r.code != c.code) continue;
        if (c.code != DotNetSuccess) {
            EXPECT_EQ(ObjectError(obj), c.ret);
            continue;
        }
        EXPECT_EQ(r.Ret(), c.ret);
        // A null out means that the row says nothing about the argument, not that a null is
        // expected to come back.
        if (c.out) {
            EXPECT_EQ(r.Out(0), c.out);
        }
    }
}

TEST_F(Enums, ParametersTakeHostIntegersThatFitTheUnderlyingType) {
    RunCalls(
        m_obj,
        {
            {"Name", [](Args& a) { a.Long(1); }, DotNetSuccess, "string:Green", "long:1"},
            {"Name", [](Args& a) { a.Int(2); }, DotNetSuccess, "string:Blue", "int:2"},
            {"Name", [](Args& a) { a.LongLong(1); }, DotNetSuccess, "string:Green", "longlong:1"},
            {"Name", [](Args& a) { a.ULong(2); }, DotNetSuccess, "string:Blue", "ulong:2"},
            {"Name", [](Args& a) { a.Byte(0); }, DotNetSuccess, "string:Red", "byte:0"},
            // A value no member has is still a value of the enumeration.
            {"Name", [](Args& a) { a.Long(7); }, DotNetSuccess, "string:7", "long:7"},
            {"Bits", [](Args& a) { a.Long(1); }, DotNetSuccess, "string:One", "long:1"},
            {"Measure", [](Args& a) { a.LongLong(kBig); }, DotNetSuccess, "string:Big=1099511627776", nullptr},
            {"Measure", [](Args& a) { a.Long(-1); }, DotNetSuccess, "string:-1=-1", nullptr},
            {"Grant", [](Args& a) { a.Long(5); }, DotNetSuccess, "string:Read, Execute", nullptr},
            // Beyond the underlying type.
            {"Name", [](Args& a) { a.LongLong(kBig); }, DotNetInvokeFailed,
             "The value 1099511627776 does not fit Int32, the underlying type of the enumeration EnumFixtures.Color.",
             nullptr},
            {"Name", [](Args& a) { a.ULong(4000000000u); }, DotNetInvokeFailed,
             "The value 4000000000 does not fit Int32, the underlying type of the enumeration EnumFixtures.Color.",
             nullptr},
            {"Bits", [](Args& a) { a.Long(256); }, DotNetInvokeFailed,
             "The value 256 does not fit Byte, the underlying type of the enumeration EnumFixtures.Tiny.", nullptr},
            {"Bits", [](Args& a) { a.Int(-1); }, DotNetInvokeFailed,
             "The value -1 does not fit Byte, the underlying type of the enumeration EnumFixtures.Tiny.", nullptr},
            // A real number is no integer: the platform refuses it, as it always did.
            {"Name", [](Args& a) { a.Double(1); }, DotNetInvokeFailed,
             "Object of type 'System.Double' cannot be converted to type 'EnumFixtures.Color'.", nullptr},
        });
}

TEST_F(Enums, ParametersTakeNamesInAnyCase) {
    RunCalls(m_obj,
             {
                 {"Name", [](Args& a) { a.Str("blue"); }, DotNetSuccess, "string:Blue", "long:2"},
                 {"Bits", [](Args& a) { a.Str("ONE"); }, DotNetSuccess, "string:One", "byte:1"},
                 {"Measure", [](Args& a) { a.Str("big"); }, DotNetSuccess, "string:Big=1099511627776",
                  "longlong:1099511627776"},
                 {"Grant", [](Args& a) { a.Str("read, Write"); }, DotNetSuccess, "string:Read, Write", "long:3"},
                 {"Grant", [](Args& a) { a.Str("execute,READ"); }, DotNetSuccess, "string:Read, Execute", nullptr},
                 {"Name", [](Args& a) { a.Str("Purple"); }, DotNetInvokeFailed,
                  "Requested value 'Purple' was not found.", nullptr},
                 {"Grant", [](Args& a) { a.Str("Read,Delete"); }, DotNetInvokeFailed,
                  "Requested value 'Read,Delete' was not found.", nullptr},
                 // Names only, and several only for [Flags]: the platform's parse
                 // would also take a number's text and combine any members.
                 {"Name", [](Args& a) { a.Str("Green,Blue"); }, DotNetInvokeFailed,
                  "Requested value 'Green,Blue' names several members of the enumeration EnumFixtures.Color, which has "
                  "no [Flags].",
                  nullptr},
                 {"Name", [](Args& a) { a.Str("Blue,"); }, DotNetInvokeFailed,
                  "Requested value 'Blue,' names several members of the enumeration EnumFixtures.Color, which has no "
                  "[Flags].",
                  nullptr},
                 {"Name", [](Args& a) { a.Str(" green "); }, DotNetSuccess, "string:Green", "long:1"},
                 {"Name", [](Args& a) { a.Str("2"); }, DotNetInvokeFailed,
                  "Requested value '2' is a number, not a member name of the enumeration EnumFixtures.Color; a number "
                  "reaches "
                  "it as a host integer.",
                  nullptr},
                 {"Name", [](Args& a) { a.Str("-1"); }, DotNetInvokeFailed,
                  "Requested value '-1' is a number, not a member name of the enumeration EnumFixtures.Color; a number "
                  "reaches "
                  "it as a host integer.",
                  nullptr},
                 {"Grant", [](Args& a) { a.Str("Read, 4"); }, DotNetInvokeFailed,
                  "Requested value 'Read, 4' is a number, not a member name of the enumeration EnumFixtures.Access; a "
                  "number "
                  "reaches it as a host integer.",
                  nullptr},
                 {"Grant", [](Args& a) { a.Str("Read,Write,Execute"); }, DotNetSuccess, "string:Read, Write, Execute",
                  "long:7"},
                 {"Open", [](Args& a) { a.Str("OpenOrCreate").Str("readwrite"); }, DotNetSuccess,
                  "string:OpenOrCreate/ReadWrite", nullptr},
                 {"Open", [](Args& a) { a.Long(2).Long(1); }, DotNetSuccess, "string:Create/Read", nullptr},
             });
}

TEST_F(Enums, ResultsComeBackAsTheUnderlyingInteger) {
    RunCalls(m_obj, {
                        {"Next", [](Args& a) { a.Long(1); }, DotNetSuccess, "long:2", nullptr},
                        {"Next", [](Args& a) { a.Str("Blue"); }, DotNetSuccess, "long:0", nullptr},
                        {"Grow", [](Args&) {}, DotNetSuccess, "longlong:1099511627776", nullptr},
                        {"TinyOne", [](Args&) {}, DotNetSuccess, "byte:1", nullptr},
                        // SByte has no host type of its own: it goes as int.
                        {"SignedMinus", [](Args&) {}, DotNetSuccess, "int:-1", nullptr},
                        {"SignedSome", [](Args&) {}, DotNetSuccess, "int-ar1:1,null,-1", nullptr},
                        // UInt64 underneath is clamped as a UInt64 is.
                        {"VastTop", [](Args&) {}, DotNetSuccess, "longlong:9223372036854775807", nullptr},
                        {"Nothing", [](Args&) {}, DotNetSuccess, "null long", nullptr},
                        {"All", [](Args&) {}, DotNetSuccess, "long-ar1:0,2", nullptr},
                        {"Some", [](Args&) {}, DotNetSuccess, "long-ar1:1,null", nullptr},
                        {"Square", [](Args&) {}, DotNetSuccess, "longlong-ar2:1x2:1,1099511627776", nullptr},
                    });
}

TEST_F(Enums, ByReferenceArgumentsComeBackInTheHostsType) {
    RunCalls(
        m_obj,
        {
            {"Advance", [](Args& a) { a.Long(1); }, DotNetSuccess, "null none", "long:2"},
            {"Advance", [](Args& a) { a.Int(2); }, DotNetSuccess, "null none", "int:0"},
            {"Advance", [](Args& a) { a.Byte(0); }, DotNetSuccess, "null none", "byte:1"},
            {"Advance", [](Args& a) { a.Str("green"); }, DotNetSuccess, "null none", "long:2"},
            {"Advance", [](Args& a) { a.LongLong(kBig); }, DotNetInvokeFailed,
             "The value 1099511627776 does not fit Int32, the underlying type of the enumeration EnumFixtures.Color.",
             nullptr},
            // The method's value saturates at the host type's bounds, as numbers do.
            {"Widen", [](Args& a) { a.Long(1); }, DotNetSuccess, "null none", "long:2147483647"},
            {"Widen", [](Args& a) { a.Str("small"); }, DotNetSuccess, "null none", "longlong:1099511627776"},
        });
    // An out parameter given a null: the method's value comes back as the
    // underlying integer.
    Args args;
    args.Str("blue").Null(DotNetNS::QelType_Long);
    CallResult r = Call(m_obj, "Find", args);
    ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(m_obj);
    EXPECT_EQ(r.Ret(), "boolean:true");
    EXPECT_EQ(r.Out(1), "long:2");
}

TEST_F(Enums, ArraysTakeHostIntegerAndStringArrays) {
    RunCalls(m_obj, {
                        // An element without a value becomes the zero value, as for numbers.
                        {"Join",
                         [](Args& a) {
                             a.LongArray({1, 0, 2}, {0, 1, 0});
                         },
                         DotNetSuccess, "string:Green,Red,Blue", "long-ar1:1,0,2"},
                        {"Join",
                         [](Args& a) {
                             a.StringArray({"blue", "RED"});
                         },
                         DotNetSuccess, "string:Blue,Red", "long-ar1:2,0"},
                        {"JoinMaybe",
                         [](Args& a) {
                             a.LongArray({1, 0}, {0, 1});
                         },
                         DotNetSuccess, "string:Green,-", "long-ar1:1,null"},
                        {"JoinGrid",
                         [](Args& a) {
                             a.IntGrid({0, 2, 1, 0}, 2, 2);
                         },
                         DotNetSuccess, "string:2x2:Green,Blue", "long-ar2:2x2:0,2,1,0"},
                        {"Join",
                         [](Args& a) {
                             a.StringArray({"Red", "Pink"});
                         },
                         DotNetInvokeFailed, "Requested value 'Pink' was not found.", nullptr},
                        {"Join",
                         [](Args& a) {
                             a.LongArray({1, 3000});
                         },
                         DotNetSuccess, "string:Green,3000", nullptr},
                    });
}

TEST_F(Enums, CallsThatSucceededBeforeKeepTheirOverload) {
    RunCalls(m_obj, {
                        // The first method of the name takes a string as it is: it stays the
                        // one called.
                        {"Pick", [](Args& a) { a.Str("Blue"); }, DotNetSuccess, "string:object:Blue", nullptr},
                        // A number went to the enumeration overload by the loose pass already.
                        {"Pick", [](Args& a) { a.Long(1); }, DotNetSuccess, "string:Color:Green", nullptr},
                        {"Choose", [](Args& a) { a.Long(1); }, DotNetSuccess, "string:int:1", nullptr},
                        // The first method of the name cannot take a string: the enumeration
                        // overload answers instead of a failure.
                        {"Choose", [](Args& a) { a.Str("blue"); }, DotNetSuccess, "string:Color:Blue", nullptr},
                    });
}

TEST_F(Enums, PropertiesTakeIntegersAndNamesAndReadAsIntegers) {
    struct PropertyCase {
        const char* property;
        std::function<void(Args&)> fill;
        const char* read;  // the property read back, or the error text
    };
    const PropertyCase good[] = {
        {"Current", [](Args& a) { a.Long(2); }, "long:2"},
        {"Current", [](Args& a) { a.Str("green"); }, "long:1"},
        {"Rights", [](Args& a) { a.Str("Write, Execute"); }, "long:6"},
        {"Size", [](Args& a) { a.LongLong(kBig); }, "longlong:1099511627776"},
        {"Bit", [](Args& a) { a.Long(1); }, "byte:1"},
        {"Maybe", [](Args& a) { a.Str("Blue"); }, "long:2"},
        {"Maybe", [](Args& a) { a.Null(DotNetNS::QelType_Long); }, "null long"},
        {"Colors",
         [](Args& a) {
             a.LongArray({2, 1, 0});
         },
         "long-ar1:2,1,0"},
        {"Colors", [](Args& a) { a.StringArray({"green"}); }, "long-ar1:1"},
    };
    for (const PropertyCase& c : good) {
        EXPECT_EQ(SetTo(c.property, c.fill), DotNetSuccess) << c.property << ": " << ObjectError(m_obj);
        EXPECT_EQ(Get(m_obj, c.property), c.read) << c.property;
    }
    const PropertyCase bad[] = {
        {"Current", [](Args& a) { a.Str("Nope"); }, "Requested value 'Nope' was not found."},
        {"Bit", [](Args& a) { a.Long(300); },
         "The value 300 does not fit Byte, the underlying type of the enumeration EnumFixtures.Tiny."},
    };
    for (const PropertyCase& c : bad) {
        EXPECT_EQ(SetTo(c.property, c.fill), DotNetPropertyFailed) << c.property;
        EXPECT_EQ(ObjectError(m_obj), c.read) << c.property;
    }
}

TEST_F(Enums, ArrayElementsTakeIntegersAndNames) {
    EXPECT_EQ(SetElement("Colors", 1, [](Args& a) { a.Str("BLUE"); }), DotNetSuccess) << ObjectError(m_obj);
    EXPECT_EQ(SetElement("Colors", 2, [](Args& a) { a.Long(1); }), DotNetSuccess) << ObjectError(m_obj);
    EXPECT_EQ(GetElement("Colors", 1), "long:2");
    EXPECT_EQ(GetElement("Colors", 2), "long:1");
    EXPECT_EQ(SetElement("Days", 1, [](Args& a) { a.Str("friday"); }), DotNetSuccess) << ObjectError(m_obj);
    EXPECT_EQ(GetElement("Days", 1), "long:5");
    EXPECT_EQ(SetElement("Colors", 1, [](Args& a) { a.Str("Pink"); }), DotNetPropertyFailed);
    EXPECT_EQ(ObjectError(m_obj), "Requested value 'Pink' was not found.");

    IQelValue* v = kValueSentinel;
    Args name;
    name.Str("green");
    EXPECT_EQ(Invoker()->DotNetObject_SetTwoDimensionalArrayProperty(m_obj, U("Grid").c_str(), 2, 1, name.First()),
              DotNetSuccess)
        << ObjectError(m_obj);
    EXPECT_EQ(Invoker()->DotNetObject_GetTwoDimensionalArrayProperty(m_obj, U("Grid").c_str(), 2, 1, &v),
              DotNetSuccess);
    EXPECT_EQ(Describe(v), "long:1");
}

TEST_F(Enums, ConstructorsTakeNames) {
    Args args;
    args.Str("Blue");
    uint64_t o = NewObject(s_assembly, "EnumFixtures.Palette", args);
    ASSERT_NE(o, 0u);
    EXPECT_EQ(Get(o, "Current"), "long:2");
    Invoker()->DotNetObject_Destroy(o);
}

// ---- The platform's own enumerations -------------------------------------------------

TEST(PlatformEnums, RegexOptionsStringComparisonAndDayOfWeek) {
    auto* inv = Invoker();
    uint64_t corlib = LoadAssembly(MonoAssemblyPath("mscorlib.dll"));
    uint64_t system = LoadAssembly(MonoAssemblyPath("System.dll"));
    const char* regex = "System.Text.RegularExpressions.Regex";

    struct RegexCase {
        std::function<void(Args&)> options;
        const char* read;   // the Options property
        const char* match;  // IsMatch("xABy")
    };
    // The pattern "ab" is found in "xABy" only when case is ignored, so the match proves that the
    // option reached the regex. IgnoreCase is 1 and Multiline 2, which makes 3 for both.
    const RegexCase cases[] = {
        {[](Args& a) { a.Str("ab").Str("IgnoreCase"); }, "long:1", "boolean:true"},
        {[](Args& a) { a.Str("ab").Str("ignorecase, Multiline"); }, "long:3", "boolean:true"},
        {[](Args& a) { a.Str("ab").Long(1); }, "long:1", "boolean:true"},
        {[](Args& a) { a.Str("ab").Str("None"); }, "long:0", "boolean:false"},
    };
    for (const RegexCase& c : cases) {
        Args args;
        c.options(args);
        uint64_t o = NewObject(system, regex, args);
        ASSERT_NE(o, 0u);
        EXPECT_EQ(Get(o, "Options"), c.read);
        Args text;
        text.Str("xABy");
        EXPECT_EQ(Call(o, "IsMatch", text).Ret(), c.match);
        inv->DotNetObject_Destroy(o);
    }
    Args unknown;
    unknown.Str("ab").Str("Sometimes");
    // Created by hand because the failure itself is examined: its code, and its text on the
    // assembly handle. The object handle has to be destroyed although it never received an
    // instance.
    uint64_t o = inv->DotNetObject_Create();
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(system, U(regex).c_str(), o, unknown), DotNetFailed);
    EXPECT_EQ(AssemblyError(system), "Requested value 'Sometimes' was not found.");
    inv->DotNetObject_Destroy(o);

    Args chars;
    auto* v = new CQelValue();
    v->InitWithCharOneDimensionalArray({u'a', u'b'}, 0);
    chars.Add(v);
    uint64_t text = NewObject(corlib, "System.String", chars);
    ASSERT_NE(text, 0u);
    // The same string "ab" and the same prefix "A" are used with two comparison names, so the
    // differing answers come from the converted enumeration.
    Args ignoring;
    ignoring.Str("A").Str("OrdinalIgnoreCase");
    EXPECT_EQ(Call(text, "StartsWith", ignoring).Ret(), "boolean:true");
    Args exactly;
    exactly.Str("A").Str("Ordinal");
    EXPECT_EQ(Call(text, "StartsWith", exactly).Ret(), "boolean:false");
    inv->DotNetObject_Destroy(text);

    Args date;
    // 2 January 2024 was a Tuesday, and DayOfWeek counts from Sunday as 0, so 2 is expected.
    date.Long(2024).Long(1).Long(2);
    uint64_t day = NewObject(corlib, "System.DateTime", date);
    ASSERT_NE(day, 0u);
    EXPECT_EQ(Get(day, "DayOfWeek"), "long:2");
    inv->DotNetObject_Destroy(day);

    inv->DotNetAssembly_Destroy(corlib);
    inv->DotNetAssembly_Destroy(system);
}

}  // namespace
