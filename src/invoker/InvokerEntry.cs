// The managed side of the invoker's operations. Native code enters each
// operation once, here; nothing raised below may leave: every exception ends
// as a failure code, or as no action for the operations without a result.
// Each operation holds the handles it works on for its whole length.
using System;

namespace DotNetFrameworkInvokerNS
{
    public static class InvokerEntry
    {
        private const int Failed = (int)EnumDotNetErrorCode.DotNetFailed;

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

        // A handle of the other kind is left as it is.
        public static void Destroy(ulong nHandle, int isObject)
        {
            try
            {
                bool gated;
                RegisteredProxy held = CRealInstanceManager.HoldForRemoval(nHandle, isObject != 0, out gated);
                if (held == null) return;
                try { CRealInstanceManager.Remove(held); }
                finally { CRealInstanceManager.Release(held, gated); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); }
        }

        public static int AssemblyLoad(ulong nHandle, IntPtr lpLibraryPath, int bIsAppdomain)
        {
            try
            {
                bool gated;
                RegisteredProxy held = CRealInstanceManager.Hold(nHandle, false, out gated, bIsAppdomain != 0);
                if (held == null) return Failed;
                try
                {
                    CDotNetAssemblyReal current = (CDotNetAssemblyReal)held.Proxy;
                    CDotNetAssemblyReal proxy = InMode(held, current, bIsAppdomain, current);
                    if (proxy == null) return (int)EnumDotNetErrorCode.DotNetAssemblyLoadFailed;
                    return proxy.Load(lpLibraryPath);
                }
                finally { CRealInstanceManager.Release(held, gated); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int AssemblyCreateInstance(ulong nHandle, IntPtr lpClassName, ulong nDotNetObjectHandle, IntPtr pArgList,
                                                 IntPtr pScratch)
        {
            try
            {
                RegisteredProxy heldAssembly, heldObject;
                bool gated;
                if (!CRealInstanceManager.HoldAssemblyAndObject(nHandle, nDotNetObjectHandle, out heldAssembly, out heldObject,
                                                                out gated))
                    return Failed;
                try
                {
                    CDotNetAssemblyReal assembly = (CDotNetAssemblyReal)heldAssembly.Proxy;
                    CDotNetObjectReal obj = InMode(heldObject, heldObject.ObjectProxy, assembly.GetIsUseAppDomain(), assembly);
                    if (obj == null) return Failed;
                    return assembly.CreateInstance(lpClassName, obj, pArgList, pScratch);
                }
                finally
                {
                    CRealInstanceManager.Release(heldObject, false);
                    CRealInstanceManager.Release(heldAssembly, gated);
                }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        // The held handle's proxy in the domain mode asked for: the one it has,
        // or a new one in that mode that replaces it. Null when the isolated
        // domain or the proxy in it cannot be had; failedOn then keeps why.
        private static T InMode<T>(RegisteredProxy held, T proxy, int mode, CProxyBase failedOn) where T : CProxyBase, new()
        {
            if (proxy.GetIsUseAppDomain() == mode) return proxy;
            T replacement;
            try
            {
                replacement = CAppDomainContext.GetInstance().CreateInstanceAndUnwrap<T>(mode);
            }
            catch (IsolatedDomainException e)
            {
                failedOn.RecordFailure(e.Message);
                return null;
            }
            replacement.SetIsUseAppDomain(mode);
            CRealInstanceManager.Set(held, replacement);
            return replacement;
        }

        public static void AssemblyGetErrorText(ulong nHandle, IntPtr pErrorText)
        {
            try
            {
                bool gated;
                RegisteredProxy held = CRealInstanceManager.Hold(nHandle, false, out gated);
                if (held == null) return;
                try { ((CDotNetAssemblyReal)held.Proxy).GetErrorText(pErrorText); }
                finally { CRealInstanceManager.Release(held, gated); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); }
        }

        public static int ObjectInvokeMethod(ulong nHandle, IntPtr lpMethodName, IntPtr pInArgList, IntPtr ppOutArgList, IntPtr ppReturnValue,
                                             IntPtr pScratch)
        {
            try
            {
                bool gated;
                RegisteredProxy held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { return held.ObjectProxy.InvokeMethod(lpMethodName, pInArgList, ppOutArgList, ppReturnValue, pScratch); }
                finally { CRealInstanceManager.Release(held, gated); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectSetProperty(ulong nHandle, IntPtr lpPropertyName, IntPtr pValue)
        {
            try
            {
                bool gated;
                RegisteredProxy held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { return held.ObjectProxy.SetProperty(lpPropertyName, pValue); }
                finally { CRealInstanceManager.Release(held, gated); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectGetProperty(ulong nHandle, IntPtr lpPropertyName, IntPtr ppReturnValue)
        {
            try
            {
                bool gated;
                RegisteredProxy held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { return held.ObjectProxy.GetProperty(lpPropertyName, ppReturnValue); }
                finally { CRealInstanceManager.Release(held, gated); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectSetOneDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nIndex, IntPtr pValue)
        {
            try
            {
                bool gated;
                RegisteredProxy held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { return held.ObjectProxy.SetOneDimensionalArrayProperty(lpPropertyName, nIndex, pValue); }
                finally { CRealInstanceManager.Release(held, gated); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectGetOneDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nIndex, IntPtr ppReturnValue)
        {
            try
            {
                bool gated;
                RegisteredProxy held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { return held.ObjectProxy.GetOneDimensionalArrayProperty(lpPropertyName, nIndex, ppReturnValue); }
                finally { CRealInstanceManager.Release(held, gated); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectSetTwoDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr pValue)
        {
            try
            {
                bool gated;
                RegisteredProxy held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { return held.ObjectProxy.SetTwoDimensionalArrayProperty(lpPropertyName, nFirstIndex, nSecondIndex, pValue); }
                finally { CRealInstanceManager.Release(held, gated); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectGetTwoDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr ppReturnValue)
        {
            try
            {
                bool gated;
                RegisteredProxy held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { return held.ObjectProxy.GetTwoDimensionalArrayProperty(lpPropertyName, nFirstIndex, nSecondIndex, ppReturnValue); }
                finally { CRealInstanceManager.Release(held, gated); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        // which: 0 error text, 1 assembly path, 2 class name.
        public static void ObjectGetText(ulong nHandle, int which, IntPtr ppText)
        {
            try
            {
                bool gated;
                RegisteredProxy held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return;
                try
                {
                    CDotNetObjectReal proxy = held.ObjectProxy;
                    if (which == 0) proxy.GetErrorText(ppText);
                    else if (which == 1) proxy.GetAssemblyPath(ppText);
                    else proxy.GetClassName(ppText);
                }
                finally { CRealInstanceManager.Release(held, gated); }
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
