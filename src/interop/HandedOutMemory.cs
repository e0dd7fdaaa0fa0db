// Native memory a proxy handed to the host: result values and lists, and text
// copies. Before the proxy's domain unloads, the proxy gives these up instead
// of freeing them, since another host thread may still be reading them; the
// handle frees them when the host destroys it. Kept as pairs of kind and
// address in a long[], which crosses the domain boundary as a plain copy.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    internal static class HandedOutMemory
    {
        private const long Value = 0, List = 1, Text = 2;

        public static void AddValue(List<long> into, IntPtr value) { Add(into, Value, value); }
        public static void AddList(List<long> into, IntPtr list) { Add(into, List, list); }
        public static void AddText(List<long> into, IntPtr text) { Add(into, Text, text); }

        private static void Add(List<long> into, long kind, IntPtr p)
        {
            if (p == IntPtr.Zero) return;
            into.Add(kind);
            into.Add(p.ToInt64());
        }

        // Frees each block; one that fails does not keep the others.
        public static void Free(long[] handedOut)
        {
            if (handedOut == null) return;
            for (int i = 0; i + 1 < handedOut.Length; i += 2)
            {
                IntPtr p = new IntPtr(handedOut[i + 1]);
                try
                {
                    if (handedOut[i] == Value) new QelValue(p).Release();
                    else if (handedOut[i] == List) new QelArgumentList(p).Release();
                    else Marshal.FreeHGlobal(p);
                }
                catch (Exception)
                {
                    ThreadAborts.EndIfRequested();
                }
            }
        }
    }
}
