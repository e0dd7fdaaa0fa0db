// Hosting of the managed runtime: start-up (or joining a runtime the process
// already runs), the managed entry points, and entering managed code safely
// from any host thread.
#pragma once

#include <cstdint>
#include <string>

#include "dotnetinvoker/QelTypes.h"

typedef struct _MonoException MonoException;
typedef struct _MonoDomain MonoDomain;

namespace dni {

// The managed entry points of the invoker's operations (InvokerEntry), as
// unmanaged thunks: the method's arguments, then the exception out-parameter.
struct ManagedEntries {
    uint64_t (*AssemblyCreate)(MonoException**);
    uint64_t (*ObjectCreate)(MonoException**);
    void (*Destroy)(uint64_t, int32_t, MonoException**);
    int32_t (*AssemblyLoad)(uint64_t, const QelChar*, int32_t, MonoException**);
    int32_t (*AssemblyCreateInstance)(uint64_t, const QelChar*, uint64_t, void*, void*, MonoException**);
    void (*AssemblyGetErrorText)(uint64_t, const QelChar**, MonoException**);
    // The last pointer: room lent by the caller for the call's working
    // data (CallScratch), of which only what the call itself wrote is read.
    int32_t (*ObjectInvokeMethod)(uint64_t, const QelChar*, void*, void*, void*, void*, MonoException**);
    int32_t (*ObjectSetProperty)(uint64_t, const QelChar*, void*, MonoException**);
    int32_t (*ObjectGetProperty)(uint64_t, const QelChar*, void*, MonoException**);
    int32_t (*ObjectSetOneDimensionalArrayProperty)(uint64_t, const QelChar*, int32_t, void*, MonoException**);
    int32_t (*ObjectGetOneDimensionalArrayProperty)(uint64_t, const QelChar*, int32_t, void*, MonoException**);
    int32_t (*ObjectSetTwoDimensionalArrayProperty)(uint64_t, const QelChar*, int32_t, int32_t, void*, MonoException**);
    int32_t (*ObjectGetTwoDimensionalArrayProperty)(uint64_t, const QelChar*, int32_t, int32_t, void*, MonoException**);
    void (*ObjectGetText)(uint64_t, int32_t, const QelChar**, MonoException**);
    void (*UnLoad)(MonoException**);
    // Slots 19 and 20 with handles: the arguments of slots 8 and 4 and the
    // room, then the object handles standing for arguments and their count,
    // and for slot 19 the handle receiving the result (0 for none).
    int32_t (*ObjectInvokeMethodWithHandles)(uint64_t, const QelChar*, void*, void*, void*, void*, const uint64_t*,
                                             uint32_t, uint64_t, MonoException**);
    int32_t (*AssemblyCreateInstanceWithHandles)(uint64_t, const QelChar*, uint64_t, void*, void*, const uint64_t*,
                                                 uint32_t, MonoException**);
    int32_t (*ObjectGetPropertyToHandle)(uint64_t, const QelChar*, uint64_t, MonoException**);
    int32_t (*ObjectSetPropertyFromHandle)(uint64_t, const QelChar*, uint64_t, MonoException**);
    int32_t (*ObjectGetValue)(uint64_t, void*, MonoException**);
    void (*ObjectInterrupt)(uint64_t, MonoException**);
};

class ManagedRuntime {
public:
    // Starts the runtime on first use; never throws and never aborts the
    // process for a missing runtime or assembly: Ready() then answers false.
    static ManagedRuntime& Instance();

    bool Ready() const { return m_ready; }

    // Makes the calling thread fit to run managed code: attached to the
    // runtime, in the root domain. False when the runtime is not usable.
    // *found: the domain the thread was in, which Leave puts it back in.
    bool Enter(MonoDomain** found);

    // Puts the thread back in the domain Enter found it in. Host code that
    // runs inside a call (a host getter, a callback of the .NET method) may
    // call the invoker again: the rest of the outer call must go on in its
    // own domain, not in the root one the nested operation entered.
    static void Leave(MonoDomain* found);

    const ManagedEntries& Entries() const { return m_entries; }

    // Why start-up failed, for diagnostics; empty when it did not.
    const char* Failure() const { return m_failure; }

private:
    ManagedRuntime();
    bool Start();
    bool LoadEntries(const std::string& assemblyPath);

    bool m_ready = false;
    const char* m_failure = "";
    ManagedEntries m_entries{};
};

}  // namespace dni
