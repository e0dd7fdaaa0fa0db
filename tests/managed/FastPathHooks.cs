using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    // Turns the fast path off for a whole test run, in every domain.
    public static class FastPathHooks
    {
        public static long Disable()
        {
            NativeHost.SetFastPathEnabled(0);
            return NativeHost.FastPathEnabled() == 0 ? 1 : 0;
        }
    }
}
