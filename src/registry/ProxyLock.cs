// The lock that serializes the operations on one handle. A host thread takes
// it for each operation, nearly always uncontended, so it costs one
// compare-and-swap to take and a plain store to give back, less than the
// runtime's own monitor. It is reentrant, because managed code called
// through a handle may call back into the invoker, on the same thread,
// through the same handle. Its words live in the handle's native entry
// (CrossingLayout.Entry*Offset), where the invoker's native side takes the
// lock too, when it is free, for a call it runs as planned.
//
// Giving it back with a fence (an exchange) would let the owner see every
// thread about to sleep, but the fence waits for all the call's stores,
// which every operation would pay. Without it, the owner's look at the
// waiters may come before its store is seen, and miss a thread that found
// the lock still taken just then: that thread sleeps at most one slice
// (WaitSliceMs) before it tries again, so a missed wake-up delays, never
// strands.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Threading;

namespace DotNetFrameworkInvokerNS
{
    internal unsafe class ProxyLock
    {
        private const int SpinsBeforeWaiting = 20;
        private const int WaitSliceMs = 1;

        private readonly int* m_owner;    // the owning thread's token, 0 when free
        private readonly int* m_depth;    // further holds by the owner, written by the owner alone
        private readonly int* m_waiters;  // threads asleep in Wait or on their way to it

        // entry: the handle's native entry, which outlives this lock.
        internal ProxyLock(byte* entry)
        {
            m_owner = (int*)(entry + CrossingLayout.EntryOwnerOffset);
            m_depth = (int*)(entry + CrossingLayout.EntryDepthOffset);
            m_waiters = (int*)(entry + CrossingLayout.EntryWaitersOffset);
        }

        public void Enter()
        {
            int me = HostThread.Current.Token;
            if (Interlocked.CompareExchange(ref *m_owner, me, 0) == 0) return;
            if (Volatile.Read(ref *m_owner) == me)
            {
                (*m_depth)++;
                return;
            }
            EnterContended(me);
        }

        // Takes the lock for the thread with this token only when it is free:
        // no reentry, no waiting.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool TryEnterFree(int token) { return Interlocked.CompareExchange(ref *m_owner, token, 0) == 0; }

        // The token of the thread that holds the lock, 0 when it is free.
        public int OwnerToken { get { return Volatile.Read(ref *m_owner); } }

        // For its holder: whether it holds the lock more than once.
        public bool HeldAgain { get { return *m_depth > 0; } }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void Exit()
        {
            if (*m_depth > 0)
            {
                (*m_depth)--;
                return;
            }
            // A release store: what the operation wrote is seen by the next
            // holder. A sleeper this read misses wakes by its slice.
            Volatile.Write(ref *m_owner, 0);
            if (Volatile.Read(ref *m_waiters) != 0) WakeWaiters();
        }

        // Also for the native side, which gave the lock back and found
        // threads waiting.
        internal void WakeWaiters()
        {
            lock (this) Monitor.PulseAll(this);
        }

        private void EnterContended(int me)
        {
            SpinWait spin = new SpinWait();
            for (int i = 0; i < SpinsBeforeWaiting; i++)
            {
                spin.SpinOnce();
                if (Interlocked.CompareExchange(ref *m_owner, me, 0) == 0) return;
            }
            lock (this)
            {
                Interlocked.Increment(ref *m_waiters);
                try
                {
                    while (Interlocked.CompareExchange(ref *m_owner, me, 0) != 0) Monitor.Wait(this, WaitSliceMs);
                }
                finally
                {
                    Interlocked.Decrement(ref *m_waiters);
                }
            }
        }
    }

    // What the registry keeps per host thread: a small number of the thread's
    // own (never 0; the native side's token for the thread), cheaper to read
    // than its managed id, which goes through the runtime, and the handles it
    // held last. One thread-static object, as
    // each thread-static read costs a look-up.
    internal sealed class HostThread
    {
        [System.ThreadStatic] private static HostThread t_current;

        public readonly int Token;
        public readonly Thread Thread;
        public RegisteredProxy LastHeld;

        // An operation of this thread's that another thread has ended, or is
        // ending, and the handles whose stop waits for this thread to settle it
        // (OperationStops, under its lock).
        internal StopReason IssuedStop;
        internal int AskedAt;       // when, in Environment.TickCount
        internal bool AbortIssued;  // the thread was aborted for it
        internal readonly List<RegisteredProxy> StopsToSettle = new List<RegisteredProxy>();

        // The handles held before the last, newest first: a host that works
        // with a few objects in turn finds each here, not in the map under
        // its lock. Fields rather than an array, which checks every store.
        private RegisteredProxy m_before1, m_before2, m_before3;

        // entry is held now: it becomes LastHeld, the one held last the first
        // of those held before, each of them there once.
        public void Held(RegisteredProxy entry)
        {
            RegisteredProxy last = LastHeld;
            if (ReferenceEquals(last, entry)) return;
            LastHeld = entry;
            if (!ReferenceEquals(m_before1, entry))
            {
                if (!ReferenceEquals(m_before2, entry)) m_before3 = m_before2;
                m_before2 = m_before1;
            }
            m_before1 = last;
        }

        // The entry of a handle held last or shortly before, or null; as last
        // seen, not checked.
        public RegisteredProxy Recall(ulong key)
        {
            RegisteredProxy e = LastHeld;
            if (e != null && e.Key == key) return e;
            e = m_before1;
            if (e != null && e.Key == key) return e;
            e = m_before2;
            if (e != null && e.Key == key) return e;
            e = m_before3;
            return e != null && e.Key == key ? e : null;
        }

        private HostThread(int token)
        {
            Token = token;
            Thread = Thread.CurrentThread;
        }

        // The threads by token, for the thread that ends an operation another
        // thread runs; held weakly, so that a thread that ended goes.
        private static readonly Dictionary<int, WeakReference> s_byToken = new Dictionary<int, WeakReference>();

        public static HostThread ByToken(int token)
        {
            WeakReference found;
            lock (s_byToken) return s_byToken.TryGetValue(token, out found) ? found.Target as HostThread : null;
        }

        private static void Register(HostThread thread)
        {
            lock (s_byToken)
            {
                // Now and then the threads that ended are dropped, so that
                // the table follows the threads that live.
                if (s_byToken.Count >= 64 && (s_byToken.Count & (s_byToken.Count - 1)) == 0) DropEnded();
                s_byToken[thread.Token] = new WeakReference(thread);
            }
        }

        private static void DropEnded()
        {
            List<int> ended = new List<int>();
            foreach (KeyValuePair<int, WeakReference> pair in s_byToken)
                if (!pair.Value.IsAlive) ended.Add(pair.Key);
            foreach (int token in ended) s_byToken.Remove(token);
        }

        public static HostThread Current
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                HostThread current = t_current;
                return current ?? Make();
            }
        }

        private static HostThread Make()
        {
            int token = NativeHost.ThreadToken();
            HostThread made = new HostThread(token);
            Register(made);
            t_current = made;
            return made;
        }
    }
}
