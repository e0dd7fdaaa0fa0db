// qelcall: a host program on the invoker's public interface. It loads .NET
// assemblies, creates instances, calls methods and reads and writes
// properties, with host values written as typed literals.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "AssemblyPaths.h"
#include "Help.h"
#include "Session.h"
#include "Version.h"
#include "dotnetinvoker/QelText.h"

using namespace qelcall;
using DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker;
using DotNetNS::CQelArgumentList;
using DotNetNS::CQelValue;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;
using json = nlohmann::ordered_json;

namespace {

// The switches that apply to the whole run, filled by TakeOptions. domain holds the number
// DomainMode gives, 0 for current and 1 for isolated; a script's load line may override it for
// that one assembly.
struct Options {
    bool json = false;
    int32_t domain = 0;
    bool keepGoing = false;
    bool help = false;
    bool version = false;
};

// These three begin like options but are words of the one-shot form. TakeOptions lets them
// through, and OneShot cuts the command line into operations at them.
bool IsOperationMarker(const std::string& a) { return a == "--" || a == "--get" || a == "--set"; }

// The number goes unchanged to the library's load call, both through Session::Load and in
// Describe. Another word is a usage error, so a typing mistake does not fall back to current.
int32_t DomainMode(const std::string& word) {
    if (word == "current") return 0;
    if (word == "isolated") return 1;
    throw UsageError("--domain takes 'current' or 'isolated', not '" + word + "'");
}

// Options may stand anywhere; what is left are the form's own words.
std::vector<std::string> TakeOptions(int argc, char** argv, Options& o) {
    std::vector<std::string> rest;
    // Later switches win: --keep-going followed by --stop-on-error leaves keepGoing false.
    // Starting at 1 skips the program's own name.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--json")
            o.json = true;
        else if (a == "--keep-going")
            o.keepGoing = true;
        else if (a == "--stop-on-error")
            o.keepGoing = false;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--domain") {
            // Checked before ++i, which would otherwise step past the last argument.
            if (i + 1 >= argc) throw UsageError("--domain needs 'current' or 'isolated'");
            o.domain = DomainMode(argv[++i]);
        } else if (a.rfind("--domain=", 0) == 0) {
            // 9 is the length of "--domain=", so "--domain=isolated" hands "isolated" to
            // DomainMode.
            o.domain = DomainMode(a.substr(9));
        } else if (a.size() > 2 && a.rfind("--", 0) == 0 && !IsOperationMarker(a)) {
            // Refusing unknown words with two dashes keeps a mistyped option from being read as an
            // assembly name or a value. A single "-" does not come here, since run takes it as
            // standard input.
            throw UsageError("unknown option '" + a + "'");
        } else {
            rest.push_back(a);
        }
    }
    return rest;
}

// Parses words[from, to) in order and throws UsageError at the first bad literal. An empty range
// gives no values, which is how a constructor or method without arguments is written.
Values ParseValues(const std::vector<std::string>& words, size_t from, size_t to) {
    Values out;
    for (size_t i = from; i < to; ++i) out.push_back(ParseValue(words[i]));
    return out;
}

// A null invoker is not the person's mistake, so this throws a plain runtime_error. main then
// returns kExitFailure instead of kExitUsage. Callers check their input before they call this
// where they can, so that wrong words are reported without starting anything.
IDotNetFrameworkInvoker* Invoker() {
    IDotNetFrameworkInvoker* inv = CreateDotNetInvoker();
    if (!inv) throw std::runtime_error("CreateDotNetInvoker gave no invoker");
    return inv;
}

// ---- one-shot ----

struct Operation {
    // One step of the one-shot form. kind tells which fields count: args for Call, index for Get
    // and Set, value for Set. value is a unique_ptr, so an Operation can be moved but not copied.
    enum Kind { Call, Get, Set } kind;
    std::string member;
    Values args;
    std::vector<int32_t> index;
    std::unique_ptr<CQelValue> value;
};

// Reads w[from, to) as property indexes. The callers check the word count first, which keeps the
// result at two indexes or fewer.
std::vector<int32_t> Indexes(const std::vector<std::string>& w, size_t from, size_t to) {
    std::vector<int32_t> out;
    for (size_t i = from; i < to; ++i) out.push_back(ParseIndex(w[i]));
    return out;
}

// Works in two passes: the words are turned into constructor arguments and a list of operations,
// then a session runs them. For "a.dll N.C long:5 -- Add long:1 --get Total" the constructor gets
// long:5, the first operation calls Add with long:1, and the second reads Total without indexes.
int OneShot(const std::vector<std::string>& w, const Options& o) {
    if (w.size() < 2) throw UsageError("give ASSEMBLY and CLASS (see: qelcall --help)");
    // Words 0 and 1 are the assembly and the class. Everything from 2 up to the first marker
    // belongs to the constructor, and i then stands on that marker or at the end.
    size_t i = 2;
    while (i < w.size() && !IsOperationMarker(w[i])) ++i;
    Values ctorArgs = ParseValues(w, 2, i);
    std::vector<Operation> ops;
    while (i < w.size()) {
        std::string marker = w[i++];
        size_t end = i;
        while (end < w.size() && !IsOperationMarker(w[end])) ++end;
        // n counts the words after the marker, the member name among them. The checks below must
        // come before w[i] is read, because with n at 0 that would be the next marker or lie past
        // the end.
        size_t n = end - i;
        Operation op;
        if (marker == "--") {
            if (n == 0) throw UsageError("'--' must be followed by a method name");
            op.kind = Operation::Call;
            op.member = w[i];
            op.args = ParseValues(w, i + 1, end);
        } else if (marker == "--get") {
            // One word for the name plus up to two indexes makes 1 to 3.
            if (n < 1 || n > 3) throw UsageError("--get takes PROPERTY and up to two indexes");
            op.kind = Operation::Get;
            op.member = w[i];
            op.index = Indexes(w, i + 1, end);
        } else {
            if (n < 2 || n > 4) throw UsageError("--set takes PROPERTY, up to two indexes and a VALUE");
            op.kind = Operation::Set;
            op.member = w[i];
            op.index = Indexes(w, i + 1, end - 1);
            // The last word is the value and those between name and value are indexes: for "--set
            // Cell 2 3 long:7" n is 4, index is 2 and 3, and value is long:7.
            op.value = ParseValue(w[end - 1]);
        }
        ops.push_back(std::move(op));
        i = end;
    }

    // Everything was read: only now start the runtime.
    Printer printer(o.json);
    Session session(Invoker(), printer, true);
    std::string assembly = std::filesystem::path(w[0]).filename().string();
    // A path that ends in a slash has an empty file name, so the whole path serves as the label.
    if (assembly.empty()) assembly = w[0];
    // Names only label the reports; the two kinds of handle share one name space.
    std::string object = w[1] == assembly ? w[1] + " instance" : w[1];
    if (session.Load(assembly, w[0], o.domain) != kExitOk) return kExitFailure;
    // With nothing else to do, the creation is the report.
    session.SetQuietSetup(!ops.empty());
    // Load and New must both succeed before an operation can run, so a failure here ends the run
    // even with --keep-going.
    if (session.New(object, assembly, w[1], std::move(ctorArgs)) != kExitOk) return kExitFailure;
    int status = kExitOk;
    for (auto& op : ops) {
        int rc = kExitOk;
        if (op.kind == Operation::Call)
            rc = session.Call(object, op.member, std::move(op.args));
        else if (op.kind == Operation::Get)
            rc = session.Get(object, op.member, op.index);
        else
            rc = session.Set(object, op.member, op.index, std::move(op.value));
        // The exit status is that of the first operation that failed; later successes or other
        // failures do not replace it. With --keep-going the remaining operations still run.
        if (rc != kExitOk && status == kExitOk) status = rc;
        if (rc != kExitOk && !o.keepGoing) break;
    }
    return status;
}

// ---- scripts ----

// Splits a script line into words. Quotes and brackets keep their spaces
// inside one word (string:"a b", long[]:[1, 2]); '#' outside them starts a
// comment. The words keep their quotes: the value parser reads them.
std::vector<std::string> Tokenize(const std::string& line) {
    // Goes through the line once with three pieces of state: inside a word, inside a quote, and
    // how deep in brackets. The line: call o M string:"a b" long[]:[1, 2] # note gives five words,
    // the last being long[]:[1, 2].
    std::vector<std::string> out;
    std::string cur;
    bool inWord = false, inQuote = false;
    int depth = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // Quoted text is copied untouched and skips the tests below, so a '[' or '#' inside quotes
        // neither opens a bracket nor starts a comment.
        if (inQuote) {
            cur += c;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // text.
            if (c == '\\' && i + 1 < line.size())
                cur += line[++i];
            else if (c == '"')
                inQuote = false;
            continue;
        }
        // '#' starts a comment at the beginning of a word; in the middle of one, as in a#b, it is
        // an ordinary character.
        if (!inWord && c == '#') break;
        // A carriage return counts as a space, so scripts with Windows line ends give the same
        // words. Within brackets the test fails and the space joins the word.
        if ((c == ' ' || c == '\t' || c == '\r') && depth == 0) {
            if (inWord) out.push_back(cur);
            cur.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        cur += c;
        if (c == '"')
            inQuote = true;
        else if (c == '[')
            ++depth;
        else if (c == ']' && depth > 0)
            --depth;
    }
    // A quote or bracket has to close on its own line, since nothing is carried over to the next
    // call.
    if (inQuote) throw UsageError("a quote is not closed");
    if (depth) throw UsageError("a '[' is not closed");
    if (inWord) out.push_back(cur);
    return out;
}

// A name, path or class name: quoted ones follow JSON string rules.
std::string Plain(const std::string& word) {
    // Tokenize leaves the quotes on, so "my lib" is unwrapped here to my lib. A word without a
    // quote at both ends is returned as it stands, backslashes included.
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        try {
            json j = json::parse(word);
            if (j.is_string()) return j.get<std::string>();
        } catch (const json::exception&) {
        }
        // Reached when the word does not parse as JSON, as with "a"b"c", whose outer quotes do not
        // belong together.
        throw UsageError("'" + word + "' is not a complete quoted text");
    }
    return word;
}

// lo and hi count the command word too: "load NAME PATH" is 3 words, and 4 with a domain.
void NeedCount(const std::vector<std::string>& w, size_t lo, size_t hi, const char* form) {
    if (w.size() < lo || w.size() > hi) throw UsageError(std::string("write: ") + form);
}

int Describe(const std::vector<std::string>& w, const Options& o);

// The arguments of a script line: typed literals, and @NAME for the instance
// an object holds (its position's value is then a null no one reads).
Values ScriptArguments(const std::vector<std::string>& w, size_t from, std::vector<std::string>& handles) {
    // handles grows in step with the values. Position k holds the object's name for an @NAME
    // argument and an empty string for a literal, so both lists have the same length and order.
    // For "long:5 @box" the values are long:5 and a null, and handles is an empty string and box.
    Values out;
    for (size_t i = from; i < w.size(); ++i) {
        bool isHandle = w[i].size() > 1 && w[i][0] == '@';
        handles.push_back(isHandle ? Plain(w[i].substr(1)) : std::string());
        out.push_back(ParseValue(isHandle ? "null" : w[i]));
    }
    return out;
}

// Runs one script line and returns the session's status; wrong forms throw UsageError, which
// RunLines reports with the line number. The line must have at least one word. w is a copy because
// the "NAME =" part is cut off it, while the caller's words are needed again when a loop repeats.
int RunLine(Session& s, std::vector<std::string> w, const Options& o, bool* isTrue = nullptr) {
    // NAME = call ... and NAME = get ...: the result lands on object NAME.
    std::string into;
    if (w.size() >= 3 && w[1] == "=") {
        into = Plain(w[0]);
        if (w[2] != "call" && w[2] != "get")
            throw UsageError(
                "only a call or a get gives a result object: NAME = call OBJ METHOD ..., NAME = get OBJ PROPERTY");
        // "r = call o M long:5" becomes "call o M long:5" with into set to r, so the branches
        // below use the same word positions with and without a result name.
        w.erase(w.begin(), w.begin() + 2);
    }
    // A reference into w, so it has to be taken after the erase above has moved the words.
    const std::string& cmd = w[0];
    if (cmd == "load") {
        NeedCount(w, 3, 4, "load NAME PATH [current | isolated]");
        int32_t mode = w.size() == 4 ? DomainMode(w[3]) : o.domain;
        return s.Load(Plain(w[1]), Plain(w[2]), mode);
    }
    if (cmd == "new") {
        NeedCount(w, 4, SIZE_MAX, "new OBJ ASSEMBLY CLASS [ARG...]");
        std::vector<std::string> handles;
        Values args = ScriptArguments(w, 4, handles);
        return s.New(Plain(w[1]), Plain(w[2]), Plain(w[3]), std::move(args), handles);
    }
    // while is a call whose boolean answer is wanted too: RunLines passes isTrue for a while line
    // and null for a plain call. into stays empty for while, since the check above lets call and
    // get alone take a result name.
    if (cmd == "call" || cmd == "while") {
        NeedCount(w, 3, SIZE_MAX, cmd == "call" ? "call OBJ METHOD [ARG...]" : "while OBJ METHOD [ARG...]");
        std::vector<std::string> handles;
        Values args = ScriptArguments(w, 3, handles);
        return s.Call(Plain(w[1]), Plain(w[2]), std::move(args), handles, into, isTrue);
    }
    if (cmd == "get") {
        NeedCount(w, 3, 5, "get OBJ PROPERTY [I [J]]");
        return s.Get(Plain(w[1]), Plain(w[2]), Indexes(w, 3, w.size()), into);
    }
    if (cmd == "set") {
        NeedCount(w, 4, 6, "set OBJ PROPERTY [I [J]] VALUE");
        // An object can be assigned when the property has no index. The lone "@" is left to
        // ParseValue, as there is no name behind it.
        if (w.size() == 4 && w[3].size() > 1 && w[3][0] == '@')
            return s.SetFrom(Plain(w[1]), Plain(w[2]), Plain(w[3].substr(1)));
        // The words between the property and the last one are indexes, so "set o Cell 2 3 long:7"
        // gives 2 and 3.
        std::vector<int32_t> index = Indexes(w, 3, w.size() - 1);
        auto value = ParseValue(w.back());
        return s.Set(Plain(w[1]), Plain(w[2]), index, std::move(value));
    }
    if (cmd == "value") {
        NeedCount(w, 2, 2, "value OBJ");
        return s.Value(Plain(w[1]));
    }
    if (cmd == "info") {
        NeedCount(w, 2, 2, "info OBJ");
        return s.Info(Plain(w[1]));
    }
    if (cmd == "describe") {
        NeedCount(w, 2, 2, "describe OBJ");
        std::string path, cls;
        // Describe is given the same words as on the command line, built from the path and class
        // the session has for this object.
        if (!s.ClassOf(Plain(w[1]), path, cls)) throw UsageError("'" + w[1] + "' holds no instance to describe");
        return Describe({"describe", path, cls}, o);
    }
    // RunLines jumps over the end of a block it has run, so an end that arrives here belongs to no
    // while.
    if (cmd == "end") throw UsageError("'end' closes a 'while', and there is none open");
    if (cmd == "destroy") {
        NeedCount(w, 2, 2, "destroy NAME");
        return s.Destroy(Plain(w[1]));
    }
    if (cmd == "unload") {
        NeedCount(w, 1, 1, "unload");
        return s.Unload();
    }
    throw UsageError("unknown command '" + cmd +
                     "' (load, new, call, get, set, value, info, describe, destroy, unload, while ... end)");
}

// A script line already split into words. The number is kept with it because a while block runs
// after later lines have been read, and its messages must still name the right line.
struct ScriptLine {
    int number;
    std::vector<std::string> words;
};

bool Opens(const ScriptLine& l) { return !l.words.empty() && l.words[0] == "while"; }
bool Closes(const ScriptLine& l) { return l.words.size() == 1 && l.words[0] == "end"; }

// Runs lines[from, to): each line, and a while block as long as its call
// answers boolean true. False once the run is to stop.
bool RunLines(Session& s, const std::vector<ScriptLine>& lines, size_t from, size_t to, const Options& o,
              Printer& printer, int& status) {
    // Records the first status that is not kExitOk and tells whether the run must stop. With
    // --keep-going it still records but answers false.
    auto failed = [&](int rc) {
        if (rc != kExitOk && status == kExitOk) status = rc;
        return rc != kExitOk && !o.keepGoing;
    };
    for (size_t i = from; i < to; ++i) {
        const ScriptLine& line = lines[i];
        size_t end = i;
        if (Opens(line)) {
            // Finds the end that belongs to this while by counting: for while, while, end, end the
            // depth goes 1, 2, 1, 0, and the last line is the match. Run passes blocks whose
            // whiles and ends balance.
            for (int depth = 0; end < to; ++end) {
                if (Opens(lines[end])) ++depth;
                if (Closes(lines[end]) && --depth == 0) break;
            }
        }
        for (;;) {
            int rc;
            // Reset on each round, so a while line that throws before its call leaves this false
            // and its body is skipped, even with --keep-going.
            bool isTrue = false;
            try {
                // Set again on each round, because the lines of the body have put their own
                // numbers in the session since.
                s.SetLine(line.number);
                rc = RunLine(s, line.words, o, Opens(line) ? &isTrue : nullptr);
            } catch (const UsageError& e) {
                printer.Usage(e.what(), line.number);
                rc = kExitUsage;
            }
            if (failed(rc)) return false;
            if (!Opens(line) || !isTrue) break;
            // The body lies between the while and its end, both left out. Nested whiles are
            // handled by this same function, and a stop inside one ends the outer loops as well.
            if (!RunLines(s, lines, i + 1, end, o, printer, status)) return false;
        }
        // Continues after the block. For an ordinary line end equals i, so this changes nothing.
        i = end;
    }
    return true;
}

// Reads a script line by line and hands RunLines one complete piece at a time: a single line, or a
// whole outermost while block. The return value is the first failure's status, or kExitOk.
int Run(const std::vector<std::string>& w, const Options& o) {
    if (w.size() > 2) throw UsageError("run takes one FILE (or - for standard input)");
    std::ifstream file;
    std::istream* in = &std::cin;
    if (w.size() == 2 && w[1] != "-") {
        // On Linux, opening a directory as a stream can succeed and then read nothing, which would
        // look like an empty script.
        if (std::filesystem::is_directory(w[1])) throw UsageError("'" + w[1] + "' is a directory, not a script");
        file.open(w[1]);
        if (!file) throw UsageError("cannot read the script '" + w[1] + "'");
        in = &file;
    }
    Printer printer(o.json);
    IDotNetFrameworkInvoker* inv = nullptr;
    std::unique_ptr<Session> session;
    int status = kExitOk;
    std::string line;
    // Lines run as they are read; a while block once its end is read.
    std::vector<ScriptLine> block;
    int depth = 0;
    // n counts blank and comment lines too, so the numbers in messages match the file.
    for (int n = 1; std::getline(*in, line); ++n) {
        ScriptLine read{n, {}};
        try {
            read.words = Tokenize(line);
        } catch (const UsageError& e) {
            printer.Usage(e.what(), n);
            if (status == kExitOk) status = kExitUsage;
            if (!o.keepGoing) return status;
            continue;
        }
        if (read.words.empty()) continue;
        if (Opens(read)) ++depth;
        if (Closes(read) && depth > 0) --depth;
        block.push_back(std::move(read));
        // Inside an open while nothing runs yet; the block is collected until its outermost end
        // brings depth back to 0.
        if (depth > 0) continue;
        // The invoker is asked for at the first line that can run, so a script of nothing but
        // comments does not need it. The same session then serves the later lines, which is how
        // objects stay known between them.
        if (!session) {
            inv = Invoker();
            session = std::make_unique<Session>(inv, printer, false);
        }
        bool goOn = RunLines(*session, block, 0, block.size(), o, printer, status);
        // Must be emptied after each piece, or the lines already run would run again with the next
        // one.
        block.clear();
        if (!goOn) return status;
    }
    // The input ended inside a while, so none of the block's lines has run. The block was emptied
    // at depth 0, which makes its first line the outermost open while.
    if (depth > 0) {
        printer.Usage("the while at line " + std::to_string(block.front().number) + " has no end",
                      block.front().number);
        if (status == kExitOk) status = kExitUsage;
    }
    return status;
}

// ---- describe ----

std::string Join(const std::vector<std::string>& items, const char* sep) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : sep) + s;
    return out;
}

// The helper's answer is read without trusting its shape: a field that is
// missing or of another kind prints as "(?)" and is counted by NullTexts.
const char* const kUnknown = "(?)";

// find on a JSON value that is not an object gives end(), so a list element of the wrong kind
// yields "(?)" as well.
std::string Text(const json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : kUnknown;
}

bool Flag(const json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Returns a reference into o, or to one shared empty array that outlives the call. Callers can
// loop over the result without checking, as long as o itself lives on.
const json& List(const json& o, const char* key) {
    static const json none = json::array();
    auto it = o.find(key);
    return it != o.end() && it->is_array() ? *it : none;
}

std::string Words(const json& list) {
    std::vector<std::string> w;
    for (const auto& x : list) w.push_back(x.is_string() ? x.get<std::string>() : kUnknown);
    return w.empty() ? "(none)" : Join(w, " ");
}

// Counts the nulls in the answer and gives where the first one is.
void NullTexts(const json& j, const std::string& path, size_t& count, std::string& first) {
    // Walks the answer depth first and builds the path on the way: a null name in the first class
    // is given as classes[0].name. An explicit null counts; an absent key does not change the
    // count.
    if (j.is_null()) {
        if (count++ == 0) first = path.empty() ? "the answer itself" : path;
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            NullTexts(it.value(), path + (path.empty() ? "" : ".") + it.key(), count, first);
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) NullTexts(j[i], path + "[" + std::to_string(i) + "]", count, first);
    }
}

// Plain input is the usual case and stays unmarked: mode "in" gives x, mode "ref" gives x (ref).
std::string ParameterLabel(const json& p) {
    std::string mode = Text(p, "mode");
    return Text(p, "name") + (mode == "in" ? "" : " (" + mode + ")");
}

void PrintMatches(std::ostream& out, const std::string& label, const json& m) {
    char pad[64];
    // Six spaces, a label padded to 16 and one more space make 23 columns, the indent of the lines
    // below. A longer label pushes its own line to the right, and snprintf cuts it to fit the
    // buffer.
    std::snprintf(pad, sizeof pad, "      %-16s ", label.c_str());
    out << pad << "exact: " << Words(List(m, "exact")) << "\n";
    out << std::string(23, ' ') << "loose: " << Words(List(m, "loose")) << "\n";
    if (m.contains("names")) {
        out << std::string(23, ' ') << "names: " << Words(List(m, "names"));
        if (Flag(m, "flags")) out << "  (flags: several, comma-separated)";
        out << "\n";
    }
}

void PrintDescription(const json& d) {
    // The text is gathered here and written to standard output in one go at the end.
    std::ostringstream out;
    out << "assembly " << Text(d, "assembly") << "\n";
    out << "(overloads are listed in the order they are tried; a null of a type is tried as its type first, "
           "then for any parameter that holds null, then for any; a null of no type fits every parameter)\n";
    for (const auto& c : List(d, "classes")) {
        std::string name = Text(c, "name"), typeName = Text(c, "typeName");
        out << "\nclass " << name;
        // The second name is shown when it is known and tells something new.
        if (typeName != name && typeName != kUnknown) out << "  (found as " << typeName << ")";
        // The order matters: .NET marks a static class as abstract too, so static is tested before
        // abstract.
        if (Flag(c, "genericDefinition"))
            out << "  (generic: no instances)";
        else if (Flag(c, "static"))
            out << "  (static: made without arguments, a handle stands for the class)";
        else if (Flag(c, "abstract"))
            out << "  (abstract: no instances)";
        out << "\n  constructors\n";
        if (List(c, "constructors").empty()) out << "    (none public)\n";
        for (const auto& k : List(c, "constructors")) {
            out << "    " << Text(k, "signature") << "\n";
            for (const auto& p : List(k, "parameters")) PrintMatches(out, ParameterLabel(p), p);
        }
        out << "  methods\n";
        if (List(c, "methods").empty()) out << "    (none)\n";
        for (const auto& m : List(c, "methods")) {
            out << "    " << (Flag(m, "static") ? "static " : "") << Text(m, "signature") << "  -> "
                << Text(m, "returnsHost") << "\n";
            for (const auto& p : List(m, "parameters")) PrintMatches(out, ParameterLabel(p), p);
        }
        out << "  properties\n";
        if (List(c, "properties").empty()) out << "    (none)\n";
        for (const auto& p : List(c, "properties")) {
            bool get = Flag(p, "get");
            // Both accessors print as { get; set; }, a property that can just be read as { get; }.
            std::string acc = std::string(get ? "get; " : "") + (Flag(p, "set") ? "set; " : "");
            out << "    " << Text(p, "type") << " " << Text(p, "name") << " { " << acc << "}";
            if (get) out << "  reads as " << Text(p, "readsAs");
            out << "\n";
            // A property with match lists goes through the same printer as a parameter, with "set"
            // as its label.
            if (p.contains("exact")) PrintMatches(out, "set", p);
            auto e = p.find("element");
            if (e != p.end() && e->is_object()) {
                auto rank = e->find("rank");
                out << "      element          rank "
                    << (rank != e->end() && rank->is_number() ? rank->dump() : kUnknown) << " of " << Text(*e, "type")
                    << ": reads as " << Text(*e, "readsAs") << ", writes " << Words(List(*e, "writes"))
                    << " (index from 1)\n";
            }
        }
    }
    const json& missed = List(d, "notDescribed");
    if (!missed.empty()) out << "\nnot described\n";
    for (const auto& f : missed) {
        std::string where = Text(f, "class");
        // A failed member prints as Class.Member, a failed type as the class name alone.
        if (f.contains("member")) where += "." + Text(f, "member");
        out << "  " << where << ": " << Text(f, "error") << "\n";
    }
    std::cout << out.str() << std::flush;
}

// Loads the target and the helper assembly, has the helper's Describe method return a JSON text
// about the target, and prints that text as JSON or as a listing. Used for the command line form
// and for a script's describe line. Problems before an answer exists go through fail; problems
// within the answer are shown along with it.
int Describe(const std::vector<std::string>& w, const Options& o) {
    if (w.size() < 2 || w.size() > 3) throw UsageError("write: qelcall describe ASSEMBLY [CLASS]");
    IDotNetFrameworkInvoker* inv = Invoker();
    std::string target = AssemblyPath(inv, w[1]);
    std::string cls = w.size() == 3 ? w[2] : "";

    Printer printer(o.json);
    json r = {{"op", "describe"}, {"path", target}};
    if (!cls.empty()) r["class"] = cls;
    // Completes the report begun in r, prints it and returns the exit status, so callers can write
    // return fail(...). The library's own text comes first, then the fallback, then a JSON null
    // when there is neither.
    auto fail = [&](int32_t code, const QelChar* text, const std::string& fallback) {
        const char* name = DotNetFrameworkInvokerNS::DotNetErrorCodeName(code);
        r["code"] = code;
        r["result"] = name ? json(name) : json(nullptr);
        r["ok"] = false;
        r["error"] = text ? json(DotNetNS::QelToUtf8(text)) : fallback.empty() ? json(nullptr) : json(fallback);
        printer.Report(r);
        return kExitFailure;
    };

    std::string helper;
    auto candidates = HelperCandidates();
    for (const auto& c : candidates)
        if (std::filesystem::exists(c)) {
            // The first candidate that exists wins, so their order is their priority.
            helper = c;
            break;
        }
    if (helper.empty())
        return fail(DotNetFrameworkInvokerNS::DotNetAssemblyNotFound, nullptr,
                    "the describe helper is missing: looked for " + Join(candidates, " and "));

    // The target goes through the library first, so that its own codes answer
    // for a missing or unreadable assembly.
    uint64_t targetHandle = inv->DotNetAssembly_Create();
    uint64_t helperHandle = inv->DotNetAssembly_Create();
    uint64_t object = inv->DotNetObject_Create();
    // Gives the handles back on every return below, the early ones included. The object goes
    // first, then the helper it was made from, then the target.
    struct Cleanup {
        IDotNetFrameworkInvoker* inv;
        uint64_t a, b, o;
        ~Cleanup() {
            inv->DotNetObject_Destroy(o);
            inv->DotNetAssembly_Destroy(b);
            inv->DotNetAssembly_Destroy(a);
        }
    } cleanup{inv, targetHandle, helperHandle, object};
    if (!targetHandle || !helperHandle || !object)
        return fail(DotNetFrameworkInvokerNS::DotNetFailed, nullptr,
                    "the library issued no handle (the runtime did not start)");

    const QelChar* text = nullptr;
    int32_t code =
        inv->DotNetAssembly_LoadWithNETFramework(targetHandle, DotNetNS::Utf8ToQel(target).c_str(), o.domain);
    if (code != DotNetFrameworkInvokerNS::DotNetSuccess) {
        inv->DotNetAssembly_GetErrorText(targetHandle, &text);
        // fail turns the text into a string of its own before Cleanup destroys the handle it was
        // read from.
        return fail(code, text, "");
    }
    code = inv->DotNetAssembly_LoadWithNETFramework(helperHandle, DotNetNS::Utf8ToQel(helper).c_str(), o.domain);
    // The instance is created when the load succeeded. code therefore holds the failure of
    // whichever step went wrong, and one branch below serves both, reading the text from the
    // helper's handle.
    if (code == DotNetFrameworkInvokerNS::DotNetSuccess) {
        CQelArgumentList none;
        code = inv->DotNetAssembly_CreateInstance(helperHandle, u"Qelcall.Describer", object, &none);
    }
    if (code != DotNetFrameworkInvokerNS::DotNetSuccess) {
        inv->DotNetAssembly_GetErrorText(helperHandle, &text);
        return fail(code, text, "");
    }

    CQelArgumentList args;
    auto* a1 = new CQelValue();
    a1->InitWithString(DotNetNS::Utf8ToQel(target).c_str(), 0);
    args.AddArgument(a1);
    auto* a2 = new CQelValue();
    a2->InitWithString(DotNetNS::Utf8ToQel(cls).c_str(), 0);
    args.AddArgument(a2);
    IQelArgumentList* after = nullptr;
    IQelValue* ret = nullptr;
    code = inv->DotNetObject_InvokeMethod(object, u"Describe", &args, &after, &ret);
    if (code != DotNetFrameworkInvokerNS::DotNetSuccess) {
        // The call was made on the object, so the error text is read from the object's handle and
        // not from an assembly's.
        inv->DotNetObject_GetErrorText(object, &text);
        return fail(code, text, "");
    }
    const QelChar* answer = nullptr;
    // A successful call may still have returned no value, a value that is not a string, or a null
    // text; the order of the tests avoids using a null pointer.
    if (!ret || !ret->GetString(&answer) || !answer)
        return fail(DotNetFrameworkInvokerNS::DotNetReturnValueFailed, nullptr, "the describe helper gave no text");
    json d;
    try {
        d = json::parse(DotNetNS::QelToUtf8(answer));
    } catch (const json::exception& e) {
        return fail(DotNetFrameworkInvokerNS::DotNetReturnValueFailed, nullptr,
                    std::string("the describe helper's answer is not JSON: ") + e.what());
    }
    // Whatever the helper answered is shown; what it could not say, or said
    // as null, makes the run a failure with a text that tells which.
    std::string problem;
    size_t nulls = 0;
    std::string firstNull;
    NullTexts(d, "", nulls, firstNull);
    // Of several problems one is reported: nulls first, then a missing class list, then entries in
    // notDescribed. An answer that is just null counts as one null, at "the answer itself".
    size_t missed = d.is_object() ? List(d, "notDescribed").size() : 0;
    if (nulls)
        problem =
            "the describe helper's answer has " + std::to_string(nulls) + " null field(s), the first at " + firstNull;
    else if (!d.is_object() || !d.contains("classes"))
        problem = "the describe helper's answer lists no classes";
    else if (missed)
        problem = std::to_string(missed) + " type(s) or member(s) could not be described (see notDescribed)";
    if (o.json) {
        r["code"] = DotNetFrameworkInvokerNS::DotNetSuccess;
        r["result"] = "DotNetSuccess";
        r["ok"] = problem.empty();
        if (!problem.empty()) r["error"] = problem;
        // Merged last, so a key in the answer replaces one of the same name already in r.
        if (d.is_object()) r.update(d);
        std::cout << Dump(r) << std::endl;
    } else {
        PrintDescription(d.is_object() ? d : json::object());
        // Goes to standard error, which leaves the listing on standard output unmixed.
        if (!problem.empty()) std::cerr << "qelcall: " << problem << std::endl;
    }
    return problem.empty() ? kExitOk : kExitFailure;
}

// Without a topic the main text is printed, the same as for the topic call. An unknown topic is a
// usage error that names the known ones.
int Help(const std::vector<std::string>& w) {
    std::string topic = w.size() > 1 ? w[1] : "";
    if (topic.empty() || topic == "call")
        std::cout << kHelpMain;
    else if (topic == "run")
        std::cout << kHelpRun;
    else if (topic == "describe")
        std::cout << kHelpDescribe;
    else if (topic == "values")
        std::cout << kHelpValues;
    else
        throw UsageError("no help on '" + topic + "' (call, run, describe, values)");
    return kExitOk;
}

}  // namespace

// Takes the options out, picks the form by the first word left and turns exceptions into exit
// statuses. Words that name no form are taken as the one-shot form, so an assembly called run has
// to be written with a path, such as ./run.
int main(int argc, char** argv) {
    Options o;
    bool json = false;
    // Looked for ahead of TakeOptions, which may throw before it reaches --json. With "--bad
    // --json" the error is still reported as JSON.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--json") == 0) json = true;
    try {
        std::vector<std::string> w = TakeOptions(argc, argv, o);
        std::string form = w.empty() ? "" : w[0];
        // The help form comes before --version and --help, so "help run --version" prints the help
        // on run.
        if (form == "help") return Help(w);
        if (o.version) return PrintVersion(o.json);
        if (o.help) {
            if (form == "run")
                std::cout << kHelpRun;
            else if (form == "describe")
                std::cout << kHelpDescribe;
            else
                std::cout << kHelpMain;
            return kExitOk;
        }
        if (w.empty()) throw UsageError("nothing to do (see: qelcall --help)");
        if (form == "run") return Run(w, o);
        if (form == "describe") return Describe(w, o);
        return OneShot(w, o);
    } catch (const UsageError& e) {
        // This handler has to stand before the one for std::exception, because UsageError derives
        // from it and would otherwise end as kExitFailure.
        Printer(json).Usage(e.what());
        if (!json) std::cerr << "(see: qelcall --help, qelcall help values)" << std::endl;
        return kExitUsage;
    } catch (const std::exception& e) {
        // Results already written are pushed out first, so the error text follows them when both
        // streams go to the same terminal.
        std::cout << std::flush;
        std::cerr << "qelcall: " << e.what() << std::endl;
        return kExitFailure;
    }
}
