// What members worked out for a name (a property's accessors, an element's
// accessor check, a method call's plan), kept per member table so that a new
// object of the type starts with what the objects before it found. A plan
// depends only on the table and the name it was made for, so the one found
// here is the one the member would make again.
//
// Searched with the host's text as it stands, without a lock or a string;
// changed under a lock, each bucket's chain replaced whole, so that a reader
// sees either the old chain or the new one.
using System;
using System.Threading;

namespace DotNetFrameworkInvokerNS
{
    internal sealed class PlansByName<T> where T : class
    {
        // Emptied when it grows past this, so that a host naming ever new
        // members cannot grow it for good.
        private const int MaxPlans = 512;
        private const int FirstBuckets = 16;

        private sealed class Entry
        {
            public readonly string Name;
            public readonly int Hash;
            public readonly T Plan;
            public readonly Entry Next;

            public Entry(string name, int hash, T plan, Entry next)
            {
                Name = name;
                Hash = hash;
                Plan = plan;
                Next = next;
            }
        }

        private readonly object m_lock = new object();
        private Entry[] m_buckets = new Entry[FirstBuckets];
        private int m_count;

        // The plan kept for the name, or null; name: the name as it was kept.
        public T Find(IntPtr hostName, out string name)
        {
            Entry[] buckets = Volatile.Read(ref m_buckets);
            int hash = HostText.Hash(hostName);
            for (Entry e = Volatile.Read(ref buckets[hash & (buckets.Length - 1)]); e != null; e = e.Next)
            {
                if (e.Hash == hash && HostText.Equals(hostName, e.Name))
                {
                    name = e.Name;
                    return e.Plan;
                }
            }
            name = null;
            return null;
        }

        public T Find(IntPtr hostName)
        {
            string name;
            return Find(hostName, out name);
        }

        // Keeps plan for name, in place of any plan kept for it before.
        public void Keep(string name, T plan)
        {
            int hash = HostText.Hash(name);
            lock (m_lock)
            {
                Entry[] buckets = m_buckets;
                if (m_count >= MaxPlans)
                {
                    buckets = new Entry[FirstBuckets];
                    m_count = 0;
                }
                else if (m_count >= buckets.Length)
                {
                    buckets = Grown(buckets);
                }
                int at = hash & (buckets.Length - 1);
                Entry chain = null;
                bool replaced = false;
                for (Entry e = buckets[at]; e != null; e = e.Next)
                {
                    if (e.Hash == hash && string.Equals(e.Name, name, StringComparison.Ordinal)) replaced = true;
                    else chain = new Entry(e.Name, e.Hash, e.Plan, chain);
                }
                if (!replaced) m_count++;
                Volatile.Write(ref buckets[at], new Entry(name, hash, plan, chain));
                Volatile.Write(ref m_buckets, buckets);
            }
        }

        private static Entry[] Grown(Entry[] buckets)
        {
            Entry[] grown = new Entry[buckets.Length * 2];
            foreach (Entry first in buckets)
            {
                for (Entry e = first; e != null; e = e.Next)
                {
                    int at = e.Hash & (grown.Length - 1);
                    grown[at] = new Entry(e.Name, e.Hash, e.Plan, grown[at]);
                }
            }
            return grown;
        }
    }
}
