using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    // Reaches the managed entry that ends the call running on an object
    // handle, which no invoker slot offers yet.
    public static class InterruptHooks
    {
        public static long Interrupt(long nHandle)
        {
            InvokerEntry.ObjectInterrupt(unchecked((ulong)nHandle));
            return 0;
        }
    }
}
