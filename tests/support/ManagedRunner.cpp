#include "ManagedRunner.h"

#include <gtest/gtest.h>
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

MonoImage* TestImage() {
    static MonoImage* image = [] {
        Invoker();  // starts the runtime
        MonoDomain* root = mono_get_root_domain();
        if (!root) return static_cast<MonoImage*>(nullptr);
        if (!mono_domain_get()) mono_thread_attach(root);
        MonoAssembly* a = mono_domain_assembly_open(root, FixturePath("ManagedTests.dll").c_str());
        return a ? mono_assembly_get_image(a) : nullptr;
    }();
    // Attaching a thread the runtime knows already can abort it when a
    // runtime lock is contended: attach only a thread it does not know.
    if (!mono_domain_get()) mono_thread_attach(mono_get_root_domain());
    return image;
}

MonoMethod* Find(const char* typeName, const char* method, int argc) {
    MonoImage* image = TestImage();
    if (!image) return nullptr;
    std::string full = typeName;
    size_t dot = full.rfind('.');
    std::string ns = dot == std::string::npos ? "" : full.substr(0, dot);
    std::string name = dot == std::string::npos ? full : full.substr(dot + 1);
    MonoClass* klass = mono_class_from_name(image, ns.c_str(), name.c_str());
    return klass ? mono_class_get_method_from_name(klass, method, argc) : nullptr;
}

std::string Describe(MonoObject* exception) {
    MonoClass* klass = mono_object_get_class(exception);
    MonoMethod* toString = mono_class_get_method_from_name(mono_get_exception_class(), "ToString", 0);
    MonoObject* inner = nullptr;
    MonoString* s = reinterpret_cast<MonoString*>(mono_runtime_invoke(toString, exception, nullptr, &inner));
    if (inner || !s) return std::string("exception of type ") + mono_class_get_name(klass);
    char* utf8 = mono_string_to_utf8(s);
    std::string out = utf8;
    mono_free(utf8);
    return out;
}

}  // namespace

intptr_t CallManaged(const char* typeName, const char* method, std::initializer_list<intptr_t> args) {
    MonoMethod* m = Find(typeName, method, static_cast<int>(args.size()));
    if (!m) {
        ADD_FAILURE() << "managed test method not found: " << typeName << "." << method;
        return 0;
    }
    std::vector<intptr_t> values(args);
    std::vector<void*> argv;
    for (auto& v : values) argv.push_back(&v);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, argv.empty() ? nullptr : argv.data(), &exception);
    if (exception) {
        ADD_FAILURE() << typeName << "." << method << " threw: " << Describe(exception);
        return 0;
    }
    if (!result) return 0;
    MonoClass* klass = mono_object_get_class(result);
    void* raw = mono_object_unbox(result);
    if (klass == mono_get_int32_class()) return *static_cast<int32_t*>(raw);
    return *static_cast<intptr_t*>(raw);
}

std::string RunManagedCheck(const char* typeName, const char* method) {
    MonoMethod* m = Find(typeName, method, 0);
    if (!m) return std::string("managed check not found: ") + typeName + "." + method;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, nullptr, &exception);
    if (exception) return "threw: " + Describe(exception);
    if (!result) return "returned null";
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
    std::string out = utf8;
    mono_free(utf8);
    return out;
}

}  // namespace dni_test
