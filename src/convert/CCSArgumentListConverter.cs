// Whole argument lists: a host list into a managed list, and a managed list
// into a new owning host list, one value conversion per entry in order.
using System;

namespace DotNetFrameworkInvokerNS
{
    public static class CCSArgumentListConverter
    {
        // Never null. A null entry of the host list leaves no entry, so the
        // arguments after it move up by one.
        public static ICSArgumentList FromQelArgumentList(IntPtr pQelValueList)
        {
            CCSArgumentList list = new CCSArgumentList();
            if (pQelValueList == IntPtr.Zero) return list;
            QelArgumentList host = new QelArgumentList(pQelValueList);
            for (uint i = 0; (long)i < host.GetCount(); i++)
            {
                QelValue entry = host.GetArgument(i);
                if (entry.IsNullPointer) continue;
                ICSValue value = CSValueConverter.FromQelValue(entry.Ptr);
                if (value != null) list.AddArgument(value);
            }
            return list;
        }

        // A new CQelArgumentList owned by the caller, one entry per managed
        // entry (a null pointer for a null one); null for a null list. On a
        // failure the list built so far is released and nothing is returned.
        public static IntPtr ToQelArgumentList(ICSArgumentList csValueList)
        {
            if (csValueList == null) return IntPtr.Zero;
            QelArgumentList host = QelArgumentList.New();
            try
            {
                for (uint i = 0; i < csValueList.GetCount(); i++)
                {
                    ICSValue entry = csValueList.GetArgument(i);
                    QelValue converted = new QelValue(entry == null ? IntPtr.Zero : CSValueConverter.ToQelValue(entry));
                    try
                    {
                        host.AddArgument(converted);
                    }
                    catch
                    {
                        // The list did not take it.
                        converted.Release();
                        throw;
                    }
                }
            }
            catch
            {
                host.Release();
                throw;
            }
            return host.Ptr;
        }
    }
}
