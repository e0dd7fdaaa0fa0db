// The process-wide invoker. It keeps no state: each operation makes one
// transition into managed code, which looks the handle up and does the work.
#pragma once

#include "dotnetinvoker/IDotNetFrameworkInvoker.h"

namespace DotNetFrameworkInvokerNS {

class CDotNetFrameworkInvoker : public IDotNetFrameworkInvoker {
public:
    // A function-local static runs the construction once, even when threads race here. The pointer
    // comes back even if the runtime did not become ready; operations then report failure one by
    // one.
    static IDotNetFrameworkInvoker* GetInstance();

    uint64_t DotNetAssembly_Create() override;
    void DotNetAssembly_Destroy(uint64_t nHandle) override;
    EnumDotNetErrorCode DotNetAssembly_LoadWithNETFramework(uint64_t nHandle, const QelChar* lpLibraryPath,
                                                            int32_t bIsAppdomain) override;
    // Passes a null handle array and a count of 0 to DotNetAssembly_CreateInstanceWithHandles, so
    // a change there reaches this operation too.
    EnumDotNetErrorCode DotNetAssembly_CreateInstance(uint64_t nHandle, const QelChar* lpClassName,
                                                      uint64_t nDotNetObjectHandle,
                                                      DotNetNS::IQelArgumentList* pArgList) override;
    // When managed code cannot be entered, this side writes nothing to *pErrorText, so the
    // caller's earlier value stays.
    void DotNetAssembly_GetErrorText(uint64_t nHandle, const QelChar** pErrorText) override;
    uint64_t DotNetObject_Create() override;
    // Raises the destroy count before crossing, even for an unknown handle, so that a method call
    // reading its arguments meanwhile can notice it.
    void DotNetObject_Destroy(uint64_t nHandle) override;
    EnumDotNetErrorCode DotNetObject_InvokeMethod(uint64_t nHandle, const QelChar* lpMethodName,
                                                  DotNetNS::IQelArgumentList* pInArgList,
                                                  DotNetNS::IQelArgumentList** ppOutArgList,
                                                  DotNetNS::IQelValue** ppReturnValue) override;
    // A value that cannot be read natively crosses with a null slot beside pValue, while a null
    // pValue crosses with an empty slot.
    EnumDotNetErrorCode DotNetObject_SetProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                 DotNetNS::IQelValue* pValue) override;
    EnumDotNetErrorCode DotNetObject_GetProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                 DotNetNS::IQelValue** ppReturnValue) override;
    EnumDotNetErrorCode DotNetObject_SetOneDimensionalArrayProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                                    int32_t nIndex,
                                                                    DotNetNS::IQelValue* pValue) override;
    // Unlike DotNetObject_GetProperty, the indexed gets have no planned way and remember no entry.
    EnumDotNetErrorCode DotNetObject_GetOneDimensionalArrayProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                                    int32_t nIndex,
                                                                    DotNetNS::IQelValue** ppReturnValue) override;
    EnumDotNetErrorCode DotNetObject_SetTwoDimensionalArrayProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                                    int32_t nFirstIndex, int32_t nSecondIndex,
                                                                    DotNetNS::IQelValue* pValue) override;
    EnumDotNetErrorCode DotNetObject_GetTwoDimensionalArrayProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                                    int32_t nFirstIndex, int32_t nSecondIndex,
                                                                    DotNetNS::IQelValue** ppReturnValue) override;
    void DotNetObject_GetErrorText(uint64_t nHandle, const QelChar** pErrorText) override;
    void DotNetObject_GetAssemblyPath(uint64_t nHandle, const QelChar** pAssemblyPath) override;
    void DotNetObject_GetClassName(uint64_t nHandle, const QelChar** pClassName) override;
    void UnLoad() override;
    // Handle arguments count only when nArgHandles is nonzero and pArgHandles is not null: 3 with
    // a null array and nReturnHandle 0 runs as a plain call. A return handle alone rules out the
    // planned way, yet the arguments are still read before the crossing.
    EnumDotNetErrorCode DotNetObject_InvokeMethodWithHandles(uint64_t nHandle, const QelChar* lpMethodName,
                                                             DotNetNS::IQelArgumentList* pInArgList,
                                                             const uint64_t* pArgHandles, uint32_t nArgHandles,
                                                             DotNetNS::IQelArgumentList** ppOutArgList,
                                                             DotNetNS::IQelValue** ppReturnValue,
                                                             uint64_t nReturnHandle) override;
    EnumDotNetErrorCode DotNetAssembly_CreateInstanceWithHandles(uint64_t nHandle, const QelChar* lpClassName,
                                                                 uint64_t nDotNetObjectHandle,
                                                                 DotNetNS::IQelArgumentList* pArgList,
                                                                 const uint64_t* pArgHandles,
                                                                 uint32_t nArgHandles) override;
    EnumDotNetErrorCode DotNetObject_GetPropertyToHandle(uint64_t nHandle, const QelChar* lpPropertyName,
                                                         uint64_t nResultHandle) override;
    EnumDotNetErrorCode DotNetObject_SetPropertyFromHandle(uint64_t nHandle, const QelChar* lpPropertyName,
                                                           uint64_t nValueHandle) override;
    EnumDotNetErrorCode DotNetObject_GetValue(uint64_t nHandle, DotNetNS::IQelValue** ppValue) override;
    void DotNetObject_Interrupt(uint64_t nHandle) override;

private:
    CDotNetFrameworkInvoker() = default;
    // Set once, inside GetInstance's initializer; later calls return the function's own static
    // instead.
    static CDotNetFrameworkInvoker* m_pDotNetInvoker;
};

}  // namespace DotNetFrameworkInvokerNS
