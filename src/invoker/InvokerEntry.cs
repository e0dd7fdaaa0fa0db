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
                HeldProxy held = CRealInstanceManager.Hold(nHandle, isObject != 0);
                if (!held.Found) return;
                try { CRealInstanceManager.Remove(held); }
                finally { held.Release(); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); }
        }

        public static int AssemblyLoad(ulong nHandle, IntPtr lpLibraryPath, int bIsAppdomain)
        {
            try
            {
                HeldProxy held = CRealInstanceManager.Hold(nHandle, false, bIsAppdomain != 0);
                if (!held.Found) return Failed;
                try
                {
                    CDotNetAssemblyReal proxy = (CDotNetAssemblyReal)held.Entry.Proxy;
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
                        CRealInstanceManager.Set(held, replacement);
                        proxy = replacement;
                    }
                    return proxy.Load(lpLibraryPath);
                }
                finally { held.Release(); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int AssemblyCreateInstance(ulong nHandle, IntPtr lpClassName, ulong nDotNetObjectHandle, IntPtr pArgList)
        {
            try
            {
                HeldProxy heldAssembly, heldObject;
                if (!CRealInstanceManager.HoldAssemblyAndObject(nHandle, nDotNetObjectHandle, out heldAssembly, out heldObject))
                    return Failed;
                try
                {
                    CDotNetAssemblyReal assembly = (CDotNetAssemblyReal)heldAssembly.Entry.Proxy;
                    CDotNetObjectReal obj = heldObject.Entry.ObjectProxy;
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
                        CRealInstanceManager.Set(heldObject, replacement);
                        obj = replacement;
                    }
                    return assembly.CreateInstance(lpClassName, obj, pArgList);
                }
                finally
                {
                    heldObject.Release();
                    heldAssembly.Release();
                }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static void AssemblyGetErrorText(ulong nHandle, IntPtr pErrorText)
        {
            try
            {
                HeldProxy held = CRealInstanceManager.Hold(nHandle, false);
                if (!held.Found) return;
                try { ((CDotNetAssemblyReal)held.Entry.Proxy).GetErrorText(pErrorText); }
                finally { held.Release(); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); }
        }

        public static int ObjectInvokeMethod(ulong nHandle, IntPtr lpMethodName, IntPtr pInArgList, IntPtr ppOutArgList, IntPtr ppReturnValue,
                                             IntPtr pScratch)
        {
            try
            {
                HeldProxy held = CRealInstanceManager.Hold(nHandle, true);
                if (!held.Found) return Failed;
                try { return held.Entry.ObjectProxy.InvokeMethod(lpMethodName, pInArgList, ppOutArgList, ppReturnValue, pScratch); }
                finally { held.Release(); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectSetProperty(ulong nHandle, IntPtr lpPropertyName, IntPtr pValue)
        {
            try
            {
                HeldProxy held = CRealInstanceManager.Hold(nHandle, true);
                if (!held.Found) return Failed;
                try { return held.Entry.ObjectProxy.SetProperty(lpPropertyName, pValue); }
                finally { held.Release(); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectGetProperty(ulong nHandle, IntPtr lpPropertyName, IntPtr ppReturnValue)
        {
            try
            {
                HeldProxy held = CRealInstanceManager.Hold(nHandle, true);
                if (!held.Found) return Failed;
                try { return held.Entry.ObjectProxy.GetProperty(lpPropertyName, ppReturnValue); }
                finally { held.Release(); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectSetOneDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nIndex, IntPtr pValue)
        {
            try
            {
                HeldProxy held = CRealInstanceManager.Hold(nHandle, true);
                if (!held.Found) return Failed;
                try { return held.Entry.ObjectProxy.SetOneDimensionalArrayProperty(lpPropertyName, nIndex, pValue); }
                finally { held.Release(); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectGetOneDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nIndex, IntPtr ppReturnValue)
        {
            try
            {
                HeldProxy held = CRealInstanceManager.Hold(nHandle, true);
                if (!held.Found) return Failed;
                try { return held.Entry.ObjectProxy.GetOneDimensionalArrayProperty(lpPropertyName, nIndex, ppReturnValue); }
                finally { held.Release(); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectSetTwoDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr pValue)
        {
            try
            {
                HeldProxy held = CRealInstanceManager.Hold(nHandle, true);
                if (!held.Found) return Failed;
                try { return held.Entry.ObjectProxy.SetTwoDimensionalArrayProperty(lpPropertyName, nFirstIndex, nSecondIndex, pValue); }
                finally { held.Release(); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        public static int ObjectGetTwoDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr ppReturnValue)
        {
            try
            {
                HeldProxy held = CRealInstanceManager.Hold(nHandle, true);
                if (!held.Found) return Failed;
                try { return held.Entry.ObjectProxy.GetTwoDimensionalArrayProperty(lpPropertyName, nFirstIndex, nSecondIndex, ppReturnValue); }
                finally { held.Release(); }
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); return Failed; }
        }

        // which: 0 error text, 1 assembly path, 2 class name.
        public static void ObjectGetText(ulong nHandle, int which, IntPtr ppText)
        {
            try
            {
                HeldProxy held = CRealInstanceManager.Hold(nHandle, true);
                if (!held.Found) return;
                try
                {
                    CDotNetObjectReal proxy = held.Entry.ObjectProxy;
                    if (which == 0) proxy.GetErrorText(ppText);
                    else if (which == 1) proxy.GetAssemblyPath(ppText);
                    else proxy.GetClassName(ppText);
                }
                finally { held.Release(); }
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
