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

        // Most calls have few arguments: their entries and scalars are read
        // into the stack first, in batches of at most SlotRoom scalars.
        internal const int Room = CrossingLayout.EntryRoom;
        internal const int SlotRoom = CrossingLayout.SlotRoom;

        // The same arguments as FromQelArgumentList(list).ToArray(), without the
        // managed list in between: what the reflection engine works on.
        public static unsafe object[] ArgumentsOf(IntPtr pQelValueList)
        {
            if ((void*)pQelValueList == null) return new object[0];
            IntPtr* room = stackalloc IntPtr[Room];
            ScalarSlot* slots = stackalloc ScalarSlot[SlotRoom];
            int read;
            long n = ReadArguments(pQelValueList, room, slots, &read);
            return n < 0 ? ArgumentsOfLongList(pQelValueList) : ArgumentsFrom(room, (int)n, slots, SlotRoom, read);
        }

        // The list's entries into room (Room of them at most) and the leading
        // scalars into slots (SlotRoom), *read of them; -1 when the list is
        // longer.
        internal static unsafe long ReadArguments(IntPtr pQelValueList, IntPtr* room, ScalarSlot* slots, int* read)
        {
            *read = 0;
            int fits;
            return QelValue.Check(NativeHost.ReadArgSlots(pQelValueList, room, Room, slots, SlotRoom, read,
                                                          null, IntPtr.Zero, null, &fits, null, 0));
        }

        internal static unsafe object[] ArgumentsOfLongList(IntPtr pQelValueList)
        {
            IntPtr[] all = new QelArgumentList(pQelValueList).GetArguments();
            // The scalars are read in batches of SlotRoom.
            ScalarSlot* slots = stackalloc ScalarSlot[SlotRoom];
            fixed (IntPtr* p = all)
                return ArgumentsFrom(p, all.Length, slots, SlotRoom, 0);
        }

        // The converted value of every entry that is not null. The first read
        // of them were read into slots already; the rest are read in batches
        // into the same slots.
        internal static unsafe object[] ArgumentsFrom(IntPtr* entries, int count, ScalarSlot* slots, int capacity, int read)
        {
            return ArgumentsFrom(entries, count, slots, capacity, read, null);
        }

        // plainFor: per argument, null or the type of array that may come as
        // its plain twin (CSValueConverter.QelValueToDotNetArrayPlain).
        internal static unsafe object[] ArgumentsFrom(IntPtr* entries, int count, ScalarSlot* slots, int capacity, int read,
                                                      Type[] plainFor)
        {
            // Entries compared as pointers: the runtime's IntPtr equality is a
            // call of its own.
            int n = 0;
            for (int i = 0; i < count; i++) if ((void*)entries[i] != null) n++;
            object[] result = new object[n];
            int k = 0, batchStart = 0;
            for (int i = 0; i < count; i++)
            {
                if ((void*)entries[i] == null) continue;
                if (k - batchStart == read)
                {
                    batchStart = k;
                    read = 0;
                    QelValue.Check(NativeHost.ReadSlots(entries + i, count - i, slots, capacity, &read));
                }
                ScalarSlot* slot = &slots[k - batchStart];
                result[k] = plainFor != null && k < plainFor.Length && plainFor[k] != null && slot->Kind == SlotKind.Array
                    ? CSValueConverter.QelValueToDotNetArrayPlain(entries[i], plainFor[k])
                    : CSValueConverter.SlotToDotNetValue(entries[i], slot);
                k++;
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
