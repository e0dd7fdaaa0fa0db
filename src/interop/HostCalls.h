// The internal calls through which managed code reaches host values and
// argument lists, once for all native code: their declarations and their
// registration are made from the rows below. Each row is the extern of the
// same name in interop/NativeHost.cs, whose comments say what each does
// (tests/host/shared_constants.cpp holds the two to each other). Each answers
// a status: the operation's own result widened, or kFault when the host's
// code threw.
#pragma once

#include <cstdint>

#include "dotnetinvoker/QelTypes.h"
#include "interop/CrossingLayout.h"
#include "interop/HandleEntries.h"

typedef struct _MonoObject MonoObject;

// X(name, result, parameters): the function dni::hostcall::name, of type
// `result parameters`.

// Per-value and per-list operations (HostValueCalls.cpp).
#define DNI_HOST_VALUE_CALLS(X)                                                                                   \
    X(NewValue, void*, ())                                                                                        \
    X(ReleaseValue, int64_t, (void* p))                                                                           \
    X(NewArgList, void*, ())                                                                                      \
    X(ReleaseArgList, int64_t, (void* p))                                                                         \
    X(ArgListGetCount, int64_t, (void* p))                                                                        \
    X(ArgListGet, int64_t, (void* p, uint32_t index, void** result))                                              \
    X(ArgListAdd, int64_t, (void* p, void* value))                                                                \
    X(Header, int64_t, (void* p, HeaderOp op, int32_t arg))                                                       \
    X(GetQelTypeString, int64_t, (void* p, QelChar* buffer))                                                      \
    X(GetElementNullFlags, int64_t, (void* p, const int32_t** data, int32_t* count))                              \
    X(SetElementNullFlags, int64_t, (void* p, const int32_t* data, int32_t count))                                \
    X(GetScalar, int64_t, (void* p, int32_t type, void* data))                                                    \
    X(InitScalar, int64_t, (void* p, int32_t type, const void* data))                                             \
    X(GetBlob, int64_t, (void* p, const uint8_t** data, int32_t* count))                                          \
    X(InitBlob, int64_t, (void* p, const uint8_t* data, int32_t count))                                           \
    X(GetSQLCA, int64_t, (void* p, void** variant))                                                               \
    X(InitSQLCA, int64_t, (void* p, const void* variant))                                                         \
    X(VariantClear, int64_t, (void* variant))                                                                     \
    X(GetArray, int64_t,                                                                                          \
      (void* p, int32_t type, int32_t twoDim, const void** data, int32_t* count, uint32_t* rows, uint32_t* cols)) \
    X(GetTextElements, int64_t, (const void* vector, const QelChar** chars, int32_t* lengths, int32_t count))     \
    X(GetBlobElements, int64_t, (const void* vector, const uint8_t** bytes, int32_t* lengths, int32_t count))     \
    X(InitArray, int64_t,                                                                                         \
      (void* p, int32_t type, int32_t twoDim, const void* data, int32_t count, uint32_t rows, uint32_t cols))     \
    X(InitTextArray, int64_t,                                                                                     \
      (void* p, int32_t type, int32_t twoDim, const QelChar* chars, const int32_t* lengths, int32_t count,        \
       uint32_t rows, uint32_t cols))                                                                             \
    X(InitBlobArray, int64_t,                                                                                     \
      (void* p, int32_t twoDim, const uint8_t* bytes, const int32_t* lengths, int32_t count, uint32_t rows,       \
       uint32_t cols))                                                                                            \
    X(ReadArgEntries, int64_t, (void* p, uint32_t* next, void** values, int32_t capacity))                        \
    X(NewScalar, int64_t, (int32_t type, const void* data, void** result))                                        \
    X(NewArgListOf, int64_t, (void** values, int32_t count, void** result))

// Bulk conversions between host vectors and .NET arrays (HostBulkFills.cpp).
#define DNI_HOST_BULK_CALLS(X)                                                                                       \
    X(InitFromManaged, int64_t,                                                                                      \
      (void* p, int32_t kind, int32_t rank, const void* source, int32_t count, uint32_t rows, uint32_t cols))        \
    X(FillManaged, int64_t,                                                                                          \
      (int32_t kind, int32_t rank, const void* hostData, int32_t hostCount, const int32_t* flags, int32_t flagCount, \
       void* target, int32_t count, uint32_t rows, uint32_t cols))                                                   \
    X(FillManagedPlain, int64_t,                                                                                     \
      (int32_t kind, int32_t rank, const void* hostData, int32_t hostCount, const int32_t* flags, int32_t flagCount, \
       void* target, int32_t count, uint32_t rows, uint32_t cols))                                                   \
    X(StripNullable, int64_t, (int32_t kind, const void* source, void* target, int32_t count))

// Scalar reads in batches and the results of planned calls (HostPlannedCalls.cpp).
#define DNI_HOST_PLANNED_CALLS(X)                                                                                 \
    X(ReadScalar, int64_t, (void* p, ScalarSlot* slot))                                                           \
    X(ReadSlots, int64_t, (void** values, int32_t count, ScalarSlot* slots, int32_t capacity, int32_t* read))     \
    X(ReadArgSlots, int64_t,                                                                                      \
      (void* p, void** values, int32_t capacity, ScalarSlot* slots, int32_t slotCapacity, ArgumentsRead* found,   \
       int64_t* bits, QelChar* textRoom, int32_t textCapacity))                                                   \
    X(ReplaceScalarResults, int64_t, (void** list, void** value, const PlanSignature* plan, const int64_t* bits)) \
    X(ReplaceScalar, int64_t, (void** value, int32_t type, const int64_t* bits))                                  \
    X(SwapInScalar, int64_t, (void** value, int32_t type, const int64_t* bits))                                   \
    X(EmptyResults, int64_t, (void* list, void* value))

// The native entries of the handles and the threads' tokens (HandleEntries.cpp).
#define DNI_HOST_HANDLE_CALLS(X)                     \
    X(MakeHandleEntry, HandleEntry*, (int32_t slot)) \
    X(FreeHandleEntry, void, (HandleEntry * entry))  \
    X(ThreadToken, int32_t, ())

// The process-wide switch of the fast path, and the text of the last fault
// (HostCallRegistration.cpp).
#define DNI_HOST_PROCESS_CALLS(X)                  \
    X(FastPathEnabled, int32_t, ())                \
    X(SetFastPathEnabled, void, (int32_t enabled)) \
    X(FastPathFlag, const int32_t*, ())            \
    X(LastFault, const QelChar*, ())

// The internal calls above are raw: they skip the runtime's thread-state
// transition, since none blocks on the runtime or runs managed code while the
// thread is GC-unsafe, and those that run host code, which may wait or call
// the invoker again, run it GC-safe (Guard).
#define DNI_RAW_HOST_CALLS(X) \
    DNI_HOST_VALUE_CALLS(X)   \
    DNI_HOST_BULK_CALLS(X)    \
    DNI_HOST_PLANNED_CALLS(X) \
    DNI_HOST_HANDLE_CALLS(X)  \
    DNI_HOST_PROCESS_CALLS(X)

// Those that take or answer managed objects, registered with the runtime's
// transition: the carriers of managed objects in sqlca values (SqlcaCarrier.cpp).
#define DNI_OBJECT_HOST_CALLS(X)             \
    X(NewSqlcaCarrier, void*, (MonoObject*)) \
    X(ResolveSqlcaCarrier, MonoObject*, (void* unknown, SqlcaCarrierState* state))

// The managed class that declares every internal call as an extern.
#define DNI_HOST_CALL_CLASS "DotNetFrameworkInvokerNS.NativeHost"

// Every internal call, raw or not.
#define DNI_HOST_CALLS(X) \
    DNI_RAW_HOST_CALLS(X) \
    DNI_OBJECT_HOST_CALLS(X)

namespace dni {

// Registers every internal call with the runtime.
void RegisterHostCalls();

namespace hostcall {

#define DNI_DECLARE_HOST_CALL(name, result, parameters) result name parameters;
DNI_HOST_CALLS(DNI_DECLARE_HOST_CALL)
#undef DNI_DECLARE_HOST_CALL

}  // namespace hostcall
}  // namespace dni
