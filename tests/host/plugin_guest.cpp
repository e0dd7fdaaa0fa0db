// Guest code that needs the runtime's native helpers (files, directories, the
// local time zone) and the console, in the current domain and in the isolated
// one, with the library opened as a host opens a plug-in.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "domain_support.h"

using namespace domain_test;
namespace fs = std::filesystem;

namespace {

const char* kGuest = "PluginFixtures.Guest";

TEST(Plugin, ItsEntryIsInTheProcessWideScopeOnlyWhenOpenedGlobally) {
    // The invoker comes out of the library, so getting it first ensures that the library is open
    // before its entry is looked up. RTLD_DEFAULT does not find symbols of a library opened with
    // RTLD_LOCAL.
    ASSERT_NE(Invoker(), nullptr);
    const bool visible = dlsym(RTLD_DEFAULT, "CreateDotNetInvoker") != nullptr;
    EXPECT_EQ(visible, PluginOpenedGlobally());
}

// One guest instance in the domain of the parameter's mode, and a scratch
// directory of its own.
class Guest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/dni-guest-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_assembly = LoadedAssembly(GetParam(), FixturePath("PluginGuest.dll"));
        m_object = NewInstance(m_assembly, kGuest);
    }
    // This runs even when SetUp stopped early; the handles are then still 0, which names nothing.
    // The error_code overload keeps a failed cleanup from throwing.
    void TearDown() override {
        Invoker()->DotNetObject_Destroy(m_object);
        Invoker()->DotNetAssembly_Destroy(m_assembly);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // The call's result code, and the number it returned through n.
    int CallNumber(const char* method, int32_t* n) {
        CQelArgumentList none;
        IQelArgumentList* out = nullptr;
        IQelValue* ret = nullptr;
        int rc = Invoker()->DotNetObject_InvokeMethod(m_object, U(method).c_str(), &none, &out, &ret);
        // A call that succeeds without returning a Long becomes -1, so that callers comparing with
        // DotNetSuccess do not go on to use an unset number.
        if (rc == DotNetSuccess && (!ret || !ret->GetLong(n))) return -1;
        return rc;
    }

    std::string CallWithTexts(const char* method, std::initializer_list<std::string> texts) {
        CQelArgumentList args;
        for (const std::string& t : texts) args.AddArgument(String(t));
        return CallText(m_object, method, &args);
    }

    std::string m_dir;
    uint64_t m_assembly = 0;
    uint64_t m_object = 0;
};

TEST_P(Guest, WritesReadsAndListsFiles) {
    std::ofstream(m_dir + "/host.txt") << "from the host";
    // The UTF-8 sequences are two, three and four bytes long; the last character needs two UTF-16
    // units.
    const std::string text = "h\xC3\xA9llo \xE2\x98\x83 \xF0\x9D\x84\x9E";
    EXPECT_EQ(CallWithTexts("WriteAndRead", {m_dir, "guest.txt", text}), text);
    std::stringstream written;
    written << std::ifstream(m_dir + "/guest.txt").rdbuf();
    // The host compares raw bytes, so a byte-order mark added by the guest would fail here.
    EXPECT_EQ(written.str(), text);
    EXPECT_EQ(CallWithTexts("List", {m_dir}), "guest.txt|host.txt");
}

TEST_P(Guest, ReadsTheLocalTime) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    int32_t minutes = -1;
    ASSERT_EQ(CallNumber("LocalOffsetMinutes", &minutes), DotNetSuccess) << ObjectError(m_object);
    // tm_gmtoff is in seconds east of UTC and includes daylight saving time: 19800 gives 330
    // minutes, and -12600 gives -210.
    EXPECT_EQ(minutes, local.tm_gmtoff / 60);
}

TEST_P(Guest, WritesToTheConsole) {
    testing::internal::CaptureStdout();
    CQelArgumentList args;
    args.AddArgument(String("the guest speaks"));
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    int rc = Invoker()->DotNetObject_InvokeMethod(m_object, U("Say").c_str(), &args, &out, &ret);
    // Capturing ends before the checks so that their failure messages reach the real output. The
    // guest's line must have been flushed by the time the call returns.
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, DotNetSuccess) << ObjectError(m_object);
    EXPECT_EQ(printed, "the guest speaks\n");
}

TEST_P(Guest, RunsInTheDomainItsModeNames) {
    const std::string name = CallText(m_object, "DomainName");
    if (GetParam() == kIsolated) {
        EXPECT_EQ(name, "CustomDomain");
    } else {
        EXPECT_NE(name, "CustomDomain");
        // Searching backwards from position 0 matches only at the start. Without this check, a
        // text beginning with "<" would satisfy the inequality above without being a domain name.
        EXPECT_EQ(name.rfind("<", 0), std::string::npos) << name;
    }
}

// Each Guest test runs once per mode, under names such as
// Domains/Guest.ReadsTheLocalTime/Isolated.
INSTANTIATE_TEST_SUITE_P(Domains, Guest, testing::Values(kCurrent, kIsolated),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == kIsolated ? "Isolated" : "Current";
                         });

}  // namespace
