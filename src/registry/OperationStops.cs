// Ends operations that other threads run on a set of handles, as the
// platform's own domain unload ends the calls in a domain: the thread running
// one is aborted, the operation answers its failure code with a text saying
// why, the abort is reset, and the thread calls on. Used by an unload for the
// calls still running in the isolated domain, and by an interrupt for the call
// running on one handle, which then stays usable.
//
// An abort lands where the runtime lets it: in managed code, at once; a thread
// in native code (a native function the method called, host code) gets it
// when it returns to managed code, and not before.
//
// The abort must land in the operation it was meant for and in no later one:
// a thread that went back to the host with an abort pending would have the
// next operation it starts ended. The operation's handle lock tells who runs
// on a handle (its owner), and every operation reads its handles' Attention
// after letting go of them. A stop raises Attention, makes every
// thread's earlier stores seen (a process-wide barrier, so that the operations
// pay no fence for it) and then reads the owner: a thread that still owns the
// handle then is still in the operation, and will see the raised Attention
// when it lets go, and settle (Settle) before it leaves managed code.
//
// The abort itself comes only once the operation has run on for Delay after
// the stop was asked for, and still runs: one that ends meanwhile ends as it
// would have, untouched. So an abort never falls on an operation that is just
// taking its handle, where it could leave the handle's lock taken; it falls
// on one that runs long, nearly always in the code it was called for.
using System;
using System.Collections.Generic;
using System.Threading;

namespace DotNetFrameworkInvokerNS
{
    internal enum StopReason { None = 0, Interrupted = 1, Unloaded = 2 }

    internal static class OperationStops
    {
        public const string InterruptedText = "The call was interrupted.";
        public const string UnloadedText = "The call was ended because the isolated domain \"CustomDomain\" was unloaded.";

        private const int DelayMs = 20;

        // Held while a stop is asked for or carried out and while a thread
        // settles one, so that a thread never settles halfway through a
        // decision about itself.
        private static readonly object s_lock = new object();
        // The threads asked to stop that have not settled yet.
        private static readonly List<HostThread> s_asked = new List<HostThread>();
        private static readonly Timer s_timer = new Timer(OnTimer, null, Timeout.Infinite, Timeout.Infinite);
        private static bool s_timerDue;

        // Asks the operation running on each of the handles, if one is, to
        // end; never waits for one. Not the caller's own: a thread cannot end
        // an operation that is running under it.
        public static void Stop(List<RegisteredProxy> entries, StopReason reason)
        {
            lock (s_lock)
            {
                foreach (RegisteredProxy entry in entries) entry.AddStop();
                bool[] kept = new bool[entries.Count];
                try
                {
                    Interlocked.MemoryBarrierProcessWide();
                    int me = HostThread.Current.Token;
                    int now = Environment.TickCount;
                    for (int i = 0; i < entries.Count; i++)
                    {
                        // A handle no longer listed runs nothing, and its
                        // entry may have gone back (RegisteredProxy.Unlisted).
                        if (entries[i].IsUnlisted) continue;
                        int owner = entries[i].OwnerToken;
                        if (owner == 0 || owner == me) continue;
                        HostThread target = HostThread.ByToken(owner);
                        if (target != null) kept[i] = Ask(target, entries[i], reason, now);
                    }
                }
                finally
                {
                    // What no thread settles goes now.
                    for (int i = 0; i < entries.Count; i++)
                        if (!kept[i]) entries[i].DropStop();
                }
                if (s_asked.Count != 0) Schedule();
            }
        }

        // Under s_lock.
        private static void Schedule()
        {
            if (s_timerDue) return;
            s_timerDue = true;
            s_timer.Change(DelayMs, Timeout.Infinite);
        }

        // Under s_lock; true when the target keeps the entry's stop to settle.
        // An interrupt asks a thread once until it settles; an unload asks
        // again, each round, since it has to end every call in the domain.
        private static bool Ask(HostThread target, RegisteredProxy entry, StopReason reason, int now)
        {
            if (target.IssuedStop != StopReason.None && reason != StopReason.Unloaded) return false;
            if (target.IssuedStop == StopReason.None)
            {
                target.AskedAt = now;
                s_asked.Add(target);
            }
            target.IssuedStop = reason;
            target.StopsToSettle.Add(entry);
            return true;
        }

        private static void OnTimer(object unused)
        {
            try { AbortOverdue(); }
            catch (Exception) { ThreadAborts.EndIfRequested(); }
        }

        // Aborts the threads asked Delay ago or longer that still run on a
        // handle they were asked for. For an unload, one whose abort was taken
        // back meanwhile (an operation nested in the call took it, or code of
        // the call reset it and went on) is aborted again.
        private static void AbortOverdue()
        {
            lock (s_lock)
            {
                s_timerDue = false;
                if (s_asked.Count == 0) return;
                Interlocked.MemoryBarrierProcessWide();
                int now = Environment.TickCount;
                bool waiting = false;
                foreach (HostThread target in s_asked)
                {
                    if (unchecked(now - target.AskedAt) < DelayMs)
                    {
                        waiting = true;
                        continue;
                    }
                    if (target.AbortIssued && target.IssuedStop != StopReason.Unloaded) continue;
                    if (!RunsOnAny(target)) continue;
                    if ((target.Thread.ThreadState & (ThreadState.AbortRequested | ThreadState.Stopped)) != 0) continue;
                    target.AbortIssued = true;
                    try { target.Thread.Abort(); }
                    catch (ThreadStateException) { }
                }
                if (waiting) Schedule();
            }
        }

        private static bool RunsOnAny(HostThread target)
        {
            foreach (RegisteredProxy entry in target.StopsToSettle)
                if (entry.OwnerToken == target.Token) return true;
            return false;
        }

        // The operation's answer, when it found the Attention of a handle it
        // worked on raised once it let go of it. code: what the operation
        // answered; stopCode: its answer when it was ended (-10 for a method,
        // -13 for a property operation). ppFirstOut, ppSecondOut: its
        // out-parameters for results, or zero. raised: an abort left the
        // operation's own handling.
        //
        // A handle destroyed during the operation makes it answer DotNetFailed
        // with those out-parameters set to null, since what they were about to
        // receive goes with the handle; once the outermost operation on it has
        // let go, the handle's proxy ends. An operation whose abort was raised
        // in it answers stopCode, with the text recorded on its handle. One
        // whose abort had not been raised yet when it got here had done its
        // work: the abort is taken back, and the answer stands.
        public static int Settle(RegisteredProxy held, bool isObject, int code, int stopCode, IntPtr ppFirstOut,
                                 IntPtr ppSecondOut, bool raised = false)
        {
            HostThread me = HostThread.Current;
            if (held.ReplacedUnderCall && held.OwnerToken != me.Token) CRealInstanceManager.EndReplaced(held);
            bool late;
            StopReason stopped = TakeStop(me, out late);
            if (late && !raised) stopped = StopReason.None;
            if (held.RemovedUnderCall)
            {
                HostOut.Write(ppFirstOut, IntPtr.Zero);
                HostOut.Write(ppSecondOut, IntPtr.Zero);
                if (held.OwnerToken != me.Token)
                {
                    CRealInstanceManager.FinishRemoval(held);
                    SettleThread();
                }
                return (int)EnumDotNetErrorCode.DotNetFailed;
            }
            if (stopped == StopReason.None) return code;
            RecordStopText(held, isObject, stopped);
            return stopCode;
        }

        // Takes back any stop issued to the calling thread, raised or not: for
        // the library's own brief holds of a handle, which no stop is meant for.
        public static void SettleThread()
        {
            bool late;
            TakeStop(HostThread.Current, out late);
        }

        // The stop asked of this thread, now over, or None. late: it did not
        // end the operation: no abort came yet, or it came after the
        // operation's work (still pending, it is taken back; or raised here).
        private static StopReason TakeStop(HostThread me, out bool late)
        {
            late = false;
            bool raisedHere = false;
            for (;;)
            {
                try
                {
                    lock (s_lock)
                    {
                        StopReason reason = me.IssuedStop;
                        if (reason == StopReason.None) return reason;
                        // No abort is issued to this thread while the lock is held.
                        bool aborted = me.AbortIssued;
                        bool pending = aborted && (Thread.CurrentThread.ThreadState & ThreadState.AbortRequested) != 0;
                        if (pending) Thread.ResetAbort();
                        me.IssuedStop = StopReason.None;
                        me.AbortIssued = false;
                        s_asked.Remove(me);
                        foreach (RegisteredProxy entry in me.StopsToSettle) entry.DropStop();
                        me.StopsToSettle.Clear();
                        // For an unload, which aborts again, an abort raised
                        // here may be the second the operation met.
                        late = !aborted || pending || (raisedHere && reason != StopReason.Unloaded);
                        return reason;
                    }
                }
                catch (ThreadAbortException)
                {
                    // Raised on the way here, after the operation's work.
                    raisedHere = true;
                    ThreadAborts.EndIfRequested();
                }
            }
        }

        // The ended operation's text: on its proxy, which an interrupted handle
        // keeps; and, for an unload, on the handle too, which answers it once
        // the unload has taken its proxy. An isolated handle's proxy is not
        // asked then: the unload holds the domain's gate. The handle is held
        // again for it, briefly, which no stop ends (a stop waits longer).
        private static void RecordStopText(RegisteredProxy held, bool isObject, StopReason stopped)
        {
            string text = stopped == StopReason.Unloaded ? UnloadedText : InterruptedText;
            try
            {
                if (stopped == StopReason.Unloaded)
                {
                    held.Enter();
                    try { held.UnloadText = text; }
                    finally { held.Exit(); }
                    if (held.Isolated) return;
                }
                bool gated;
                RegisteredProxy again = CRealInstanceManager.Hold(held.Key, isObject, out gated);
                if (again == null) return;
                try { ((CProxyBase)again.Proxy).RecordFailure(text); }
                finally { CRealInstanceManager.Release(again, gated); }
            }
            catch (Exception)
            {
                ThreadAborts.EndIfRequested();
            }
            finally
            {
                // A stop that came meanwhile is no stop of the operation's.
                SettleThread();
            }
        }
    }
}
