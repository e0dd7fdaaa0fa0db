// The library as a guest in the host's process: date-time texts that do not
// depend on the user's locale, the host's signal handlers, working directory,
// user and environment left as the host set them.
//
// Every check changes process state or needs a runtime started under a given
// environment, so each runs in a fresh child: this binary again, limited to
// one GuestChild test. The parent judges the exit status together with a line
// the child prints, since a runtime crash can end a process with status 0.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "dotnetinvoker/QelValue.h"

extern char** environ;

using namespace dni_test;
using namespace DotNetFrameworkInvokerNS;
using DotNetNS::CQelArgumentList;
using DotNetNS::CQelValue;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;
namespace fs = std::filesystem;

namespace {

// Names the GuestChild test a child process is to run; the parent sets it.
constexpr const char* kChildVariable = "DNI_GUEST_CHILD";
// What a child is told about its case, one variable each.
constexpr const char* kCaseVariable = "DNI_GUEST_CASE";
constexpr const char* kCultureVariable = "DNI_GUEST_CULTURE";

const char* kDates = "GuestFixtures.Dates";

// ---- Parent side ------------------------------------------------------------

struct ChildRun {
    std::string test;                                       // a GuestChild test name
    std::map<std::string, std::optional<std::string>> env;  // set, or unset when empty
    bool forwardPlainPath = false;                          // hand on --no-fast-path
    std::string workingDirectory;                           // "" keeps the parent's
    bool asNobody = false;
};

struct ChildOutcome {
    int status = -1;  // as waitpid gives it
    std::string output;
    bool timedOut = false;

    bool ExitedZero() const { return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    bool Has(const std::string& line) const { return output.find(line + "\n") != std::string::npos; }
    std::string Describe() const {
        std::string how = timedOut              ? "timed out"
                          : WIFEXITED(status)   ? "exited " + std::to_string(WEXITSTATUS(status))
                          : WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                                : "ended oddly";
        return how + "; output:\n" + output;
    }
};

bool ParentRunsPlainPath() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0'))
        if (arg == "--no-fast-path") return true;
    return false;
}

std::string ThisExecutable() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    buf[n] = '\0';
    return buf;
}

// Starts this binary again on one GuestChild test and collects what it
// printed on both streams. Everything the child needs is built before fork,
// so that between fork and exec only async-signal-safe calls are made.
ChildOutcome RunChild(const ChildRun& run) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : run.env) {
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    env[kChildVariable] = run.test;

    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string exe = ThisExecutable();
    std::vector<std::string> args = {exe, "--gtest_filter=GuestChild." + run.test};
    if (run.forwardPlainPath && ParentRunsPlainPath()) args.push_back("--no-fast-path");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    ChildOutcome outcome;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        outcome.output = "pipe failed";
        return outcome;
    }
    const char* cwd = run.workingDirectory.empty() ? nullptr : run.workingDirectory.c_str();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        if (cwd && chdir(cwd) != 0) _exit(120);
        if (run.asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(121);
        execve(argv[0], argv.data(), envp.data());
        _exit(122);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        outcome.output = "fork failed";
        return outcome;
    }
    // A child that hangs (a deadlocked runtime) must not hang the suite.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            outcome.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        outcome.output.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    waitpid(pid, &outcome.status, 0);
    return outcome;
}

// ---- Child side -------------------------------------------------------------

bool InChild(const char* test) {
    const char* name = getenv(kChildVariable);
    return name && std::strcmp(name, test) == 0;
}

#define CHILD_ONLY(test) \
    if (!InChild(test)) GTEST_SKIP() << "runs in a child process started by the HostGuest tests"

std::string Case() {
    const char* c = getenv(kCaseVariable);
    return c ? c : "";
}

// A line the parent looks for; written unbuffered, since a child may end
// in a signal handler or a crash right after.
void Say(const std::string& line) {
    std::string text = line + "\n";
    ssize_t ignored = write(1, text.data(), text.size());
    (void)ignored;
}

CQelValue* DateTimeValue(const char* text, int32_t isRef = 0) {
    auto* v = new CQelValue();
    v->InitWithDateTime(U(text).c_str(), isRef);
    return v;
}

std::string DateTimeText(IQelValue* v) {
    if (!v) return "<no value>";
    const QelChar* text = nullptr;
    if (!v->GetDateTime(&text)) return "<type " + std::to_string(v->GetQelType()) + ">";
    return Text(text);
}

std::vector<std::string> DateTimeTexts(IQelValue* v) {
    std::vector<std::string> out;
    const std::vector<QelString>* texts = nullptr;
    if (v && v->GetArrayDimensional() == 1 && v->GetDateTimeOneDimensionalArray(&texts)) {
        for (const auto& t : *texts) out.push_back(Text(t));
    } else if (v && v->GetArrayDimensional() == 2) {
        uint32_t rows = 0, cols = 0;
        if (v->GetDateTimeTwoDimensionalArray(&texts, rows, cols))
            for (const auto& t : *texts) out.push_back(Text(t));
    }
    return out;
}

// An instance of the fixture class, loaded in the given domain mode.
uint64_t NewDates(int domainMode) {
    IDotNetFrameworkInvoker* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("GuestTarget.dll")).c_str(), domainMode),
              DotNetSuccess)
        << AssemblyError(a);
    uint64_t o = inv->DotNetObject_Create();
    CQelArgumentList none;
    EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, U(kDates).c_str(), o, &none), DotNetSuccess) << AssemblyError(a);
    return o;
}

struct Call {
    EnumDotNetErrorCode code = DotNetFailed;
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
};

// The host list is the call's to keep; what comes back belongs to the proxy.
Call Invoke(uint64_t o, const char* method, CQelArgumentList& args) {
    Call c;
    c.code = Invoker()->DotNetObject_InvokeMethod(o, U(method).c_str(), &args, &c.out, &c.ret);
    return c;
}

Call Invoke(uint64_t o, const char* method) {
    CQelArgumentList none;
    return Invoke(o, method, none);
}

std::string CultureName(uint64_t o) {
    Call c = Invoke(o, "CultureName");
    const QelChar* text = nullptr;
    if (c.code != DotNetSuccess || !c.ret || !c.ret->GetString(&text)) return "<failed: " + ObjectError(o) + ">";
    return Text(text);
}

// ---- Date-times under the host's locale ----------------------------------------

// The runtime takes its culture from LANG and LC_ALL at start-up, without
// the C library's locale files; the child checks that it really runs under
// the culture it was given before it checks the texts.
TEST(GuestChild, DateTimeTexts) {
    CHILD_ONLY("DateTimeTexts");
    uint64_t o = NewDates(0);
    const char* culture = getenv(kCultureVariable);
    ASSERT_EQ(CultureName(o), culture ? culture : "");

    {
        SCOPED_TRACE("a by-value argument the method leaves alone");
        CQelArgumentList args;
        args.AddArgument(DateTimeValue("2024-06-05 05:06:07"));
        Call c = Invoke(o, "Ignore", args);
        ASSERT_EQ(c.code, DotNetSuccess) << ObjectError(o);
        ASSERT_NE(c.out, nullptr);
        EXPECT_EQ(DateTimeText(c.out->GetArgument(0)), "2024-06-05 05:06:07");
    }
    {
        SCOPED_TRACE("a by-reference argument the method changes");
        CQelArgumentList args;
        args.AddArgument(DateTimeValue("2024-12-31 23:59:59", 1));
        Call c = Invoke(o, "NextDay", args);
        ASSERT_EQ(c.code, DotNetSuccess) << ObjectError(o);
        ASSERT_NE(c.out, nullptr);
        EXPECT_EQ(DateTimeText(c.out->GetArgument(0)), "2025-01-02 00:00:00");
    }
    {
        SCOPED_TRACE("return values at both ends of the range");
        Call first = Invoke(o, "Earliest");
        ASSERT_EQ(first.code, DotNetSuccess) << ObjectError(o);
        EXPECT_EQ(DateTimeText(first.ret), "0001-01-01 00:00:00");
        Call last = Invoke(o, "Latest");
        ASSERT_EQ(last.code, DotNetSuccess) << ObjectError(o);
        EXPECT_EQ(DateTimeText(last.ret), "9999-12-31 23:59:59");
    }
    {
        SCOPED_TRACE("arrays of plain and nullable elements, one and two dimensions");
        Call ends = Invoke(o, "Ends");
        ASSERT_EQ(ends.code, DotNetSuccess) << ObjectError(o);
        EXPECT_EQ(DateTimeTexts(ends.ret),
                  (std::vector<std::string>{"0001-01-01 00:00:00", "2024-02-29 23:59:59", "9999-12-31 23:59:59"}));

        CQelArgumentList args;
        auto* days = new CQelValue();
        days->InitWithDateTimeOneDimensionalArray({U("2024-06-05 22:30:00"), U(""), U("9999-12-31 22:00:00")}, 0);
        days->SetElementNullFlags({0, 1, 0});
        args.AddArgument(days);
        Call later = Invoke(o, "Later", args);
        ASSERT_EQ(later.code, DotNetSuccess) << ObjectError(o);
        EXPECT_EQ(DateTimeTexts(later.ret),
                  (std::vector<std::string>{"2024-06-05 23:30:00", "", "9999-12-31 23:00:00"}));
        ASSERT_NE(later.out, nullptr);
        EXPECT_EQ(DateTimeTexts(later.out->GetArgument(0)),
                  (std::vector<std::string>{"2024-06-05 22:30:00", "", "9999-12-31 22:00:00"}));

        Call grid = Invoke(o, "Grid");
        ASSERT_EQ(grid.code, DotNetSuccess) << ObjectError(o);
        EXPECT_EQ(DateTimeTexts(grid.ret), (std::vector<std::string>{"2001-02-03 04:05:06", "9999-12-31 23:59:59"}));
    }
    {
        SCOPED_TRACE("a property written and read back");
        IQelValue* got = nullptr;
        ASSERT_EQ(Invoker()->DotNetObject_GetProperty(o, U("When").c_str(), &got), DotNetSuccess) << ObjectError(o);
        EXPECT_EQ(DateTimeText(got), "2024-06-05 05:06:07");
        std::unique_ptr<CQelValue> when(DateTimeValue("2000-02-29 12:00:00"));
        ASSERT_EQ(Invoker()->DotNetObject_SetProperty(o, U("When").c_str(), when.get()), DotNetSuccess)
            << ObjectError(o);
        ASSERT_EQ(Invoker()->DotNetObject_GetProperty(o, U("When").c_str(), &got), DotNetSuccess) << ObjectError(o);
        EXPECT_EQ(DateTimeText(got), "2000-02-29 12:00:00");
    }
    {
        SCOPED_TRACE("decimal text keeps its invariant form");
        Call price = Invoke(o, "Price");
        ASSERT_EQ(price.code, DotNetSuccess) << ObjectError(o);
        const QelChar* text = nullptr;
        ASSERT_TRUE(price.ret && price.ret->GetDecimal(&text));
        EXPECT_EQ(Text(text), "-1234.50");
    }
    if (!HasFailure()) Say("date-times crossed unchanged under " + std::string(culture ? culture : ""));
}

TEST(HostGuest, DateTimeTextsDoNotDependOnTheHostsLocale) {
    struct Locale {
        const char* name;
        const char* culture;  // what the runtime makes of it
    };
    // A non-Gregorian calendar (Buddhist, Umm al-Qura), a '.' time separator,
    // a ',' decimal separator, and the plain C locale.
    const Locale locales[] = {{"th_TH.UTF-8", "th-TH"},
                              {"fi_FI.UTF-8", "fi-FI"},
                              {"ar_SA.UTF-8", "ar-SA"},
                              {"de_DE.UTF-8", "de-DE"},
                              {"C", ""}};
    for (const Locale& l : locales) {
        SCOPED_TRACE(l.name);
        ChildRun run;
        run.test = "DateTimeTexts";
        run.env = {{"LANG", l.name}, {"LC_ALL", l.name}, {kCultureVariable, l.culture}};
        run.forwardPlainPath = true;
        ChildOutcome c = RunChild(run);
        EXPECT_TRUE(c.ExitedZero() && c.Has("date-times crossed unchanged under " + std::string(l.culture)))
            << c.Describe();
    }
}

// ---- Signals ----------------------------------------------------------------------

void ReportHostSignal(int signal, siginfo_t*, void*) {
    char line[64];
    int n = std::snprintf(line, sizeof line, "host handler got signal %d\n", signal);
    ssize_t ignored = write(1, line, static_cast<size_t>(n));
    (void)ignored;
    _exit(0);
}

struct Fault {
    const char* name;
    int signal;
};
const Fault kFaults[] = {{"raised SIGSEGV", SIGSEGV}, {"null write", SIGSEGV},     {"raised SIGBUS", SIGBUS},
                         {"raised SIGFPE", SIGFPE},   {"raised SIGABRT", SIGABRT}, {"raised SIGILL", SIGILL},
                         {"raised SIGPIPE", SIGPIPE}};

// The host installs its handler before the library starts the runtime; a
// fault in host code afterwards reaches it, while a null reference inside
// managed code still becomes the runtime's exception.
TEST(GuestChild, HostFault) {
    CHILD_ONLY("HostFault");
    const Fault* fault = nullptr;
    for (const Fault& f : kFaults)
        if (Case() == f.name) fault = &f;
    ASSERT_NE(fault, nullptr) << "unknown fault " << Case();

    struct sigaction host {};
    host.sa_sigaction = ReportHostSignal;
    host.sa_flags = SA_SIGINFO;
    sigemptyset(&host.sa_mask);
    ASSERT_EQ(sigaction(fault->signal, &host, nullptr), 0);

    uint64_t o = NewDates(0);
    Call managed = Invoke(o, "NullLength");
    ASSERT_EQ(managed.code, DotNetNullReference) << ObjectError(o);
    Say("managed null reference became a result code");
    std::fflush(nullptr);

    if (std::strcmp(fault->name, "null write") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else {
        raise(fault->signal);
    }
    Say("the fault did not reach the host's handler");
}

TEST(HostGuest, FaultsInHostCodeReachTheHostsHandlers) {
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.name);
        ChildRun run;
        run.test = "HostFault";
        run.env = {{kCaseVariable, f.name}};
        ChildOutcome c = RunChild(run);
        EXPECT_TRUE(c.ExitedZero() && c.Has("managed null reference became a result code") &&
                    c.Has("host handler got signal " + std::to_string(f.signal)))
            << c.Describe();
    }
}

volatile sig_atomic_t g_hostSignals[NSIG];
void CountHostSignal(int signal) { g_hostSignals[signal] = g_hostSignals[signal] + 1; }

// Signals the runtime has no use for stay with the host: its handlers are
// neither replaced nor wrapped, and the C library's locale is not touched.
TEST(GuestChild, HostHandlersAndLocale) {
    CHILD_ONLY("HostHandlersAndLocale");
    const int signals[] = {SIGINT, SIGTERM, SIGCHLD, SIGHUP, SIGUSR1};
    for (int s : signals) {
        struct sigaction host {};
        host.sa_handler = CountHostSignal;
        sigemptyset(&host.sa_mask);
        ASSERT_EQ(sigaction(s, &host, nullptr), 0);
    }
    std::string localeBefore = setlocale(LC_ALL, nullptr);

    uint64_t o = NewDates(1);
    EXPECT_EQ(DateTimeText(Invoke(o, "Latest").ret), "9999-12-31 23:59:59") << ObjectError(o);

    for (int s : signals) {
        SCOPED_TRACE(strsignal(s));
        struct sigaction now {};
        ASSERT_EQ(sigaction(s, nullptr, &now), 0);
        EXPECT_EQ(reinterpret_cast<void*>(now.sa_handler), reinterpret_cast<void*>(&CountHostSignal));
        raise(s);
        EXPECT_EQ(g_hostSignals[s], 1);
    }
    EXPECT_EQ(setlocale(LC_ALL, nullptr), localeBefore);
    if (!HasFailure()) Say("host handlers and locale kept");
}

TEST(HostGuest, HostsOwnSignalHandlersAndLocaleStayInPlace) {
    ChildRun run;
    run.test = "HostHandlersAndLocale";
    run.env = {{"LANG", "C.UTF-8"}, {"LC_ALL", std::nullopt}};
    ChildOutcome c = RunChild(run);
    EXPECT_TRUE(c.ExitedZero() && c.Has("host handlers and locale kept")) << c.Describe();
}

// ---- Crash reports -------------------------------------------------------------------

// A host without handlers of its own that crashes after the runtime started:
// the runtime reports the crash on the console, but leaves no file behind.
TEST(GuestChild, HostCrash) {
    CHILD_ONLY("HostCrash");
    uint64_t o = NewDates(0);
    ASSERT_EQ(DateTimeText(Invoke(o, "Latest").ret), "9999-12-31 23:59:59") << ObjectError(o);
    Say("runtime started; crashing now");
    std::fflush(nullptr);
    if (Case() == "abort") {
        abort();
    } else {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    Say("still running after the crash");
}

TEST(HostGuest, CrashesWriteNoReportIntoTheWorkingDirectory) {
    for (const char* how : {"abort", "null write"}) {
        SCOPED_TRACE(how);
        fs::path dir = fs::temp_directory_path() /
                       ("dni-guest-crash-" + std::to_string(getpid()) + "-" + std::string(how).substr(0, 4));
        fs::create_directories(dir);
        ChildRun run;
        run.test = "HostCrash";
        // The host said nothing about crash reports.
        run.env = {{kCaseVariable, how}, {"MONO_CRASH_NOFILE", std::nullopt}};
        run.workingDirectory = dir.string();
        ChildOutcome c = RunChild(run);
        EXPECT_TRUE(c.Has("runtime started; crashing now")) << c.Describe();
        EXPECT_FALSE(c.Has("still running after the crash")) << c.Describe();
        EXPECT_FALSE(c.ExitedZero()) << c.Describe();
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << "left in the working directory: " << testing::PrintToString(left);
        fs::remove_all(dir);
    }
}

// ---- Working directory, HOME, user --------------------------------------------------

constexpr const char* kAnotherUser = "another user in a directory it cannot write";

// Both domain modes work. The isolated domain is based on the working
// directory; when the host has deleted it the domain cannot be had, and a
// load that asks for it fails with a text saying so.
TEST(GuestChild, UnusualEnvironment) {
    CHILD_ONLY("UnusualEnvironment");
    const bool deleted = Case() == "deleted working directory";
    if (deleted) {
        fs::path dir = fs::temp_directory_path() / ("dni-guest-gone-" + std::to_string(getpid()));
        fs::create_directories(dir);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        fs::remove(dir);
        char buf[PATH_MAX];
        ASSERT_EQ(getcwd(buf, sizeof buf), nullptr) << "the working directory is still there";
    }
    if (Case() == "no HOME") {
        ASSERT_EQ(getenv("HOME"), nullptr);
    }
    if (Case() == kAnotherUser) {
        ASSERT_NE(geteuid(), 0u) << "still root";
    }
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "isolated domain" : "current domain");
        if (mode && deleted) {
            // The isolated domain takes its base from the working directory:
            // without one, a load that asks for the domain says so.
            IDotNetFrameworkInvoker* inv = Invoker();
            uint64_t a = inv->DotNetAssembly_Create();
            EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("GuestTarget.dll")).c_str(), mode),
                      DotNetAssemblyLoadFailed);
            EXPECT_EQ(AssemblyError(a).rfind("The isolated domain \"CustomDomain\" could not be created", 0), 0u)
                << AssemblyError(a);
            continue;
        }
        uint64_t o = NewDates(mode);
        Call name = Invoke(o, "DomainName");
        const QelChar* domain = nullptr;
        ASSERT_TRUE(name.code == DotNetSuccess && name.ret && name.ret->GetString(&domain)) << ObjectError(o);
        if (mode) {
            EXPECT_EQ(Text(domain), "CustomDomain");
        }
        Call c = Invoke(o, "Latest");
        EXPECT_EQ(c.code, DotNetSuccess) << ObjectError(o);
        EXPECT_EQ(DateTimeText(c.ret), "9999-12-31 23:59:59");
    }
    if (!HasFailure()) Say("the library works with " + Case());
}

// Whether a user other than the owner may open the file: every folder on
// the way must let others through.
bool OthersCanReach(const std::string& file) {
    fs::path p = fs::absolute(file);
    struct stat st {};
    if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IROTH)) return false;
    for (p = p.parent_path(); !p.empty(); p = p.parent_path()) {
        if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
        if (p == p.root_path()) break;
    }
    return true;
}

TEST(HostGuest, WorksWithoutTheUsualWorkingDirectoryHomeOrUser) {
    fs::path locked = fs::temp_directory_path() / ("dni-guest-locked-" + std::to_string(getpid()));
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    struct Row {
        const char* name;
        std::map<std::string, std::optional<std::string>> env;
        std::string workingDirectory;
        bool asNobody;
    };
    std::vector<Row> rows = {
        {"deleted working directory", {}, "", false},
        {"no HOME", {{"HOME", std::nullopt}}, "", false},
    };
    if (geteuid() != 0)
        std::printf("not root: the run as another user is left out; this run is already unprivileged\n");
    else if (!OthersCanReach(ThisExecutable()) || !OthersCanReach(FixturePath("GuestTarget.dll")))
        // A build under a private folder (mktemp -d makes them 0700) cannot
        // be run by another user at all; that says nothing of the library.
        std::printf("the build folder is private: the run as another user is left out\n");
    else
        rows.push_back({kAnotherUser, {{"HOME", "/nonexistent"}}, locked.string(), true});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ChildRun run;
        run.test = "UnusualEnvironment";
        run.env = r.env;
        run.env[kCaseVariable] = r.name;
        run.workingDirectory = r.workingDirectory;
        run.asNobody = r.asNobody;
        ChildOutcome c = RunChild(run);
        EXPECT_TRUE(c.ExitedZero() && c.Has("the library works with " + std::string(r.name))) << c.Describe();
    }
    fs::remove_all(locked);
}

// ---- The host's MONO_* settings ----------------------------------------------------

std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    return env;
}

TEST(GuestChild, HostSettings) {
    CHILD_ONLY("HostSettings");
    std::map<std::string, std::string> before = Environment();
    uint64_t o = NewDates(1);
    EXPECT_EQ(DateTimeText(Invoke(o, "Latest").ret), "9999-12-31 23:59:59") << ObjectError(o);
    std::map<std::string, std::string> after = Environment();
    for (const auto& [name, value] : after) {
        auto was = before.find(name);
        if (was == before.end())
            ADD_FAILURE() << "added " << name << "=" << value;
        else if (was->second != value)
            ADD_FAILURE() << name << " changed from " << was->second << " to " << value;
    }
    for (const auto& [name, value] : before)
        if (!after.count(name)) ADD_FAILURE() << "removed " << name;
    if (!HasFailure()) Say("the host's environment is unchanged");
}

TEST(HostGuest, HostsMonoSettingsAreLeftAsTheyAre) {
    ChildRun run;
    run.test = "HostSettings";
    run.env = {{"MONO_CRASH_NOFILE", "host-choice"},
               {"MONO_THREADS_SUSPEND", "preemptive"},
               {"MONO_DEBUG", "no-gdb-backtrace"},
               {"MONO_GC_PARAMS", "nursery-size=8m"}};
    ChildOutcome c = RunChild(run);
    EXPECT_TRUE(c.ExitedZero() && c.Has("the host's environment is unchanged")) << c.Describe();
}

}  // namespace
