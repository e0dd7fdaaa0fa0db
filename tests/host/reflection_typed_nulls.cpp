// Null host values that name a type, through the vtable in both domains: the
// overload they choose (their type's first, then one that can hold null, then
// any), the host types nulls keep in the list after the call, and the plans
// and choices remembered across calls with and without such nulls.
#include "reflection_common.h"

using namespace reflection_test;

namespace {

// A null of the host type, a scalar or an array of the dimensionality (-1:
// the array flag alone).
CQelValue* NullOf(int32_t type, int32_t dimensions = 0) {
    auto* v = new CQelValue();
    v->SetQelType(type);
    if (dimensions) {
        v->SetArray(1);
        if (dimensions == 1) v->SetOneDimensionalArray(1);
        if (dimensions == 2) v->SetTwoDimensionalArray(1);
    }
    v->SetNull();
    return v;
}

CQelValue* RefString(const char* text) {
    auto* v = new CQelValue();
    v->InitWithString(U(text).c_str(), 1);
    return v;
}

using DotNetNS::QelType_Blob;
using DotNetNS::QelType_Boolean;
using DotNetNS::QelType_DateTime;
using DotNetNS::QelType_Decimal;
using DotNetNS::QelType_Double;
using DotNetNS::QelType_Long;
using DotNetNS::QelType_LongPtr;
using DotNetNS::QelType_None;
using DotNetNS::QelType_String;

struct Case {
    const char* method;
    std::function<void(Args&)> fill;
    std::string ret;
    std::vector<std::string> out;
};

class TypedNulls : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        auto* inv = Invoker();
        m_assembly = inv->DotNetAssembly_Create();
        ASSERT_EQ(
            inv->DotNetAssembly_LoadWithNETFramework(m_assembly, U(FixturePath("TypedNulls.dll")).c_str(), GetParam()),
            DotNetSuccess)
            << AssemblyError(m_assembly);
        m_obj = NewObject(m_assembly, "NullFixtures.Overloads");
        ASSERT_NE(m_obj, 0u);
    }
    void TearDown() override {
        Invoker()->DotNetObject_Destroy(m_obj);
        Invoker()->DotNetAssembly_Destroy(m_assembly);
    }

    void Expect(uint64_t obj, const Case& c) {
        Args args;
        c.fill(args);
        CallResult r = Call(obj, c.method, args);
        ASSERT_EQ(r.code, DotNetSuccess) << c.method << ": " << ObjectError(obj);
        EXPECT_EQ(r.Ret(), c.ret) << c.method;
        ASSERT_EQ(r.OutCount(), static_cast<int32_t>(c.out.size())) << c.method;
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(r.Out(static_cast<uint32_t>(i)), c.out[i]) << c.method << " #" << i;
    }

    uint64_t m_assembly = 0;
    uint64_t m_obj = 0;
};

const Case kChoices[] = {
    // The first overload that takes the null's type...
    {"Pick", [](Args& a) { a.Add(NullOf(QelType_String)); }, "string:string null", {"null string"}},
    {"Pick", [](Args& a) { a.Add(NullOf(QelType_Boolean)); }, "string:bool False", {"null boolean"}},
    {"Two",
     [](Args& a) { a.Add(NullOf(QelType_String)).Add(NullOf(QelType_String)); },
     "string:string,string null,null",
     {"null string", "null string"}},
    {"Two",
     [](Args& a) { a.Add(NullOf(QelType_Long)).Add(NullOf(QelType_Long)); },
     "string:int,int 0,0",
     {"null long", "null long"}},
    {"Num", [](Args& a) { a.Add(NullOf(QelType_Double)); }, "string:double? null", {"null double"}},
    {"Num", [](Args& a) { a.Add(NullOf(QelType_Long)); }, "string:int 0", {"null long"}},
    {"Num", [](Args& a) { a.Add(NullOf(QelType_String)); }, "string:string null", {"null string"}},
    // ...loosely too, as a value of its type would be taken...
    {"Pick", [](Args& a) { a.Add(NullOf(QelType_Long, 1)); }, "string:int[] null", {"null long-ar1"}},
    {"Num", [](Args& a) { a.Add(NullOf(QelType_Decimal)); }, "string:int 0", {"null decimal"}},
    // ...else the first whose parameter can hold null...
    {"Pick", [](Args& a) { a.Add(NullOf(QelType_Long)); }, "string:string null", {"null long"}},
    {"Num", [](Args& a) { a.Add(NullOf(QelType_Boolean)); }, "string:double? null", {"null boolean"}},
    {"Num", [](Args& a) { a.Add(NullOf(QelType_DateTime)); }, "string:double? null", {"null datetime"}},
    {"Num", [](Args& a) { a.Add(NullOf(QelType_Blob)); }, "string:double? null", {"null blob"}},
    {"Keep",
     [](Args& a) { a.Add(NullOf(QelType_String)).Add(NullOf(QelType_Long, 1)).Add(NullOf(QelType_Long)); },
     "string:kept",
     {"null string", "null long-ar1", "null long"}},
    // ...else any, its value type's zero in a value parameter.
    {"Two", [](Args& a) { a.Add(NullOf(QelType_String)).Long(5); }, "string:int,int 0,5", {"null string", "long:5"}},
    // A null of no type fits any parameter, as ever.
    {"Pick", [](Args& a) { a.Add(NullOf(QelType_None)); }, "string:bool False", {"null none"}},
    {"Num", [](Args& a) { a.Add(NullOf(QelType_None)); }, "string:int 0", {"null none"}},
    // An array flag without a dimensionality names no type.
    {"Pick", [](Args& a) { a.Add(NullOf(QelType_String, -1)); }, "string:bool False", {"null none"}},
    {"Pick", [](Args& a) { a.Add(NullOf(QelType_Long, 2)); }, "string:string null", {"null long-ar2"}},
};

TEST_P(TypedNulls, ChooseTheOverloadOfTheirTypeFirst) {
    // Twice: the second round takes the choices and plans the first left.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const Case& c : kChoices) Expect(m_obj, c);
    }
}

TEST_P(TypedNulls, NullsAfterTheCallKeepTheirHostTypes) {
    const Case cases[] = {
        // By reference: the parameter's host type.
        {"OutS", [](Args& a) { a.Add(RefString("x")); }, "null none", {"null string"}},
        {"RefS", [](Args& a) { a.Add(RefString("x")); }, "null none", {"null string"}},
        {"RefS", [](Args& a) { a.Add(NullOf(QelType_String)); }, "null none", {"null string"}},
        {"RefS", [](Args& a) { a.Add(NullOf(QelType_None)); }, "null none", {"null string"}},
        {"RefInts",
         [](Args& a) {
             a.LongArray({1, 2});
         },
         "null none",
         {"null long-ar1"}},
        {"RefMaybe", [](Args& a) { a.Long(5); }, "null none", {"null long"}},
        // A parameter of no host type: the host's argument's.
        {"RefObject", [](Args& a) { a.Add(RefString("x")); }, "null none", {"null string"}},
        {"RefObject", [](Args& a) { a.Add(NullOf(QelType_LongPtr)); }, "null none", {"null longptr"}},
        {"RefObject", [](Args& a) { a.Add(NullOf(QelType_None)); }, "null none", {"null none"}},
        // A default filled in: the parameter's.
        {"Later", [](Args& a) { a.Long(1); }, "string:later 1null", {"long:1", "null string"}},
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const Case& c : cases) Expect(m_obj, c);
    }
}

// Calls of one name that alternate between nulls of a type, nulls of none and
// values, on one object and then on new ones (which start from the plans the
// type's objects share): each answers as if it came first.
TEST_P(TypedNulls, RememberedPlansKeepNullsAndValuesApart) {
    const Case steps[] = {
        {"Num", [](Args& a) { a.Long(7); }, "string:int 7", {"long:7"}},
        {"Num", [](Args& a) { a.Add(NullOf(QelType_Long)); }, "string:int 0", {"null long"}},
        {"Num", [](Args& a) { a.Add(NullOf(QelType_Boolean)); }, "string:double? null", {"null boolean"}},
        {"Num", [](Args& a) { a.Add(NullOf(QelType_Double)); }, "string:double? null", {"null double"}},
        {"Num", [](Args& a) { a.Double(2.5); }, "string:double? 2.5", {"double:2.5"}},
        {"Num", [](Args& a) { a.Add(NullOf(QelType_Boolean)); }, "string:double? null", {"null boolean"}},
        {"Num", [](Args& a) { a.Add(NullOf(QelType_None)); }, "string:int 0", {"null none"}},
        {"Num", [](Args& a) { a.Add(NullOf(QelType_String)); }, "string:string null", {"null string"}},
        {"Num", [](Args& a) { a.Str("a"); }, "string:string a", {"string:a"}},
        {"Num", [](Args& a) { a.Add(NullOf(QelType_Long)); }, "string:int 0", {"null long"}},
        {"Num", [](Args& a) { a.Long(8); }, "string:int 8", {"long:8"}},
        {"Pick", [](Args& a) { a.Str("s"); }, "string:string s", {"string:s"}},
        {"Pick", [](Args& a) { a.Add(NullOf(QelType_Long)); }, "string:string null", {"null long"}},
        {"Pick", [](Args& a) { a.Add(NullOf(QelType_Long, 1)); }, "string:int[] null", {"null long-ar1"}},
        {"Pick", [](Args& a) { a.Add(NullOf(QelType_None)); }, "string:bool False", {"null none"}},
        {"Pick", [](Args& a) { a.Bool(true); }, "string:bool True", {"boolean:true"}},
        {"Pick", [](Args& a) { a.Add(NullOf(QelType_String)); }, "string:string null", {"null string"}},
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const Case& c : steps) Expect(m_obj, c);
    }
    for (const Case& c : steps) {
        uint64_t fresh = NewObject(m_assembly, "NullFixtures.Overloads");
        ASSERT_NE(fresh, 0u);
        Expect(fresh, c);
        Invoker()->DotNetObject_Destroy(fresh);
    }
}

TEST_P(TypedNulls, ConstructorsChooseByTheSameRules) {
    const struct {
        std::function<void(Args&)> fill;
        std::string made;
    } cases[] = {
        {[](Args& a) { a.Add(NullOf(QelType_String)); }, "string:string null"},
        {[](Args& a) { a.Add(NullOf(QelType_Long)); }, "string:int 0"},
        {[](Args& a) { a.Add(NullOf(QelType_Boolean)); }, "string:string null"},
        {[](Args& a) { a.Add(NullOf(QelType_None)); }, "string:int 0"},
        {[](Args& a) { a.Long(3); }, "string:int 3"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            Args args;
            c.fill(args);
            uint64_t made = NewObject(m_assembly, "NullFixtures.Overloads", args);
            ASSERT_NE(made, 0u);
            EXPECT_EQ(Get(made, "Made"), c.made);
            Invoker()->DotNetObject_Destroy(made);
        }
    }
}

// An [Optional] parameter without a default constant gets the platform's
// missing-value marker, which the platform then refuses for a value type.
TEST_P(TypedNulls, AnOptionalParameterWithoutADefaultIsRefusedByThePlatform) {
    CallResult r = Call(m_obj, "Opt");
    EXPECT_EQ(r.code, DotNetInvokeFailed);
    EXPECT_EQ(ObjectError(m_obj),
              "Object of type 'System.Reflection.Missing' cannot be converted to type 'System.Int32'.");
}

INSTANTIATE_TEST_SUITE_P(BothDomains, TypedNulls, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param ? "Isolated" : "Current");
                         });

}  // namespace
