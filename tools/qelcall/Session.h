// Named assembly and object handles, the operations a person runs on them, and
// the reports they print.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Values.h"
#include "dotnetinvoker/DotNetInvoker.h"

namespace qelcall {

// Exit statuses: a result code other than success, and a mistake in what was
// written, are told apart.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Prints one report per operation: text for a person, or one JSON document
// per line with --json.
class Printer {
public:
    explicit Printer(bool json) : m_bJson(json) {}
    bool Json() const { return m_bJson; }
    void Report(const nlohmann::ordered_json& report);
    // A usage error: stderr as text, or a JSON document on stdout.
    void Usage(const std::string& message, int line = 0);

private:
    bool m_bJson;
};

using Values = std::vector<std::unique_ptr<DotNetNS::CQelValue>>;

class Session {
public:
    // quietSetup: successful loads and instance creations print nothing (the
    // one-shot form reports only what was asked for).
    Session(DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker* invoker, Printer& printer, bool quietSetup);
    ~Session();  // destroys every handle it still holds
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void SetLine(int line) { m_nLine = line; }
    void SetQuietSetup(bool quiet) { m_bQuietSetup = quiet; }

    // Each returns kExitOk or kExitFailure; a name that does not fit throws UsageError.
    // handles: per argument, the name of the object whose instance stands
    // for it, or "" for the value itself (a shorter list: none for the rest).
    // into: the object that receives the result ("" for none); made when new.
    int Load(const std::string& name, const std::string& path, int32_t mode);
    int New(const std::string& object, const std::string& assembly, const std::string& className, Values args,
            const std::vector<std::string>& handles = {});
    // isTrue, when given, tells whether the call answered boolean true.
    int Call(const std::string& object, const std::string& method, Values args,
             const std::vector<std::string>& handles = {}, const std::string& into = "", bool* isTrue = nullptr);
    int Get(const std::string& object, const std::string& property, const std::vector<int32_t>& index,
            const std::string& into = "");
    int Set(const std::string& object, const std::string& property, const std::vector<int32_t>& index,
            std::unique_ptr<DotNetNS::CQelValue> value);
    int SetFrom(const std::string& object, const std::string& property, const std::string& from);
    int Value(const std::string& object);
    int Info(const std::string& object);
    // The assembly file and class name an object reports; false for none.
    bool ClassOf(const std::string& object, std::string& path, std::string& className);
    int Destroy(const std::string& name);
    int Unload();

private:
    enum class Kind { Assembly, Object };
    struct Handle {
        Kind kind;
        uint64_t handle;
    };
    uint64_t Find(const std::string& name, Kind kind) const;
    // The object named, made (with no instance) when there is none yet.
    uint64_t FindOrMake(const std::string& name);
    // The handles for the arguments, and the list of values (a null value
    // where a handle stands) with their description in r["arguments"].
    std::vector<uint64_t> ArgumentHandles(const std::vector<std::string>& names, Values& args,
                                          DotNetNS::CQelArgumentList& list, nlohmann::ordered_json& r) const;
    void NoteResult(nlohmann::ordered_json& r, const std::string& into, uint64_t handle) const;
    nlohmann::ordered_json Begin(const char* op) const;
    int Finish(nlohmann::ordered_json& report, int32_t code, uint64_t errorHandle, Kind errorKind, bool setup);

    DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker* m_pInvoker;
    Printer& m_printer;
    bool m_bQuietSetup;
    int m_nLine = 0;
    std::map<std::string, Handle> m_handles;
    std::vector<std::string> m_order;  // destroyed in reverse order of creation
};

// Parses a one- or two-index list ("3" or "2 1") for element access.
int32_t ParseIndex(const std::string& text);

}  // namespace qelcall
