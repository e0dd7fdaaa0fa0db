// An object as a new host value by the rules for results, or nothing when it
// has no host form (the value would hold no type at all).
using System;

namespace DotNetFrameworkInvokerNS
{
    internal static class HostForm
    {
        // A new host value owned by the caller, or zero.
        public static IntPtr Of(object value)
        {
            IntPtr made = CSValueConverter.DotNetValueToQelValue(value);
            QelValue host = new QelValue(made);
            if (host.GetQelType() != (int)EnumQelValueType.QelType_None || host.IsArray() != 0) return made;
            host.Release();
            return IntPtr.Zero;
        }
    }
}
