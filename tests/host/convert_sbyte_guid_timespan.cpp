// SByte, Guid and TimeSpan through the vtable: SByte crosses as a host int
// and takes host integers by the saturating rule, Guid and TimeSpan cross as
// host strings in their fixed text forms; arrays of them in both shapes, by
// reference, as properties and as array-property elements, on a fixture and
// on the platform's own value types.
#include <cmath>
#include <limits>

#include "reflection_common.h"

using namespace reflection_test;

namespace {

constexpr const char* kSomeGuid = "01234567-89ab-cdef-0123-456789abcdef";
constexpr const char* kEmptyGuid = "00000000-0000-0000-0000-000000000000";
constexpr const char* kMinSpan = "-10675199.02:48:05.4775808";
constexpr const char* kMaxSpan = "10675199.02:48:05.4775807";

void IntArray(Args& a, const std::vector<int16_t>& xs, const std::vector<int32_t>& nullFlags = {}) {
    auto* v = new CQelValue();
    v->InitWithIntOneDimensionalArray(xs, 0);
    if (!nullFlags.empty()) v->SetElementNullFlags(nullFlags);
    a.Add(v);
}

void StringGrid(Args& a, const std::vector<std::string>& columnMajor, uint32_t rows, uint32_t cols,
                const std::vector<int32_t>& nullFlags = {}) {
    std::vector<QelString> texts;
    for (const auto& s : columnMajor) texts.push_back(U(s));
    auto* v = new CQelValue();
    v->InitWithStringTwoDimensionalArray(texts, rows, cols, 0);
    if (!nullFlags.empty()) v->SetElementNullFlags(nullFlags);
    a.Add(v);
}

std::string Str(const std::string& s) { return "string:" + s; }

// What a text outside the c form answers for a TimeSpan.
std::string NotASpan(const std::string& text) {
    return "The text '" + text + "' is not a TimeSpan in the form [-][d.]hh:mm:ss[.fffffff].";
}

constexpr const char* kOverflow = "Arithmetic operation resulted in an overflow.";

class SByteGuidTimeSpan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_assembly = LoadAssembly(FixturePath("SByteGuidTimeSpan.dll"));
        s_platform = LoadAssembly(MonoAssemblyPath("mscorlib.dll"));
    }
    static void TearDownTestSuite() {
        Invoker()->DotNetAssembly_Destroy(s_assembly);
        Invoker()->DotNetAssembly_Destroy(s_platform);
    }

    void SetUp() override {
        m_obj = NewObject(s_assembly, "TypesFixtures.Values");
        ASSERT_NE(m_obj, 0u);
    }
    void TearDown() override { Invoker()->DotNetObject_Destroy(m_obj); }

    // The return value described, or "code <n>: <error text>" when the call failed.
    std::string Run(const std::string& method, const std::function<void(Args&)>& fill,
                    std::vector<std::string>* out = nullptr) {
        Args args;
        fill(args);
        CallResult r = Call(m_obj, method, args);
        if (r.code != DotNetSuccess) return "code " + std::to_string(r.code) + ": " + ObjectError(m_obj);
        for (int32_t i = 0; out && i < r.OutCount(); ++i) out->push_back(r.Out(static_cast<uint32_t>(i)));
        return r.Ret();
    }

    std::string Error() { return ObjectError(m_obj); }

    static uint64_t s_assembly;
    static uint64_t s_platform;
    uint64_t m_obj = 0;
};

uint64_t SByteGuidTimeSpan::s_assembly = 0;
uint64_t SByteGuidTimeSpan::s_platform = 0;

struct Case {
    const char* method;
    std::function<void(Args&)> fill;
    std::string expected;
};

TEST_F(SByteGuidTimeSpan, ScalarsCrossBothWays) {
    const Case cases[] = {
        // SByte: host integers saturate at its bounds as they do at Int16's.
        {"EchoSByte", [](Args& a) { a.Int(-128); }, "int:-128"},
        {"EchoSByte", [](Args& a) { a.Int(127); }, "int:127"},
        {"EchoSByte", [](Args& a) { a.Int(128); }, "int:127"},
        {"EchoSByte", [](Args& a) { a.Long(-100000); }, "int:-128"},
        {"EchoSByte", [](Args& a) { a.LongLong(INT64_MAX); }, "int:127"},
        {"EchoSByte", [](Args& a) { a.UInt(65535); }, "int:127"},
        {"EchoSByte", [](Args& a) { a.Double(2.5); }, "int:2"},
        {"EchoSByte", [](Args& a) { a.Double(-3.5); }, "int:-4"},
        {"EchoSByte", [](Args& a) { a.Real(1e10f); }, "int:127"},
        // A host byte is a host number too.
        {"EchoSByte", [](Args& a) { a.Byte(5); }, "int:5"},
        {"EchoSByte", [](Args& a) { a.Byte(200); }, "int:127"},
        {"EchoNullableSByte", [](Args& a) { a.Long(-7); }, "int:-7"},
        {"EchoNullableSByte", [](Args& a) { a.Long(300); }, "int:127"},
        // Guid: the D form in either case, given back in lower case.
        {"EchoGuid", [](Args& a) { a.Str(kEmptyGuid); }, Str(kEmptyGuid)},
        {"EchoGuid", [](Args& a) { a.Str("01234567-89AB-CDEF-0123-456789ABCDEF"); }, Str(kSomeGuid)},
        {"EchoNullableGuid", [](Args& a) { a.Str(kSomeGuid); }, Str(kSomeGuid)},
        // TimeSpan: the c form, its extremes included.
        {"EchoSpan", [](Args& a) { a.Str("01:02:00"); }, Str("01:02:00")},
        {"EchoSpan", [](Args& a) { a.Str("1.00:00:00"); }, Str("1.00:00:00")},
        {"EchoSpan", [](Args& a) { a.Str("-00:00:00.5"); }, Str("-00:00:00.5000000")},
        {"EchoSpan", [](Args& a) { a.Str("-1.02:03:04.5"); }, Str("-1.02:03:04.5000000")},
        {"EchoSpan", [](Args& a) { a.Str(kMinSpan); }, Str(kMinSpan)},
        {"EchoSpan", [](Args& a) { a.Str(kMaxSpan); }, Str(kMaxSpan)},
        {"EchoNullableSpan", [](Args& a) { a.Str("00:00:00.0000001"); }, Str("00:00:00.0000001")},
        {"Joined", [](Args& a) { a.Str(kEmptyGuid).Str("12:00:00").Long(-1); },
         Str(std::string(kEmptyGuid) + "|12:00:00|-1")},
        // Types of another namespace that share the simple names.
        {"OtherGuid", [](Args&) {}, "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.method, c.fill), c.expected) << c.method;
}

TEST_F(SByteGuidTimeSpan, TextsOfAnotherFormFailWithThePlatformsText) {
    const Case cases[] = {
        {"EchoGuid", [](Args& a) { a.Str("not a guid"); }, "Unrecognized Guid format."},
        {"EchoGuid", [](Args& a) { a.Str("0123456789abcdef0123456789abcdef"); }, "Unrecognized Guid format."},
        {"EchoGuid", [](Args& a) { a.Str(std::string("{") + kSomeGuid + "}"); }, "Unrecognized Guid format."},
        {"EchoGuid", [](Args& a) { a.Str(""); }, "Unrecognized Guid format."},
        // Short forms the platform's own parse of the c form takes, and
        // others; out of range in the c form, the platform's text.
        {"EchoSpan", [](Args& a) { a.Str("ninety minutes"); }, NotASpan("ninety minutes")},
        {"EchoSpan", [](Args& a) { a.Str("1:00"); }, NotASpan("1:00")},
        {"EchoSpan", [](Args& a) { a.Str("1"); }, NotASpan("1")},
        {"EchoSpan", [](Args& a) { a.Str("1:2:3"); }, NotASpan("1:2:3")},
        {"EchoSpan", [](Args& a) { a.Str("1.00:00"); }, NotASpan("1.00:00")},
        {"EchoSpan", [](Args& a) { a.Str("1:02:03"); }, NotASpan("1:02:03")},
        {"EchoSpan", [](Args& a) { a.Str(" 01:00:00"); }, NotASpan(" 01:00:00")},
        {"EchoSpan", [](Args& a) { a.Str("01:00:00."); }, NotASpan("01:00:00.")},
        {"EchoSpan", [](Args& a) { a.Str("00:00:00.12345678"); }, NotASpan("00:00:00.12345678")},
        {"EchoSpan", [](Args& a) { a.Str("123456789.00:00:00"); }, NotASpan("123456789.00:00:00")},
        {"EchoSpan", [](Args& a) { a.Str("--01:00:00"); }, NotASpan("--01:00:00")},
        {"EchoSpan", [](Args& a) { a.Str(""); }, NotASpan("")},
        {"EchoSpan", [](Args& a) { a.Str("10675199.02:48:05.4775808"); }, ""},
        {"EchoSpan", [](Args& a) { a.Str("25:00:00"); }, ""},
        {"EchoSpan", [](Args& a) { a.Str("00:60:00"); }, ""},
        // SByte follows Int16's rule: beyond the 64-bit range, an infinity
        // or a NaN has no bound to saturate at.
        {"EchoSByte", [](Args& a) { a.Double(1e300); }, kOverflow},
        {"EchoSByte", [](Args& a) { a.Double(-std::numeric_limits<double>::infinity()); }, kOverflow},
        {"EchoSByte", [](Args& a) { a.Double(std::numeric_limits<double>::quiet_NaN()); }, kOverflow},
        {"EchoShort", [](Args& a) { a.Double(1e300); }, kOverflow},
        {"EchoShort", [](Args& a) { a.Double(std::numeric_limits<double>::quiet_NaN()); }, kOverflow},
    };
    for (const auto& c : cases) {
        std::string got = Run(c.method, c.fill);
        EXPECT_EQ(got.rfind("code -10: ", 0), 0u) << c.method << ": " << got;
        if (!c.expected.empty()) {
            EXPECT_EQ(got, "code -10: " + c.expected) << c.method;
        } else {
            EXPECT_GT(got.size(), std::string("code -10: ").size()) << c.method;
        }
    }
}

TEST_F(SByteGuidTimeSpan, ByReferenceValuesComeBackInTheirHostTypes) {
    const struct {
        const char* method;
        std::function<void(Args&)> fill;
        std::string out;
    } cases[] = {
        {"HalveSByte", [](Args& a) { a.Long(1000); }, "long:63"},
        {"HalveSByte", [](Args& a) { a.Int(-128); }, "int:-64"},
        {"NextGuid", [](Args& a) { a.Str(kEmptyGuid); }, Str("00000000-0000-0000-0000-000000000001")},
        {"DoubleSpan", [](Args& a) { a.Str("12:30:00"); }, Str("1.01:00:00")},
    };
    for (const auto& c : cases) {
        std::vector<std::string> out;
        EXPECT_EQ(Run(c.method, c.fill, &out), "null none") << c.method;
        EXPECT_EQ(out, std::vector<std::string>{c.out}) << c.method;
    }
    std::vector<std::string> out;
    EXPECT_EQ(Run(
                  "ReverseSpans",
                  [](Args& a) {
                      a.StringArray({"00:00:01", "", "00:00:03"}, {0, 1, 0});
                  },
                  &out),
              "null none");
    EXPECT_EQ(out, std::vector<std::string>{"string-ar1:00:00:03,00:00:00,00:00:01"});
}

// The widened pass comes after the loose one and gives way to the platform's
// own call that follows when neither chooses: what was chosen stays chosen.
TEST_F(SByteGuidTimeSpan, TheWidenedPassTakesNoCallChosenBefore) {
    EXPECT_EQ(Run("Pick", [](Args& a) { a.Long(1000); }), "string:short 1000");
    EXPECT_EQ(Run("Tag", [](Args& a) { a.Str(kSomeGuid).Int(1); }), Str(std::string("string ") + kSomeGuid));
    EXPECT_EQ(Run("Either", [](Args& a) { a.Str(kSomeGuid); }), Str(std::string("object ") + kSomeGuid));

    const struct {
        std::function<void(Args&)> fill;
        const char* kind;
    } constructors[] = {
        {[](Args& a) { a.Str(kSomeGuid); }, "string:object"},
        {[](Args& a) { a.Str("01:00:00").Long(-5); }, "string:timespan 01:00:00 -5"},
    };
    for (const auto& c : constructors) {
        Args args;
        c.fill(args);
        uint64_t holder = NewObject(s_assembly, "TypesFixtures.Holder", args);
        ASSERT_NE(holder, 0u);
        EXPECT_EQ(Get(holder, "Kind"), c.kind);
        Invoker()->DotNetObject_Destroy(holder);
    }
}

TEST_F(SByteGuidTimeSpan, ArraysFollowTheirElementsInBothShapes) {
    const Case cases[] = {
        // A missing element is the element type's zero in a plain array and
        // stays null in a nullable one.
        {"SBytes",
         [](Args& a) {
             IntArray(a, {-300, 5, 300}, {0, 1, 0});
         },
         "int-ar1:-128,0,127"},
        {"SBytes", [](Args& a) { IntArray(a, {}); }, "int-ar1:"},
        {"NullableSBytes",
         [](Args& a) {
             IntArray(a, {-1, 5, 1000}, {0, 1, 0});
         },
         "int-ar1:-1,null,127"},
        {"SByteGrid",
         [](Args& a) {
             a.IntGrid({1, 2, 3, 4, 5, 200}, 2, 3, {0, 0, 1, 0, 0, 0});
         },
         "int-ar2:2x3:1,2,0,4,5,127"},
        {"NullableSByteGrid",
         [](Args& a) {
             a.IntGrid({1, -2, 3, 4}, 2, 2, {0, 1, 0, 0});
         },
         "int-ar2:2x2:1,null,3,4"},
        {"Guids",
         [](Args& a) {
             a.StringArray({kSomeGuid, "x"}, {0, 1});
         },
         "string-ar1:" + std::string(kSomeGuid) + "," + kEmptyGuid},
        {"NullableGuids",
         [](Args& a) {
             a.StringArray({"", kEmptyGuid}, {1, 0});
         },
         "string-ar1:null," + std::string(kEmptyGuid)},
        {"GuidGrid",
         [](Args& a) {
             StringGrid(a, {kEmptyGuid, kSomeGuid}, 1, 2);
         },
         "string-ar2:1x2:" + std::string(kEmptyGuid) + "," + kSomeGuid},
        {"Spans",
         [](Args& a) {
             a.StringArray({kMinSpan, "01:00:00", kMaxSpan});
         },
         "string-ar1:" + std::string(kMinSpan) + ",01:00:00," + kMaxSpan},
        {"NullableSpanGrid",
         [](Args& a) {
             StringGrid(a, {"00:00:01", "", "1.00:00:00", "-00:00:01"}, 2, 2, {0, 1, 0, 0});
         },
         "string-ar2:2x2:00:00:01,null,1.00:00:00,-00:00:01"},
        // Results made by the method itself.
        {"SByteEdges", [](Args&) {}, "int-ar1:-128,0,127"},
        {"SpanEdges", [](Args&) {}, "string-ar1:" + std::string(kMinSpan) + ",null," + kMaxSpan},
        {"GuidCorners", [](Args&) {}, "string-ar2:2x2:" + std::string(kEmptyGuid) + ",null,null," + kSomeGuid},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.method, c.fill), c.expected) << c.method;

    // One malformed element fails the whole call.
    std::string got = Run("Guids", [](Args& a) { a.StringArray({kSomeGuid, "x"}); });
    EXPECT_EQ(got, "code -10: Unrecognized Guid format.");
}

TEST_F(SByteGuidTimeSpan, ConstructorsTakeThemByTheSameRules) {
    Args args;
    args.Str("-00:00:05").Double(-1e9);
    uint64_t made = NewObject(s_assembly, "TypesFixtures.Values", args);
    ASSERT_NE(made, 0u);
    EXPECT_EQ(Get(made, "Span"), Str("-00:00:05"));
    EXPECT_EQ(Get(made, "Small"), "int:-128");
    Invoker()->DotNetObject_Destroy(made);

    Args bad;
    bad.Str("five seconds").Long(1);
    uint64_t none = Invoker()->DotNetObject_Create();
    EXPECT_EQ(Invoker()->DotNetAssembly_CreateInstance(s_assembly, U("TypesFixtures.Values").c_str(), none, bad),
              DotNetFailed);
    EXPECT_EQ(AssemblyError(s_assembly), NotASpan("five seconds"));
    Invoker()->DotNetObject_Destroy(none);
}

TEST_F(SByteGuidTimeSpan, PropertiesAndTheirElements) {
    EXPECT_EQ(Get(m_obj, "Small"), "int:-5");
    EXPECT_EQ(Get(m_obj, "Id"), Str(kEmptyGuid));
    EXPECT_EQ(Get(m_obj, "MaybeId"), "null string");
    EXPECT_EQ(Get(m_obj, "Span"), Str("01:30:00"));

    Args small, id, span, bad;
    small.Long(-1000);
    id.Str(kSomeGuid);
    span.Str("2.00:00:00");
    bad.Str("2 days");
    EXPECT_EQ(Set(m_obj, "Small", small), DotNetSuccess) << Error();
    EXPECT_EQ(Set(m_obj, "MaybeId", id), DotNetSuccess) << Error();
    EXPECT_EQ(Set(m_obj, "Span", span), DotNetSuccess) << Error();
    EXPECT_EQ(Set(m_obj, "Span", bad), DotNetPropertyFailed);
    EXPECT_EQ(Error(), NotASpan("2 days"));
    EXPECT_EQ(Get(m_obj, "Small"), "int:-128");
    EXPECT_EQ(Get(m_obj, "MaybeId"), Str(kSomeGuid));
    EXPECT_EQ(Get(m_obj, "Span"), Str("2.00:00:00"));

    auto* inv = Invoker();
    auto get1 = [&](const char* p, int32_t i) {
        IQelValue* v = kValueSentinel;
        int32_t rc = inv->DotNetObject_GetOneDimensionalArrayProperty(m_obj, U(p).c_str(), i, &v);
        return rc == DotNetSuccess ? Describe(v) : "code " + std::to_string(rc);
    };
    auto get2 = [&](const char* p, int32_t i, int32_t j) {
        IQelValue* v = kValueSentinel;
        int32_t rc = inv->DotNetObject_GetTwoDimensionalArrayProperty(m_obj, U(p).c_str(), i, j, &v);
        return rc == DotNetSuccess ? Describe(v) : "code " + std::to_string(rc);
    };
    Args big, guid, half;
    big.LongLong(1000);
    guid.Str(kSomeGuid);
    half.Str("00:30:00");
    EXPECT_EQ(get1("SByteCells", 3), "int:3");
    EXPECT_EQ(inv->DotNetObject_SetOneDimensionalArrayProperty(m_obj, U("SByteCells").c_str(), 2, big.First()),
              DotNetSuccess)
        << Error();
    EXPECT_EQ(get1("SByteCells", 2), "int:127");
    EXPECT_EQ(get1("GuidCells", 1), "null string");
    EXPECT_EQ(inv->DotNetObject_SetOneDimensionalArrayProperty(m_obj, U("GuidCells").c_str(), 1, guid.First()),
              DotNetSuccess)
        << Error();
    EXPECT_EQ(get1("GuidCells", 1), Str(kSomeGuid));
    EXPECT_EQ(inv->DotNetObject_SetOneDimensionalArrayProperty(m_obj, U("GuidCells").c_str(), 2, bad.First()),
              DotNetPropertyFailed);
    EXPECT_EQ(Error(), "Unrecognized Guid format.");
    EXPECT_EQ(inv->DotNetObject_SetTwoDimensionalArrayProperty(m_obj, U("SpanCells").c_str(), 2, 1, half.First()),
              DotNetSuccess)
        << Error();
    EXPECT_EQ(get2("SpanCells", 2, 1), Str("00:30:00"));
    EXPECT_EQ(get2("SpanCells", 1, 2), Str("00:00:00"));

    // A whole array property takes a host array by the element rules.
    Args guids, spans;
    guids.StringArray({"", kSomeGuid}, {1, 0});
    StringGrid(spans, {"00:00:01", "00:00:02", "00:00:03", "00:00:04"}, 2, 2);
    EXPECT_EQ(Set(m_obj, "GuidCells", guids), DotNetSuccess) << Error();
    EXPECT_EQ(Get(m_obj, "GuidCells"), "string-ar1:null," + std::string(kSomeGuid));
    EXPECT_EQ(Set(m_obj, "SpanCells", spans), DotNetSuccess) << Error();
    EXPECT_EQ(Get(m_obj, "SpanCells"), "string-ar2:2x2:00:00:01,00:00:02,00:00:03,00:00:04");
}

// The platform's own value types, through instances: their static members
// are reached from an instance handle as any static member is.
TEST_F(SByteGuidTimeSpan, ThePlatformsOwnTypes) {
    auto* inv = Invoker();
    Args date;
    date.Long(2024).Long(1).Long(2).Long(3).Long(4).Long(5);
    uint64_t when = NewObject(s_platform, "System.DateTime", date);
    ASSERT_NE(when, 0u);
    EXPECT_EQ(Get(when, "TimeOfDay"), Str("03:04:05"));
    Args week;
    week.Str("7.00:00:00");
    // Subtract(DateTime) comes first and cannot take a string.
    EXPECT_EQ(Call(when, "Subtract", week).Ret(), "datetime:2023-12-26 03:04:05");
    inv->DotNetObject_Destroy(when);

    Args hms;
    hms.Long(1).Long(30).Long(0);
    uint64_t span = NewObject(s_platform, "System.TimeSpan", hms);
    ASSERT_NE(span, 0u);
    const struct {
        const char* method;
        std::function<void(Args&)> fill;
        std::string expected;
    } cases[] = {
        {"Add", [](Args& a) { a.Str("00:00:30"); }, Str("01:30:30")},
        {"Subtract", [](Args& a) { a.Str(kMaxSpan); }, Str("-10675199.01:18:05.4775807")},
        {"Negate", [](Args&) {}, Str("-01:30:00")},
        {"Compare", [](Args& a) { a.Str(kMinSpan).Str("00:00:00"); }, "long:-1"},
        {"FromSeconds", [](Args& a) { a.Double(1.5); }, Str("00:00:01.5000000")},
        {"Parse", [](Args& a) { a.Str("3.04:05:06"); }, Str("3.04:05:06")},
    };
    for (const auto& c : cases) {
        Args args;
        c.fill(args);
        CallResult r = Call(span, c.method, args);
        EXPECT_EQ(r.code, DotNetSuccess) << c.method << ": " << ObjectError(span);
        if (r.code == DotNetSuccess) {
            EXPECT_EQ(r.Ret(), c.expected) << c.method;
        }
    }
    inv->DotNetObject_Destroy(span);

    Args text;
    text.Str(kSomeGuid);
    uint64_t guid = NewObject(s_platform, "System.Guid", text);
    ASSERT_NE(guid, 0u);
    Args same, other;
    same.Str(kSomeGuid).Str("01234567-89AB-CDEF-0123-456789ABCDEF");
    other.Str(kSomeGuid).Str(kEmptyGuid);
    EXPECT_EQ(Call(guid, "op_Equality", same).Ret(), "boolean:true");
    EXPECT_EQ(Call(guid, "op_Equality", other).Ret(), "boolean:false");
    // Equals(Object) comes first and takes the string as it is, as before.
    Args text2;
    text2.Str(kSomeGuid);
    EXPECT_EQ(Call(guid, "Equals", text2).Ret(), "boolean:false");
    EXPECT_EQ(Call(guid, "ToString").Ret(), Str(kSomeGuid));
    CallResult fresh = Call(guid, "NewGuid");
    EXPECT_EQ(fresh.code, DotNetSuccess);
    EXPECT_EQ(fresh.Ret().size(), std::string("string:").size() + 36) << fresh.Ret();
    inv->DotNetObject_Destroy(guid);

    uint64_t small = NewObject(s_platform, "System.SByte");
    ASSERT_NE(small, 0u);
    Args lowest, highest;
    lowest.Str("-128");
    highest.Str("127");
    EXPECT_EQ(Call(small, "Parse", lowest).Ret(), "int:-128");
    EXPECT_EQ(Call(small, "Parse", highest).Ret(), "int:127");
    inv->DotNetObject_Destroy(small);
}

}  // namespace
