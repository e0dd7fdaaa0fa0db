/*
 * Adds a readable "meaning" to the report of a failed operation that carries a code but no error
 * text. Explain picks the sentence by code; for a missing member, NotFound builds it from the
 * handle's class name and asks the managed helper for similar names. The helper's answer only
 * enriches the report: without it the basic sentence still stands.
 */
#include "Explain.h"

#include "Helper.h"
#include "dotnetinvoker/QelText.h"

namespace qelcall {

using namespace DotNetFrameworkInvokerNS;
using json = nlohmann::ordered_json;

namespace {

std::string Text(const QelChar* text) { return text ? DotNetNS::QelToUtf8(text) : std::string(); }

// The sentence for a member that is not there, with the names nearest to it.
void NotFound(IDotNetFrameworkInvoker* invoker, uint64_t handle, bool method, const std::string& name, json& report) {
    // A null class name falls back to "the class" in the sentence; a null path only skips the
    // helper.
    const QelChar* cls = nullptr;
    const QelChar* path = nullptr;
    invoker->DotNetObject_GetClassName(handle, &cls);
    invoker->DotNetObject_GetAssemblyPath(handle, &path);
    std::string className = Text(cls);
    const char* kind = method ? "method" : "property";
    std::string meaning = (className.empty() ? std::string("the class") : className) + " has no public " + kind +
                          " named '" + name + "' (names are matched ignoring case)";
    json members;
    if (!className.empty() && path) {
        auto answer = AskHelper(invoker, u"Qelcall.Nearest", u"Members", {Text(path), className, kind, name});
        // Parsing with exceptions off turns malformed text into a discarded value, which
        // is_object() below rejects, as it does the null left when there is no answer.
        if (answer) members = json::parse(*answer, nullptr, false);
    }
    bool known = members.is_object();
    // known is tested first because value() throws on anything but an object.
    if (known && members.value("static", false))
        meaning +=
            "; it is a static class, so only its static " + std::string(method ? "methods" : "properties") + " count";
    if (known && members.value("otherKind", false))
        meaning += "; '" + name + "' is a " + (method ? "property" : "method") + " of it";
    report["meaning"] = meaning;
    // An empty list is left out, so "closest" appears only with at least one name.
    if (known && members.contains("closest") && members["closest"].is_array() && !members["closest"].empty())
        report["closest"] = members["closest"];
}

}  // namespace

void Explain(IDotNetFrameworkInvoker* invoker, uint64_t handle, json& report) {
    // A report without "ok" counts as a success, and an error string already present is left to
    // speak for itself.
    if (report.value("ok", true) || (report.contains("error") && report["error"].is_string())) return;
    int32_t code = report.value("code", 0);
    std::string op = report.value("op", "");
    switch (code) {
        case DotNetMethodNotFound: NotFound(invoker, handle, true, report.value("method", ""), report); break;
        case DotNetPropertyNotFound: NotFound(invoker, handle, false, report.value("property", ""), report); break;
        case DotNetNoInstance: report["meaning"] = "no instance has been created on this object handle"; break;
        case DotNetReturnValueFailed:
            report["meaning"] = "the method ran, but its result could not become a host value";
            break;
        case DotNetArrayPropertyNull:
            // Only "set" is worded as a write; another or missing op reads as a read.
            report["meaning"] =
                "the array property is null: it has no element to " + std::string(op == "set" ? "write" : "read");
            break;
        case DotNetPropertyNotAccessible:
            report["meaning"] = op == "set" ? "the property has no public set accessor: it cannot be written"
                                            : "the property has no public get accessor: it cannot be read";
            break;
        case DotNetFailed:
            report["meaning"] =
                "the library does not know this handle (destroyed, or its isolated domain was unloaded)";
            break;
        // Other codes leave the report without a meaning.
        default: break;
    }
}

}  // namespace qelcall
