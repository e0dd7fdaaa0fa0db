// qelcall run as a process on the sample assembly: output, error texts and
// exit statuses of the one-shot form, scripts, describe and usage errors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HostTypeTable.h"
#include "TestSupport.h"

using json = nlohmann::json;

namespace {

// DNI_BIN_DIR must expand to a string literal holding a directory path. The sample is found
// relative to it through "..", and the path is not normalized, so a test that compares or prints
// kSample sees it exactly as joined here.
const std::string kQelcall = std::string(DNI_BIN_DIR) + "/qelcall";
const std::string kSample = std::string(DNI_BIN_DIR) + "/../samples/Sample.dll";

// The outcome of one run. The status stays -1 when the process was not started for want of a
// temporary file, which no test here expects, so such a run fails at its first status check.
struct Result {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, the same as an empty file. The tests
// therefore check the status or some expected text and do not rely on empty output alone.
std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Creates a file that outlives the call: the caller owns it and must unlink it. An empty return
// value means failure. mkstemp writes the final name into its argument, so the template has to be
// a writable array and not a pointer to a literal.
std::string TempFile(const std::string& content) {
    char name[] = "/tmp/qelcall_cli_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return "";
    // Empty content skips the write, as the file is already empty when made. A short write counts
    // as a failure too, because half a script on stdin would make a test fail for a misleading
    // reason.
    if (!content.empty() && write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        close(fd);
        return "";
    }
    close(fd);
    return name;
}

// Runs qelcall (or the copy of it at program) with the arguments as given (no
// shell), input on stdin.
Result Qelcall(const std::vector<std::string>& args, const std::string& input = "",
               const std::string& program = kQelcall) {
    Result r;
    // Files stand in for pipes here. The child can write any amount to both streams without
    // filling a pipe, so the parent may simply wait for it and read afterwards, with no deadlock
    // between the two.
    std::string in = TempFile(input), out = TempFile(""), err = TempFile("");
    if (in.empty() || out.empty() || err.empty()) return r;
    pid_t pid = fork();
    if (pid == 0) {
        // Child side: the three files become descriptors 0, 1 and 2. They were created empty a
        // moment ago, so opening the output files needs no truncation.
        int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY), e = open(err.c_str(), O_WRONLY);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        // argv borrows the characters of program and args, which stay alive until execv replaces
        // the process. By convention the first entry is the program itself, and execv finds the
        // end of the list by the null pointer pushed last.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv failed. 127 is the shell's status for a command that cannot be
        // run. _exit leaves without running exit handlers or flushing the stdio buffers copied
        // from the test process, which would otherwise print its pending output twice.
        _exit(127);
    }
    int status = 0;
    // The child must have ended before the files are read, or the output could be cut short.
    waitpid(pid, &status, 0);
    // A death by signal is reported the way a shell does: signal 6 gives 134 and signal 11 gives
    // 139. That keeps a crash apart from the statuses 0, 1 and 2 that the tests expect of qelcall.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(out);
    r.err = Slurp(err);
    // The contents are already copied into r at this point, so the files can go.
    for (const auto& f : {in, out, err}) unlink(f.c_str());
    return r;
}

// One JSON document per line of output.
std::vector<json> Documents(const std::string& out) {
    // A line that is not complete JSON makes json::parse throw, and googletest reports the
    // exception as a failure. Using this function thus also checks that no plain text is mixed
    // into the JSON output.
    std::vector<json> docs;
    std::istringstream s(out);
    std::string line;
    while (std::getline(s, line))
        if (!line.empty()) docs.push_back(json::parse(line));
    return docs;
}

// Builds the one-shot form for a class made without constructor arguments: {"Add", "long:2",
// "long:3"} becomes the sample's path, the class, "--", Add, long:2, long:3. More operations can
// follow in the same list if the caller puts a "--" before each of them.
std::vector<std::string> Call(std::vector<std::string> operation, const char* cls = "Sample.Calculator") {
    std::vector<std::string> args{kSample, cls, "--"};
    args.insert(args.end(), operation.begin(), operation.end());
    return args;
}

// The option goes in front of everything else, so it cannot land among the arguments of the last
// operation. The list is taken by value, so a caller's vector stays as it was and can be used
// again without --json.
std::vector<std::string> Json(std::vector<std::string> args) {
    args.insert(args.begin(), "--json");
    return args;
}

TEST(QelcallCall, PrintsTheReturnValueAndTheArgumentsAfterTheCall) {
    Result r = Qelcall(Call({"Add", "long:2", "long:3"}));
    EXPECT_EQ(r.status, 0) << r.err;
    // Two numbers for success meet here: the library's code DotNetSuccess is 1, while the process
    // status for the same run is 0.
    EXPECT_NE(r.out.find("call Sample.Calculator.Add(long 2, long 3): DotNetSuccess (1)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("return       long 5\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("argument 2   long 3\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");

    // The host types choose the overload: double and string reach their own.
    r = Qelcall(Json(Call({"Add", "double:2.5", "double:0.25", "--", "Add", "string:a", "string:\" b\""})));
    // ASSERT and not EXPECT: after a failed run there may be no documents, and the lines below
    // index into them. The same holds for the size checks that come before docs[0], docs[1] and so
    // on throughout these tests.
    ASSERT_EQ(r.status, 0) << r.err;
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 2u);
    // docs is not const, so the JSON library's operator[] adds a missing key as null. An absent
    // field then fails the comparison and the test goes on.
    EXPECT_EQ(docs[0]["return"]["type"], "double");
    EXPECT_EQ(docs[0]["return"]["value"], 2.75);
    EXPECT_EQ(docs[1]["return"]["type"], "string");
    // The second argument was written as a quoted text with a blank in it. "a" and " b" joined
    // give "a b", which shows that the quotes were taken off and the leading blank was kept.
    EXPECT_EQ(docs[1]["return"]["value"], "a b");
    EXPECT_EQ(docs[1]["code"], 1);
    EXPECT_EQ(docs[1]["result"], "DotNetSuccess");
}

// One process runs three operations, each giving one document. What a method writes to its
// parameters is read from argumentsAfter, the list as it stands after the call.
TEST(QelcallCall, ShowsByReferenceResultsAndFilledInDefaults) {
    Result r = Qelcall(Json(
        Call({"Swap", "long:1", "long:2", "--", "TryParse", "string:42", "long:0", "--", "Greet", "string:World"})));
    ASSERT_EQ(r.status, 0) << r.err;
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 3u);
    // Swap returns nothing: a null value.
    EXPECT_TRUE(docs[0]["return"]["null"].get<bool>());
    // Sent as 1 and 2, the values come back as 2 and 1, each in the place of the argument it was
    // passed as.
    EXPECT_EQ(docs[0]["argumentsAfter"][0]["value"], 2);
    EXPECT_EQ(docs[0]["argumentsAfter"][1]["value"], 1);
    EXPECT_EQ(docs[1]["return"]["value"], true);
    // The long:0 was only a place for the parsed number. It keeps the host type long after the
    // call and holds 42.
    EXPECT_EQ(docs[1]["argumentsAfter"][1]["type"], "long");
    EXPECT_EQ(docs[1]["argumentsAfter"][1]["value"], 42);
    // The default of the optional greeting comes back as a second argument.
    ASSERT_EQ(docs[2]["argumentsAfter"].size(), 2u);
    EXPECT_EQ(docs[2]["argumentsAfter"][1]["value"], "Hello");
    EXPECT_EQ(docs[2]["return"]["value"], "Hello, World!");
}

TEST(QelcallCall, SendsArraysWithNullElementsAndTwoDimensionsColumnAfterColumn) {
    Result r = Qelcall(Json(Call({"Sum", "long[]:[1,null,3]", "--", "Transpose", "double[,]:[[1,2,3],[4,5,6]]"})));
    ASSERT_EQ(r.status, 0) << r.err;
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 2u);
    const json& sumArg = docs[0]["arguments"][0];
    EXPECT_EQ(sumArg["type"], "long-ar1");
    // One flag per element, in element order: 1 marks the null in the middle. The flags are
    // numbers and not booleans, so the expected array is written with 0 and 1.
    EXPECT_EQ(sumArg["elementNulls"], json({0, 1, 0}));
    EXPECT_EQ(docs[0]["return"]["value"], 4);  // the null element was skipped by the method

    const json& in = docs[1]["arguments"][0];
    EXPECT_EQ(in["rows"], 2);
    EXPECT_EQ(in["cols"], 3);
    // With 2 rows, the element at row r and column c, counted from 0, lies at c * 2 + r. The 6 is
    // at row 1, column 2, hence at 2 * 2 + 1 = 5, the last place. Reading row after row would give
    // 1, 2, 3, 4, 5, 6 instead.
    EXPECT_EQ(in["storage"], json({1.0, 4.0, 2.0, 5.0, 3.0, 6.0}));
    const json& out = docs[1]["return"];
    EXPECT_EQ(out["type"], "double-ar2");
    EXPECT_EQ(out["rows"], 3);
    EXPECT_EQ(out["cols"], 2);
    EXPECT_EQ(out["value"], json({{1.0, 4.0}, {2.0, 5.0}, {3.0, 6.0}}));
    // The result has 3 rows, so its first column 1, 2, 3 comes first and 4, 5, 6 follows. The
    // value field shows the same elements nested by row; checking both tells a wrong transposition
    // from a wrong storage order.
    EXPECT_EQ(out["storage"], json({1.0, 2.0, 3.0, 4.0, 5.0, 6.0}));

    // Text form: the shape, and null in place of a null element.
    r = Qelcall(Call({"Sum", "long[]:[1,null,3]"}));
    EXPECT_NE(r.out.find("argument 1   long-ar1 (3) [1,null,3]"), std::string::npos) << r.out;
}

TEST(QelcallCall, CarriesEveryKindOfHostValue) {
    struct Case {
        std::vector<std::string> op;
        std::string type;
        // Held as JSON so that the comparison covers the kind as well: true must come back as a
        // boolean. Decimals and datetimes are expected as strings, which keeps the trailing zeros
        // of 119.00 that a JSON number would lose.
        json value;
    } cases[] = {
        {{"Repeat", "char:\xC3\xA9", "long:3"}, "string", "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {{"AddTax", "decimal:100.00", "decimal:0.19"}, "decimal", "119.00"},
        {{"AddDays", "datetime:\"2024-02-28 12:00:00\"", "long:1"}, "datetime", "2024-02-29 12:00:00"},
        {{"Hex", "blob:0a0bff"}, "string", "0a0bff"},
        {{"Hex", "byte[]:[1,2,255]"}, "string", "0102ff"},
        {{"Join", "string[]:[\"a\",null,\"c\"]", "string:\"\\t\""}, "string", "a\t\tc"},
        {{"IsUpper", "string:ABC"}, "boolean", true},
    };
    // Edge cases among the rows: é is two bytes in UTF-8 but one char; 2024 is a leap year, so one
    // day after February 28 is the 29th; and the null in the string array joins as empty text,
    // which leaves two tabs in a row between a and c.
    for (const auto& c : cases) {
        // Reads op[1], so each row needs a method name and at least one argument.
        SCOPED_TRACE(c.op[0] + " " + c.op[1]);
        Result r = Qelcall(Json(Call(c.op, "Sample.Formatter")));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        auto docs = Documents(r.out);
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(docs[0]["return"]["type"], c.type);
        EXPECT_EQ(docs[0]["return"]["value"], c.value);
    }
}

TEST(QelcallCall, ReadsAndWritesPropertiesAndSingleElements) {
    // The two longs after the class are constructor arguments and make a grid of 2 rows and 3
    // columns. Five operations follow on that one instance, so later reads see what earlier ones
    // set.
    Result r = Qelcall(Json({kSample, "Sample.Grid", "long:2", "long:3", "--set",        "Cells", "2",
                             "3",     "double:99",   "--get",  "Cells",  "--get",        "cells", "2",
                             "3",     "--set",       "Labels", "1",      "string:first", "--get", "Labels"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 5u);
    // Indexes count from 1: setting 2, 3 replaced the last cell of the second row with 99 and left
    // the others as they were. The outer value is the property's host value, the inner one its
    // content.
    EXPECT_EQ(docs[1]["value"]["value"], json({{11.0, 12.0, 13.0}, {21.0, 22.0, 99.0}}));
    // This read wrote the property as "cells" and still reached Cells, so the name is matched
    // without regard to case.
    EXPECT_EQ(docs[2]["index"], json({2, 3}));
    EXPECT_EQ(docs[2]["value"]["value"], 99.0);
    // Only the first label was set; the second still has the text the grid gave it.
    EXPECT_EQ(docs[4]["value"]["value"], json({"first", "row 2"}));
}

// Status 1 means that qelcall understood its arguments but an operation failed. The first run
// checks the text form, the table below the same facts in JSON.
TEST(QelcallFailure, ReportsTheCodeByNameAndNumberWithTheErrorText) {
    Result r = Qelcall(Call({"Divide", "long:1", "long:0"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("DotNetDivideByZero (-14)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("error        Attempted to divide by zero."), std::string::npos) << r.out;

    struct Case {
        std::vector<std::string> args;
        int code;
        // The name must match in full, the error only as a part of the text. An empty error means
        // that the row does not check the text at all.
        std::string name, error;
    } cases[] = {
        {Call({"Fail", "string:\"no luck\""}), -10, "DotNetInvokeFailed", "no luck"},
        {Call({"NoSuchMethod"}), -9, "DotNetMethodNotFound", ""},
        {{kSample, "Sample.Grid", "long:1", "long:1", "--get", "Cells", "2", "1"},
         -13,
         "DotNetPropertyFailed",
         "Index"},
        {{kSample, "Sample.Calculator", "--set", "History", "double[]:[1]"}, -18, "DotNetPropertyNotAccessible", ""},
        {{kSample, "Sample.NoSuchClass"}, -6, "DotNetClassNotFound", ""},
        {{"/no/such/file.dll", "Any.Class", "--", "M"}, -2, "DotNetAssemblyNotFound", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r = Qelcall(Json(c.args));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        auto docs = Documents(r.out);
        // One document even where an operation was asked for after a failed load, as in the row
        // with the missing file: the method call behind it is not tried.
        ASSERT_EQ(docs.size(), 1u) << r.out;
        EXPECT_EQ(docs[0]["code"], c.code);
        EXPECT_EQ(docs[0]["result"], c.name);
        EXPECT_FALSE(docs[0]["ok"].get<bool>());
        if (!c.error.empty()) {
            ASSERT_TRUE(docs[0]["error"].is_string()) << r.out;
            EXPECT_NE(docs[0]["error"].get<std::string>().find(c.error), std::string::npos) << r.out;
        }
    }
}

// The library gives these codes without a text: qelcall says what they mean,
// and for a member that is not there the nearest names the class has.
TEST(QelcallFailure, ExplainsACodeThatComesWithoutAText) {
    struct Case {
        std::vector<std::string> args;
        int code;
        // closest is the name expected first in the list of suggestions. Left empty, the row makes
        // no claim about that list.
        std::string meaning, closest;
    } cases[] = {
        {Call({"Ad", "long:1", "long:2"}), -9, "Sample.Calculator has no public method named 'Ad'", "Add"},
        {Call({"total"}), -9, "'total' is a property of it", ""},
        {{kSample, "Sample.Calculator", "--get", "Totl"}, -11, "no public property named 'Totl'", "Total"},
        {{kSample, "Sample.Calculator", "--set", "History", "double[]:[1]"}, -18, "no public set accessor", ""},
        // A static class reaches only its static members: Object's are not offered.
        {{"mscorlib", "System.Math", "--", "ToString"}, -9, "it is a static class", ""},
        {{"mscorlib", "System.Math", "--", "Mx", "long:1", "long:2"}, -9, "no public method named 'Mx'", "Max"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meaning);
        Result r = Qelcall(Json(c.args));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        auto docs = Documents(r.out);
        ASSERT_EQ(docs.size(), 1u) << r.out;
        EXPECT_EQ(docs[0]["code"], c.code);
        // Also holds when the key is missing, since reading it here yields null. The point is that
        // no invented text appears as if the library had given it; qelcall's own words belong in
        // the separate field meaning.
        EXPECT_TRUE(docs[0]["error"].is_null()) << r.out;
        ASSERT_TRUE(docs[0]["meaning"].is_string()) << r.out;
        EXPECT_NE(docs[0]["meaning"].get<std::string>().find(c.meaning), std::string::npos) << r.out;
        if (!c.closest.empty()) {
            ASSERT_TRUE(docs[0]["closest"].is_array()) << r.out;
            ASSERT_FALSE(docs[0]["closest"].empty());
            EXPECT_EQ(docs[0]["closest"][0], c.closest) << r.out;
        }
        // Picks the ToString row alone, as the other mscorlib row names a closest match. If the
        // answer has no closest field, it reads as null and the loop runs zero times, which is
        // accepted as well.
        if (c.args[0] == "mscorlib" && c.closest.empty()) {
            for (const auto& n : docs[0]["closest"]) EXPECT_NE(n, "ToString");
        }
    }

    // As text, beneath the code.
    Result r = Qelcall(Call({"Nope"}));
    // The three lines are searched for as one string, so their order is checked along with their
    // wording, and that nothing stands between them.
    EXPECT_NE(r.out.find("call Sample.Calculator.Nope(): DotNetMethodNotFound (-9)\n"
                         "  error        (the library gives no text with this code)\n"
                         "  meaning      Sample.Calculator has no public method named 'Nope'"),
              std::string::npos)
        << r.out;
    // No method of the class is close to "Nope" in a way worth fixing here, so only the presence
    // of the line is checked, not the names on it.
    EXPECT_NE(r.out.find("\n  closest      "), std::string::npos) << r.out;
    // A code that comes with a text is left as the library gave it.
    r = Qelcall(Json(Call({"Divide", "long:1", "long:0"})));
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 1u) << r.out;
    EXPECT_FALSE(docs[0].contains("meaning")) << r.out;
}

TEST(QelcallFailure, StopsAtTheFirstFailingOperationUnlessToldToGoOn) {
    // The division fails first and the addition after it would succeed, so the number of documents
    // tells whether the run went on.
    auto args = Call({"Divide", "long:1", "long:0", "--", "Add", "long:1", "long:1"});
    Result r = Qelcall(Json(args));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Documents(r.out).size(), 1u);
    // args was not changed by Json above, which works on a copy. Both options therefore end up in
    // front, --json before --keep-going.
    args.insert(args.begin(), "--keep-going");
    r = Qelcall(Json(args));
    // Still 1, although the last operation succeeded: one failure anywhere in the run decides the
    // status.
    EXPECT_EQ(r.status, 1);
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[1]["return"]["value"], 2);
}

// Status 2 is kept for mistakes in the command line itself, apart from status 1 for operations
// that ran and failed. The long row sits right on the edge: the largest 32-bit value is
// 2147483647, and one more is refused.
TEST(QelcallUsage, AMistakeInWhatWasWrittenIsStatusTwoAndRunsNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {Call({"Add", "long:two", "long:3"}), "'two' is not a whole number (long)"},
        {Call({"Add", "long:2147483648"}), "out of range for long"},
        {Call({"Add", "byte:-1"}), "out of range for byte"},
        {Call({"Add", "quux:1"}), "unknown host type 'quux'"},
        {Call({"Add", "5"}), "write TYPE:VALUE"},
        {Call({"Add", "char:ab"}), "exactly one UTF-16 code unit"},
        {Call({"Add", "blob:abc"}), "odd number of hex digits"},
        {Call({"Add", "long[]:[1,"}), "cannot be read as JSON"},
        {Call({"Add", "long[]:[1.5]"}), "not a whole number"},
        {Call({"Add", "double[,]:[[1,2],[3]]"}), "rows must all have the same length"},
        {Call({"Add", "string:\"open"}), "not a complete quoted text"},
        {{kSample}, "give ASSEMBLY and CLASS"},
        {{kSample, "Sample.Calculator", "--get"}, "--get takes PROPERTY"},
        {{kSample, "Sample.Calculator", "--get", "Cells", "x"}, "'x' is not an index"},
        {{kSample, "Sample.Calculator", "--"}, "must be followed by a method name"},
        {{"--frobnicate", kSample, "Sample.Calculator"}, "unknown option '--frobnicate'"},
        {{"--domain", "elsewhere", kSample, "Sample.Calculator"}, "--domain takes 'current' or 'isolated'"},
        {{}, "nothing to do"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Result r = Qelcall(c.args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        // Empty output is the evidence that nothing ran, since an operation would have printed its
        // result there. The message goes to the error stream.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // With --json the usage error is a document too.
    Result r = Qelcall(Json(Call({"Add", "long:two"})));
    EXPECT_EQ(r.status, 2);
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0]["op"], "usage");
    EXPECT_NE(docs[0]["usageError"].get<std::string>().find("'two'"), std::string::npos);
}

TEST(QelcallScript, KeepsOneInstanceOverSeveralStepsAndStopsAtAFailingLine) {
    std::string script =
        "# comment line\n"
        "load sample " +
        kSample +
        "\n"
        "new calc sample Sample.Calculator string:\"till 1\" double:10\n"
        "\n"
        "call calc Accumulate double:2.5\n"
        "call calc Accumulate long:7     # loose: a host long to a double parameter\n"
        "get calc Total\n"
        "get calc History 2\n"
        "set calc Name string:\"a b\"\n"
        "get calc name\n"
        "info calc\n"
        "call calc Divide long:1 long:0\n"
        "call calc Add long:1 long:1\n"
        "destroy calc\n";
    // Without a file name, run reads the script from standard input.
    Result r = Qelcall({"run"}, script);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("get calc.Total: DotNetSuccess (1)\n  value        double 19.5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("get calc.History[2]: DotNetSuccess (1)\n  value        double 19.5"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("value        string \"a b\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("class        Sample.Calculator"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 12: call calc.Divide(long 1, long 0): DotNetDivideByZero (-14)\n"
                         "  error        Attempted to divide by zero."),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("calc.Add"), std::string::npos) << "the run went on after the failing line";

    // The same script again, now from a file and told to go on, so that the steps behind the
    // failure can be checked.
    std::string file = TempFile(script);
    r = Qelcall({"--json", "run", "--keep-going", file});
    unlink(file.c_str());
    EXPECT_EQ(r.status, 1);
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 12u) << r.out;
    EXPECT_EQ(docs[9]["line"], 12);
    EXPECT_EQ(docs[9]["code"], -14);
    EXPECT_EQ(docs[10]["op"], "call");
    EXPECT_EQ(docs[10]["return"]["value"], 2);
    EXPECT_EQ(docs[11]["op"], "destroy");
}

TEST(QelcallScript, ALineThatCannotBeReadIsAUsageErrorWithItsLineNumber) {
    std::string script = "load s " + kSample + "\nnew c s Sample.Calculator\ncall c Add long:1 long:[\nget nobody X\n";
    Result r = Qelcall({"run", "--keep-going", "-"}, script);
    // A line that cannot be read gives the status of a usage error, even though the lines before
    // it could run.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 3: usage error: a '[' is not closed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 4: usage error: no object named 'nobody'"), std::string::npos) << r.err;
    r = Qelcall({"run", "/no/such/script.qel"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read the script"), std::string::npos);
}

TEST(QelcallScript, WorksInTheIsolatedDomainUntilItIsUnloaded) {
    std::string script = "load s " + kSample +
                         " isolated\nnew c s Sample.Calculator\ncall c Add long:1 long:2\n"
                         "unload\ncall c Add long:1 long:2\n";
    Result r = Qelcall({"--json", "run", "--keep-going"}, script);
    // One document per line of the script, five in all. The last call is the same as the third
    // line's, so the only difference between the two is the unload before it.
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 5u) << r.out << r.err;
    EXPECT_EQ(docs[0]["domain"], "isolated");
    EXPECT_EQ(docs[2]["return"]["value"], 3);
    EXPECT_EQ(docs[3]["op"], "unload");
    EXPECT_FALSE(docs[4]["ok"].get<bool>());  // the instance went with its domain
    // The failed call after the unload decides the status, as --keep-going lets the script run to
    // its end but does not hide a failure.
    EXPECT_EQ(r.status, 1);
}

TEST(QelcallStatic, ReachesTheFrameworksStaticClassesByTheAssemblysBareName) {
    // The test runs where no mscorlib.dll lies: the runtime's own copy is meant.
    ASSERT_FALSE(std::filesystem::exists("mscorlib.dll"));
    for (const char* domain : {"current", "isolated"}) {
        SCOPED_TRACE(domain);
        // The same method name is called with two host types, and the type of the result tells
        // which overload was chosen: long gives long, longlong gives longlong. The negative pair
        // has -3 as its larger value.
        Result r = Qelcall({"--json", "--domain", domain, "mscorlib.dll", "System.Math", "--", "Max", "long:3",
                            "long:4", "--", "Max", "longlong:-3", "longlong:-4"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        auto docs = Documents(r.out);
        ASSERT_EQ(docs.size(), 2u);
        EXPECT_EQ(docs[0]["return"]["type"], "long");
        EXPECT_EQ(docs[0]["return"]["value"], 4);
        EXPECT_EQ(docs[1]["return"]["type"], "longlong");
        EXPECT_EQ(docs[1]["return"]["value"], -3);

        r = Qelcall({"--domain", domain, "mscorlib.dll", "System.IO.Path", "--", "Combine", "string:a", "string:b"});
        EXPECT_EQ(r.status, 0) << r.err;
        // The separator is the platform's own, a slash here, so the expected text holds on
        // Unix-like systems only.
        EXPECT_NE(r.out.find("return       string \"a/b\"\n"), std::string::npos) << r.out;
    }

    // A static class takes no constructor arguments.
    Result r = Qelcall({"mscorlib.dll", "System.Math", "long:1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("DotNetFailed (-1)"), std::string::npos) << r.out;

    // A bare name the runtime does not have is looked for here, as before.
    r = Qelcall({"--json", "NoSuchFramework.dll", "X"});
    EXPECT_EQ(r.status, 1);
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 1u) << r.out;
    EXPECT_EQ(docs[0]["code"], -2);
    // The child inherits the working directory of the test process, so current_path() here is the
    // directory qelcall searched. The name is kept as written, with its .dll.
    EXPECT_EQ(docs[0]["path"], (std::filesystem::current_path() / "NoSuchFramework.dll").string());
}

TEST(QelcallStatic, FindsTheRuntimesOwnAssembliesByNameWithOrWithoutDll) {
    // The name as typed, next to the file it has to lead to. "System.Core" is the row to watch:
    // its last part looks like a file extension but belongs to the name, so .dll must still be
    // added.
    struct Case {
        const char* written;
        const char* file;
    } cases[] = {{"mscorlib", "mscorlib.dll"},
                 {"mscorlib.dll", "mscorlib.dll"},
                 {"System", "System.dll"},
                 {"System.Core", "System.Core.dll"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // A script with nothing but a load shows the path that was found without needing a class.
        Result r = Qelcall({"--json", "run", "-"}, std::string("load a ") + c.written + "\n");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        auto docs = Documents(r.out);
        ASSERT_EQ(docs.size(), 1u) << r.out;
        EXPECT_EQ(docs[0]["path"], dni_test::MonoAssemblyPath(c.file));
    }
    Result r = Qelcall({"mscorlib", "System.Math", "--", "Max", "long:3", "long:4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("return       long 4\n"), std::string::npos) << r.out;
    // A name the runtime has no assembly of is still a file here.
    r = Qelcall({"--json", "NoSuchFramework", "X"});
    EXPECT_EQ(r.status, 1);
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 1u) << r.out;
    EXPECT_EQ(docs[0]["code"], -2);
    // No .dll is added once the name falls back to a file, unlike the names the runtime knows.
    EXPECT_EQ(docs[0]["path"], (std::filesystem::current_path() / "NoSuchFramework").string());
}

TEST(QelcallStatic, DescribeShowsAStaticClassAsStatic) {
    Result r = Qelcall({"--json", "describe", "mscorlib.dll", "System.Math"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0]["path"], dni_test::MonoAssemblyPath("mscorlib.dll"));
    ASSERT_EQ(docs[0]["classes"].size(), 1u);
    EXPECT_TRUE(docs[0]["classes"][0]["static"].get<bool>());

    r = Qelcall({"--json", "describe", kSample, "Sample.Calculator"});
    ASSERT_EQ(r.status, 0) << r.err;
    docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 1u);
    // get<bool>() throws on a null, so the field must be present and false; leaving it out for
    // ordinary classes would fail this test.
    EXPECT_FALSE(docs[0]["classes"][0]["static"].get<bool>());

    r = Qelcall({"describe", "mscorlib.dll", "System.IO.Path"});
    EXPECT_NE(r.out.find("class System.IO.Path  (static: made without arguments, a handle stands for the class)\n"),
              std::string::npos)
        << r.out;
}

TEST(QelcallDescribe, ListsMembersInTheOrderTriedWithExactAndLooseHostTypes) {
    // The class is named in lower case on purpose. The answer has to give its real spelling.
    Result r = Qelcall({"--json", "describe", kSample, "sample.calculator"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 1u);
    const json& classes = docs[0]["classes"];
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0]["name"], "Sample.Calculator");
    // Signatures are collected in the order of the document and compared as a whole, so a change
    // in the order of the overloads fails the test just as a missing one does.
    std::vector<std::string> adds;
    // These stay null if the class has no method of that name. The methods looked for here are
    // recognized by name alone, so a second overload would replace the first one found.
    json sum, scale, swap;
    for (const auto& m : classes[0]["methods"]) {
        if (m["name"] == "Add") adds.push_back(m["signature"]);
        if (m["name"] == "Sum") sum = m;
        if (m["name"] == "Scale") scale = m;
        if (m["name"] == "Swap") swap = m;
    }
    EXPECT_EQ(adds, (std::vector<std::string>{"Int32 Add(Int32 a, Int32 b)", "Double Add(Double a, Double b)",
                                              "String Add(String a, String b)"}));
    // Int32?[]: host long arrays arrive as exactly that.
    EXPECT_EQ(sum["parameters"][0]["exact"], json({"long[]", "longptr[]"}));
    // The expected value is an empty array. A missing or null field does not equal it, so the
    // answer has to state that there are no loose matches.
    EXPECT_EQ(sum["parameters"][0]["loose"], json::array());
    // Double[]: reached by a host double array only loosely; the factor is optional.
    EXPECT_EQ(scale["parameters"][0]["exact"], json::array());
    EXPECT_EQ(scale["parameters"][0]["loose"], json({"double[]"}));
    EXPECT_TRUE(scale["parameters"][1]["optional"].get<bool>());
    EXPECT_EQ(scale["returnsHost"], "double[]");
    EXPECT_EQ(swap["parameters"][0]["mode"], "ref");
    EXPECT_EQ(swap["parameters"][0]["exact"], json({"long", "longptr"}));
    // A long parameter is reached exactly by long and longptr; the other numeric types get there
    // only by conversion and are listed as loose. The comparison covers the order of the list too.
    EXPECT_EQ(swap["parameters"][0]["loose"], json({"int", "uint", "ulong", "longlong", "real", "double", "decimal"}));

    r = Qelcall({"describe", kSample});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* want : {"class Sample.Calculator", "class Sample.Grid", "class Sample.Formatter",
                             "Double[,] Cells { get; set; }  reads as double[,]",
                             "element          rank 2 of Double: reads as double, writes double"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want;

    r = Qelcall({"describe", kSample, "Sample.Missing"});
    EXPECT_EQ(r.status, 1);
    // Describing an unknown class answers -10, while making an instance of an unknown class in the
    // failure tests above answers -6. The two paths report the same mistake differently.
    EXPECT_NE(r.out.find("DotNetInvokeFailed (-10)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Sample.Missing"), std::string::npos) << r.out;
    r = Qelcall({"describe", "/no/such/file.dll"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("DotNetAssemblyNotFound (-2)"), std::string::npos) << r.out;
}

// Where a null lies in a document, or "" when there is none.
std::string FirstNull(const json& j, const std::string& path = "") {
    // An empty result means that no null was found, so a document that is itself null needs a name
    // of its own: its path would be empty as well.
    if (j.is_null()) return path.empty() ? "(the document)" : path;
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) {
            // The search goes depth first and stops at the first hit. For {"a": [1, null]} the
            // path grows to ".a" and then to ".a[1]", which is what comes back.
            std::string at = FirstNull(it.value(), path + "." + it.key());
            if (!at.empty()) return at;
        }
    if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i) {
            std::string at = FirstNull(j[i], path + "[" + std::to_string(i) + "]");
            if (!at.empty()) return at;
        }
    return "";
}

// A directory of its own for files copied away from their build neighbours.
struct TempDir {
    // Empty when the directory could not be made, which a test must check before it calls Copy.
    // The object owns the directory and must not be copied, as the destructor of each copy would
    // remove the same tree.
    std::string path;
    TempDir() {
        char name[] = "/tmp/qelcall_describe_XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~TempDir() {
        // The overload that takes an error code does not throw on a failed removal. That matters
        // in a destructor, where an escaping exception would end the test process.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string Copy(const std::string& from, const std::string& as) const {
        // Throws if the source is missing or the target name is already taken, so a returned path
        // names a file that has really been copied.
        std::filesystem::copy_file(from, path + "/" + as);
        return path + "/" + as;
    }
};

TEST(QelcallDescribe, DescribesEveryInstalledFrameworkAssemblyWithReadableGenerics) {
    struct Case {
        const char* file;
        // An empty text has a second meaning further down: the assembly is expected to list no
        // classes at all.
        std::string wellKnown;  // a line of the text form
        std::string generic;    // a generic member or class as written; "" where the assembly has none
    } cases[] = {
        {"mscorlib.dll", "class System.String\n",
         "class System.Collections.Generic.Dictionary<TKey,TValue>  (found as "
         "System.Collections.Generic.Dictionary`2)"},
        {"System.dll", "class System.Uri\n", "class System.Collections.Generic.LinkedList<T>"},
        {"System.Core.dll",
         "class System.Linq.Enumerable  (static: made without arguments, a handle stands for the class)\n",
         "static TSource First<TSource>(System.Collections.Generic.IEnumerable<TSource> source)  -> depends"},
        {"System.Xml.dll", "class System.Xml.XmlDocument\n",
         "System.Collections.Generic.IEnumerable<Uri> PreloadedUris"},
        {"Mono.Security.dll", "class Mono.Security.ASN1\n", "ReadOnlySpan<Byte> source"},
        {"System.Configuration.dll", "class System.Configuration.ConfigurationManager", ""},
        {"System.Security.dll", "class System.Security.Cryptography.ProtectedData", ""},
        {"Microsoft.CSharp.dll", "class Microsoft.CSharp.RuntimeBinder.Binder", ""},
        {"System.Numerics.dll", "", ""},  // public structs only: no classes to list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = dni_test::MonoAssemblyPath(c.file);
        Result r = Qelcall({"describe", path});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // For the row with the empty text this finds the empty string at position 0 and passes;
        // the class check at the end of the loop covers that row.
        EXPECT_NE(r.out.find(c.wellKnown), std::string::npos) << c.wellKnown;
        if (!c.generic.empty()) {
            EXPECT_NE(r.out.find(c.generic), std::string::npos) << c.generic;
        }
        // "(?)" is printed where the answer has a null. No such mark may appear for an installed
        // assembly, and the JSON form is checked for the same thing by FirstNull below.
        EXPECT_EQ(r.out.find("(?)"), std::string::npos) << "a field the helper left without text";

        r = Qelcall({"--json", "describe", path});
        ASSERT_EQ(r.status, 0) << r.err;
        auto docs = Documents(r.out);
        ASSERT_EQ(docs.size(), 1u);
        const json& d = docs[0];
        EXPECT_TRUE(d["ok"].get<bool>());
        EXPECT_EQ(FirstNull(d), "");
        EXPECT_EQ(d["notDescribed"], json::array());
        // Compares two emptiness tests: a row with a well-known class must list classes, and the
        // one without must list none.
        EXPECT_EQ(d["classes"].empty(), c.wellKnown.empty());
    }
    // A structure is described when named.
    Result r = Qelcall({"describe", dni_test::MonoAssemblyPath("System.Numerics.dll"), "system.numerics.biginteger"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("static System.Numerics.BigInteger Parse(String value)  -> object System.Numerics.BigInteger"),
              std::string::npos);
    // A result of a class with no host value shows that class.
    r = Qelcall({"describe", dni_test::MonoAssemblyPath("mscorlib.dll"), "System.IO.File"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("static System.IO.StreamReader OpenText(String path)  -> object System.IO.StreamReader"),
              std::string::npos);
}

TEST(QelcallDescribe, DescribesTheTypesThatLoadAndNamesTheOnesThatDoNot) {
    // Away from DescribeLost.dll, which it needs.
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // Only this one file is copied, so the assembly it refers to cannot be found beside it. In the
    // fixture directory the types might load and there would be nothing to report.
    std::string partial = dir.Copy(std::string(DNI_FIXTURE_DIR) + "/DescribePartial.dll", "DescribePartial.dll");

    Result r = Qelcall({"--json", "describe", partial});
    EXPECT_EQ(r.status, 1) << r.err;
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 1u) << r.out;
    const json& d = docs[0];
    EXPECT_FALSE(d["ok"].get<bool>());
    // The 3 counts types and members together: the class Derived, and the members Takes and Gives
    // of Mixed. The list of misses below spells out the same three.
    EXPECT_NE(d["error"].get<std::string>().find("3 type(s) or member(s) could not be described"), std::string::npos)
        << d["error"];
    EXPECT_EQ(FirstNull(d), "");
    std::vector<std::string> names, mixed;
    for (const auto& c : d["classes"]) {
        names.push_back(c["name"]);
        if (c["name"] == "DescribePartial.Mixed")
            for (const auto& m : c["methods"]) mixed.push_back(m["name"]);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"DescribePartial.Mixed", "DescribePartial.Whole", "DescribePartial.Box<T>"}));
    // Mixed itself loads and is still described, but only with the member that does not need the
    // missing assembly.
    EXPECT_EQ(mixed, std::vector<std::string>{"Kept"});
    std::vector<std::string> missed;
    for (const auto& f : d["notDescribed"]) {
        // Gives "Class.Member" for a member and the bare class name for a whole type, so both
        // kinds of miss fit into one list.
        missed.push_back(f["class"].get<std::string>() +
                         (f.contains("member") ? "." + f["member"].get<std::string>() : ""));
        EXPECT_NE(f["error"].get<std::string>().find("DescribeLost"), std::string::npos) << f;
    }
    EXPECT_EQ(missed, (std::vector<std::string>{"DescribePartial.Derived", "DescribePartial.Mixed.Takes",
                                                "DescribePartial.Mixed.Gives"}));

    r = Qelcall({"describe", partial});
    EXPECT_EQ(r.status, 1);
    for (const char* want :
         {"class DescribePartial.Box<T>  (found as DescribePartial.Box`1)  (generic: no instances)",
          "TResult Map<TResult>(Func<T,TResult> f)  -> depends", "T Value { get; set; }  reads as depends",
          "\nnot described\n  DescribePartial.Derived: System.IO.FileNotFoundException: "})
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    // The descriptions go to standard output and the summary of what failed to standard error, so
    // a partial answer is still usable although the status is 1.
    EXPECT_NE(r.err.find("qelcall: 3 type(s) or member(s) could not be described"), std::string::npos) << r.err;

    // The name it is found as describes the generic class alone.
    r = Qelcall({"describe", partial, "DescribePartial.Box`1"});
    // Status 0 for the same assembly: only the named class is described, and the types that cannot
    // be loaded play no part.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("class DescribePartial.Box<T>"), std::string::npos) << r.out;
}

TEST(QelcallDescribe, PrintsWhatItCanOfAnAnswerWithNullsAndSaysWhere) {
    // qelcall takes the helper beside itself: a copy of it beside one that answers nulls.
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The copy and its replaced helper share a directory of their own, so the built qelcall and
    // its real helper stay untouched.
    std::string qelcall = dir.Copy(kQelcall, "qelcall");
    std::filesystem::permissions(qelcall, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    // The fixture takes the name of the real helper, which is how the copied qelcall comes to load
    // it.
    dir.Copy(std::string(DNI_FIXTURE_DIR) + "/DescribeAnswersNull.dll", "QelcallDescribe.dll");

    // The sample is named by its path in the build tree; only the program is the copy, passed as
    // the third argument.
    Result r = Qelcall({"describe", kSample}, "", qelcall);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const char* want :
         {"\nclass (?)\n", "    Int32 Kept(Int32 a)  -> long\n      a ((?))          exact: (?) long\n",
          "    Double[] Cells { get; }  reads as (?)\n", "element          rank (?) of Double",
          "\nclass After.Nulls\n"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    // The message counts the nulls and names the place of the first, here the name of the first
    // class, which the text form shows as "class (?)".
    EXPECT_NE(r.err.find("qelcall: the describe helper's answer has 6 null field(s), the first at classes[0].name"),
              std::string::npos)
        << r.err;

    r = Qelcall({"--json", "describe", kSample}, "", qelcall);
    EXPECT_EQ(r.status, 1);
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 1u) << r.out;
    EXPECT_FALSE(docs[0]["ok"].get<bool>());
    EXPECT_NE(docs[0]["error"].get<std::string>().find("null field(s)"), std::string::npos);
    // A class that follows the ones with nulls must still be there, which shows that the nulls did
    // not cut the answer short.
    EXPECT_EQ(docs[0]["classes"][1]["name"], "After.Nulls");
}

TEST(QelcallHelp, EveryFormHasHelpWithExamples) {
    struct Case {
        std::vector<std::string> args;
        std::string want;
    } cases[] = {
        {{"--help"}, "Examples"},
        {{"-h"}, "--get PROPERTY I [J]"},
        {{"run", "--help"}, "load NAME PATH"},
        {{"describe", "--help"}, "Examples"},
        {{"help", "values"}, "double[,]:[[1,2,3],[4,5,6]]"},
        {{kSample, "Sample.Calculator", "--help"}, "Exit status"},
    };
    // Help is a success and goes to standard output, unlike the usage errors. The last row asks
    // for it after an assembly and a class, and must get help and not a call.
    for (const auto& c : cases) {
        Result r = Qelcall(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(c.want), std::string::npos) << c.want;
    }
}

// The help on values lists every host type of the library's table a literal
// can name (all but the sqlca), each by its word.
TEST(QelcallHelp, ValuesHelpListsEveryHostType) {
    Result r = Qelcall({"help", "values"});
    ASSERT_EQ(r.status, 0);
    // The table is cut out between two fixed headings, so that a type mentioned elsewhere in the
    // help, say in an example, does not count as listed.
    const std::string head = "Host types and the .NET type a scalar becomes";
    size_t from = r.out.find(head), to = r.out.find("Arrays of these");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const std::string table = r.out.substr(from + head.size(), to - from - head.size());
    std::vector<std::string> words;
// Turns one row of the library's table into its word: #stem makes a string of the second column
// and the dots swallow the remaining ones. The list thus follows the table, and a type added there
// must also appear in the help.
#define DNI_WORD(C, stem, ...) words.push_back(#stem);
    DNI_HOST_TYPE_ROWS(, DNI_WORD, DNI_WORD, DNI_WORD, DNI_SKIP_HOST_TYPE)
#undef DNI_WORD
    for (std::string& w : words) {
        // tolower is only defined for values an unsigned char can hold, hence the cast before the
        // call.
        for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // The word has to stand alone: a blank, a line break or the start before it, and a blank,
        // a comma or a line break after it. Without this, "long" would be found inside "longlong"
        // and "int" inside "uint".
        EXPECT_TRUE(std::regex_search(table, std::regex("(^|[ \\n])" + w + "[ ,\\n]"))) << w;
    }
}

// --version tells qelcall's version, the library's it runs on (from the file
// it was loaded from) and the runtime's, as the runtime itself reports it.
TEST(QelcallHelp, VersionNamesTheLibraryAndTheRuntime) {
    Result r = Qelcall({"--json", "--version"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 1u) << r.out;
    // canonical follows the symbolic links to the real file, whose name carries the version. The
    // plain libdotnetinvoker.so would not tell it.
    auto lib = std::filesystem::canonical(std::string(DNI_LIB_DIR) + "/libdotnetinvoker.so");
    EXPECT_EQ(docs[0]["libraryFile"], lib.string());
    std::string name = lib.filename().string();
    // Skips the four characters of ".so." and keeps the rest: a name ending in ".so.1.2" gives
    // "1.2".
    EXPECT_EQ(docs[0]["library"], name.substr(name.find(".so.") + 4));
    EXPECT_EQ(docs[0]["qelcall"], docs[0]["library"]);

    std::string mono;
    // Only the first line is needed, as it holds the version. If the command gives no output, mono
    // stays empty and the comparison below fails with both texts shown.
    if (FILE* p = popen("mono --version", "r")) {
        char buf[512];
        if (fgets(buf, sizeof buf, p)) mono = buf;
        pclose(p);
    }
    ASSERT_TRUE(docs[0]["runtime"].is_string()) << r.out;
    std::string runtime = docs[0]["runtime"];
    // Takes the text up to the first blank, or all of it when there is none.
    std::string number = runtime.substr(0, runtime.find(' '));
    ASSERT_FALSE(number.empty());
    // The blank after the number is part of the search, so a shorter number does not match the
    // beginning of a longer one.
    EXPECT_NE(mono.find("version " + number + " "), std::string::npos) << mono << " / " << runtime;

    r = Qelcall({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("library " + docs[0]["library"].get<std::string>() + " (" + lib.string() + ")\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("runtime Mono " + runtime + "\n"), std::string::npos) << r.out;
}

TEST(QelcallEnums, ARegexBuiltWithItsOptionsByName) {
    const std::string system = dni_test::MonoAssemblyPath("System.dll");
    const std::string regex = "System.Text.RegularExpressions.Regex";
    // The second constructor argument is a text that names two enumeration members. IgnoreCase
    // must have taken effect for the pattern to match COLOR in capitals.
    Result r = Qelcall({system, regex, "string:colou?r", "string:IgnoreCase, CultureInvariant", "--", "IsMatch",
                        "string:The COLOR red", "--get", "Options"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("  return       boolean true\n"), std::string::npos) << r.out;
    // An enumeration value comes back as its number: IgnoreCase is 1 and CultureInvariant is 512,
    // together 513.
    EXPECT_NE(r.out.find("  value        long 513\n"), std::string::npos) << r.out;

    r = Qelcall({system, regex, "string:a", "string:IgnoreCas"});
    EXPECT_EQ(r.status, 1);
    // A misspelt name fails while the instance is made, with the runtime's own message, and the
    // status is 1 and not 2: qelcall cannot know the names when it reads the command line.
    EXPECT_NE(r.out.find("DotNetFailed (-1)\n  error        Requested value 'IgnoreCas' was not found.\n"),
              std::string::npos)
        << r.out;

    r = Qelcall({"describe", system, regex});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("      options          exact: (none)\n"
                         "                       loose: int uint long ulong longlong longptr byte string\n"
                         "                       names: None IgnoreCase Multiline"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("RegexOptions Options { get; }  reads as long\n"), std::string::npos);
}

TEST(QelcallEnums, DescribeListsNamesAndFlags) {
    Result r = Qelcall({"--json", "describe", dni_test::FixturePath("Enumerations.dll"), "EnumFixtures.Palette"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto docs = Documents(r.out);
    ASSERT_EQ(docs.size(), 1u);
    // A missing key reads as null, so that an answer without it fails the
    // comparison rather than the test binary.
    auto field = [](const json& o, const char* key) { return o.is_object() && o.contains(key) ? o.at(key) : json(); };
    // field returns by value, so this is a copy and does not depend on docs. The lambdas below
    // refer to it and give null for a method or parameter that is not there.
    const json classes = field(docs[0], "classes");
    ASSERT_TRUE(classes.is_array() && !classes.empty()) << r.out;
    auto method = [&](const std::string& name) {
        for (const auto& m : field(classes[0], "methods"))
            if (field(m, "name") == name) return m;
        return json();
    };
    auto firstParameter = [&](const std::string& name) {
        json ps = field(method(name), "parameters");
        return ps.is_array() && !ps.empty() ? ps[0] : json();
    };
    const json grant = firstParameter("Grant");
    EXPECT_EQ(field(grant, "names"), json({"None", "Read", "Write", "Execute"}));
    // Compared with json(true) and not read with get<bool>(), so that a missing field fails the
    // comparison instead of throwing.
    EXPECT_EQ(field(grant, "flags"), json(true));
    const json advance = firstParameter("Advance");
    EXPECT_EQ(field(advance, "names"), json({"Red", "Green", "Blue"}));
    EXPECT_EQ(field(advance, "flags"), json(false));
    EXPECT_EQ(field(advance, "loose"), json({"int", "uint", "long", "ulong", "longlong", "longptr", "byte", "string"}));
    EXPECT_EQ(field(method("Grow"), "returnsHost"), "longlong");
    EXPECT_EQ(field(method("SignedMinus"), "returnsHost"), "int");
    EXPECT_EQ(field(method("All"), "returnsHost"), "long[]");
    const json choose = firstParameter("Choose");
    // Needed for the next check: contains is false for a null as well, so a missing method would
    // pass as one without names.
    ASSERT_TRUE(choose.is_object());
    EXPECT_FALSE(choose.contains("names"));
}

// What qelcall prints of a value, written back as a value of the type it
// names, is that value again: every host type a value comes back as, at its
// edges, in the text form and in the JSON form. The fixture's Echo(object)
// gives back what it is given.
TEST(QelcallValues, PrintedValuesReadBackAsTheSameValue) {
    const std::string fixture = dni_test::FixturePath("TypedNulls.dll");
    const std::vector<std::string> values = {
        "int:-32768", "int:32767", "uint:0", "uint:65535", "long:-2147483648", "long:2147483647", "ulong:4294967295",
        "longlong:-9223372036854775808", "longlong:9223372036854775807", "byte:0", "byte:255", "boolean:true",
        "boolean:false", "char:\"\\\"\"", "char:\xC3\xA9", "char:\"\\\\\"", "string:\"\"", "string:\"a\\\"b\\\\c\\td\"",
        "string:\"\xC3\xA9 \xE2\x82\xAC\"",
        // The float's largest and smallest, by their shortest texts.
        "real:3.4028235e38", "real:-3.4028235e38", "real:1e-45", "real:1.1754944e-38", "real:0.1", "real:-0",
        "real:nan", "real:inf", "real:-inf", "double:1.7976931348623157e308", "double:5e-324", "double:0.1",
        "double:-0", "double:nan", "double:-inf", "decimal:79228162514264337593543950335",
        "decimal:-79228162514264337593543950335", "decimal:1.50", "decimal:-0.0000000000000000000000000001",
        "datetime:\"0001-01-01 00:00:00\"", "datetime:\"9999-12-31 23:59:59\"",
        "real[]:[3.4028235e38,null,\"nan\",1e-45]", "double[,]:[[1.5,-0.0],[5e-324,\"-inf\"]]",
        "long[]:[-2147483648,null]", "string[]:[\"\",null,\"\\\"\"]"};
    // Sends all the literals through one process, each as an operation of its own, so the results
    // come back in the order of the literals.
    auto echo = [&](const std::vector<std::string>& literals, bool asJson) {
        std::vector<std::string> args{fixture, "NullFixtures.Overloads"};
        if (asJson) args.insert(args.begin(), "--json");
        for (const auto& v : literals) {
            args.push_back("--");
            args.push_back("Echo");
            args.push_back(v);
        }
        return Qelcall(args);
    };
    // "  return       TYPE VALUE" lines, as literals TYPE:VALUE.
    auto textLiterals = [](const std::string& out) {
        std::vector<std::string> literals;
        std::istringstream s(out);
        std::string line;
        const std::string mark = "  return       ";
        while (std::getline(s, line)) {
            // Takes only lines that begin with the mark, which leaves out the call lines and the
            // arguments.
            if (line.rfind(mark, 0) != 0) continue;
            std::string rest = line.substr(mark.size());
            // Splits at the first blank only: the type has none, but a quoted text or a datetime
            // may contain some and must stay whole.
            size_t space = rest.find(' ');
            literals.push_back(rest.substr(0, space) + ":" + rest.substr(space + 1));
        }
        return literals;
    };
    // The JSON form's type (long-ar1 as long[]) and value.
    auto jsonLiterals = [](const std::string& out) {
        std::vector<std::string> literals;
        for (const json& d : Documents(out)) {
            std::string type = d["return"]["type"];
            // Exchanges the ending of the printed type for the one used in literals: "long-ar1"
            // becomes "long[]" and "double-ar2" becomes "double[,]". The size check guards the
            // subtraction for types shorter than the ending.
            for (auto [from, to] : {std::pair<std::string, std::string>{"-ar1", "[]"}, {"-ar2", "[,]"}})
                if (type.size() > from.size() && type.compare(type.size() - from.size(), from.size(), from) == 0)
                    type = type.substr(0, type.size() - from.size()) + to;
            // dump() writes a string with its quotes and escapes, which is the quoted form a
            // literal accepts, and an array as the JSON that array literals are made of.
            literals.push_back(type + ":" + d["return"]["value"].dump());
        }
        return literals;
    };
    Result first = echo(values, false);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    std::vector<std::string> printed = textLiterals(first.out);
    ASSERT_EQ(printed.size(), values.size()) << first.out;
    // Arrays print their shape in the text form: their JSON form is read back below.
    std::vector<std::string> scalars;
    for (const auto& literal : printed)
        if (literal.find("-ar") == std::string::npos) scalars.push_back(literal);
    Result again = echo(scalars, false);
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    // The second printing is compared with the first and not with the literals sent, because the
    // spelling may differ: 3.4028235e38 is printed as 3.4028235e+38. Comparing texts also works
    // for nan, which is not equal to itself as a number, and keeps the sign of -0.
    EXPECT_EQ(textLiterals(again.out), scalars);
    Result firstJson = echo(values, true);
    ASSERT_EQ(firstJson.status, 0) << firstJson.out << firstJson.err;
    std::vector<std::string> printedJson = jsonLiterals(firstJson.out);
    ASSERT_EQ(printedJson.size(), values.size());
    Result againJson = echo(printedJson, true);
    ASSERT_EQ(againJson.status, 0) << againJson.out << againJson.err;
    EXPECT_EQ(jsonLiterals(againJson.out), printedJson);
    // The largest float's shortest text is taken; one that rounds past it is not.
    Result over = Qelcall({fixture, "NullFixtures.Overloads", "--", "Id", "real:3.4028236e38"});
    // Halfway between the largest float and the next step up lies about 3.40282357e38.
    // 3.4028236e38 is above that and cannot be rounded to a finite float, while 3.40282356e38 in
    // the next run is below it and becomes the largest one.
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.err.find("'3.4028236e38' is out of range for real"), std::string::npos) << over.err;
    Result largest = Qelcall({fixture, "NullFixtures.Overloads", "--", "Id", "real:3.40282356e38"});
    EXPECT_NE(largest.out.find("  return       real 3.4028235e+38"), std::string::npos) << largest.out << largest.err;
}

}  // namespace
