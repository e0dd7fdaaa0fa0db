// Entry points through which the host tests and the benchmark drive the
// converters on host values they built. Texts come back as new host string
// values, owned by the caller.
using System;
using System.Text;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    public static class ConvertProbe
    {
        private static IntPtr HostText(string text)
        {
            return CSValueConverter.DotNetValueToQelValue(text);
        }

        private static string Failure(Exception e)
        {
            return "!" + e.GetType().Name + ": " + e.Message;
        }

        // What FromQelValue made of the host value ("Int32?[]{5,null,7}"), or
        // "!ExceptionType: message".
        public static IntPtr Describe(IntPtr value)
        {
            string text;
            try { text = Show.Value(CSValueConverter.FromQelValue(value).GetValue()); }
            catch (Exception e) { text = Failure(e); }
            return HostText(text);
        }

        // Host value -> .NET object -> new host value.
        public static IntPtr RoundTrip(IntPtr value)
        {
            return CSValueConverter.ToQelValue(CSValueConverter.FromQelValue(value));
        }

        // The object array a host list becomes, "|" between the entries.
        public static IntPtr DescribeList(IntPtr list)
        {
            string text;
            try
            {
                object[] args = CCSArgumentListConverter.FromQelArgumentList(list).ToArray();
                var joined = new StringBuilder();
                for (int i = 0; i < args.Length; i++) joined.Append(i == 0 ? "" : " | ").Append(Show.Value(args[i]));
                text = joined.ToString();
            }
            catch (Exception e) { text = Failure(e); }
            return HostText(text);
        }

        // Host list -> managed list -> object array -> managed list -> new host list.
        public static IntPtr RoundTripList(IntPtr list)
        {
            CCSArgumentList after = new CCSArgumentList();
            after.AddArray(CCSArgumentListConverter.FromQelArgumentList(list).ToArray());
            return CCSArgumentListConverter.ToQelArgumentList(after);
        }

        // ---- benchmark ----

        private static object s_held;

        // Converts the host value to .NET and keeps the result; answers its length.
        public static long HoldFromHost(IntPtr value)
        {
            s_held = CSValueConverter.QelValueToDotNetValue(value);
            Array array = s_held as Array;
            return array == null ? -1 : array.Length;
        }

        // Keeps a plain Int64[] of n elements, element i holding i.
        public static long HoldPlainLongs(long n)
        {
            long[] values = new long[n];
            for (long i = 0; i < n; i++) values[i] = i;
            s_held = values;
            return n;
        }

        // A new host value converted from what is held.
        public static IntPtr HeldToHost()
        {
            return CSValueConverter.DotNetValueToQelValue(s_held);
        }
    }
}
