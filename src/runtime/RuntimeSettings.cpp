#include "runtime/RuntimeSettings.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The runtime's own reading of one MONO_DEBUG option (nonzero when it knows
// the option), exported by the runtime but not declared in its installed
// headers. Its start-up exits the process over an option this refuses.
// What it sets, the start-up sets again from the same text.
extern "C" int mini_parse_debug_option(const char* option);

namespace dni {
namespace {

// The pieces of a comma-separated list, empty ones included, as the runtime
// splits it.
std::vector<std::string> Pieces(const char* list) {
    std::vector<std::string> pieces(1);
    for (const char* p = list; *p; ++p) {
        if (*p == ',')
            pieces.emplace_back();
        else
            pieces.back().push_back(*p);
    }
    return pieces;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The collector aborts when it can make neither its protocol file nor one of
// that name with the process id after it, both in the same directory.
std::string BinaryProtocolFault(const std::string& option) {
    const std::string prefix = "binary-protocol=";
    if (option.compare(0, prefix.size(), prefix) != 0) return std::string();
    std::string file = option.substr(prefix.size());
    size_t colon = file.rfind(':');
    if (colon != std::string::npos) file.erase(colon);  // a size limit follows
    size_t slash = file.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    if (access(dir.c_str(), W_OK | X_OK) == 0) return std::string();
    return "MONO_GC_DEBUG names the binary protocol file " + Quoted(file) + ", which cannot be made";
}

}  // namespace

std::string SettingTheRuntimeRejects() {
    if (const char* policy = getenv("MONO_THREADS_SUSPEND")) {
        if (std::strcmp(policy, "coop") != 0 && std::strcmp(policy, "hybrid") != 0 &&
            std::strcmp(policy, "preemptive") != 0)
            return "MONO_THREADS_SUSPEND is " + Quoted(policy) + ", not one of coop, hybrid, preemptive";
    }
    if (const char* options = getenv("MONO_DEBUG")) {
        for (const std::string& option : Pieces(options))
            if (!mini_parse_debug_option(option.c_str()))
                return "MONO_DEBUG holds " + Quoted(option) + ", an option the runtime does not know";
    }
    if (const char* options = getenv("MONO_GC_DEBUG")) {
        for (const std::string& option : Pieces(options)) {
            std::string fault = BinaryProtocolFault(option);
            if (!fault.empty()) return fault;
        }
    }
    return std::string();
}

// The older switches choose a policy too; the runtime would let the variable
// set here overrule them.
PreemptiveSuspendUnlessChosen::PreemptiveSuspendUnlessChosen()
    : m_chosenHere(!getenv("MONO_THREADS_SUSPEND") && !getenv("MONO_ENABLE_COOP_SUSPEND") &&
                   !getenv("MONO_ENABLE_HYBRID_SUSPEND")) {
    if (m_chosenHere) setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
}

PreemptiveSuspendUnlessChosen::~PreemptiveSuspendUnlessChosen() {
    if (m_chosenHere) unsetenv("MONO_THREADS_SUSPEND");
}

}  // namespace dni
