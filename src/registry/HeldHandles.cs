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
        private readonly ulong[] m_keys;           // distinct, ascending
        private readonly RegisteredProxy[] m_held;
        public readonly bool Gated;

        internal HeldHandles(ulong[] keys, RegisteredProxy[] held, bool gated)
        {
            m_keys = keys;
            m_held = held;
            Gated = gated;
        }

        // The held entry of a key among those asked for; null for 0.
        public RegisteredProxy Of(ulong key)
        {
            if (key == 0) return null;
            int i = Array.BinarySearch(m_keys, key);
            return i >= 0 ? m_held[i] : null;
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

        internal void Release()
        {
            for (int i = m_held.Length - 1; i >= 0; i--) m_held[i].Exit();
            if (Gated) IsolatedDomainGate.ExitShared();
        }
    }

    public static partial class CRealInstanceManager
    {
        // Holds the object handles named by keys (0 skipped, a repeated key
        // once), or none of them: null, with the first key in ascending order
        // that names no object proxy in missing. gate: hold the domain gate
        // whatever the handles' proxies are now.
        internal static HeldHandles HoldObjects(ulong[] keys, bool gate, out ulong missing)
        {
            missing = 0;
            ulong[] sorted = Distinct(keys);
            RegisteredProxy[] entries = new RegisteredProxy[sorted.Length];
            bool gated = gate;
            for (int i = 0; i < sorted.Length; i++)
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
                    for (; taken < sorted.Length; taken++)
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
                if (outcome == HoldOutcome.Held) return new HeldHandles(sorted, entries, gated);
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

        // Whether a key names an assembly handle, for the text of a misuse.
        internal static bool IsAssemblyHandle(ulong nKey)
        {
            RegisteredProxy entry = Find(nKey);
            return entry != null && !entry.IsObject;
        }

        private static ulong[] Distinct(ulong[] keys)
        {
            ulong[] sorted = new ulong[keys.Length];
            int n = 0;
            foreach (ulong key in keys)
                if (key != 0) sorted[n++] = key;
            Array.Sort(sorted, 0, n);
            int m = 0;
            for (int i = 0; i < n; i++)
                if (m == 0 || sorted[m - 1] != sorted[i]) sorted[m++] = sorted[i];
            Array.Resize(ref sorted, m);
            return sorted;
        }
    }
}
