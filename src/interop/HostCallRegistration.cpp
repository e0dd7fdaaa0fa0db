// Registers the internal calls declared in interop/NativeHost.cs. Host
// values may be the host's own IQelValue implementations: only the interface
// is used. A C++ exception from the host's code is caught in each call and
// reported as the fault status, which the managed side raises as an
// exception; nothing unwinds through the runtime. The calls are raw (no
// thread-state transition of the runtime's): each one that runs host code
// makes the transition to the GC-safe state itself (Guard), once.
#include <mono/metadata/loader.h>

#include <cstdint>

#include "interop/HostCallSupport.h"
#include "interop/HostCalls.h"
#include "interop/SqlcaCarrier.h"

// Exported by the runtime but not declared in its headers.
extern "C" void mono_dangerous_add_raw_internal_call(const char* name, const void* method);

namespace dni {
namespace {

thread_local QelString t_lastFault;

// The switch of the fast path, process-wide so that every domain sees it;
// managed code reads it through its address.
int32_t g_fastPath = 1;
int32_t FastPathEnabled() { return g_fastPath; }
void SetFastPathEnabled(int32_t enabled) { g_fastPath = enabled != 0 ? 1 : 0; }
const int32_t* FastPathFlag() { return &g_fastPath; }

}  // namespace

void RecordFault(const char* what) {
    t_lastFault.clear();
    for (const char* p = what ? what : ""; *p; ++p) t_lastFault.push_back(static_cast<unsigned char>(*p));
}

const QelChar* LastFault() { return t_lastFault.c_str(); }

void RegisterHostCalls() {
    using namespace hostcall;
#define DNI_ICALL(name, fn)                                                            \
    mono_dangerous_add_raw_internal_call("DotNetFrameworkInvokerNS.NativeHost::" name, \
                                         reinterpret_cast<const void*>(&fn))
    DNI_ICALL("NewValue", NewValue);
    DNI_ICALL("ReleaseValue", ReleaseValue);
    DNI_ICALL("NewArgList", NewArgList);
    DNI_ICALL("ReleaseArgList", ReleaseArgList);
    DNI_ICALL("ArgListGetCount", ArgListGetCount);
    DNI_ICALL("ArgListGet", ArgListGet);
    DNI_ICALL("ArgListAdd", ArgListAdd);
    DNI_ICALL("Header", Header);
    DNI_ICALL("GetQelTypeString", GetQelTypeString);
    DNI_ICALL("GetElementNullFlags", GetElementNullFlags);
    DNI_ICALL("SetElementNullFlags", SetElementNullFlags);
    DNI_ICALL("GetScalar", GetScalar);
    DNI_ICALL("InitScalar", InitScalar);
    DNI_ICALL("GetBlob", GetBlob);
    DNI_ICALL("InitBlob", InitBlob);
    DNI_ICALL("GetSQLCA", GetSQLCA);
    DNI_ICALL("InitSQLCA", InitSQLCA);
    DNI_ICALL("VariantClear", ClearVariant);
    DNI_ICALL("GetArray", GetArray);
    DNI_ICALL("GetTextElements", GetTextElements);
    DNI_ICALL("GetBlobElements", GetBlobElements);
    DNI_ICALL("InitArray", InitArray);
    DNI_ICALL("InitTextArray", InitTextArray);
    DNI_ICALL("InitBlobArray", InitBlobArray);
    DNI_ICALL("InitFromManaged", InitFromManaged);
    DNI_ICALL("FillManaged", FillManaged);
    DNI_ICALL("FillManagedPlain", FillManagedPlain);
    DNI_ICALL("ReadArgEntries", ReadArgEntries);
    DNI_ICALL("ReadScalar", ReadScalar);
    DNI_ICALL("NewScalar", NewScalar);
    DNI_ICALL("NewArgListOf", NewArgListOf);
    DNI_ICALL("ReadArgSlots", ReadArgSlots);
    DNI_ICALL("ReadSlots", ReadSlots);
    DNI_ICALL("ReplaceScalarResults", ReplaceScalarResults);
    DNI_ICALL("ReplaceScalar", ReplaceScalar);
    DNI_ICALL("SwapInScalar", SwapInScalar);
    DNI_ICALL("EmptyResults", EmptyResults);
    DNI_ICALL("StripNullable", StripNullable);
    DNI_ICALL("FastPathEnabled", FastPathEnabled);
    DNI_ICALL("SetFastPathEnabled", SetFastPathEnabled);
    DNI_ICALL("FastPathFlag", FastPathFlag);
    DNI_ICALL("LastFault", LastFault);
#undef DNI_ICALL
    RegisterSqlcaCarrierCalls();
}

}  // namespace dni
