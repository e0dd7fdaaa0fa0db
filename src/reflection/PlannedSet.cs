// The plans of one member that the native side may run as planned: its last
// PlannedPlans of them, each with its signature in native cells the member's
// proxy lends it, at the same index, where the handle's native entry finds
// them. Written under the handle's lock, as the native side reads them.
using System;
using System.Runtime.CompilerServices;

namespace DotNetFrameworkInvokerNS
{
    internal sealed unsafe class PlannedSet<P> where P : class
    {
        private readonly P[] m_plans = new P[CrossingLayout.PlannedPlans];
        private readonly IntPtr* m_signatures;
        private int m_next;

        // signatures: PlannedPlans cells, zeroed.
        public PlannedSet(IntPtr* signatures) { m_signatures = signatures; }

        public IntPtr Cell { get { return (IntPtr)m_signatures; } }

        // plan, with its signature, in place of the oldest; nothing when it is
        // there already.
        public void Keep(P plan, IntPtr signature)
        {
            for (int i = 0; i < m_plans.Length; i++)
                if (ReferenceEquals(m_plans[i], plan)) return;
            int at = m_next;
            m_next = (at + 1) % m_plans.Length;
            // The signature replaced is no longer read: the native side reads
            // them under the same lock.
            m_signatures[at] = signature;
            m_plans[at] = plan;
        }

        // The plan at an index of Cell; null when there is none.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public P At(int index)
        {
            return (uint)index < (uint)m_plans.Length ? m_plans[index] : null;
        }

        // None left for the native side to run.
        public void Forget()
        {
            for (int i = 0; i < m_plans.Length; i++)
            {
                m_signatures[i] = IntPtr.Zero;
                m_plans[i] = null;
            }
        }
    }
}
