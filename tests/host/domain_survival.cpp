// Faults of the isolated domain that have ended the whole process: sqlca
// values whose objects live in one domain and are used from the other (the
// unload that follows them, values that cross between the domains, values the
// host keeps after their domain went), and a platform class whose finalizer
// throws. Each scenario runs in a child process of this binary (one of the
// DISABLED_ tests below), and the parent checks the child's exit status, its
// test summary and the line it prints last.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "domain_support.h"

using namespace domain_test;

namespace {

const char* kConnections = "DomainSqlca.Connections";

std::string SqlcaPath() { return FixturePath("DomainSqlca.dll"); }

// ---- The child side --------------------------------------------------------

void Survived(const char* scenario) {
    std::printf("child survived: %s\n", scenario);
    std::fflush(stdout);
}

// The sqlca value a method returns, copied into a host value of the test's own
// (the proxy's copy goes with its next call).
std::unique_ptr<CQelValue> Sqlca(uint64_t o, const char* method, const std::string& name) {
    CQelArgumentList args;
    args.AddArgument(String(name));
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    auto copy = std::make_unique<CQelValue>();
    int rc = Invoker()->DotNetObject_InvokeMethod(o, U(method).c_str(), &args, &out, &ret);
    EXPECT_EQ(rc, DotNetSuccess) << method << ": " << ObjectError(o);
    VARIANT* stored = nullptr;
    if (rc == DotNetSuccess && ret && ret->GetSQLCA(&stored) && stored) copy->InitWithSQLCA(*stored);
    EXPECT_EQ(copy->GetQelType(), DotNetNS::QelType_SQLCA) << method;
    return copy;
}

// A method called with one sqlca argument: its text, or "<code N>".
std::string CallWith(uint64_t o, const char* method, const CQelValue& sqlca) {
    VARIANT* stored = nullptr;
    auto* arg = new CQelValue();
    if (const_cast<CQelValue&>(sqlca).GetSQLCA(&stored) && stored) arg->InitWithSQLCA(*stored);
    CQelArgumentList args;
    args.AddArgument(arg);
    return CallText(o, method, &args);
}

int SetConnection(uint64_t o, const CQelValue& sqlca) {
    return Invoker()->DotNetObject_SetProperty(o, U("Connection").c_str(), const_cast<CQelValue*>(&sqlca));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Assembly and object handle of the fixture's Connections in the given mode.
struct Connections {
    uint64_t a;
    uint64_t o;
    explicit Connections(int mode) : a(LoadedAssembly(mode, SqlcaPath())), o(NewInstance(a, kConnections)) {}
    ~Connections() {
        Invoker()->DotNetObject_Destroy(o);
        Invoker()->DotNetAssembly_Destroy(a);
    }
};

TEST(Child, DISABLED_UnloadAfterIsolatedMethodsGaveSqlcaValues) {
    auto* inv = Invoker();
    {
        Connections isolated(kIsolated);
        ASSERT_EQ(CallText(isolated.o, "DomainName"), "CustomDomain");
        // Every kind, and one result replaced by the next: the host keeps no copy.
        for (const char* method : {"Open", "OpenCopied", "OpenPinned", "Open"}) Sqlca(isolated.o, method, "c1");
    }
    inv->UnLoad();
    std::printf("unloaded\n");

    // The next domain works as the first did, and unloads as well.
    {
        Connections isolated(kIsolated);
        EXPECT_EQ(CallText(isolated.o, "DomainName"), "CustomDomain");
        auto kept = Sqlca(isolated.o, "Open", "c2");
        EXPECT_EQ(CallWith(isolated.o, "Describe", *kept), "c2 in CustomDomain seen from CustomDomain");
    }
    inv->UnLoad();
    Survived("unload");
}

TEST(Child, DISABLED_ValuesKeptFromAnUnloadedDomainFailTheCallsTheyArePassedTo) {
    auto* inv = Invoker();
    Connections current(kCurrent);
    std::vector<std::unique_ptr<CQelValue>> kept;
    {
        Connections isolated(kIsolated);
        for (const char* method : {"Open", "OpenCopied", "OpenPinned"}) kept.push_back(Sqlca(isolated.o, method, "c1"));
        inv->UnLoad();
        // Handles of the unloaded domain are destroyed only now.
    }
    for (const auto& value : kept) {
        EXPECT_EQ(CallWith(current.o, "Keep", *value), "<code -10>");
        EXPECT_TRUE(Contains(ObjectError(current.o), "application domain that has been unloaded"))
            << ObjectError(current.o);
        EXPECT_EQ(SetConnection(current.o, *value), DotNetPropertyFailed);
        EXPECT_TRUE(Contains(ObjectError(current.o), "application domain that has been unloaded"))
            << ObjectError(current.o);
    }
    EXPECT_EQ(CallText(current.o, "KeptName"), "nothing");
    // Nor in a new isolated domain, which the runtime may give the old one's id.
    {
        Connections fresh(kIsolated);
        EXPECT_EQ(CallWith(fresh.o, "Describe", *kept[0]), "<code -10>");
        EXPECT_TRUE(Contains(ObjectError(fresh.o), "application domain that has been unloaded"))
            << ObjectError(fresh.o);
    }
    kept.clear();  // the host's last references go after the domain
    EXPECT_NE(CallText(current.o, "DomainName"), "CustomDomain");
    EXPECT_EQ(CallText(current.o, "DomainName").rfind("<code", 0), std::string::npos);
    Survived("kept values");
}

struct Crossing {
    int madeIn;
    const char* open;
    int passedTo;
    const char* describe;
    const char* expected;  // $ stands for the current domain's name
};

std::string WithCurrentName(std::string text, const std::string& current) {
    for (size_t at; (at = text.find('$')) != std::string::npos;) text.replace(at, 1, current);
    return text;
}

TEST(Child, DISABLED_ValuesCrossDomainsByRemotingOrNotAtAll) {
    auto* inv = Invoker();
    Connections current(kCurrent);
    Connections isolated(kIsolated);
    const std::string currentName = CallText(current.o, "DomainName");
    ASSERT_NE(currentName, "CustomDomain");
    auto in = [&](int mode) { return mode == kCurrent ? current.o : isolated.o; };

    const Crossing cases[] = {
        // By reference: the object stays in its domain and is called there.
        {kIsolated, "Open", kCurrent, "Describe", "c1 in CustomDomain seen from $"},
        {kCurrent, "Open", kIsolated, "Describe", "c1 in $ seen from CustomDomain"},
        // As a copy, made in the object's domain.
        {kIsolated, "OpenCopied", kCurrent, "DescribeCopied", "c1 made in CustomDomain seen from $"},
        {kCurrent, "OpenCopied", kIsolated, "DescribeCopied", "c1 made in $ seen from CustomDomain"},
        // Not at all.
        {kIsolated, "OpenPinned", kCurrent, "DescribePinned", "<code -10>"},
        {kCurrent, "OpenPinned", kIsolated, "DescribePinned", "<code -10>"},
        // Within one domain every kind is the object itself.
        {kIsolated, "Open", kIsolated, "Describe", "c1 in CustomDomain seen from CustomDomain"},
        {kIsolated, "OpenPinned", kIsolated, "DescribePinned", "c1 seen from CustomDomain"},
        {kCurrent, "OpenPinned", kCurrent, "DescribePinned", "c1 seen from $"},
    };
    for (const Crossing& c : cases) {
        SCOPED_TRACE(std::string(c.open) + " -> " + c.describe +
                     (c.madeIn == kIsolated ? " from isolated" : " from current"));
        auto value = Sqlca(in(c.madeIn), c.open, "c1");
        uint64_t taker = in(c.passedTo);
        EXPECT_EQ(CallWith(taker, c.describe, *value), WithCurrentName(c.expected, currentName));
        if (std::string(c.expected) == "<code -10>") {
            EXPECT_TRUE(Contains(ObjectError(taker), "belongs to another application domain")) << ObjectError(taker);
            EXPECT_TRUE(Contains(ObjectError(taker), "neither a MarshalByRefObject nor serializable"))
                << ObjectError(taker);
        }
    }

    // What a current-domain method keeps of an isolated object goes with the
    // object's domain, instead of outliving it.
    auto connection = Sqlca(isolated.o, "Open", "kept");
    EXPECT_EQ(CallWith(current.o, "Keep", *connection), "<not a string>");  // a void method
    EXPECT_EQ(CallText(current.o, "KeptName"), "kept");
    inv->UnLoad();
    EXPECT_EQ(CallText(current.o, "KeptName"), "<code -10>");
    EXPECT_NE(ObjectError(current.o), "<null>");
    EXPECT_EQ(CallText(current.o, "DomainName"), currentName);
    Survived("crossing");
}

// SafeNCryptKeyHandle of this runtime raises NotImplementedException from
// its finalizer, on the runtime's finalizer thread.
TEST(Child, DISABLED_ThrowingFinalizerOfAPlatformClass) {
    auto* inv = Invoker();
    {
        Connections unused(kIsolated);  // the domain exists before System.Core is loaded into it
        uint64_t a = LoadedAssembly(kIsolated, MonoAssemblyPath("System.Core.dll"));
        uint64_t o = NewInstance(a, "Microsoft.Win32.SafeHandles.SafeNCryptKeyHandle");
        IQelValue* ret = nullptr;
        EXPECT_EQ(inv->DotNetObject_GetProperty(o, U("IsClosed").c_str(), &ret), DotNetSuccess) << ObjectError(o);
        EXPECT_EQ(inv->DotNetObject_GetProperty(o, U("IsInvalid").c_str(), &ret), DotNetPropertyFailed);
        EXPECT_EQ(ObjectError(o), "The method or operation is not implemented.");
        inv->DotNetObject_Destroy(o);
        inv->DotNetAssembly_Destroy(a);
    }
    CallManaged("ManagedTests.DomainChecks", "CollectGarbage");
    std::printf("collected\n");
    inv->UnLoad();
    CallManaged("ManagedTests.DomainChecks", "CollectGarbage");
    std::printf("unloaded\n");

    // The library works on, in both domains.
    Connections current(kCurrent);
    Connections isolated(kIsolated);
    EXPECT_EQ(CallText(isolated.o, "DomainName"), "CustomDomain");
    EXPECT_NE(CallText(current.o, "DomainName").rfind("<code", 0), 0u);
    Survived("finalizer");
}

// ---- The parent side -------------------------------------------------------

// This binary's own arguments other than GoogleTest's (--no-fast-path).
std::vector<std::string> ExtraArguments() {
    std::ifstream f("/proc/self/cmdline");
    std::vector<std::string> args;
    std::string arg;
    bool first = true;
    while (std::getline(f, arg, '\0')) {
        if (!first && arg.rfind("--gtest_", 0) != 0) args.push_back(arg);
        first = false;
    }
    return args;
}

struct ChildRun {
    int status = -1;
    std::string output;
};

ChildRun RunChild(const std::string& test) {
    ChildRun run;
    char outName[] = "/tmp/domain_survival_XXXXXX";
    int fd = mkstemp(outName);
    if (fd < 0) return run;
    std::vector<std::string> args{"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=" + test};
    for (const auto& a : ExtraArguments()) args.push_back(a);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fd);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream f(outName);
    std::stringstream s;
    s << f.rdbuf();
    run.output = s.str();
    unlink(outName);
    return run;
}

// The child must end normally, pass its test and print its closing line: a
// runtime crash has been seen to end a process with status 0.
void ExpectChildSurvives(const std::string& test, const std::string& scenario) {
    ChildRun run = RunChild("Child.DISABLED_" + test);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "child survived: " + scenario + "\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "[  PASSED  ] 1 test.")) << run.output;
    EXPECT_FALSE(Contains(run.output, "[  FAILED  ]")) << run.output;
}

TEST(SqlcaAcrossDomains, UnloadAfterIsolatedMethodsGaveSqlcaValues) {
    ExpectChildSurvives("UnloadAfterIsolatedMethodsGaveSqlcaValues", "unload");
}

TEST(SqlcaAcrossDomains, ValuesKeptFromAnUnloadedDomainFailTheCallsTheyArePassedTo) {
    ExpectChildSurvives("ValuesKeptFromAnUnloadedDomainFailTheCallsTheyArePassedTo", "kept values");
}

TEST(SqlcaAcrossDomains, ValuesCrossDomainsByRemotingOrNotAtAll) {
    ExpectChildSurvives("ValuesCrossDomainsByRemotingOrNotAtAll", "crossing");
}

TEST(ThrowingFinalizer, OfAPlatformClassLeavesTheProcessAndTheLibraryWorking) {
    ExpectChildSurvives("ThrowingFinalizerOfAPlatformClass", "finalizer");
}

}  // namespace
