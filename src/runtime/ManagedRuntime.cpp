#include "runtime/ManagedRuntime.h"

#include "interop/HostCalls.h"
#include "runtime/RuntimeSettings.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dni {
namespace {

MonoDomain* g_rootDomain = nullptr;

}  // namespace
}  // namespace dni

// Thread-state transitions of the runtime's cooperative and hybrid suspend,
// exported by the runtime but not declared in its installed headers. The
// argument marks where the thread's stack stops holding managed references.
extern "C" void* mono_threads_enter_gc_safe_region_unbalanced(void** stackMark);

namespace dni {
namespace {

// A thread that the library attached, or on which it started the runtime, is
// detached when it ends, so that threads which come and go leave no runtime
// state behind. A thread the host attached itself stays the host's.
struct ThreadAttachment {
    bool known = false;  // looked at once; the runtime knows the thread now
    bool ours = false;
    ~ThreadAttachment() {
        if (ours) mono_thread_detach_if_exiting();
    }
};
thread_local ThreadAttachment t_attachment;

// A thread leaves an operation in the runtime's GC-safe state, as if blocked
// in native code: it waits in host code for as long as the host likes, and a
// collection started on another thread must not wait for it. The entry
// thunks switch to the unsafe state and back around each operation; a thread
// that stayed unsafe after its attach hung every collection until it called
// again. Under preemptive suspend this is no transition at all.
// The runtime copies the stack between its own frame and the mark; a
// sanitizer's red zones around the mark would read as an overflow there.
__attribute__((noinline, no_sanitize("address"))) void LeaveForHostCode() {
    void* stackMark = nullptr;
    mono_threads_enter_gc_safe_region_unbalanced(&stackMark);
}

// A thread the runtime knows has a current domain. Attaching such a thread
// again can abort the runtime when one of its locks is contended (it takes the
// lock without leaving the native state the thread is in), so only threads the
// runtime does not know are attached; the host's own attached threads are used
// as they are. True when this call attached the thread.
bool AttachIfUnknown() {
    if (mono_domain_get()) return false;
    mono_thread_attach(g_rootDomain);
    return true;
}

// Whether domain is one the runtime still has, found without reading the
// domain itself, whose memory goes with its unload.
bool IsLoaded(MonoDomain* domain) {
    struct Search {
        MonoDomain* sought;
        bool found;
    } search{domain, false};
    mono_domain_foreach(
        [](MonoDomain* each, void* data) {
            auto* s = static_cast<Search*>(data);
            if (each == s->sought) s->found = true;
        },
        &search);
    return search.found;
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

// The runtime writes a crash report into the working directory, which is the
// host's, unless MONO_CRASH_NOFILE is set when the crash happens; it offers no
// option or call for this. A value the host set stays as it is.
void KeepCrashReportsOutOfWorkingDirectory() { setenv("MONO_CRASH_NOFILE", "1", 0); }

// With chaining on, the runtime hands the faults of host code (SIGSEGV, SIGBUS,
// SIGFPE, SIGABRT) to the handlers the host had installed. SIGILL (a crash
// report only) and SIGPIPE (ignored, so that writes fail instead) it keeps
// for itself, though it needs neither: the host's own handler goes back.
constexpr int kSignalsLeftToHost[] = {SIGILL, SIGPIPE};

class HostSignalHandlers {
public:
    HostSignalHandlers() {
        for (size_t i = 0; i < kCount; ++i) sigaction(kSignalsLeftToHost[i], nullptr, &m_saved[i]);
    }
    void PutBack() const {
        for (size_t i = 0; i < kCount; ++i)
            if (m_saved[i].sa_handler != SIG_DFL) sigaction(kSignalsLeftToHost[i], &m_saved[i], nullptr);
    }

private:
    static constexpr size_t kCount = sizeof kSignalsLeftToHost / sizeof kSignalsLeftToHost[0];
    struct sigaction m_saved[kCount];
};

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

ManagedRuntime::ManagedRuntime() {
    m_ready = Start();
    // Every operation then answers its failure code with no text of its
    // own: the host's user learns why once, as for a rejected setting.
    if (!m_ready && !m_failureSaid) std::fprintf(stderr, "dotnetinvoker: %s; the runtime was not started\n", m_failure);
}

bool ManagedRuntime::Start() {
    std::string dir = DirectoryOfThisLibrary();
    std::string assemblyPath = dir + "/DotNetFrameworkInvoker.dll";
    if (dir.empty() || !FileExists(assemblyPath)) {
        m_failure = "DotNetFrameworkInvoker.dll was not found next to the library";
        return false;
    }

    MakeRuntimeSymbolsGlobal();
    g_rootDomain = mono_get_root_domain();
    bool joined = g_rootDomain != nullptr;
    if (joined) {
        // The process runs a runtime already: join it.
        t_attachment.ours = AttachIfUnknown();
    } else {
        // The runtime aborts the process when its class library is missing;
        // look before starting it.
        const char* root = mono_assembly_getrootdir();
        std::string corlib = std::string(root ? root : "/usr/lib") + "/mono/4.5/mscorlib.dll";
        if (!FileExists(corlib)) {
            m_failure = "the runtime's class library (mscorlib.dll) was not found";
            return false;
        }
        // The runtime ends the process over a setting it cannot take; the
        // host gets an invoker that fails, and one line that says why.
        std::string rejected = SettingTheRuntimeRejects();
        if (!rejected.empty()) {
            std::fprintf(stderr, "dotnetinvoker: %s; the runtime was not started\n", rejected.c_str());
            m_failure = "a setting in the environment that the runtime cannot take";
            m_failureSaid = true;
            return false;
        }
        KeepCrashReportsOutOfWorkingDirectory();
        HostSignalHandlers hostHandlers;
        mono_set_signal_chaining(1);
        mono_config_parse(nullptr);
        KeepProcessOnThreadExceptions();
        {
            PreemptiveSuspendUnlessChosen policy;
            g_rootDomain = mono_jit_init_version("dotnetinvoker", "v4.0.30319");
        }
        hostHandlers.PutBack();
        if (!g_rootDomain) {
            m_failure = "the runtime could not be started";
            return false;
        }
        t_attachment.ours = true;
    }
    t_attachment.known = true;
    bool ready = LoadEntries(assemblyPath);
    // A thread this library attached to the host's runtime runs host code
    // from now on. The thread that started the runtime is in the safe state
    // already: the start-up leaves it there.
    if (joined && t_attachment.ours) LeaveForHostCode();
    return ready;
}

bool ManagedRuntime::LoadEntries(const std::string& assemblyPath) {
    RegisterHostCalls();

    MonoAssembly* assembly = mono_domain_assembly_open(g_rootDomain, assemblyPath.c_str());
    if (!assembly) {
        m_failure = "DotNetFrameworkInvoker.dll could not be loaded";
        return false;
    }
    MonoClass* klass =
        mono_class_from_name(mono_assembly_get_image(assembly), "DotNetFrameworkInvokerNS", "InvokerEntry");
    if (!klass) {
        m_failure = "DotNetFrameworkInvoker.dll has no InvokerEntry";
        return false;
    }
    // Each row's method, found by its name and parameter count.
#define DNI_LOOK_UP_ENTRY(entry, thunk, ...)                                              \
    if (!Thunk(klass, #entry, ManagedParameters<thunk>::value, m_entries.entry)) {        \
        m_failure = "DotNetFrameworkInvoker.dll has no entry point InvokerEntry." #entry; \
        return false;                                                                     \
    }
    DNI_ENTRIES(DNI_LOOK_UP_ENTRY)
#undef DNI_LOOK_UP_ENTRY
    return true;
}

bool ManagedRuntime::Enter(MonoDomain** found) {
    *found = g_rootDomain;
    if (!m_ready) return false;
    // A thread already in the root domain is known to the runtime: nothing
    // to attach, and no thread-local look-up on the way.
    MonoDomain* domain = mono_domain_get();
    if (domain == g_rootDomain) return true;
    ThreadAttachment& attachment = t_attachment;
    if (!attachment.known) {
        attachment.ours = AttachIfUnknown();
        attachment.known = true;
        if (attachment.ours) LeaveForHostCode();
        domain = mono_domain_get();
    }
    // A thunk entered while the thread sits in another (possibly unloaded)
    // domain crashes the runtime; managed work always starts in the root.
    // A thread inside a call into another domain goes back there afterwards;
    // one left in a domain that is gone stays in the root.
    if (domain != g_rootDomain) {
        if (IsLoaded(domain)) *found = domain;
        mono_domain_set(g_rootDomain, 0);
    }
    return true;
}

void ManagedRuntime::Leave(MonoDomain* found) {
    // A domain with frames of this thread's outer call in it stays loaded
    // until that call returns (the unload waits for it); the runtime refuses
    // one that is gone all the same, and the thread then stays in the root.
    if (mono_domain_get() != found) mono_domain_set(found, 0);
}

}  // namespace dni
