// The internal calls through which managed code reaches host values and
// argument lists; their managed declarations are in interop/NativeHost.cs,
// whose comments say what each does. Each answers a status: the operation's
// own result widened, or kFault when the host's code threw.
#pragma once

#include <cstdint>

#include "dotnetinvoker/QelTypes.h"
#include "interop/CrossingLayout.h"

namespace dni {

// Registers the internal calls through which managed code reaches host values.
// They skip the runtime's thread-state transition: none blocks on the runtime
// or runs managed code while the thread is GC-unsafe, and those that run host
// code, which may wait or call the invoker again, run it GC-safe (Guard).
void RegisterHostCalls();

namespace hostcall {

// Per-value and per-list operations (HostValueCalls.cpp).
void* NewValue();
int64_t ReleaseValue(void* p);
void* NewArgList();
int64_t ReleaseArgList(void* p);
int64_t ArgListGetCount(void* p);
int64_t ArgListGet(void* p, uint32_t index, void** result);
int64_t ArgListAdd(void* p, void* value);
int64_t Header(void* p, HeaderOp op, int32_t arg);
int64_t GetQelTypeString(void* p, QelChar* buffer);
int64_t GetElementNullFlags(void* p, const int32_t** data, int32_t* count);
int64_t SetElementNullFlags(void* p, const int32_t* data, int32_t count);
int64_t GetScalar(void* p, int32_t type, void* data);
int64_t InitScalar(void* p, int32_t type, const void* data);
int64_t GetBlob(void* p, const uint8_t** data, int32_t* count);
int64_t InitBlob(void* p, const uint8_t* data, int32_t count);
int64_t GetSQLCA(void* p, void** variant);
int64_t InitSQLCA(void* p, const void* variant);
int64_t ClearVariant(void* variant);
int64_t GetArray(void* p, int32_t type, int32_t twoDim, const void** data, int32_t* count, uint32_t* rows,
                 uint32_t* cols);
int64_t GetTextElements(const void* vector, const QelChar** chars, int32_t* lengths, int32_t count);
int64_t GetBlobElements(const void* vector, const uint8_t** bytes, int32_t* lengths, int32_t count);
int64_t InitArray(void* p, int32_t type, int32_t twoDim, const void* data, int32_t count, uint32_t rows, uint32_t cols);
int64_t InitTextArray(void* p, int32_t type, int32_t twoDim, const QelChar* chars, const int32_t* lengths,
                      int32_t count, uint32_t rows, uint32_t cols);
int64_t InitBlobArray(void* p, int32_t twoDim, const uint8_t* bytes, const int32_t* lengths, int32_t count,
                      uint32_t rows, uint32_t cols);
int64_t ReadArgEntries(void* p, uint32_t* next, void** values, int32_t capacity);
int64_t NewScalar(int32_t type, const void* data, void** result);
int64_t NewArgListOf(void** values, int32_t count, void** result);

// Bulk conversions between host vectors and .NET arrays (HostBulkFills.cpp).
int64_t InitFromManaged(void* p, int32_t kind, int32_t rank, const void* source, int32_t count, uint32_t rows,
                        uint32_t cols);
int64_t FillManaged(int32_t kind, int32_t rank, const void* hostData, int32_t hostCount, const int32_t* flags,
                    int32_t flagCount, void* target, int32_t count, uint32_t rows, uint32_t cols);
int64_t FillManagedPlain(int32_t kind, int32_t rank, const void* hostData, int32_t hostCount, const int32_t* flags,
                         int32_t flagCount, void* target, int32_t count, uint32_t rows, uint32_t cols);
int64_t StripNullable(int32_t kind, const void* source, void* target, int32_t count);

// Scalar reads in batches and the results of planned calls (HostPlannedCalls.cpp).
int64_t ReadScalar(void* p, ScalarSlot* slot);
int64_t ReadSlots(void** values, int32_t count, ScalarSlot* slots, int32_t capacity, int32_t* read);
int64_t ReadArgSlots(void* p, void** values, int32_t capacity, ScalarSlot* slots, int32_t slotCapacity, int32_t* read,
                     const PlanSignature* plan, const QelChar* name, int64_t* bits, int32_t* fits, QelChar* textRoom,
                     int32_t textCapacity);
int64_t ReplaceScalarResults(void** list, void** value, const PlanSignature* plan, const int64_t* bits);
int64_t ReplaceScalar(void** value, int32_t type, const int64_t* bits);
int64_t SwapInScalar(void** value, int32_t type, const int64_t* bits);
int64_t EmptyResults(void* list, void* value);

}  // namespace hostcall
}  // namespace dni
