// What native and managed code both read and write where they meet, laid out
// once for native code: status values, operation selectors, the slot a host
// scalar is read into, a planned call's signature and a method call's working
// room. The managed twins sit in interop/CrossingLayout.cs; the test
// tests/host/shared_constants.cpp compares the two.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "dotnetinvoker/QelTypes.h"
#include "value/HostTypeTable.h"

namespace dni {

// The status of an internal call whose host code threw a C++ exception.
constexpr int64_t kFault = INT64_MIN;

// The operations of the header internal call: X(operation, value).
#define DNI_HEADER_OPS(X)         \
    X(GetQelType, 0)              \
    X(SetQelType, 1)              \
    X(IsRef, 2)                   \
    X(SetRef, 3)                  \
    X(IsNull, 4)                  \
    X(SetNull, 5)                 \
    X(IsArray, 6)                 \
    X(SetArray, 7)                \
    X(GetArrayCount, 8)           \
    X(GetArrayDimensional, 9)     \
    X(IsOneDimensionalArray, 10)  \
    X(SetOneDimensionalArray, 11) \
    X(IsTwoDimensionalArray, 12)  \
    X(SetTwoDimensionalArray, 13) \
    X(GetArrayRows, 14)           \
    X(GetArrayCols, 15)

enum class HeaderOp : int32_t {
#define DNI_HEADER_OP(op, value) op = value,
    DNI_HEADER_OPS(DNI_HEADER_OP)
#undef DNI_HEADER_OP
};

// What ResolveSqlcaCarrier found: X(state, value). NotACarrier: a foreign COM
// object; SameDomain: the object itself; OtherDomain: its exported form;
// DomainUnloaded: the object's domain is gone.
#define DNI_SQLCA_CARRIER_STATES(X) \
    X(NotACarrier, 0)               \
    X(SameDomain, 1)                \
    X(OtherDomain, 2)               \
    X(DomainUnloaded, -1)

enum class SqlcaCarrierState : int32_t {
#define DNI_SQLCA_STATE(state, value) state = value,
    DNI_SQLCA_CARRIER_STATES(DNI_SQLCA_STATE)
#undef DNI_SQLCA_STATE
};

// What reading a host value found: X(kind, value). Null: the value is null,
// with the type code and dimensionality it names (0 for a scalar), which
// choose among overloads; Array: an array, nothing after IsArray was asked;
// Scalar: a scalar, with its type, the getter's answer and what it delivered.
#define DNI_SLOT_KINDS(X) \
    X(Null, 0)            \
    X(Array, 1)           \
    X(Scalar, 2)

enum class SlotKind : int32_t {
#define DNI_SLOT_KIND(kind, value) kind = value,
    DNI_SLOT_KINDS(DNI_SLOT_KIND)
#undef DNI_SLOT_KIND
};

// One host value as a scalar read found it: for a null, its type code in type
// and its dimensionality in length; numbers in bits in the host
// representation, a text in pointer (and, copied into the call's room, its
// address in bits and its length in length), blob bytes in pointer and
// length, the sqlca VARIANT in pointer.
struct ScalarSlot {
    SlotKind kind;
    int32_t type;
    int32_t ok;
    int32_t length;
    int64_t bits;
    const void* pointer;
};
static_assert(sizeof(ScalarSlot) == 32, "ScalarSlot is 32 bytes on both sides");

// Which kind of handle a destroy names, and which of an object handle's
// texts is asked for.
constexpr int32_t kAssemblyHandle = 0;
constexpr int32_t kObjectHandle = 1;
constexpr int32_t kErrorText = 0;
constexpr int32_t kAssemblyPathText = 1;
constexpr int32_t kClassNameText = 2;

// A method call reads at most this many host list entries into its room...
constexpr int32_t kEntryRoom = 16;
// ...and at most this many scalars into slots, which is also the most
// arguments a planned call has.
constexpr int32_t kSlotRoom = 8;
// Code units of room for copies of host texts read with the scalars.
constexpr int32_t kTextRoomChars = 1024;
// Each copy is preceded by its length, an int32_t at an aligned address, so
// that the managed side makes its string without counting the text again.
constexpr int32_t kTextLengthBytes = sizeof(int32_t);

// What reading a host argument list into a call's room found. count: the
// list's entries; -1 when it holds more than the room does (nothing read then
// is to be used); kFault when host code threw, with the reason kept for
// LastFault on the reading thread. read: how many slots were filled. plain:
// how many of the first entries, none of them null, are scalars whose getter
// delivered a number or a text copied into the room; their bits are in the
// room's bits, and a zero after them. plainTypes: their host types, the k-th
// in bits 8k to 8k+7 (PlainTypesKey), by which a plan is matched at once.
struct ArgumentsRead {
    int64_t count;
    int32_t read;
    int32_t plain;
    int64_t plainTypes;
};
static_assert(sizeof(ArgumentsRead) == 24, "ArgumentsRead is 24 bytes on both sides");

// The host type of a plain scalar, one of the numeric and text families (all
// below 256), as it goes into ArgumentsRead::plainTypes at place k.
constexpr int32_t kPlainTypeBits = 8;
constexpr int64_t PlainTypesKey(int32_t type, int32_t k) {
    return static_cast<int64_t>(type & ((1 << kPlainTypeBits) - 1)) << (kPlainTypeBits * k);
}

// A method call's working room: the entries, the slots, a planned call's bits
// (one per argument and one for the return value), what the read found, the
// native entry of the handle the managed side held for the call (null when it
// has none to tell of), then the text copies.
constexpr size_t kCallRoomEntriesBytes = kEntryRoom * sizeof(void*);
constexpr size_t kCallRoomSlotsBytes = kSlotRoom * sizeof(ScalarSlot);
constexpr size_t kCallRoomBitsBytes = (kSlotRoom + 1) * sizeof(int64_t);
constexpr size_t kCallRoomReadBytes = sizeof(ArgumentsRead);
constexpr size_t kCallRoomHeldBytes = sizeof(void*);
constexpr size_t kCallRoomTextsBytes = kTextRoomChars * sizeof(QelChar);
constexpr size_t kCallRoomBytes = kCallRoomEntriesBytes + kCallRoomSlotsBytes + kCallRoomBitsBytes +
                                  kCallRoomReadBytes + kCallRoomHeldBytes + kCallRoomTextsBytes;

struct HandleEntry;

// The parts of a call's room.
struct CallRoomParts {
    void** entries;
    ScalarSlot* slots;
    int64_t* bits;
    ArgumentsRead* read;
    HandleEntry** held;
    QelChar* texts;
};

inline CallRoomParts PartsOf(unsigned char* room) {
    unsigned char* slots = room + kCallRoomEntriesBytes;
    unsigned char* bits = slots + kCallRoomSlotsBytes;
    unsigned char* read = bits + kCallRoomBitsBytes;
    unsigned char* held = read + kCallRoomReadBytes;
    unsigned char* texts = held + kCallRoomHeldBytes;
    return {reinterpret_cast<void**>(room),        reinterpret_cast<ScalarSlot*>(slots),
            reinterpret_cast<int64_t*>(bits),      reinterpret_cast<ArgumentsRead*>(read),
            reinterpret_cast<HandleEntry**>(held), reinterpret_cast<QelChar*>(texts)};
}

// What the managed entry of a planned call (ObjectInvokePlanned) answers,
// besides the codes of a call that failed: X(outcome, value). Renew: the
// method ran; its results are the native side's to renew from the plan and
// the bits. Miss: the handle's member is no longer the one the plan was
// remembered for; nothing ran, and the call takes the managed way. Escaped:
// an exception left the call's own handling (an abort, mostly), which the
// managed side settles. None is a result code of the interface.
#define DNI_PLANNED_OUTCOMES(X) \
    X(Renew, 1000)              \
    X(Miss, 1001)               \
    X(Escaped, 1002)

enum class PlannedOutcome : int32_t {
#define DNI_PLANNED_OUTCOME(outcome, value) outcome = value,
    DNI_PLANNED_OUTCOMES(DNI_PLANNED_OUTCOME)
#undef DNI_PLANNED_OUTCOME
};

// What a planned method call expects of its arguments and how its results go
// back; written by the managed MethodPlan. A planned property get's
// (CProperty.GetterPlan) has count 0 and its value's host type as returnType.
// plainTypes: the host types as ArgumentsRead::plainTypes gives them for a
// call that fits.
struct PlanSignature {
    int32_t count;
    int32_t nameLength;
    int32_t returnType;  // host type of the return value, 0 when it crosses as an object
    int32_t reserved;
    int64_t plainTypes;
    int32_t hostTypes[kSlotRoom];
    int32_t outTypes[kSlotRoom];
    QelChar name[1];  // nameLength code units and a terminator
};
constexpr size_t kPlanHeaderBytes = offsetof(PlanSignature, name);

// Whether the host's text names the plan's member: the same code units and no
// more (the managed MethodPlan.NamedBy).
inline bool PlanNamedBy(const PlanSignature* plan, const QelChar* name) {
    if (!name) return false;
    const QelChar* expected = plan->name;
    const QelChar* end = expected + plan->nameLength;
    for (; expected < end; ++expected, ++name)
        if (*name != *expected) return false;
    return *name == 0;
}

}  // namespace dni
