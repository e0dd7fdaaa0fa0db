// Several object handles held together for one operation: a call whose
// arguments or result are handles' instances. They are taken in the order of
// their keys, so that threads holding overlapping sets never wait on each
// other for good, and under the domain gate when any of them lives in the
// isolated domain (or the operation may make a proxy there).
using System;

namespace DotNetFrameworkInvokerNS
{
    internal sealed class HeldHandles
    {
        private readonly ulong[] m_keys;           // the first m_count distinct, ascending
        private readonly RegisteredProxy[] m_held;
        private readonly int m_count;
        public readonly bool Gated;

        internal HeldHandles(ulong[] keys, RegisteredProxy[] held, int count, bool gated)
        {
            m_keys = keys;
            m_held = held;
            m_count = count;
            Gated = gated;
        }

        // The held entry of a key among those asked for; null for 0.
        public RegisteredProxy Of(ulong key)
        {
            if (key == 0) return null;
            // A handful of keys: a scan costs less than the generic search.
            for (int i = 0; i < m_count; i++)
                if (m_keys[i] == key) return m_held[i];
            return null;
        }

        // The proxy a key's handle names now; null for 0.
        public CDotNetObjectReal ProxyOf(ulong key)
        {
            RegisteredProxy held = Of(key);
            return held == null ? null : held.ObjectProxy;
        }

        public bool AnyIsolated
        {
            get
            {
                foreach (RegisteredProxy held in m_held)
                    if (held.Isolated) return true;
                return false;
            }
        }

        // Whether any of the handles has more to do once the operation let go
        // of them (RegisteredProxy.Attention).
        internal bool AnyAttention
        {
            get
            {
                for (int i = 0; i < m_count; i++)
                    if (m_held[i].Attention != 0) return true;
                return false;
            }
        }

        // Ends the handles, but except, that code the operation ran destroyed
        // (RegisteredProxy.RemovedUnderCall), once no operation holds them.
        internal void FinishRemovals(RegisteredProxy except)
        {
            for (int i = 0; i < m_count; i++)
                if (!ReferenceEquals(m_held[i], except)) CRealInstanceManager.FinishRemovalOnceFree(m_held[i]);
        }

        internal void Release()
        {
            for (int i = m_count - 1; i >= 0; i--) m_held[i].Exit();
            if (Gated) IsolatedDomainGate.ExitShared();
        }
    }

    public static partial class CRealInstanceManager
    {
        // Holds the object handles named by keys (0 skipped, a repeated key
        // once), or none of them: null, with the first key in ascending order
        // that names no object proxy in missing. gate: hold the domain gate
        // whatever the handles' proxies are now. keys is the caller's to give:
        // it is sorted in place.
        internal static HeldHandles HoldObjects(ulong[] keys, bool gate, out ulong missing)
        {
            missing = 0;
            int count = Distinct(keys);
            ulong[] sorted = keys;
            RegisteredProxy[] entries = new RegisteredProxy[count];
            // Mostly every handle was held by this thread shortly before, is
            // free and lies outside the isolated domain: held as Hold holds
            // such a handle, without the map.
            if (!gate && HoldRecalled(sorted, count, entries)) return new HeldHandles(sorted, entries, count, false);
            bool gated = gate;
            for (int i = 0; i < count; i++)
            {
                entries[i] = Guess(sorted[i]);
                if (entries[i] != null && entries[i].Isolated) gated = true;
            }
            for (;;)
            {
                if (gated) IsolatedDomainGate.EnterShared();
                int taken = 0;
                HoldOutcome outcome = HoldOutcome.Held;
                try
                {
                    for (; taken < count; taken++)
                    {
                        outcome = TryHold(sorted[taken], true, gated, false, ref entries[taken]);
                        if (outcome != HoldOutcome.Held) break;
                    }
                }
                catch (Exception)
                {
                    // An abort while waiting: neither the handles nor the gate stay held.
                    for (int i = taken - 1; i >= 0; i--) entries[i].Exit();
                    if (gated) IsolatedDomainGate.ExitShared();
                    throw;
                }
                if (outcome == HoldOutcome.Held) return new HeldHandles(sorted, entries, count, gated);
                for (int i = taken - 1; i >= 0; i--) entries[i].Exit();
                if (gated) IsolatedDomainGate.ExitShared();
                if (outcome == HoldOutcome.NotFound)
                {
                    missing = sorted[taken];
                    return null;
                }
                gated = true;
            }
        }

        // The end of a handle destroyed during an operation, when this thread
        // no longer holds it (the outermost operation on it let go).
        internal static void FinishRemovalOnceFree(RegisteredProxy entry)
        {
            if (entry.RemovedUnderCall && entry.OwnerToken != HostThread.Current.Token) FinishRemoval(entry);
        }

        // Whether a key names an object handle whose proxy is live, as seen
        // without holding it: for telling which of several handles is bad.
        internal static bool IsLiveObjectHandle(ulong nKey)
        {
            RegisteredProxy entry = Find(nKey);
            return entry != null && entry.IsObject && !entry.Removed && entry.Proxy != null;
        }

        // Whether a key names an assembly handle, for the text of a misuse.
        internal static bool IsAssemblyHandle(ulong nKey)
        {
            RegisteredProxy entry = Find(nKey);
            return entry != null && !entry.IsObject;
        }

        // The common case of a call with a result handle and no handle
        // arguments: both handles free, recalled by this thread and in the
        // current domain, held in the order of their keys without the map;
        // false, holding neither, for the way through HoldObjects. first and
        // second are held for a and b (the same entry when a is b).
        internal static bool TryHoldPair(ulong a, ulong b, out RegisteredProxy first, out RegisteredProxy second)
        {
            HostThread me = HostThread.Current;
            ulong low = a < b ? a : b, high = a < b ? b : a;
            RegisteredProxy l = HoldRecalled(me, low, RegisteredProxy.ObjectKind);
            RegisteredProxy h = null;
            if (l != null && low != high)
            {
                h = HoldRecalled(me, high, RegisteredProxy.ObjectKind);
                if (h == null) l.Exit();
            }
            if (l == null || (low != high && h == null))
            {
                first = second = null;
                return false;
            }
            if (low == high) h = l;
            first = a == low ? l : h;
            second = a == low ? h : l;
            return true;
        }

        // Gives back what TryHoldPair held.
        internal static void ReleasePair(RegisteredProxy first, RegisteredProxy second)
        {
            if (!ReferenceEquals(first, second)) second.Exit();
            first.Exit();
        }

        // All or none of the handles, each free and recalled by this thread.
        private static bool HoldRecalled(ulong[] sorted, int count, RegisteredProxy[] entries)
        {
            HostThread me = HostThread.Current;
            for (int i = 0; i < count; i++)
            {
                entries[i] = HoldRecalled(me, sorted[i], RegisteredProxy.ObjectKind);
                if (entries[i] != null) continue;
                for (int j = i - 1; j >= 0; j--) entries[j].Exit();
                return false;
            }
            return true;
        }

        // Moves the nonzero keys, once each and ascending, to the front; their
        // count. An insertion sort in place: there are a handful, and the
        // generic sort's comparer costs more than the work.
        private static int Distinct(ulong[] keys)
        {
            int n = 0;
            for (int k = 0; k < keys.Length; k++)
            {
                ulong key = keys[k];
                if (key == 0) continue;
                int at = n;
                while (at > 0 && keys[at - 1] > key) at--;
                if (at > 0 && keys[at - 1] == key) continue;
                for (int i = n; i > at; i--) keys[i] = keys[i - 1];
                keys[at] = key;
                n++;
            }
            return n;
        }
    }
}
