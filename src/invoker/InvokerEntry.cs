// The managed side of the invoker's operations. Native code enters each
// operation once, here; nothing raised below may leave: every exception ends
// as a failure code, or as no action for the operations without a result.
// Each operation holds the handles it works on for its whole length, and once
// it let go reads their Attention: when it is raised, OperationStops.Settle
// gives the operation's answer (the operation was ended by an unload or an
// interrupt, or its handle was destroyed during it).
//
// Each public static method is the managed side of one row of the native
// table of operations (src/runtime/OperationTable.h), of the row's name and
// signature; nothing else here is public.
using System;

namespace DotNetFrameworkInvokerNS
{
    public static unsafe partial class InvokerEntry
    {
        private const int Failed = (int)EnumDotNetErrorCode.DotNetFailed;
        // What an operation answers when an unload or an interrupt ended it.
        private const int InvokeFailed = (int)EnumDotNetErrorCode.DotNetInvokeFailed;
        private const int PropertyFailed = (int)EnumDotNetErrorCode.DotNetPropertyFailed;
        private const int LoadFailed = (int)EnumDotNetErrorCode.DotNetAssemblyLoadFailed;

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
        public static void Destroy(ulong nHandle, int kind)
        {
            RegisteredProxy held = null;
            try
            {
                bool gated;
                held = CRealInstanceManager.HoldForRemoval(nHandle, kind == CrossingLayout.ObjectHandle, out gated);
                if (held == null) return;
                try { CRealInstanceManager.Remove(held); }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) OperationStops.SettleThread();
            }
            catch (Exception) { Escaped(held, kind == CrossingLayout.ObjectHandle, Failed); }
        }

        public static int AssemblyLoad(ulong nHandle, IntPtr lpLibraryPath, int bIsAppdomain)
        {
            RegisteredProxy held = null;
            int code;
            try
            {
                bool gated;
                held = CRealInstanceManager.Hold(nHandle, false, out gated, bIsAppdomain != 0);
                if (held == null) return Failed;
                try
                {
                    CDotNetAssemblyReal current = (CDotNetAssemblyReal)held.Proxy;
                    CDotNetAssemblyReal proxy = InMode(held, current, bIsAppdomain, current);
                    code = proxy == null ? LoadFailed : proxy.Load(lpLibraryPath);
                }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) code = OperationStops.Settle(held, false, code, LoadFailed, IntPtr.Zero, IntPtr.Zero);
            }
            catch (Exception) { code = Escaped(held, false, LoadFailed); }
            return code;
        }

        public static int AssemblyCreateInstance(ulong nHandle, IntPtr lpClassName, ulong nDotNetObjectHandle, IntPtr pArgList,
                                                 IntPtr pScratch)
        {
            RegisteredProxy heldAssembly = null, heldObject = null;
            int code;
            try
            {
                bool gated;
                if (!CRealInstanceManager.HoldAssemblyAndObject(nHandle, nDotNetObjectHandle, out heldAssembly, out heldObject,
                                                                out gated))
                    return Failed;
                try
                {
                    CDotNetAssemblyReal assembly = (CDotNetAssemblyReal)heldAssembly.Proxy;
                    CDotNetObjectReal obj = InMode(heldObject, heldObject.ObjectProxy, assembly.GetIsUseAppDomain(), assembly);
                    code = obj == null ? Failed : assembly.CreateInstance(lpClassName, obj, pArgList, pScratch);
                }
                finally
                {
                    CRealInstanceManager.Release(heldObject, false);
                    CRealInstanceManager.Release(heldAssembly, gated);
                }
                if ((heldAssembly.Attention | heldObject.Attention) != 0) code = SettleCreation(heldAssembly, heldObject, code);
            }
            catch (Exception)
            {
                code = Escaped(heldAssembly, false, Failed);
                if (heldObject != null && heldObject.Attention != 0) code = Escaped(heldObject, true, Failed);
            }
            return code;
        }

        // An ended construction answers as a constructor that threw, with the
        // text on the assembly handle.
        private static int SettleCreation(RegisteredProxy heldAssembly, RegisteredProxy heldObject, int code)
        {
            code = OperationStops.Settle(heldAssembly, false, code, Failed, IntPtr.Zero, IntPtr.Zero);
            if (heldObject.Attention == 0) return code;
            return OperationStops.Settle(heldObject, true, code, Failed, IntPtr.Zero, IntPtr.Zero);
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
            RegisteredProxy held = null;
            try
            {
                bool gated;
                held = CRealInstanceManager.Hold(nHandle, false, out gated);
                if (held == null)
                {
                    CRealInstanceManager.WriteUnloadText(nHandle, false, pErrorText);
                    return;
                }
                try { ((CDotNetAssemblyReal)held.Proxy).GetErrorText(pErrorText); }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) OperationStops.SettleThread();
            }
            catch (Exception) { Escaped(held, false, Failed); }
        }

        // Slot 8, and slot 19 when it names no handle besides nHandle
        // (InvokerEntry.Handles.cs).
        public static int ObjectInvokeMethod(ulong nHandle, IntPtr lpMethodName, IntPtr pInArgList, IntPtr ppOutArgList, IntPtr ppReturnValue,
                                             IntPtr pScratch)
        {
            RegisteredProxy held = null;
            int code;
            try
            {
                bool gated;
                held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try
                {
                    CDotNetObjectReal proxy = held.ObjectProxy;
                    code = proxy.InvokeMethod(lpMethodName, pInArgList, ppOutArgList, ppReturnValue, pScratch);
                    // The native side runs the next call of the same plan
                    // itself; a proxy elsewhere than the root domain is
                    // never asked (FastKind).
                    if (held.FastKind == RegisteredProxy.ObjectKind)
                    {
                        held.KeepPlanned(proxy.Method);
                        *CallScratch.Held((byte*)pScratch) = held.Entry;
                    }
                }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) code = OperationStops.Settle(held, true, code, InvokeFailed, ppOutArgList, ppReturnValue);
            }
            catch (Exception) { code = Escaped(held, true, InvokeFailed, ppOutArgList, ppReturnValue); }
            return code;
        }

        // A call of slot 8 (or 19 without handles) decided before the
        // crossing: the native side holds the handle at slot, which names a
        // live object proxy of the root domain, and the call fits the plan
        // at index plan of its method member's (CMethod.PlannedAt). pBits:
        // the arguments' bits and room for the return value's. The native
        // side renews the results (PlannedRenew) only when what the call ran
        // left the handle, its proxy and the member's plans as they were;
        // else the call hands them back itself, as on the managed way.
        public static int ObjectInvokePlanned(int slot, int plan, IntPtr pBits, IntPtr ppOutArgList, IntPtr ppReturnValue)
        {
            try
            {
                RegisteredProxy held = CRealInstanceManager.AtSlot(slot);
                CDotNetObjectReal proxy = held.ObjectProxy;
                CMethod method = held.PlannedMethod;
                int code = proxy.InvokePlanned(method, plan, pBits, ppOutArgList, ppReturnValue);
                // Code the call ran that replaced the proxy or destroyed the
                // handle raised its attention (so does a stop, for which the
                // hand-back here gives the same results).
                if (code == CrossingLayout.PlannedRenew && held.Attention != 0)
                    code = proxy.FinishPlanned(method, plan, pBits, ppOutArgList, ppReturnValue);
                return code;
            }
            catch (Exception)
            {
                ThreadAborts.EndIfRequested();
                return CrossingLayout.PlannedEscaped;
            }
        }

        // The results of such a call could not be renewed (no memory): it
        // fails as the same call the managed way fails. Still held.
        public static int ObjectPlannedFault(int slot)
        {
            try { return CRealInstanceManager.AtSlot(slot).ObjectProxy.PlannedResultsFailed(); }
            catch (Exception)
            {
                ThreadAborts.EndIfRequested();
                return InvokeFailed;
            }
        }

        // Once the native side let go of such a call's handle: what every
        // operation does once it let go, when the handle's attention asks
        // for it (OperationStops.Settle), or an exception left the call
        // (code PlannedEscaped); and threads waiting for the handle woken
        // (wake nonzero). A handle gone meanwhile leaves the thread's own
        // stop to settle.
        public static int ObjectPlannedSettle(int slot, ulong nHandle, int code, int wake, IntPtr ppOutArgList,
                                              IntPtr ppReturnValue)
        {
            return SettlePlanned(slot, nHandle, code, wake, InvokeFailed, ppOutArgList, ppReturnValue);
        }

        // stopCode, ppFirstOut, ppSecondOut: as the operation's managed way
        // passes them to OperationStops.Settle.
        private static int SettlePlanned(int slot, ulong nHandle, int code, int wake, int stopCode, IntPtr ppFirstOut,
                                         IntPtr ppSecondOut)
        {
            RegisteredProxy held = null;
            try
            {
                RegisteredProxy atSlot = CRealInstanceManager.AtSlot(slot);
                if (atSlot != null && atSlot.Key == nHandle) held = atSlot;
                if (held != null && wake != 0) held.WakeWaiters();
                if (code == CrossingLayout.PlannedEscaped) return Escaped(held, true, stopCode, ppFirstOut, ppSecondOut);
                if (held == null) OperationStops.SettleThread();
                else if (held.Attention != 0)
                    code = OperationStops.Settle(held, true, code, stopCode, ppFirstOut, ppSecondOut);
            }
            catch (Exception) { code = Escaped(held, true, stopCode, ppFirstOut, ppSecondOut); }
            return code;
        }

        // pRead: the ScalarSlot the native side read pValue into before the
        // crossing; zero when the host's code threw.
        public static int ObjectSetProperty(ulong nHandle, IntPtr lpPropertyName, IntPtr pValue, IntPtr pRead)
        {
            RegisteredProxy held = null;
            int code;
            try
            {
                bool gated;
                held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { code = held.ObjectProxy.SetProperty(lpPropertyName, pValue, pRead); }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) code = OperationStops.Settle(held, true, code, PropertyFailed, IntPtr.Zero, IntPtr.Zero);
            }
            catch (Exception) { code = Escaped(held, true, PropertyFailed, IntPtr.Zero, IntPtr.Zero); }
            return code;
        }

        // pHeld: where to tell the native side of the handle's native entry
        // when its next get may be decided there (a pointer's room).
        public static int ObjectGetProperty(ulong nHandle, IntPtr lpPropertyName, IntPtr ppReturnValue, IntPtr pHeld)
        {
            RegisteredProxy held = null;
            int code;
            try
            {
                bool gated;
                held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try
                {
                    CDotNetObjectReal proxy = held.ObjectProxy;
                    code = proxy.GetProperty(lpPropertyName, ppReturnValue);
                    // As for a method call: only a proxy of the root domain.
                    if (held.FastKind == RegisteredProxy.ObjectKind)
                    {
                        held.KeepPlannedGetter(proxy.Property);
                        *(IntPtr*)pHeld = held.Entry;
                    }
                }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) code = OperationStops.Settle(held, true, code, PropertyFailed, ppReturnValue, IntPtr.Zero);
            }
            catch (Exception) { code = Escaped(held, true, PropertyFailed, ppReturnValue, IntPtr.Zero); }
            return code;
        }

        // A get of slot 9 decided before the crossing, as ObjectInvokePlanned
        // is for a method call: the handle at slot is held natively, and the
        // get names the property whose getter plan its property member
        // can run as planned (CProperty.PlannedGetterAt). pBits: room for the
        // value's bits. Code running in the getter may have changed what the
        // entry tells of (destroyed the handle, read another property
        // through it): the value is then delivered here, as the managed way
        // delivers it, and the native side renews only what it was told of.
        public static int ObjectGetPlanned(int slot, int plan, IntPtr pBits, IntPtr ppReturnValue)
        {
            try
            {
                RegisteredProxy held = CRealInstanceManager.AtSlot(slot);
                CDotNetObjectReal proxy = held.ObjectProxy;
                CProperty property = held.PlannedProperty;
                CProperty.GetterPlan getter = property == null ? null : property.PlannedGetterAt(plan);
                int code = proxy.GetPlanned(property, getter, pBits);
                if (code == CrossingLayout.PlannedRenew && !held.StillPlansGetter(property, plan, getter))
                    code = proxy.DeliverPlanned(property, getter, pBits, ppReturnValue);
                return code;
            }
            catch (Exception)
            {
                ThreadAborts.EndIfRequested();
                return CrossingLayout.PlannedEscaped;
            }
        }

        // The value of such a get could not be renewed (no memory): it fails
        // as the same get fails the managed way. Still held.
        public static int ObjectPlannedGetFault(int slot)
        {
            try { return CRealInstanceManager.AtSlot(slot).ObjectProxy.PlannedValueFailed(); }
            catch (Exception)
            {
                ThreadAborts.EndIfRequested();
                return PropertyFailed;
            }
        }

        // As ObjectPlannedSettle, for such a get.
        public static int ObjectPlannedGetSettle(int slot, ulong nHandle, int code, int wake, IntPtr ppReturnValue)
        {
            return SettlePlanned(slot, nHandle, code, wake, PropertyFailed, ppReturnValue, IntPtr.Zero);
        }

        // pRead: as for ObjectSetProperty.
        public static int ObjectSetOneDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nIndex, IntPtr pValue, IntPtr pRead)
        {
            RegisteredProxy held = null;
            int code;
            try
            {
                bool gated;
                held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { code = held.ObjectProxy.SetOneDimensionalArrayProperty(lpPropertyName, nIndex, pValue, pRead); }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) code = OperationStops.Settle(held, true, code, PropertyFailed, IntPtr.Zero, IntPtr.Zero);
            }
            catch (Exception) { code = Escaped(held, true, PropertyFailed, IntPtr.Zero, IntPtr.Zero); }
            return code;
        }

        public static int ObjectGetOneDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nIndex, IntPtr ppReturnValue)
        {
            RegisteredProxy held = null;
            int code;
            try
            {
                bool gated;
                held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { code = held.ObjectProxy.GetOneDimensionalArrayProperty(lpPropertyName, nIndex, ppReturnValue); }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) code = OperationStops.Settle(held, true, code, PropertyFailed, ppReturnValue, IntPtr.Zero);
            }
            catch (Exception) { code = Escaped(held, true, PropertyFailed, ppReturnValue, IntPtr.Zero); }
            return code;
        }

        public static int ObjectSetTwoDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr pValue,
                                                               IntPtr pRead)
        {
            RegisteredProxy held = null;
            int code;
            try
            {
                bool gated;
                held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { code = held.ObjectProxy.SetTwoDimensionalArrayProperty(lpPropertyName, nFirstIndex, nSecondIndex, pValue, pRead); }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) code = OperationStops.Settle(held, true, code, PropertyFailed, IntPtr.Zero, IntPtr.Zero);
            }
            catch (Exception) { code = Escaped(held, true, PropertyFailed, IntPtr.Zero, IntPtr.Zero); }
            return code;
        }

        public static int ObjectGetTwoDimensionalArrayProperty(ulong nHandle, IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr ppReturnValue)
        {
            RegisteredProxy held = null;
            int code;
            try
            {
                bool gated;
                held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { code = held.ObjectProxy.GetTwoDimensionalArrayProperty(lpPropertyName, nFirstIndex, nSecondIndex, ppReturnValue); }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) code = OperationStops.Settle(held, true, code, PropertyFailed, ppReturnValue, IntPtr.Zero);
            }
            catch (Exception) { code = Escaped(held, true, PropertyFailed, ppReturnValue, IntPtr.Zero); }
            return code;
        }

        // which: CrossingLayout.ErrorText, AssemblyPathText or ClassNameText.
        public static void ObjectGetText(ulong nHandle, int which, IntPtr ppText)
        {
            RegisteredProxy held = null;
            try
            {
                bool gated;
                held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null)
                {
                    if (which == CrossingLayout.ErrorText) CRealInstanceManager.WriteUnloadText(nHandle, true, ppText);
                    return;
                }
                try
                {
                    CDotNetObjectReal proxy = held.ObjectProxy;
                    if (which == CrossingLayout.ErrorText) proxy.GetErrorText(ppText);
                    else if (which == CrossingLayout.AssemblyPathText) proxy.GetAssemblyPath(ppText);
                    else proxy.GetClassName(ppText);
                }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) OperationStops.SettleThread();
            }
            catch (Exception) { Escaped(held, true, Failed); }
        }

        public static void UnLoad()
        {
            try
            {
                CAppDomainContext.GetInstance().UnLoad();
                OperationStops.SettleThread();
            }
            catch (Exception) { Escaped(null, false, Failed); }
        }

        // Ends the operation that another thread runs on the object handle, as
        // soon as the runtime lets it: it answers -10 (-13 for a property
        // operation) with the text "The call was interrupted.", its thread
        // calls on, and the handle stays usable. Never waits for the handle;
        // with nothing running on it, or from inside the call running on it,
        // does nothing. A call blocked in native code ends when it returns to
        // managed code.
        public static void ObjectInterrupt(ulong nHandle)
        {
            try { CRealInstanceManager.Interrupt(nHandle); }
            catch (Exception) { Escaped(null, true, Failed); }
        }

        // An exception that left an operation's own handling (an abort,
        // mostly, that landed outside the proxy's catch): reset, and the
        // operation's answer as Settle gives it.
        private static int Escaped(RegisteredProxy held, bool isObject, int stopCode, IntPtr ppFirstOut = default(IntPtr),
                                   IntPtr ppSecondOut = default(IntPtr))
        {
            ThreadAborts.EndIfRequested();
            try
            {
                if (held != null && held.Attention != 0)
                    return OperationStops.Settle(held, isObject, Failed, stopCode, ppFirstOut, ppSecondOut, true);
                OperationStops.SettleThread();
            }
            catch (Exception) { ThreadAborts.EndIfRequested(); }
            return Failed;
        }
    }
}
