// The operations that take .NET objects from object handles and put results
// onto them. Each holds every handle it names for its whole length
// (CRealInstanceManager.HoldObjects). A handle the operation works on that is
// unknown answers DotNetFailed as everywhere; any other handle it names that
// is unknown, or an assembly handle, answers the operation's failure code
// with a text on the first handle naming the bad one. A handle that receives
// a result is moved into the domain of the proxy that makes the result, as
// slot 4 moves an object handle into its assembly's domain.
using System;

namespace DotNetFrameworkInvokerNS
{
    public static partial class InvokerEntry
    {

        private static readonly ulong[] s_noKeys = new ulong[0];
        private static readonly CDotNetObjectReal[] s_noProxies = new CDotNetObjectReal[0];

        private static unsafe ulong[] KeysOf(IntPtr pArgHandles, uint nArgHandles)
        {
            if ((void*)pArgHandles == null || nArgHandles == 0) return s_noKeys;
            ulong* keys = (ulong*)pArgHandles;
            ulong[] copy = new ulong[nArgHandles];
            for (uint i = 0; i < nArgHandles; i++) copy[i] = keys[i];
            return copy;
        }

        private static ulong[] With(ulong[] keys, params ulong[] more)
        {
            ulong[] all = new ulong[keys.Length + more.Length];
            Array.Copy(keys, all, keys.Length);
            Array.Copy(more, 0, all, keys.Length, more.Length);
            return all;
        }

        // What is wrong with a handle the operation names besides its own.
        private static string BadHandleText(ulong missing, ulong[] argKeys, ulong resultKey, string resultRole)
        {
            string what = CRealInstanceManager.IsAssemblyHandle(missing) ? " is an assembly handle, not an object handle"
                                                                          : " names no object handle";
            for (int i = 0; i < argKeys.Length; i++)
                if (argKeys[i] == missing) return HandleCall.ArgumentName(i, missing) + what;
            return "The " + resultRole + " handle " + missing + what;
        }

        // Records the text on nHandle and answers code; DotNetFailed when
        // nHandle itself names no object handle.
        private static int FailOn(ulong nHandle, string text, int code)
        {
            bool gated;
            RegisteredProxy held = CRealInstanceManager.Hold(nHandle, true, out gated);
            if (held == null) return Failed;
            try { held.ObjectProxy.RecordFailure(text); }
            finally { CRealInstanceManager.Release(held, gated); }
            // A brief hold that no stop is meant for.
            if (held.Attention != 0) OperationStops.SettleThread();
            return code;
        }

        // The handles of keys held, with nHandle's; null when one is missing,
        // after failing the operation (code, set in failure).
        private static HeldHandles HoldFor(ulong nHandle, ulong[] keys, ulong[] argKeys, ulong resultKey, string resultRole,
                                           int failureCode, bool gate, out int failure)
        {
            ulong missing;
            HeldHandles held = CRealInstanceManager.HoldObjects(keys, gate, out missing);
            failure = 0;
            if (held != null) return held;
            failure = missing == nHandle
                ? Failed
                : FailOn(nHandle, BadHandleText(missing, argKeys, resultKey, resultRole), failureCode);
            return null;
        }

        // The result handle's proxy in the domain mode of source: the one it
        // has, or a new one that replaces it. Null when that needs the domain
        // gate, which is not held (the caller holds again with it), or when the
        // proxy cannot be had (the text then is on source).
        private static CDotNetObjectReal ResultProxyFor(HeldHandles held, ulong resultKey, CDotNetObjectReal source,
                                                       out bool needsGate)
        {
            needsGate = false;
            RegisteredProxy result = held.Of(resultKey);
            int mode = source.GetIsUseAppDomain();
            CDotNetObjectReal proxy = result.ObjectProxy;
            if (proxy.GetIsUseAppDomain() == mode) return proxy;
            if (!held.Gated)
            {
                needsGate = true;
                return null;
            }
            return InMode(result, proxy, mode, source);
        }

        private static CDotNetObjectReal[] ProxiesOf(HeldHandles held, ulong[] argKeys)
        {
            if (argKeys.Length == 0) return s_noProxies;
            CDotNetObjectReal[] proxies = new CDotNetObjectReal[argKeys.Length];
            for (int i = 0; i < argKeys.Length; i++) proxies[i] = held.ProxyOf(argKeys[i]);
            return proxies;
        }

        // After an operation on several handles let go of them: what a stop
        // (an unload, an interrupt) or a destroy during the operation leaves
        // to do, as OperationStops.Settle does it for one handle; the answer
        // as it gives it for the operation's own handle.
        private static int Settled(RegisteredProxy own, RegisteredProxy other, HeldHandles held, bool isObject, int code,
                                   int stopCode, IntPtr ppFirstOut, IntPtr ppSecondOut)
        {
            bool attention = own.Attention != 0 || (other != null && other.Attention != 0) || (held != null && held.AnyAttention);
            if (!attention) return code;
            if (other != null && !ReferenceEquals(other, own)) CRealInstanceManager.FinishRemovalOnceFree(other);
            if (held != null) held.FinishRemovals(own);
            return OperationStops.Settle(own, isObject, code, stopCode, ppFirstOut, ppSecondOut);
        }

        // Slot 19 naming handles besides nHandle; without them it is slot 8's
        // entry, which the native side calls for such a call directly.
        public static unsafe int ObjectInvokeMethodWithHandles(ulong nHandle, IntPtr lpMethodName, IntPtr pInArgList,
                                                               IntPtr ppOutArgList, IntPtr ppReturnValue, IntPtr pScratch,
                                                               IntPtr pArgHandles, uint nArgHandles, ulong nReturnHandle)
        {
            if (nReturnHandle == 0 && (nArgHandles == 0 || (void*)pArgHandles == null))
                return ObjectInvokeMethod(nHandle, lpMethodName, pInArgList, ppOutArgList, ppReturnValue, pScratch);
            RegisteredProxy own = null;
            HeldHandles held = null;
            int code;
            try
            {
                ulong[] argKeys = KeysOf(pArgHandles, nArgHandles);
                RegisteredProxy heldResult;
                // Mostly: a result handle alone, both handles free and in the
                // current domain (so in one mode), held as Hold holds a handle.
                if (argKeys.Length == 0 && CRealInstanceManager.TryHoldPair(nHandle, nReturnHandle, out own, out heldResult))
                {
                    try
                    {
                        code = own.ObjectProxy.InvokeMethodWithHandles(lpMethodName, pInArgList, ppOutArgList, ppReturnValue,
                                                                      pScratch, s_noProxies, s_noKeys, heldResult.ObjectProxy);
                    }
                    finally { CRealInstanceManager.ReleasePair(own, heldResult); }
                    return Settled(own, heldResult, null, true, code, InvokeFailed, ppOutArgList, ppReturnValue);
                }
                ulong[] keys = With(argKeys, nHandle, nReturnHandle);
                bool gate = false;
                for (;;)
                {
                    int failure;
                    held = HoldFor(nHandle, keys, argKeys, nReturnHandle, "result", InvokeFailed, gate, out failure);
                    if (held == null) return failure;
                    own = held.Of(nHandle);
                    bool again = false;
                    try
                    {
                        CDotNetObjectReal source = own.ObjectProxy;
                        CDotNetObjectReal result = null;
                        code = InvokeFailed;
                        if (nReturnHandle != 0) result = ResultProxyFor(held, nReturnHandle, source, out again);
                        if (!again && (nReturnHandle == 0 || result != null))
                            code = source.InvokeMethodWithHandles(lpMethodName, pInArgList, ppOutArgList, ppReturnValue, pScratch,
                                                                  ProxiesOf(held, argKeys), argKeys, result);
                    }
                    finally { held.Release(); }
                    if (again)
                    {
                        gate = true;
                        continue;
                    }
                    return Settled(own, null, held, true, code, InvokeFailed, ppOutArgList, ppReturnValue);
                }
            }
            catch (Exception)
            {
                if (held != null) held.FinishRemovals(own);
                return Escaped(own, true, InvokeFailed, ppOutArgList, ppReturnValue);
            }
        }

        // Slot 20 naming handle arguments; without them it is slot 4's entry.
        // The gate is held throughout, as the object handle may be moved into
        // the isolated domain, and taken before the assembly handle, whose
        // lock comes before the objects'.
        public static unsafe int AssemblyCreateInstanceWithHandles(ulong nHandle, IntPtr lpClassName, ulong nDotNetObjectHandle,
                                                                   IntPtr pArgList, IntPtr pScratch, IntPtr pArgHandles,
                                                                   uint nArgHandles)
        {
            if (nArgHandles == 0 || (void*)pArgHandles == null)
                return AssemblyCreateInstance(nHandle, lpClassName, nDotNetObjectHandle, pArgList, pScratch);
            RegisteredProxy heldAssembly = null;
            HeldHandles held = null;
            int code;
            try
            {
                bool gated;
                heldAssembly = CRealInstanceManager.Hold(nHandle, false, out gated, true);
                if (heldAssembly == null) return Failed;
                try
                {
                    CDotNetAssemblyReal assembly = (CDotNetAssemblyReal)heldAssembly.Proxy;
                    ulong[] argKeys = KeysOf(pArgHandles, nArgHandles);
                    ulong missing;
                    held = CRealInstanceManager.HoldObjects(With(argKeys, nDotNetObjectHandle), true, out missing);
                    if (held == null)
                    {
                        // The object handle itself answers as in slot 4, whichever handle was found bad first.
                        if (!CRealInstanceManager.IsLiveObjectHandle(nDotNetObjectHandle))
                        {
                            code = Failed;
                        }
                        else
                        {
                            assembly.RecordFailure(BadHandleText(missing, argKeys, nDotNetObjectHandle, "object"));
                            code = InvokeFailed;
                        }
                    }
                    else
                    {
                        try
                        {
                            RegisteredProxy heldObject = held.Of(nDotNetObjectHandle);
                            CDotNetObjectReal[] proxies = ProxiesOf(held, argKeys);
                            CDotNetObjectReal obj = InMode(heldObject, heldObject.ObjectProxy, assembly.GetIsUseAppDomain(), assembly);
                            code = obj == null ? Failed
                                               : assembly.CreateInstanceWithHandles(lpClassName, obj, pArgList, IntPtr.Zero, proxies, argKeys);
                        }
                        finally { held.Release(); }
                    }
                }
                finally { CRealInstanceManager.Release(heldAssembly, gated); }
                // A stop of the construction ends it as one of slot 4 ends.
                if (heldAssembly.Attention == 0 && (held == null || !held.AnyAttention)) return code;
                RegisteredProxy made = held == null ? null : held.Of(nDotNetObjectHandle);
                if (held != null) held.FinishRemovals(made);
                return made != null ? SettleCreation(heldAssembly, made, code)
                                          : OperationStops.Settle(heldAssembly, false, code, Failed, IntPtr.Zero, IntPtr.Zero);
            }
            catch (Exception)
            {
                if (held != null) held.FinishRemovals(null);
                return Escaped(heldAssembly, false, Failed);
            }
        }

        // Slot 21.
        public static int ObjectGetPropertyToHandle(ulong nHandle, IntPtr lpPropertyName, ulong nResultHandle)
        {
            RegisteredProxy own = null;
            HeldHandles held = null;
            int code;
            try
            {
                if (nResultHandle == 0) return FailOn(nHandle, "No result handle was given (handle 0)", PropertyFailed);
                RegisteredProxy heldResult;
                if (CRealInstanceManager.TryHoldPair(nHandle, nResultHandle, out own, out heldResult))
                {
                    try { code = own.ObjectProxy.GetPropertyToHandle(lpPropertyName, heldResult.ObjectProxy); }
                    finally { CRealInstanceManager.ReleasePair(own, heldResult); }
                    return Settled(own, heldResult, null, true, code, PropertyFailed, IntPtr.Zero, IntPtr.Zero);
                }
                ulong[] keys = { nHandle, nResultHandle };
                bool gate = false;
                for (;;)
                {
                    int failure;
                    held = HoldFor(nHandle, keys, s_noKeys, nResultHandle, "result", PropertyFailed, gate, out failure);
                    if (held == null) return failure;
                    own = held.Of(nHandle);
                    bool again = false;
                    try
                    {
                        CDotNetObjectReal source = own.ObjectProxy;
                        CDotNetObjectReal result = ResultProxyFor(held, nResultHandle, source, out again);
                        code = again || result == null ? PropertyFailed : source.GetPropertyToHandle(lpPropertyName, result);
                    }
                    finally { held.Release(); }
                    if (again)
                    {
                        gate = true;
                        continue;
                    }
                    return Settled(own, null, held, true, code, PropertyFailed, IntPtr.Zero, IntPtr.Zero);
                }
            }
            catch (Exception)
            {
                if (held != null) held.FinishRemovals(own);
                return Escaped(own, true, PropertyFailed);
            }
        }

        // Slot 22.
        public static int ObjectSetPropertyFromHandle(ulong nHandle, IntPtr lpPropertyName, ulong nValueHandle)
        {
            RegisteredProxy own = null;
            HeldHandles held = null;
            int code;
            try
            {
                if (nValueHandle == 0) return FailOn(nHandle, "No value handle was given (handle 0)", PropertyFailed);
                int failure;
                held = HoldFor(nHandle, new[] { nHandle, nValueHandle }, s_noKeys, nValueHandle, "value", PropertyFailed, false,
                               out failure);
                if (held == null) return failure;
                own = held.Of(nHandle);
                try { code = own.ObjectProxy.SetPropertyFromHandle(lpPropertyName, held.ProxyOf(nValueHandle), nValueHandle); }
                finally { held.Release(); }
                return Settled(own, null, held, true, code, PropertyFailed, IntPtr.Zero, IntPtr.Zero);
            }
            catch (Exception)
            {
                if (held != null) held.FinishRemovals(own);
                return Escaped(own, true, PropertyFailed);
            }
        }

        // Slot 23.
        public static int ObjectGetValue(ulong nHandle, IntPtr ppValue)
        {
            RegisteredProxy held = null;
            int code;
            try
            {
                bool gated;
                held = CRealInstanceManager.Hold(nHandle, true, out gated);
                if (held == null) return Failed;
                try { code = held.ObjectProxy.GetValue(ppValue); }
                finally { CRealInstanceManager.Release(held, gated); }
                if (held.Attention != 0) code = OperationStops.Settle(held, true, code, PropertyFailed, ppValue, IntPtr.Zero);
            }
            catch (Exception) { code = Escaped(held, true, PropertyFailed, ppValue); }
            return code;
        }
    }
}
