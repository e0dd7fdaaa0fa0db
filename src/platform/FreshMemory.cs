// Large .NET arrays that the host fills in bulk are new memory, and on Linux
// the first touch of each 4 KB page is a fault; asking for huge pages first
// turns a few thousand faults into a few. Advisory only: where the call is
// missing or refused, nothing changes.
using System;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    internal static unsafe class FreshMemory
    {
        private const int MADV_HUGEPAGE = 14;
        private const long HugePage = 2 << 20;
        // Below this the faults cost less than the call.
        private const long Threshold = 4 << 20;

        private static bool s_bUnavailable;

        [DllImport("libc", EntryPoint = "madvise")]
        private static extern int madvise(IntPtr addr, UIntPtr length, int advice);

        // bytes of new memory from address on, about to be written in full.
        public static void AboutToFill(void* address, long bytes)
        {
            if (s_bUnavailable || bytes < Threshold) return;
            long start = ((long)address + HugePage - 1) & ~(HugePage - 1);
            long end = ((long)address + bytes) & ~(HugePage - 1);
            if (end <= start) return;
            try
            {
                madvise((IntPtr)start, (UIntPtr)(ulong)(end - start), MADV_HUGEPAGE);
            }
            catch (Exception)
            {
                // No such call on this system: the array is filled as it is.
                s_bUnavailable = true;
            }
        }
    }
}
