// Native type names of the host type codes ("int", "string-ar1", ...).
#pragma once

#include <cstdint>

#include "dotnetinvoker/QelTypes.h"

namespace DotNetNS {

// The base name of an assigned code, or nullptr for a code that reads as "none".
const QelChar* QelTypeBaseName(int32_t nType);

// Writes the full name, terminator included, into pBuffer, which holds at least
// QelTypeStringCapacity code units; returns the number of units before the
// terminator. "none" never takes an array suffix; any dimensionality other than
// 1 reads as "-ar2".
int QelTypeStringWrite(QelChar* pBuffer, int32_t nType, int32_t bIsArray, int32_t nDimensional);

}  // namespace DotNetNS
