// qelcall scripts that name objects without a host form and pass them on:
// results onto objects, @NAME arguments, while loops, value and describe of
// such objects, in both domains.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "TestSupport.h"

namespace {

const std::string kQelcall = std::string(DNI_BIN_DIR) + "/qelcall";
const std::string kSamples = std::string(DNI_SOURCE_DIR) + "/samples";

// A status of -1 means that popen failed or that the process did not exit normally. The tests
// expect 0, 1 or 2, so either case fails them instead of passing for a result.
struct ScriptRun {
    int status = -1;
    std::string out;  // standard output and standard error, in order
};

// Runs one script to its end and returns its output and exit status. The file name carries the
// process id, so test processes running side by side do not overwrite each other's script; calls
// within one process reuse the name one after the other. The options go before the file name on
// the command line.
ScriptRun Script(const std::string& script, const std::string& options = "") {
    std::string file = "/tmp/qelcall_objects_" + std::to_string(getpid()) + ".qel";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before qelcall opens it.
    std::ofstream(file) << script;
    ScriptRun r;
    FILE* p = popen((kQelcall + " run " + options + " " + file + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    // pclose waits for the process and gives a wait status, not an exit code, so the code has to
    // be unpacked before a test can compare it.
    int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    unlink(file.c_str());
    return r;
}

bool Has(const ScriptRun& r, const std::string& text) { return r.out.find(text) != std::string::npos; }

// The parameter is the domain name passed on the command line, so each TEST_P body runs once per
// domain and has to pass Options() to Script for that to matter.
class QelcallObjects : public ::testing::TestWithParam<const char*> {
protected:
    std::string Options() const { return std::string("--domain ") + GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(BothDomains, QelcallObjects, ::testing::Values("current", "isolated"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(QelcallObjects, TheSampleScriptRunsAsWritten) {
    std::ifstream in(kSamples + "/objects.qel");
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The sample reads itself, by the path from the build directory.
    size_t at = script.find("string:samples/objects.qel");
    // Without this stop, a sample that no longer contains the text would make replace throw on
    // npos instead of giving a readable failure.
    ASSERT_NE(at, std::string::npos);
    // 26 is the length of "string:samples/objects.qel": 7 for "string:", 8 for "samples/" and 11
    // for the file name. It must change together with the searched text.
    script.replace(at, 26, "string:" + kSamples + "/objects.qel");
    ScriptRun r = Script(script, Options());
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* text : {
             "  result       reader: System.IO.StreamReader\n",
             "  return       string \"# Objects that have no host value",
             "call more = more.Append(string \"World\"): DotNetSuccess (1)",
             "call sb.ToString(): DotNetSuccess (1)\n  return       string \"Hello, World!\"",
             "get groups = match.Groups: DotNetSuccess (1)\n  result       groups: "
             "System.Text.RegularExpressions.GroupCollection\n",
             "get group.Value: DotNetSuccess (1)\n  value        string \"ann\"",
             "  class        System.Text.RegularExpressions.Group\n",
         })
        EXPECT_TRUE(Has(r, text)) << text << "\n---\n" << r.out;
}

TEST_P(QelcallObjects, ArgumentsLoopsValuesAndDescribe) {
    std::string dir = "/tmp/qelcall_objects_dir_" + std::to_string(getpid());
    // Clears what an earlier process with the same id may have left, so that the enumeration
    // further down finds exactly the two files written here.
    ASSERT_EQ(system(("rm -rf " + dir + " && mkdir " + dir).c_str()), 0);
    std::ofstream(dir + "/one.txt") << "first\nsecond\n";
    std::ofstream(dir + "/two.txt") << "x";
    // The script passes one result on to the next: OpenRead's stream becomes a constructor
    // argument, and the enumerator taken from the files drives the while loop. The reader is
    // disposed but still named at the end, where describe needs its class and not its content.
    ScriptRun r = Script(
        "load corlib mscorlib.dll\n"
        "new file corlib System.IO.File\n"
        "stream = call file OpenRead string:" +
            dir +
            "/one.txt\n"
            "new reader corlib System.IO.StreamReader @stream\n"
            "line = call reader ReadLine\n"
            "value line\n"
            "call reader Dispose\n"
            "new dir corlib System.IO.Directory\n"
            "files = call dir EnumerateFiles string:" +
            dir +
            " string:*.txt\n"
            "each = call files GetEnumerator\n"
            "while each MoveNext\n"
            "  name = get each Current\n"
            "  value name\n"
            "  call name EndsWith string:.txt\n"
            "end\n"
            "describe reader\n",
        Options());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r, "new reader = corlib System.IO.StreamReader(@stream): DotNetSuccess (1)")) << r.out;
    EXPECT_TRUE(Has(r, "value line: DotNetSuccess (1)\n  value        string \"first\"")) << r.out;
    // The two paths are looked for separately because EnumerateFiles promises no order.
    EXPECT_TRUE(Has(r, "  value        string \"" + dir + "/one.txt\"")) << r.out;
    EXPECT_TRUE(Has(r, "  value        string \"" + dir + "/two.txt\"")) << r.out;
    // Two rounds, then the answer that ends the loop.
    size_t rounds = 0;
    // Each search starts one character past the previous hit, so every call in the output is
    // counted once. The loop body runs once per file, which makes 2.
    for (size_t at = r.out.find("call name.EndsWith"); at != std::string::npos;
         at = r.out.find("call name.EndsWith", at + 1))
        ++rounds;
    EXPECT_EQ(rounds, 2u) << r.out;
    // MoveNext is called a third time. That call succeeds and returns false, so the end of a loop
    // is an ordinary answer and the script still exits with 0.
    EXPECT_TRUE(Has(r, "call each.MoveNext(): DotNetSuccess (1)\n  return       boolean false")) << r.out;
    // describe OBJ: the class of the instance, with its members.
    EXPECT_TRUE(Has(r, "class System.IO.StreamReader\n")) << r.out;
    EXPECT_TRUE(Has(r, "ReadLine()")) << r.out;
    // A parameter of a class with no host value is reached by an object.
    EXPECT_TRUE(Has(r, "StreamReader(System.IO.Stream stream)\n      stream           exact: @object\n")) << r.out;
    EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST(QelcallObjectsUsage, MistakesAreUsageErrorsWithTheirLines) {
    struct Case {
        std::string script;
        std::string error;
    };
    const Case cases[] = {
        {"load c mscorlib.dll\nnew sb c System.Text.StringBuilder\ncall sb Append @nobody\n",
         "line 3: usage error: no object named 'nobody'"},
        {"load c mscorlib.dll\nx = info c\n", "line 2: usage error: only a call or a get gives a result object"},
        {"end\n", "line 1: usage error: 'end' closes a 'while', and there is none open"},
        {"load c mscorlib.dll\nnew sb c System.Text.StringBuilder\nwhile sb Equals @sb\ncall sb ToString\n",
         "line 3: usage error: the while at line 3 has no end"},
        {"load c mscorlib.dll\nnew sb c System.Text.StringBuilder\nx = get sb Chars 1\n",
         "line 3: usage error: a result object takes a whole property"},
        {"load c mscorlib.dll\nc = call c ToString\n", "line 2: usage error: 'c' is an assembly, not an object"},
    };
    for (const Case& c : cases) {
        // Adds the script to any failure message, since the cases share the same two expectations.
        SCOPED_TRACE(c.script);
        ScriptRun r = Script(c.script);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_TRUE(Has(r, c.error)) << r.out;
    }
}

// Here the script is well formed and @n names an existing object, so the mistake shows up when the
// property is set: a StringBuilder cannot become the Int32 that Capacity holds. The status is
// therefore 1, not the 2 of a usage error.
TEST(QelcallObjectsUsage, ABadObjectArgumentIsAFailureWithTheLibrarysText) {
    ScriptRun r = Script(
        "load c mscorlib.dll\nnew sb c System.Text.StringBuilder\nnew n c System.Text.StringBuilder\n"
        "set sb Capacity @n\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Has(r, "set sb.Capacity = @n: DotNetPropertyFailed (-13)")) << r.out;
    EXPECT_TRUE(Has(r, "does not fit the property Capacity of type System.Int32")) << r.out;
}

}  // namespace
