// Managed side of the conversion benchmark: the converters on a host value
// the benchmark built, and the least managed work the same result needs.
using System;
using DotNetFrameworkInvokerNS;

namespace ConvertBench
{
    public static class Conversions
    {
        private static object s_held;
        private static long[] s_plain;

        // Host value -> .NET array, kept; answers its length.
        public static long ToDotNet(IntPtr value)
        {
            s_held = CSValueConverter.QelValueToDotNetValue(value);
            return ((Array)s_held).Length;
        }

        // What is held -> a new host value, owned by the caller.
        public static IntPtr ToHost()
        {
            return CSValueConverter.DotNetValueToQelValue(s_held);
        }

        public static long HoldPlain(long n)
        {
            s_plain = new long[n];
            for (long i = 0; i < n; i++) s_plain[i] = i * 3;
            s_held = s_plain;
            return n;
        }

        public static long HoldNullable(long n)
        {
            long?[] values = new long?[n];
            for (long i = 0; i < n; i++) values[i] = i % 10 == 0 ? (long?)null : i * 3;
            s_held = values;
            return n;
        }

        // Baseline: a new Nullable<Int64>[] filled from an Int64[] by a typed loop.
        public static long FillNullable(long unused)
        {
            long?[] values = new long?[s_plain.Length];
            for (int i = 0; i < values.Length; i++) values[i] = s_plain[i];
            s_held = values;
            return values.Length;
        }
    }
}
