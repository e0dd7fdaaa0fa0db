// The invoker's operations, once for all native code: one row per managed
// entry (a public static method of InvokerEntry), from which the runtime's
// table of thunks and its look-ups at start-up are made.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>

#include "dotnetinvoker/QelTypes.h"

typedef struct _MonoException MonoException;

// X(entry, thunk, slots...):
//   entry  the InvokerEntry method, and the ManagedEntries member holding its
//          thunk;
//   thunk  the thunk's C++ type: the method's parameters in order, then the
//          out-parameter for an exception that escaped it (so the method
//          takes one parameter fewer);
//   slots  the public slots (IDotNetFrameworkInvoker) whose operation it is.
// Every slot after slot 0 is the operation of exactly one row
// (tests/native/OperationTable.cpp). Slots 19 and 20 without handle arguments
// enter the rows of slots 8 and 4, which carry fewer arguments across. Where
// a method call or a construction takes a `room`, it is the working room the
// native side lends (CallScratch), of which only what the call wrote is read;
// a method call's slot has read the arguments into it already. A property
// set's and an element write's `valueRead` is the ScalarSlot its slot read
// the value into, null when the host's code threw. A property get's `held` is
// where the managed side tells of the native entry of the handle it held
// (null when it has none to tell of), for the next get on that handle.
// Adding an operation is its
// slot, appended after the last, one row here and one InvokerEntry method
// (tests/host/shared_constants.cpp holds the two languages to each other).
#define DNI_OPERATIONS(X)                                                                                              \
    X(AssemblyCreate, uint64_t(MonoException**), DotNetAssembly_Create)                                                \
    X(ObjectCreate, uint64_t(MonoException**), DotNetObject_Create)                                                    \
    X(Destroy, void(uint64_t handle, int32_t kind, MonoException**), DotNetAssembly_Destroy, DotNetObject_Destroy)     \
    X(AssemblyLoad, int32_t(uint64_t handle, const QelChar* path, int32_t domainMode, MonoException**),                \
      DotNetAssembly_LoadWithNETFramework)                                                                             \
    X(AssemblyCreateInstance,                                                                                          \
      int32_t(uint64_t handle, const QelChar* className, uint64_t objectHandle, void* args, void* room,                \
              MonoException**),                                                                                        \
      DotNetAssembly_CreateInstance)                                                                                   \
    X(AssemblyGetErrorText, void(uint64_t handle, const QelChar** text, MonoException**), DotNetAssembly_GetErrorText) \
    X(ObjectInvokeMethod,                                                                                              \
      int32_t(uint64_t handle, const QelChar* methodName, void* args, void* outArgs, void* returnValue, void* room,    \
              MonoException**),                                                                                        \
      DotNetObject_InvokeMethod)                                                                                       \
    X(ObjectSetProperty,                                                                                               \
      int32_t(uint64_t handle, const QelChar* propertyName, void* value, void* valueRead, MonoException**),            \
      DotNetObject_SetProperty)                                                                                        \
    X(ObjectGetProperty,                                                                                               \
      int32_t(uint64_t handle, const QelChar* propertyName, void* returnValue, void* held, MonoException**),           \
      DotNetObject_GetProperty)                                                                                        \
    X(ObjectSetOneDimensionalArrayProperty,                                                                            \
      int32_t(uint64_t handle, const QelChar* propertyName, int32_t index, void* value, void* valueRead,               \
              MonoException**),                                                                                        \
      DotNetObject_SetOneDimensionalArrayProperty)                                                                     \
    X(ObjectGetOneDimensionalArrayProperty,                                                                            \
      int32_t(uint64_t handle, const QelChar* propertyName, int32_t index, void* returnValue, MonoException**),        \
      DotNetObject_GetOneDimensionalArrayProperty)                                                                     \
    X(ObjectSetTwoDimensionalArrayProperty,                                                                            \
      int32_t(uint64_t handle, const QelChar* propertyName, int32_t first, int32_t second, void* value,                \
              void* valueRead, MonoException**),                                                                       \
      DotNetObject_SetTwoDimensionalArrayProperty)                                                                     \
    X(ObjectGetTwoDimensionalArrayProperty,                                                                            \
      int32_t(uint64_t handle, const QelChar* propertyName, int32_t first, int32_t second, void* returnValue,          \
              MonoException**),                                                                                        \
      DotNetObject_GetTwoDimensionalArrayProperty)                                                                     \
    X(ObjectGetText, void(uint64_t handle, int32_t which, const QelChar** text, MonoException**),                      \
      DotNetObject_GetErrorText, DotNetObject_GetAssemblyPath, DotNetObject_GetClassName)                              \
    X(UnLoad, void(MonoException**), UnLoad)                                                                           \
    X(ObjectInvokeMethodWithHandles,                                                                                   \
      int32_t(uint64_t handle, const QelChar* methodName, void* args, void* outArgs, void* returnValue, void* room,    \
              const uint64_t* argHandles, uint32_t argHandleCount, uint64_t returnHandle, MonoException**),            \
      DotNetObject_InvokeMethodWithHandles)                                                                            \
    X(AssemblyCreateInstanceWithHandles,                                                                               \
      int32_t(uint64_t handle, const QelChar* className, uint64_t objectHandle, void* args, void* room,                \
              const uint64_t* argHandles, uint32_t argHandleCount, MonoException**),                                   \
      DotNetAssembly_CreateInstanceWithHandles)                                                                        \
    X(ObjectGetPropertyToHandle,                                                                                       \
      int32_t(uint64_t handle, const QelChar* propertyName, uint64_t resultHandle, MonoException**),                   \
      DotNetObject_GetPropertyToHandle)                                                                                \
    X(ObjectSetPropertyFromHandle,                                                                                     \
      int32_t(uint64_t handle, const QelChar* propertyName, uint64_t valueHandle, MonoException**),                    \
      DotNetObject_SetPropertyFromHandle)                                                                              \
    X(ObjectGetValue, int32_t(uint64_t handle, void* value, MonoException**), DotNetObject_GetValue)                   \
    X(ObjectInterrupt, void(uint64_t handle, MonoException**), DotNetObject_Interrupt)

// The managed entries of a method call that the native side decided on
// before the crossing (slot 8, or 19 without handles, on a handle whose
// method member has a plan the call fits), rows like the above but of no slot
// of their own. ObjectInvokePlanned runs the member's plan at index `plan` on
// the bits with the handle at `slot` held natively; ObjectPlannedFault fails
// the call whose results could not be renewed, the handle still held;
// ObjectPlannedSettle, once the native side let go, settles what the handle's
// attention asks or what escaped, and wakes the threads waiting for the
// handle.
// ObjectGetPlanned, ObjectPlannedGetFault and ObjectPlannedGetSettle do the
// same for a property get (slot 9) whose property member remembers a
// compiled getter of a scalar: the getter leaves the value's bits in `bits`,
// for the native side to renew the value from, or ObjectGetPlanned delivers
// the value itself, when the getter changed what the handle's entry tells of.
#define DNI_PLANNED_ENTRIES(X)                                                                                        \
    X(ObjectInvokePlanned,                                                                                            \
      int32_t(int32_t slot, int32_t plan, int64_t* bits, void* outArgs, void* returnValue, MonoException**), planned) \
    X(ObjectPlannedFault, int32_t(int32_t slot, MonoException**), planned)                                            \
    X(ObjectPlannedSettle,                                                                                            \
      int32_t(int32_t slot, uint64_t handle, int32_t code, int32_t wake, void* outArgs, void* returnValue,            \
              MonoException**),                                                                                       \
      planned)                                                                                                        \
    X(ObjectGetPlanned, int32_t(int32_t slot, int32_t plan, int64_t* bits, void* returnValue, MonoException**),       \
      planned)                                                                                                        \
    X(ObjectPlannedGetFault, int32_t(int32_t slot, MonoException**), planned)                                         \
    X(ObjectPlannedGetSettle,                                                                                         \
      int32_t(int32_t slot, uint64_t handle, int32_t code, int32_t wake, void* returnValue, MonoException**), planned)

// Every managed entry.
#define DNI_ENTRIES(X) \
    DNI_OPERATIONS(X)  \
    DNI_PLANNED_ENTRIES(X)

namespace dni {

// How many parameters the managed method of a thunk of type Thunk takes: all
// but the exception's out-parameter, which must come last.
template <typename Thunk>
struct ManagedParameters;

template <typename R, typename... A>
struct ManagedParameters<R(A...)> {
    static_assert(sizeof...(A) > 0, "a thunk ends with the exception's out-parameter");
    static_assert(std::is_same<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>, MonoException**>::value,
                  "a thunk ends with the exception's out-parameter");
    static constexpr int value = static_cast<int>(sizeof...(A)) - 1;
};

// The thunks of the managed entries, a member per row.
struct ManagedEntries {
#define DNI_ENTRY_MEMBER(entry, thunk, ...) std::add_pointer_t<thunk> entry = nullptr;
    DNI_ENTRIES(DNI_ENTRY_MEMBER)
#undef DNI_ENTRY_MEMBER
};

}  // namespace dni
