// Small services shared by the proxies and the entry points.
using System;
using System.Runtime.Remoting;
using System.Threading;

namespace DotNetFrameworkInvokerNS
{
    public static class ErrorText
    {
        // The text recorded for a caught exception: the inner exception's
        // message when there is one, else its own. One level only.
        public static string Of(Exception e)
        {
            if (e == null) return string.Empty;
            Exception source = e.InnerException ?? e;
            return PlatformServices.MessageOf(source);
        }
    }

    public static class ThreadAborts
    {
        // An abort of the calling thread ends the operation, not the host's
        // thread. Left standing, the runtime raises it again at the end of
        // every catch, out through the entry into native code, and the host's
        // call never returns. Across a domain boundary the runtime has reset
        // it already.
        public static void EndIfRequested()
        {
            if ((Thread.CurrentThread.ThreadState & ThreadState.AbortRequested) == 0) return;
            try { Thread.ResetAbort(); }
            catch (ThreadStateException) { }
        }
    }

    internal static class ProxyLifetime
    {
        // A proxy that leaves the registry stops being reachable from other domains.
        public static void Disconnect(MarshalByRefObject proxy)
        {
            try { RemotingServices.Disconnect(proxy); }
            catch (Exception) { }
        }
    }
}
