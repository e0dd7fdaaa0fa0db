// Registers the internal calls of interop/HostCalls.h, declared in
// interop/NativeHost.cs. Host values may be the host's own IQelValue
// implementations: only the interface is used. A C++ exception from the
// host's code is caught in each call and reported as the fault status, which
// the managed side raises as an exception; nothing unwinds through the
// runtime. The raw calls make no thread-state transition of the runtime's:
// each one that runs host code makes the transition to the GC-safe state
// itself (Guard), once.
#include <mono/metadata/loader.h>

#include <cstdint>

#include "interop/HostCallSupport.h"
#include "interop/HostCalls.h"

namespace dni {
namespace {

thread_local QelString t_lastFault;

// The switch of the fast path, process-wide so that every domain sees it;
// managed code reads it through its address.
int32_t g_fastPath = 1;

}  // namespace

void RecordFault(const char* what) {
    t_lastFault.clear();
    for (const char* p = what ? what : ""; *p; ++p) t_lastFault.push_back(static_cast<unsigned char>(*p));
}

namespace hostcall {

int32_t FastPathEnabled() { return g_fastPath; }
void SetFastPathEnabled(int32_t enabled) { g_fastPath = enabled != 0 ? 1 : 0; }
const int32_t* FastPathFlag() { return &g_fastPath; }

const QelChar* LastFault() { return t_lastFault.c_str(); }

}  // namespace hostcall

void RegisterHostCalls() {
#define DNI_REGISTER_RAW(name, result, parameters)                       \
    mono_dangerous_add_raw_internal_call(DNI_HOST_CALL_CLASS "::" #name, \
                                         reinterpret_cast<const void*>(&hostcall::name));
    DNI_RAW_HOST_CALLS(DNI_REGISTER_RAW)
#undef DNI_REGISTER_RAW
#define DNI_REGISTER_WITH_TRANSITION(name, result, parameters) \
    mono_add_internal_call(DNI_HOST_CALL_CLASS "::" #name, reinterpret_cast<const void*>(&hostcall::name));
    DNI_OBJECT_HOST_CALLS(DNI_REGISTER_WITH_TRANSITION)
#undef DNI_REGISTER_WITH_TRANSITION
}

}  // namespace dni
