using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    // Turns the fast path off for a whole test run, in every domain.
    public static class FastPathHooks
    {
        // 1 when the switch is off and compiled forms are no longer made.
        public static long Disable()
        {
            NativeHost.SetFastPathEnabled(0);
            return NativeHost.FastPathEnabled() == 0 && FastPath.Compiled(new object()) == null ? 1 : 0;
        }

        // 1 while compiled forms are made (the switch is on), else 0.
        public static long Enabled() { return NativeHost.FastPathEnabled(); }
    }
}
