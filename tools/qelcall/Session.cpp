/*
 * Carries out the operations of qelcall on named handles and prints a report of each. An operation
 * looks up its names, starts a JSON report with Begin, calls the library, adds what came back and
 * ends in Finish, which records the code, fetches the error text, prints and yields the exit
 * status. Info, Destroy and Unload have no result code and report directly. Names live in
 * m_handles, and m_order remembers the order in which they were made so that the destructor can
 * undo it. Mistakes in names or indexes are thrown as UsageError instead of being reported as a
 * failed operation.
 */
#include "Session.h"

#include "AssemblyPaths.h"
#include "Explain.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "dotnetinvoker/QelText.h"

using DotNetNS::CQelArgumentList;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;
using json = nlohmann::ordered_json;

namespace qelcall {

namespace {

// Indexes 2 and 3 give "[2,3]"; a missing or empty index gives no text, so a whole property shows
// just its name.
std::string IndexText(const json& index) {
    if (!index.is_array() || index.empty()) return "";
    std::string out = "[";
    for (size_t i = 0; i < index.size(); ++i) out += (i ? "," : "") + std::to_string(index[i].get<int32_t>());
    return out + "]";
}

// An argument passed as an object carries only the key "handle" with its script name and is shown
// as @NAME, since it has no host value to print.
std::string ArgumentsText(const json& args) {
    std::string out;
    for (const auto& a : args)
        out += (out.empty() ? "" : ", ") + (a.contains("handle") ? "@" + a["handle"].get<std::string>() : ValueText(a));
    return out;
}

// Gives "reader = " for a result put on object reader, which makes the headline read "call reader
// = file.OpenText(...)".
std::string Into(const json& r) { return r.contains("into") ? r["into"].get<std::string>() + " = " : ""; }

// The first line of a report: what was done, then the result code.
std::string Headline(const json& r) {
    // The value() lookups with defaults tolerate missing keys, but "arguments" must be present for
    // new and call, and for set either "from" or "value". An op without a branch here, such as
    // unload, is shown by its bare name.
    std::string op = r.value("op", "");
    std::string s = op;
    if (op == "load") {
        s += " " + r.value("name", "") + " " + r.value("path", "") + " (" + r.value("domain", "") + " domain)";
    } else if (op == "new") {
        s += " " + r.value("name", "") + " = " + r.value("assembly", "") + " " + r.value("class", "") + "(" +
             ArgumentsText(r["arguments"]) + ")";
    } else if (op == "call") {
        s += " " + Into(r) + r.value("name", "") + "." + r.value("method", "") + "(" + ArgumentsText(r["arguments"]) +
             ")";
    } else if (op == "get" || op == "set") {
        s += " " + Into(r) + r.value("name", "") + "." + r.value("property", "") +
             IndexText(r.value("index", json::array()));
        // SetFrom stores "from" and no "value", so "from" has to be tested first.
        if (op == "set") s += " = " + (r.contains("from") ? "@" + r.value("from", "") : ValueText(r["value"]));
    } else if (op == "describe") {
        s += " " + r.value("path", "") + (r.contains("class") ? " " + r.value("class", "") : "");
    } else if (op == "info" || op == "destroy" || op == "value") {
        s += " " + r.value("name", "");
    }
    // Info, destroy and unload reports hold no code, so their headline ends before the colon.
    if (r.contains("code")) {
        int32_t code = r["code"].get<int32_t>();
        s += ": " + r.value("result", std::string("(not a result code)")) + " (" + std::to_string(code) + ")";
    }
    return s;
}

// Pads the label to 12 characters so that texts line up: "return" gets six blanks and "argument 1"
// two, and both texts start in column 16. A label longer than 12 pushes its text to the right.
void Field(std::string& out, const std::string& label, const std::string& text) {
    char pad[32];
    std::snprintf(pad, sizeof pad, "  %-12s ", label.c_str());
    out += pad + text + "\n";
}

}  // namespace

// JSON mode prints the whole report on one line; text mode picks the fields by their presence, so
// an operation shows a result simply by adding the key. A report without "ok" counts as
// successful.
void Printer::Report(const json& r) {
    if (m_bJson) {
        std::cout << Dump(r) << std::endl;
        return;
    }
    std::string out;
    bool ok = r.value("ok", true);
    // Text output gives the script line only for failures; in JSON it is part of the report
    // whenever there is one.
    if (!ok && r.contains("line")) out += "line " + std::to_string(r["line"].get<int>()) + ": ";
    out += Headline(r) + "\n";
    // A result on an object is shown by its class below, not as the value of no type it crosses as.
    bool onObject = r.contains("resultObject") && r.contains("return") && r["return"].is_object() &&
                    r["return"].value("type", std::string()) == "none";
    if (r.contains("return") && !onObject) Field(out, "return", ValueText(r["return"]));
    if (r.contains("argumentsAfter")) {
        // An empty list prints "(none)", which tells a call without arguments from a failure that
        // delivered no list at all.
        const json& after = r["argumentsAfter"];
        if (after.empty()) Field(out, "arguments", "(none)");
        for (size_t i = 0; i < after.size(); ++i) Field(out, "argument " + std::to_string(i + 1), ValueText(after[i]));
    }
    // A set report holds a "value" too, but the headline has already shown it.
    if ((r["op"] == "get" || r["op"] == "value") && r.contains("value")) Field(out, "value", ValueText(r["value"]));
    if (r.contains("resultObject")) {
        const json& o = r["resultObject"];
        Field(out, "result",
              o["name"].get<std::string>() + ": " +
                  (o["className"].is_null() ? "(no instance)" : o["className"].get<std::string>()));
    }
    if (r.contains("assemblyPath"))
        Field(out, "assembly", r["assemblyPath"].is_null() ? "(none)" : r["assemblyPath"].get<std::string>());
    if (r.contains("className"))
        Field(out, "class", r["className"].is_null() ? "(none)" : r["className"].get<std::string>());
    // A failure prints an error line even if the text is null, so the reader can tell a code
    // without a text from lost output.
    if (!ok)
        Field(out, "error",
              r.contains("error") && r["error"].is_string() ? r["error"].get<std::string>()
                                                            : "(the library gives no text with this code)");
    if (r.contains("meaning")) Field(out, "meaning", r["meaning"].get<std::string>());
    if (r.contains("closest")) {
        std::string names;
        for (const auto& n : r["closest"]) names += (names.empty() ? "" : ", ") + n.get<std::string>();
        Field(out, "closest", names);
    }
    // The report is built in full and then written and flushed at once, so a reader at the other
    // end of a pipe sees it before the next operation starts.
    std::cout << out << std::flush;
}

// In JSON mode the message goes to standard output as a document like the reports, so a consumer
// reads a single stream; in text mode it goes to standard error. A line of 0 means there is no
// script line to name.
void Printer::Usage(const std::string& message, int line) {
    if (m_bJson) {
        json r = {{"op", "usage"}, {"ok", false}, {"usageError", message}};
        if (line) r["line"] = line;
        std::cout << Dump(r) << std::endl;
        return;
    }
    // Flushing first keeps earlier reports ahead of the message when both streams end in the same
    // place.
    std::cout << std::flush;
    if (line) std::cerr << "line " << line << ": ";
    std::cerr << "usage error: " << message << std::endl;
}

// The whole text has to be used up: "12x" stops at the x and is refused, as are "", "+1", " 1" and
// 3000000000, which does not fit 32 bits. No range is checked here, because the size of the array
// is not known at this point.
int32_t ParseIndex(const std::string& text) {
    int32_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        throw UsageError("'" + text + "' is not an index: indexes are whole numbers counted from 1");
    return v;
}

// The invoker is used again in the destructor, so it must outlive the session. With quietSetup,
// successful load and new steps print nothing, while their failures are still reported.
Session::Session(DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker* invoker, Printer& printer, bool quietSetup)
    : m_pInvoker(invoker), m_printer(printer), m_bQuietSetup(quietSetup) {}

// Handles go in reverse order of creation: after load sample and new calc, calc is destroyed
// before sample. A name that was reused keeps the place it got first.
Session::~Session() {
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        auto h = m_handles.find(*it);
        if (h == m_handles.end()) continue;
        if (h->second.kind == Kind::Object)
            m_pInvoker->DotNetObject_Destroy(h->second.handle);
        else
            m_pInvoker->DotNetAssembly_Destroy(h->second.handle);
    }
}

// Assemblies and objects share one set of names, so a name can be known and still be of the wrong
// kind. Both cases throw UsageError, the first with a hint on how to create the name.
uint64_t Session::Find(const std::string& name, Kind kind) const {
    auto it = m_handles.find(name);
    const char* what = kind == Kind::Assembly ? "assembly" : "object";
    if (it == m_handles.end())
        throw UsageError(std::string("no ") + what + " named '" + name + "'" +
                         (kind == Kind::Assembly ? " (load it first: load NAME PATH)"
                                                 : " (create it first: new NAME ASSEMBLY CLASS)"));
    if (it->second.kind != kind)
        throw UsageError("'" + name + "' is an " + (kind == Kind::Assembly ? "object" : "assembly") + ", not an " +
                         what);
    return it->second.handle;
}

// "op" and "line" are put in first because ordered_json prints keys in the order they were added.
json Session::Begin(const char* op) const {
    json r;
    r["op"] = op;
    if (m_nLine) r["line"] = m_nLine;
    return r;
}

// errorHandle has to be the handle on which the library recorded the failure, which is not always
// the one operated on: New passes the assembly. The setup flag marks load and new, whose success
// may be kept quiet.
int Session::Finish(json& r, int32_t code, uint64_t errorHandle, Kind errorKind, bool setup) {
    const char* name = DotNetFrameworkInvokerNS::DotNetErrorCodeName(code);
    r["code"] = code;
    r["result"] = name ? json(name) : json(nullptr);
    bool ok = code == DotNetFrameworkInvokerNS::DotNetSuccess;
    r["ok"] = ok;
    if (!ok) {
        // The pointer stays null when the library has no text, and "error" then becomes JSON null.
        // The text is copied into the report before Explain is handed the invoker.
        const QelChar* text = nullptr;
        if (errorKind == Kind::Assembly)
            m_pInvoker->DotNetAssembly_GetErrorText(errorHandle, &text);
        else
            m_pInvoker->DotNetObject_GetErrorText(errorHandle, &text);
        r["error"] = text ? json(DotNetNS::QelToUtf8(text)) : json(nullptr);
        // Explain works from an object handle, so failures recorded on an assembly are left out.
        // It runs before printing because it adds to the same report.
        if (errorKind == Kind::Object) Explain(m_pInvoker, errorHandle, r);
    }
    if (!(ok && setup && m_bQuietSetup)) m_printer.Report(r);
    return ok ? kExitOk : kExitFailure;
}

// Lets a result go to a new name or replace what an existing object holds. A name that belongs to
// an assembly is refused by Find. A new name stays registered even if the call meant to fill it
// fails, so its handle is still destroyed at the end.
uint64_t Session::FindOrMake(const std::string& name) {
    if (m_handles.count(name)) return Find(name, Kind::Object);
    uint64_t handle = m_pInvoker->DotNetObject_Create();
    if (!handle) throw std::runtime_error("the library issued no object handle");
    m_handles[name] = {Kind::Object, handle};
    m_order.push_back(name);
    return handle;
}

// Builds the argument list, the report's "arguments" and the parallel handle array in one pass. A
// 0 in the array means that the argument at that position is an ordinary value. names may be
// shorter than args; the positions beyond it count as values.
std::vector<uint64_t> Session::ArgumentHandles(const std::vector<std::string>& names, Values& args,
                                               CQelArgumentList& list, json& r) const {
    std::vector<uint64_t> handles;
    r["arguments"] = json::array();
    for (size_t i = 0; i < args.size(); ++i) {
        bool isHandle = i < names.size() && !names[i].empty();
        handles.push_back(isHandle ? Find(names[i], Kind::Object) : 0);
        // Describing has to come before release(), which leaves the pointer in args null. If Find
        // throws on a later name, the values already moved belong to list and the others still to
        // args, so none leaks.
        r["arguments"].push_back(isHandle ? json{{"handle", names[i]}} : DescribeValue(args[i].get()));
        list.AddArgument(args[i].release());
    }
    // Only as many as reach the last handle: the library reads no more.
    while (!handles.empty() && handles.back() == 0) handles.pop_back();
    // For three arguments of which only the second is an object, the array 0,h,0 is cut to 0,h;
    // without objects it is empty and the count passed is 0.
    return handles;
}

// Called only after success, when the handle holds the new result. A null class name is kept as
// null, and the printer shows it as "(no instance)".
void Session::NoteResult(json& r, const std::string& into, uint64_t handle) const {
    const QelChar* cls = nullptr;
    m_pInvoker->DotNetObject_GetClassName(handle, &cls);
    r["resultObject"] = {{"name", into}, {"className", cls ? json(DotNetNS::QelToUtf8(cls)) : json(nullptr)}};
}

// Loading under a known assembly name reuses its handle, so objects and later lines keep referring
// to the same one. The name is registered before the load is tried; after a failure, a second load
// with another path can use it again.
int Session::Load(const std::string& name, const std::string& path, int32_t mode) {
    uint64_t handle;
    auto it = m_handles.find(name);
    if (it != m_handles.end()) {
        handle = Find(name, Kind::Assembly);
    } else {
        handle = m_pInvoker->DotNetAssembly_Create();
        if (!handle) throw std::runtime_error("the library issued no assembly handle");
        m_handles[name] = {Kind::Assembly, handle};
        m_order.push_back(name);
    }
    // The report shows the resolved path and not the one typed, so the user sees which file was
    // chosen.
    std::string full = AssemblyPath(m_pInvoker, path);
    json r = Begin("load");
    r["name"] = name;
    r["path"] = full;
    // Mode 0 is the current domain and any other value is shown as isolated; the number itself
    // goes to the library unchanged.
    r["domain"] = mode ? "isolated" : "current";
    r["handle"] = handle;
    int32_t code = m_pInvoker->DotNetAssembly_LoadWithNETFramework(handle, DotNetNS::Utf8ToQel(full).c_str(), mode);
    return Finish(r, code, handle, Kind::Assembly, true);
}

// The assembly is looked up first, so a misspelled assembly name throws before an object handle is
// made or registered.
int Session::New(const std::string& object, const std::string& assembly, const std::string& className, Values args,
                 const std::vector<std::string>& handleNames) {
    uint64_t asmHandle = Find(assembly, Kind::Assembly);
    uint64_t handle;
    if (m_handles.count(object)) {
        handle = Find(object, Kind::Object);  // a new instance replaces the old one
    } else {
        handle = m_pInvoker->DotNetObject_Create();
        if (!handle) throw std::runtime_error("the library issued no object handle");
        m_handles[object] = {Kind::Object, handle};
        m_order.push_back(object);
    }
    json r = Begin("new");
    r["name"] = object;
    r["assembly"] = assembly;
    r["class"] = className;
    r["handle"] = handle;
    CQelArgumentList list;  // owning: releases the values after the call
    std::vector<uint64_t> handles = ArgumentHandles(handleNames, args, list, r);
    int32_t code = m_pInvoker->DotNetAssembly_CreateInstanceWithHandles(
        asmHandle, DotNetNS::Utf8ToQel(className).c_str(), handle, &list, handles.data(),
        static_cast<uint32_t>(handles.size()));
    // Instance creation records its errors on the assembly handle.
    return Finish(r, code, asmHandle, Kind::Assembly, true);
}

// into names the object that receives the result, or is empty; isTrue, if given, receives the
// answer a while loop needs. Failure codes are reported as usual, with the error text taken from
// the object called on.
int Session::Call(const std::string& object, const std::string& method, Values args,
                  const std::vector<std::string>& handleNames, const std::string& into, bool* isTrue) {
    uint64_t handle = Find(object, Kind::Object);
    json r = Begin("call");
    r["name"] = object;
    r["method"] = method;
    if (!into.empty()) r["into"] = into;
    CQelArgumentList list;
    // Arguments are resolved before the result object is made. In x = call obj M @x with x
    // unknown, this throws UsageError; the other order would create an empty x and pass it along.
    std::vector<uint64_t> handles = ArgumentHandles(handleNames, args, list, r);
    // A zero intoHandle tells the steps below that no result object was asked for.
    uint64_t intoHandle = into.empty() ? 0 : FindOrMake(into);
    IQelArgumentList* after = nullptr;
    IQelValue* ret = nullptr;
    int32_t code = m_pInvoker->DotNetObject_InvokeMethodWithHandles(
        handle, DotNetNS::Utf8ToQel(method).c_str(), &list, handles.data(), static_cast<uint32_t>(handles.size()),
        &after, &ret, intoHandle);
    if (intoHandle && code == DotNetFrameworkInvokerNS::DotNetSuccess) NoteResult(r, into, intoHandle);
    // Anything but a successful, non-null boolean true gives false, so a loop ends on a failure, a
    // null or a result of another type instead of running on.
    if (isTrue) {
        int32_t b = 0;
        *isTrue = code == DotNetFrameworkInvokerNS::DotNetSuccess && ret && !ret->IsNull() && ret->GetBoolean(&b) && b;
    }
    // Both belong to the library; some failures still deliver the argument list.
    if (ret) r["return"] = DescribeValue(ret);
    if (after) {
        r["argumentsAfter"] = json::array();
        // The count is read once and compared as a signed number, so a count of zero or less adds
        // nothing and leaves an empty list in the report.
        int32_t n = after->GetCount();
        for (int32_t i = 0; i < n; ++i)
            r["argumentsAfter"].push_back(DescribeValue(after->GetArgument(static_cast<uint32_t>(i))));
    }
    return Finish(r, code, handle, Kind::Object, false);
}

// Reads a whole property, one array element or, with into, a property onto an object. The number
// of indexes chooses the library call: none for the whole property, {2} for a one-dimensional
// element, {2,3} for a two-dimensional one.
int Session::Get(const std::string& object, const std::string& property, const std::vector<int32_t>& index,
                 const std::string& into) {
    uint64_t handle = Find(object, Kind::Object);
    json r = Begin("get");
    r["name"] = object;
    r["property"] = property;
    if (!index.empty()) r["index"] = index;
    QelString name = DotNetNS::Utf8ToQel(property);
    if (!into.empty()) {
        // Refused before FindOrMake, so the mistake does not leave a new, empty object behind.
        if (!index.empty()) throw UsageError("a result object takes a whole property: write NAME = get OBJ PROPERTY");
        r["into"] = into;
        uint64_t intoHandle = FindOrMake(into);
        int32_t code = m_pInvoker->DotNetObject_GetPropertyToHandle(handle, name.c_str(), intoHandle);
        if (code == DotNetFrameworkInvokerNS::DotNetSuccess) NoteResult(r, into, intoHandle);
        return Finish(r, code, handle, Kind::Object, false);
    }
    IQelValue* value = nullptr;
    int32_t code;
    if (index.empty())
        code = m_pInvoker->DotNetObject_GetProperty(handle, name.c_str(), &value);
    else if (index.size() == 1)
        code = m_pInvoker->DotNetObject_GetOneDimensionalArrayProperty(handle, name.c_str(), index[0], &value);
    else
        code =
            m_pInvoker->DotNetObject_GetTwoDimensionalArrayProperty(handle, name.c_str(), index[0], index[1], &value);
    // The key is added only if a value was delivered, so a failed read prints no value line.
    if (value) r["value"] = DescribeValue(value);
    return Finish(r, code, handle, Kind::Object, false);
}

// value belongs to this method and is freed on return, after the library call and the report. It
// must not be null for the report to describe it. The indexes choose the setter as in Get: {2}
// writes one element of a one-dimensional array.
int Session::Set(const std::string& object, const std::string& property, const std::vector<int32_t>& index,
                 std::unique_ptr<DotNetNS::CQelValue> value) {
    uint64_t handle = Find(object, Kind::Object);
    json r = Begin("set");
    r["name"] = object;
    r["property"] = property;
    if (!index.empty()) r["index"] = index;
    // Described before the call, so the report shows what was asked for even if the library
    // refuses it.
    r["value"] = DescribeValue(value.get());
    QelString name = DotNetNS::Utf8ToQel(property);
    int32_t code;
    if (index.empty())
        code = m_pInvoker->DotNetObject_SetProperty(handle, name.c_str(), value.get());
    else if (index.size() == 1)
        code = m_pInvoker->DotNetObject_SetOneDimensionalArrayProperty(handle, name.c_str(), index[0], value.get());
    else
        code = m_pInvoker->DotNetObject_SetTwoDimensionalArrayProperty(handle, name.c_str(), index[0], index[1],
                                                                       value.get());
    return Finish(r, code, handle, Kind::Object, false);
}

// Hands over the instance that another object holds, without passing through a host value; this is
// how a property of a class without a host form is set. Both names must be objects, and errors are
// read from the target, not from the source.
int Session::SetFrom(const std::string& object, const std::string& property, const std::string& from) {
    uint64_t handle = Find(object, Kind::Object);
    uint64_t fromHandle = Find(from, Kind::Object);
    json r = Begin("set");
    r["name"] = object;
    r["property"] = property;
    r["from"] = from;
    int32_t code =
        m_pInvoker->DotNetObject_SetPropertyFromHandle(handle, DotNetNS::Utf8ToQel(property).c_str(), fromHandle);
    return Finish(r, code, handle, Kind::Object, false);
}

// Tries to turn the instance an object holds into a host value. If it has none, the failure code
// and its text are reported like those of any other operation.
int Session::Value(const std::string& object) {
    uint64_t handle = Find(object, Kind::Object);
    json r = Begin("value");
    r["name"] = object;
    IQelValue* value = nullptr;
    int32_t code = m_pInvoker->DotNetObject_GetValue(handle, &value);
    if (value) r["value"] = DescribeValue(value);
    return Finish(r, code, handle, Kind::Object, false);
}

// Answers without printing, for callers that need the names themselves. It returns false and
// leaves path and className untouched if the library gives only one of the two or neither.
bool Session::ClassOf(const std::string& object, std::string& path, std::string& className) {
    uint64_t handle = Find(object, Kind::Object);
    const QelChar* p = nullptr;
    const QelChar* c = nullptr;
    m_pInvoker->DotNetObject_GetAssemblyPath(handle, &p);
    m_pInvoker->DotNetObject_GetClassName(handle, &c);
    if (!p || !c) return false;
    path = DotNetNS::QelToUtf8(p);
    className = DotNetNS::QelToUtf8(c);
    return true;
}

// Ignores the result codes on purpose: a pointer that stays null is shown as "(none)", so asking
// about an object without an instance is a valid question and still answers kExitOk.
int Session::Info(const std::string& object) {
    uint64_t handle = Find(object, Kind::Object);
    json r = Begin("info");
    r["name"] = object;
    r["handle"] = handle;
    const QelChar* path = nullptr;
    const QelChar* cls = nullptr;
    m_pInvoker->DotNetObject_GetAssemblyPath(handle, &path);
    m_pInvoker->DotNetObject_GetClassName(handle, &cls);
    r["assemblyPath"] = path ? json(DotNetNS::QelToUtf8(path)) : json(nullptr);
    r["className"] = cls ? json(DotNetNS::QelToUtf8(cls)) : json(nullptr);
    r["ok"] = true;
    m_printer.Report(r);
    return kExitOk;
}

// Works for both kinds of name. Afterwards the name is free and may be used for the other kind.
int Session::Destroy(const std::string& name) {
    auto it = m_handles.find(name);
    if (it == m_handles.end()) throw UsageError("nothing named '" + name + "' to destroy");
    if (it->second.kind == Kind::Object)
        m_pInvoker->DotNetObject_Destroy(it->second.handle);
    else
        m_pInvoker->DotNetAssembly_Destroy(it->second.handle);
    json r = Begin("destroy");
    r["name"] = name;
    // The handle is read through the iterator, so this has to happen before erase() makes the
    // iterator invalid.
    r["handle"] = it->second.handle;
    r["ok"] = true;
    m_handles.erase(it);
    // Without this, a name destroyed and made again would stand in m_order twice, and the
    // destructor, which does not erase from m_handles, would destroy the new handle two times.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), name), m_order.end());
    m_printer.Report(r);
    return kExitOk;
}

// Only the domain goes: the names and handles of this session stay registered, and the destructor
// still destroys them. UnLoad gives no code that is looked at here, so the report always says ok.
int Session::Unload() {
    m_pInvoker->UnLoad();
    json r = Begin("unload");
    r["ok"] = true;
    m_printer.Report(r);
    return kExitOk;
}

}  // namespace qelcall
