// Handles bound to a static class itself: creation with an empty argument
// list, then methods, properties and array elements of the class's public
// static members under the same rules as an instance's; on a fixture and on
// the platform's own static classes, in both domains.
#include "reflection_common.h"

#include <map>

using namespace reflection_test;

namespace {

// Each StaticClasses test runs once per domain, with the load mode as its parameter. Loaded
// supplies an assembly handle, Bind or Bound ties a new object handle to a class through
// CreateInstance, and the usual object calls then reach the static members. Results are compared
// as text, either the described value or "code" and a number. Object handles last for one test,
// but assemblies stay loaded and static members have no instance to start afresh with, so a value
// written in one test can still be there in a later one.
constexpr int32_t kCurrentDomain = 0;
constexpr int32_t kIsolatedDomain = 1;

// One assembly handle per file and domain, for the whole binary.
uint64_t Loaded(const std::string& path, int32_t mode) {
    // Later tests receive the same handle, so callers must not destroy what Loaded returns. The
    // mode is part of the key because the same file is loaded separately for each domain.
    static std::map<std::pair<std::string, int32_t>, uint64_t> loaded;
    auto key = std::make_pair(path, mode);
    auto it = loaded.find(key);
    if (it != loaded.end()) return it->second;
    uint64_t a = Invoker()->DotNetAssembly_Create();
    // A non-fatal check, since GoogleTest's ASSERT macros work only in functions returning void.
    EXPECT_EQ(Invoker()->DotNetAssembly_LoadWithNETFramework(a, U(path).c_str(), mode), DotNetSuccess)
        << path << ": " << AssemblyError(a);
    loaded[key] = a;
    return a;
}

// The out pointer is described only after a success; on failure the sentinel is never looked at.
// Indexes are passed on unchanged and count from 1.
std::string Element(uint64_t obj, const std::string& property, int32_t i) {
    IQelValue* v = kValueSentinel;
    int32_t rc = Invoker()->DotNetObject_GetOneDimensionalArrayProperty(obj, U(property).c_str(), i, &v);
    return rc == DotNetSuccess ? Describe(v) : "code " + std::to_string(rc);
}

std::string Element(uint64_t obj, const std::string& property, int32_t i, int32_t j) {
    IQelValue* v = kValueSentinel;
    int32_t rc = Invoker()->DotNetObject_GetTwoDimensionalArrayProperty(obj, U(property).c_str(), i, j, &v);
    return rc == DotNetSuccess ? Describe(v) : "code " + std::to_string(rc);
}

CQelValue* Blob(const std::vector<uint8_t>& bytes) {
    auto* v = new CQelValue();
    v->InitWithBlob(bytes, 0);
    return v;
}

// "code <n>" for a failed call, else its return value.
std::string Returned(const CallResult& r) {
    return r.code == DotNetSuccess ? r.Ret() : "code " + std::to_string(r.code);
}

// The parameter is the load mode, which Fixture and Corlib pass to Loaded; test bodies therefore
// hold no domain-specific code.
class StaticClasses : public ::testing::TestWithParam<int32_t> {
protected:
    // Destroys the object handles only. Those whose CreateInstance failed are among them, as Bind
    // lists a handle before it tries to bind it.
    void TearDown() override {
        for (uint64_t o : m_objects) Invoker()->DotNetObject_Destroy(o);
    }

    uint64_t Fixture() { return Loaded(FixturePath("StaticClasses.dll"), GetParam()); }
    uint64_t Corlib() { return Loaded(MonoAssemblyPath("mscorlib.dll"), GetParam()); }

    // A handle for the class, created with the given arguments; the code
    // CreateInstance answered goes to *code.
    uint64_t Bind(uint64_t assembly, const std::string& cls, IQelArgumentList* args, int32_t* code) {
        uint64_t o = Invoker()->DotNetObject_Create();
        m_objects.push_back(o);
        *code = Invoker()->DotNetAssembly_CreateInstance(assembly, U(cls).c_str(), o, args);
        return o;
    }

    // For tests that expect the binding to work: it passes an empty list, not a null one, and
    // reports the assembly's error text if the class is refused.
    uint64_t Bound(uint64_t assembly, const std::string& cls) {
        Args none;
        int32_t code = 0;
        uint64_t o = Bind(assembly, cls, none, &code);
        EXPECT_EQ(code, DotNetSuccess) << cls << ": " << AssemblyError(assembly);
        return o;
    }

    std::vector<uint64_t> m_objects;
};

TEST_P(StaticClasses, AnEmptyArgumentListBindsTheClassAndOthersStillFail) {
    uint64_t a = Fixture();
    int32_t code = 0;
    uint64_t tools = Bind(a, "StaticFixtures.Tools", nullptr, &code);
    EXPECT_EQ(code, DotNetSuccess) << "no list at all: " << AssemblyError(a);
    // Shows that the handle is usable, not just that CreateInstance answered success: 1 + 2 comes
    // back as 3.
    EXPECT_EQ(Call(tools, "Add", Args().Long(1).Long(2)).Ret(), "long:3");

    // Found ignoring case, as any class; the name reads back as the host gave it.
    uint64_t lower = Bound(a, "staticfixtures.tools");
    const QelChar* name = nullptr;
    Invoker()->DotNetObject_GetClassName(lower, &name);
    EXPECT_EQ(Text(name), "staticfixtures.tools");
    const QelChar* path = nullptr;
    Invoker()->DotNetObject_GetAssemblyPath(lower, &path);
    EXPECT_EQ(Text(path), FixturePath("StaticClasses.dll"));

    // A static class has no constructor to take arguments.
    for (auto fill : {+[](Args& x) { x.Long(1); }, +[](Args& x) { x.Null(DotNetNS::QelType_String); }}) {
        Args args;
        // The unary plus turns each lambda into a plain function pointer, because the braced list
        // needs a single element type. The second filler adds a typed null, which still counts as
        // an argument and so is refused like the number.
        fill(args);
        uint64_t o = Bind(a, "StaticFixtures.Tools", args, &code);
        EXPECT_EQ(code, DotNetFailed);
        // The message must name the class, so that the host can tell which creation failed.
        EXPECT_NE(AssemblyError(a).find("StaticFixtures.Tools"), std::string::npos) << AssemblyError(a);
        // The handle itself exists but is bound to nothing, so a call answers no instance and not
        // an unknown method.
        EXPECT_EQ(Call(o, "Add", Args().Long(1).Long(2)).code, DotNetNoInstance);
    }
}

TEST_P(StaticClasses, MethodsFollowTheInstanceRules) {
    uint64_t tools = Bound(Fixture(), "StaticFixtures.Tools");
    struct CallCase {
        const char* method;
        std::function<void(Args&)> fill;
        const char* returned;
    };
    // Pick returns the overload it ran, so the text proves the choice: a host long picks int, a
    // 64-bit 1 << 40 picks long. In Add, 5 and 1.5 give 7 because 1.5 is rounded to 2 before the
    // call, not added as a fraction. Divide by zero has its own code, -14, and a name with no
    // public static method gives -9.
    const CallCase cases[] = {
        // Overloads: the first exact match, else the first loose one.
        {"Pick", [](Args& x) { x.Long(3); }, "string:int 3"},
        {"Pick", [](Args& x) { x.LongLong(1LL << 40); }, "string:long 1099511627776"},
        {"Pick", [](Args& x) { x.Double(2.5); }, "string:double 2.5"},
        {"Pick", [](Args& x) { x.Str("x"); }, "string:string x"},
        {"Pick", [](Args& x) { x.Int(2); }, "string:int 2"},
        {"pick", [](Args& x) { x.Long(2).Long(3); }, "string:two 5"},
        // Plain numbers, again with other values through the remembered plan.
        {"Add", [](Args& x) { x.Long(3).Long(4); }, "long:7"},
        {"Add", [](Args& x) { x.Long(-3).Long(4); }, "long:1"},
        {"Add", [](Args& x) { x.Int(5).Double(1.5); }, "long:7"},
        {"Half", [](Args& x) { x.Int(9); }, "int:4"},
        {"Scale", [](Args& x) { x.Long(4); }, "long:12"},
        {"Describe", [](Args& x) { x.Null(DotNetNS::QelType_Long); }, "string:nothing"},
        {"Describe", [](Args& x) { x.Dec("1.5"); }, "string:Decimal"},
        {"Divide", [](Args& x) { x.Long(1).Long(0); }, "code -14"},
        {"Missing", [](Args& x) { x.Long(1); }, "code -9"},
        // What a class inherits from Object needs an instance.
        {"ToString", [](Args&) {}, "code -9"},
        {"GetHashCode", [](Args&) {}, "code -9"},
    };
    // All rows share one handle, so what it remembers of one call is in place for the next. The
    // three Add rows follow each other for that reason: same method, then new values, then other
    // host types.
    for (const CallCase& c : cases) {
        Args args;
        c.fill(args);
        EXPECT_EQ(Returned(Call(tools, c.method, args)), c.returned) << c.method << ": " << ObjectError(tools);
    }

    CallResult twice = Call(tools, "Twice", Args().Long(21));
    ASSERT_EQ(twice.code, DotNetSuccess) << ObjectError(tools);
    // The method returns nothing, which reads as "null none"; its result comes back through the
    // first argument, 21 doubled to 42.
    EXPECT_EQ(twice.Ret(), "null none");
    EXPECT_EQ(twice.Out(0), "long:42");
}

TEST_P(StaticClasses, PropertiesAndArrayElements) {
    uint64_t tools = Bound(Fixture(), "StaticFixtures.Tools");
    EXPECT_EQ(Get(tools, "Version"), "string:1.2");
    EXPECT_EQ(Get(tools, "vERSION"), "string:1.2");
    EXPECT_EQ(Set(tools, "Version", One()->Str("2")), DotNetPropertyNotAccessible);
    EXPECT_EQ(Set(tools, "Hidden", One()->Long(1)), DotNetPropertyNotAccessible);
    EXPECT_EQ(Get(tools, "Hidden"), "long:7");
    EXPECT_EQ(Get(tools, "Nowhere"), "code " + std::to_string(DotNetPropertyNotFound));
    EXPECT_EQ(Set(tools, "Nowhere", One()->Long(1)), DotNetPropertyNotFound);

    struct SetCase {
        const char* property;
        std::function<void(Args&)> fill;
        const char* readBack;
    };
    const SetCase cases[] = {
        {"Label", [](Args& x) { x.Str("changed"); }, "string:changed"},
        {"Label", [](Args& x) { x.Null(DotNetNS::QelType_String); }, "null string"},
        {"Ratio", [](Args& x) { x.Double(0.25); }, "double:0.25"},
        {"Ratio", [](Args& x) { x.Long(3); }, "double:3"},
        {"Level", [](Args& x) { x.Int(-4); }, "int:-4"},
        {"Level", [](Args& x) { x.Double(2.5); }, "int:2"},
        {"Numbers",
         [](Args& x) {
             x.LongArray({4, 5});
         },
         "long-ar1:4,5"},
    };
    for (const SetCase& c : cases) {
        Args value;
        c.fill(value);
        EXPECT_EQ(Set(tools, c.property, value), DotNetSuccess) << c.property << ": " << ObjectError(tools);
        EXPECT_EQ(Get(tools, c.property), c.readBack) << c.property;
    }
    // Calls of Pick are counted by the class itself.
    std::string before = Get(tools, "Calls");
    Call(tools, "Pick", Args().Long(1));
    EXPECT_NE(Get(tools, "Calls"), before);

    // Elements of the array properties, indexes from 1.
    EXPECT_EQ(Element(tools, "Numbers", 2), "long:5");
    EXPECT_EQ(
        Invoker()->DotNetObject_SetOneDimensionalArrayProperty(tools, U("Numbers").c_str(), 1, One()->Long(9).First()),
        DotNetSuccess)
        << ObjectError(tools);
    EXPECT_EQ(Element(tools, "Numbers", 1), "long:9");
    EXPECT_EQ(Element(tools, "Names", 2), "string:b");
    EXPECT_EQ(Element(tools, "Grid", 1, 1), "double:1.5");
    EXPECT_EQ(Invoker()->DotNetObject_SetTwoDimensionalArrayProperty(tools, U("Grid").c_str(), 1, 2,
                                                                     One()->Null(DotNetNS::QelType_Double).First()),
              DotNetSuccess)
        << ObjectError(tools);
    EXPECT_EQ(Element(tools, "Grid", 1, 2), "null double");
    EXPECT_EQ(Invoker()->DotNetObject_SetTwoDimensionalArrayProperty(tools, U("Grid").c_str(), 1, 2,
                                                                     One()->Double(8).First()),
              DotNetSuccess)
        << ObjectError(tools);
    EXPECT_EQ(Element(tools, "Grid", 1, 2), "double:8");
    EXPECT_EQ(Element(tools, "Numbers", 3), "code " + std::to_string(DotNetPropertyFailed));
    EXPECT_EQ(Element(tools, "Nowhere", 1), "code " + std::to_string(DotNetPropertyNotFound));
}

// CreateInstance is called again on a handle already in use. Each time the new target must replace
// the old one completely, including anything remembered about its methods.
TEST_P(StaticClasses, AHandleMovesBetweenAClassAndAnInstance) {
    uint64_t a = Fixture();
    uint64_t o = Bound(a, "StaticFixtures.Tools");
    Args none;
    ASSERT_EQ(Invoker()->DotNetAssembly_CreateInstance(a, U("StaticFixtures.Counter").c_str(), o, none), DotNetSuccess)
        << AssemblyError(a);
    // An instance reaches its class's static members as before, and its own.
    EXPECT_EQ(Call(o, "Bump").Ret(), "long:1");
    // Counter's Twice returns its result, while the Tools method of the same name hands it back
    // through the argument, so the answer shows which class was reached.
    EXPECT_EQ(Call(o, "Twice", Args().Long(4)).Ret(), "long:8");
    EXPECT_EQ(Get(o, "Kind"), "string:counter");
    // Add belongs to Tools, and the handle no longer reaches it.
    EXPECT_EQ(Returned(Call(o, "Add", Args().Long(1).Long(2))), "code -9");

    ASSERT_EQ(Invoker()->DotNetAssembly_CreateInstance(a, U("StaticFixtures.Tools").c_str(), o, none), DotNetSuccess);
    EXPECT_EQ(Call(o, "Add", Args().Long(1).Long(2)).Ret(), "long:3");
    // Back on the class, the instance's method is gone in turn.
    EXPECT_EQ(Returned(Call(o, "Bump")), "code -9");
    const QelChar* name = nullptr;
    Invoker()->DotNetObject_GetClassName(o, &name);
    EXPECT_EQ(Text(name), "StaticFixtures.Tools");
}

TEST_P(StaticClasses, ThePlatformsOwnStaticClasses) {
    uint64_t corlib = Corlib();
    struct PlatformCase {
        const char* cls;
        const char* method;
        std::function<void(Args&)> fill;
        const char* returned;
    };
    const PlatformCase cases[] = {
        {"System.Math", "Max", [](Args& x) { x.Long(3).Long(4); }, "long:4"},
        {"System.Math", "Max", [](Args& x) { x.LongLong(-3).LongLong(-4); }, "longlong:-3"},
        {"System.Math", "Abs", [](Args& x) { x.Double(-2.5); }, "double:2.5"},
        {"System.Math", "Round", [](Args& x) { x.Double(2.5); }, "double:2"},
        {"System.Math", "Pow", [](Args& x) { x.Long(2).Long(10); }, "double:1024"},
        {"System.IO.Path", "Combine", [](Args& x) { x.Str("a").Str("b"); }, "string:a/b"},
        {"System.IO.Path", "GetExtension", [](Args& x) { x.Str("dir/name.txt"); }, "string:.txt"},
        {"System.IO.Path", "GetFileNameWithoutExtension", [](Args& x) { x.Str("dir/name.txt"); }, "string:name"},
        {"System.Convert", "ToInt32", [](Args& x) { x.Str("42"); }, "long:42"},
        {"System.Convert", "ToString", [](Args& x) { x.Long(17).Long(2); }, "string:10001"},
        {"System.Convert", "ToInt32", [](Args& x) { x.Str("forty"); }, "code -10"},
        {"System.BitConverter", "ToString",
         [](Args& x) {
             x.Add(Blob({1, 0xab}));
         },
         "string:01-AB"},
        {"System.Environment", "GetEnvironmentVariable", [](Args& x) { x.Str("DNI_STATIC_PROBE"); }, "string:seen"},
    };
    setenv("DNI_STATIC_PROBE", "seen", 1);
    for (const PlatformCase& c : cases) {
        uint64_t o = Bound(corlib, c.cls);
        Args args;
        c.fill(args);
        EXPECT_EQ(Returned(Call(o, c.method, args)), c.returned) << c.cls << "." << c.method << ": " << ObjectError(o);
    }

    uint64_t math = Bound(corlib, "System.Math");
    EXPECT_EQ(Get(math, "PI"), "code " + std::to_string(DotNetPropertyNotFound));  // a field, not a property
    uint64_t environment = Bound(corlib, "System.Environment");
    EXPECT_EQ(Get(environment, "NewLine"), "string:\n");
    EXPECT_EQ(Get(environment, "ProcessorCount").rfind("long:", 0), 0u) << Get(environment, "ProcessorCount");
}

TEST_P(StaticClasses, HandlesOfAClassLeaveNoHostValuesBehind) {
    uint64_t a = Fixture();
    auto once = [&] {
        uint64_t o = Invoker()->DotNetObject_Create();
        Args none;
        ASSERT_EQ(Invoker()->DotNetAssembly_CreateInstance(a, U("StaticFixtures.Tools").c_str(), o, none),
                  DotNetSuccess);
        ASSERT_EQ(Call(o, "Pick", Args().Str("x")).code, DotNetSuccess);
        ASSERT_EQ(Call(o, "Add", Args().Long(1).Long(2)).code, DotNetSuccess);
        ASSERT_EQ(Get(o, "Version"), "string:1.2");
        ASSERT_EQ(Element(o, "Names", 1), "string:a");
        Invoker()->DotNetObject_Destroy(o);
    };
    for (int i = 0; i < 20; ++i) once();
    long before = g_liveAllocations.load();
    for (int i = 0; i < 300; ++i) once();
    EXPECT_LE(g_liveAllocations.load() - before, 8);
}

INSTANTIATE_TEST_SUITE_P(Domains, StaticClasses, ::testing::Values(kCurrentDomain, kIsolatedDomain),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             // Names the runs by domain, so a failure shows Current or Isolated in
                             // place of a bare index.
                             return std::string(info.param == kCurrentDomain ? "Current" : "Isolated");
                         });

}  // namespace
