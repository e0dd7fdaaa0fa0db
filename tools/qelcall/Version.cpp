/*
 * Finds out which invoker library and which Mono runtime this process is using and prints both
 * beside qelcall's own version. PrintVersion gets the path of the file that holds
 * CreateDotNetInvoker, cuts the library version out of that file's name, then asks the runtime for
 * its build text. A step that fails hands back an empty string, and PrintVersion decides how that
 * is shown and returned.
 */
#include "Version.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "dotnetinvoker/DotNetInvoker.h"

namespace qelcall {

namespace {

// The file the invoker was loaded from, its links followed: its name carries
// the library's full version (libdotnetinvoker.so.1.0.0).
std::string LibraryFile() {
    Dl_info info;
    // dladdr turns an address inside the library into the path it was loaded from.
    if (!dladdr(reinterpret_cast<void*>(&CreateDotNetInvoker), &info) || !info.dli_fname) return "";
    std::error_code ec;
    auto file = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : file.string();
}

std::string VersionOfFile(const std::string& file) {
    std::string name = std::filesystem::path(file).filename().string();
    // Skipping the four characters of ".so." leaves 1.0.0 from libdotnetinvoker.so.1.0.0; a name
    // ending in plain .so gives an empty version.
    auto at = name.find(".so.");
    return at == std::string::npos ? "" : name.substr(at + 4);
}

// The runtime the library is linked with is in the process already; asking
// for its build text does not start it.
std::string RuntimeVersion() {
    using BuildInfo = char* (*)();
    using Free = void (*)(void*);
    // Looked up by name at run time, so an absent symbol gives null here instead of a link error.
    auto info = reinterpret_cast<BuildInfo>(dlsym(RTLD_DEFAULT, "mono_get_runtime_build_info"));
    auto release = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "mono_free"));
    if (!info) return "";
    char* text = info();
    if (!text) return "";
    std::string out = text;
    // The text was copied into out first, because this call ends its life.
    if (release) release(text);
    return out;
}

}  // namespace

int PrintVersion(bool json) {
    std::string file = LibraryFile();
    std::string library = VersionOfFile(file);
    std::string runtime = RuntimeVersion();
    if (json) {
        nlohmann::ordered_json r = {
            {"op", "version"},
            {"qelcall", QELCALL_VERSION},
            {"library", library.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(library)},
            {"libraryFile", file},
            {"runtime", runtime.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(runtime)}};
        std::cout << r.dump() << std::endl;
    } else {
        std::cout << "qelcall " << QELCALL_VERSION << "\n"
                  << "library " << (library.empty() ? "(unknown)" : library) << " ("
                  << (file.empty() ? "(not found)" : file) << ")\n"
                  << "runtime Mono " << (runtime.empty() ? "(unknown)" : runtime) << std::endl;
    }
    return library.empty() || runtime.empty() ? 1 : 0;
}

}  // namespace qelcall
