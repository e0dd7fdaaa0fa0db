#include "AssemblyPaths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "Helper.h"

namespace qelcall {

using DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker;

namespace {

bool EndsWithDll(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dll";
}

std::string DirOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// The directory of the runtime's framework assemblies, as the runtime itself
// answers through the helper's static class Qelcall.Framework; empty when it
// cannot tell. Asked once per process.
std::string FrameworkDirectory(IDotNetFrameworkInvoker* invoker) {
    static const std::string known = AskHelper(invoker, u"Qelcall.Framework", u"Directory", {}).value_or("");
    return known;
}

}  // namespace

std::vector<std::string> HelperCandidates() {
    std::vector<std::string> dirs;
    char exe[4096];
    // readlink writes no terminating zero, so one byte of the buffer is held back for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        dirs.push_back(DirOf(exe));
    }
    Dl_info info;
    // dladdr names the loaded module that holds this function's address. Its links are resolved,
    // so the helper is sought beside the real library file; if that fails, the reported name is
    // used.
    if (dladdr(reinterpret_cast<void*>(&CreateDotNetInvoker), &info) && info.dli_fname) {
        std::error_code ec;
        auto lib = std::filesystem::canonical(info.dli_fname, ec);
        dirs.push_back(DirOf(ec ? std::string(info.dli_fname) : lib.string()));
    }
    std::vector<std::string> out;
    for (auto& d : dirs) out.push_back(d + "/QelcallDescribe.dll");
    return out;
}

std::string AssemblyPath(IDotNetFrameworkInvoker* invoker, const std::string& written) {
    if (written.empty()) return written;
    std::error_code ec;
    std::filesystem::path path(written);
    if (!path.has_parent_path() && !std::filesystem::exists(path, ec)) {
        std::string dir = FrameworkDirectory(invoker);
        // The runtime's own assemblies answer to their name with or without
        // the file extension, as a reference to them is written.
        std::vector<std::filesystem::path> names{path};
        if (!EndsWithDll(written)) names.emplace_back(written + ".dll");
        for (const auto& name : names) {
            std::filesystem::path copy = std::filesystem::path(dir) / name;
            if (!dir.empty() && std::filesystem::is_regular_file(copy, ec)) return copy.lexically_normal().string();
        }
    }
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? written : abs.lexically_normal().string();
}

}  // namespace qelcall
