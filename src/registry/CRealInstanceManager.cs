// Maps host handles to live proxies. Assembly and object proxies share one map
// and one key sequence.
//
// Host threads may call at the same moment. The map is guarded by its own
// lock, held only to add, find or remove; every operation on a handle holds
// the handle's lock for its whole length (Hold), so that the operations on one
// handle run one after another while those on different handles run side by
// side. A proxy living in the isolated domain is also held under the domain
// gate, which an unload waits for.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Runtime.Remoting;
using System.Threading;

namespace DotNetFrameworkInvokerNS
{
    // One registered handle. The proxy behind it can be replaced (when the
    // host changes the domain mode) and is dropped when the handle is
    // destroyed; both only while the handle is held.
    internal sealed unsafe class RegisteredProxy : ProxyLock
    {
        public readonly ulong Key;
        public readonly bool IsObject;

        // The handle's native entry (CrossingLayout.Entry*Offset), which holds
        // the lock's words and the attention, and tells the native side when
        // the handle names a live object proxy of the root domain (the live
        // key) and which plans its method member can run as planned; and the
        // handle's index in the registry's slots. Both go back once the
        // handle is no longer listed and no stop counts on it (Retire); the
        // entry then waits behind many others before it is used again
        // (HandleEntries), so that a thread still on its way through this
        // object when it went, which only takes the lock a moment and finds
        // the handle removed, cannot disturb the handle that has it next.
        private readonly byte* m_entry;
        public readonly int Slot;
        private volatile bool m_unlisted;
        private int m_retired;

        // The members whose plans, results and value the entry points to,
        // kept here so that they outlive the native side's use of them.
        private CMethod m_plannedMethod;
        private CProperty m_plannedProperty;

        // What the common case of Hold checks in one read: the kind, when the
        // handle names a live proxy of the current domain; else 0.
        public const int ObjectKind = 1, AssemblyKind = 2;
        private volatile int m_fastKind;
        public int FastKind { get { return m_fastKind; } }

        private object m_proxy;
        private CDotNetObjectReal m_objectProxy;  // m_proxy, when it is an object proxy
        private volatile bool m_isolated;
        private volatile bool m_removed;
        private long[] m_handedOut;  // what its proxy handed to the host before an unload took it
        private string m_unloadText;  // the error text of the call that an unload ended

        // Nonzero when the operation holding the handle has more to do once it
        // lets go (OperationStops.Settle): a stop of the operation is under
        // way (counted), or the handle was destroyed during the operation by
        // code it ran (RemovedFlag). The one thing every operation reads on
        // its way out.
        private readonly int* m_attention;
        private const int RemovedFlag = 1 << 30;
        // Proxies replaced during an operation on the handle by code it ran,
        // which end once the outermost operation let go (EndReplaced): that
        // operation still works on one of them.
        private const int ReplacedFlag = 1 << 29;
        private List<object> m_replacedUnderCall;

        // Under the map's lock, with the slot it takes; OutOfMemoryException
        // when no entry can be had.
        public RegisteredProxy(ulong key, object proxy, int slot, byte* entry) : base(entry)
        {
            Key = key;
            IsObject = proxy is CDotNetObjectReal;
            m_entry = entry;
            Slot = slot;
            m_attention = (int*)(entry + CrossingLayout.EntryAttentionOffset);
            Put(proxy);
        }

        // No longer listed, with the handle's lock held: the entry goes back
        // unless a stop counts on it, whose end then gives it back (DropStop).
        internal void Unlisted()
        {
            // A destroy under a call leaves its mark in the attention.
            if ((Volatile.Read(ref *m_attention) & RemovedFlag) != 0) Interlocked.Add(ref *m_attention, -RemovedFlag);
            m_unlisted = true;
            // Against a stop's AddStop and its look at Unlisted: one of the
            // two sees the other.
            Interlocked.MemoryBarrier();
            if (Volatile.Read(ref *m_attention) == 0) Retire();
        }

        public bool IsUnlisted { get { return m_unlisted; } }

        private void Retire()
        {
            if (Interlocked.CompareExchange(ref m_retired, 1, 0) != 0) return;
            NativeHost.FreeHandleEntry((IntPtr)m_entry);
            CRealInstanceManager.FreeSlot(Slot);
        }

        public IntPtr Entry { get { return (IntPtr)m_entry; } }

        // The live key, the plans, the results and the value as the native
        // side reads them; written by a holder.
        private void PublishLive()
        {
            *(ulong*)(m_entry + CrossingLayout.EntryLiveKeyOffset) = m_fastKind == ObjectKind ? Key : 0;
            ForgetPlanned();
            ForgetPlannedGetter();
        }

        // After an operation through this handle, while it is held: the
        // plans its member can run as planned (CMethod.KeepPlanned), for the
        // native side's next calls of those methods.
        internal void KeepPlanned(CMethod method)
        {
            if (method == null || m_fastKind != ObjectKind)
            {
                ForgetPlanned();
                return;
            }
            method.KeepPlanned();
            m_plannedMethod = method;
            *(IntPtr*)(m_entry + CrossingLayout.EntryResultsOffset) = method.ResultsCell;
            *(IntPtr*)(m_entry + CrossingLayout.EntryPlansOffset) = method.PlansCell;
        }

        private void ForgetPlanned()
        {
            *(IntPtr*)(m_entry + CrossingLayout.EntryPlansOffset) = IntPtr.Zero;
            *(IntPtr*)(m_entry + CrossingLayout.EntryResultsOffset) = IntPtr.Zero;
            m_plannedMethod = null;
        }

        public CMethod PlannedMethod { get { return m_plannedMethod; } }

        // The same for a property get: the getter plans its property member
        // can run as planned (CProperty.KeepPlannedGetter), for the native
        // side's next gets of those properties.
        internal void KeepPlannedGetter(CProperty property)
        {
            if (property == null || m_fastKind != ObjectKind)
            {
                ForgetPlannedGetter();
                return;
            }
            property.KeepPlannedGetter();
            m_plannedProperty = property;
            *(IntPtr*)(m_entry + CrossingLayout.EntryGetterValueOffset) = property.ValueCell;
            *(IntPtr*)(m_entry + CrossingLayout.EntryGetterPlansOffset) = property.GetterPlansCell;
        }

        private void ForgetPlannedGetter()
        {
            *(IntPtr*)(m_entry + CrossingLayout.EntryGetterPlansOffset) = IntPtr.Zero;
            *(IntPtr*)(m_entry + CrossingLayout.EntryGetterValueOffset) = IntPtr.Zero;
            m_plannedProperty = null;
        }

        // Whether the entry still tells of this getter plan of this member.
        internal bool StillPlansGetter(CProperty property, int index, CProperty.GetterPlan plan)
        {
            return ReferenceEquals(m_plannedProperty, property) && ReferenceEquals(property.PlannedGetterAt(index), plan);
        }

        public CProperty PlannedProperty { get { return m_plannedProperty; } }

        public object Proxy { get { return m_proxy; } }
        public CDotNetObjectReal ObjectProxy { get { return m_objectProxy; } }
        public bool Isolated { get { return m_isolated; } }
        public bool Removed { get { return m_removed; } }

        internal void Put(object proxy)
        {
            m_proxy = proxy;
            m_objectProxy = proxy as CDotNetObjectReal;
            m_isolated = proxy != null && RemotingServices.IsTransparentProxy(proxy);
            m_fastKind = proxy == null || m_isolated || m_removed ? 0 : IsObject ? ObjectKind : AssemblyKind;
            PublishLive();
        }

        public int Attention
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { return Volatile.Read(ref *m_attention); }
        }

        public bool RemovedUnderCall { get { return (Volatile.Read(ref *m_attention) & RemovedFlag) != 0; } }

        internal void AddStop() { Interlocked.Increment(ref *m_attention); }
        internal void DropStop() { DropAttention(1); }

        private void DropAttention(int amount)
        {
            if (Interlocked.Add(ref *m_attention, -amount) == 0 && m_unlisted) Retire();
        }

        // Held, by an operation inside another on this handle: the proxy the
        // outer one works on was replaced, and ends once it let go.
        internal void KeepReplaced(object proxy)
        {
            if (m_replacedUnderCall == null)
            {
                m_replacedUnderCall = new List<object>();
                Interlocked.Add(ref *m_attention, ReplacedFlag);
            }
            m_replacedUnderCall.Add(proxy);
        }

        public bool ReplacedUnderCall { get { return (Volatile.Read(ref *m_attention) & ReplacedFlag) != 0; } }

        // Held: the proxies kept by KeepReplaced, now the caller's to end.
        internal List<object> TakeReplaced()
        {
            List<object> replaced = m_replacedUnderCall;
            if (replaced == null) return null;
            m_replacedUnderCall = null;
            DropAttention(ReplacedFlag);
            return replaced;
        }

        // Destroyed by the thread that holds it for an operation: it answers
        // as destroyed from now on, and its proxy ends once the outermost
        // operation lets go (FinishRemoval), since that operation still works
        // on the proxy.
        internal void MarkRemovedUnderCall()
        {
            m_removed = true;
            m_fastKind = 0;
            PublishLive();
            Interlocked.Add(ref *m_attention, RemovedFlag);
        }

        internal string UnloadText
        {
            get { return m_unloadText; }
            set { m_unloadText = value; }
        }

        internal void KeepHandedOut(long[] handedOut)
        {
            if (handedOut == null || handedOut.Length == 0) return;
            if (m_handedOut == null)
            {
                m_handedOut = handedOut;
                return;
            }
            long[] both = new long[m_handedOut.Length + handedOut.Length];
            m_handedOut.CopyTo(both, 0);
            handedOut.CopyTo(both, m_handedOut.Length);
            m_handedOut = both;
        }

        // A handle whose proxy an unload took keeps what the proxy had handed
        // out, and the text copies of its error text made since.
        internal void KeepHandedOutText(IntPtr text)
        {
            if (text == IntPtr.Zero) return;
            List<long> kept = new List<long>();
            if (m_handedOut != null) kept.AddRange(m_handedOut);
            HandedOutMemory.AddText(kept, text);
            m_handedOut = kept.ToArray();
        }

        internal long[] TakeHandedOut()
        {
            long[] handedOut = m_handedOut;
            m_handedOut = null;
            return handedOut;
        }

        internal object TakeForRemoval()
        {
            m_removed = true;
            m_fastKind = 0;
            object proxy = m_proxy;
            Put(null);
            return proxy;
        }
    }

    public static unsafe partial class CRealInstanceManager
    {
        private const ulong MaxKey = ulong.MaxValue;

        private static readonly Dictionary<ulong, RegisteredProxy> m_dicInstances = new Dictionary<ulong, RegisteredProxy>();
        private static readonly object s_mapLock = new object();
        private static ulong m_nKey;
        private static int m_IsRepeatKey;


        // The registered handles by slot (RegisteredProxy.Slot), for the
        // native side's planned calls, which name a handle by its slot; a
        // slot is free again once its handle's entry went back.
        private static RegisteredProxy[] s_bySlot = new RegisteredProxy[64];
        private static readonly Stack<int> s_freeSlots = new Stack<int>();
        private static int s_slotsUsed;

        public static ulong Add(object proxy)
        {
            if (proxy == null) return 0;
            lock (s_mapLock)
            {
                ulong key = GenerateKey();
                if (key == 0) return 0;
                int slot = TakeSlot();
                byte* entry = (byte*)NativeHost.MakeHandleEntry(slot);
                if (entry == null)
                {
                    s_freeSlots.Push(slot);
                    throw new OutOfMemoryException();
                }
                RegisteredProxy registered = new RegisteredProxy(key, proxy, slot, entry);
                m_dicInstances[key] = registered;
                s_bySlot[slot] = registered;
                return key;
            }
        }

        // Under the map's lock.
        private static int TakeSlot()
        {
            if (s_freeSlots.Count != 0) return s_freeSlots.Pop();
            if (s_slotsUsed == s_bySlot.Length)
            {
                RegisteredProxy[] grown = new RegisteredProxy[s_bySlot.Length * 2];
                Array.Copy(s_bySlot, grown, s_bySlot.Length);
                // Readers without the lock see the old array or the new,
                // either holding what they look for.
                Volatile.Write(ref s_bySlot, grown);
            }
            return s_slotsUsed++;
        }

        internal static void FreeSlot(int slot)
        {
            lock (s_mapLock) s_freeSlots.Push(slot);
        }

        // The handle registered at a slot the native side names, or null when
        // it was removed since.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static RegisteredProxy AtSlot(int slot)
        {
            RegisteredProxy[] bySlot = Volatile.Read(ref s_bySlot);
            return (uint)slot < (uint)bySlot.Length ? bySlot[slot] : null;
        }

        // Under the map's lock: the handle is no longer registered.
        private static void Unlist(RegisteredProxy entry)
        {
            m_dicInstances.Remove(entry.Key);
            if (ReferenceEquals(s_bySlot[entry.Slot], entry)) s_bySlot[entry.Slot] = null;
        }

        // Holds the handle for an operation on a proxy of the kind asked for;
        // null when it names nothing, or a proxy of the other kind. Release
        // gives it back, told the gated flag that this answered.
        // enteringIsolatedDomain: the operation may make a proxy in the
        // isolated domain, so it holds the domain gate whatever the handle's
        // proxy is now.
        //
        // The order that keeps threads from waiting on each other for good:
        // the gate is taken before any handle's lock, and a thread that holds
        // a handle's lock never waits for the gate (it lets go and starts
        // again); of two handles, the assembly's is taken first. The kind is
        // checked before the lock is taken, so that this order holds whatever
        // handles the host passes.
        //
        // What is held comes back as a plain reference and a flag rather than
        // one struct: a reference stored into a struct in memory passes the
        // collector's write barrier, whose shared card bytes made threads on
        // different handles slow each other down.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static RegisteredProxy Hold(ulong nKey, bool isObject, out bool gated, bool enteringIsolatedDomain = false)
        {
            // Nearly every operation: the handle this thread held last
            // (HostThread.LastHeld, which spares the map and its lock), or one
            // it held shortly before, free, in the current domain.
            HostThread me = HostThread.Current;
            RegisteredProxy last = me.LastHeld;
            int kind = isObject ? RegisteredProxy.ObjectKind : RegisteredProxy.AssemblyKind;
            if (!enteringIsolatedDomain)
            {
                if (last != null && last.Key == nKey)
                {
                    if (last.FastKind == kind && last.TryEnterFree(me.Token))
                    {
                        // Seen again under the lock: only a holder changes it.
                        if (last.FastKind == kind)
                        {
                            gated = false;
                            return last;
                        }
                        last.Exit();
                    }
                }
                else
                {
                    RegisteredProxy recalled = HoldRecalled(me, nKey, kind);
                    if (recalled != null)
                    {
                        gated = false;
                        return recalled;
                    }
                }
            }
            return HoldAnyway(nKey, isObject, enteringIsolatedDomain, false, out gated);
        }

        // Hold's common case for a handle the thread held shortly before the
        // last: held, or null for the way through the map.
        private static RegisteredProxy HoldRecalled(HostThread me, ulong nKey, int kind)
        {
            RegisteredProxy recalled = me.Recall(nKey);
            if (recalled == null || recalled.FastKind != kind || !recalled.TryEnterFree(me.Token)) return null;
            if (recalled.FastKind != kind)
            {
                recalled.Exit();
                return null;
            }
            me.Held(recalled);
            return recalled;
        }

        // Hold for destroying the handle: a handle whose proxy an unload took
        // is held too, so that it can go.
        internal static RegisteredProxy HoldForRemoval(ulong nKey, bool isObject, out bool gated)
        {
            return HoldAnyway(nKey, isObject, false, true, out gated);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void Release(RegisteredProxy held, bool gated)
        {
            held.Exit();
            if (gated) IsolatedDomainGate.ExitShared();
        }

        private static RegisteredProxy HoldAnyway(ulong nKey, bool isObject, bool enteringIsolatedDomain, bool forRemoval,
                                                  out bool gated)
        {
            RegisteredProxy entry = Guess(nKey);
            gated = enteringIsolatedDomain || (entry != null && entry.Isolated);
            for (;;)
            {
                if (gated) IsolatedDomainGate.EnterShared();
                HoldOutcome outcome;
                try { outcome = TryHold(nKey, isObject, gated, forRemoval, ref entry); }
                catch (Exception)
                {
                    // An abort while waiting for the handle: the gate must not stay held.
                    if (gated) IsolatedDomainGate.ExitShared();
                    throw;
                }
                if (outcome == HoldOutcome.Held) return entry;
                if (gated) IsolatedDomainGate.ExitShared();
                if (outcome == HoldOutcome.NotFound) return null;
                gated = true;
            }
        }

        // An assembly handle and an object handle, for an operation on both;
        // false when either names no proxy of its kind. Released object first,
        // each with Release, the gate with the assembly.
        internal static bool HoldAssemblyAndObject(ulong nAssembly, ulong nObject, out RegisteredProxy assembly,
                                                   out RegisteredProxy obj, out bool gated)
        {
            // Mostly the assembly was held shortly before, is free and lies
            // outside the isolated domain, and is held as Hold holds such a
            // handle; the object then too, or else through the map (a new
            // object, often), as long as it needs no gate.
            HostThread me = HostThread.Current;
            RegisteredProxy recalled = HoldRecalled(me, nAssembly, RegisteredProxy.AssemblyKind);
            if (recalled != null)
            {
                RegisteredProxy held = HoldRecalled(me, nObject, RegisteredProxy.ObjectKind);
                HoldOutcome outcome = HoldOutcome.Held;
                if (held == null)
                {
                    held = Guess(nObject);
                    try { outcome = TryHold(nObject, true, false, false, ref held); }
                    catch (Exception)
                    {
                        recalled.Exit();
                        throw;
                    }
                }
                gated = false;
                if (outcome == HoldOutcome.Held)
                {
                    assembly = recalled;
                    obj = held;
                    return true;
                }
                recalled.Exit();
                if (outcome == HoldOutcome.NotFound)
                {
                    assembly = obj = null;
                    return false;
                }
            }
            RegisteredProxy a = Guess(nAssembly), o = Guess(nObject);
            gated = (a != null && a.Isolated) || (o != null && o.Isolated);
            for (;;)
            {
                if (gated) IsolatedDomainGate.EnterShared();
                HoldOutcome outcome;
                try
                {
                    outcome = TryHold(nAssembly, false, gated, false, ref a);
                    if (outcome == HoldOutcome.Held)
                    {
                        try { outcome = TryHold(nObject, true, gated, false, ref o); }
                        catch (Exception)
                        {
                            a.Exit();
                            throw;
                        }
                        if (outcome != HoldOutcome.Held) a.Exit();
                    }
                }
                catch (Exception)
                {
                    if (gated) IsolatedDomainGate.ExitShared();
                    throw;
                }
                if (outcome == HoldOutcome.Held)
                {
                    assembly = a;
                    obj = o;
                    return true;
                }
                if (gated) IsolatedDomainGate.ExitShared();
                if (outcome == HoldOutcome.NotFound)
                {
                    assembly = obj = null;
                    return false;
                }
                gated = true;
            }
        }

        private enum HoldOutcome { Held, NotFound, NeedsGate }

        // entry: the guess for the handle's entry, found again when it was
        // removed meanwhile; on Held, the entry held. A handle whose proxy an
        // unload took counts as not found, unless it is held for removal.
        private static HoldOutcome TryHold(ulong nKey, bool isObject, bool gated, bool forRemoval, ref RegisteredProxy entry)
        {
            while (entry != null && entry.IsObject == isObject)
            {
                entry.Enter();
                // Only a holder (or an unload, with the gate held alone)
                // changes the entry, so what is seen now stays.
                if (!entry.Removed && entry.Proxy == null && !forRemoval)
                {
                    entry.Exit();
                    return HoldOutcome.NotFound;
                }
                if (!entry.Removed)
                {
                    if (!gated && entry.Isolated)
                    {
                        entry.Exit();
                        return HoldOutcome.NeedsGate;
                    }
                    // An abort (an unload ending the calls in the domain) may
                    // land here: the lock must not stay taken.
                    try { HostThread.Current.Held(entry); }
                    catch (Exception)
                    {
                        entry.Exit();
                        throw;
                    }
                    return HoldOutcome.Held;
                }
                entry.Exit();
                // One destroyed during an operation stays listed until that
                // operation lets go.
                RegisteredProxy listed = Find(nKey);
                if (ReferenceEquals(listed, entry)) return HoldOutcome.NotFound;
                entry = listed;
            }
            return HoldOutcome.NotFound;
        }

        // The handle's entry as last seen, without its lock; TryHold checks it.
        private static RegisteredProxy Guess(ulong nKey)
        {
            RegisteredProxy entry = HostThread.Current.Recall(nKey);
            return entry != null && !entry.Removed ? entry : Find(nKey);
        }

        // Replaces the proxy of a held handle; the one replaced ends its life,
        // once the outermost operation on the handle let go when this one
        // runs inside another (code that an operation ran replaces the proxy
        // the operation still works on).
        internal static void Set(RegisteredProxy held, object proxy)
        {
            object old = held.Proxy;
            held.Put(proxy);
            if (ReferenceEquals(old, proxy)) return;
            if (held.HeldAgain && old != null) held.KeepReplaced(old);
            else EndOfLife(old);
        }

        // The proxies replaced during the operation that just let go of the
        // handle end now, as a destroy under a call does (FinishRemoval).
        // What they handed to the host last (that operation's results among
        // it) stays with the handle until it is destroyed, as what an unload
        // took from a proxy does: the host reads it after the call.
        internal static void EndReplaced(RegisteredProxy entry)
        {
            bool gated = entry.Isolated;
            if (gated) IsolatedDomainGate.EnterShared();
            try
            {
                entry.Enter();
                try
                {
                    List<object> replaced = entry.TakeReplaced();
                    if (replaced == null) return;
                    foreach (object proxy in replaced)
                    {
                        CProxyBase ended = proxy as CProxyBase;
                        try
                        {
                            if (ended != null) entry.KeepHandedOut(ended.HandOver());
                        }
                        catch (Exception)
                        {
                            // A proxy of a domain that is gone: nothing left to hand over.
                        }
                    }
                }
                finally { entry.Exit(); }
            }
            finally
            {
                if (gated) IsolatedDomainGate.ExitShared();
            }
        }

        // Removes a held handle; its proxy ends its life. When the thread holds
        // it for an operation besides (code that the operation ran destroys
        // the handle it runs on), the handle answers as destroyed at once but
        // stays listed, and its proxy ends when that operation lets go: the
        // operation is still working on the proxy, and whatever it makes
        // before it ends has to go with the proxy.
        internal static void Remove(RegisteredProxy held)
        {
            if (held.HeldAgain)
            {
                held.MarkRemovedUnderCall();
                return;
            }
            lock (s_mapLock) Unlist(held);
            EndOfLife(held.TakeForRemoval());
            HandedOutMemory.Free(held.TakeHandedOut());
            held.Unlisted();
        }

        // The end of a handle destroyed during an operation on it, once the
        // outermost such operation let go. In the isolated domain's gate, as
        // its proxy may live there; an unload that came first took the proxy
        // and left what it had handed out to the handle.
        internal static void FinishRemoval(RegisteredProxy entry)
        {
            bool gated = entry.Isolated;
            if (gated) IsolatedDomainGate.EnterShared();
            try
            {
                entry.Enter();
                try
                {
                    bool listedHere;
                    lock (s_mapLock)
                    {
                        RegisteredProxy listed;
                        listedHere = m_dicInstances.TryGetValue(entry.Key, out listed) && ReferenceEquals(listed, entry);
                        if (listedHere) Unlist(entry);
                    }
                    EndOfLife(entry.TakeForRemoval());
                    HandedOutMemory.Free(entry.TakeHandedOut());
                    if (listedHere) entry.Unlisted();
                }
                finally { entry.Exit(); }
            }
            finally
            {
                if (gated) IsolatedDomainGate.ExitShared();
            }
        }

        // The error text of the call that an unload ended, for a handle whose
        // proxy the unload took: a fresh copy, which the handle keeps until it
        // is destroyed. Nothing is written for any other handle.
        internal static void WriteUnloadText(ulong nKey, bool isObject, IntPtr ppText)
        {
            RegisteredProxy entry = Find(nKey);
            if (entry == null || entry.IsObject != isObject) return;
            entry.Enter();
            try
            {
                string text = entry.UnloadText;
                if (entry.Removed || entry.Proxy != null || text == null) return;
                IntPtr copy = Marshal.StringToHGlobalUni(text);
                entry.KeepHandedOutText(copy);
                HostOut.Write(ppText, copy);
            }
            finally { entry.Exit(); }
        }

        // Ends the operation running on the object handle, if one is: see
        // OperationStops. Returns at once.
        internal static void Interrupt(ulong nKey)
        {
            RegisteredProxy entry = Find(nKey);
            if (entry == null || !entry.IsObject) return;
            OperationStops.Stop(new List<RegisteredProxy> { entry }, StopReason.Interrupted);
        }

        // Ends the operations running on handles whose proxies live in the
        // isolated domain, for an unload.
        internal static void StopIsolatedOperations()
        {
            List<RegisteredProxy> isolated = new List<RegisteredProxy>();
            lock (s_mapLock)
            {
                foreach (RegisteredProxy entry in m_dicInstances.Values)
                    if (entry.Isolated) isolated.Add(entry);
            }
            if (isolated.Count != 0) OperationStops.Stop(isolated, StopReason.Unloaded);
        }

        // Before the isolated domain with this id unloads, with its gate held
        // alone: every proxy living there ends, its handle keeps what it had
        // handed to the host until the host destroys it (a thread may still
        // be reading that), and no reference to the proxy. Such a handle stays
        // registered and answers failure codes without reaching any domain: a
        // proxy of an unloaded domain can be routed into a later one that the
        // runtime gives the same id, and crash the runtime there.
        internal static void ReleaseIsolatedProxies(int nDomainId)
        {
            List<RegisteredProxy> entries;
            lock (s_mapLock) entries = new List<RegisteredProxy>(m_dicInstances.Values);
            foreach (RegisteredProxy entry in entries)
            {
                if (!entry.Isolated) continue;
                // Without the gate an isolated handle is held only for a look,
                // so this does not wait long.
                entry.Enter();
                try
                {
                    CProxyBase remote = entry.Proxy as CProxyBase;
                    if (remote != null) entry.KeepHandedOut(remote.HandOverIfInDomain(nDomainId));
                }
                catch (Exception)
                {
                    // Nothing left to release.
                }
                finally
                {
                    entry.Put(null);
                    entry.Exit();
                }
            }
        }

        private static RegisteredProxy Find(ulong nKey)
        {
            RegisteredProxy entry;
            lock (s_mapLock) return m_dicInstances.TryGetValue(nKey, out entry) ? entry : null;
        }

        // Under the map's lock.
        private static ulong GenerateKey()
        {
            unchecked
            {
                m_nKey++;
                // First pass: keys in order, no look-up.
                if (m_IsRepeatKey == 0 && m_nKey < MaxKey) return m_nKey;
                if (m_IsRepeatKey == 0) m_nKey = 0;
                m_IsRepeatKey = 1;
                m_nKey++;
                while (m_nKey < MaxKey)
                {
                    if (!m_dicInstances.ContainsKey(m_nKey)) return m_nKey;
                    m_nKey++;
                }
                m_nKey = 0;
                return 0;
            }
        }

        // A proxy in an unloaded domain cannot run its clean-up; it is only dropped.
        private static void EndOfLife(object proxy)
        {
            IDisposable d = proxy as IDisposable;
            if (d == null) return;
            try { d.Dispose(); }
            catch (Exception) { }
        }
    }
}
