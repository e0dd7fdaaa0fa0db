#include "invoker/CDotNetFrameworkInvoker.h"

#include <atomic>

#include "interop/CrossingLayout.h"
#include "interop/HandleEntries.h"
#include "interop/HostPlannedCalls.h"
#include "runtime/CallerStack.h"
#include "runtime/FinalizerNudges.h"
#include "runtime/ManagedRuntime.h"

namespace DotNetFrameworkInvokerNS {
namespace {

// Enters managed code once for an operation. When the runtime is unusable, or
// anything at all escapes the managed side, the operation answers `failed`:
// no exception of either kind reaches the host.
template <typename R, typename Fn>
R EnterOnStandIn(R failed, Fn& call) noexcept;

template <typename R, typename Fn>
R Enter(R failed, Fn&& call) noexcept {
    if (__builtin_expect(!dni::OnThreadsOwnStack(), 0)) return EnterOnStandIn(failed, call);
    try {
        dni::ManagedRuntime& runtime = dni::ManagedRuntime::Instance();
        MonoDomain* found = nullptr;
        if (!runtime.Enter(&found)) return failed;
        MonoException* exception = nullptr;
        R result = call(runtime.Entries(), &exception);
        dni::ManagedRuntime::Leave(found);
        return exception ? failed : result;
    } catch (...) {
        return failed;
    }
}

// From a stack of the caller's own, the thread's stand-in enters for it. Out
// of line, so that the check is all the usual way has of it.
template <typename R, typename Fn>
__attribute__((noinline, cold)) R EnterOnStandIn(R failed, Fn& call) noexcept {
    return dni::OnStandIn(failed, [&] { return Enter(failed, call); });
}

template <typename Fn>
void EnterVoid(Fn&& call) noexcept {
    Enter(0, [&](const dni::ManagedEntries& e, MonoException** ex) {
        call(e, ex);
        return 0;
    });
}

EnumDotNetErrorCode Code(int32_t value) { return static_cast<EnumDotNetErrorCode>(value); }

// The working room of a method call or a construction (the managed side's
// CallScratch.Size), kept per thread rather than on the stack: the runtime
// scans stacks for references to managed objects, so room there has to be
// cleared first, or stale bytes in it could keep large arrays alive, and
// clearing it cost more than the rest of this side of the call. Nothing put
// in it refers to a managed object, and only what the call itself wrote
// there is read.
struct CallRoom {
    alignas(16) unsigned char bytes[dni::kCallRoomBytes];
    bool busy;
};
thread_local CallRoom t_callRoom;

// call(room) with the thread's room, or with cleared room on the stack for a
// call made from inside another on this thread.
template <typename Fn>
EnumDotNetErrorCode WithCallRoom(Fn&& call) {
    CallRoom* roomAddress = &t_callRoom;
    // The compiler would look the thread's room up again after each call (a
    // look-up through the dynamic linker each time); held opaque here, it is
    // looked up once.
    asm("" : "+r"(roomAddress));
    CallRoom& room = *roomAddress;
    if (!room.busy) {
        room.busy = true;
        EnumDotNetErrorCode result = call(room.bytes);
        room.busy = false;
        return result;
    }
    // Cleared, as the room on the stack is scanned.
    alignas(16) unsigned char scratch[sizeof room.bytes] = {};
    return call(scratch);
}

// Object handles destroyed so far. A method call compares the count before
// and after it reads its arguments: a call that then answers as for a missing
// handle lost it while host code ran in the read (a getter's destroy), and
// answers as for a handle destroyed during the call, out-parameters null
// (as does one on a handle missing from the start while another thread
// destroyed a handle). Read on every call and written only by a destroy, so on
// a cache line of its own: the type's alignment pads it to the whole line.
struct alignas(64) DestroyCount {
    std::atomic<uint64_t> value{0};
};
DestroyCount g_objectDestroys;

// Whether a call whose arguments the read found as `read` fits the plan: as
// many entries, every one a plain scalar its getter delivered, of the host
// type at its place, and the method named by the same code units and no
// more. The check the managed way makes of a remembered plan
// (MethodPlan.Fits, NamedBy), on the same signature.
bool FitsPlan(const dni::PlanSignature* plan, const dni::ArgumentsRead* read, const QelChar* name) {
    int32_t count = plan->count;
    if (read->count != count || read->plain != count || read->plainTypes != plan->plainTypes) return false;
    return dni::PlanNamedBy(plan, name);
}

// The planned way, which a method call and a property get share: the handle
// this thread used last (or shortly before) is free, names a live object
// proxy of the root domain, and one of its member's planned signatures fits
// the operation (find(entry, &plan): the plan's index, or -1). Then cross(slot,
// index) crosses once with the handle held here; on PlannedOutcome::Renew,
// renew(entry, plan) renews what the operation hands back from the bits and
// answers its code, before the handle is given back; and settle(slot,
// outcome, wake) does what the managed way does once it let go, only when the
// handle's attention or waiting threads ask for it, or an exception escaped.
// False, nothing done, for any other operation, which takes the managed way.
template <typename Find, typename Cross, typename Renew, typename Settle>
[[gnu::always_inline]] inline bool RunAsPlanned(dni::ThreadHandles& mine, uint64_t key, Find&& find, Cross&& cross,
                                                Renew&& renew, Settle&& settle, int32_t* code, MonoException** ex) {
    dni::HandleEntry* entry = dni::RememberedEntry(mine, key);
    if (!entry || !dni::TryHoldFree(entry, dni::TokenOf(mine))) return false;
    const dni::PlanSignature* plan = nullptr;
    int32_t planIndex = entry->liveKey.load(std::memory_order_relaxed) != key ? -1 : find(entry, &plan);
    if (planIndex < 0) {
        // A waiting thread wakes by its slice: the managed way, which this
        // operation takes now, wakes the others when it lets go.
        dni::ReleaseHeldFree(entry);
        return false;
    }
    int32_t slot = entry->slot;
    int32_t outcome = cross(slot, planIndex);
    if (outcome == static_cast<int32_t>(dni::PlannedOutcome::Miss) && !*ex) {
        dni::ReleaseHeldFree(entry);
        return false;
    }
    // Renew: the entry tells of the same member and plan as before.
    if (outcome == static_cast<int32_t>(dni::PlannedOutcome::Renew) && !*ex) outcome = renew(entry, plan);
    bool wake = dni::ReleaseHeldFree(entry);
    // Read after the lock is given back, as the managed way reads it: a stop
    // that finds the handle free is not meant for this operation.
    bool attention = entry->attention.load(std::memory_order_acquire) != 0;
    if (!*ex && (wake || attention || outcome == static_cast<int32_t>(dni::PlannedOutcome::Escaped)))
        outcome = settle(slot, outcome, wake ? 1 : 0);
    *code = outcome;
    return true;
}

// A method call the planned way: it fits a plan of its method member's (its
// arguments as read into the room, its name), crosses into
// ObjectInvokePlanned, and has its results renewed here.
bool CallAsPlanned(const dni::ManagedEntries& e, dni::ThreadHandles& mine, uint64_t key, const QelChar* name,
                   unsigned char* room, DotNetNS::IQelArgumentList** ppOutArgList, DotNetNS::IQelValue** ppReturnValue,
                   int32_t* code, MonoException** ex) {
    dni::CallRoomParts parts = dni::PartsOf(room);
    return RunAsPlanned(
        mine, key,
        [&](const dni::HandleEntry* entry, const dni::PlanSignature** plan) {
            return dni::FindPlan(
                entry->plans,
                [&](const dni::PlanSignature* candidate) { return FitsPlan(candidate, parts.read, name); }, plan);
        },
        [&](int32_t slot, int32_t planIndex) {
            return e.ObjectInvokePlanned(slot, planIndex, parts.bits, ppOutArgList, ppReturnValue, ex);
        },
        [&](const dni::HandleEntry* entry, const dni::PlanSignature* plan) -> int32_t {
            void** results = entry->results;
            if (dni::RenewPlannedResults(&results[0], &results[1], plan, parts.bits) == dni::kFault)
                return e.ObjectPlannedFault(entry->slot, ex);
            if (ppOutArgList) *ppOutArgList = static_cast<DotNetNS::IQelArgumentList*>(results[0]);
            if (ppReturnValue) *ppReturnValue = static_cast<DotNetNS::IQelValue*>(results[1]);
            return results[1] ? DotNetSuccess : DotNetReturnValueFailed;
        },
        [&](int32_t slot, int32_t outcome, int32_t wake) {
            return e.ObjectPlannedSettle(slot, key, outcome, wake, ppOutArgList, ppReturnValue, ex);
        },
        code, ex);
}

// A property get the planned way: a getter plan of its property member's is
// of this name, the get crosses into ObjectGetPlanned, which runs the
// compiled getter into the bits, and the member's value is renewed here.
bool GetAsPlanned(const dni::ManagedEntries& e, dni::ThreadHandles& mine, uint64_t key, const QelChar* name,
                  DotNetNS::IQelValue** ppReturnValue, int32_t* code, MonoException** ex) {
    int64_t bits = 0;
    return RunAsPlanned(
        mine, key,
        [&](const dni::HandleEntry* entry, const dni::PlanSignature** plan) {
            return dni::FindPlan(
                entry->getterPlans,
                [&](const dni::PlanSignature* candidate) { return dni::PlanNamedBy(candidate, name); }, plan);
        },
        [&](int32_t slot, int32_t planIndex) { return e.ObjectGetPlanned(slot, planIndex, &bits, ppReturnValue, ex); },
        [&](const dni::HandleEntry* entry, const dni::PlanSignature* plan) -> int32_t {
            void** value = entry->getterValue;
            if (dni::RenewPlannedValue(value, plan->returnType, &bits) == dni::kFault)
                return e.ObjectPlannedGetFault(entry->slot, ex);
            if (ppReturnValue) *ppReturnValue = static_cast<DotNetNS::IQelValue*>(*value);
            return DotNetSuccess;
        },
        [&](int32_t slot, int32_t outcome, int32_t wake) {
            return e.ObjectPlannedGetSettle(slot, key, outcome, wake, ppReturnValue, ex);
        },
        code, ex);
}

}  // namespace

CDotNetFrameworkInvoker* CDotNetFrameworkInvoker::m_pDotNetInvoker = nullptr;

IDotNetFrameworkInvoker* CDotNetFrameworkInvoker::GetInstance() {
    // The invoker lives until the process ends; the runtime starts with it.
    static CDotNetFrameworkInvoker* instance = [] {
        m_pDotNetInvoker = new CDotNetFrameworkInvoker();
        dni::OnAThreadsOwnStack(false, [] {
            if (dni::ManagedRuntime::Instance().Ready()) dni::StartFinalizerNudges();
            return true;
        });
        return m_pDotNetInvoker;
    }();
    return instance;
}

uint64_t CDotNetFrameworkInvoker::DotNetAssembly_Create() {
    return Enter<uint64_t>(0, [](const dni::ManagedEntries& e, MonoException** ex) { return e.AssemblyCreate(ex); });
}

void CDotNetFrameworkInvoker::DotNetAssembly_Destroy(uint64_t nHandle) {
    EnterVoid([&](const dni::ManagedEntries& e, MonoException** ex) { e.Destroy(nHandle, dni::kAssemblyHandle, ex); });
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetAssembly_LoadWithNETFramework(uint64_t nHandle,
                                                                                 const QelChar* lpLibraryPath,
                                                                                 int32_t bIsAppdomain) {
    return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
        return e.AssemblyLoad(nHandle, lpLibraryPath, bIsAppdomain, ex);
    }));
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetAssembly_CreateInstance(uint64_t nHandle, const QelChar* lpClassName,
                                                                           uint64_t nDotNetObjectHandle,
                                                                           DotNetNS::IQelArgumentList* pArgList) {
    // Slot 4 is slot 20 with no handles.
    return CDotNetFrameworkInvoker::DotNetAssembly_CreateInstanceWithHandles(nHandle, lpClassName, nDotNetObjectHandle,
                                                                             pArgList, nullptr, 0);
}

void CDotNetFrameworkInvoker::DotNetAssembly_GetErrorText(uint64_t nHandle, const QelChar** pErrorText) {
    EnterVoid(
        [&](const dni::ManagedEntries& e, MonoException** ex) { e.AssemblyGetErrorText(nHandle, pErrorText, ex); });
}

uint64_t CDotNetFrameworkInvoker::DotNetObject_Create() {
    return Enter<uint64_t>(0, [](const dni::ManagedEntries& e, MonoException** ex) { return e.ObjectCreate(ex); });
}

void CDotNetFrameworkInvoker::DotNetObject_Destroy(uint64_t nHandle) {
    g_objectDestroys.value.fetch_add(1, std::memory_order_relaxed);
    EnterVoid([&](const dni::ManagedEntries& e, MonoException** ex) { e.Destroy(nHandle, dni::kObjectHandle, ex); });
}

// Slot 8 is slot 19 with no handles: one entry serves both.
EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetObject_InvokeMethod(uint64_t nHandle, const QelChar* lpMethodName,
                                                                       DotNetNS::IQelArgumentList* pInArgList,
                                                                       DotNetNS::IQelArgumentList** ppOutArgList,
                                                                       DotNetNS::IQelValue** ppReturnValue) {
    return CDotNetFrameworkInvoker::DotNetObject_InvokeMethodWithHandles(nHandle, lpMethodName, pInArgList, nullptr, 0,
                                                                         ppOutArgList, ppReturnValue, 0);
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetObject_SetProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                                      DotNetNS::IQelValue* pValue) {
    return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
        // The value read before the crossing, as a method call's arguments
        // are; the managed side answers a missing value itself.
        dni::ScalarSlot read{};
        bool readable = !pValue || dni::ReadValue(pValue, &read);
        return e.ObjectSetProperty(nHandle, lpPropertyName, pValue, readable ? &read : nullptr, ex);
    }));
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetObject_GetProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                                      DotNetNS::IQelValue** ppReturnValue) {
    return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
        int32_t code = DotNetFailed;
        dni::ThreadHandles& mine = dni::ThisThreadsHandles();
        if (GetAsPlanned(e, mine, nHandle, lpPropertyName, ppReturnValue, &code, ex)) return code;
        dni::HandleEntry* held = nullptr;
        code = e.ObjectGetProperty(nHandle, lpPropertyName, ppReturnValue, &held, ex);
        // The entry the managed way held the handle by, for the next get.
        if (held) dni::RememberEntry(mine, nHandle, held);
        return code;
    }));
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetObject_SetOneDimensionalArrayProperty(uint64_t nHandle,
                                                                                         const QelChar* lpPropertyName,
                                                                                         int32_t nIndex,
                                                                                         DotNetNS::IQelValue* pValue) {
    return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
        dni::ScalarSlot read{};
        bool readable = !pValue || dni::ReadValue(pValue, &read);
        return e.ObjectSetOneDimensionalArrayProperty(nHandle, lpPropertyName, nIndex, pValue,
                                                      readable ? &read : nullptr, ex);
    }));
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetObject_GetOneDimensionalArrayProperty(
    uint64_t nHandle, const QelChar* lpPropertyName, int32_t nIndex, DotNetNS::IQelValue** ppReturnValue) {
    return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
        return e.ObjectGetOneDimensionalArrayProperty(nHandle, lpPropertyName, nIndex, ppReturnValue, ex);
    }));
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetObject_SetTwoDimensionalArrayProperty(uint64_t nHandle,
                                                                                         const QelChar* lpPropertyName,
                                                                                         int32_t nFirstIndex,
                                                                                         int32_t nSecondIndex,
                                                                                         DotNetNS::IQelValue* pValue) {
    return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
        dni::ScalarSlot read{};
        bool readable = !pValue || dni::ReadValue(pValue, &read);
        return e.ObjectSetTwoDimensionalArrayProperty(nHandle, lpPropertyName, nFirstIndex, nSecondIndex, pValue,
                                                      readable ? &read : nullptr, ex);
    }));
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetObject_GetTwoDimensionalArrayProperty(
    uint64_t nHandle, const QelChar* lpPropertyName, int32_t nFirstIndex, int32_t nSecondIndex,
    DotNetNS::IQelValue** ppReturnValue) {
    return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
        return e.ObjectGetTwoDimensionalArrayProperty(nHandle, lpPropertyName, nFirstIndex, nSecondIndex, ppReturnValue,
                                                      ex);
    }));
}

void CDotNetFrameworkInvoker::DotNetObject_GetErrorText(uint64_t nHandle, const QelChar** pErrorText) {
    EnterVoid([&](const dni::ManagedEntries& e, MonoException** ex) {
        e.ObjectGetText(nHandle, dni::kErrorText, pErrorText, ex);
    });
}

void CDotNetFrameworkInvoker::DotNetObject_GetAssemblyPath(uint64_t nHandle, const QelChar** pAssemblyPath) {
    EnterVoid([&](const dni::ManagedEntries& e, MonoException** ex) {
        e.ObjectGetText(nHandle, dni::kAssemblyPathText, pAssemblyPath, ex);
    });
}

void CDotNetFrameworkInvoker::DotNetObject_GetClassName(uint64_t nHandle, const QelChar** pClassName) {
    EnterVoid([&](const dni::ManagedEntries& e, MonoException** ex) {
        e.ObjectGetText(nHandle, dni::kClassNameText, pClassName, ex);
    });
}

void CDotNetFrameworkInvoker::UnLoad() {
    EnterVoid([](const dni::ManagedEntries& e, MonoException** ex) { e.UnLoad(ex); });
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetObject_InvokeMethodWithHandles(
    uint64_t nHandle, const QelChar* lpMethodName, DotNetNS::IQelArgumentList* pInArgList, const uint64_t* pArgHandles,
    uint32_t nArgHandles, DotNetNS::IQelArgumentList** ppOutArgList, DotNetNS::IQelValue** ppReturnValue,
    uint64_t nReturnHandle) {
    // Without handles besides nHandle, slot 8's entry: the same managed way,
    // with fewer arguments to carry across. A call with handle arguments
    // reads its arguments in managed code, where the handles' instances are.
    bool handleArguments = nArgHandles != 0 && pArgHandles;
    bool handles = nReturnHandle != 0 || handleArguments;
    return WithCallRoom([&](unsigned char* scratch) {
        return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
            // The arguments read before the crossing, with the thread as the
            // host left it: the host's code needs no GC-safe region.
            uint64_t destroys = g_objectDestroys.value.load(std::memory_order_relaxed);
            if (!handleArguments) dni::ReadCallArguments(pInArgList, scratch);
            bool destroyedMeanwhile = g_objectDestroys.value.load(std::memory_order_relaxed) != destroys;
            int32_t code = DotNetFailed;
            dni::ThreadHandles& mine = dni::ThisThreadsHandles();
            // (A missing list is the managed way's to answer.)
            if (!handles && pInArgList &&
                CallAsPlanned(e, mine, nHandle, lpMethodName, scratch, ppOutArgList, ppReturnValue, &code, ex))
                return code;
            dni::HandleEntry** held = dni::PartsOf(scratch).held;
            *held = nullptr;
            code =
                handles
                    ? e.ObjectInvokeMethodWithHandles(nHandle, lpMethodName, pInArgList, ppOutArgList, ppReturnValue,
                                                      scratch, pArgHandles, nArgHandles, nReturnHandle, ex)
                    : e.ObjectInvokeMethod(nHandle, lpMethodName, pInArgList, ppOutArgList, ppReturnValue, scratch, ex);
            // The entry the managed way held the handle by, for the next call.
            if (*held) dni::RememberEntry(mine, nHandle, *held);
            if (__builtin_expect(destroyedMeanwhile, 0) && code == DotNetFailed) {
                if (ppOutArgList) *ppOutArgList = nullptr;
                if (ppReturnValue) *ppReturnValue = nullptr;
            }
            return code;
        }));
    });
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetAssembly_CreateInstanceWithHandles(
    uint64_t nHandle, const QelChar* lpClassName, uint64_t nDotNetObjectHandle, DotNetNS::IQelArgumentList* pArgList,
    const uint64_t* pArgHandles, uint32_t nArgHandles) {
    bool handles = nArgHandles != 0 && pArgHandles;
    return WithCallRoom([&](unsigned char* scratch) {
        return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
            if (handles)
                return e.AssemblyCreateInstanceWithHandles(nHandle, lpClassName, nDotNetObjectHandle, pArgList, scratch,
                                                           pArgHandles, nArgHandles, ex);
            // Read before the crossing, as a method call's arguments are.
            dni::ReadCallArguments(pArgList, scratch);
            return e.AssemblyCreateInstance(nHandle, lpClassName, nDotNetObjectHandle, pArgList, scratch, ex);
        }));
    });
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetObject_GetPropertyToHandle(uint64_t nHandle,
                                                                              const QelChar* lpPropertyName,
                                                                              uint64_t nResultHandle) {
    return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
        return e.ObjectGetPropertyToHandle(nHandle, lpPropertyName, nResultHandle, ex);
    }));
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetObject_SetPropertyFromHandle(uint64_t nHandle,
                                                                                const QelChar* lpPropertyName,
                                                                                uint64_t nValueHandle) {
    return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
        return e.ObjectSetPropertyFromHandle(nHandle, lpPropertyName, nValueHandle, ex);
    }));
}

EnumDotNetErrorCode CDotNetFrameworkInvoker::DotNetObject_GetValue(uint64_t nHandle, DotNetNS::IQelValue** ppValue) {
    return Code(Enter<int32_t>(DotNetFailed, [&](const dni::ManagedEntries& e, MonoException** ex) {
        return e.ObjectGetValue(nHandle, ppValue, ex);
    }));
}

void CDotNetFrameworkInvoker::DotNetObject_Interrupt(uint64_t nHandle) {
    EnterVoid([&](const dni::ManagedEntries& e, MonoException** ex) { e.ObjectInterrupt(nHandle, ex); });
}

}  // namespace DotNetFrameworkInvokerNS

extern "C" __attribute__((visibility("default"))) DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker*
CreateDotNetInvoker() {
    return DotNetFrameworkInvokerNS::CDotNetFrameworkInvoker::GetInstance();
}
