// Large .NET arrays that the host fills in bulk are new memory, and on Linux
// the first touch of each 4 KB page is a fault. Asking for huge pages where
// whole ones fit turns many of those faults into a few, and populating the
// range in one call spares the trap of every fault that remains (the parts of
// the array outside whole huge pages). Advisory only: where a call is missing
// or refused (populating needs Linux 5.14), nothing changes.
using System;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    internal static unsafe class FreshMemory
    {
        private const int MADV_HUGEPAGE = 14;
        private const int MADV_POPULATE_WRITE = 23;
        private const long HugePage = 2 << 20;
        private const long Page = 4 << 10;
        // Below this the faults cost less than the calls. From about here on
        // the runtime gives an array pages of its own; a million Int32
        // elements take less than 4 MiB, so the threshold stays well below.
        private const long Threshold = 1 << 20;

        private static bool s_bUnavailable;

        [DllImport("libc", EntryPoint = "madvise")]
        private static extern int madvise(IntPtr addr, UIntPtr length, int advice);

        // bytes of new memory from address on, about to be written in full.
        public static void AboutToFill(void* address, long bytes)
        {
            if (s_bUnavailable || bytes < Threshold) return;
            try
            {
                Advise((long)address, bytes, HugePage, MADV_HUGEPAGE);
                Advise((long)address, bytes, Page, MADV_POPULATE_WRITE);
            }
            catch (Exception)
            {
                // No such call on this system: the array is filled as it is.
                s_bUnavailable = true;
            }
        }

        // The advice for the whole units of unit bytes within the range: never
        // for memory beyond the array.
        private static void Advise(long address, long bytes, long unit, int advice)
        {
            long start = (address + unit - 1) & ~(unit - 1);
            long end = (address + bytes) & ~(unit - 1);
            if (end > start) madvise((IntPtr)start, (UIntPtr)(ulong)(end - start), advice);
        }
    }
}
