// What the invoker's slots do with a call's host arguments on the native side
// of the crossing.
#pragma once

#include "dotnetinvoker/QelValue.h"
#include "interop/CrossingLayout.h"

namespace dni {

// Reads the host's argument list into a call's room (kCallRoomBytes, see
// PartsOf) as the internal call ReadArgSlots reads it, texts copied into the
// room's text area, and records what it found in the room's ArgumentsRead;
// with no list, a count of 0. Host code runs as it is: call it outside
// managed code. A C++ exception from host code is caught, its text kept for
// LastFault on this thread, and the count is then kFault. The host keeps the
// list and its values; the room holds pointers to them and copies.
void ReadCallArguments(DotNetNS::IQelArgumentList* list, unsigned char* room) noexcept;

// Reads a host value as the internal call ReadScalar reads it, into *slot,
// with host code run as it is: call it outside managed code. False when host
// code threw, its text kept for LastFault on this thread. The host keeps the
// value; the slot may point into it.
bool ReadValue(DotNetNS::IQelValue* value, ScalarSlot* slot) noexcept;

// The results of a planned call, after it crossed back from managed code: as
// the internal call ReplaceScalarResults renews them inside managed code,
// with host code (a host value the host put into the previous list) run as it
// is. *list and *value say what is held at every step, also when it answers
// kFault (out of memory, or host code threw; the reason kept for LastFault).
int64_t RenewPlannedResults(void** list, void** value, const PlanSignature* plan, const int64_t* bits) noexcept;

// The value of a planned property get, after it crossed back: as the
// internal call ReplaceScalar renews it inside managed code, a scalar of the
// host type made from the bits, with a host value held there released as it
// is. *value says what is held at every step, also when it answers kFault.
int64_t RenewPlannedValue(void** value, int32_t type, const int64_t* bits) noexcept;

}  // namespace dni
