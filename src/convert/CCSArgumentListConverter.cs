// Whole argument lists: a host list into a managed list, and a managed list
// into a new owning host list, one value conversion per entry in order.
using System;

namespace DotNetFrameworkInvokerNS
{
    // The null arguments of a call that name a host type (a null string, a
    // null long array), by position: the .NET type a value of that type and
    // shape converts to, which the overload choice matches the null as, and
    // the host type code and dimensionality, which the list after the call
    // gives back.
    public sealed class TypedNulls
    {
        public readonly Type[] Types;     // null where the argument is none
        private readonly int[] m_hostTypes;
        private readonly int[] m_ranks;

        public TypedNulls(int count)
        {
            Types = new Type[count];
            m_hostTypes = new int[count];
            m_ranks = new int[count];
        }

        internal void Set(int i, Type type, int hostType, int rank)
        {
            Types[i] = type;
            m_hostTypes[i] = hostType;
            m_ranks[i] = rank;
        }

        // The types of a call's typed nulls, null for a call without one.
        public static Type[] TypesOf(TypedNulls nulls) { return nulls == null ? null : nulls.Types; }

        // The same nulls where the arguments they belong to stand among more:
        // position i here is position at[i] of count arguments.
        internal TypedNulls MovedTo(int[] at, int count)
        {
            TypedNulls moved = new TypedNulls(count);
            for (int i = 0; i < Types.Length && i < at.Length; i++)
                if (Types[i] != null) moved.Set(at[i], Types[i], m_hostTypes[i], m_ranks[i]);
            return moved;
        }

        // A new null host value of the type and shape the host gave at
        // position i; zero when the argument there named no type.
        internal IntPtr NewNullAt(int i)
        {
            if (i >= Types.Length || Types[i] == null) return IntPtr.Zero;
            return CSValueConverter.NewNull(m_hostTypes[i], m_ranks[i]);
        }
    }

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
            ArgumentsRead found;
            long count = QelValue.Check(NativeHost.ReadArgSlots(pQelValueList, room, Room, slots, SlotRoom, &found, null,
                                                                null, 0));
            *read = found.Read;
            return count;
        }

        // The same, with the null arguments that name a host type.
        public static unsafe object[] ArgumentsOf(IntPtr pQelValueList, out TypedNulls nulls)
        {
            nulls = null;
            if ((void*)pQelValueList == null) return new object[0];
            IntPtr* room = stackalloc IntPtr[Room];
            ScalarSlot* slots = stackalloc ScalarSlot[SlotRoom];
            int read;
            long n = ReadArguments(pQelValueList, room, slots, &read);
            return n < 0
                ? ArgumentsOfLongList(pQelValueList, out nulls)
                : ArgumentsFrom(room, (int)n, slots, SlotRoom, read, null, out nulls);
        }

        internal static unsafe object[] ArgumentsOfLongList(IntPtr pQelValueList)
        {
            TypedNulls nulls;
            return ArgumentsOfLongList(pQelValueList, out nulls);
        }

        internal static unsafe object[] ArgumentsOfLongList(IntPtr pQelValueList, out TypedNulls nulls)
        {
            IntPtr[] all = new QelArgumentList(pQelValueList).GetArguments();
            // The scalars are read in batches of SlotRoom.
            ScalarSlot* slots = stackalloc ScalarSlot[SlotRoom];
            fixed (IntPtr* p = all)
                return ArgumentsFrom(p, all.Length, slots, SlotRoom, 0, null, out nulls);
        }

        // The converted value of every entry that is not null. The first read
        // of them were read into slots already; the rest are read in batches
        // into the same slots.
        internal static unsafe object[] ArgumentsFrom(IntPtr* entries, int count, ScalarSlot* slots, int capacity, int read)
        {
            TypedNulls nulls;
            return ArgumentsFrom(entries, count, slots, capacity, read, null, out nulls);
        }

        // plainFor: per argument, null or the type of array that may come as
        // its plain twin (CSValueConverter.QelValueToDotNetArrayPlain).
        // nulls: the null arguments that name a host type; null when none does.
        internal static unsafe object[] ArgumentsFrom(IntPtr* entries, int count, ScalarSlot* slots, int capacity, int read,
                                                      Type[] plainFor, out TypedNulls nulls)
        {
            nulls = null;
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
                if (slot->Kind == SlotKind.Null)
                {
                    Type named = HostTypes.ConvertedTypeOf(slot->Type, slot->Length);
                    if (named != null)
                    {
                        if (nulls == null) nulls = new TypedNulls(n);
                        nulls.Set(k, named, slot->Type, slot->Length);
                    }
                }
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
            return ObjectsToQelArgumentList(objects, null);
        }

        // nullAt: for a null object at a position, the new null host value it
        // becomes (zero: one of type code 0); null for that everywhere.
        public static unsafe IntPtr ObjectsToQelArgumentList(object[] objects, Func<int, IntPtr> nullAt)
        {
            const int Room = 16;
            IntPtr* room = stackalloc IntPtr[Room];
            if (objects.Length > Room)
            {
                IntPtr[] many = new IntPtr[objects.Length];
                fixed (IntPtr* p = many) return ObjectsToQelArgumentList(objects, nullAt, p);
            }
            return ObjectsToQelArgumentList(objects, nullAt, room);
        }

        private static unsafe IntPtr ObjectsToQelArgumentList(object[] objects, Func<int, IntPtr> nullAt, IntPtr* values)
        {
            int made = 0;
            try
            {
                for (; made < objects.Length; made++)
                {
                    object o = objects[made];
                    IntPtr typed = o == null && nullAt != null ? nullAt(made) : IntPtr.Zero;
                    values[made] = o != null ? CSValueConverter.DotNetValueToQelValue(o)
                                 : typed != IntPtr.Zero ? typed : CSValueConverter.ToQelValue(new CCSValue());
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
