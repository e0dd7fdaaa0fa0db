// The invoker: the host's only way into the library. Slot order is the binary
// interface.
#pragma once

#include <cstdint>

#include "IQelArgumentList.h"
#include "IQelValue.h"
#include "QelTypes.h"

namespace DotNetFrameworkInvokerNS {

class IDotNetFrameworkInvoker {
public:
    // slot 0. The invoker lives until the process ends: never delete it.
    virtual ~IDotNetFrameworkInvoker() {}

    virtual uint64_t DotNetAssembly_Create() = 0;
    virtual void DotNetAssembly_Destroy(uint64_t nHandle) = 0;
    virtual EnumDotNetErrorCode DotNetAssembly_LoadWithNETFramework(uint64_t nHandle, const QelChar* lpLibraryPath,
                                                                    int32_t bIsAppdomain) = 0;
    virtual EnumDotNetErrorCode DotNetAssembly_CreateInstance(uint64_t nHandle, const QelChar* lpClassName,
                                                              uint64_t nDotNetObjectHandle,
                                                              DotNetNS::IQelArgumentList* pArgList) = 0;
    virtual void DotNetAssembly_GetErrorText(uint64_t nHandle, const QelChar** pErrorText) = 0;

    virtual uint64_t DotNetObject_Create() = 0;
    virtual void DotNetObject_Destroy(uint64_t nHandle) = 0;
    virtual EnumDotNetErrorCode DotNetObject_InvokeMethod(uint64_t nHandle, const QelChar* lpMethodName,
                                                          DotNetNS::IQelArgumentList* pInArgList,
                                                          DotNetNS::IQelArgumentList** ppOutArgList,
                                                          DotNetNS::IQelValue** ppReturnValue) = 0;
    virtual EnumDotNetErrorCode DotNetObject_SetProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                         DotNetNS::IQelValue* pValue) = 0;
    virtual EnumDotNetErrorCode DotNetObject_GetProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                         DotNetNS::IQelValue** ppReturnValue) = 0;
    virtual EnumDotNetErrorCode DotNetObject_SetOneDimensionalArrayProperty(uint64_t nHandle,
                                                                            const QelChar* lpPropertyName,
                                                                            int32_t nIndex,
                                                                            DotNetNS::IQelValue* pValue) = 0;
    virtual EnumDotNetErrorCode DotNetObject_GetOneDimensionalArrayProperty(uint64_t nHandle,
                                                                            const QelChar* lpPropertyName,
                                                                            int32_t nIndex,
                                                                            DotNetNS::IQelValue** ppReturnValue) = 0;
    virtual EnumDotNetErrorCode DotNetObject_SetTwoDimensionalArrayProperty(uint64_t nHandle,
                                                                            const QelChar* lpPropertyName,
                                                                            int32_t nFirstIndex, int32_t nSecondIndex,
                                                                            DotNetNS::IQelValue* pValue) = 0;
    virtual EnumDotNetErrorCode DotNetObject_GetTwoDimensionalArrayProperty(uint64_t nHandle,
                                                                            const QelChar* lpPropertyName,
                                                                            int32_t nFirstIndex, int32_t nSecondIndex,
                                                                            DotNetNS::IQelValue** ppReturnValue) = 0;
    virtual void DotNetObject_GetErrorText(uint64_t nHandle, const QelChar** pErrorText) = 0;
    virtual void DotNetObject_GetAssemblyPath(uint64_t nHandle, const QelChar** pAssemblyPath) = 0;
    virtual void DotNetObject_GetClassName(uint64_t nHandle, const QelChar** pClassName) = 0;
    virtual void UnLoad() = 0;
};

}  // namespace DotNetFrameworkInvokerNS

extern "C" DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker* CreateDotNetInvoker();
