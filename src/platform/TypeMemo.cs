// Small memos for answers that depend on types alone, asked for on every call
// with the same few types. Each is a fixed table of slots chosen by the types'
// handles; a slot holds one answer, and a miss simply computes it again.
using System;
using System.Collections.Generic;

namespace DotNetFrameworkInvokerNS
{
    internal sealed class TypePairMemo
    {
        private sealed class Entry
        {
            public readonly Type First;
            public readonly Type Second;
            public readonly int Answer;

            public Entry(Type first, Type second, int answer) { First = first; Second = second; Answer = answer; }
        }

        private const int Slots = 256;
        private readonly Entry[] m_entries = new Entry[Slots];

        private static int SlotOf(Type first, Type second)
        {
            long a = first.TypeHandle.Value.ToInt64();
            long b = second == null ? 0 : second.TypeHandle.Value.ToInt64();
            return (int)(((a >> 4) * 31 + (b >> 4)) & (Slots - 1));
        }

        public bool TryGet(Type first, Type second, out int answer)
        {
            Entry e = m_entries[SlotOf(first, second)];
            if (e != null && ReferenceEquals(e.First, first) && ReferenceEquals(e.Second, second))
            {
                answer = e.Answer;
                return true;
            }
            answer = 0;
            return false;
        }

        public int Store(Type first, Type second, int answer)
        {
            m_entries[SlotOf(first, second)] = new Entry(first, second, answer);
            return answer;
        }
    }

    // What a key maps to, made once per key by the given function (which may
    // answer null, kept like any other answer). Read without a lock: a new
    // key goes into a fresh copy of the map. The entry asked for last is kept
    // apart, compared by reference, since hosts ask for the same keys over
    // and over and a key's hash may be a call into the runtime. Two threads
    // meeting a new key at once may each make its value; one of them is kept.
    internal class KeyedCache<TKey, T> where TKey : class where T : class
    {
        private sealed class Last
        {
            public readonly TKey Key;
            public readonly T Value;

            public Last(TKey key, T value) { Key = key; Value = value; }
        }

        private readonly Func<TKey, T> m_make;
        private readonly object m_lock = new object();
        private volatile Dictionary<TKey, T> m_known = new Dictionary<TKey, T>();
        private Last m_last;

        public KeyedCache(Func<TKey, T> make) { m_make = make; }

        public T Of(TKey key)
        {
            Last last = m_last;
            if (last != null && ReferenceEquals(last.Key, key)) return last.Value;
            T value;
            if (!m_known.TryGetValue(key, out value))
            {
                value = m_make(key);
                lock (m_lock)
                {
                    Dictionary<TKey, T> copy = new Dictionary<TKey, T>(m_known);
                    copy[key] = value;
                    m_known = copy;
                }
            }
            m_last = new Last(key, value);
            return value;
        }
    }

    // What a type maps to, made once per type.
    internal sealed class TypeCache<T> : KeyedCache<Type, T> where T : class
    {
        public TypeCache(Func<Type, T> make) : base(make) { }
    }
}
