// Bad input through the vtable, as tables of cases: null pointers, handles
// that name nothing usable, host values in inconsistent states, argument
// lists with holes, files that are not assemblies, and names that are hard to
// spell. Every case must answer a failure code (or its specified success)
// with a sensible error text, and the process must live on.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>

#include "ForwardingValue.h"
#include "reliability_common.h"

using namespace reliability;

namespace {

// Counted over the whole binary and printed at the end, for the figures.
int g_cases = 0;

class CaseCounter : public ::testing::Environment {
public:
    // GoogleTest tears environments down once, after the last test, so the count is complete by
    // then.
    void TearDown() override { std::printf("reliability sweep: %d cases tried\n", g_cases); }
};
// The pointer exists for its initializer, which registers the environment before main starts the
// tests. GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const g_counter = ::testing::AddGlobalTestEnvironment(new CaseCounter);

// The three sentinels are compared and must not be read through. They are not null, so a call that
// stores null in an out-parameter can be told from one that leaves it alone.
const QelChar* const kTextSentinel = reinterpret_cast<const QelChar*>(0x1234);
IQelValue* const kValueSentinel = reinterpret_cast<IQelValue*>(0x5678);
IQelArgumentList* const kListSentinel = reinterpret_cast<IQelArgumentList*>(0x9abc);

// None means that the handle keeps no error text, Some that it keeps one that is not empty, and
// Any that either will do.
enum class TextIs { None, Some, Any };

// The error readers give "<null>" when there is no text, so None compares with that mark. Any
// matches neither branch and checks nothing.
void ExpectText(const std::string& text, TextIs expected) {
    if (expected == TextIs::None) {
        EXPECT_EQ(text, "<null>");
    }
    if (expected == TextIs::Some) {
        EXPECT_NE(text, "<null>");
        EXPECT_FALSE(text.empty());
    }
}

// ---- every pointer argument null -------------------------------------------

TEST(Sweep, NullPointerArguments) {
    auto* inv = Invoker();
    Loaded t;
    CQelArgumentList args;
    CQelValue value;
    value.InitWithLong(7, 0);
    CQelValue element;
    element.InitWithLong(1, 0);
    // Kept in named strings because the cases below run later and take c_str() from them by
    // reference.
    const QelString number = U("Number"), numbers = U("Numbers"), grid = U("Grid"), echo = U("Echo");
    IQelArgumentList* outList = nullptr;
    IQelValue* ret = nullptr;

    // Arrays to address by element.
    {
        CQelValue ones;
        ones.SetElementNullFlags({0, 0, 0, 0});
        ones.InitWithLongOneDimensionalArray({1, 2, 3, 4}, 0);
        ASSERT_EQ(inv->DotNetObject_SetProperty(t.o, numbers.c_str(), &ones), DotNetSuccess) << ObjectError(t.o);
        CQelValue g;
        g.SetElementNullFlags({0, 0, 0, 0});
        g.InitWithLongTwoDimensionalArray({1, 2, 3, 4}, 2, 2, 0);
        ASSERT_EQ(inv->DotNetObject_SetProperty(t.o, grid.c_str(), &g), DotNetSuccess) << ObjectError(t.o);
    }
    // Lists over values that stay on the stack are built with 0 throughout these tests, so value
    // has to outlive echoArgs.
    CQelArgumentList echoArgs(0);
    echoArgs.AddArgument(&value);
    // Instance creation goes to a handle of its own: a success there would
    // replace the instance whose arrays the element cases address.
    const uint64_t spare = inv->DotNetObject_Create();

    // The calls are wrapped in lambdas so that each runs inside the loop, under its own trace, and
    // its error text can be read before the next call changes it.
    struct Case {
        const char* what;
        std::function<int()> run;  // the result code
        int expected;
        bool onAssembly;  // where the error text is kept
        TextIs text;
    };
    // A null name gets the same answer as a name that does not exist: a not-found code without a
    // text. The class name is the exception, with DotNetFailed and a text. A null argument list
    // counts as an empty one when an instance is created, but makes InvokeMethod answer
    // DotNetNoInstance.
    const Case cases[] = {
        {"load: null path", [&] { return inv->DotNetAssembly_LoadWithNETFramework(t.a, nullptr, 0); },
         DotNetAssemblyLoadFailed, true, TextIs::Some},
        {"create instance: null class name",
         [&] { return inv->DotNetAssembly_CreateInstance(t.a, nullptr, spare, &args); }, DotNetFailed, true,
         TextIs::Some},
        {"create instance: null argument list",
         [&] { return inv->DotNetAssembly_CreateInstance(t.a, U(kTargetClass).c_str(), spare, nullptr); },
         DotNetSuccess, true, TextIs::None},
        {"invoke: null method name",
         [&] { return inv->DotNetObject_InvokeMethod(t.o, nullptr, &args, &outList, &ret); }, DotNetMethodNotFound,
         false, TextIs::None},
        {"invoke: null argument list",
         [&] { return inv->DotNetObject_InvokeMethod(t.o, echo.c_str(), nullptr, &outList, &ret); }, DotNetNoInstance,
         false, TextIs::None},
        {"invoke: null out-parameters",
         [&] { return inv->DotNetObject_InvokeMethod(t.o, echo.c_str(), &echoArgs, nullptr, nullptr); }, DotNetSuccess,
         false, TextIs::None},
        {"set property: null name", [&] { return inv->DotNetObject_SetProperty(t.o, nullptr, &value); },
         DotNetPropertyNotFound, false, TextIs::None},
        {"set property: null value", [&] { return inv->DotNetObject_SetProperty(t.o, number.c_str(), nullptr); },
         DotNetPropertyFailed, false, TextIs::None},
        {"get property: null name", [&] { return inv->DotNetObject_GetProperty(t.o, nullptr, &ret); },
         DotNetPropertyNotFound, false, TextIs::None},
        {"get property: null out-parameter",
         [&] { return inv->DotNetObject_GetProperty(t.o, number.c_str(), nullptr); }, DotNetSuccess, false,
         TextIs::None},
        {"set element: null name",
         [&] { return inv->DotNetObject_SetOneDimensionalArrayProperty(t.o, nullptr, 1, &element); },
         DotNetPropertyNotFound, false, TextIs::None},
        {"set element: null value",
         [&] { return inv->DotNetObject_SetOneDimensionalArrayProperty(t.o, numbers.c_str(), 1, nullptr); },
         DotNetPropertyFailed, false, TextIs::None},
        {"get element: null name",
         [&] { return inv->DotNetObject_GetOneDimensionalArrayProperty(t.o, nullptr, 1, &ret); },
         DotNetPropertyNotFound, false, TextIs::None},
        {"get element: null out-parameter",
         [&] { return inv->DotNetObject_GetOneDimensionalArrayProperty(t.o, numbers.c_str(), 1, nullptr); },
         DotNetSuccess, false, TextIs::None},
        {"set cell: null name",
         [&] { return inv->DotNetObject_SetTwoDimensionalArrayProperty(t.o, nullptr, 1, 1, &element); },
         DotNetPropertyNotFound, false, TextIs::None},
        {"set cell: null value",
         [&] { return inv->DotNetObject_SetTwoDimensionalArrayProperty(t.o, grid.c_str(), 1, 1, nullptr); },
         DotNetPropertyFailed, false, TextIs::None},
        {"get cell: null name",
         [&] { return inv->DotNetObject_GetTwoDimensionalArrayProperty(t.o, nullptr, 1, 1, &ret); },
         DotNetPropertyNotFound, false, TextIs::None},
        {"get cell: null out-parameter",
         [&] { return inv->DotNetObject_GetTwoDimensionalArrayProperty(t.o, grid.c_str(), 1, 1, nullptr); },
         DotNetSuccess, false, TextIs::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++g_cases;
        // The call comes before the text is read below, since the text belongs to the latest
        // operation on the handle.
        EXPECT_EQ(c.run(), c.expected) << AssemblyError(t.a) << " / " << ObjectError(t.o);
        ExpectText(c.onAssembly ? AssemblyError(t.a) : ObjectError(t.o), c.text);
    }

    // The text operations with a null out-parameter write nothing anywhere.
    g_cases += 4;
    // There is nothing to compare after these four; the case is that they return.
    inv->DotNetAssembly_GetErrorText(t.a, nullptr);
    inv->DotNetObject_GetErrorText(t.o, nullptr);
    inv->DotNetObject_GetAssemblyPath(t.o, nullptr);
    inv->DotNetObject_GetClassName(t.o, nullptr);
    // The handles still work after all of it.
    inv->DotNetObject_Destroy(spare);
    // The instance has to be the one made at the start. Echo of 7 giving 7 shows that the object
    // handle and its instance came through all the cases.
    CallResult r = Call(t.o, echo, &echoArgs);
    ASSERT_EQ(r.code, DotNetSuccess);
    int32_t got = 0;
    EXPECT_EQ(r.ret->GetLong(&got), 1);
    EXPECT_EQ(got, 7);
}

// ---- handles that name nothing usable ----------------------------------------

// Every operation of the table on an assembly handle and an object handle
// that name no proxy of their kind: codes -1, no out-parameter written, and
// the destroy operations leave whatever the handles do name alone.
void ExpectUnusable(uint64_t a, uint64_t o, const char* what, bool domainGone = false) {
    SCOPED_TRACE(what);
    auto* inv = Invoker();
    CQelArgumentList args;
    CQelValue value;
    value.InitWithLong(1, 0);
    const QelString name = U("Number");
    // Every call below shares these two out-parameters, so one comparison after the last call
    // covers them all.
    IQelArgumentList* outList = kListSentinel;
    IQelValue* ret = kValueSentinel;
    // A handle whose domain was unloaded may answer the code of the work that
    // failed there instead of -1; it must never answer success.
    auto expectFailed = [&](int code, const char* op) {
        ++g_cases;
        if (domainGone)
            EXPECT_LT(code, 0) << op;
        else
            EXPECT_EQ(code, DotNetFailed) << op;
    };
    // For an unloaded domain the load is asked for with mode 1, the mode the handle was first
    // loaded with; the other handles use mode 0.
    expectFailed(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("ReliabilityTarget.dll")).c_str(),
                                                          domainGone ? 1 : 0),
                 "load");
    expectFailed(inv->DotNetAssembly_CreateInstance(a, U(kTargetClass).c_str(), o, &args), "create instance");
    expectFailed(inv->DotNetObject_InvokeMethod(o, U("Echo").c_str(), &args, &outList, &ret), "invoke");
    expectFailed(inv->DotNetObject_SetProperty(o, name.c_str(), &value), "set property");
    expectFailed(inv->DotNetObject_GetProperty(o, name.c_str(), &ret), "get property");
    expectFailed(inv->DotNetObject_SetOneDimensionalArrayProperty(o, name.c_str(), 1, &value), "set element");
    expectFailed(inv->DotNetObject_GetOneDimensionalArrayProperty(o, name.c_str(), 1, &ret), "get element");
    expectFailed(inv->DotNetObject_SetTwoDimensionalArrayProperty(o, name.c_str(), 1, 1, &value), "set cell");
    expectFailed(inv->DotNetObject_GetTwoDimensionalArrayProperty(o, name.c_str(), 1, 1, &ret), "get cell");
    // Checked for unloaded domains too: a failed call leaves the host's out-parameters as they
    // were, whatever its code.
    EXPECT_EQ(outList, kListSentinel);
    EXPECT_EQ(ret, kValueSentinel);
    if (!domainGone) {
        g_cases += 4;
        // One variable goes through all four operations. A write by any of them would show in the
        // comparison right after it.
        const QelChar* text = kTextSentinel;
        inv->DotNetAssembly_GetErrorText(a, &text);
        EXPECT_EQ(text, kTextSentinel);
        inv->DotNetObject_GetErrorText(o, &text);
        EXPECT_EQ(text, kTextSentinel);
        inv->DotNetObject_GetAssemblyPath(o, &text);
        EXPECT_EQ(text, kTextSentinel);
        inv->DotNetObject_GetClassName(o, &text);
        EXPECT_EQ(text, kTextSentinel);
    } else {
        // Whatever these write, they must return.
        g_cases += 4;
        // Starts at null and is not compared, because handles from an unloaded domain may still
        // have a text to give.
        const QelChar* text = nullptr;
        inv->DotNetAssembly_GetErrorText(a, &text);
        inv->DotNetObject_GetErrorText(o, &text);
        inv->DotNetObject_GetAssemblyPath(o, &text);
        inv->DotNetObject_GetClassName(o, &text);
    }
}

TEST(Sweep, HandlesThatNameNothingUsable) {
    auto* inv = Invoker();
    ExpectUnusable(0, 0, "handle 0");
    // The largest signed 64-bit number and the value with all bits set, to catch a handle that is
    // cut short or used as an index.
    ExpectUnusable(0x7FFFFFFFFFFFFFFFull, ~0ull, "never issued");
    {
        uint64_t a = inv->DotNetAssembly_Create();
        uint64_t o = inv->DotNetObject_Create();
        inv->DotNetAssembly_Destroy(a);
        inv->DotNetObject_Destroy(o);
        // ExpectUnusable creates no handles, so nothing in it could be given the numbers just
        // freed and make them valid again.
        ExpectUnusable(a, o, "destroyed");
        // Destroying again is harmless.
        inv->DotNetAssembly_Destroy(a);
        inv->DotNetObject_Destroy(o);
    }
    {
        // Each kind where the other is expected, on live, working handles.
        Loaded t;
        // Both handles are live, but each is passed where the other kind belongs. The operations
        // must check the kind as well as whether the number is known.
        ExpectUnusable(t.o, t.a, "other kind");
        // Destroying through the wrong kind must do nothing. The checks that follow use both
        // handles again and would fail if either had gone.
        inv->DotNetAssembly_Destroy(t.o);
        inv->DotNetObject_Destroy(t.a);
        CQelArgumentList none;
        // ReadOnly is a property. Invoking it as a method answers DotNetMethodNotFound, where a
        // dead handle would answer DotNetFailed, so the object handle still names its proxy.
        EXPECT_EQ(Call(t.o, U("ReadOnly"), &none).code, DotNetMethodNotFound);
        IQelValue* ret = nullptr;
        EXPECT_EQ(inv->DotNetObject_GetProperty(t.o, U("ReadOnly").c_str(), &ret), DotNetSuccess);
        EXPECT_EQ(StringOf(ret), "read only");
        uint64_t o2 = inv->DotNetObject_Create();
        // Making another instance shows that the assembly behind the other handle is still loaded
        // as well.
        EXPECT_EQ(inv->DotNetAssembly_CreateInstance(t.a, U(kTargetClass).c_str(), o2, &none), DotNetSuccess);
        inv->DotNetObject_Destroy(o2);
    }
}

TEST(Sweep, HandlesWhoseDomainWasUnloaded) {
    auto* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    uint64_t o = inv->DotNetObject_Create();
    // Mode 1 puts the instance into a domain of its own, which the test can unload without
    // touching the rest.
    ASSERT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("ReliabilityTarget.dll")).c_str(), 1),
              DotNetSuccess)
        << AssemblyError(a);
    CQelArgumentList none;
    ASSERT_EQ(inv->DotNetAssembly_CreateInstance(a, U(kTargetClass).c_str(), o, &none), DotNetSuccess)
        << AssemblyError(a);
    CallResult domain = Call(o, U("DomainName"), &none);
    ASSERT_EQ(domain.code, DotNetSuccess);
    // Read before the destroys below free the value.
    const std::string domainName = StringOf(domain.ret);
    // The checks below mean something only if the instance really lives in the domain that UnLoad
    // removes. If it does not, the handles are destroyed here first, because FAIL leaves the test
    // at once.
    if (domainName != "CustomDomain") {
        inv->DotNetObject_Destroy(o);
        inv->DotNetAssembly_Destroy(a);
        FAIL() << "mode 1 did not isolate the instance: it lives in " << domainName;
    }
    Loaded current(0);  // lives in the current domain: the unload leaves it be
    // From here on the handles a and o still exist, but what they stood for went with the domain.
    inv->UnLoad();
    ExpectUnusable(a, o, "domain unloaded", true);
    CQelValue seven;
    seven.InitWithLong(7, 0);
    // The instance made with mode 0 answers as before, so the unload reached only the custom
    // domain.
    EXPECT_EQ(Describe(current.o, &seven), "Int32:7");
    // A second unload comes while the stale handles still exist. It must return, and so must the
    // destroys after it, which act on handles whose domain is gone.
    inv->UnLoad();
    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
    // The invoker still serves new handles in both modes.
    Loaded fresh0(0);
    // A load with mode 1 after the unloads has to get a working CustomDomain again.
    Loaded fresh1(1);
    EXPECT_EQ(StringOf(Call(fresh1.o, U("DomainName"), &none).ret), "CustomDomain");
}

// ---- host values in inconsistent states ---------------------------------------

// A host value that hands out a VARIANT of the test's own making, whatever
// its contents.
class CraftedSqlca : public ForwardingValue {
public:
    // The whole VARIANT is zeroed before the tag and the payload are set, so no field holds stray
    // data. With bits left at 0, every pointer type carries a null pointer. For VT_I4, the value
    // 42 sits in the low 32 bits, where lVal reads it.
    explicit CraftedSqlca(VARTYPE vt, uint64_t bits = 0) {
        std::memset(&m_variant, 0, sizeof m_variant);
        m_variant.vt = vt;
        m_variant.ullVal = bits;
        // The wrapped value reports the SQLCA type, while the VARIANT itself comes from the
        // override of GetSQLCA below.
        Inner().SetQelType(DotNetNS::QelType_SQLCA);
    }
    // Hands out the address of a member, so the pointer is good only as long as this value lives.
    // The answer 1 means success, however odd the contents are.
    int32_t GetSQLCA(VARIANT** pp) override {
        *pp = &m_variant;
        return 1;
    }

private:
    VARIANT m_variant;
};

// One value and what the library must make of it. The code is the one expected from a method call;
// InconsistentHostValues derives the code for a property set from it.
struct ValueCase {
    const char* what;
    // A function and not a finished value, so that each value is made when its turn comes and
    // released right after it.
    std::function<IQelValue*()> make;  // a new value, released by the sweep
    int code;                          // Describe's answer
    const char* describe;              // what Describe says; null: not compared
    const char* text = nullptr;        // a part of the error text, when it is the library's own
};

// Makes a value on the heap and lets fill bring it into the odd state. The caller gets the only
// reference and has to release it.
IQelValue* New(const std::function<void(CQelValue&)>& fill) {
    auto* v = new CQelValue();
    fill(*v);
    return v;
}

// The expected texts are what Describe reports: the .NET type, then the rank, the length and the
// number of null elements for arrays. Cases that succeed show how the library settles a
// contradiction; cases that fail show which ones it refuses.
std::vector<ValueCase> InconsistentValues() {
    using namespace DotNetNS;
    return {
        {"flags shorter than the elements",
         [] {
             // The single flag makes the first of three elements null. The two elements without a
             // flag count as present, hence one null in a length of 3.
             return New([](CQelValue& v) {
                 v.SetElementNullFlags({1});
                 v.InitWithLongOneDimensionalArray({1, 2, 3}, 0);
             });
         },
         DotNetSuccess, "Nullable`1[] rank 1 length 3 nulls 1"},
        {"flags longer than the elements",
         [] {
             // Only the first two of the five flags have an element, and they are 0 and 1. The
             // three left over add nothing, so one null remains.
             return New([](CQelValue& v) {
                 v.SetElementNullFlags({0, 1, 1, 1, 1});
                 v.InitWithLongOneDimensionalArray({1, 2}, 0);
             });
         },
         DotNetSuccess, "Nullable`1[] rank 1 length 2 nulls 1"},
        {"no flags at all", [] { return New([](CQelValue& v) {
                                     v.InitWithDoubleOneDimensionalArray({1, 2, 3}, 0);
                                 }); },
         DotNetSuccess, "Nullable`1[] rank 1 length 3 nulls 0"},
        {"text flags shorter than the elements",
         [] {
             // The rule for short flags holds for texts too, but the array is a plain String[],
             // since a string can be null without a Nullable wrapper.
             return New([](CQelValue& v) {
                 v.SetElementNullFlags({1});
                 v.InitWithStringOneDimensionalArray({u"a", u"b"}, 0);
             });
         },
         DotNetSuccess, "String[] rank 1 length 2 nulls 1"},
        {"rows times columns above the vector length",
         [] { return New([](CQelValue& v) {
                  // 2 rows of 4 columns ask for 8 cells and the vector has 6 elements. The shape
                  // wins, and the last two cells become null.
                  v.InitWithIntTwoDimensionalArray({1, 2, 3, 4, 5, 6}, 2, 4, 0);
              }); },
         DotNetSuccess, "Nullable`1[,] rank 2 length 8 nulls 2"},
        {"rows times columns below the vector length",
         [] { return New([](CQelValue& v) {
                  // 2 by 2 takes the first 4 of the 6 elements. The two left over are ignored
                  // without an error.
                  v.InitWithIntTwoDimensionalArray({1, 2, 3, 4, 5, 6}, 2, 2, 0);
              }); },
         DotNetSuccess, "Nullable`1[,] rank 2 length 4 nulls 0"},
        {"zero rows, some elements",
         [] { return New([](CQelValue& v) {
                  // A shape of 0 by 5 has no cells, so the three elements are ignored and an empty
                  // grid arrives.
                  v.InitWithIntTwoDimensionalArray({1, 2, 3}, 0, 5, 0);
              }); }, DotNetSuccess,
         "Nullable`1[,] rank 2 length 0 nulls 0"},
        {"rows times columns past 32 bits",
         [] { return New([](CQelValue& v) {
                  // 65536 times 65537 is 4295032832, which would wrap to 65536 in 32 bits. The
                  // product has to be formed in a wider type, or this would pass as a grid of
                  // modest size.
                  v.InitWithIntTwoDimensionalArray({1, 2}, 0x10000u, 0x10001u, 0);
              }); },
         DotNetInvokeFailed, nullptr, "65536 rows and 65537 columns: more elements than a .NET array can hold"},
        {"rows past what a length holds, no columns",
         [] { return New([](CQelValue& v) { v.InitWithIntTwoDimensionalArray({}, 0x89270AFFu, 0, 0); }); },
         DotNetInvokeFailed, nullptr, "2301037311 rows and 0 columns: more than a .NET array has in one dimension"},
        {"columns past what a length holds, no rows",
         [] { return New([](CQelValue& v) { v.InitWithStringTwoDimensionalArray({}, 0, 0x80000000u, 0); }); },
         DotNetInvokeFailed, nullptr, "0 rows and 2147483648 columns"},
        {"rows and columns at their largest",
         [] {
             // 4294967295 times itself is 18446744065119617025. That still fits an unsigned 64-bit
             // number but not a signed one, so a check in signed arithmetic could see a wrong
             // product.
             return New([](CQelValue& v) { v.InitWithDoubleTwoDimensionalArray({1}, 0xFFFFFFFFu, 0xFFFFFFFFu, 0); });
         },
         DotNetInvokeFailed, nullptr},
        {"text grid past what an array holds",
         [] { return New([](CQelValue& v) { v.InitWithStringTwoDimensionalArray({u"x"}, 3, 0x7FFFFFFFu, 0); }); },
         DotNetInvokeFailed, nullptr},
        {"blob grid past what an array holds",
         [] { return New([](CQelValue& v) { v.InitWithBlobTwoDimensionalArray({{1}}, 0x80000000u, 1, 0); }); },
         DotNetInvokeFailed, nullptr},
        {"array flag without dimensionality",
         [] {
             // The value claims to be an array but has neither one nor two dimensions, so there is
             // nothing to build and null arrives.
             return New([](CQelValue& v) {
                 v.InitWithLong(5, 0);
                 v.SetArray(1);
             });
         },
         DotNetSuccess, "null"},
        {"dimensionality without array flag",
         [] {
             // Without the array flag the value is read as a scalar long. The scalar was never
             // set, so 0 arrives and not one of the elements.
             return New([](CQelValue& v) {
                 v.InitWithLongOneDimensionalArray({1, 2}, 0);
                 v.SetArray(0);
             });
         },
         DotNetSuccess, "Int32:0"},
        {"two-dimensional flag on a one-dimensional vector",
         [] {
             // The two-dimensional flag decides which storage is read. The grid was never filled,
             // so an empty one arrives and the elements 1 and 2 are not seen.
             return New([](CQelValue& v) {
                 v.InitWithLongOneDimensionalArray({1, 2}, 0);
                 v.SetTwoDimensionalArray(1);
             });
         },
         DotNetSuccess, "Nullable`1[,] rank 2 length 0 nulls 0"},
        {"type code 999",
         [] {
             // A type code the library does not know is no error: the argument arrives as null and
             // the call succeeds. The cases with -1 and 8 expect the same.
             return New([](CQelValue& v) {
                 v.InitWithLong(5, 0);
                 v.SetQelType(999);
             });
         },
         DotNetSuccess, "null"},
        {"type code -1",
         [] {
             return New([](CQelValue& v) {
                 v.InitWithLong(5, 0);
                 v.SetQelType(-1);
             });
         },
         DotNetSuccess, "null"},
        {"type code 8 (unassigned)", [] { return New([](CQelValue& v) { v.SetQelType(8); }); }, DotNetSuccess, "null"},
        {"type code out of range, as an array",
         [] {
             // An unknown type code becomes null for arrays as well; the elements are not looked
             // at.
             return New([](CQelValue& v) {
                 v.InitWithLongOneDimensionalArray({1}, 0);
                 v.SetQelType(0x7FFFFFFF);
             });
         },
         DotNetSuccess, "null"},
        {"string type over empty storage",
         [] {
             // The type code picks the text storage, which is still empty. The result is an empty
             // string, not null and not the 5 stored as a long.
             return New([](CQelValue& v) {
                 v.InitWithLong(5, 0);
                 v.SetQelType(QelType_String);
             });
         },
         DotNetSuccess, "String:"},
        {"char type over empty storage", [] { return New([](CQelValue& v) { v.SetQelType(QelType_Char); }); },
         DotNetSuccess, nullptr},
        {"date type over empty storage",
         [] {
             // Here an empty text is an error, unlike for the string type, because no date can be
             // made from it. The decimal type behaves the same way.
             return New([](CQelValue& v) {
                 v.InitWithLong(5, 0);
                 v.SetQelType(QelType_Date);
             });
         },
         DotNetInvokeFailed, nullptr},
        {"decimal type over empty storage", [] { return New([](CQelValue& v) { v.SetQelType(QelType_Decimal); }); },
         DotNetInvokeFailed, nullptr},
        {"blob type over empty storage", [] { return New([](CQelValue& v) { v.SetQelType(QelType_Blob); }); },
         DotNetSuccess, "Nullable`1[] rank 1 length 0 nulls 0"},
        {"sqlca type over empty storage",
         [] {
             return New([](CQelValue& v) {
                 v.InitWithLong(5, 0);
                 v.SetQelType(QelType_SQLCA);
             });
         },
         DotNetSuccess, "null"},
        {"sqlca array",
         [] {
             // There is no array form for this type, so the array flag leads to null.
             return New([](CQelValue& v) {
                 v.InitWithLongOneDimensionalArray({1}, 0);
                 v.SetQelType(QelType_SQLCA);
             });
         },
         DotNetSuccess, "null"},
        {"double array type over a long array",
         [] {
             // The type code selects the vector of doubles. InitWithLongOneDimensionalArray did
             // not fill that one, so the array has length 0.
             return New([](CQelValue& v) {
                 v.InitWithLongOneDimensionalArray({1, 2}, 0);
                 v.SetQelType(QelType_Double);
             });
         },
         DotNetSuccess, "Nullable`1[] rank 1 length 0 nulls 0"},
        {"date array with a text that is no date",
         [] { return New([](CQelValue& v) { v.InitWithDateOneDimensionalArray({u"yesterday"}, 0); }); },
         DotNetInvokeFailed, nullptr},
        {"decimal grid with a text that is no number",
         [] { return New([](CQelValue& v) {
                  // The first element converts and the second does not. One bad element fails the
                  // whole call, and no partly filled grid is passed on.
                  v.InitWithDecimalTwoDimensionalArray({u"1", u"x"}, 1, 2, 0);
              }); },
         DotNetInvokeFailed, nullptr},
        {"null flag over an array",
         [] {
             // The null flag is looked at before the array, so null arrives instead of an array
             // with one element.
             return New([](CQelValue& v) {
                 v.InitWithLongOneDimensionalArray({1}, 0);
                 v.SetNull();
             });
         },
         DotNetSuccess, "null"},
        {"sqlca: empty VARIANT", [] { return new CraftedSqlca(VT_EMPTY); }, DotNetSuccess, "null"},
        {"sqlca: VT_NULL", [] { return new CraftedSqlca(VT_NULL); }, DotNetSuccess, nullptr},
        {"sqlca: VT_I4", [] { return new CraftedSqlca(VT_I4, 42); }, DotNetSuccess, "Int32:42"},
        {"sqlca: VT_BSTR with no string", [] { return new CraftedSqlca(VT_BSTR, 0); }, DotNetInvokeFailed, nullptr},
        {"sqlca: VT_DISPATCH with no object", [] { return new CraftedSqlca(VT_DISPATCH, 0); }, DotNetSuccess, nullptr},
        {"sqlca: VT_UNKNOWN with no object", [] { return new CraftedSqlca(VT_UNKNOWN, 0); }, DotNetSuccess, nullptr},
        // The runtime makes nothing of these, without reading through the
        // missing pointers; they arrive as null.
        {"sqlca: by-reference int with no target", [] { return new CraftedSqlca(VT_BYREF | VT_I4, 0); }, DotNetSuccess,
         "null"},
        {"sqlca: array with no descriptor", [] { return new CraftedSqlca(VT_ARRAY | VT_I4, 0); }, DotNetSuccess,
         "null"},
        {"sqlca: VT_VARIANT without by-reference", [] { return new CraftedSqlca(VT_VARIANT, 0); }, DotNetSuccess,
         "null"},
        {"sqlca: type tag out of range", [] { return new CraftedSqlca(0x0FFF, 0); }, DotNetSuccess, "null"},
        {"sqlca: all tag bits set", [] { return new CraftedSqlca(0xFFFF, 0); }, DotNetSuccess, "null"},
    };
}

// Each inconsistent value through a method parameter (object), a property
// set and a property read back: the same answer, a code and an error text
// for every failure, and the handle fit for the next case.
TEST(Sweep, InconsistentHostValues) {
    auto* inv = Invoker();
    Loaded t;
    const QelString anything = U("Anything");
    for (const ValueCase& c : InconsistentValues()) {
        SCOPED_TRACE(c.what);
        // Three cases for each value: the Describe call, the property set and the property read.
        g_cases += 3;
        IQelValue* v = c.make();
        int code = 0;
        std::string described = Describe(t.o, v, &code);
        EXPECT_EQ(code, c.code) << described << " " << ObjectError(t.o);
        if (c.code == DotNetSuccess && c.describe) {
            EXPECT_EQ(described, c.describe);
        }
        // The expectation follows the code that really came back, so a wrong code is reported once
        // above and the pairing of code and text is still checked.
        ExpectText(ObjectError(t.o), code == DotNetSuccess ? TextIs::None : TextIs::Some);
        if (c.text) {
            EXPECT_NE(ObjectError(t.o).find(c.text), std::string::npos) << ObjectError(t.o);
        }

        int set = inv->DotNetObject_SetProperty(t.o, anything.c_str(), v);
        // The property set must accept and refuse the same values as the method call. Only the
        // failure code differs, DotNetPropertyFailed instead of DotNetInvokeFailed.
        EXPECT_EQ(set, c.code == DotNetSuccess ? DotNetSuccess : DotNetPropertyFailed) << ObjectError(t.o);
        ExpectText(ObjectError(t.o), set == DotNetSuccess ? TextIs::None : TextIs::Some);
        IQelValue* back = nullptr;
        // The read has to succeed even when the set was refused; a failed set must not leave the
        // property unreadable.
        EXPECT_EQ(inv->DotNetObject_GetProperty(t.o, anything.c_str(), &back), DotNetSuccess) << ObjectError(t.o);
        // Released only after the last call of the round, because the method call and the property
        // set both read the same value.
        v->Release();
    }
}

// Texts keep their code units through a round trip: lone surrogates,
// characters outside the basic plane. An element, like a scalar, ends at its
// first zero unit.
TEST(Sweep, TextsWithOddCodeUnitsRoundTrip) {
    Loaded t;
    // The first text is given with its length, as u"a\0b" alone would already end at the zero. The
    // others are a lone high surrogate, a full pair followed by a letter, a lone low surrogate
    // followed by a letter, and an empty text.
    const std::vector<QelString> texts = {QelString(u"a\0b", 3), QelString(1, u'\xD800'), QelString(u"\U0001F600x"),
                                          QelString(1, u'\xDFFF') + u"z", QelString()};
    CQelValue v;
    v.InitWithStringOneDimensionalArray(texts, 0);
    CQelArgumentList args(0);
    args.AddArgument(&v);
    g_cases += 1;
    CallResult r = Call(t.o, U("Echo"), &args);
    ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(t.o);
    const std::vector<QelString>* back = nullptr;
    // The vector belongs to the returned value. It is compared before the next call on this
    // handle, which may replace or empty earlier results.
    ASSERT_EQ(r.ret->GetStringOneDimensionalArray(&back), 1);
    std::vector<QelString> expected = texts;
    // Only the text with the zero inside changes: three units go in and the one before the zero
    // comes back. The lone surrogates must not be replaced by another character.
    expected[0] = u"a";
    EXPECT_EQ(*back, expected);

    // A scalar text ends at its first zero unit, as a zero-terminated text does.
    CQelValue s;
    s.InitWithString(u"\xD83D\xDE00 ok", 0);
    CQelArgumentList one(0);
    one.AddArgument(&s);
    g_cases += 1;
    CallResult r2 = Call(t.o, U("Echo"), &one);
    ASSERT_EQ(r2.code, DotNetSuccess);
    const QelChar* text = nullptr;
    ASSERT_EQ(r2.ret->GetString(&text), 1);
    // Both units of the pair and the text after them come back unchanged.
    EXPECT_EQ(QelString(text), QelString(u"\xD83D\xDE00 ok"));
}

// ---- argument lists with holes --------------------------------------------------

// A host list of the test's own whose count says what it likes.
class LyingList : public IQelArgumentList {
public:
    // The one entry is borrowed: the list has no destructor that releases it, so the value must
    // outlive the list.
    LyingList(int32_t count, IQelValue* only) : m_count(count), m_only(only) {}
    void Release() override { delete this; }
    void Reset() override {}
    void AddArgument(IQelValue*) override {}
    // Index 0 holds the entry, and every other index is a hole, however large the count is.
    IQelValue* GetArgument(uint32_t i) override { return i == 0 ? m_only : nullptr; }
    int32_t GetCount() override { return m_count; }

private:
    int32_t m_count;
    IQelValue* m_only;
};

TEST(Sweep, ArgumentListsWithNullEntries) {
    auto* inv = Invoker();
    Loaded t;
    CQelValue five;
    five.InitWithLong(5, 0);
    CQelValue text;
    text.InitWithString(u"x", 0);

    // The same list goes to a method and to a constructor, so a case holds two expected codes.
    // They differ where Describe needs an argument and Target can do without, or where Target
    // refuses a text.
    struct Case {
        const char* what;
        std::function<IQelArgumentList*()> make;
        const char* method;
        int code;
        const char* returned;  // the text of the return value, when it is text
        int created;           // the answer of a constructor given the same list
    };
    // The values are the test's own stack objects, and only the list itself is made with new. The
    // loop releases that list at the end of the round.
    auto listOf = [](std::initializer_list<IQelValue*> values) {
        auto* list = new CQelArgumentList(0);
        for (IQelValue* v : values) list->AddArgument(v);
        return static_cast<IQelArgumentList*>(list);
    };
    const Case cases[] = {
        // A null entry leaves no argument: the ones after it move up.
        // Target() for no argument, Target(int) for a long; Target(string) refuses.
        {"only a null entry", [&] { return listOf({nullptr}); }, "Describe", DotNetInvokeFailed, nullptr,
         DotNetSuccess},
        {"null entry before a value",
         [&] {
             // The hole at index 0 is dropped and the 5 becomes the first argument, so Describe
             // sees one Int32.
             return listOf({nullptr, &five});
         },
         "Describe", DotNetSuccess, "Int32:5", DotNetSuccess},
        {"null entries around a value",
         [&] {
             // The holes on both sides vanish and one text is left. Describe takes it, while the
             // constructor that gets a text refuses, which is why the two codes differ.
             return listOf({nullptr, &text, nullptr});
         },
         "Describe", DotNetSuccess, "String:x", DotNetFailed},
        {"count below zero", [&] { return new LyingList(-1, &five); }, "Describe", DotNetInvokeFailed, nullptr,
         DotNetSuccess},
        {"count above the entries", [&] { return new LyingList(40, &five); }, "Describe", DotNetSuccess, "Int32:5",
         DotNetSuccess},
        // Every index the count claims is asked for, each a hole after the first.
        {"count at its largest", [&] { return new LyingList(0x7FFFFFFF, &five); }, "Describe", DotNetSuccess, "Int32:5",
         DotNetSuccess},
    };
    // A count below zero acts like an empty list: Describe lacks its argument and fails, while
    // Target() needs none and succeeds. The case with the largest count asks for 2147483647
    // entries in the method call and again in the constructor, so it is by far the longest one
    // here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++g_cases;
        IQelArgumentList* list = c.make();
        CallResult r = Call(t.o, U(c.method), list);
        EXPECT_EQ(r.code, c.code) << ObjectError(t.o);
        ExpectText(ObjectError(t.o), r.code == DotNetSuccess ? TextIs::None : TextIs::Some);
        if (c.returned && r.code == DotNetSuccess) {
            EXPECT_EQ(StringOf(r.ret), c.returned);
        }
        // Instance creation reads lists the same way: a hole is no argument.
        ++g_cases;
        uint64_t o2 = inv->DotNetObject_Create();
        int created = inv->DotNetAssembly_CreateInstance(t.a, U(kTargetClass).c_str(), o2, list);
        // The text of a failed creation is kept on the assembly handle, so that is the one read
        // here.
        EXPECT_EQ(created, c.created) << AssemblyError(t.a);
        ExpectText(AssemblyError(t.a), created == DotNetSuccess ? TextIs::None : TextIs::Some);
        inv->DotNetObject_Destroy(o2);
        // The list serves both calls above and may go only after the second.
        list->Release();
    }
}

// ---- files that are not assemblies -------------------------------------------

TEST(Sweep, AssemblyFilesThatAreNotAssemblies) {
    auto* inv = Invoker();
    const std::string good = ReadFile(FixturePath("ReliabilityTarget.dll"));
    // Makes sure that the pieces of 64 and 512 bytes below are real cuts and not the whole file.
    ASSERT_GT(good.size(), 1024u);
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    std::string noise(8192, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // The first two bytes are replaced, not added to, so the length stays at 8192. The file passes
    // a check of the first two bytes and fails later.
    std::string fakeHeader = "MZ" + noise.substr(2);

    std::string locked = WriteFile("locked.dll", good);
    // The contents are a good assembly and are written before the mode is cleared, so the
    // permission is the only thing that can stop the load.
    chmod(locked.c_str(), 0);
    const bool root = geteuid() == 0;

    // The bytes are UTF-8. The directory name mixes characters of three and four bytes, and the
    // file name below adds one more of four, so the path needs surrogate pairs in UTF-16.
    std::string dirName = ScratchDir() + "/\xe5\x90\x8d\xe5\x89\x8d-\xf0\x9f\x98\x80";  // 名前-😀
    mkdir(dirName.c_str(), 0755);
    std::string unicodeCopy = dirName + "/Reliability\xf0\xa0\x80\x80.dll";
    {
        FILE* f = std::fopen(unicodeCopy.c_str(), "wb");
        // WriteFile gives no sign when it cannot create a file. Here a failure stops the test, as
        // the case that expects success would otherwise fail for the wrong reason.
        ASSERT_NE(f, nullptr);
        std::fwrite(good.data(), 1, good.size(), f);
        std::fclose(f);
    }

    struct Case {
        const char* what;
        QelString path;
        int code;
    };
    // The path is passed as c_str(), so it ends at the zero unit. The library sees only the good
    // path, and the load is expected to succeed.
    QelString withZero = U(FixturePath("ReliabilityTarget.dll"));
    withZero += QelString(1, u'\0') + U("/garbage");
    // The code 0 stands for "not found or load failed", for paths where either answer is
    // acceptable. In general, a path that names nothing answers not found, and a file that exists
    // but is no assembly answers load failed.
    const Case cases[] = {
        {"empty file", U(WriteFile("empty.dll", "")), DotNetAssemblyLoadFailed},
        {"first 64 bytes", U(WriteFile("head64.dll", good.substr(0, 64))), DotNetAssemblyLoadFailed},
        {"first 512 bytes", U(WriteFile("head512.dll", good.substr(0, 512))), DotNetAssemblyLoadFailed},
        {"first half", U(WriteFile("half.dll", good.substr(0, good.size() / 2))), DotNetAssemblyLoadFailed},
        {"random bytes", U(WriteFile("random.dll", noise)), DotNetAssemblyLoadFailed},
        {"random bytes after MZ", U(WriteFile("mz.dll", fakeHeader)), DotNetAssemblyLoadFailed},
        {"text", U(WriteFile("text.dll", "this is not an assembly\n")), DotNetAssemblyLoadFailed},
        {"native shared object", U(LibraryDir() + "/libdotnetinvoker.so"), DotNetAssemblyLoadFailed},
        {"directory", U(ScratchDir()), DotNetAssemblyLoadFailed},
        {"missing file", U(ScratchDir() + "/none.dll"), DotNetAssemblyNotFound},
        {"missing directory", U("/nonexistent-dir/none.dll"), DotNetAssemblyNotFound},
        {"blank path", U("   "), DotNetAssemblyLoadFailed},
        {"very long path", U("/" + std::string(5000, 'x') + ".dll"), 0},
        // Root reads every file whatever its mode bits; anyone else may not.
        {"no read permission", U(locked), root ? DotNetSuccess : 0},
        {"path outside the basic plane", U(unicodeCopy), DotNetSuccess},
        {"path with a zero unit inside", withZero, DotNetSuccess},
        {"path with a lone surrogate", U(ScratchDir() + "/x") + QelString(1, u'\xD800') + U(".dll"),
         DotNetAssemblyNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++g_cases;
        uint64_t a = inv->DotNetAssembly_Create();
        int code = inv->DotNetAssembly_LoadWithNETFramework(a, c.path.c_str(), 0);
        if (c.code == 0)
            EXPECT_TRUE(code == DotNetAssemblyNotFound || code == DotNetAssemblyLoadFailed) << code;
        else
            EXPECT_EQ(code, c.code) << AssemblyError(a);
        ExpectText(AssemblyError(a), code == DotNetSuccess ? TextIs::None : TextIs::Some);
        uint64_t o = inv->DotNetObject_Create();
        CQelArgumentList none;
        int created = inv->DotNetAssembly_CreateInstance(a, U(kTargetClass).c_str(), o, &none);
        // After a failed load the handle has no assembly, so creation answers
        // DotNetAssemblyNotFound whichever code the load gave.
        EXPECT_EQ(created, code == DotNetSuccess ? DotNetSuccess : DotNetAssemblyNotFound) << AssemblyError(a);
        inv->DotNetObject_Destroy(o);
        inv->DotNetAssembly_Destroy(a);
    }

    // Cut at every sixteenth. The loader reads the tail of a file only when
    // it needs it: a cut that leaves what it reads loads, and then an
    // instance is made and used, or refused with a code; nothing else.
    for (int k = 1; k < 16; ++k) {
        SCOPED_TRACE("cut at " + std::to_string(k) + "/16");
        g_cases += 2;
        uint64_t a = inv->DotNetAssembly_Create();
        // Multiplies before it divides, so the cut is not thrown off by the rounding: for 1000
        // bytes and k = 15 it falls at 937, where dividing first would give 930. Each cut has its
        // own file name, so no load meets a file that an earlier round used.
        std::string path = WriteFile("cut" + std::to_string(k) + ".dll", good.substr(0, good.size() * k / 16));
        int code = inv->DotNetAssembly_LoadWithNETFramework(a, U(path).c_str(), 0);
        EXPECT_TRUE(code == DotNetSuccess || code == DotNetAssemblyLoadFailed) << code;
        ExpectText(AssemblyError(a), code == DotNetSuccess ? TextIs::None : TextIs::Some);
        uint64_t o = inv->DotNetObject_Create();
        CQelArgumentList none;
        int created = inv->DotNetAssembly_CreateInstance(a, U(kTargetClass).c_str(), o, &none);
        // Only a refused load fixes the answer here. After a load that succeeded, creation may
        // still fail, depending on what the cut took away.
        if (code != DotNetSuccess) {
            EXPECT_EQ(created, DotNetAssemblyNotFound);
        }
        if (created == DotNetSuccess) {
            CQelValue v;
            v.InitWithLong(3, 0);
            // Describe writes its own result code into created, so from here on the variable holds
            // the code of the method call.
            std::string d = Describe(o, &v, &created);
            // The call may fail in a cut assembly, but it must end with a code that has a name.
            EXPECT_NE(DotNetErrorCodeName(created), nullptr) << created;
        } else {
            // Any compares nothing, but the text is still fetched, so reading it after a refused
            // creation is part of the case.
            ExpectText(AssemblyError(a), TextIs::Any);
        }
        inv->DotNetObject_Destroy(o);
        inv->DotNetAssembly_Destroy(a);
    }
}

// ---- element indexes ------------------------------------------------------------------

// Host indexes count from 1 and are only lowered by one: 0, negative and
// huge ones (the lowest wraps round) all miss the array, with -13 and the
// runtime's text; the element between them is still there.
TEST(Sweep, ElementIndexesOutsideTheArray) {
    auto* inv = Invoker();
    Loaded t;
    CQelValue numbers;
    numbers.SetElementNullFlags({0, 0, 0});
    numbers.InitWithLongOneDimensionalArray({10, 20, 30}, 0);
    ASSERT_EQ(inv->DotNetObject_SetProperty(t.o, U("Numbers").c_str(), &numbers), DotNetSuccess);
    CQelValue grid;
    grid.SetElementNullFlags({0, 0, 0, 0});
    grid.InitWithLongTwoDimensionalArray({1, 2, 3, 4}, 2, 2, 0);
    ASSERT_EQ(inv->DotNetObject_SetProperty(t.o, U("Grid").c_str(), &grid), DotNetSuccess);
    CQelValue nine;
    nine.InitWithLong(9, 0);
    // Lowered by one, these become -1, -2, 3, 2147483647 and 2147483646. The valid indexes are 0
    // to 2 for the three numbers and 0 to 1 each way for the grid. 4 is the nearest miss above the
    // numbers.
    const int32_t bad[] = {0, -1, 4, INT32_MIN, INT32_MAX};
    for (int32_t i : bad) {
        SCOPED_TRACE("index " + std::to_string(i));
        g_cases += 4;
        IQelValue* ret = kValueSentinel;
        EXPECT_EQ(inv->DotNetObject_SetOneDimensionalArrayProperty(t.o, U("Numbers").c_str(), i, &nine),
                  DotNetPropertyFailed);
        ExpectText(ObjectError(t.o), TextIs::Some);
        int get = inv->DotNetObject_GetOneDimensionalArrayProperty(t.o, U("Numbers").c_str(), i, &ret);
        EXPECT_EQ(get, DotNetPropertyFailed);
        ExpectText(ObjectError(t.o), TextIs::Some);
        // A failed read may leave the out-parameter alone or set it to null, but must not put a
        // value there.
        EXPECT_TRUE(ret == kValueSentinel || ret == nullptr);
        // The row is valid and the column is not. The read below turns this round, so both
        // dimensions are checked on their own.
        EXPECT_EQ(inv->DotNetObject_SetTwoDimensionalArrayProperty(t.o, U("Grid").c_str(), 1, i, &nine),
                  DotNetPropertyFailed);
        EXPECT_EQ(inv->DotNetObject_GetTwoDimensionalArrayProperty(t.o, U("Grid").c_str(), i, 1, &ret),
                  DotNetPropertyFailed);
        ExpectText(ObjectError(t.o), TextIs::Some);
    }
    IQelValue* ret = nullptr;
    // Index 2 is the second element. It must still be 20, so none of the refused sets put the 9
    // there.
    ASSERT_EQ(inv->DotNetObject_GetOneDimensionalArrayProperty(t.o, U("Numbers").c_str(), 2, &ret), DotNetSuccess);
    int32_t got = 0;
    EXPECT_EQ(ret->GetLong(&got), 1);
    EXPECT_EQ(got, 20);
    ASSERT_EQ(inv->DotNetObject_GetTwoDimensionalArrayProperty(t.o, U("Grid").c_str(), 2, 2, &ret), DotNetSuccess);
    EXPECT_EQ(ret->GetLong(&got), 1);
    // Row 2, column 2 of the grid filled with 1, 2, 3, 4 is the last cell and still holds 4.
    EXPECT_EQ(got, 4);
}

// ---- names -------------------------------------------------------------------------

TEST(Sweep, NamesHardToSpell) {
    auto* inv = Invoker();
    Loaded t;
    const QelString longName(100000, u'N');
    const QelString astral = u"\U00020000";
    // The first half of the pair that makes up astral (D840 DC00). A conversion that drops or
    // replaces broken units must not turn it into a name that exists.
    const QelString lone(1, u'\xD840');
    // All names go in through c_str(), so the library sees only the part before the zero. The tail
    // is there to show that it is not read.
    auto zeroInside = [](const char* name) { return U(name) + QelString(1, u'\0') + U("tail"); };

    struct Case {
        const char* what;
        QelString name;
        int code;
        const char* returned;
    };
    // Class names are matched without regard to letter case. An empty name answers DotNetFailed,
    // while a name that fits no class answers DotNetClassNotFound.
    const Case classes[] = {
        {"empty", QelString(), DotNetFailed, nullptr},
        {"very long", longName, DotNetClassNotFound, nullptr},
        {"zero unit inside", zeroInside(kTargetClass), DotNetSuccess, nullptr},
        {"outside the basic plane", U("ReliabilityFixtures.") + astral, DotNetClassNotFound, nullptr},
        {"lone surrogate", U("ReliabilityFixtures.") + lone, DotNetClassNotFound, nullptr},
        {"other letter case", U("reliabilityfixtures.TARGET"), DotNetSuccess, nullptr},
    };
    for (const Case& c : classes) {
        SCOPED_TRACE(std::string("class: ") + c.what);
        ++g_cases;
        uint64_t o = inv->DotNetObject_Create();
        CQelArgumentList none;
        EXPECT_EQ(inv->DotNetAssembly_CreateInstance(t.a, c.name.c_str(), o, &none), c.code) << AssemblyError(t.a);
        // Every failure to find a class leaves a text, unlike the methods and properties below,
        // where the code alone tells it.
        ExpectText(AssemblyError(t.a), c.code == DotNetSuccess ? TextIs::None : TextIs::Some);
        inv->DotNetObject_Destroy(o);
    }

    // "readonly" with a tail is cut to the name of a property, which cannot be invoked.
    // LastWritten is a method, so the cut name is found and its null result reads as "<null>". Of
    // the names with surrogates only the proper pair finds a method; half a pair or a swapped one
    // does not.
    const Case methods[] = {
        {"empty", QelString(), DotNetMethodNotFound, nullptr},
        {"very long", longName, DotNetMethodNotFound, nullptr},
        {"zero unit inside", zeroInside("readonly"), DotNetMethodNotFound, nullptr},
        {"zero unit inside a method name", zeroInside("LastWritten"), DotNetSuccess, "<null>"},
        {"in the basic plane", u"\u540D\u524D", DotNetSuccess, "bmp"},
        {"outside the basic plane", astral, DotNetSuccess, "astral"},
        {"lone surrogate", lone, DotNetMethodNotFound, nullptr},
        {"surrogates swapped", u"\xDC00\xD840", DotNetMethodNotFound, nullptr},
    };
    for (const Case& c : methods) {
        SCOPED_TRACE(std::string("method: ") + c.what);
        ++g_cases;
        CQelArgumentList none;
        CallResult r = Call(t.o, c.name, &none);
        EXPECT_EQ(r.code, c.code) << ObjectError(t.o);
        // Expected for every case: a successful call has no text, and neither has a method that
        // was not found.
        ExpectText(ObjectError(t.o), TextIs::None);
        if (c.returned && r.code == DotNetSuccess) {
            EXPECT_EQ(StringOf(r.ret), c.returned);
        }
    }

    // Every property operation with names that name no property.
    CQelValue one;
    one.InitWithLong(1, 0);
    const QelString missing[] = {QelString(), longName, astral, lone, zeroInside("Nope")};
    for (const QelString& name : missing) {
        // The names cannot be printed well, so the trace gives their length in UTF-16 units: 0,
        // 100000, 2, 1 and 9.
        SCOPED_TRACE("property name of " + std::to_string(name.size()) + " units");
        g_cases += 6;
        IQelValue* ret = kValueSentinel;
        EXPECT_EQ(inv->DotNetObject_SetProperty(t.o, name.c_str(), &one), DotNetPropertyNotFound);
        EXPECT_EQ(inv->DotNetObject_GetProperty(t.o, name.c_str(), &ret), DotNetPropertyNotFound);
        EXPECT_EQ(inv->DotNetObject_SetOneDimensionalArrayProperty(t.o, name.c_str(), 1, &one), DotNetPropertyNotFound);
        EXPECT_EQ(inv->DotNetObject_GetOneDimensionalArrayProperty(t.o, name.c_str(), 1, &ret), DotNetPropertyNotFound);
        EXPECT_EQ(inv->DotNetObject_SetTwoDimensionalArrayProperty(t.o, name.c_str(), 1, 1, &one),
                  DotNetPropertyNotFound);
        EXPECT_EQ(inv->DotNetObject_GetTwoDimensionalArrayProperty(t.o, name.c_str(), 1, 1, &ret),
                  DotNetPropertyNotFound);
        // None of the three reads above may have written to the shared out-parameter.
        EXPECT_EQ(ret, kValueSentinel);
        ExpectText(ObjectError(t.o), TextIs::None);
    }
    // A zero unit ends the name: what stands before it is the property.
    ++g_cases;
    // The name is cut to "number", which finds the property Number in spite of the small letter.
    // The read below spells it in capitals and must get the same 1 back.
    ASSERT_EQ(inv->DotNetObject_SetProperty(t.o, zeroInside("number").c_str(), &one), DotNetSuccess);
    IQelValue* ret = nullptr;
    ASSERT_EQ(inv->DotNetObject_GetProperty(t.o, U("NUMBER").c_str(), &ret), DotNetSuccess);
    int32_t got = 0;
    EXPECT_EQ(ret->GetLong(&got), 1);
    EXPECT_EQ(got, 1);
}

}  // namespace
