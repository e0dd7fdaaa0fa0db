// Writes a result through a host out-parameter (a pointer to the host's own
// pointer). A null out-parameter is never written through.
using System;
using System.Runtime.CompilerServices;

namespace DotNetFrameworkInvokerNS
{
    internal static class HostOut
    {
        // Compared as a pointer: the runtime's IntPtr equality is a call of
        // its own, and this runs on every planned call.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static unsafe void Write(IntPtr ppTarget, IntPtr value)
        {
            if ((void*)ppTarget == null) return;
            *(IntPtr*)ppTarget = value;
        }
    }
}
