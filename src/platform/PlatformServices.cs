// The runtime services the managed code relies on, made to behave as the
// .NET Framework does where this runtime differs.
using System;

namespace DotNetFrameworkInvokerNS
{
    public static class PlatformServices
    {
        // This runtime leaves the message of AppDomainUnloadedException empty.
        public static string MessageOf(Exception e)
        {
            string message = e.Message;
            if (string.IsNullOrEmpty(message) && e is AppDomainUnloadedException)
                return "Attempted to access an unloaded AppDomain.";
            // ...and that of OverflowException, as for a negative array length.
            if (string.IsNullOrEmpty(message) && e is OverflowException)
                return "Arithmetic operation resulted in an overflow.";
            return message ?? string.Empty;
        }
    }
}
