// The invoker's handles and its answers for handles that name nothing usable.
#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"

using namespace dni_test;
using DotNetNS::CQelArgumentList;
using DotNetNS::CQelValue;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;
using namespace DotNetFrameworkInvokerNS;

namespace {

// Out-parameters that must stay as the host set them.
const QelChar* const kTextSentinel = reinterpret_cast<const QelChar*>(0x1234);
// The tests only compare these made-up addresses. As they are not null, a check can tell an
// out-parameter that was left alone from one that was set to null.
IQelValue* const kValueSentinel = reinterpret_cast<IQelValue*>(0x5678);
IQelArgumentList* const kListSentinel = reinterpret_cast<IQelArgumentList*>(0x9abc);

TEST(Invoker, IsOneProcessWideObject) {
    CreateDotNetInvokerFunction create = PluginEntry();
    IDotNetFrameworkInvoker* a = create();
    IDotNetFrameworkInvoker* b = create();
    // Two null results would also compare equal, so null is ruled out before the pointers are
    // compared.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
}

// Both kinds draw on one counter. If a is 7, then o is 8 and a2 is 9; after 8 is destroyed the
// next object gets 10, not 8 again. The exact numbers hold only while no other thread creates
// handles during the test.
TEST(Invoker, HandlesAreIssuedInOrderAcrossBothKindsAndNotReused) {
    auto* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    uint64_t o = inv->DotNetObject_Create();
    uint64_t a2 = inv->DotNetAssembly_Create();
    ASSERT_NE(a, 0u);
    EXPECT_EQ(o, a + 1);
    EXPECT_EQ(a2, a + 2);
    inv->DotNetObject_Destroy(o);
    uint64_t o2 = inv->DotNetObject_Create();
    EXPECT_EQ(o2, a + 3);
    for (uint64_t h : {a, a2}) inv->DotNetAssembly_Destroy(h);
    inv->DotNetObject_Destroy(o2);
}

// Every operation with a result code, on a handle that names no proxy of its kind.
void ExpectAllUnknown(uint64_t asmHandle, uint64_t objHandle, const char* what) {
    // The helper runs for four cases, so the trace names the case in each failure message.
    SCOPED_TRACE(what);
    auto* inv = Invoker();
    CQelArgumentList args;
    CQelValue value;
    value.InitWithLong(1, 0);
    QelString name = U("Anything");
    // On a live handle a path without a file answers DotNetAssemblyNotFound, as a later test
    // shows, so DotNetFailed here comes from the handle and not from the path.
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(asmHandle, U("/nonexistent.dll").c_str(), 0), DotNetFailed);
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(asmHandle, name.c_str(), objHandle, &args), DotNetFailed);

    IQelArgumentList* outList = kListSentinel;
    IQelValue* ret = kValueSentinel;
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(objHandle, name.c_str(), &args, &outList, &ret), DotNetFailed);
    EXPECT_EQ(outList, kListSentinel);
    EXPECT_EQ(ret, kValueSentinel);
    EXPECT_EQ(inv->DotNetObject_SetProperty(objHandle, name.c_str(), &value), DotNetFailed);
    EXPECT_EQ(inv->DotNetObject_GetProperty(objHandle, name.c_str(), &ret), DotNetFailed);
    EXPECT_EQ(inv->DotNetObject_SetOneDimensionalArrayProperty(objHandle, name.c_str(), 1, &value), DotNetFailed);
    EXPECT_EQ(inv->DotNetObject_GetOneDimensionalArrayProperty(objHandle, name.c_str(), 1, &ret), DotNetFailed);
    EXPECT_EQ(inv->DotNetObject_SetTwoDimensionalArrayProperty(objHandle, name.c_str(), 1, 1, &value), DotNetFailed);
    EXPECT_EQ(inv->DotNetObject_GetTwoDimensionalArrayProperty(objHandle, name.c_str(), 1, 1, &ret), DotNetFailed);
    // One check covers all three getters: ret is not reset between them, so a write by any of them
    // would still show here.
    EXPECT_EQ(ret, kValueSentinel);

    // The text operations give no result code, so the untouched pointer is the only sign that they
    // refused the handle.
    const QelChar* text = kTextSentinel;
    inv->DotNetAssembly_GetErrorText(asmHandle, &text);
    EXPECT_EQ(text, kTextSentinel);
    inv->DotNetObject_GetErrorText(objHandle, &text);
    EXPECT_EQ(text, kTextSentinel);
    inv->DotNetObject_GetAssemblyPath(objHandle, &text);
    EXPECT_EQ(text, kTextSentinel);
    inv->DotNetObject_GetClassName(objHandle, &text);
    EXPECT_EQ(text, kTextSentinel);
}

TEST(Invoker, UnknownHandlesAnswerFailedAndLeaveOutParametersAlone) {
    auto* inv = Invoker();
    ExpectAllUnknown(0, 0, "handle 0");
    // 0xFFFFFFF0 is 4294967280. Handles go up by one with each creation, so this case relies on
    // the process not having come that far.
    ExpectAllUnknown(0xFFFFFFF0u, 0xFFFFFFF1u, "never issued");

    uint64_t a = inv->DotNetAssembly_Create();
    uint64_t o = inv->DotNetObject_Create();
    inv->DotNetAssembly_Destroy(a);
    inv->DotNetObject_Destroy(o);
    // Numbers are not reused, so a and o still name nothing here, whatever is created later.
    ExpectAllUnknown(a, o, "destroyed");

    // Each kind given where the other is expected.
    uint64_t a2 = inv->DotNetAssembly_Create();
    uint64_t o2 = inv->DotNetObject_Create();
    // Both handles are live but swapped: o2 stands where an assembly is expected and a2 where an
    // object is.
    ExpectAllUnknown(o2, a2, "other kind");
    // Destroying through the other kind's operation leaves the handle alone.
    inv->DotNetAssembly_Destroy(o2);
    inv->DotNetObject_Destroy(a2);
    CQelArgumentList args;
    IQelArgumentList* outList = nullptr;
    IQelValue* ret = nullptr;
    // DotNetNoInstance is the answer of a live object handle without an instance. Had the assembly
    // operation removed o2, the code would be DotNetFailed.
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(o2, U("M").c_str(), &args, &outList, &ret), DotNetNoInstance);
    inv->DotNetAssembly_Destroy(a2);
    inv->DotNetObject_Destroy(o2);
}

// A live handle without an instance differs from an unknown one in two ways: calls answer
// DotNetNoInstance instead of DotNetFailed, and the text operations write null instead of leaving
// the pointer alone.
TEST(Invoker, FreshObjectHandleHasNoInstance) {
    auto* inv = Invoker();
    uint64_t o = inv->DotNetObject_Create();
    CQelArgumentList args;
    CQelValue value;
    value.InitWithLong(3, 0);
    IQelArgumentList* outList = kListSentinel;
    IQelValue* ret = kValueSentinel;
    QelString name = U("Name");
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(o, name.c_str(), &args, &outList, &ret), DotNetNoInstance);
    // A null argument list changes nothing, because the missing instance decides the answer.
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(o, name.c_str(), nullptr, &outList, &ret), DotNetNoInstance);
    EXPECT_EQ(inv->DotNetObject_SetProperty(o, name.c_str(), &value), DotNetNoInstance);
    EXPECT_EQ(inv->DotNetObject_GetProperty(o, name.c_str(), &ret), DotNetNoInstance);
    EXPECT_EQ(inv->DotNetObject_SetOneDimensionalArrayProperty(o, name.c_str(), 1, &value), DotNetNoInstance);
    EXPECT_EQ(inv->DotNetObject_GetOneDimensionalArrayProperty(o, name.c_str(), 1, &ret), DotNetNoInstance);
    EXPECT_EQ(inv->DotNetObject_SetTwoDimensionalArrayProperty(o, name.c_str(), 1, 1, &value), DotNetNoInstance);
    EXPECT_EQ(inv->DotNetObject_GetTwoDimensionalArrayProperty(o, name.c_str(), 1, 1, &ret), DotNetNoInstance);
    EXPECT_EQ(outList, kListSentinel);
    EXPECT_EQ(ret, kValueSentinel);

    const QelChar* text = kTextSentinel;
    inv->DotNetObject_GetErrorText(o, &text);
    EXPECT_EQ(text, nullptr);
    // The sentinel is put back before each text operation; otherwise the null left by the one
    // before would let an operation that writes nothing pass.
    text = kTextSentinel;
    inv->DotNetObject_GetClassName(o, &text);
    EXPECT_EQ(text, nullptr);
    text = kTextSentinel;
    inv->DotNetObject_GetAssemblyPath(o, &text);
    EXPECT_EQ(text, nullptr);
    inv->DotNetObject_Destroy(o);
}

TEST(Invoker, NullPointersAreNeverWrittenThrough) {
    auto* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    uint64_t o = inv->DotNetObject_Create();
    // Null out-parameters: the text operations do nothing.
    inv->DotNetAssembly_GetErrorText(a, nullptr);
    inv->DotNetObject_GetErrorText(o, nullptr);
    inv->DotNetObject_GetAssemblyPath(o, nullptr);
    inv->DotNetObject_GetClassName(o, nullptr);
    // A null path is the empty path, which is not a legal path; a null class
    // name on a handle without an assembly answers as for no assembly.
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, nullptr, 0), DotNetAssemblyLoadFailed);
    // The failed load leaves a text on the handle. The next call on it fails too, yet the text
    // then reads "<null>", so a caller must fetch the text before making another call on that
    // handle.
    EXPECT_NE(AssemblyError(a), "<null>");
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, nullptr, o, nullptr), DotNetAssemblyNotFound);
    EXPECT_EQ(AssemblyError(a), "<null>");
    // The method name, the list and both out-parameters are null, and the missing instance is
    // still what gets reported.
    EXPECT_EQ(inv->DotNetObject_InvokeMethod(o, nullptr, nullptr, nullptr, nullptr), DotNetNoInstance);
    EXPECT_EQ(inv->DotNetObject_GetProperty(o, nullptr, nullptr), DotNetNoInstance);
    inv->DotNetAssembly_Destroy(a);
    inv->DotNetObject_Destroy(o);
}

TEST(Invoker, ErrorTextCopiesAreFreshAndStayValid) {
    auto* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    // A load that fails is the quickest way to put an error text on the handle.
    ASSERT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U("/no/such/file.dll").c_str(), 0), DotNetAssemblyNotFound);
    const QelChar* first = nullptr;
    const QelChar* second = nullptr;
    inv->DotNetAssembly_GetErrorText(a, &first);
    inv->DotNetAssembly_GetErrorText(a, &second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The first copy is read only after the second was fetched, so a second fetch that overwrote
    // or released the first could show here.
    EXPECT_EQ(Text(first), Text(second));
    inv->DotNetAssembly_Destroy(a);
}

TEST(Invoker, UnLoadWithoutIsolatedDomainIsHarmless) {
    auto* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    inv->UnLoad();
    inv->UnLoad();
    // The handle was created before both unloads. DotNetAssemblyNotFound shows that it is still
    // known, since an unknown handle would answer DotNetFailed.
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U("/no/such/file.dll").c_str(), 0), DotNetAssemblyNotFound);
    inv->DotNetAssembly_Destroy(a);
}

// Each round uses a new thread that ends before the next one starts, so calls never overlap. The
// shared object was made on the test's own thread, which shows that a handle is not tied to the
// thread that created it.
TEST(Invoker, WorksFromOtherNativeThreadsInTurn) {
    auto* inv = Invoker();
    uint64_t shared = inv->DotNetObject_Create();
    for (int round = 0; round < 4; ++round) {
        int code = 0;
        uint64_t created = 0;
        std::thread t([&] {
            created = inv->DotNetAssembly_Create();
            CQelArgumentList args;
            IQelArgumentList* outList = nullptr;
            IQelValue* ret = nullptr;
            code = inv->DotNetObject_InvokeMethod(shared, U("M").c_str(), &args, &outList, &ret);
            inv->DotNetAssembly_Destroy(created);
        });
        // The join must come before the checks: created and code are plain variables written by
        // the thread, with no lock or atomic to guard them.
        t.join();
        EXPECT_NE(created, 0u);
        EXPECT_EQ(code, DotNetNoInstance);
    }
    inv->DotNetObject_Destroy(shared);
}

}  // namespace
