// Settings in the environment that the runtime cannot take end the process
// inside its start-up. The library looks at them first: a start-up that
// cannot succeed leaves an invoker that answers failure, with one line on
// standard error naming the setting, and the host goes on. The runtime starts
// once per process, so each setting is tried in a child process of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestSupport.h"

using namespace dni_test;
using namespace DotNetFrameworkInvokerNS;

namespace {

// What a child made of the invoker, as its exit status.
enum ChildAnswer { kAsExpected = 0, kWorkedWhenItShouldFail = 10, kFailedWhenItShouldWork = 11 };

// In the child: the first CreateDotNetInvoker under the setting, then the
// operations. A setting the runtime takes gives a working invoker; one it
// cannot take gives the documented failing one.
int UseTheInvoker(bool taken) {
    IDotNetFrameworkInvoker* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    uint64_t o = inv->DotNetObject_Create();
    if (taken) {
        bool works =
            a != 0 && o != 0 &&
            inv->DotNetAssembly_LoadWithNETFramework(a, U(MonoAssemblyPath("System.dll")).c_str(), 0) == DotNetSuccess;
        inv->DotNetObject_Destroy(o);
        inv->DotNetAssembly_Destroy(a);
        return works ? kAsExpected : kFailedWhenItShouldWork;
    }
    DotNetNS::CQelArgumentList args;
    DotNetNS::CQelValue value;
    value.InitWithLong(1, 0);
    DotNetNS::IQelArgumentList* out = nullptr;
    DotNetNS::IQelValue* ret = nullptr;
    const QelChar* const sentinel = reinterpret_cast<const QelChar*>(0x10);
    const QelChar* text = sentinel;
    bool fails = a == 0 && o == 0 &&
                 inv->DotNetAssembly_LoadWithNETFramework(1, U("x.dll").c_str(), 1) == DotNetFailed &&
                 inv->DotNetAssembly_CreateInstance(1, U("C").c_str(), 2, &args) == DotNetFailed &&
                 inv->DotNetObject_InvokeMethod(2, U("M").c_str(), &args, &out, &ret) == DotNetFailed &&
                 inv->DotNetObject_SetProperty(2, U("P").c_str(), &value) == DotNetFailed &&
                 inv->DotNetObject_GetOneDimensionalArrayProperty(2, U("P").c_str(), 1, &ret) == DotNetFailed &&
                 out == nullptr && ret == nullptr;
    inv->DotNetAssembly_GetErrorText(1, &text);
    inv->DotNetObject_GetClassName(2, &text);
    inv->DotNetAssembly_Destroy(1);
    inv->UnLoad();
    return fails && text == sentinel ? kAsExpected : kWorkedWhenItShouldFail;
}

struct ChildRun {
    std::string how;  // "exit N" or "signal N"
    std::string standardError;
};

// In a child: name set to value (or unset when value is null), then
// UseTheInvoker(taken); its answer, or kEnvironmentChanged when afterwards
// MONO_THREADS_SUSPEND is not what it was before.
enum { kEnvironmentChanged = 12 };
int UseTheInvokerAndLookAtTheEnvironment(bool taken) {
    const char* before = getenv("MONO_THREADS_SUSPEND");
    std::string was = before ? before : "<unset>";
    int answer = UseTheInvoker(taken);
    const char* after = getenv("MONO_THREADS_SUSPEND");
    if (answer == kAsExpected && was != (after ? after : "<unset>")) return kEnvironmentChanged;
    return answer;
}

ChildRun InAChild(const char* name, const char* value, bool taken) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {"no pipe", ""};
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDERR_FILENO);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
        _exit(UseTheInvokerAndLookAtTheEnvironment(taken));
    }
    close(pipeEnds[1]);
    ChildRun run;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) run.standardError.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.how = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                : "signal " + std::to_string(WTERMSIG(status));
    return run;
}

int Lines(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

struct Setting {
    const char* name;
    const char* value;
    bool taken;  // whether the runtime starts under it
};

TEST(RuntimeSettings, ASettingTheRuntimeCannotTakeLeavesAFailingInvokerAndOneLine) {
    // The collector's protocol file goes to a scratch directory of the test's own.
    char scratch[] = "/tmp/dni-settings-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string protocol = "binary-protocol=" + std::string(scratch) + "/protocol";
    const Setting settings[] = {
        {"MONO_THREADS_SUSPEND", "", false},
        {"MONO_THREADS_SUSPEND", "Coop", false},
        {"MONO_THREADS_SUSPEND", " coop", false},
        {"MONO_THREADS_SUSPEND", "full-coop", false},
        {"MONO_THREADS_SUSPEND", "coop", true},
        {"MONO_THREADS_SUSPEND", "hybrid", true},
        {"MONO_THREADS_SUSPEND", "preemptive", true},
        // The legacy switches are taken whatever their value.
        {"MONO_ENABLE_COOP_SUSPEND", "", true},
        {"MONO_ENABLE_HYBRID_SUSPEND", "0", true},
        {"MONO_DEBUG", "no-such-option", false},
        {"MONO_DEBUG", "casts, explicit-null-checks", false},
        {"MONO_DEBUG", "casts,,explicit-null-checks,", true},
        {"MONO_GC_DEBUG", "binary-protocol=/no-such-directory/protocol:4096", false},
        {"MONO_GC_DEBUG", protocol.c_str(), true},
    };
    for (const Setting& s : settings) {
        const std::string what = std::string(s.name) + "='" + s.value + "'";
        ChildRun run = InAChild(s.name, s.value, s.taken);
        EXPECT_EQ(run.how, "exit 0") << what << ": " << run.standardError;
        if (s.taken) {
            EXPECT_EQ(run.standardError.find("dotnetinvoker:"), std::string::npos) << what << ": " << run.standardError;
        } else {
            EXPECT_EQ(Lines(run.standardError), 1) << what << ": " << run.standardError;
            EXPECT_EQ(run.standardError.rfind("dotnetinvoker: ", 0), 0u) << what << ": " << run.standardError;
            EXPECT_NE(run.standardError.find(s.name), std::string::npos) << what << ": " << run.standardError;
        }
    }
    std::filesystem::remove_all(scratch);
}

// The library starts the runtime under preemptive suspend when the host chose
// no policy, setting the variable for the start-up only; a policy the host
// chose, also through the older switches, stays as it is.
TEST(RuntimeSettings, TheSuspendPolicyTheHostChoseOrNoneStaysInTheEnvironment) {
    const Setting settings[] = {
        {"MONO_THREADS_SUSPEND", nullptr, true},
        {"MONO_THREADS_SUSPEND", "hybrid", true},
        {"MONO_ENABLE_COOP_SUSPEND", "1", true},
    };
    for (const Setting& s : settings) {
        const std::string what = std::string(s.name) + "=" + (s.value ? "'" + std::string(s.value) + "'" : "<unset>");
        ChildRun run = InAChild(s.name, s.value, s.taken);
        EXPECT_EQ(run.how, "exit 0") << what << ": " << run.standardError;
    }
}

}  // namespace
