// Keeps the isolated domain in place while any operation works in it. Such
// operations pass the gate shared; an unload closes it, so that newcomers wait
// for the unload, and goes on once no thread is inside any more, so that no
// thread is inside the domain, or about to make a proxy there, when it goes.
// Reentrant, because managed code called in the domain may call back into the
// invoker on the same thread. The unload waits in slices, ending the calls
// still inside between them, rather than for good.
using System.Threading;

namespace DotNetFrameworkInvokerNS
{
    internal static class IsolatedDomainGate
    {
        private static readonly object s_lock = new object();
        private static int s_inside;   // threads inside, each once however deep
        private static bool s_closed;  // an unload has the gate, or waits for it to empty
        [System.ThreadStatic] private static int t_depth;

        // The counts change in finally blocks, where no abort lands: an abort
        // between the two would leave the gate counting a thread that left.
        public static void EnterShared()
        {
            if (t_depth > 0)
            {
                t_depth++;
                return;
            }
            lock (s_lock)
            {
                while (s_closed) Monitor.Wait(s_lock);
                try { }
                finally
                {
                    s_inside++;
                    t_depth = 1;
                }
            }
        }

        public static void ExitShared()
        {
            if (t_depth > 1)
            {
                t_depth--;
                return;
            }
            lock (s_lock)
            {
                try { }
                finally
                {
                    t_depth = 0;
                    s_inside--;
                    if (s_closed) Monitor.PulseAll(s_lock);
                }
            }
        }

        // Closes the gate for an unload, once any other unload is done. False,
        // leaving it open, on a thread that is working in the domain itself: a
        // domain cannot be unloaded from inside a call into it.
        public static bool Close()
        {
            if (t_depth > 0) return false;
            lock (s_lock)
            {
                while (s_closed) Monitor.Wait(s_lock);
                s_closed = true;
            }
            return true;
        }

        // With the gate closed: whether no thread is inside, waiting up to
        // milliseconds for the last one to leave.
        public static bool WaitUntilEmpty(int milliseconds)
        {
            int start = System.Environment.TickCount;
            lock (s_lock)
            {
                for (;;)
                {
                    if (s_inside == 0) return true;
                    int left = milliseconds - unchecked(System.Environment.TickCount - start);
                    if (left <= 0) return false;
                    Monitor.Wait(s_lock, left);
                }
            }
        }

        public static void Open()
        {
            lock (s_lock)
            {
                s_closed = false;
                Monitor.PulseAll(s_lock);
            }
        }
    }
}
