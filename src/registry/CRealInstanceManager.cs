// Maps host handles to live proxies. Assembly and object proxies share one map
// and one key sequence. Process-wide, unguarded: the host calls from one
// thread at a time.
using System;
using System.Collections.Generic;

namespace DotNetFrameworkInvokerNS
{
    public static class CRealInstanceManager
    {
        private const ulong MaxKey = ulong.MaxValue;

        private static readonly Dictionary<ulong, object> m_dicInstances = new Dictionary<ulong, object>();
        private static ulong m_nKey;
        private static int m_IsRepeatKey;

        // The handle looked up last and its proxy: a host works on one handle
        // many times in a row. Dropped by every change to the map; one object,
        // so that the pair is always read whole.
        private sealed class LastHit
        {
            public readonly ulong Key;
            public readonly object Proxy;
            public readonly CDotNetObjectReal ObjectProxy;  // the proxy when it is an object proxy
            public LastHit(ulong key, object proxy)
            {
                Key = key;
                Proxy = proxy;
                ObjectProxy = proxy as CDotNetObjectReal;
            }
        }

        private static LastHit s_lastHit;

        public static ulong Add(object proxy)
        {
            ulong key = GenerateKey();
            if (key == 0 || proxy == null) return 0;
            s_lastHit = null;
            m_dicInstances[key] = proxy;
            return key;
        }

        // Replacing a proxy ends the life of the one it replaces.
        public static void Set(ulong nKey, object proxy)
        {
            s_lastHit = null;
            object old;
            if (m_dicInstances.TryGetValue(nKey, out old) && !ReferenceEquals(old, proxy))
            {
                m_dicInstances[nKey] = proxy;
                EndOfLife(old);
            }
            else
            {
                m_dicInstances[nKey] = proxy;
            }
        }

        public static void Remove(ulong nKey)
        {
            object old;
            if (!m_dicInstances.TryGetValue(nKey, out old)) return;
            s_lastHit = null;
            m_dicInstances.Remove(nKey);
            EndOfLife(old);
        }

        public static object Get(ulong nKey)
        {
            LastHit last = s_lastHit;
            if (last != null && last.Key == nKey) return last.Proxy;
            object proxy;
            if (!m_dicInstances.TryGetValue(nKey, out proxy)) return null;
            s_lastHit = new LastHit(nKey, proxy);
            return proxy;
        }

        // Get(nKey) as CDotNetObjectReal, with the type test made once per hit.
        public static CDotNetObjectReal GetObject(ulong nKey)
        {
            LastHit last = s_lastHit;
            if (last != null && last.Key == nKey) return last.ObjectProxy;
            object proxy;
            if (!m_dicInstances.TryGetValue(nKey, out proxy)) return null;
            last = new LastHit(nKey, proxy);
            s_lastHit = last;
            return last.ObjectProxy;
        }

        // Every proxy currently registered, for the domain context's clean-up.
        internal static List<object> Snapshot()
        {
            return new List<object>(m_dicInstances.Values);
        }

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

        // Test hooks: the host interface does not reach these.
        internal static void SetKeyStateForTest(ulong key, int isRepeat)
        {
            m_nKey = key;
            m_IsRepeatKey = isRepeat;
        }

        internal static ulong CurrentKeyForTest { get { return m_nKey; } }
        internal static int IsRepeatKeyForTest { get { return m_IsRepeatKey; } }
        internal static int CountForTest { get { return m_dicInstances.Count; } }
    }
}
