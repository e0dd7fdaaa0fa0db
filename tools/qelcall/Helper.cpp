/*
 * Asks a static method of the helper assembly for a string, using the same invoker calls a host
 * program would make. Handles exist only for the length of one call, so nothing is kept between
 * questions and each one loads the helper again. Every failure ends in the same empty answer,
 * without a reason.
 */
#include "Helper.h"

#include <filesystem>

#include "AssemblyPaths.h"
#include "dotnetinvoker/QelText.h"
#include "dotnetinvoker/QelValue.h"

namespace qelcall {

using DotNetFrameworkInvokerNS::DotNetSuccess;
using DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker;

// Each condition is tested only if the one before it held, so a later step never runs on a handle
// that was not issued or an assembly that did not load.
std::optional<std::string> AskHelper(IDotNetFrameworkInvoker* invoker, const char16_t* className,
                                     const char16_t* method, const std::vector<std::string>& args) {
    std::string helper;
    // The order of the candidates is their priority: the first path that exists is used, and a
    // later one is not tried even if that file then fails to load.
    for (const auto& c : HelperCandidates())
        if (std::filesystem::exists(c)) {
            helper = c;
            break;
        }
    // Leaving here is possible without cleanup because no handle has been created yet.
    if (helper.empty()) return std::nullopt;
    std::optional<std::string> answer;
    uint64_t assembly = invoker->DotNetAssembly_Create();
    uint64_t handle = invoker->DotNetObject_Create();
    // The empty argument list makes the new handle stand for the static class itself instead of an
    // instance.
    DotNetNS::CQelArgumentList none;
    if (assembly && handle &&
        invoker->DotNetAssembly_LoadWithNETFramework(assembly, DotNetNS::Utf8ToQel(helper).c_str(), 0) ==
            DotNetSuccess &&
        invoker->DotNetAssembly_CreateInstance(assembly, className, handle, &none) == DotNetSuccess) {
        DotNetNS::CQelArgumentList list;  // owns the values added to it
        for (const auto& a : args) {
            auto* v = new DotNetNS::CQelValue();
            v->InitWithString(DotNetNS::Utf8ToQel(a).c_str(), 0);
            list.AddArgument(v);
        }
        // The returned text is copied into answer inside this block, before the handles are
        // destroyed below. A null return value or one that is not a string leaves answer empty.
        DotNetNS::IQelArgumentList* after = nullptr;
        DotNetNS::IQelValue* ret = nullptr;
        const QelChar* text = nullptr;
        if (invoker->DotNetObject_InvokeMethod(handle, method, &list, &after, &ret) == DotNetSuccess && ret &&
            ret->GetString(&text) && text)
            answer = DotNetNS::QelToUtf8(text);
    }
    // Runs on success and failure alike, the object before the assembly it came from; a zero
    // handle was never issued and is skipped.
    if (handle) invoker->DotNetObject_Destroy(handle);
    if (assembly) invoker->DotNetAssembly_Destroy(assembly);
    return answer;
}

}  // namespace qelcall
