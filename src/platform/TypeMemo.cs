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

    // What a type maps to, made once per type by the given function. Read
    // without a lock: a new type goes into a fresh copy of the map. The entry
    // asked for last is kept apart, since a type's hash is a call into the
    // runtime and hosts ask for the same types over and over.
    internal sealed class TypeCache<T> where T : class
    {
        private sealed class Last
        {
            public readonly Type Type;
            public readonly T Value;

            public Last(Type type, T value) { Type = type; Value = value; }
        }

        private readonly Func<Type, T> m_make;
        private readonly object m_lock = new object();
        private volatile Dictionary<Type, T> m_known = new Dictionary<Type, T>();
        private Last m_last;

        public TypeCache(Func<Type, T> make) { m_make = make; }

        public T Of(Type type)
        {
            Last last = m_last;
            if (last != null && ReferenceEquals(last.Type, type)) return last.Value;
            T value;
            if (!m_known.TryGetValue(type, out value))
            {
                value = m_make(type);
                lock (m_lock)
                {
                    Dictionary<Type, T> copy = new Dictionary<Type, T>(m_known);
                    copy[type] = value;
                    m_known = copy;
                }
            }
            m_last = new Last(type, value);
            return value;
        }
    }
}
