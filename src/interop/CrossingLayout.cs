// What managed and native code both read and write where they meet, laid out
// once for managed code (the internal calls' own constants are NativeHost's):
// operation selectors, the slot a host
// scalar is read into, a planned call's signature and a method call's working
// room. The native twins sit in interop/CrossingLayout.h; the test
// tests/host/shared_constants.cpp compares the two.
using System;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    // Selects the header operation of NativeHost.Header.
    internal enum HeaderOp
    {
        GetQelType = 0, SetQelType = 1, IsRef = 2, SetRef = 3, IsNull = 4, SetNull = 5,
        IsArray = 6, SetArray = 7, GetArrayCount = 8, GetArrayDimensional = 9,
        IsOneDimensionalArray = 10, SetOneDimensionalArray = 11,
        IsTwoDimensionalArray = 12, SetTwoDimensionalArray = 13,
        GetArrayRows = 14, GetArrayCols = 15,
    }

    // What NativeHost.ResolveSqlcaCarrier found: a foreign COM object (no
    // object), the object itself, its exported form (SqlcaCrossing.Export's,
    // or null), or nothing since the object's domain is gone.
    internal enum SqlcaCarrierState
    {
        NotACarrier = 0, SameDomain = 1, OtherDomain = 2, DomainUnloaded = -1,
    }

    // What reading a host value found.
    internal enum SlotKind
    {
        Null = 0,    // the value is null: Type and Length hold the type code and dimensionality it names
        Array = 1,   // an array: nothing after IsArray was asked
        Scalar = 2,  // a scalar: type, the getter's answer and what it delivered
    }

    // What NativeHost.ReadScalar found. For a scalar, Ok is the getter's
    // answer; numeric values sit in Bits in the host representation, text in
    // Pointer (zero-terminated; copied into the call's room, its address in
    // Bits too and its length in Length), blob bytes in Pointer and Length,
    // the sqlca VARIANT in Pointer.
    [StructLayout(LayoutKind.Sequential)]
    internal struct ScalarSlot
    {
        public SlotKind Kind;
        public int Type;
        public int Ok;
        public int Length;
        public long Bits;
        public IntPtr Pointer;
    }

    // What reading a host argument list into a call's room found. Count: the
    // list's entries; -1 when it holds more than the room does; NativeHost.Fault
    // when host code threw (QelValue.LastFault gives why). Read: the slots
    // filled. Plain: how many of the first entries, none of them null, are
    // scalars whose getter delivered a number or a text copied into the room;
    // their bits are in the room's bits, and a zero after them. PlainTypes:
    // their host types, the k-th in bits 8k to 8k+7 (MethodPlan.HostTypesKey).
    [StructLayout(LayoutKind.Sequential)]
    internal struct ArgumentsRead
    {
        public long Count;
        public int Read;
        public int Plain;
        public long PlainTypes;
    }

    internal static unsafe class CrossingLayout
    {
        // Which kind of handle a destroy names, and which of an object
        // handle's texts is asked for.
        public const int AssemblyHandle = 0;
        public const int ObjectHandle = 1;
        public const int ErrorText = 0;
        public const int AssemblyPathText = 1;
        public const int ClassNameText = 2;

        // A method call reads at most EntryRoom host list entries into its
        // room, and at most SlotRoom scalars into slots, which is also the
        // most arguments a planned call has.
        public const int EntryRoom = 16;
        public const int SlotRoom = 8;
        // Code units of room for copies of host texts read with the scalars.
        public const int TextRoomChars = 1024;
        // Bytes before each copy that hold its length.
        public const int TextLengthBytes = sizeof(int);
        // Bits of ArgumentsRead.PlainTypes per host type.
        public const int PlainTypeBits = 8;

        public const int SlotBytes = 32;

        // A planned call's signature: count, name length, return type, a
        // reserved int, the host types as ArgumentsRead.PlainTypes gives them
        // (a long), SlotRoom host types, SlotRoom out types, then the name.
        public const int PlanPlainTypesOffset = 4 * sizeof(int);
        public const int PlanHostTypesOffset = PlanPlainTypesOffset + sizeof(long);
        public const int PlanOutTypesOffset = PlanHostTypesOffset + SlotRoom * sizeof(int);
        public const int PlanHeaderBytes = PlanOutTypesOffset + SlotRoom * sizeof(int);

        // A handle's native entry (HandleEntry): the words of its lock, its
        // attention, the key while it names a live object proxy of the root
        // domain, the plans (PlannedPlans of them) and the results of its
        // method member, its slot, the getter plan and value of its property
        // member.
        public const int EntryOwnerOffset = 0;
        public const int EntryDepthOffset = 4;
        public const int EntryWaitersOffset = 8;
        public const int EntryAttentionOffset = 12;
        public const int EntryLiveKeyOffset = 16;
        public const int EntryPlansOffset = 24;
        public const int EntryResultsOffset = 32;
        public const int EntrySlotOffset = 40;
        public const int PlannedPlans = 4;
        public const int EntryGetterPlansOffset = 48;
        public const int EntryGetterValueOffset = 56;

        // What InvokerEntry.ObjectInvokePlanned answers besides a failed
        // call's code: the results are the native side's to renew; the
        // plan's member is gone, nothing ran; an exception left the call.
        public const int PlannedRenew = 1000;
        public const int PlannedMiss = 1001;
        public const int PlannedEscaped = 1002;
    }

    // The working room of one method call: the host list's entries, the
    // scalars read from them, the bits of a planned call (one per argument
    // and one for the return value), what the read found and copies of the
    // texts read with the scalars. The invoker lends Size bytes of it per
    // thread; for a method call it has read the arguments into it already.
    internal static unsafe class CallScratch
    {
        public const int TextChars = CrossingLayout.TextRoomChars;
        public const int EntriesBytes = CrossingLayout.EntryRoom * 8;
        public const int SlotsBytes = CrossingLayout.SlotRoom * CrossingLayout.SlotBytes;
        public const int BitsBytes = (CrossingLayout.SlotRoom + 1) * 8;
        public const int ReadBytes = 24;
        public const int HeldBytes = 8;
        public const int TextsBytes = TextChars * 2;
        public const int Size = EntriesBytes + SlotsBytes + BitsBytes + ReadBytes + HeldBytes + TextsBytes;

        private const int ReadOffset = EntriesBytes + SlotsBytes + BitsBytes;
        private const int HeldOffset = ReadOffset + ReadBytes;

        public static IntPtr* Entries(byte* scratch) { return (IntPtr*)scratch; }
        public static ScalarSlot* Slots(byte* scratch) { return (ScalarSlot*)(scratch + EntriesBytes); }
        public static long* Bits(byte* scratch) { return (long*)(scratch + EntriesBytes + SlotsBytes); }
        public static ArgumentsRead* Read(byte* scratch) { return (ArgumentsRead*)(scratch + ReadOffset); }
        // Where the managed side tells the native side of the entry of the
        // handle it held for the call, for the next one on that handle.
        public static IntPtr* Held(byte* scratch) { return (IntPtr*)(scratch + HeldOffset); }
        public static char* Texts(byte* scratch) { return (char*)(scratch + HeldOffset + HeldBytes); }
    }
}
