/*
 * Runs static methods of ManagedTests.dll through Mono embedding functions that are looked up by
 * name in the runtime already present in the process. Calls into the runtime go through the table
 * from Runtime(), which starts the invoker on first use. Find then relies on TestImage to open the
 * fixture and attach the calling thread before any class is looked up. An incomplete table is
 * passed on as text: CallManaged and RuntimeDomainsNamed turn it into a test failure, while
 * RunManagedCheck returns it to its caller.
 */
#include "ManagedRunner.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
// For the types and signatures only: the functions come from the runtime the
// plug-in loaded, which the tests do not link.
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <vector>

#include "TestSupport.h"

namespace dni_test {
namespace {

// A list clang-format 14 does not settle on one layout for.
// clang-format off
#define DNI_RUNTIME_FUNCTIONS(X)                                                                       \
    X(mono_get_root_domain) X(mono_domain_get) X(mono_thread_attach) X(mono_domain_assembly_open)      \
    X(mono_assembly_get_image) X(mono_class_from_name) X(mono_class_get_method_from_name)              \
    X(mono_class_get_name) X(mono_object_get_class) X(mono_object_unbox) X(mono_get_exception_class)   \
    X(mono_get_int32_class) X(mono_runtime_invoke) X(mono_string_to_utf8) X(mono_free)              \
    X(mono_domain_foreach) X(mono_domain_get_friendly_name)
// clang-format on

struct RuntimeFunctions {
// decltype does not evaluate its operand, so each pointer takes its exact signature from the Mono
// headers without creating a link dependency.
#define DNI_RUNTIME_MEMBER(name) decltype(&::name) name = nullptr;
    DNI_RUNTIME_FUNCTIONS(DNI_RUNTIME_MEMBER)
#undef DNI_RUNTIME_MEMBER
    std::string error;  // why the table is incomplete; empty when it is whole
};

// Resolved once, after the invoker has started, from the copy of the runtime
// the plug-in brought into the process.
const RuntimeFunctions& Runtime() {
    static const RuntimeFunctions table = [] {
        RuntimeFunctions t;
        // Must precede the dlopen below, which only finds a runtime that is already loaded.
        Invoker();  // starts the runtime
        const char* soname = "libmonosgen-2.0.so.1";
        // RTLD_NOLOAD yields a handle only for a library already in the process, so a second
        // runtime with its own separate state is never brought in. The symbols are looked up
        // through this handle and need not be in the global scope.
        void* runtime = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
        if (!runtime) {
            const char* why = dlerror();
            t.error = std::string("the plug-in brought no ") + soname + " into the process: " + (why ? why : "");
            return t;
        }
// Only the first missing name is kept in error; the remaining names are still looked up.
#define DNI_RUNTIME_RESOLVE(name)                                       \
    t.name = reinterpret_cast<decltype(t.name)>(dlsym(runtime, #name)); \
    if (!t.name && t.error.empty()) t.error = std::string(soname) + " has no " #name;
        DNI_RUNTIME_FUNCTIONS(DNI_RUNTIME_RESOLVE)
#undef DNI_RUNTIME_RESOLVE
        // The plug-in holds its own reference: this one only spares a lookup.
        dlclose(runtime);
        return t;
    }();
    return table;
}

// Null when the table is incomplete, which keeps callers from calling through its null pointers.
// The image is opened once per process, but the attach check runs on each call because a later
// call may come from another thread.
MonoImage* TestImage() {
    const RuntimeFunctions& rt = Runtime();
    if (!rt.error.empty()) return nullptr;
    static MonoImage* image = [&rt] {
        MonoDomain* root = rt.mono_get_root_domain();
        if (!root) return static_cast<MonoImage*>(nullptr);
        if (!rt.mono_domain_get()) rt.mono_thread_attach(root);
        MonoAssembly* a = rt.mono_domain_assembly_open(root, FixturePath("ManagedTests.dll").c_str());
        return a ? rt.mono_assembly_get_image(a) : nullptr;
    }();
    // Attaching a thread the runtime knows already can abort it when a
    // runtime lock is contended: attach only a thread it does not know.
    if (!rt.mono_domain_get()) rt.mono_thread_attach(rt.mono_get_root_domain());
    return image;
}

// Splits at the last dot: "Ns.Sub.Class" gives namespace "Ns.Sub" and class "Class", and a name
// without a dot gets an empty namespace. The method is matched by its argument count, not by
// parameter types.
MonoMethod* Find(const char* typeName, const char* method, int argc) {
    const RuntimeFunctions& rt = Runtime();
    MonoImage* image = TestImage();
    if (!image) return nullptr;
    std::string full = typeName;
    size_t dot = full.rfind('.');
    std::string ns = dot == std::string::npos ? "" : full.substr(0, dot);
    std::string name = dot == std::string::npos ? full : full.substr(dot + 1);
    MonoClass* klass = rt.mono_class_from_name(image, ns.c_str(), name.c_str());
    return klass ? rt.mono_class_get_method_from_name(klass, method, argc) : nullptr;
}

// mono_runtime_invoke does no virtual dispatch, so System.Exception's own ToString runs even if
// the exception's class overrides it. If that call throws or gives null, the class name alone is
// reported.
std::string Describe(MonoObject* exception) {
    const RuntimeFunctions& rt = Runtime();
    MonoClass* klass = rt.mono_object_get_class(exception);
    MonoMethod* toString = rt.mono_class_get_method_from_name(rt.mono_get_exception_class(), "ToString", 0);
    MonoObject* inner = nullptr;
    MonoString* s = reinterpret_cast<MonoString*>(rt.mono_runtime_invoke(toString, exception, nullptr, &inner));
    if (inner || !s) return std::string("exception of type ") + rt.mono_class_get_name(klass);
    char* utf8 = rt.mono_string_to_utf8(s);
    std::string out = utf8;
    rt.mono_free(utf8);
    return out;
}

// Why a managed method could not be found.
std::string NotFound(const char* what, const char* typeName, const char* method) {
    // A runtime error comes first, since with an incomplete table Find fails whatever names it is
    // given.
    const std::string& error = Runtime().error;
    return error.empty() ? std::string(what) + " not found: " + typeName + "." + method : error;
}

}  // namespace

intptr_t CallManaged(const char* typeName, const char* method, std::initializer_list<intptr_t> args) {
    const RuntimeFunctions& rt = Runtime();
    MonoMethod* m = Find(typeName, method, static_cast<int>(args.size()));
    if (!m) {
        ADD_FAILURE() << NotFound("managed test method", typeName, method);
        return 0;
    }
    // The runtime expects a pointer to each value-type argument. All values are stored before
    // their addresses are taken, because growing this vector afterwards would leave argv dangling.
    std::vector<intptr_t> values(args);
    std::vector<void*> argv;
    for (auto& v : values) argv.push_back(&v);
    MonoObject* exception = nullptr;
    MonoObject* result = rt.mono_runtime_invoke(m, nullptr, argv.empty() ? nullptr : argv.data(), &exception);
    if (exception) {
        ADD_FAILURE() << typeName << "." << method << " threw: " << Describe(exception);
        return 0;
    }
    // A void method gives no result object.
    if (!result) return 0;
    MonoClass* klass = rt.mono_object_get_class(result);
    void* raw = rt.mono_object_unbox(result);
    // The result is a boxed value. An int occupies only four bytes, so it is read at that width
    // and then widened with its sign: -1 stays -1. Other results are read as pointer-sized.
    if (klass == rt.mono_get_int32_class()) return *static_cast<int32_t*>(raw);
    return *static_cast<intptr_t*>(raw);
}

// Returns -1 together with a test failure when the table is incomplete, so that 0 still means no
// domain has the name.
int RuntimeDomainsNamed(const char* friendlyName) {
    const RuntimeFunctions& rt = Runtime();
    if (!rt.error.empty()) {
        ADD_FAILURE() << rt.error;
        return -1;
    }
    struct Count {
        const RuntimeFunctions* rt;
        const char* name;
        int found;
    } count{&rt, friendlyName, 0};
    // The callback is a plain C function pointer and cannot capture, so the table, the name and
    // the counter travel through the data pointer.
    rt.mono_domain_foreach(
        [](MonoDomain* domain, void* data) {
            auto* c = static_cast<Count*>(data);
            const char* name = c->rt->mono_domain_get_friendly_name(domain);
            if (name && std::string(name) == c->name) ++c->found;
        },
        &count);
    return count.found;
}

// Does not fail the test itself: a missing method, an exception or a null result comes back as
// non-empty text, so callers need only compare with "". The result is cast to a string unchecked,
// so the method must be declared to return one.
std::string RunManagedCheck(const char* typeName, const char* method) {
    const RuntimeFunctions& rt = Runtime();
    MonoMethod* m = Find(typeName, method, 0);
    if (!m) return NotFound("managed check", typeName, method);
    MonoObject* exception = nullptr;
    MonoObject* result = rt.mono_runtime_invoke(m, nullptr, nullptr, &exception);
    if (exception) return "threw: " + Describe(exception);
    if (!result) return "returned null";
    // The UTF-8 buffer belongs to the caller and is released with the runtime's own mono_free once
    // copied.
    char* utf8 = rt.mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
    std::string out = utf8;
    rt.mono_free(utf8);
    return out;
}

}  // namespace dni_test
