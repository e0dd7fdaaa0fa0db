// An ordered list of host values. Slot order is the binary interface.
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
    virtual void AddArgument(IQelValue* pArg) = 0;
    virtual IQelValue* GetArgument(uint32_t iIndex) = 0;
    virtual int32_t GetCount() = 0;
};

}  // namespace DotNetNS
