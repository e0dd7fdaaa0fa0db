/*
 * Works out file locations for assemblies, using the invoker itself where the runtime has to be
 * asked. AssemblyPath handles a name as the user wrote it, and turns to FrameworkDirectory for a
 * bare name that does not exist in the working directory. FrameworkDirectory loads the first
 * existing file from HelperCandidates and calls its Directory method. Its answer is kept in a
 * static for the rest of the process.
 */
#include "AssemblyPaths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "dotnetinvoker/QelText.h"
#include "dotnetinvoker/QelValue.h"

namespace qelcall {

using DotNetFrameworkInvokerNS::DotNetSuccess;
using DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker;

namespace {

std::string DirOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// The directory of the runtime's framework assemblies, as the runtime itself
// answers through the helper's static class Qelcall.Framework; empty when it
// cannot tell. Asked once per process.
std::string FrameworkDirectory(IDotNetFrameworkInvoker* invoker) {
    static std::optional<std::string> known;
    if (known) return *known;
    // Set to empty before the search, so a failed attempt is remembered too and later calls do not
    // repeat it.
    known = std::string();
    std::string helper;
    for (const auto& c : HelperCandidates())
        if (std::filesystem::exists(c)) {
            helper = c;
            break;
        }
    if (helper.empty()) return *known;
    uint64_t assembly = invoker->DotNetAssembly_Create();
    uint64_t framework = invoker->DotNetObject_Create();
    DotNetNS::CQelArgumentList none;
    // The order matters: both handles must exist and the helper must be loaded before an instance
    // can be created from it.
    if (assembly && framework &&
        invoker->DotNetAssembly_LoadWithNETFramework(assembly, DotNetNS::Utf8ToQel(helper).c_str(), 0) == DotNetSuccess &&
        invoker->DotNetAssembly_CreateInstance(assembly, u"Qelcall.Framework", framework, &none) == DotNetSuccess) {
        DotNetNS::IQelArgumentList* after = nullptr;
        DotNetNS::IQelValue* ret = nullptr;
        const QelChar* text = nullptr;
        // The text is copied into known before the handles are destroyed below.
        if (invoker->DotNetObject_InvokeMethod(framework, u"Directory", &none, &after, &ret) == DotNetSuccess && ret &&
            ret->GetString(&text) && text)
            known = DotNetNS::QelToUtf8(text);
    }
    if (framework) invoker->DotNetObject_Destroy(framework);
    if (assembly) invoker->DotNetAssembly_Destroy(assembly);
    return *known;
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

// With no System.dll here, "System.dll" becomes the runtime's copy if that file exists, while
// "./System.dll" has a directory part and is just made absolute. An empty name comes back
// unchanged.
std::string AssemblyPath(IDotNetFrameworkInvoker* invoker, const std::string& written) {
    if (written.empty()) return written;
    std::error_code ec;
    std::filesystem::path path(written);
    if (!path.has_parent_path() && !std::filesystem::exists(path, ec)) {
        std::string dir = FrameworkDirectory(invoker);
        if (!dir.empty()) {
            std::filesystem::path copy = std::filesystem::path(dir) / path;
            if (std::filesystem::is_regular_file(copy, ec)) return copy.lexically_normal().string();
        }
    }
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? written : abs.lexically_normal().string();
}

}  // namespace qelcall
