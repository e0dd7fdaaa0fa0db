// Hosting of the managed runtime: start-up (or joining a runtime the process
// already runs), the managed entry points, and entering managed code safely
// from any host thread.
#pragma once

#include <cstdint>
#include <string>

#include "dotnetinvoker/QelTypes.h"
#include "runtime/OperationTable.h"

typedef struct _MonoDomain MonoDomain;

namespace dni {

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

private:
    ManagedRuntime();
    bool Start();
    bool LoadEntries(const std::string& assemblyPath);

    bool m_ready = false;
    // Why start-up failed, written to standard error once; empty when it did not.
    const char* m_failure = "";
    bool m_failureSaid = false;
    ManagedEntries m_entries{};
};

}  // namespace dni
