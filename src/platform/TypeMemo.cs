// Small memos for answers that depend on types alone, asked for on every call
// with the same few types. Each is a fixed table of slots chosen by the types'
// handles; a slot holds one answer, and a miss simply computes it again.
using System;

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
}
