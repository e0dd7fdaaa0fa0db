// The runtime services the managed code relies on, made to behave as the
// .NET Framework does where this runtime differs.
using System;

namespace DotNetFrameworkInvokerNS
{
    public static class PlatformServices
    {
        // The one place an exception's message is read. Message is virtual:
        // an exception of the called code may throw from it or answer null,
        // and the failure being reported must not turn into another one.
        public static string MessageOf(Exception e)
        {
            string message;
            try
            {
                message = e.Message;
            }
            catch (Exception)
            {
                return UnreadableMessage(e);
            }
            if (message == null) return UnreadableMessage(e);
            // This runtime leaves the message of AppDomainUnloadedException empty.
            if (message.Length == 0 && e is AppDomainUnloadedException)
                return "Attempted to access an unloaded AppDomain.";
            // ...and that of OverflowException, as for a negative array length.
            if (message.Length == 0 && e is OverflowException)
                return "Arithmetic operation resulted in an overflow.";
            return message;
        }

        private static string UnreadableMessage(Exception e)
        {
            return "An exception of type '" + e.GetType().FullName + "' was raised; its message could not be read.";
        }
    }
}
