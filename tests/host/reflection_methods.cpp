// Method calls through the vtable (slot 8): overload choice, coercion of the
// arguments and back, by-reference arguments, optional and parameter-array
// parameters, results, failures and the lifetime of what is handed out.
#include "ForwardingValue.h"
#include "reflection_common.h"

using namespace reflection_test;

namespace {

class Methods : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_assembly = LoadAssembly(FixturePath("ReflectionCalls.dll")); }
    static void TearDownTestSuite() { Invoker()->DotNetAssembly_Destroy(s_assembly); }

    void SetUp() override {
        m_obj = NewObject(s_assembly, "ReflectionFixtures.Calls");
        ASSERT_NE(m_obj, 0u);
    }
    void TearDown() override { Invoker()->DotNetObject_Destroy(m_obj); }

    CallResult Run(const std::string& method, Args& args) { return Call(m_obj, method, args); }

    // One successful call: what it answers and the arguments it hands back.
    struct CallCase {
        const char* method;
        std::function<void(Args&)> fill;
        const char* ret;
        std::vector<std::string> out;
    };
    CallResult Expect(const CallCase& c) {
        Args args;
        c.fill(args);
        CallResult r = Run(c.method, args);
        EXPECT_EQ(r.code, DotNetSuccess) << c.method << ": " << Error();
        if (r.code != DotNetSuccess) return r;
        EXPECT_EQ(r.Ret(), c.ret) << c.method;
        EXPECT_EQ(r.OutCount(), static_cast<int32_t>(c.out.size())) << c.method;
        if (r.OutCount() != static_cast<int32_t>(c.out.size())) return r;
        for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(r.Out(i), c.out[i]) << c.method << " #" << i;
        return r;
    }
    CallResult Run(const std::string& method) { return Call(m_obj, method); }
    std::string Error() { return ObjectError(m_obj); }

    static uint64_t s_assembly;
    uint64_t m_obj = 0;
};

uint64_t Methods::s_assembly = 0;

struct Case {
    const char* method;
    std::function<void(Args&)> fill;
    const char* expected;
};

// ---- Overload choice ----------------------------------------------------------

TEST_F(Methods, OverloadChoiceFollowsThePlatformOrderExactBeforeLoose) {
    const Case cases[] = {
        // An exact match listed later beats a loose one listed first.
        {"Pick", [](Args& a) { a.Int(5); }, "string:Pick(Int16):5"},
        {"Pick", [](Args& a) { a.Long(5); }, "string:Pick(Int32):5"},
        // Of two exact matches the first wins, also when the second needs a default.
        {"Twice", [](Args& a) { a.Str("a"); }, "string:first:a"},
        // Of two loose matches the first wins, although the second is closer.
        {"Loose", [](Args& a) { a.Int(5); }, "string:Loose(Double):Double:5"},
        // A null of no type fits any parameter: the first overload is taken.
        // A null of a type takes the overload of its type.
        {"Echo", [](Args& a) { a.Null(DotNetNS::QelType_None); }, "string:null"},
        {"Echo", [](Args& a) { a.Null(DotNetNS::QelType_Long); }, "string:Echo(Int32):0"},
        {"Echo", [](Args& a) { a.Null(DotNetNS::QelType_String); }, "string:null"},
        {"Echo", [](Args& a) { a.Long(3); }, "string:Echo(Int32):3"},
        {"Both", [](Args& a) { a.Int(1).Null(DotNetNS::QelType_String); }, "string:Int16:1,null"},
        // Names in any letter case; statics, inherited and overridden methods.
        {"pICK", [](Args& a) { a.Int(2); }, "string:Pick(Int16):2"},
        {"tostring", [](Args&) {}, "string:ReflectionFixtures.Calls"},
        {"Static", [](Args& a) { a.Long(3); }, "string:static:3"},
        {"Inherited", [](Args& a) { a.Long(4); }, "string:base:4"},
        {"Virtual", [](Args&) {}, "string:derived"},
        // Only the last resort reaches an object parameter; the platform accepts it.
        {"Anything", [](Args& a) { a.Str("x"); }, "string:String:x"},
    };
    for (const Case& c : cases) {
        Args args;
        c.fill(args);
        CallResult r = Run(c.method, args);
        EXPECT_EQ(r.code, DotNetSuccess) << c.method << ": " << Error();
        EXPECT_EQ(r.Ret(), c.expected) << c.method;
    }
}

TEST_F(Methods, LooseArgumentsAreCoercedWithSaturationAndRoundHalfToEven) {
    const Case cases[] = {
        {"Widen", [](Args& a) { a.Long(5); }, "string:Int64:5"},
        {"Widen", [](Args& a) { a.Double(2.5); }, "string:Int64:2"},
        {"Narrow", [](Args& a) { a.LongLong(100000); }, "string:Int16:32767"},
        {"Narrow", [](Args& a) { a.Double(-40000); }, "string:Int16:-32768"},
        {"Narrow", [](Args& a) { a.Double(3.5); }, "string:Int16:4"},
        {"Narrow", [](Args& a) { a.Real(32767.5f); }, "string:Int16:32767"},
        {"ToUShort", [](Args& a) { a.Long(70000); }, "string:UInt16:65535"},
        {"ToUInt", [](Args& a) { a.LongLong(-5); }, "string:UInt32:0"},
        {"ToUInt", [](Args& a) { a.LongLong(5000000000LL); }, "string:UInt32:4294967295"},
        {"ToInt", [](Args& a) { a.LongLong(5000000000LL); }, "string:Int32:2147483647"},
        {"ToInt", [](Args& a) { a.Dec("-2.5"); }, "string:Int32:-2"},
        {"ToSingle", [](Args& a) { a.Double(1e39); }, "string:Single:MaxValue"},
        {"ToDouble", [](Args& a) { a.Int(5); }, "string:Double:5"},
        {"ToDecimal", [](Args& a) { a.Double(1e30); }, "string:Decimal:79228162514264337593543950335"},
        {"ToNullable", [](Args& a) { a.Int(7); }, "string:Int32:7"},
        {"ToNullable", [](Args& a) { a.Null(DotNetNS::QelType_Int); }, "string:null"},
    };
    for (const Case& c : cases) {
        Args args;
        c.fill(args);
        CallResult r = Run(c.method, args);
        EXPECT_EQ(r.code, DotNetSuccess) << c.method << ": " << Error();
        EXPECT_EQ(r.Ret(), c.expected) << c.method;
    }
}

TEST_F(Methods, ArgumentsOutsideTheSaturatedBoundsFailWithTheOverflowText) {
    const Case cases[] = {
        // On the way in, before the call.
        {"ToUShort", [](Args& a) { a.Double(-1.0); }, "Arithmetic operation resulted in an overflow."},
        {"TwiceULong", [](Args& a) { a.LongLong(-1); }, "Value was either too large or too small for a UInt64."},
        // On the way back, after it.
        {"MaxDecimal", [](Args& a) { a.Long(1); }, "Value was either too large or too small for an Int64."},
    };
    for (const Case& c : cases) {
        for (int again = 0; again < 2; ++again) {
            Args args;
            c.fill(args);
            CallResult r = Run(c.method, args);
            EXPECT_EQ(r.code, DotNetInvokeFailed) << c.method;
            EXPECT_EQ(Error(), c.expected) << c.method;
            EXPECT_EQ(r.out, kListSentinel) << c.method;
            EXPECT_EQ(r.ret, kValueSentinel) << c.method;
        }
    }
}

// ---- By-reference arguments ----------------------------------------------------

TEST_F(Methods, ArgumentsComeBackAfterTheCallInTheHostsOwnTypes) {
    const CallCase cases[] = {
        // Coerced to Int64 for the call, back to the host's long afterwards.
        {"AddTen", [](Args& a) { a.Long(5); }, "longlong:15", {"long:15"}},
        {"AddTen", [](Args& a) { a.LongLong(5); }, "longlong:15", {"longlong:15"}},
        // A value the host's type cannot hold saturates on the way back.
        {"Saturate", [](Args& a) { a.Int(1); }, "null none", {"int:32767"}},
        // Out-parameters given as null host values receive the method's values.
        {"Outs",
         [](Args& a) { a.Null(DotNetNS::QelType_Long).Null(DotNetNS::QelType_String); },
         "null none",
         {"long:42", "string:out"}},
        {"LeaveAlone", [](Args& a) { a.Long(9); }, "null none", {"long:9"}},
        {"RefNullable", [](Args& a) { a.Long(5); }, "null none", {"long:6"}},
        {"RefNullable", [](Args& a) { a.Null(DotNetNS::QelType_Long); }, "null none", {"long:-1"}},
        // By-value arguments come back too, as the method received them.
        {"Widen", [](Args& a) { a.Long(5); }, "string:Int64:5", {"long:5"}},
        {"Both", [](Args& a) { a.Int(1).Str("b"); }, "string:Int16:1,String:b", {"int:1", "string:b"}},
    };
    for (const CallCase& c : cases) Expect(c);
}

// Calls whose arguments are all numeric host scalars, repeated and
// interleaved so that what one call learns is put to the test by the next.
TEST_F(Methods, NumericScalarCallsAnswerTheSameEveryTime) {
    const CallCase cases[] = {
        {"AllKinds",
         [](Args& a) {
             a.Bool(true)
                 .Byte(255)
                 .Int(-32768)
                 .UInt(7)
                 .Long(-5)
                 .ULong(4000000000u)
                 .LongLong(1LL << 40)
                 .Real(1.5f)
                 .Double(-0.5)
                 .Char(u'A');
         },
         "string:True,255,-32768,7,-5,4000000000,1099511627776,Single:1.5,Double:-0.5,65",
         {"boolean:false", "byte:0", "int:32767", "uint:8", "long:5", "ulong:4000000002", "longlong:3298534883328",
          "real:0.75", "double:-0.25", "char:B"}},
        // A long pointer converts to Int32 and comes back as a long.
        {"Half", [](Args& a) { a.LongPtr(7); }, "double:3.5", {"long:7"}},
        {"Half", [](Args& a) { a.Long(-3); }, "double:-1.5", {"long:-3"}},
        {"IsOdd", [](Args& a) { a.LongLong(3); }, "boolean:true", {"longlong:3"}},
        {"After", [](Args& a) { a.Char(u'y'); }, "char:z", {"char:y"}},
        {"Scale", [](Args& a) { a.Real(0.25f).Int(-8); }, "real:-2", {"real:0.25", "int:-8"}},
        // UInt64 has no host type: the result is clamped to a longlong.
        {"HugeOf", [](Args& a) { a.Byte(0); }, "longlong:9223372036854775807", {"byte:0"}},
        {"HugeOf", [](Args& a) { a.Byte(1); }, "longlong:9223372036854775807", {"byte:1"}},
        {"Store", [](Args& a) { a.Long(12); }, "null none", {"long:12"}},
        {"Nothing", [](Args&) {}, "null none", {}},
        // The same name with other host types takes another overload, or the loose pass.
        {"Pick", [](Args& a) { a.Long(1); }, "string:Pick(Int32):1", {"long:1"}},
        {"Pick", [](Args& a) { a.Int(1); }, "string:Pick(Int16):1", {"int:1"}},
        {"pick", [](Args& a) { a.LongLong(1); }, "string:Pick(Int32):1", {"longlong:1"}},
        {"Widen", [](Args& a) { a.Long(5); }, "string:Int64:5", {"long:5"}},
        // Loose matches between integers: coerced for the call, clamped, and
        // back in the host's type after it.
        {"AddTen", [](Args& a) { a.Long(5); }, "longlong:15", {"long:15"}},
        {"AddTen", [](Args& a) { a.Long(2147483647); }, "longlong:2147483657", {"long:2147483647"}},
        {"Saturate", [](Args& a) { a.Int(1); }, "null none", {"int:32767"}},
        {"Narrow", [](Args& a) { a.LongLong(100000); }, "string:Int16:32767", {"longlong:32767"}},
        {"Narrow", [](Args& a) { a.Long(-40000); }, "string:Int16:-32768", {"long:-32768"}},
        {"ToUInt", [](Args& a) { a.LongLong(-5); }, "string:UInt32:0", {"longlong:0"}},
        {"ToInt", [](Args& a) { a.LongLong(5000000000LL); }, "string:Int32:2147483647", {"longlong:2147483647"}},
        {"ToInt", [](Args& a) { a.ULong(4000000000u); }, "string:Int32:2147483647", {"ulong:2147483647"}},
        {"ToUShort", [](Args& a) { a.Long(70000); }, "string:UInt16:65535", {"long:65535"}},
        {"Scale", [](Args& a) { a.Real(0.5f).Long(6); }, "real:3", {"real:0.5", "long:6"}},
        // Between integers and floating point, both ways.
        {"ToDouble", [](Args& a) { a.Long(3); }, "string:Double:3", {"long:3"}},
        {"ToDouble", [](Args& a) { a.Real(0.5f); }, "string:Double:0.5", {"real:0.5"}},
        {"ToSingle", [](Args& a) { a.Double(1e40); }, "string:Single:MaxValue", {"double:3.40282e+38"}},
        {"Narrow", [](Args& a) { a.Double(2.5); }, "string:Int16:2", {"double:2"}},
        {"Widen", [](Args& a) { a.Double(-3.5); }, "string:Int64:-4", {"double:-4"}},
        // To and from the types no host scalar converts to.
        {"HalveDecimal", [](Args& a) { a.Long(5); }, "decimal:2.5", {"long:2"}},
        {"HalveDecimal", [](Args& a) { a.Double(7); }, "decimal:3.5", {"double:3.5"}},
        {"TwiceULong", [](Args& a) { a.LongLong(21); }, "longlong:42", {"longlong:42"}},
        {"TwiceULong", [](Args& a) { a.ULong(4000000000u); }, "longlong:8000000000", {"ulong:4294967295"}},
    };
    for (int round = 0; round < 3; ++round) {
        for (const CallCase& c : cases) {
            for (int again = 0; again < 2; ++again) {
                CallResult r = Expect(c);
                for (int32_t i = 0; i < r.OutCount(); ++i) EXPECT_EQ(r.out->GetArgument(i)->IsRef(), 0) << c.method;
            }
        }
    }
    EXPECT_EQ(Get(m_obj, "Stored"), "long:12");
}

// A host long whose getter refuses, as a host value may.
class RefusedLong : public CQelValue {
public:
    RefusedLong() { InitWithLong(9, 0); }
    int32_t GetLong(int32_t*) override { return 0; }
};

// A call named as the remembered plan, with as many entries, that departs
// from it in one argument answers as it would without the plan, and the plan
// still serves the calls that fit it.
TEST_F(Methods, ACallThatDepartsFromItsPlanAnswersAsWithoutIt) {
    struct Departure {
        const char* what;
        CallCase planned;
        CallCase departing;
    };
    const Departure cases[] = {
        {"a null entry",
         {"WithDefault", [](Args& a) { a.Long(1).Long(2); }, "long:3", {"long:1", "long:2"}},
         {"WithDefault", [](Args& a) { a.Long(5).Add(nullptr); }, "long:12", {"long:5", "long:7"}}},
        {"a refused getter",
         {"ToNullable", [](Args& a) { a.Long(5); }, "string:Int32:5", {"long:5"}},
         {"ToNullable", [](Args& a) { a.Add(new RefusedLong()); }, "string:null", {"null none"}}},
        {"a refused getter, typed",
         {"ToInt", [](Args& a) { a.Long(5); }, "string:Int32:5", {"long:5"}},
         {"ToInt", [](Args& a) { a.Add(new RefusedLong()); }, "string:Int32:0", {"null none"}}},
        {"a null value",
         {"Anything", [](Args& a) { a.Long(5); }, "string:Int32:5", {"long:5"}},
         {"Anything", [](Args& a) { a.Null(DotNetNS::QelType_Long); }, "string:null", {"null long"}}},
        {"another host type",
         {"Echo", [](Args& a) { a.Long(1); }, "string:Echo(Int32):1", {"long:1"}},
         {"Echo", [](Args& a) { a.Str("x"); }, "string:[x]", {"string:x"}}},
        {"an array",
         {"Anything", [](Args& a) { a.Long(5); }, "string:Int32:5", {"long:5"}},
         {"Anything",
          [](Args& a) {
              a.LongArray({1, 2});
          },
          "string:Nullable`1[]:System.Nullable`1[System.Int32][]",
          {"long-ar1:1,2"}}},
    };
    for (const Departure& c : cases) {
        SCOPED_TRACE(c.what);
        Expect(c.planned);
        Expect(c.planned);
        Expect(c.departing);
        Expect(c.planned);
    }
}

// Objects of one type start from what the objects before them worked out:
// every step below runs on an object made for it, each answering as its own
// first call would, whatever another type or other host types decided
// before.
TEST_F(Methods, NewObjectsAnswerTheirFirstCallsAsTheirOwn) {
    struct Step {
        const char* cls;
        const char* method;  // a method called, or a property read when fill is null
        std::function<void(Args&)> fill;
        std::string expected;
    };
    const char* calls = "ReflectionFixtures.Calls";
    const char* base = "ReflectionFixtures.CallBase";
    const std::string notFound = "code " + std::to_string(DotNetMethodNotFound);
    const auto none = [](Args&) {};
    const Step steps[] = {
        {calls, "Pick", [](Args& a) { a.Long(1); }, "string:Pick(Int32):1"},
        {calls, "Pick", [](Args& a) { a.Int(1); }, "string:Pick(Int16):1"},
        {calls, "Pick", [](Args& a) { a.Long(2); }, "string:Pick(Int32):2"},
        {calls, "Echo", [](Args& a) { a.Str("a"); }, "string:[a]"},
        {calls, "Echo", [](Args& a) { a.Long(3); }, "string:Echo(Int32):3"},
        {calls, "Echo", [](Args& a) { a.Null(DotNetNS::QelType_Long); }, "string:Echo(Int32):0"},
        {calls, "Echo", [](Args& a) { a.Null(DotNetNS::QelType_None); }, "string:null"},
        {calls, "ToDouble", [](Args& a) { a.Real(0.5f); }, "string:Double:0.5"},
        {calls, "ToDouble", [](Args& a) { a.Long(3); }, "string:Double:3"},
        {calls, "Half", [](Args& a) { a.LongPtr(7); }, "double:3.5"},
        {calls, "Half", [](Args& a) { a.Long(-3); }, "double:-1.5"},
        {calls, "Virtual", none, "string:derived"},
        {base, "Virtual", none, "string:base"},
        {calls, "Virtual", none, "string:derived"},
        {calls, "Store", [](Args& a) { a.Long(4); }, "null none"},
        {base, "Store", [](Args& a) { a.Long(4); }, notFound},
        {calls, "Store", [](Args& a) { a.Long(5); }, "null none"},
        {calls, "Name", nullptr, "string:initial"},
        {base, "Name", nullptr, "code " + std::to_string(DotNetPropertyNotFound)},
        {calls, "name", nullptr, "string:initial"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Step& step : steps) {
            uint64_t obj = NewObject(s_assembly, step.cls);
            ASSERT_NE(obj, 0u);
            std::string got;
            if (!step.fill) {
                got = Get(obj, step.method);
            } else {
                Args args;
                step.fill(args);
                CallResult r = Call(obj, step.method, args);
                got = r.code == DotNetSuccess ? r.Ret() : "code " + std::to_string(r.code);
            }
            EXPECT_EQ(got, step.expected) << step.cls << "." << step.method << ", round " << round;
            Invoker()->DotNetObject_Destroy(obj);
        }
    }
    // A set and a get of one name keep apart what each found: the setter
    // is private, the getter public.
    for (int round = 0; round < 2; ++round) {
        uint64_t setOn = NewObject(s_assembly, calls), getOn = NewObject(s_assembly, calls);
        Args four;
        four.Long(4);
        EXPECT_EQ(Set(setOn, "Stored", four), DotNetPropertyNotAccessible);
        EXPECT_EQ(Get(getOn, "Stored"), "long:0");
        Invoker()->DotNetObject_Destroy(setOn);
        Invoker()->DotNetObject_Destroy(getOn);
    }
}

// Methods called in turn on one object answer as each does alone, also when
// the host names them through one buffer it writes each name into.
TEST_F(Methods, MethodsCalledInTurnAnswerAsAloneWhateverTextNamesThem) {
    const CallCase cases[] = {
        {"Pick", [](Args& a) { a.Long(1); }, "string:Pick(Int32):1", {"long:1"}},
        {"Echo", [](Args& a) { a.Long(3); }, "string:Echo(Int32):3", {"long:3"}},
        {"Half", [](Args& a) { a.Long(-3); }, "double:-1.5", {"long:-3"}},
        {"Pick", [](Args& a) { a.Int(2); }, "string:Pick(Int16):2", {"int:2"}},
    };
    QelChar buffer[16] = {};
    for (int round = 0; round < 3; ++round) {
        for (const CallCase& c : cases) Expect(c);  // each name in a string made for the call
        for (const CallCase& c : cases) {
            const QelString name = U(c.method);
            std::copy(name.begin(), name.end(), buffer);
            buffer[name.size()] = 0;
            Args args;
            c.fill(args);
            IQelArgumentList* out = nullptr;
            IQelValue* ret = nullptr;
            ASSERT_EQ(Invoker()->DotNetObject_InvokeMethod(m_obj, buffer, args.get(), &out, &ret), DotNetSuccess)
                << c.method << ": " << Error();
            EXPECT_EQ(Describe(ret), c.ret) << c.method << " named through the one buffer";
        }
    }
}

// Calls with host strings among the numbers, repeated and interleaved: texts
// short and long (longer ones than the call's room for copies takes), empty,
// beyond ASCII, by value and by reference.
TEST_F(Methods, CallsWithStringsAnswerTheSameEveryTime) {
    const std::string longText(2000, 'x');
    const std::string part(600, 'p');
    const std::string joined = "string:" + part + "|" + part + "|" + part;
    const CallCase cases[] = {
        {"Pair", [](Args& a) { a.Str("x y").Long(3); }, "string:x y:3", {"string:x y", "long:3"}},
        {"Pair", [](Args& a) { a.Str("").Long(-1); }, "string::-1", {"string:", "long:-1"}},
        {"Pair",
         [](Args& a) { a.Str("gr\xc3\xbc\xc3\x9f\xe2\x82\xac").Long(0); },
         "string:gr\xc3\xbc\xc3\x9f\xe2\x82\xac:0",
         {"string:gr\xc3\xbc\xc3\x9f\xe2\x82\xac", "long:0"}},
        // A loose number next to a string.
        {"Pair", [](Args& a) { a.Str("k").Int(7); }, "string:k:7", {"string:k", "int:7"}},
        {"Both", [](Args& a) { a.Int(2).Str("q"); }, "string:Int16:2,String:q", {"int:2", "string:q"}},
        {"Join3", [](Args& a) { a.Str("a").Str("b").Str("c"); }, "string:a|b|c", {"string:a", "string:b", "string:c"}},
        {"Join3",
         [&](Args& a) { a.Str(part).Str(part).Str(part); },
         joined.c_str(),
         {"string:" + part, "string:" + part, "string:" + part}},
        {"Length", [&](Args& a) { a.Str(longText); }, "long:2000", {"string:" + longText}},
        {"Length", [](Args& a) { a.Str("four"); }, "long:4", {"string:four"}},
        {"Wrap", [](Args& a) { a.Str("w"); }, "null none", {"string:[w]"}},
    };
    for (int round = 0; round < 3; ++round) {
        for (const CallCase& c : cases) {
            for (int again = 0; again < 2; ++again) Expect(c);
        }
    }
}

TEST_F(Methods, AnyNonzeroHostBooleanIsTrueAndComesBackAsOne) {
    for (int32_t raw : {5, -1, 1, 0}) {
        Args args;
        args.RawBool(raw).Byte(0).Int(0).UInt(0).Long(0).ULong(0).LongLong(0).Real(0).Double(0).Char(u'a');
        CallResult r = Run("AllKinds", args);
        ASSERT_EQ(r.code, DotNetSuccess) << Error();
        EXPECT_EQ(r.Ret().substr(0, 12), raw ? "string:True," : "string:False") << raw;
        int32_t back = -7;
        ASSERT_EQ(r.out->GetArgument(0)->GetBoolean(&back), 1);
        EXPECT_EQ(back, raw ? 0 : 1) << raw;
    }
}

// Each argument is read whole (its null and array flags, its type, its value)
// before the next one is asked anything: text, numbers and arrays alike.
TEST_F(Methods, ArgumentsAreReadOneAfterTheOtherInListOrder) {
    std::vector<std::string> log;
    Args args;
    const char* tags[] = {"a", "b", "c", "d", "e"};
    std::vector<dni_test::ForwardingValue*> values;
    for (const char* tag : tags) {
        auto* v = new dni_test::ForwardingValue();
        v->LogTo(&log, tag);
        values.push_back(v);
        args.get()->AddArgument(v);
    }
    values[0]->Inner().InitWithString(U("s").c_str(), 0);
    values[1]->Inner().InitWithLong(1, 0);
    values[2]->Inner().InitWithLongOneDimensionalArray({7, 8}, 0);
    values[3]->Inner().InitWithLong(2, 0);
    values[4]->Inner().InitWithDouble(0.5, 0);
    for (int round = 0; round < 2; ++round) {
        log.clear();
        CallResult r = Run("Order", args);
        ASSERT_EQ(r.code, DotNetSuccess) << Error();
        EXPECT_EQ(r.Ret(), "string:s1220.5");
        std::string order;
        for (const std::string& entry : log) {
            std::string tag = entry.substr(0, entry.find('.'));
            if (order.empty() || order.back() != tag[0]) order += tag;
        }
        EXPECT_EQ(order, "abcde") << "operations of one value interleaved with another's";
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "a.IsNull");
        EXPECT_EQ(log[1], "a.IsArray");
        EXPECT_EQ(log.back(), "e.GetDouble");
    }
}

TEST_F(Methods, ArraysArePlainForTheMethodAndNullableAgainForTheHost) {
    Args a1;
    a1.LongArray({1, 0, 3}, {0, 1, 0});
    CallResult r = Run("DoubleAll", a1);
    ASSERT_EQ(r.code, DotNetSuccess) << Error();
    EXPECT_EQ(r.Ret(), "long:3");
    EXPECT_EQ(r.Out(0), "long-ar1:2,0,6");

    Args a2;
    a2.LongArray({1});
    r = Run("Replace", a2);
    ASSERT_EQ(r.code, DotNetSuccess) << Error();
    EXPECT_EQ(r.Out(0), "long-ar1:4,5");

    Args a3;
    a3.LongArray({1, 0, 3}, {0, 1, 0});
    r = Run("Received", a3);
    EXPECT_EQ(r.Ret(), "string:Int32[] 1 0 3");
    EXPECT_EQ(r.Out(0), "long-ar1:1,0,3");

    // Host order is column after column: (row r, column c) at c * rows + r.
    Args a4;
    a4.IntGrid({0, 10, 1, 11, 2, 12}, 2, 3, {0, 0, 0, 0, 0, 1});
    r = Run("Grid", a4);
    EXPECT_EQ(r.Ret(), "string:Int16[,] 2x3: 0 1 2 10 11 0");

    Args a5;
    a5.DoubleGrid({1, 3, 2, 4}, 2, 2);
    r = Run("GridRef", a5);
    ASSERT_EQ(r.code, DotNetSuccess) << Error();
    EXPECT_EQ(r.Out(0), "double-ar2:2x2:1,3,102,4");

    // Arrays that match as they are: strings, and nullable elements.
    Args a6;
    a6.StringArray({"a", "", "c"}, {0, 1, 0});
    EXPECT_EQ(Run("Strings", a6).Ret(), "string:a|null|c");
    Args a7;
    a7.LongArray({1, 0}, {0, 1});
    EXPECT_EQ(Run("CountNulls", a7).Ret(), "long:1");

    EXPECT_EQ(Run("Numbers").Ret(), "long-ar1:1,2,3");
    EXPECT_EQ(Run("Huge").Ret(), "longlong:9223372036854775807");
}

// Arrays of a megabyte and more get memory of their own from the runtime,
// which the library prepares before it fills it: every element must still
// arrive, whether the elements go in plain or through nullables, and come
// back as the method left them.
TEST_F(Methods, LargeArraysArriveWholeAndComeBackAsTheMethodLeftThem) {
    const size_t n = 1200000;  // 4.8 MB of Int32, 9.6 MB of Int32?
    std::vector<int32_t> xs(n), flags(n);
    for (size_t i = 0; i < n; ++i) xs[i] = static_cast<int32_t>(i * 7) - 4000000;
    for (int nullable = 0; nullable < 2; ++nullable) {
        SCOPED_TRACE(nullable ? "with null elements" : "without null elements");
        if (nullable)
            for (size_t i = 0; i < n; i += 997) flags[i] = 1;
        Args args;
        args.LongArray(xs, nullable ? flags : std::vector<int32_t>{});
        CallResult r = Run("DoubleAll", args);
        ASSERT_EQ(r.code, DotNetSuccess) << Error();
        EXPECT_EQ(r.Ret(), "long:" + std::to_string(n));
        const std::vector<int32_t>* back = nullptr;
        ASSERT_EQ(r.OutCount(), 1);
        ASSERT_TRUE(r.out->GetArgument(0)->GetLongOneDimensionalArray(&back) && back);
        ASSERT_EQ(back->size(), n);
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i) wrong += (*back)[i] != (flags[i] ? 0 : xs[i] * 2);
        EXPECT_EQ(wrong, 0u);
    }

    const uint32_t rows = 700, cols = 450;  // 2.5 MB of Double
    std::vector<double> grid(static_cast<size_t>(rows) * cols);
    for (uint32_t c = 0; c < cols; ++c)
        for (uint32_t r = 0; r < rows; ++r) grid[static_cast<size_t>(c) * rows + r] = r * 1000.0 + c;
    Args args;
    args.DoubleGrid(grid, rows, cols);
    CallResult r = Run("GridRef", args);
    ASSERT_EQ(r.code, DotNetSuccess) << Error();
    const std::vector<double>* back = nullptr;
    uint32_t backRows = 0, backCols = 0;
    ASSERT_EQ(r.OutCount(), 1);
    ASSERT_TRUE(r.out->GetArgument(0)->GetDoubleTwoDimensionalArray(&back, backRows, backCols) && back);
    EXPECT_EQ(backRows, rows);
    EXPECT_EQ(backCols, cols);
    std::vector<double> expected = grid;
    expected[rows] += 100;  // row 0, column 1
    EXPECT_TRUE(*back == expected) << "the grid came back changed";
}

// Grids are copied between the host's order and .NET's block by block, and
// back to the host strip by strip of columns (one too tall for a strip,
// column by column): every element must land in its place both ways, for
// shapes that fill blocks and strips partly, with null elements, and with
// fewer host elements than cells.
TEST_F(Methods, GridElementsLandInTheirPlacesBothWays) {
    const std::pair<uint32_t, uint32_t> shapes[] = {{1, 1},  {7, 9},   {9, 7},  {8, 8}, {8, 16},   {17, 3},
                                                    {3, 17}, {23, 41}, {1, 40}, {5, 1}, {9000, 2}, {20000, 3}};
    auto name = [](uint32_t r, uint32_t c) { return r * 1000.0 + c; };
    for (auto [rows, cols] : shapes) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
        size_t cells = static_cast<size_t>(rows) * cols;
        std::vector<double> grid(cells);
        for (uint32_t c = 0; c < cols; ++c)
            for (uint32_t r = 0; r < rows; ++r) grid[c * rows + r] = name(r, c);

        Args plain;
        plain.DoubleGrid(grid, rows, cols);
        CallResult r = Run("PlaceGrid", plain);
        ASSERT_EQ(r.code, DotNetSuccess) << Error();
        EXPECT_EQ(r.Ret(), "longlong:0");
        const std::vector<double>* back = nullptr;
        uint32_t backRows = 0, backCols = 0;
        ASSERT_TRUE(r.out->GetArgument(0)->GetDoubleTwoDimensionalArray(&back, backRows, backCols) && back);
        ASSERT_EQ(back->size(), cells);
        for (size_t k = 0; k < cells; ++k) ASSERT_EQ((*back)[k], -grid[k]) << "host position " << k;

        // Every third cell null; then the same with the last five host
        // elements missing, which makes those cells null too.
        for (size_t missing : {size_t{0}, std::min<size_t>(5, cells)}) {
            SCOPED_TRACE(std::to_string(missing) + " missing");
            std::vector<int32_t> flags(cells - missing);
            size_t nulls = missing;
            for (size_t k = 0; k < flags.size(); ++k) {
                flags[k] = (k % rows + k / rows) % 3 == 0;
                nulls += flags[k];
            }
            Args nullable;
            nullable.DoubleGrid(std::vector<double>(grid.begin(), grid.end() - static_cast<std::ptrdiff_t>(missing)),
                                rows, cols, flags);
            r = Run("PlaceNullableGrid", nullable);
            ASSERT_EQ(r.code, DotNetSuccess) << Error();
            EXPECT_EQ(r.Ret(), "string:0 " + std::to_string(nulls));
            const std::vector<int32_t>* backFlags = nullptr;
            IQelValue* out = r.out->GetArgument(0);
            ASSERT_TRUE(out->GetDoubleTwoDimensionalArray(&back, backRows, backCols) && back);
            ASSERT_TRUE(out->GetElementNullFlags(&backFlags) && backFlags);
            ASSERT_EQ(back->size(), cells);
            ASSERT_EQ(backFlags->size(), cells);
            for (size_t k = 0; k < cells; ++k) {
                uint32_t row = static_cast<uint32_t>(k % rows), col = static_cast<uint32_t>(k / rows);
                bool wasNull = k >= flags.size() || flags[k] != 0;
                bool nowNull = !wasNull && (row + 2 * col) % 5 == 0;
                ASSERT_EQ((*backFlags)[k], nowNull ? 1 : 0) << "host position " << k;
                if (!nowNull) {
                    ASSERT_EQ((*back)[k], wasNull ? row + col : -name(row, col)) << "host position " << k;
                }
            }
        }
    }
}

// Calls of the same method with arrays of the same shapes, in a row: what the
// first call teaches the next ones must not change what they answer, with or
// without missing elements, and when the other arguments change the overload.
TEST_F(Methods, RepeatedArrayCallsAnswerAsTheFirstDoes) {
    const CallCase cases[] = {
        {"DoubleAll",
         [](Args& a) {
             a.LongArray({1, 2, 3});
         },
         "long:3",
         {"long-ar1:2,4,6"}},
        {"DoubleAll",
         [](Args& a) {
             a.LongArray({1, 0, 3}, {0, 1, 0});
         },
         "long:3",
         {"long-ar1:2,0,6"}},
        {"DoubleAll", [](Args& a) { a.LongArray({}); }, "long:0", {"long-ar1:"}},
        {"DoubleAll", [](Args& a) { a.LongArray({7}); }, "long:1", {"long-ar1:14"}},
        {"Received",
         [](Args& a) {
             a.LongArray({5, 6});
         },
         "string:Int32[] 5 6",
         {"long-ar1:5,6"}},
        {"Received",
         [](Args& a) {
             a.LongArray({5, 6}, {1, 0});
         },
         "string:Int32[] 0 6",
         {"long-ar1:0,6"}},
        {"Shape",
         [](Args& a) {
             a.LongArray({1, 2}).Long(3);
         },
         "string:plain:1,2;3",
         {"long-ar1:1,2", "long:3"}},
        {"Shape",
         [](Args& a) {
             a.LongArray({1, 2}, {0, 1}).Str("s");
         },
         "string:nullable:1,null;s",
         {"long-ar1:1,null", "string:s"}},
        {"Shape",
         [](Args& a) {
             a.LongArray({1, 2}).Long(4);
         },
         "string:plain:1,2;4",
         {"long-ar1:1,2", "long:4"}},
        {"Shape",
         [](Args& a) {
             a.LongArray({1, 2}).Str("s");
         },
         "string:nullable:1,2;s",
         {"long-ar1:1,2", "string:s"}},
        {"GridRef",
         [](Args& a) {
             a.DoubleGrid({1, 3, 2, 4}, 2, 2);
         },
         "null none",
         {"double-ar2:2x2:1,3,102,4"}},
        {"Grid",
         [](Args& a) {
             a.IntGrid({0, 10, 1, 11, 2, 12}, 2, 3);
         },
         "string:Int16[,] 2x3: 0 1 2 10 11 12",
         {"int-ar2:2x3:0,10,1,11,2,12"}},
        {"Grid",
         [](Args& a) {
             a.IntGrid({0, 10, 1, 11, 2, 12}, 2, 3, {0, 0, 0, 0, 0, 1});
         },
         "string:Int16[,] 2x3: 0 1 2 10 11 0",
         {"int-ar2:2x3:0,10,1,11,2,0"}},
    };
    for (const CallCase& c : cases)
        for (int again = 0; again < 3; ++again) Expect(c);
}

// ---- Optional parameters and parameter arrays ------------------------------------

TEST_F(Methods, OptionalParametersReceiveTheirDefaults) {
    Args a1;
    a1.Long(1);
    CallResult r = Run("WithDefault", a1);
    ASSERT_EQ(r.code, DotNetSuccess) << Error();
    EXPECT_EQ(r.Ret(), "long:8");
    ASSERT_EQ(r.OutCount(), 2);
    EXPECT_EQ(r.Out(1), "long:7");

    r = Run("DefaultDate");
    EXPECT_EQ(r.Ret(), "string:Int64:0");

    // An optional object parameter without a constant receives the marker itself.
    r = Run("OptionalObject");
    ASSERT_EQ(r.code, DotNetSuccess) << Error();
    EXPECT_EQ(r.Ret(), "string:Missing");
    EXPECT_EQ(r.OutCount(), 1);
}

TEST_F(Methods, OptionalValueAndStringParametersWithoutConstantFailAsOnTheFramework) {
    Args a1;
    a1.Long(1);
    CallResult r = Run("OptionalInt", a1);
    EXPECT_EQ(r.code, DotNetInvokeFailed);
    EXPECT_EQ(Error(), "Object of type 'System.Reflection.Missing' cannot be converted to type 'System.Int32'.");
    EXPECT_EQ(r.out, kListSentinel);
    EXPECT_EQ(r.ret, kValueSentinel);

    r = Run("OptionalString");
    EXPECT_EQ(r.code, DotNetInvokeFailed);
    EXPECT_EQ(Error(), "Object of type 'System.Reflection.Missing' cannot be converted to type 'System.String'.");

    // The process is still fine: the same object keeps working.
    EXPECT_EQ(Run("Virtual").Ret(), "string:derived");
}

TEST_F(Methods, ParameterArraysTakeOnlyAnArray) {
    Args a1;
    a1.LongArray({1, 2, 3});
    EXPECT_EQ(Run("Sum", a1).Ret(), "long:6");

    // Separate values or none at all fit no overload; the last resort hands
    // them to the platform, which refuses the count.
    Args a2;
    a2.Long(1).Long(2);
    EXPECT_EQ(Run("Sum", a2).code, DotNetInvokeFailed);
    EXPECT_NE(Error(), "<null>");
    EXPECT_EQ(Run("Sum").code, DotNetInvokeFailed);
}

// ---- Results -----------------------------------------------------------------------

TEST_F(Methods, MissingResultsAreNullHostValuesOfTheDeclaredType) {
    CallResult r = Run("Nothing");
    EXPECT_EQ(r.code, DotNetSuccess);
    EXPECT_EQ(r.Ret(), "null none");
    EXPECT_EQ(r.OutCount(), 0);
    EXPECT_EQ(Run("NullText").Ret(), "null string");
    EXPECT_EQ(Run("NoNumber").Ret(), "null long");
}

TEST_F(Methods, PropertyAccessorsAreMethodsToo) {
    EXPECT_EQ(Run("get_Name").Ret(), "string:initial");
    Args a;
    a.Str("renamed");
    EXPECT_EQ(Run("set_Name", a).code, DotNetSuccess);
    EXPECT_EQ(Run("GET_NAME").Ret(), "string:renamed");
}

// ---- Failures -------------------------------------------------------------------------

TEST_F(Methods, ExceptionsOfTheCalledCodeDecideTheCodeAndTheText) {
    struct FailCase {
        const char* method;
        std::function<void(Args&)> fill;
        int32_t code;
        const char* text;  // nullptr: any text of the platform's
    };
    const FailCase cases[] = {
        {"Divide", [](Args& a) { a.Long(1).Long(0); }, DotNetDivideByZero, "Attempted to divide by zero."},
        {"DerivedDivide", [](Args&) {}, DotNetDivideByZero, "custom divide"},
        {"NullRef", [](Args&) {}, DotNetNullReference, nullptr},
        {"Index", [](Args& a) { a.Long(5); }, DotNetIndexOutOfRange, nullptr},
        {"OutOfRange", [](Args&) {}, DotNetInvokeFailed, nullptr},
        // Only one level is looked through: the wrapper's own exception counts.
        {"Wrapped", [](Args&) {}, DotNetInvokeFailed, "outer text"},
        // The last resort: the platform refuses the argument, without an inner exception.
        {"OnlyInt", [](Args& a) { a.Str("x"); }, DotNetInvokeFailed,
         "Object of type 'System.String' cannot be converted to type 'System.Int32'."},
        {"ToByte", [](Args& a) { a.Long(5); }, DotNetInvokeFailed,
         "Object of type 'System.Int32' cannot be converted to type 'System.Byte'."},
    };
    for (const FailCase& c : cases) {
        Args args;
        c.fill(args);
        CallResult r = Run(c.method, args);
        EXPECT_EQ(r.code, c.code) << c.method;
        std::string text = Error();
        if (c.text)
            EXPECT_EQ(text, c.text) << c.method;
        else
            EXPECT_NE(text, "<null>") << c.method;
        EXPECT_EQ(r.out, kListSentinel) << c.method;
        EXPECT_EQ(r.ret, kValueSentinel) << c.method;
    }
    EXPECT_EQ(Run("OutOfRange").code, DotNetInvokeFailed);
    EXPECT_EQ(Error().rfind("x is out of range.", 0), 0u) << Error();
}

TEST_F(Methods, FailuresWithoutAnExceptionRecordNoTextAndTouchNothing) {
    Args args;
    args.Long(1);
    CallResult r = Run("NoSuchMethod", args);
    EXPECT_EQ(r.code, DotNetMethodNotFound);
    EXPECT_EQ(Error(), "<null>");
    EXPECT_EQ(r.out, kListSentinel);
    EXPECT_EQ(r.ret, kValueSentinel);

    IQelArgumentList* out = kListSentinel;
    IQelValue* ret = kValueSentinel;
    EXPECT_EQ(Invoker()->DotNetObject_InvokeMethod(m_obj, U("Virtual").c_str(), nullptr, &out, &ret), DotNetNoInstance);
    EXPECT_EQ(out, kListSentinel);
    EXPECT_EQ(ret, kValueSentinel);

    // Null out-parameters are never written through.
    Args none;
    EXPECT_EQ(Invoker()->DotNetObject_InvokeMethod(m_obj, U("Virtual").c_str(), none, nullptr, nullptr), DotNetSuccess);
}

TEST_F(Methods, ASuccessClearsTheTextOfAnEarlierFailure) {
    Args args;
    args.Long(1).Long(0);
    EXPECT_EQ(Run("Divide", args).code, DotNetDivideByZero);
    EXPECT_NE(Error(), "<null>");
    EXPECT_EQ(Run("Virtual").code, DotNetSuccess);
    EXPECT_EQ(Error(), "<null>");
}

TEST_F(Methods, AHandleWithoutInstanceAnswersNoInstance) {
    uint64_t empty = Invoker()->DotNetObject_Create();
    CallResult r = Call(empty, "Virtual");
    EXPECT_EQ(r.code, DotNetNoInstance);
    EXPECT_EQ(ObjectError(empty), "<null>");
    EXPECT_EQ(r.ret, kValueSentinel);
    Invoker()->DotNetObject_Destroy(empty);
}

// ---- Lifetime of what is handed out ---------------------------------------------------

TEST_F(Methods, ResultsLiveUntilTheNextSuccessfulCallOrTheEndOfTheHandle) {
    Args a1;
    a1.Long(5);
    CallResult first = Run("AddTen", a1);
    ASSERT_EQ(first.code, DotNetSuccess);
    Watch firstList(first.out), firstValue(first.ret);

    // Failed calls, with and without an exception, leave them in place.
    EXPECT_EQ(Run("NoSuchMethod").code, DotNetMethodNotFound);
    Args a2;
    a2.Long(1).Long(0);
    EXPECT_EQ(Run("Divide", a2).code, DotNetDivideByZero);
    EXPECT_FALSE(firstList.Deleted());
    EXPECT_FALSE(firstValue.Deleted());
    EXPECT_EQ(first.Ret(), "longlong:15");
    EXPECT_EQ(first.Out(0), "long:15");

    // Also a call that fails after the method ran: a NaN cannot go back into
    // the host's long.
    Args a3;
    a3.Long(1);
    CallResult nan = Run("MakeNaN", a3);
    EXPECT_EQ(nan.code, DotNetInvokeFailed);
    EXPECT_EQ(Error(), "Arithmetic operation resulted in an overflow.");
    EXPECT_FALSE(firstList.Deleted());
    EXPECT_FALSE(firstValue.Deleted());
    EXPECT_EQ(first.Out(0), "long:15");

    CallResult second = Run("Numbers");
    ASSERT_EQ(second.code, DotNetSuccess);
    EXPECT_TRUE(firstList.Deleted());
    EXPECT_TRUE(firstValue.Deleted());

    // Property reads on the same handle have their own keeping.
    IQelValue* name = nullptr;
    ASSERT_EQ(Invoker()->DotNetObject_GetProperty(m_obj, U("Name").c_str(), &name), DotNetSuccess);
    Watch nameValue(name), secondValue(second.ret), secondList(second.out);
    EXPECT_EQ(Run("Virtual").code, DotNetSuccess);
    EXPECT_TRUE(secondValue.Deleted());
    EXPECT_FALSE(nameValue.Deleted());
    EXPECT_EQ(Describe(name), "string:initial");

    CallResult last = Run("Numbers");
    Watch lastValue(last.ret), lastList(last.out);
    Invoker()->DotNetObject_Destroy(m_obj);
    EXPECT_TRUE(lastValue.Deleted());
    EXPECT_TRUE(lastList.Deleted());
    EXPECT_TRUE(nameValue.Deleted());
    m_obj = NewObject(s_assembly, "ReflectionFixtures.Calls");
}

TEST_F(Methods, RepeatedCallsDoNotAccumulateHostValues) {
    auto once = [&] {
        Args args;
        args.LongArray({1, 2, 3});
        CallResult r = Run("DoubleAll", args);
        ASSERT_EQ(r.code, DotNetSuccess);
    };
    for (int i = 0; i < 20; ++i) once();
    long before = g_liveAllocations.load();
    for (int i = 0; i < 500; ++i) once();
    EXPECT_LE(g_liveAllocations.load() - before, 8);
}

// The results of one call may be renewed in place for the next; whatever the
// host did to them in between, the next call answers as a first one does, and
// a value the host put into the list is released, not taken over.
TEST_F(Methods, ResultsTheHostChangedDoNotShowInTheNextCall) {
    struct HostMade : DotNetNS::CQelValue {
        explicit HostMade(bool* gone) : m_gone(gone) {}
        ~HostMade() override { *m_gone = true; }
        bool* m_gone;
    };
    bool gone = false;
    const std::function<void(CallResult&)> tampering[] = {
        [](CallResult& r) {
            r.ret->SetNull();
            r.out->GetArgument(0)->SetRef(1);
        },
        [](CallResult& r) {
            r.ret->InitWithString(u"text", 1);
            r.out->GetArgument(0)->InitWithLongOneDimensionalArray({1, 2}, 1);
        },
        [](CallResult& r) { r.out->Reset(); },
        // As many values as before, the host's own.
        [&](CallResult& r) {
            int32_t n = r.out->GetCount();
            r.out->Reset();
            r.out->AddArgument(new HostMade(&gone));
            for (int32_t i = 1; i < n; ++i) r.out->AddArgument(new DotNetNS::CQelValue());
        },
        [](CallResult& r) { r.out->AddArgument(new DotNetNS::CQelValue()); },
    };
    const CallCase cases[] = {
        {"Half", [](Args& a) { a.Long(-3); }, "double:-1.5", {"long:-3"}},
        {"Scale", [](Args& a) { a.Real(0.5f).Long(6); }, "real:3", {"real:0.5", "long:6"}},
        {"AddTen", [](Args& a) { a.Long(5); }, "longlong:15", {"long:15"}},
    };
    for (const CallCase& c : cases) {
        for (const auto& tamper : tampering) {
            gone = false;
            CallResult first = Expect(c);
            if (first.code != DotNetSuccess) continue;
            tamper(first);
            bool hostMade = first.out->GetCount() > 0 && dynamic_cast<HostMade*>(first.out->GetArgument(0)) != nullptr;
            CallResult next = Expect(c);
            EXPECT_EQ(next.ret->IsRef(), 0) << c.method;
            for (int32_t i = 0; i < next.OutCount(); ++i) EXPECT_EQ(next.out->GetArgument(i)->IsRef(), 0) << c.method;
            if (hostMade) {
                EXPECT_TRUE(gone) << c.method << ": the host's value was not released";
            }
        }
    }
}

// A method that calls back into the host, which calls the invoker on the same
// thread while the first call is under way: both calls answer in full.
extern "C" __attribute__((visibility("default"))) int32_t dni_test_call_back(int64_t handle, int32_t x) {
    Args args;
    args.Long(x);
    CallResult inner = Call(static_cast<uint64_t>(handle), "Half", args);
    double half = 0;
    if (inner.code != DotNetSuccess || inner.ret->GetDouble(&half) == 0) return -1;
    return static_cast<int32_t>(half * 2) + 1;
}

TEST_F(Methods, ACallFromInsideACallOnTheSameThreadAnswersInFull) {
    uint64_t other = NewObject(s_assembly, "ReflectionFixtures.Calls");
    ASSERT_NE(other, 0u);
    const std::string handle = "longlong:" + std::to_string(other);
    for (int32_t x : {4, 7, 4}) {
        Args args;
        args.LongLong(static_cast<int64_t>(other)).Long(x);
        CallResult r = Run("CallBackInto", args);
        ASSERT_EQ(r.code, DotNetSuccess) << Error();
        EXPECT_EQ(r.Ret(), "long:" + std::to_string(10 * (x + 1)));
        ASSERT_EQ(r.OutCount(), 2);
        EXPECT_EQ(r.Out(0), handle);
        EXPECT_EQ(r.Out(1), "long:" + std::to_string(x));
    }
    Invoker()->DotNetObject_Destroy(other);
}

// A host long whose getter calls Pair("inner", 9) on the same thread before
// the call that reads it has crossed into managed code.
class ReenteringLong : public dni_test::ForwardingValue {
public:
    ReenteringLong(uint64_t target, int32_t value) : m_target(target) { Inner().InitWithLong(value, 0); }
    int32_t GetLong(int32_t* out) override {
        Args args;
        args.Str("inner").Long(9);
        CallResult r = Call(m_target, "Pair", args);
        inner = r.code == DotNetSuccess ? r.Ret() : "<code " + std::to_string(r.code) + ">";
        return ForwardingValue::GetLong(out);
    }
    std::string inner;

private:
    uint64_t m_target;
};

// The inner call reads its own arguments, a text among them, into room of its
// own: what the outer call read before it is left as it was, on the way that
// plans the call and on the planned one.
TEST_F(Methods, AGetterThatCallsAgainBeforeTheCallCrossesLeavesWhatWasReadAlone) {
    uint64_t other = NewObject(s_assembly, "ReflectionFixtures.Calls");
    ASSERT_NE(other, 0u);
    for (uint64_t target : {m_obj, other}) {
        for (int round = 0; round < 3; ++round) {
            Args args;
            args.Str("outer");
            auto* reentering = new ReenteringLong(target, 5);
            args.get()->AddArgument(reentering);
            CallResult r = Run("Pair", args);
            ASSERT_EQ(r.code, DotNetSuccess) << Error();
            EXPECT_EQ(r.Ret(), "string:outer:5") << "round " << round;
            EXPECT_EQ(reentering->inner, "string:inner:9") << "round " << round;
        }
    }
    Invoker()->DotNetObject_Destroy(other);
}

// ---- Classes nobody here wrote ------------------------------------------------------------

TEST(FrameworkMethods, StringBuilderFromTheRuntimesOwnLibrary) {
    uint64_t corlib = LoadAssembly(MonoAssemblyPath("mscorlib.dll"));
    Args init;
    init.Str("ab");
    uint64_t sb = NewObject(corlib, "System.Text.StringBuilder", init);
    ASSERT_NE(sb, 0u);

    Args c;
    c.Str("c");
    CallResult r = Call(sb, "Append", c);
    ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(sb);
    EXPECT_EQ(r.Ret(), "none");  // the builder itself: no host type
    Args n;
    n.Long(42);
    EXPECT_EQ(Call(sb, "append", n).code, DotNetSuccess);
    Args i;
    i.Long(0).Str(">");
    EXPECT_EQ(Call(sb, "Insert", i).code, DotNetSuccess) << ObjectError(sb);
    EXPECT_EQ(Call(sb, "ToString").Ret(), "string:>abc42");
    Args range;
    range.Long(1).Long(2);
    EXPECT_EQ(Call(sb, "ToString", range).Ret(), "string:ab");
    Args bad;
    bad.Long(-1).Long(1);
    EXPECT_EQ(Call(sb, "Remove", bad).code, DotNetInvokeFailed);
    EXPECT_NE(ObjectError(sb), "<null>");

    Invoker()->DotNetObject_Destroy(sb);
    Invoker()->DotNetAssembly_Destroy(corlib);
}

TEST(FrameworkMethods, VersionAndUriAnswerAsTheyDo) {
    uint64_t corlib = LoadAssembly(MonoAssemblyPath("mscorlib.dll"));
    Args v;
    v.Long(1).Long(2).Long(3);
    uint64_t version = NewObject(corlib, "system.version", v);
    ASSERT_NE(version, 0u);
    EXPECT_EQ(Call(version, "ToString").Ret(), "string:1.2.3");
    Args fields;
    fields.Long(2);
    EXPECT_EQ(Call(version, "ToString", fields).Ret(), "string:1.2");
    Args tooMany;
    tooMany.Long(9);
    EXPECT_EQ(Call(version, "ToString", tooMany).code, DotNetInvokeFailed);
    EXPECT_NE(ObjectError(version), "<null>");

    uint64_t system = LoadAssembly(MonoAssemblyPath("System.dll"));
    Args u;
    u.Str("http://example.com:8080/a/b?x=1");
    uint64_t uri = NewObject(system, "System.Uri", u);
    ASSERT_NE(uri, 0u);
    Args part;
    part.Long(2);  // UriPartial.Path: an enumeration takes its number
    CallResult r = Call(uri, "GetLeftPart", part);
    EXPECT_EQ(r.code, DotNetSuccess) << ObjectError(uri);
    EXPECT_EQ(r.Ret(), "string:http://example.com:8080/a/b");
    EXPECT_EQ(Call(uri, "ToString").Ret(), "string:http://example.com:8080/a/b?x=1");

    for (uint64_t h : {version, uri}) Invoker()->DotNetObject_Destroy(h);
    Invoker()->DotNetAssembly_Destroy(corlib);
    Invoker()->DotNetAssembly_Destroy(system);
}

}  // namespace
