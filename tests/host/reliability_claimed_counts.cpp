// A host list whose GetCount claims far more entries than it holds: the
// library walks it as the count says, but its memory follows the entries
// that are really there.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace dni_test;
using namespace DotNetFrameworkInvokerNS;
using DotNetNS::CQelValue;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

namespace {

// Far above the two entries the lists below hold. Touching just 8 bytes for each claimed entry
// would add 400000000 bytes, about 390625 kB, to the resident peak. That is well past kAllowedKb
// (65536 kB), so memory sized by the count shows up in the tests.
constexpr int32_t kClaimed = 50000000;

// Holds its values; answers null, or throws, for every index beyond them.
class LyingList : public IQelArgumentList {
public:
    LyingList(std::vector<IQelValue*> values, bool throwBeyond) : m_values(std::move(values)), m_throw(throwBeyond) {}
    ~LyingList() override {
        // Gives back the values made by Long and Str; the tests hand them over and do not release
        // them.
        for (IQelValue* v : m_values) v->Release();
    }
    // Fits only a list made with new. The tests here keep theirs on the stack and leave the
    // cleanup to the destructor.
    void Release() override { delete this; }
    void Reset() override {}
    void AddArgument(IQelValue*) override {}
    IQelValue* GetArgument(uint32_t i) override {
        // With two values, indexes 0 and 1 are answered; 2 is the first one beyond them.
        if (i < m_values.size()) return m_values[i];
        if (m_throw) throw std::out_of_range("no entry there");
        return nullptr;
    }
    int32_t GetCount() override { return kClaimed; }

private:
    std::vector<IQelValue*> m_values;
    bool m_throw;
};

// The caller owns the new value, and LyingList takes that ownership over.
IQelValue* Long(int32_t x) {
    auto* v = new CQelValue();
    v->InitWithLong(x, 0);
    return v;
}

IQelValue* Str(const char* s) {
    auto* v = new CQelValue();
    v->InitWithString(U(s).c_str(), 0);
    return v;
}

// The peak resident memory of this process since the last ResetPeak, in kB.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
// Reads the line that starts with "VmHWM:". std::stol skips the blanks after it and stops before
// the unit, so "VmHWM:   12345 kB" gives 12345. Without such a line the answer is -1.
long PeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// What the library may add to its peak for a list of two entries.
constexpr long kAllowedKb = 64 * 1024;

// One loaded assembly and one Calls instance serve the whole suite. The load has to succeed before
// the instance can be made from it.
class ClaimedCounts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto* inv = Invoker();
        s_assembly = inv->DotNetAssembly_Create();
        ASSERT_EQ(
            inv->DotNetAssembly_LoadWithNETFramework(s_assembly, U(FixturePath("ReflectionCalls.dll")).c_str(), 0),
            DotNetSuccess);
        s_calls = inv->DotNetObject_Create();
        DotNetNS::CQelArgumentList none;
        ASSERT_EQ(inv->DotNetAssembly_CreateInstance(s_assembly, u"ReflectionFixtures.Calls", s_calls, &none),
                  DotNetSuccess);
    }
    static void TearDownTestSuite() {
        Invoker()->DotNetObject_Destroy(s_calls);
        Invoker()->DotNetAssembly_Destroy(s_assembly);
    }

    static uint64_t s_assembly;
    static uint64_t s_calls;
};

uint64_t ClaimedCounts::s_assembly = 0;
uint64_t ClaimedCounts::s_calls = 0;

TEST_F(ClaimedCounts, AMethodCallSeesTheEntriesThatAreThere) {
    for (bool throwBeyond : {false, true}) {
        SCOPED_TRACE(throwBeyond ? "GetArgument throws beyond them" : "GetArgument answers null beyond them");
        LyingList args({Long(7), Long(2)}, throwBeyond);
        IQelArgumentList* out = nullptr;
        IQelValue* ret = nullptr;
        ResetPeak();
        // Taken after ResetPeak, so that an earlier, higher peak cannot hide what the call adds.
        long before = PeakKb();
        int32_t rc = Invoker()->DotNetObject_InvokeMethod(s_calls, u"Divide", &args, &out, &ret);
        EXPECT_LT(PeakKb() - before, kAllowedKb);
        if (throwBeyond) {
            EXPECT_EQ(rc, DotNetInvokeFailed);
            EXPECT_EQ(ObjectError(s_calls), "The host value failed: no entry there");
            // The failed call has no quotient or argument list to look at.
            continue;
        }
        ASSERT_EQ(rc, DotNetSuccess) << ObjectError(s_calls);
        int32_t quotient = 0;
        ASSERT_TRUE(ret && ret->GetLong(&quotient));
        // 7 divided by 2 in whole numbers is 3, so both real entries arrived, and in their order.
        EXPECT_EQ(quotient, 3);
        // The returned list follows the two real entries, not the claimed 50000000.
        EXPECT_EQ(out->GetCount(), 2);
    }
}

TEST_F(ClaimedCounts, AConstructorSeesTheEntriesThatAreThere) {
    auto* inv = Invoker();
    for (bool throwBeyond : {false, true}) {
        SCOPED_TRACE(throwBeyond ? "GetArgument throws beyond them" : "GetArgument answers null beyond them");
        LyingList args({Str("a"), Str("b")}, throwBeyond);
        uint64_t o = inv->DotNetObject_Create();
        ResetPeak();
        long before = PeakKb();
        int32_t rc = inv->DotNetAssembly_CreateInstance(s_assembly, u"ReflectionFixtures.Constructed", o, &args);
        EXPECT_LT(PeakKb() - before, kAllowedKb);
        if (throwBeyond) {
            // The same host exception gets another code here than in a method call, and its text
            // is kept on the assembly handle instead of the object handle.
            EXPECT_EQ(rc, DotNetFailed);
            EXPECT_EQ(AssemblyError(s_assembly), "The host value failed: no entry there");
        } else {
            ASSERT_EQ(rc, DotNetSuccess) << AssemblyError(s_assembly);
            IQelValue* how = nullptr;
            ASSERT_EQ(inv->DotNetObject_GetProperty(o, u"How", &how), DotNetSuccess);
            const QelChar* text = nullptr;
            ASSERT_TRUE(how->GetString(&text));
            // The text names both arguments in order, so exactly the two real entries reached the
            // constructor.
            EXPECT_EQ(Text(text), "two:ab");
        }
        inv->DotNetObject_Destroy(o);
    }
}

}  // namespace
