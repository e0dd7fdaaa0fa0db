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
    int Load(const std::string& name, const std::string& path, int32_t mode);
    int New(const std::string& object, const std::string& assembly, const std::string& className, Values args);
    int Call(const std::string& object, const std::string& method, Values args);
    int Get(const std::string& object, const std::string& property, const std::vector<int32_t>& index);
    int Set(const std::string& object, const std::string& property, const std::vector<int32_t>& index,
            std::unique_ptr<DotNetNS::CQelValue> value);
    int Info(const std::string& object);
    int Destroy(const std::string& name);
    int Unload();

private:
    enum class Kind { Assembly, Object };
    struct Handle {
        Kind kind;
        uint64_t handle;
    };
    uint64_t Find(const std::string& name, Kind kind) const;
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
