using System;
using System.Collections.Generic;
using System.Reflection;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    // The registry's key counter and map, which no host operation reaches:
    // the repeat phase of the keys starts only after 2^64 - 2 of them, and a
    // handle left listed answers like one removed. Read and set through
    // reflection under the map's own lock, so that the library keeps no
    // members for the tests; a renamed field throws instead of passing.
    public static class RegistryHooks
    {
        private static FieldInfo Field(string name)
        {
            FieldInfo field = typeof(CRealInstanceManager).GetField(name, BindingFlags.NonPublic | BindingFlags.Static);
            if (field == null) throw new MissingFieldException(typeof(CRealInstanceManager).FullName, name);
            return field;
        }

        private static object MapLock { get { return Field("s_mapLock").GetValue(null); } }

        private static Dictionary<ulong, RegisteredProxy> Map
        {
            get { return (Dictionary<ulong, RegisteredProxy>)Field("m_dicInstances").GetValue(null); }
        }

        // The last key issued, and whether the first pass is over.
        public static long SetKeyState(long key, long isRepeat)
        {
            lock (MapLock)
            {
                Field("m_nKey").SetValue(null, unchecked((ulong)key));
                Field("m_IsRepeatKey").SetValue(null, (int)isRepeat);
            }
            return 0;
        }

        // Handles listed, destroyed ones that an operation still holds included.
        public static long Count()
        {
            lock (MapLock) return Map.Count;
        }

        // What the handle's native entry tells the native side for the next
        // method call: 1 when it names a live object proxy of the root domain
        // and holds a plan of its method member, so that a call fitting that
        // plan runs as planned; 0 when it does not; -1 for a key not listed.
        public static unsafe long PlanArmed(long key)
        {
            RegisteredProxy entry;
            lock (MapLock)
            {
                if (!Map.TryGetValue(unchecked((ulong)key), out entry)) return -1;
            }
            byte* words = (byte*)entry.Entry;
            if (*(ulong*)(words + CrossingLayout.EntryLiveKeyOffset) != unchecked((ulong)key)) return 0;
            IntPtr* plans = *(IntPtr**)(words + CrossingLayout.EntryPlansOffset);
            if (plans == null) return 0;
            for (int i = 0; i < CrossingLayout.PlannedPlans; i++)
                if (plans[i] != IntPtr.Zero) return 1;
            return 0;
        }

        // The address of the handle's native entry, 0 for a key not listed:
        // entries go back to a pool once their handle is gone, and handles
        // made later take them.
        public static long EntryOf(long key)
        {
            RegisteredProxy entry;
            lock (MapLock) return Map.TryGetValue(unchecked((ulong)key), out entry) ? (long)entry.Entry : 0;
        }

        // The proxy a handle names now, or null.
        internal static object ProxyOf(ulong key)
        {
            RegisteredProxy entry;
            lock (MapLock) return Map.TryGetValue(key, out entry) ? entry.Proxy : null;
        }
    }
}
