// What native and managed code both read and write where they meet, laid out
// once for native code: status values, operation selectors, the slot a host
// scalar is read into, a planned call's signature and a method call's working
// room. The managed twins sit in platform/CrossingLayout.cs; the test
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

// The operation of the header internal call.
enum class HeaderOp : int32_t {
    GetQelType = 0,
    SetQelType = 1,
    IsRef = 2,
    SetRef = 3,
    IsNull = 4,
    SetNull = 5,
    IsArray = 6,
    SetArray = 7,
    GetArrayCount = 8,
    GetArrayDimensional = 9,
    IsOneDimensionalArray = 10,
    SetOneDimensionalArray = 11,
    IsTwoDimensionalArray = 12,
    SetTwoDimensionalArray = 13,
    GetArrayRows = 14,
    GetArrayCols = 15,
};

// What reading a host value found.
enum class SlotKind : int32_t {
    Null = 0,    // the value is null
    Array = 1,   // an array: nothing after IsArray was asked
    Scalar = 2,  // a scalar: type, the getter's answer and what it delivered
};

// One host value as a scalar read found it: numbers in bits in the host
// representation, a text in pointer (and, copied into the call's room, its
// address in bits), blob bytes in pointer and length, the sqlca VARIANT in
// pointer.
struct ScalarSlot {
    SlotKind kind;
    int32_t type;
    int32_t ok;
    int32_t length;
    int64_t bits;
    const void* pointer;
};
static_assert(sizeof(ScalarSlot) == 32, "ScalarSlot is 32 bytes on both sides");

// A method call reads at most this many host list entries into its room...
constexpr int32_t kEntryRoom = 16;
// ...and at most this many scalars into slots, which is also the most
// arguments a planned call has.
constexpr int32_t kSlotRoom = 8;
// Code units of room for copies of host texts read with the scalars.
constexpr int32_t kTextRoomChars = 1024;

// A method call's working room: the entries, the slots, a planned call's bits
// (one per argument and one for the return value), then the text copies.
constexpr size_t kCallRoomEntriesBytes = kEntryRoom * sizeof(void*);
constexpr size_t kCallRoomSlotsBytes = kSlotRoom * sizeof(ScalarSlot);
constexpr size_t kCallRoomBitsBytes = (kSlotRoom + 1) * sizeof(int64_t);
constexpr size_t kCallRoomTextsBytes = kTextRoomChars * sizeof(QelChar);
constexpr size_t kCallRoomBytes =
    kCallRoomEntriesBytes + kCallRoomSlotsBytes + kCallRoomBitsBytes + kCallRoomTextsBytes;

// What a planned method call expects of its arguments and how its results go
// back; written by the managed ScalarPlan.
struct PlanSignature {
    int32_t count;
    int32_t nameLength;
    int32_t returnType;  // host type of the return value, 0 when it crosses as an object
    int32_t reserved;
    int32_t hostTypes[kSlotRoom];
    int32_t outTypes[kSlotRoom];
    QelChar name[1];  // nameLength code units and a terminator
};
constexpr size_t kPlanHeaderBytes = offsetof(PlanSignature, name);

}  // namespace dni
