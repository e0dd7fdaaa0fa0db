using System;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    // Reaches the registry's key counter, which hosts cannot set.
    public static class RegistryHooks
    {
        public static long SetKeyState(long key, long isRepeat)
        {
            CRealInstanceManager.SetKeyStateForTest(unchecked((ulong)key), (int)isRepeat);
            return 0;
        }

        public static long IsRepeat() { return CRealInstanceManager.IsRepeatKeyForTest; }
        public static long Count() { return CRealInstanceManager.CountForTest; }
    }
}
