// Keeps the isolated domain in place while any operation works in it. Such
// operations hold the gate shared; unloading the domain holds it alone, so
// that no thread is inside the domain, or about to make a proxy there, when
// it goes. Recursive, because managed code called in the domain may call back
// into the invoker on the same thread.
using System.Threading;

namespace DotNetFrameworkInvokerNS
{
    internal static class IsolatedDomainGate
    {
        private static readonly ReaderWriterLockSlim s_gate = new ReaderWriterLockSlim(LockRecursionPolicy.SupportsRecursion);

        public static void EnterShared() { s_gate.EnterReadLock(); }
        public static void ExitShared() { s_gate.ExitReadLock(); }

        // Throws LockRecursionException on a thread that is working in the
        // domain itself: a domain cannot be unloaded from inside a call into it.
        public static void EnterAlone() { s_gate.EnterWriteLock(); }
        public static void ExitAlone() { s_gate.ExitWriteLock(); }
    }
}
