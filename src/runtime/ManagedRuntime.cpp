#include "runtime/ManagedRuntime.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <cstdlib>
#include <string>

namespace dni {
namespace {

MonoDomain* g_rootDomain = nullptr;

// Detaches a host thread from the runtime when the thread ends, so that
// threads which come and go leave no runtime state behind.
struct ThreadAttachment {
    bool attached = false;
    ~ThreadAttachment() {
        if (attached) mono_thread_detach_if_exiting();
    }
};
thread_local ThreadAttachment t_attachment;

// A thread the runtime knows has a current domain. Attaching such a thread
// again can abort the runtime when one of its locks is contended (it takes the
// lock without leaving the native state the thread is in), so only threads the
// runtime does not know are attached; the host's own attached threads are used
// as they are.
void AttachIfUnknown() {
    if (!mono_domain_get()) mono_thread_attach(g_rootDomain);
}

std::string DirectoryOfThisLibrary() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&DirectoryOfThisLibrary), &info) || !info.dli_fname) return std::string();
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool FileExists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// A host that loads this library with RTLD_LOCAL keeps the runtime's symbols
// out of the global scope, and the runtime's own native helpers, which it
// opens later and which resolve those symbols globally, then fail to load
// (files, directories and the local time zone stop working). Reopening the
// already loaded runtime with RTLD_GLOBAL makes its symbols global without
// loading anything new; the extra reference is kept for the process's life.
void MakeRuntimeSymbolsGlobal() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&mono_jit_init_version), &info) || !info.dli_fname) return;
    dlopen(info.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
}

// Under the runtime's default (hybrid) and preemptive suspend policies a thread
// inside a raw internal call can still be stopped for a collection; under full
// cooperative suspend it cannot.
bool CooperativeSuspend() {
    const char* policy = getenv("MONO_THREADS_SUSPEND");
    if (policy && std::string(policy) == "coop") return true;
    const char* legacy = getenv("MONO_ENABLE_COOP_SUSPEND");
    return legacy && *legacy;
}

// Under the runtime's default policy an exception that escapes a finalizer, or
// any thread other than the main one, ends the process. A finalizer of a
// platform or host class that throws is not the host's to mend, so the legacy
// policy is used: such an exception ends that thread's work (a finalizer's
// object is simply not finalized further), not the process. Exceptions of the
// invoker's own calls are caught and reported as result codes either way.
void KeepProcessOnThreadExceptions() {
    mono_config_parse_memory("<configuration><legacyUnhandledExceptionPolicy enabled=\"1\"/></configuration>");
}

template <typename Fn>
bool Thunk(MonoClass* klass, const char* name, int argc, Fn& slot) {
    MonoMethod* method = mono_class_get_method_from_name(klass, name, argc);
    if (!method) return false;
    slot = reinterpret_cast<Fn>(mono_method_get_unmanaged_thunk(method));
    return slot != nullptr;
}

}  // namespace

ManagedRuntime& ManagedRuntime::Instance() {
    static ManagedRuntime runtime;
    return runtime;
}

ManagedRuntime::ManagedRuntime() { m_ready = Start(); }

bool ManagedRuntime::Start() {
    std::string dir = DirectoryOfThisLibrary();
    std::string assemblyPath = dir + "/DotNetFrameworkInvoker.dll";
    if (dir.empty() || !FileExists(assemblyPath)) {
        m_failure = "DotNetFrameworkInvoker.dll was not found next to the library";
        return false;
    }

    MakeRuntimeSymbolsGlobal();
    g_rootDomain = mono_get_root_domain();
    if (g_rootDomain) {
        // The process runs a runtime already: join it.
        AttachIfUnknown();
    } else {
        // The runtime aborts the process when its class library is missing;
        // look before starting it.
        const char* root = mono_assembly_getrootdir();
        std::string corlib = std::string(root ? root : "/usr/lib") + "/mono/4.5/mscorlib.dll";
        if (!FileExists(corlib)) {
            m_failure = "the runtime's class library (mscorlib.dll) was not found";
            return false;
        }
        mono_config_parse(nullptr);
        KeepProcessOnThreadExceptions();
        g_rootDomain = mono_jit_init_version("dotnetinvoker", "v4.0.30319");
        if (!g_rootDomain) {
            m_failure = "the runtime could not be started";
            return false;
        }
    }
    t_attachment.attached = true;

    RegisterHostCalls(!CooperativeSuspend());

    MonoAssembly* assembly = mono_domain_assembly_open(g_rootDomain, assemblyPath.c_str());
    if (!assembly) {
        m_failure = "DotNetFrameworkInvoker.dll could not be loaded";
        return false;
    }
    MonoClass* entry =
        mono_class_from_name(mono_assembly_get_image(assembly), "DotNetFrameworkInvokerNS", "InvokerEntry");
    if (!entry) {
        m_failure = "DotNetFrameworkInvoker.dll has no InvokerEntry";
        return false;
    }
    ManagedEntries& e = m_entries;
    bool ok = Thunk(entry, "AssemblyCreate", 0, e.AssemblyCreate) && Thunk(entry, "ObjectCreate", 0, e.ObjectCreate) &&
              Thunk(entry, "Destroy", 2, e.Destroy) && Thunk(entry, "AssemblyLoad", 3, e.AssemblyLoad) &&
              Thunk(entry, "AssemblyCreateInstance", 4, e.AssemblyCreateInstance) &&
              Thunk(entry, "AssemblyGetErrorText", 2, e.AssemblyGetErrorText) &&
              Thunk(entry, "ObjectInvokeMethod", 6, e.ObjectInvokeMethod) &&
              Thunk(entry, "ObjectSetProperty", 3, e.ObjectSetProperty) &&
              Thunk(entry, "ObjectGetProperty", 3, e.ObjectGetProperty) &&
              Thunk(entry, "ObjectSetOneDimensionalArrayProperty", 4, e.ObjectSetOneDimensionalArrayProperty) &&
              Thunk(entry, "ObjectGetOneDimensionalArrayProperty", 4, e.ObjectGetOneDimensionalArrayProperty) &&
              Thunk(entry, "ObjectSetTwoDimensionalArrayProperty", 5, e.ObjectSetTwoDimensionalArrayProperty) &&
              Thunk(entry, "ObjectGetTwoDimensionalArrayProperty", 5, e.ObjectGetTwoDimensionalArrayProperty) &&
              Thunk(entry, "ObjectGetText", 3, e.ObjectGetText) && Thunk(entry, "UnLoad", 0, e.UnLoad);
    if (!ok) {
        m_failure = "an entry point of DotNetFrameworkInvoker.dll is missing";
        return false;
    }
    return true;
}

bool ManagedRuntime::Enter() {
    if (!m_ready) return false;
    // A thread already in the root domain is known to the runtime: nothing
    // to attach, and no thread-local look-up on the way.
    if (mono_domain_get() == g_rootDomain) return true;
    if (!t_attachment.attached) {
        AttachIfUnknown();
        t_attachment.attached = true;
    }
    // A thunk entered while the thread sits in another (possibly unloaded)
    // domain crashes the runtime; managed work always starts in the root.
    if (mono_domain_get() != g_rootDomain) mono_domain_set(g_rootDomain, 0);
    return true;
}

}  // namespace dni
