// Writes a result through a host out-parameter (a pointer to the host's own
// pointer). A null out-parameter is never written through.
using System;

namespace DotNetFrameworkInvokerNS
{
    internal static class HostOut
    {
        public static unsafe void Write(IntPtr ppTarget, IntPtr value)
        {
            if (ppTarget == IntPtr.Zero) return;
            *(IntPtr*)ppTarget = value;
        }
    }
}
