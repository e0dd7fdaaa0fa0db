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
            foreach (IntPtr entry in new QelArgumentList(pQelValueList).GetArguments())
            {
                if (entry == IntPtr.Zero) continue;
                ICSValue value = CSValueConverter.FromQelValue(entry);
                if (value != null) list.AddArgument(value);
            }
            return list;
        }

        // The same arguments as FromQelArgumentList(list).ToArray(), without the
        // managed list in between: what the reflection engine works on.
        public static unsafe object[] ArgumentsOf(IntPtr pQelValueList)
        {
            if (pQelValueList == IntPtr.Zero) return new object[0];
            // Most calls have few arguments: read them into the stack first.
            const int Room = 16;
            IntPtr* room = stackalloc IntPtr[Room];
            long read = QelValue.Check(NativeHost.ReadArgList(pQelValueList, room, Room));
            if (read < 0)
            {
                IntPtr[] all = new QelArgumentList(pQelValueList).GetArguments();
                fixed (IntPtr* p = all) return Convert(p, all.Length);
            }
            return Convert(room, (int)read);
        }

        private static unsafe object[] Convert(IntPtr* entries, int count)
        {
            int n = 0;
            for (int i = 0; i < count; i++) if (entries[i] != IntPtr.Zero) n++;
            object[] result = new object[n];
            int k = 0;
            for (int i = 0; i < count; i++)
            {
                if (entries[i] != IntPtr.Zero) result[k++] = CSValueConverter.QelValueToDotNetValue(entries[i]);
            }
            return result;
        }

        // The same host list as ToQelArgumentList of a managed list filled with
        // AddArray(objects): a null object records no type, so it becomes a null
        // host value of type code 0.
        public static unsafe IntPtr ObjectsToQelArgumentList(object[] objects)
        {
            const int Room = 16;
            IntPtr* room = stackalloc IntPtr[Room];
            if (objects.Length > Room)
            {
                IntPtr[] many = new IntPtr[objects.Length];
                fixed (IntPtr* p = many) return ObjectsToQelArgumentList(objects, p);
            }
            return ObjectsToQelArgumentList(objects, room);
        }

        private static unsafe IntPtr ObjectsToQelArgumentList(object[] objects, IntPtr* values)
        {
            int made = 0;
            try
            {
                for (; made < objects.Length; made++)
                {
                    object o = objects[made];
                    values[made] = o != null ? CSValueConverter.DotNetValueToQelValue(o) : CSValueConverter.ToQelValue(new CCSValue());
                }
            }
            catch
            {
                for (int i = 0; i < made; i++) new QelValue(values[i]).Release();
                throw;
            }
            return QelArgumentList.NewOf(values, objects.Length).Ptr;
        }

        // A new CQelArgumentList owned by the caller, one entry per managed
        // entry (a null pointer for a null one); null for a null list. Every
        // entry is converted before the list is made; when a conversion fails,
        // the values made so far are released and nothing is returned.
        public static IntPtr ToQelArgumentList(ICSArgumentList csValueList)
        {
            if (csValueList == null) return IntPtr.Zero;
            IntPtr[] values = new IntPtr[csValueList.GetCount()];
            int made = 0;
            try
            {
                for (; made < values.Length; made++)
                {
                    ICSValue entry = csValueList.GetArgument((uint)made);
                    values[made] = entry == null ? IntPtr.Zero : CSValueConverter.ToQelValue(entry);
                }
            }
            catch
            {
                for (int i = 0; i < made; i++) new QelValue(values[i]).Release();
                throw;
            }
            // A list that fails while taking the values releases those it took.
            return QelArgumentList.NewOf(values).Ptr;
        }
    }
}
