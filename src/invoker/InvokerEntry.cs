// The managed side of the invoker's operations. Native code enters each
// operation once, here; nothing raised below may leave: every exception ends
// as a failure code, or as no action for the operations without a result.
using System;

namespace DotNetFrameworkInvokerNS
{
    public static class InvokerEntry
    {
        private const int Failed = (int)EnumDotNetErrorCode.DotNetFailed;

        private static CDotNetAssemblyReal AssemblyOf(ulong nHandle)
        {
            return CRealInstanceManager.Get(nHandle) as CDotNetAssemblyReal;
        }

        private static CDotNetObjectReal ObjectOf(ulong nHandle)
        {
            return CRealInstanceManager.GetObject(nHandle);
        }

        public static ulong AssemblyCreate()
        {
            try { return CRealInstanceManager.Add(new CDotNetAssemblyReal()); }
            catch (Exception) { ThreadAborts.EndIfRequested(); return 0; }
        }

        public static ulong ObjectCreate()
        {
            try { return CRealInstanceManager.Add(new CDotNetObjectReal()); }
            catch (Exception) { ThreadAborts.EndIfRequested(); return 0; }
        }

        // Either kind: a handle names one proxy, whichever kind it is.
        public static void Destroy(ulong nHandle, int isObject)
        {
            try
            {
                object proxy = CRealInstanceManager.Get(nHandle);
                bool matches = isObject != 0 ? proxy is CDotNetObjectReal : proxy is CDotNetAssemblyReal;
                if (matches) CRealInstanceManager.Remove(nHandle);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); }
        }

        public static int AssemblyLoad(ulong nHandle, IntPtr lpLibraryPath, int bIsAppdomain)
        {
            try
            {
                CDotNetAssemblyReal proxy = AssemblyOf(nHandle);
                if (proxy == null) return Failed;
                if (proxy.GetIsUseAppDomain() != bIsAppdomain)
                {
                    CDotNetAssemblyReal replacement;
                    try
                    {
                        replacement = CAppDomainContext.GetInstance().CreateInstanceAndUnwrap<CDotNetAssemblyReal>(bIsAppdomain);
                    }
                    catch (IsolatedDomainException e)
                    {
                        proxy.RecordFailure(e.Message);
                        return (int)EnumDotNetErrorCode.DotNetAssemblyLoadFailed;
                    }
                    replacement.SetIsUseAppDomain(bIsAppdomain);
                    CRealInstanceManager.Set(nHandle, replacement);
                    proxy = replacement;
                }
                return proxy.Load(lpLibraryPath);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int AssemblyCreateInstance(ulong nHandle, IntPtr lpClassName, ulong nDotNetObjectHandle, IntPtr pArgList)
        {
            try
            {
                CDotNetAssemblyReal assembly = AssemblyOf(nHandle);
                CDotNetObjectReal obj = ObjectOf(nDotNetObjectHandle);
                if (assembly == null || obj == null) return Failed;
                int mode = assembly.GetIsUseAppDomain();
                if (obj.GetIsUseAppDomain() != mode)
                {
                    CDotNetObjectReal replacement;
                    try
                    {
                        replacement = CAppDomainContext.GetInstance().CreateInstanceAndUnwrap<CDotNetObjectReal>(mode);
                    }
                    catch (IsolatedDomainException e)
                    {
                        assembly.RecordFailure(e.Message);
                        return Failed;
                    }
                    replacement.SetIsUseAppDomain(mode);
                    CRealInstanceManager.Set(nDotNetObjectHandle, replacement);
                    obj = replacement;
                }
                return assembly.CreateInstance(lpClassName, obj, pArgList);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static void AssemblyGetErrorText(ulong nHandle, IntPtr pErrorText)
        {
            try
            {
                CDotNetAssemblyReal proxy = AssemblyOf(nHandle);
                if (proxy != null) proxy.GetErrorText(pErrorText);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); }
        }

        public static int ObjectInvokeMethod(ulong nHandle, IntPtr lpMethodName, IntPtr pInArgList, IntPtr ppOutArgList, IntPtr ppReturnValue,
                                             IntPtr pScratch)
        {
            try
            {
                CDotNetObjectReal proxy = CRealInstanceManager.GetObject(nHandle);
                if (proxy == null) return Failed;
                return proxy.InvokeMethod(lpMethodName, pInArgList, ppOutArgList, ppReturnValue, pScratch);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectSetProperty(ulong nHandle, IntPtr lpPropertyName, IntPtr pValue)
        {
            try
            {
                CDotNetObjectReal proxy = ObjectOf(nHandle);
                return proxy == null ? Failed : proxy.SetProperty(lpPropertyName, pValue);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectGetProperty(ulong nHandle, IntPtr lpPropertyName, IntPtr ppReturnValue)
        {
            try
            {
                CDotNetObjectReal proxy = ObjectOf(nHandle);
                return proxy == null ? Failed : proxy.GetProperty(lpPropertyName, ppReturnValue);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectSetOneDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nIndex, IntPtr pValue)
        {
            try
            {
                CDotNetObjectReal proxy = ObjectOf(nHandle);
                return proxy == null ? Failed : proxy.SetOneDimensionalArrayProperty(lpPropertyName, nIndex, pValue);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectGetOneDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nIndex, IntPtr ppReturnValue)
        {
            try
            {
                CDotNetObjectReal proxy = ObjectOf(nHandle);
                return proxy == null ? Failed : proxy.GetOneDimensionalArrayProperty(lpPropertyName, nIndex, ppReturnValue);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectSetTwoDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr pValue)
        {
            try
            {
                CDotNetObjectReal proxy = ObjectOf(nHandle);
                return proxy == null ? Failed
                    : proxy.SetTwoDimensionalArrayProperty(lpPropertyName, nFirstIndex, nSecondIndex, pValue);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectGetTwoDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr ppReturnValue)
        {
            try
            {
                CDotNetObjectReal proxy = ObjectOf(nHandle);
                return proxy == null ? Failed
                    : proxy.GetTwoDimensionalArrayProperty(lpPropertyName, nFirstIndex, nSecondIndex, ppReturnValue);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        // which: 0 error text, 1 assembly path, 2 class name.
        public static void ObjectGetText(ulong nHandle, int which, IntPtr ppText)
        {
            try
            {
                CDotNetObjectReal proxy = ObjectOf(nHandle);
                if (proxy == null) return;
                if (which == 0) proxy.GetErrorText(ppText);
                else if (which == 1) proxy.GetAssemblyPath(ppText);
                else proxy.GetClassName(ppText);
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); }
        }

        public static void UnLoad()
        {
            try { CAppDomainContext.GetInstance().UnLoad(); }
            catch (Exception) { ThreadAborts.EndIfRequested(); }
        }
    }
}
