// An ordered list of host values. Slot order is the binary interface.
//
// The host passes its arguments in one (any implementation will do); the
// library reads it with GetCount and then GetArgument from 0, during the
// call only, and never adds to it, resets or releases it. A null entry is
// no argument at all: the ones after it move up by one. A list the library
// hands back (a method call's arguments after the call) is an owning
// CQelArgumentList that belongs to the object handle: read it, never
// release or reset it.
#pragma once

#include <cstdint>

#include "IQelValue.h"

namespace DotNetNS {

class IQelArgumentList {
public:
    // slot 0
    virtual ~IQelArgumentList() {}
    // slot 1: destroys the list exactly as deleting it does
    virtual void Release() = 0;
    // slot 2: empties the list; an owning list releases its values first
    virtual void Reset() = 0;
    // slot 3: appends pArg as it is, a null pointer or a repeat included. An
    // owning list takes it over.
    virtual void AddArgument(IQelValue* pArg) = 0;
    // slot 4: the entry at iIndex (from 0), which may be null; null past the
    // end. The list keeps it.
    virtual IQelValue* GetArgument(uint32_t iIndex) = 0;
    // slot 5: the number of entries, null ones included.
    virtual int32_t GetCount() = 0;
};

}  // namespace DotNetNS
