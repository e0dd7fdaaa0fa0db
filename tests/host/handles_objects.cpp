// .NET objects on object handles (slots 19 to 23): results that land on
// handles, instances passed as arguments, properties to and from handles, a
// handle's instance as a host value; in both domains, on a fixture and on the
// platform's own classes.
#include <unistd.h>

#include <fstream>

#include "reflection_common.h"

using namespace reflection_test;

namespace {

// These numbers serve twice: as the test parameter, and as the mode that Handles::Assembly hands
// on to DotNetAssembly_LoadWithNETFramework unchanged. They must therefore stay the values which
// that call takes for the two domains.
constexpr int kCurrent = 0;
constexpr int kIsolated = 1;

// Any mode other than kCurrent reads as isolated. The words go into test names and a directory
// name, so they must stay free of spaces and punctuation.
const char* ModeName(int mode) { return mode == kCurrent ? "current" : "isolated"; }

// Handles made by a test, destroyed when it ends.
class Handles {
public:
    // Objects go first, the latest made before the earlier ones, and the assemblies after them.
    // Tests that call UnLoad still come through here, so the destroy calls also run on handles
    // whose domain is already gone.
    ~Handles() {
        for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) Invoker()->DotNetObject_Destroy(*it);
        for (uint64_t a : m_assemblies) Invoker()->DotNetAssembly_Destroy(a);
    }
    // Answers an object handle without an instance, to be filled by a later call. It is recorded
    // at once, so a test that stops at a failed ASSERT still has it destroyed.
    uint64_t Empty() {
        uint64_t h = Invoker()->DotNetObject_Create();
        EXPECT_NE(h, 0u);
        m_objects.push_back(h);
        return h;
    }
    // The handle is recorded before the load is tried, so that a failed load does not leave it
    // behind. The check does not stop the test: the caller gets the handle even when nothing was
    // loaded into it.
    uint64_t Assembly(const std::string& path, int mode) {
        uint64_t a = Invoker()->DotNetAssembly_Create();
        m_assemblies.push_back(a);
        EXPECT_EQ(Invoker()->DotNetAssembly_LoadWithNETFramework(a, U(path).c_str(), mode), DotNetSuccess)
            << path << ": " << AssemblyError(a);
        return a;
    }
    // Without `args` the constructor gets an empty list rather than a null pointer. A failed
    // construction is reported with the assembly's text, because that is where construction errors
    // land, and the handle is returned all the same.
    uint64_t New(uint64_t assembly, const std::string& cls, IQelArgumentList* args = nullptr) {
        uint64_t o = Empty();
        Args none;
        EXPECT_EQ(Invoker()->DotNetAssembly_CreateInstance(assembly, U(cls).c_str(), o, args ? args : none.get()),
                  DotNetSuccess)
            << cls << ": " << AssemblyError(assembly);
        return o;
    }

private:
    std::vector<uint64_t> m_objects;
    std::vector<uint64_t> m_assemblies;
};

// Slot 19 with its results.
CallResult CallWith(uint64_t obj, const std::string& method, IQelArgumentList* args,
                    const std::vector<uint64_t>& argHandles, uint64_t returnHandle) {
    CallResult r;
    // Handles pair with arguments by position: the first handle stands for the first entry of
    // `args`, and a 0 leaves that entry to the host value. {0, made} thus takes argument 1 from
    // the list and argument 2 from the handle. An empty vector goes over as a null pointer with
    // count 0, and a `returnHandle` of 0 asks for no result handle.
    r.code = Invoker()->DotNetObject_InvokeMethodWithHandles(
        obj, U(method).c_str(), args, argHandles.empty() ? nullptr : argHandles.data(),
        static_cast<uint32_t>(argHandles.size()), &r.out, &r.ret, returnHandle);
    return r;
}

// A call whose result goes onto `into`; its code.
int32_t CallInto(uint64_t obj, const std::string& method, Args& args, uint64_t into,
                 const std::vector<uint64_t>& argHandles = {}) {
    return CallWith(obj, method, args, argHandles, into).code;
}
// For calls without arguments. The overload above takes a non-const reference, which a bare Args()
// cannot bind to, while a chained Args().Str("x") can; this one supplies the empty list itself.
int32_t CallInto(uint64_t obj, const std::string& method, uint64_t into) {
    Args none;
    return CallInto(obj, method, none, into);
}

// What a call answers, described; "code N: text" when it fails.
std::string Answer(const CallResult& r, uint64_t obj) {
    // The error text is read from `obj`, so it must be the handle the call was made on, and no
    // other operation on it may come between the call and this line, or the text is that of the
    // later operation.
    if (r.code != DotNetSuccess) return "code " + std::to_string(r.code) + ": " + ObjectError(obj);
    return r.Ret();
}
std::string Answer(uint64_t obj, const std::string& method) { return Answer(Call(obj, method), obj); }
// Passes 0 as the result handle, so the answer comes back only as a host value, ready to be
// described.
std::string AnswerWith(uint64_t obj, const std::string& method, Args& args, const std::vector<uint64_t>& handles) {
    return Answer(CallWith(obj, method, args, handles, 0), obj);
}

// The return code is not looked at. The pointer starts as null, and a null text is shown as
// "<null>", which is what the tests compare with for a handle that has no instance.
std::string ClassName(uint64_t h) {
    const QelChar* text = nullptr;
    Invoker()->DotNetObject_GetClassName(h, &text);
    return Text(text);
}
std::string AssemblyPath(uint64_t h) {
    const QelChar* text = nullptr;
    Invoker()->DotNetObject_GetAssemblyPath(h, &text);
    return Text(text);
}

// Slot 23 described, or "code N".
std::string ValueOf(uint64_t h) {
    // Starting from the sentinel shows whether a failing call wrote to the pointer. An expectation
    // of "code -7" therefore checks two things, the code and the untouched pointer; had the call
    // written something, the answer would be "code -7 (written)" and the comparison would fail.
    IQelValue* v = kValueSentinel;
    int32_t rc = Invoker()->DotNetObject_GetValue(h, &v);
    if (rc != DotNetSuccess) return "code " + std::to_string(rc) + (v == kValueSentinel ? "" : " (written)");
    return Describe(v);
}

// Keeps what follows the last slash: "/a/b/mscorlib.dll" gives "mscorlib.dll". Without a slash,
// rfind answers npos, and npos + 1 wraps round to 0, so the whole string comes back.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The ground for the tests that run once in each domain. Every run gets a fixture object of its
// own, with Handles.dll loaded in the domain the parameter names and a factory instance to call;
// what the test makes through m_handles is destroyed along with the fixture, after the test body.
class HandleRules : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        m_assembly = m_handles.Assembly(FixturePath("Handles.dll"), GetParam());
        m_factory = m_handles.New(m_assembly, "HandleFixtures.Factory");
    }
    int Mode() const { return GetParam(); }
    // In the current domain the factory is asked for the name, since the tests do not fix it. For
    // the isolated domain the expected name is a literal, so a factory that ended up in the wrong
    // domain cannot confirm itself.
    std::string Domain() const { return Mode() == kCurrent ? Answer(m_factory, "Domain") : "string:CustomDomain"; }
    // A new handle holding what factory method `method` answers to a string.
    uint64_t Made(const std::string& method, const std::string& text) {
        // The call is checked without stopping the test. If it fails, the handle comes back
        // without an instance, and the checks that follow in the test fail as well.
        uint64_t h = m_handles.Empty();
        Args args;
        args.Str(text);
        EXPECT_EQ(CallInto(m_factory, method, args, h), DotNetSuccess) << method << ": " << ObjectError(m_factory);
        return h;
    }

    Handles m_handles;
    // Plain numbers, both owned by m_handles, which destroys them; a test must not destroy them
    // itself.
    uint64_t m_assembly = 0;
    uint64_t m_factory = 0;
};

// The generated suffix tells the two runs apart, as in
// BothDomains/HandleRules.PropertiesToAndFromHandles/isolated.
INSTANTIATE_TEST_SUITE_P(BothDomains, HandleRules, ::testing::Values(kCurrent, kIsolated),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

TEST_P(HandleRules, AResultOfAnyTypeLandsOnItsHandleAndNamesItsRuntimeType) {
    struct Case {
        const char* method;
        const char* className;  // after the call; "" for no instance
        const char* value;      // slot 23
    };
    // The last column is what ValueOf gives. "code -7" stands for an instance that has no host
    // value form, such as a Plain or a Point, and "code -5" for a handle without an instance. An
    // enum comes out as its number, a Guid as its text and an int array as a long array.
    const Case cases[] = {
        {"MakeDerived", "HandleFixtures.Derived", "code -7"},
        {"MakeBox", "HandleFixtures.Box", "code -7"},
        {"MakePoint", "HandleFixtures.Point", "code -7"},
        {"Number", "System.Int32", "long:42"},
        {"Green", "HandleFixtures.Colour", "long:2"},
        {"Id", "System.Guid", "string:01234567-89ab-cdef-0123-456789abcdef"},
        {"Numbers", "System.Int32[]", "long-ar1:1,2,3"},
        {"Nothing", "<null>", "code -5"},
        {"Void", "<null>", "code -5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        uint64_t h = m_handles.Empty();
        Args args;
        // The arguments follow from the method's name: rfind with position 0 matches only at the
        // start, so names that begin with "Make" get arguments, two longs for MakePoint and one
        // string for the others. Remaining methods are called with an empty list. A new case whose
        // name begins with "Make" must fit this scheme.
        if (std::string(c.method).rfind("Make", 0) == 0) {
            if (std::string(c.method) == "MakePoint")
                args.Long(2).Long(3);
            else
                args.Str("x");
        }
        // The handle held something before: the result takes its place.
        ASSERT_EQ(CallInto(m_factory, "MakePlain", Args().Str("before"), h), DotNetSuccess) << ObjectError(m_factory);
        CallResult r = CallWith(m_factory, c.method, args, {}, h);
        ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(m_factory);
        // A result handle does not replace the ordinary result: the call must have written the
        // result pointer as well, for null and void results too.
        EXPECT_NE(r.ret, kValueSentinel);
        EXPECT_EQ(ClassName(h), c.className);
        EXPECT_EQ(ValueOf(h), c.value);
        // Three outcomes. Without an instance there is nothing to call and no path. A fixture type
        // must name the very file that was loaded. A platform type, the array among them, is
        // compared by file name alone, since its directory depends on where the platform is
        // installed.
        if (std::string(c.className) == "<null>") {
            EXPECT_EQ(Call(h, "ToString").code, DotNetNoInstance);
            EXPECT_EQ(AssemblyPath(h), "<null>");
        } else if (std::string(c.className).rfind("HandleFixtures.", 0) == 0) {
            EXPECT_EQ(AssemblyPath(h), FixturePath("Handles.dll"));
        } else {
            EXPECT_EQ(FileName(AssemblyPath(h)), "mscorlib.dll");
        }
    }
}

// These handles got their instances from a call's result, not from a constructor, and must serve
// the same operations: instance and static methods, and setting and getting a property. The Domain
// answer shows that the instance lives where the factory does.
TEST_P(HandleRules, EveryOperationWorksOnAFilledHandleStaticMembersIncluded) {
    uint64_t plain = Made("MakePlain", "abc");
    EXPECT_EQ(Answer(plain, "Read"), "string:abc");
    EXPECT_EQ(Answer(plain, "Kind"), "string:plain");  // static
    EXPECT_EQ(Answer(plain, "Domain"), Domain());
    EXPECT_EQ(Set(plain, "Text", Args().Str("def")), DotNetSuccess);
    EXPECT_EQ(Get(plain, "Text"), "string:def");

    // The same for a struct, which has no reference identity of its own: MakePoint(2, 5) must
    // still answer Sum with 7 and X with 2 when it is reached through the handle.
    uint64_t point = m_handles.Empty();
    ASSERT_EQ(CallInto(m_factory, "MakePoint", Args().Long(2).Long(5), point), DotNetSuccess);
    EXPECT_EQ(Answer(point, "Sum"), "long:7");
    EXPECT_EQ(Get(point, "X"), "long:2");
}

// Rests on the factory method Shared answering the same object each time. What is written through
// `a` must then show through `b`, and later through `created`, with no copy made on the way.
TEST_P(HandleRules, TwoHandlesFilledFromOneObjectSeeEachOthersChanges) {
    uint64_t a = m_handles.Empty(), b = m_handles.Empty();
    ASSERT_EQ(CallInto(m_factory, "Shared", a), DotNetSuccess);
    ASSERT_EQ(CallInto(m_factory, "Shared", b), DotNetSuccess);
    ASSERT_EQ(Call(a, "Write", Args().Str("changed")).code, DotNetSuccess);
    EXPECT_EQ(Answer(b, "Read"), "string:changed");
    // The two nulls only hold the places: the list needs an entry for each handle position, and
    // the instances of `a` and `b` are what the method gets.
    EXPECT_EQ(AnswerWith(m_factory, "Same", Args().Null(0).Null(0), {a, b}), "boolean:true");
    // A handle filled from another handle's instance holds that instance too.
    uint64_t c = m_handles.Empty();
    ASSERT_EQ(CallInto(a, "Self", c), DotNetSuccess);
    EXPECT_EQ(AnswerWith(m_factory, "Same", Args().Null(0).Null(0), {a, c}), "boolean:true");
    // A handle slot 4 made, in the host's spelling of the class, filled with
    // an object of that class: it names the runtime type from then on.
    uint64_t created = m_handles.New(m_assembly, "handlefixtures.plain", Args().Str("made"));
    EXPECT_EQ(ClassName(created), "handlefixtures.plain");
    ASSERT_EQ(CallInto(m_factory, "Shared", created), DotNetSuccess);
    EXPECT_EQ(ClassName(created), "HandleFixtures.Plain");
    EXPECT_EQ(Answer(created, "Read"), "string:changed");
}

TEST_P(HandleRules, AResultOnItsOwnHandleKeepsThisCallsResultsUntilTheNextCall) {
    uint64_t plain = Made("MakePlain", "abc");
    // A result of the handle's own type (sb = sb.Append(x)).
    CallResult r = CallWith(plain, "Self", Args(), {}, plain);
    // The handle was both the source and the target, yet r.out must still be readable here: Self
    // took no arguments, so its list has 0 entries.
    ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(plain);
    EXPECT_EQ(r.OutCount(), 0);
    EXPECT_EQ(ClassName(plain), "HandleFixtures.Plain");
    EXPECT_EQ(Answer(plain, "Read"), "string:abc");

    // A result of another type on the handle it was called on: what the call
    // delivered stays readable past the handle's next operation, and goes
    // when the handle is filled again.
    Args one;
    one.Str("x");
    // Equals compares a Plain with the string "x", so the answer is false, and that Boolean takes
    // the place of the Plain on the same handle. From here on, calls on `plain` go to the Boolean.
    r = CallWith(plain, "Equals", one, {}, plain);
    ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(plain);
    // The watches are set while both objects are still alive, so that the checks below can tell at
    // which step they are deleted.
    Watch list(r.out), value(r.ret);
    EXPECT_EQ(ClassName(plain), "System.Boolean");
    EXPECT_EQ(ValueOf(plain), "boolean:false");
    // This is the operation in between: it runs on the Boolean now held, and must leave the list
    // and the value of the Equals call alone. Only the refill with Number further down releases
    // them, so `r` must not be read after that.
    EXPECT_EQ(Answer(plain, "ToString"), "string:False");
    EXPECT_FALSE(list.Deleted());
    EXPECT_FALSE(value.Deleted());
    EXPECT_EQ(r.Ret(), "boolean:false");
    EXPECT_EQ(r.Out(0), "string:x");
    ASSERT_EQ(CallInto(m_factory, "Number", plain), DotNetSuccess);
    EXPECT_TRUE(list.Deleted());
    EXPECT_TRUE(value.Deleted());
}

TEST_P(HandleRules, HandleArgumentsFitByAssignability) {
    uint64_t plain = Made("MakePlain", "p"), derived = Made("MakeDerived", "d"), box = Made("MakeBox", "b");
    uint64_t text = m_handles.Empty();
    ASSERT_EQ(CallInto(plain, "Read", text), DotNetSuccess);  // a handle holding a String
    uint64_t empty = m_handles.Empty();
    struct Case {
        const char* method;
        std::vector<uint64_t> handles;
        std::function<void(Args&)> hostArgs;
        const char* answer;
    };
    // How the handles line up with the entries decides each row. In Join with {plain, 0, derived},
    // the 0 leaves the middle argument to the host's "+", which gives "p+d". Pick shows the
    // overload chosen by the instance's type: a Derived goes to the overload for Plain, a Box only
    // to the one for object.
    const std::vector<Case> cases = {
        {"Pick", {plain}, [](Args& a) { a.Null(0); }, "string:plain:p"},
        {"Pick", {derived}, [](Args& a) { a.Null(0); }, "string:plain:d"},
        {"Pick", {box}, [](Args& a) { a.Null(0); }, "string:object:Box"},
        {"Pick", {text}, [](Args& a) { a.Null(0); }, "string:string:p"},
        {"Pick", {}, [](Args& a) { a.Str("host"); }, "string:string:host"},
        // the entry at a handle position is not read: any value, or none
        {"Pick", {plain}, [](Args& a) { a.LongLong(7); }, "string:plain:p"},
        {"Join", {plain, 0, derived}, [](Args& a) { a.Null(0).Str("+").Null(0); }, "string:p+d"},
        {"Join", {0, 0, plain}, [](Args& a) { a.Str("x").Str("+").Null(0); }, "code -10"},
        // host values beside handles keep their rules: a null that names a type
        {"Both", {plain, 0}, [](Args& a) { a.Null(0).Null(DotNetNS::QelType_String); }, "string:string"},
        {"Both", {plain, 0}, [](Args& a) { a.Null(0).Null(0); }, "string:object"},
        // a handle with no instance is a null argument
        {"ReadPlain", {empty}, [](Args& a) { a.Null(0); }, "string:null"},
        // a handle's instance fits no parameter its type is not assignable to:
        // the first method of the name then meets it as it is
        {"ReadPlain", {box}, [](Args& a) { a.Null(0); }, "code -10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " -> " + c.answer);
        Args args;
        c.hostArgs(args);
        std::string got = AnswerWith(m_factory, c.method, args, c.handles);
        // Only the start is compared, because Answer puts the error text behind a failure code:
        // "code -10: ..." is cut to the eight characters of "code -10". A successful answer with
        // extra text at its end passes too, so the expected strings should be written in full.
        EXPECT_EQ(got.substr(0, std::string(c.answer).size()), c.answer) << got;
    }
}

TEST_P(HandleRules, BadHandleArgumentsAnswerInvokeFailedWithATextNamingTheArgument) {
    uint64_t plain = Made("MakePlain", "p");
    // A number that was valid once and names nothing now. No handle is created after it in this
    // test, so nothing can take the number over in the meantime.
    uint64_t destroyed = Invoker()->DotNetObject_Create();
    Invoker()->DotNetObject_Destroy(destroyed);
    struct Case {
        std::vector<uint64_t> handles;
        int entries;
        std::string text;
    };
    // `entries` is the length of the argument list, and the texts count arguments from 1. Two
    // handles with one entry fail on argument 2, although the handle itself is good. The last row
    // shows that the length is checked even for a 0, which would otherwise just leave its place to
    // the host value.
    const std::vector<Case> cases = {
        {{0, destroyed}, 2, "Argument 2 (handle " + std::to_string(destroyed) + ") names no object handle"},
        {{m_assembly},
         1,
         "Argument 1 (handle " + std::to_string(m_assembly) + ") is an assembly handle, not an object handle"},
        {{plain, plain},
         1,
         "Argument 2 (handle " + std::to_string(plain) + ") lies beyond the argument list, which has 1 entry"},
        {{0, 0, 0}, 2, "Argument 3 (handle 0) lies beyond the argument list, which has 2 entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Args args;
        for (int i = 0; i < c.entries; ++i) args.Null(0);
        CallResult r = CallWith(m_factory, "Pick", args, c.handles, 0);
        EXPECT_EQ(r.code, DotNetInvokeFailed);
        EXPECT_EQ(ObjectError(m_factory), c.text);
        // A call refused for its handle arguments leaves the caller's result pointer as it was.
        // The text above is read from the factory, the handle the call was made on, not from the
        // handle at fault.
        EXPECT_EQ(r.ret, kValueSentinel);
    }
    // An unknown handle as the call's own answers as everywhere, without a text.
    Args one;
    one.Null(0);
    EXPECT_EQ(CallWith(destroyed, "Pick", one, {plain}, 0).code, DotNetFailed);
    // And as the result's handle: the text names it.
    EXPECT_EQ(CallWith(m_factory, "Number", Args(), {}, destroyed).code, DotNetInvokeFailed);
    EXPECT_EQ(ObjectError(m_factory), "The result handle " + std::to_string(destroyed) + " names no object handle");
    EXPECT_EQ(CallWith(m_factory, "Number", Args(), {}, m_assembly).code, DotNetInvokeFailed);
    // A null pArgHandles is no handle arguments, whatever the count.
    CallResult r;
    // Made directly, since CallWith turns an empty vector into a null pointer with count 0, while
    // here the pointer is null and the count is 5. If the count were believed, the call would fail
    // as beyond its empty list; instead Number runs and answers 42.
    r.code = Invoker()->DotNetObject_InvokeMethodWithHandles(m_factory, U("Number").c_str(), Args().get(), nullptr, 5,
                                                             &r.out, &r.ret, 0);
    EXPECT_EQ(r.code, DotNetSuccess);
    EXPECT_EQ(r.Ret(), "long:42");
}

TEST_P(HandleRules, AByReferenceParameterAtAHandlePositionPutsItsNewValueOnTheHandle) {
    uint64_t plain = Made("MakePlain", "old");
    uint64_t other = m_handles.Empty();
    ASSERT_EQ(CallInto(plain, "Self", other), DotNetSuccess);
    // `other` was filled through Self and so holds the same instance as `plain`. Reading both
    // afterwards tells a new instance put on the handle from a change made to the old one, which
    // would show through both.
    CallResult r = CallWith(m_factory, "Replace", Args().Null(0), {plain}, 0);
    ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(m_factory);
    EXPECT_EQ(Answer(plain, "Read"), "string:replaced old");
    EXPECT_EQ(Answer(other, "Read"), "string:old");  // the old instance lives on elsewhere
    // An out parameter onto a handle of the call's domain.
    uint64_t made = Made("MakePlain", "placeholder");
    // The 0 leaves argument 1 to the host's "fresh", and `made` stands at the out parameter. Its
    // placeholder instance is replaced by the new one when the call succeeds.
    r = CallWith(m_factory, "TryMake", Args().Str("fresh").Null(0), {0, made}, 0);
    ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(m_factory);
    EXPECT_EQ(r.Ret(), "boolean:true");
    EXPECT_EQ(Answer(made, "Read"), "string:fresh");
    EXPECT_EQ(ClassName(made), "HandleFixtures.Plain");
}

TEST_P(HandleRules, ConstructorsTakeHandleArguments) {
    uint64_t plain = Made("MakePlain", "in");
    uint64_t wrapper = m_handles.Empty();
    Args one;
    one.Null(0);
    uint64_t handles[] = {plain};
    // The handle array must be as long as the count passed beside it. Errors of a construction are
    // read from the assembly handle, not from `wrapper`.
    ASSERT_EQ(Invoker()->DotNetAssembly_CreateInstanceWithHandles(m_assembly, U("HandleFixtures.Wrapper").c_str(),
                                                                  wrapper, one, handles, 1),
              DotNetSuccess)
        << AssemblyError(m_assembly);
    EXPECT_EQ(Answer(wrapper, "Read"), "string:wraps in");
    EXPECT_EQ(ClassName(wrapper), "HandleFixtures.Wrapper");
    // The constructor works on the very instance.
    Args two;
    two.Null(0).Str("!");
    // The second construction goes onto a handle that already holds a Wrapper and takes its place.
    // It appends "!" to the Plain it is given, so `plain` itself must read "in!" afterwards, which
    // a copy would not show.
    ASSERT_EQ(Invoker()->DotNetAssembly_CreateInstanceWithHandles(m_assembly, U("HandleFixtures.Wrapper").c_str(),
                                                                  wrapper, two, handles, 1),
              DotNetSuccess)
        << AssemblyError(m_assembly);
    EXPECT_EQ(Answer(plain, "Read"), "string:in!");
    // A bad handle argument: the text is on the assembly handle.
    uint64_t bad[] = {m_assembly};
    EXPECT_EQ(Invoker()->DotNetAssembly_CreateInstanceWithHandles(m_assembly, U("HandleFixtures.Wrapper").c_str(),
                                                                  wrapper, one, bad, 1),
              DotNetInvokeFailed);
    EXPECT_EQ(AssemblyError(m_assembly),
              "Argument 1 (handle " + std::to_string(m_assembly) + ") is an assembly handle, not an object handle");
    // The refused construction must not have emptied the target: `wrapper` still answers with the
    // instance from the construction before it.
    EXPECT_EQ(Answer(wrapper, "Read"), "string:wraps in!");
}

TEST_P(HandleRules, PropertiesToAndFromHandles) {
    auto* inv = Invoker();
    uint64_t plain = Made("MakePlain", "held"), box = Made("MakeBox", "b"), empty = m_handles.Empty();
    uint64_t into = m_handles.Empty();
    // Each get lands on the same handle `into`, replacing what the previous one put there. On
    // success the lambda answers the runtime class now held, so a property that is null gives
    // "<null>" and not a code.
    auto get = [&](const char* property) {
        int32_t rc = inv->DotNetObject_GetPropertyToHandle(m_factory, U(property).c_str(), into);
        return rc == DotNetSuccess ? ClassName(into) : "code " + std::to_string(rc);
    };
    auto set = [&](const char* property, uint64_t from) {
        return inv->DotNetObject_SetPropertyFromHandle(m_factory, U(property).c_str(), from);
    };
    EXPECT_EQ(get("Held"), "<null>");
    EXPECT_EQ(Call(into, "Read").code, DotNetNoInstance);
    EXPECT_EQ(set("Held", plain), DotNetSuccess);
    EXPECT_EQ(get("Held"), "HandleFixtures.Plain");
    // Written through the handle the getter filled and read through the one the setter took its
    // value from: the property passed the instance itself both ways.
    ASSERT_EQ(Call(into, "Write", Args().Str("via property")).code, DotNetSuccess);
    EXPECT_EQ(Answer(plain, "Read"), "string:via property");
    EXPECT_EQ(set("Anything", box), DotNetSuccess);
    EXPECT_EQ(get("Anything"), "HandleFixtures.Box");
    EXPECT_EQ(get("Count"), "System.Int32");
    EXPECT_EQ(ValueOf(into), "long:0");
    EXPECT_EQ(get("ReadOnly"), "HandleFixtures.Plain");

    struct Case {
        const char* property;
        uint64_t from;
        int32_t code;
        std::string text;
    };
    uint64_t destroyed = inv->DotNetObject_Create();
    inv->DotNetObject_Destroy(destroyed);
    // The rows run in order on one factory. The second sets Held to null through the empty handle,
    // and the later ones must leave it so, which is checked after the loop. "<null>" as text means
    // that the operation left none: a missing or read-only property answers by its code alone, and
    // a success also clears the text of the failure before it.
    const std::vector<Case> cases = {
        {"Held", box, DotNetPropertyFailed,
         "The instance of handle " + std::to_string(box) +
             ", a HandleFixtures.Box, does not fit the property Held of type HandleFixtures.Plain"},
        {"Held", empty, DotNetSuccess, "<null>"},
        {"Nope", plain, DotNetPropertyNotFound, "<null>"},
        {"ReadOnly", plain, DotNetPropertyNotAccessible, "<null>"},
        {"Held", destroyed, DotNetPropertyFailed,
         "The value handle " + std::to_string(destroyed) + " names no object handle"},
        {"Held", m_assembly, DotNetPropertyFailed,
         "The value handle " + std::to_string(m_assembly) + " is an assembly handle, not an object handle"},
        {"Held", 0, DotNetPropertyFailed, "No value handle was given (handle 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(set(c.property, c.from), c.code);
        EXPECT_EQ(ObjectError(m_factory), c.text);
    }
    EXPECT_EQ(get("Held"), "<null>");  // the empty handle set null
    // A getter that throws answers the property code, and the exception's own message becomes the
    // text on the factory.
    EXPECT_EQ(get("Broken"), "code -13");
    EXPECT_EQ(ObjectError(m_factory), "broken getter");
    EXPECT_EQ(get("Nope"), "code -11");
    // Unlike in a method call, where 0 simply means no result handle, a property get onto handle 0
    // is refused, since the handle is the only place the value could go.
    EXPECT_EQ(inv->DotNetObject_GetPropertyToHandle(m_factory, U("Held").c_str(), 0), DotNetPropertyFailed);
    EXPECT_EQ(ObjectError(m_factory), "No result handle was given (handle 0)");
    EXPECT_EQ(inv->DotNetObject_GetPropertyToHandle(destroyed, U("Held").c_str(), into), DotNetFailed);
    EXPECT_EQ(inv->DotNetObject_SetPropertyFromHandle(destroyed, U("Held").c_str(), plain), DotNetFailed);
}

TEST_P(HandleRules, GetValueAnswersTheInstanceAsAHostValueOwnedByTheHandle) {
    uint64_t h = Made("MakePlain", "abc");
    EXPECT_EQ(ValueOf(h), "code -7");
    // The handle is both the source and the target: its Plain gives way to the string that Read
    // answers, which, unlike the Plain, does have a host value.
    ASSERT_EQ(CallInto(h, "Read", h), DotNetSuccess);
    IQelValue* first = nullptr;
    ASSERT_EQ(Invoker()->DotNetObject_GetValue(h, &first), DotNetSuccess);
    Watch watch(first);
    EXPECT_EQ(Describe(first), "string:abc");
    // A method call on the handle lies between the two reads and must not release the value from
    // the first. Only the ValueOf call after it does, so a pointer from slot 23 may be kept across
    // calls but not across another slot 23 on the same handle.
    EXPECT_EQ(Answer(h, "ToUpper"), "string:ABC");
    EXPECT_FALSE(watch.Deleted());  // valid until the next slot 23
    EXPECT_EQ(ValueOf(h), "string:abc");
    EXPECT_TRUE(watch.Deleted());
    EXPECT_EQ(ValueOf(m_handles.Empty()), "code -5");
    uint64_t destroyed = Invoker()->DotNetObject_Create();
    Invoker()->DotNetObject_Destroy(destroyed);
    EXPECT_EQ(ValueOf(destroyed), "code -1");
}

TEST_P(HandleRules, DestroyingOrRefillingAHandleNeverDisposesItsInstance) {
    uint64_t h = m_handles.Empty();
    ASSERT_EQ(CallInto(m_factory, "MakeDisposable", h), DotNetSuccess);
    uint64_t again = m_handles.Empty();
    ASSERT_EQ(CallInto(h, "GetType", again), DotNetSuccess);
    // Refilling takes the disposable object off `h`. The factory counts the Dispose calls, and the
    // count must still be 0 at the end: ending the use of such an object is left to the host, by
    // an explicit call.
    ASSERT_EQ(CallInto(m_factory, "Number", h), DotNetSuccess);
    Invoker()->DotNetObject_Destroy(again);
    EXPECT_EQ(Answer(m_factory, "DisposedCount"), "long:0");
}

TEST(HandleDomains, AResultOfTheIsolatedDomainStaysThereAndEndsWithUnload) {
    Handles handles;
    uint64_t a = handles.Assembly(FixturePath("Handles.dll"), kIsolated);
    uint64_t factory = handles.New(a, "HandleFixtures.Factory");
    uint64_t plain = handles.Empty(), box = handles.Empty();
    ASSERT_EQ(CallInto(factory, "MakePlain", Args().Str("p"), plain), DotNetSuccess) << ObjectError(factory);
    ASSERT_EQ(CallInto(factory, "MakeBox", Args().Str("b"), box), DotNetSuccess);
    EXPECT_EQ(Answer(plain, "Domain"), "string:CustomDomain");
    EXPECT_EQ(Answer(box, "Domain"), "string:CustomDomain");
    // The instances end with their domain while the handle numbers still exist. Calls, values and
    // properties on them answer as for an unknown handle, -1, and `handles` destroys the numbers
    // at the end of the test.
    Invoker()->UnLoad();
    EXPECT_EQ(Call(plain, "Read").code, DotNetFailed);
    EXPECT_EQ(Call(box, "Read").code, DotNetFailed);
    EXPECT_EQ(ValueOf(plain), "code -1");
    // Source and target both belonged to the unloaded domain. The source is what decides the
    // answer: DotNetFailed, not the code for a bad result handle.
    EXPECT_EQ(Invoker()->DotNetObject_GetPropertyToHandle(plain, U("Text").c_str(), box), DotNetFailed);
}

// Instances of one domain's handles passed into the other domain's calls.
TEST(HandleDomains, ArgumentsCrossByReferenceAsACopyOrNotAtAll) {
    for (int callMode : {kCurrent, kIsolated}) {
        // The arguments are made in the domain the call does not run in, so each round sends them
        // across in one direction and the two rounds cover both.
        int argMode = callMode == kCurrent ? kIsolated : kCurrent;
        SCOPED_TRACE(std::string("call in ") + ModeName(callMode));
        Handles handles;
        uint64_t callAssembly = handles.Assembly(FixturePath("Handles.dll"), callMode);
        uint64_t argAssembly = handles.Assembly(FixturePath("Handles.dll"), argMode);
        uint64_t factory = handles.New(callAssembly, "HandleFixtures.Factory");
        uint64_t maker = handles.New(argAssembly, "HandleFixtures.Factory");
        uint64_t box = handles.Empty(), note = handles.Empty(), plain = handles.Empty();
        ASSERT_EQ(CallInto(maker, "MakeBox", Args().Str("b"), box), DotNetSuccess);
        ASSERT_EQ(CallInto(maker, "MakeNote", Args().Str("n"), note), DotNetSuccess);
        ASSERT_EQ(CallInto(maker, "MakePlain", Args().Str("p"), plain), DotNetSuccess);

        // By reference: the call changes the very instance.
        EXPECT_EQ(AnswerWith(factory, "ReadBox", Args().Null(0), {box}), "string:b");
        // "null none" is how a call without a return value is described. The effect is therefore
        // read back through the argument's own handle on the next line.
        EXPECT_EQ(AnswerWith(factory, "TouchBox", Args().Null(0), {box}), "null none");
        EXPECT_EQ(Answer(box, "Read"), "string:touched");
        // As a copy: the call changes its copy.
        EXPECT_EQ(AnswerWith(factory, "ReadNote", Args().Null(0), {note}), "string:n");
        EXPECT_EQ(AnswerWith(factory, "TouchNote", Args().Null(0), {note}), "null none");
        EXPECT_EQ(Answer(note, "Read"), "string:n");
        // Not at all.
        CallResult r = CallWith(factory, "ReadPlain", Args().Null(0), {plain}, 0);
        EXPECT_EQ(r.code, DotNetInvokeFailed);
        std::string text = ObjectError(factory);
        // rfind with position 0 answers 0 only if the text begins with the expected words, so
        // whatever reason follows them is free to differ.
        EXPECT_EQ(
            text.rfind("Argument 1 (handle " + std::to_string(plain) +
                           ") holds an instance of HandleFixtures.Plain, which cannot cross into the other domain",
                       0),
            0u)
            << text;
        // Setting a property from a handle is bound by the same crossing rule: Anything also takes
        // a Box, yet this instance cannot get to the factory's domain, and the property code is
        // answered.
        EXPECT_EQ(Invoker()->DotNetObject_SetPropertyFromHandle(factory, U("Anything").c_str(), plain),
                  DotNetPropertyFailed);
        // The result handle follows the call into its domain.
        EXPECT_EQ(CallInto(factory, "MakePlain", Args().Str("moved"), plain), DotNetSuccess);
        EXPECT_EQ(Answer(plain, "Domain"), Answer(factory, "Domain"));
        // The first round leaves the isolated domain loaded, and the second uses it again. The
        // unload comes only in the last round, before that round's handles are destroyed.
        if (callMode == kIsolated) Invoker()->UnLoad();
    }
}

// The walk-throughs of the platform's own classes, in both domains.
TEST_P(HandleRules, PlatformClassesThroughHandles) {
    // The process id and the mode keep parallel runs, and the two domains' runs, out of each
    // other's files.
    std::string dir = "/tmp/dni_handles_" + std::to_string(getpid()) + "_" + ModeName(Mode());
    ASSERT_EQ(system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
    std::string file = dir + "/lines.txt";
    // Both streams are temporaries, closed at the end of their statements, so the contents are on
    // file before any .NET call reads them. Two files are needed for the enumeration at the end.
    std::ofstream(file) << "first line\nsecond line\n";
    std::ofstream(dir + "/other.txt") << "x";
    uint64_t corlib = m_handles.Assembly(MonoAssemblyPath("mscorlib.dll"), Mode());
    uint64_t systemDll = m_handles.Assembly(MonoAssemblyPath("System.dll"), Mode());
    // File is a static class and has no instances, yet the handle is made in the usual way and
    // then serves to call its static methods; Directory below works alike.
    uint64_t files = m_handles.New(corlib, "System.IO.File");

    // File.OpenText, ReadLine on the result, Dispose.
    uint64_t reader = m_handles.Empty();
    ASSERT_EQ(CallInto(files, "OpenText", Args().Str(file), reader), DotNetSuccess) << ObjectError(files);
    EXPECT_EQ(ClassName(reader), "System.IO.StreamReader");
    EXPECT_EQ(Answer(reader, "ReadLine"), "string:first line");
    EXPECT_EQ(Answer(reader, "Dispose"), "null none");
    EXPECT_EQ(Call(reader, "ReadLine").code, DotNetInvokeFailed);  // disposed by the host, not by the handle

    // A StringBuilder whose Append results are used again, then ToString.
    uint64_t sb = m_handles.New(corlib, "System.Text.StringBuilder");
    uint64_t appended = m_handles.Empty();
    ASSERT_EQ(CallInto(sb, "Append", Args().Str("a"), appended), DotNetSuccess);
    // The result goes onto the handle it was called on. Append returns its own builder, so `sb`
    // and `appended` hold one object throughout, and the three pieces add up to "ab7".
    ASSERT_EQ(CallInto(appended, "Append", Args().Str("b"), appended), DotNetSuccess);
    ASSERT_EQ(CallInto(appended, "Append", Args().LongLong(7), sb), DotNetSuccess);
    EXPECT_EQ(Answer(sb, "ToString"), "string:ab7");

    // Regex.Match, its Groups property, get_Item(1), then Value.
    uint64_t regex = m_handles.New(systemDll, "System.Text.RegularExpressions.Regex", Args().Str("(\\d+)-(\\d+)"));
    uint64_t match = m_handles.Empty(), groups = m_handles.Empty(), group = m_handles.Empty();
    ASSERT_EQ(CallInto(regex, "Match", Args().Str("tel 12-34"), match), DotNetSuccess) << ObjectError(regex);
    ASSERT_EQ(Invoker()->DotNetObject_GetPropertyToHandle(match, U("Groups").c_str(), groups), DotNetSuccess);
    // An indexer is called by the name of its accessor method. Group 0 is the whole match "12-34",
    // so index 1 gives the first parenthesis, "12".
    ASSERT_EQ(CallInto(groups, "get_Item", Args().Long(1), group), DotNetSuccess) << ObjectError(groups);
    EXPECT_EQ(Get(group, "Value"), "string:12");
    EXPECT_EQ(ClassName(group), "System.Text.RegularExpressions.Group");

    // new StreamReader(stream) from File.OpenRead.
    uint64_t stream = m_handles.Empty(), streamReader = m_handles.Empty();
    ASSERT_EQ(CallInto(files, "OpenRead", Args().Str(file), stream), DotNetSuccess);
    EXPECT_EQ(ClassName(stream), "System.IO.FileStream");
    uint64_t streamHandle[] = {stream};
    ASSERT_EQ(Invoker()->DotNetAssembly_CreateInstanceWithHandles(corlib, U("System.IO.StreamReader").c_str(),
                                                                  streamReader, Args().Null(0), streamHandle, 1),
              DotNetSuccess)
        << AssemblyError(corlib);
    EXPECT_EQ(Answer(streamReader, "ReadToEnd"), "string:first line\nsecond line\n");
    // Disposing the reader closes the FileStream under it as well, so the file is not left open
    // when the directory is removed.
    Call(streamReader, "Dispose");

    // Directory.EnumerateFiles, GetEnumerator, then MoveNext and Current in a loop.
    uint64_t directory = m_handles.New(corlib, "System.IO.Directory");
    uint64_t enumerable = m_handles.Empty(), enumerator = m_handles.Empty();
    ASSERT_EQ(CallInto(directory, "EnumerateFiles", Args().Str(dir), enumerable), DotNetSuccess)
        << ObjectError(directory);
    ASSERT_EQ(CallInto(enumerable, "GetEnumerator", enumerator), DotNetSuccess) << ObjectError(enumerable);
    std::vector<std::string> seen;
    // The limit of 10 ends the loop even if MoveNext kept answering true. Get puts "string:"
    // before the path, and FileName cuts that off together with the directories.
    for (int i = 0; i < 10 && Answer(enumerator, "MoveNext") == "boolean:true"; ++i)
        seen.push_back(FileName(Get(enumerator, "Current")));
    // The order in which the files are enumerated is not fixed, so the names are sorted before
    // they are compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"lines.txt", "other.txt"}));
    EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
    if (Mode() == kIsolated) Invoker()->UnLoad();
}

}  // namespace

namespace {

// Null pointers where the new operations take them: names read as empty,
// out-parameters are never written through and the work is done.
TEST(HandleNullPointers, AreReadAsNothingAndNeverWrittenThrough) {
    auto* inv = Invoker();
    Handles handles;
    uint64_t a = handles.Assembly(FixturePath("Handles.dll"), kCurrent);
    uint64_t factory = handles.New(a, "HandleFixtures.Factory");
    uint64_t into = handles.Empty();
    Args none;
    // Both out-pointers are null, and still the result must land on `into`: filling a handle does
    // not depend on the host taking the value.
    EXPECT_EQ(inv->DotNetObject_InvokeMethodWithHandles(factory, U("MakePlain").c_str(), Args().Str("n"), nullptr, 0,
                                                        nullptr, nullptr, into),
              DotNetSuccess);
    EXPECT_EQ(ClassName(into), "HandleFixtures.Plain");
    EXPECT_EQ(inv->DotNetObject_InvokeMethodWithHandles(factory, nullptr, none, nullptr, 0, nullptr, nullptr, into),
              DotNetMethodNotFound);
    // A null argument list is not an empty one: Number needs no arguments, and still the call
    // answers DotNetNoInstance.
    EXPECT_EQ(inv->DotNetObject_InvokeMethodWithHandles(factory, U("Number").c_str(), nullptr, nullptr, 0, nullptr,
                                                        nullptr, into),
              DotNetNoInstance);
    EXPECT_EQ(inv->DotNetObject_GetPropertyToHandle(factory, nullptr, into), DotNetPropertyNotFound);
    EXPECT_EQ(inv->DotNetObject_SetPropertyFromHandle(factory, nullptr, into), DotNetPropertyNotFound);
    // `into` still holds the Plain, as the failed operations above did not touch it, and a Plain
    // has no host value. Once it holds a number, the same call succeeds and the value is simply
    // not handed out.
    EXPECT_EQ(inv->DotNetObject_GetValue(into, nullptr), DotNetReturnValueFailed);
    ASSERT_EQ(CallInto(factory, "Number", into), DotNetSuccess);
    EXPECT_EQ(inv->DotNetObject_GetValue(into, nullptr), DotNetSuccess);
    uint64_t one[] = {into};
    // Here a null list does count as one with 0 entries, so the single handle already lies beyond
    // its end and the construction is refused with a text that says so.
    EXPECT_EQ(
        inv->DotNetAssembly_CreateInstanceWithHandles(a, U("HandleFixtures.Wrapper").c_str(), into, nullptr, one, 1),
        DotNetInvokeFailed);
    EXPECT_EQ(AssemblyError(a),
              "Argument 1 (handle " + std::to_string(into) + ") lies beyond the argument list, which has 0 entries");
}

}  // namespace
