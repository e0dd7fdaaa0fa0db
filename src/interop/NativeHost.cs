// The internal calls through which managed code reaches host values and
// argument lists: each extern is a row of the native list in
// interop/HostCalls.h, of the same name and signature, from which it is
// registered. Nothing managed crosses them but for the carriers' object:
// only pointers and numbers, arrays pinned by the caller.
//
// Every call answers a 64-bit status: the operation's own result (a flag, a
// code, a count) widened, or Fault when the host's code threw a C++ exception.
// The QelValue and QelArgumentList wrappers turn Fault into HostFaultException.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    internal static unsafe class NativeHost
    {
        public const long Fault = long.MinValue;

        // Or-ed into an ElemKind: the managed side is Nullable<E>, not E.
        public const int NullableElements = 0x100;

        // Lifetime of the library's own host values and lists (CQelValue,
        // owning CQelArgumentList). New* answer IntPtr.Zero when out of memory.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewValue();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ReleaseValue(IntPtr value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewArgList();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ReleaseArgList(IntPtr list);

        // IQelArgumentList
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ArgListGetCount(IntPtr list);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ArgListGet(IntPtr list, uint index, IntPtr* result);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ArgListAdd(IntPtr list, IntPtr value);

        // IQelValue header operations; arg is the operation's argument, if any.
        // Unsigned results (count, rows, cols) arrive zero-extended.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long Header(IntPtr value, HeaderOp op, int arg);
        // buffer: at least 13 code units; receives the zero-terminated name.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetQelTypeString(IntPtr value, char* buffer);
        // 1 with a pointer into the host's flags vector and its length, or 0.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetElementNullFlags(IntPtr value, int** data, int* count);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long SetElementNullFlags(IntPtr value, int* data, int count);

        // Scalars by host type code. Numeric, boolean and char families read or
        // write the host representation at *data (int16, uint16, int32, uint32,
        // int64, uint8, int32 for boolean, UTF-16 unit, float, double). Text
        // families (string, decimal, date, time, datetime): GetScalar stores the
        // host's text pointer at *(char**)data; InitScalar takes data as a
        // zero-terminated UTF-16 text, or null.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetScalar(IntPtr value, int type, void* data);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long InitScalar(IntPtr value, int type, void* data);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetBlob(IntPtr value, byte** data, int* count);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long InitBlob(IntPtr value, byte* data, int count);
        // sqlca: GetSQLCA hands out the host's stored VARIANT; InitSQLCA has
        // the host copy *variant. VariantClear clears a VARIANT of our own.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetSQLCA(IntPtr value, IntPtr* variant);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long InitSQLCA(IntPtr value, IntPtr variant);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long VariantClear(IntPtr variant);
        // A managed object in an sqlca value: NewSqlcaCarrier gives a COM
        // object of our own holding obj, with one reference. ResolveSqlcaCarrier
        // reads one back for the calling domain, state saying what it found.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewSqlcaCarrier(object obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern object ResolveSqlcaCarrier(IntPtr unknown, out SqlcaCarrierState state);

        // Arrays by host type code; twoDim selects the two-dimensional getter.
        // Numeric families: *data points at the host's elements. Text and blob
        // families: *data is the host's vector itself, to be read with
        // GetTextElements or GetBlobElements. rows and cols are written by the
        // two-dimensional form only.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetArray(IntPtr value, int type, int twoDim, void** data, int* count, uint* rows, uint* cols);
        // Pointers and lengths of the first count elements of a text or blob
        // vector handed out by GetArray. Reads memory only.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetTextElements(void* vector, char** chars, int* lengths, int count);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetBlobElements(void* vector, byte** bytes, int* lengths, int count);
        // Numeric families: data holds count elements in the host
        // representation and in host order (column after column).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long InitArray(IntPtr value, int type, int twoDim, void* data, int count, uint rows, uint cols);
        // Text families: the elements' texts one after the other in chars,
        // lengths[i] code units each. Blob: the same with bytes.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long InitTextArray(IntPtr value, int type, int twoDim, char* chars, int* lengths, int count, uint rows, uint cols);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long InitBlobArray(IntPtr value, int twoDim, byte* bytes, int* lengths, int count, uint rows, uint cols);

        // Bulk numeric conversion toward the host, in one call: source is the
        // pinned data of a .NET array of ElemKind elements (Nullable<E> when
        // NullableElements is set), rank 1 (count elements) or rank 2 (rows by
        // cols, row after row as .NET lays it out). The host value receives
        // SetElementNullFlags and then InitWith...OneDimensionalArray or
        // ...TwoDimensionalArray with the elements in host order.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long InitFromManaged(IntPtr value, int kind, int rank, void* source, int count, uint rows, uint cols);
        // Bulk numeric conversion toward .NET: fills the pinned data of a
        // zeroed Nullable<E>[] (rank 1, count elements) or Nullable<E>[,]
        // (rank 2, rows by cols) from the host's elements and flags in host
        // order. A position without an element, or whose flag is nonzero,
        // stays null; a missing flag counts as not null. Reads memory only.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long FillManaged(int kind, int rank, void* hostData, int hostCount, int* flags, int flagCount, void* target, int count, uint rows, uint cols);
        // FillManaged into a zeroed plain E[] or E[,] (kind without
        // NullableElements; not Single, not UInt64): a position that would
        // stay null stays zero. Answers how many positions did.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long FillManagedPlain(int kind, int rank, void* hostData, int hostCount, int* flags, int flagCount, void* target, int count, uint rows, uint cols);

        // ---- batched forms: the same host operations, in the same order, in
        // one transition ----

        // The entries of a host list that are not null, walked as the
        // converters walk it (GetCount read again on every pass, GetArgument(i)
        // for each index), from index *next on: writes at most capacity of them and
        // answers how many, fewer than capacity once the list has been walked
        // to its end; *next is then the index after the last one read.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ReadArgEntries(IntPtr list, uint* next, IntPtr* values, int capacity);
        // Reads a host value as the scalar path does: IsNull; if not null,
        // IsArray; if not an array, GetQelType and the getter of that type
        // (GetSQLCA for sqlca, GetBlob for blob). What it found is in *slot.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ReadScalar(IntPtr value, ScalarSlot* slot);
        // A new CQelValue initialised as InitScalar would, in *result.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long NewScalar(int type, void* data, IntPtr* result);
        // A new owning CQelArgumentList holding the count values in order.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long NewArgListOf(IntPtr* values, int count, IntPtr* result);
        // ReadScalar of each of the count entries that is not null into slots
        // (one per such entry, in order, capacity at most), stopping after the
        // first that is not a numeric scalar; *read says how many were filled.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ReadSlots(IntPtr* values, int count, ScalarSlot* slots, int capacity, int* read);
        // The entries of a host list, its count asked once, into values (null
        // entries included; when the list holds more than capacity, answers -1
        // and nothing is to be used); then ReadSlots of the entries it answers,
        // except that a text that fits into textRoom (textCapacity code units)
        // is copied there, the slot's Pointer and Bits both giving the copy,
        // and the reading goes on after it. *found: what the read found
        // (ArgumentsRead; its Count is the answer); with bits, the bits of the
        // leading plain scalars go there, and a zero after them. The same
        // reader as the one a method call's slot runs before it crosses.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ReadArgSlots(IntPtr list, IntPtr* values, int capacity, ScalarSlot* slots, int slotCapacity,
                                                                                            ArgumentsRead* found, long* bits, char* textRoom, int textCapacity);
        // Releases *list and puts a new owning list of the plan's count new
        // scalars there (each as NewScalar(outTypes[i], &bits[i]) makes it);
        // then, unless the plan's return type is 0, releases *value and puts
        // NewScalar(returnType, &bits[count]) there. *list and *value say what
        // is held at every step.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ReplaceScalarResults(IntPtr* list, IntPtr* value, byte* plan, long* bits);
        // Releases *value and puts NewScalar(type, bits) there (a numeric
        // type); *value says what is held at every step.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ReplaceScalar(IntPtr* value, int type, long* bits);
        // Puts NewScalar(type, bits) in *value, then releases the value that
        // was there.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long SwapInScalar(IntPtr* value, int type, long* bits);
        // Empties the library's own values among a previous result list
        // (zero for none) and a previous value (zero for none), in place:
        // their storage goes, the objects stay.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long EmptyResults(IntPtr list, IntPtr value);

        // Copies the values of count Nullable<E> elements into plain E
        // elements, the zero of E where an element has no value. Kinds whose
        // .NET element is the host representation only (not Boolean, not
        // UInt64). Reads and writes memory only.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long StripNullable(int kind, void* source, void* target, int count);

        // A handle's native entry (CrossingLayout.Entry*Offset), zeroed but
        // for its lock word and holding slot, or IntPtr.Zero when out of
        // memory; given back when the handle's last reference is gone. The
        // calling thread's token, never 0, which native code holds locks by.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr MakeHandleEntry(int slot);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FreeHandleEntry(IntPtr entry);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ThreadToken();

        // The switch of the compiled invocation path (1 on, 0 off), process-wide
        // so that every domain sees it; only the test suite turns it off.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int FastPathEnabled();
        // Where the switch lives, so that it is read without a call.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr FastPathFlag();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetFastPathEnabled(int enabled);

        // The text of the C++ exception behind the last Fault on this thread.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr LastFault();
    }

    // Raised when a host value's own code failed (a C++ exception).
    public class HostFaultException : Exception
    {
        public HostFaultException(string message) : base(message) { }
    }
}
