// The lock that serializes the operations on one handle. A host thread takes
// it for each operation, nearly always uncontended, so it costs one
// compare-and-swap to take and one exchange to give back; the runtime's own
// monitor costs about five times that here. It is reentrant, because managed
// code called through a handle may call back into the invoker, on the same
// thread, through the same handle.
using System.Runtime.CompilerServices;
using System.Threading;

namespace DotNetFrameworkInvokerNS
{
    internal class ProxyLock
    {
        private const int SpinsBeforeWaiting = 20;

        private int m_owner;    // the owning thread's token, 0 when free
        private int m_depth;    // further holds by the owner, written by the owner alone
        private int m_waiters;  // threads asleep in Wait or on their way to it

        public void Enter()
        {
            int me = ThreadToken.Current;
            if (Interlocked.CompareExchange(ref m_owner, me, 0) == 0) return;
            if (Volatile.Read(ref m_owner) == me)
            {
                m_depth++;
                return;
            }
            EnterContended(me);
        }

        // Takes the lock only when it is free: no reentry, no waiting.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool TryEnterFree() { return Interlocked.CompareExchange(ref m_owner, ThreadToken.Current, 0) == 0; }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void Exit()
        {
            if (m_depth > 0)
            {
                m_depth--;
                return;
            }
            // A full fence: the waiter count is read only after the lock is
            // seen free, so a thread about to sleep is either seen here or
            // finds the lock free itself.
            Interlocked.Exchange(ref m_owner, 0);
            if (Volatile.Read(ref m_waiters) != 0) WakeWaiters();
        }

        private void WakeWaiters()
        {
            lock (this) Monitor.PulseAll(this);
        }

        private void EnterContended(int me)
        {
            SpinWait spin = new SpinWait();
            for (int i = 0; i < SpinsBeforeWaiting; i++)
            {
                spin.SpinOnce();
                if (Interlocked.CompareExchange(ref m_owner, me, 0) == 0) return;
            }
            lock (this)
            {
                Interlocked.Increment(ref m_waiters);
                try
                {
                    while (Interlocked.CompareExchange(ref m_owner, me, 0) != 0) Monitor.Wait(this);
                }
                finally
                {
                    Interlocked.Decrement(ref m_waiters);
                }
            }
        }
    }

    // A small number of this thread's own, never 0: cheaper to read than the
    // thread's managed id, which goes through the runtime.
    internal static class ThreadToken
    {
        [System.ThreadStatic] private static int t_token;
        private static int s_last;

        public static int Current
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                int token = t_token;
                return token != 0 ? token : Assign();
            }
        }

        private static int Assign()
        {
            int token;
            do token = Interlocked.Increment(ref s_last); while (token == 0);
            t_token = token;
            return token;
        }
    }
}
