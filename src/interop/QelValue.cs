// Managed view of a host value (IQelValue*) and of a host argument list
// (IQelArgumentList*): each method is one operation of the host interface.
using System;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    public unsafe struct QelValue
    {
        public readonly IntPtr Ptr;

        public QelValue(IntPtr ptr) { Ptr = ptr; }

        public bool IsNullPointer { get { return Ptr == IntPtr.Zero; } }

        // A new CQelValue of the library's own, owned by the caller.
        public static QelValue New()
        {
            IntPtr p = NativeHost.NewValue();
            if (p == IntPtr.Zero) throw new OutOfMemoryException("A host value could not be created.");
            return new QelValue(p);
        }

        public void Release()
        {
            if (Ptr != IntPtr.Zero) Check(NativeHost.ReleaseValue(Ptr));
        }

        internal static long Check(long status)
        {
            if (status == NativeHost.Fault) throw LastFault();
            return status;
        }

        // Empties the library's own values among previous results in place
        // (NativeHost.EmptyResults); zero pointers are skipped.
        internal static void EmptyResults(IntPtr list, IntPtr value)
        {
            if (list == IntPtr.Zero && value == IntPtr.Zero) return;
            Check(NativeHost.EmptyResults(list, value));
        }

        internal static HostFaultException LastFault()
        {
            IntPtr text = NativeHost.LastFault();
            string what = text == IntPtr.Zero ? null : Marshal.PtrToStringUni(text);
            return new HostFaultException(string.IsNullOrEmpty(what)
                ? "The host value failed."
                : "The host value failed: " + what);
        }

        private long HeaderCall(HeaderOp op, int arg = 0) { return Check(NativeHost.Header(Ptr, op, arg)); }

        public int GetQelType() { return (int)HeaderCall(HeaderOp.GetQelType); }
        public void SetQelType(int type) { HeaderCall(HeaderOp.SetQelType, type); }
        public int IsRef() { return (int)HeaderCall(HeaderOp.IsRef); }
        public void SetRef(int isRef) { HeaderCall(HeaderOp.SetRef, isRef); }
        public int IsNull() { return (int)HeaderCall(HeaderOp.IsNull); }
        public void SetNull() { HeaderCall(HeaderOp.SetNull); }
        public int IsArray() { return (int)HeaderCall(HeaderOp.IsArray); }
        public void SetArray(int isArray) { HeaderCall(HeaderOp.SetArray, isArray); }
        public uint GetArrayCount() { return (uint)HeaderCall(HeaderOp.GetArrayCount); }
        public int GetArrayDimensional() { return (int)HeaderCall(HeaderOp.GetArrayDimensional); }
        public int IsOneDimensionalArray() { return (int)HeaderCall(HeaderOp.IsOneDimensionalArray); }
        public void SetOneDimensionalArray(int flag) { HeaderCall(HeaderOp.SetOneDimensionalArray, flag); }
        public int IsTwoDimensionalArray() { return (int)HeaderCall(HeaderOp.IsTwoDimensionalArray); }
        public void SetTwoDimensionalArray(int flag) { HeaderCall(HeaderOp.SetTwoDimensionalArray, flag); }
        public uint GetArrayRows() { return (uint)HeaderCall(HeaderOp.GetArrayRows); }
        public uint GetArrayCols() { return (uint)HeaderCall(HeaderOp.GetArrayCols); }

        public string GetQelTypeString()
        {
            char* buffer = stackalloc char[16];
            Check(NativeHost.GetQelTypeString(Ptr, buffer));
            return new string(buffer);
        }

        // ---- scalars ----
        // Getters answer 1 and deliver, or 0 and leave the reference alone.
        // Initialisers store by-reference flag 0: no conversion carries one.

        internal int GetScalar(EnumQelValueType type, void* data)
        {
            return (int)Check(NativeHost.GetScalar(Ptr, (int)type, data));
        }

        // data: the host representation of a numeric family, or a
        // zero-terminated text for a text family.
        internal void InitScalar(EnumQelValueType type, void* data)
        {
            Check(NativeHost.InitScalar(Ptr, (int)type, data));
        }

        // A new CQelValue initialised as InitScalar would, in one call.
        internal static QelValue NewScalar(EnumQelValueType type, void* data)
        {
            IntPtr p = IntPtr.Zero;
            Check(NativeHost.NewScalar((int)type, data, &p));
            if (p == IntPtr.Zero) throw new OutOfMemoryException("A host value could not be created.");
            return new QelValue(p);
        }

        // IsNull, IsArray, GetQelType and that type's getter in one call.
        internal void ReadScalar(ScalarSlot* slot)
        {
            Check(NativeHost.ReadScalar(Ptr, slot));
        }

        public int GetInt(ref short value) { short x = 0; if (GetScalar(EnumQelValueType.QelType_Int, &x) == 0) return 0; value = x; return 1; }
        public int GetUInt(ref ushort value) { ushort x = 0; if (GetScalar(EnumQelValueType.QelType_UInt, &x) == 0) return 0; value = x; return 1; }
        public int GetLong(ref int value) { int x = 0; if (GetScalar(EnumQelValueType.QelType_Long, &x) == 0) return 0; value = x; return 1; }
        public int GetULong(ref uint value) { uint x = 0; if (GetScalar(EnumQelValueType.QelType_ULong, &x) == 0) return 0; value = x; return 1; }
        public int GetLongLong(ref long value) { long x = 0; if (GetScalar(EnumQelValueType.QelType_LongLong, &x) == 0) return 0; value = x; return 1; }
        public int GetLongPtr(ref int value) { int x = 0; if (GetScalar(EnumQelValueType.QelType_LongPtr, &x) == 0) return 0; value = x; return 1; }
        public int GetByte(ref byte value) { byte x = 0; if (GetScalar(EnumQelValueType.QelType_Byte, &x) == 0) return 0; value = x; return 1; }
        public int GetBoolean(ref int value) { int x = 0; if (GetScalar(EnumQelValueType.QelType_Boolean, &x) == 0) return 0; value = x; return 1; }
        public int GetChar(ref char value) { char x = '\0'; if (GetScalar(EnumQelValueType.QelType_Char, &x) == 0) return 0; value = x; return 1; }
        public int GetReal(ref float value) { float x = 0; if (GetScalar(EnumQelValueType.QelType_Real, &x) == 0) return 0; value = x; return 1; }
        public int GetDouble(ref double value) { double x = 0; if (GetScalar(EnumQelValueType.QelType_Double, &x) == 0) return 0; value = x; return 1; }

        public void InitWithInt(short value) { InitScalar(EnumQelValueType.QelType_Int, &value); }
        public void InitWithUInt(ushort value) { InitScalar(EnumQelValueType.QelType_UInt, &value); }
        public void InitWithLong(int value) { InitScalar(EnumQelValueType.QelType_Long, &value); }
        public void InitWithULong(uint value) { InitScalar(EnumQelValueType.QelType_ULong, &value); }
        public void InitWithLongLong(long value) { InitScalar(EnumQelValueType.QelType_LongLong, &value); }
        public void InitWithLongPtr(int value) { InitScalar(EnumQelValueType.QelType_LongPtr, &value); }
        public void InitWithByte(byte value) { InitScalar(EnumQelValueType.QelType_Byte, &value); }
        public void InitWithBoolean(int value) { InitScalar(EnumQelValueType.QelType_Boolean, &value); }
        public void InitWithChar(char value) { InitScalar(EnumQelValueType.QelType_Char, &value); }
        public void InitWithReal(float value) { InitScalar(EnumQelValueType.QelType_Real, &value); }
        public void InitWithDouble(double value) { InitScalar(EnumQelValueType.QelType_Double, &value); }

        // Text families (string, decimal, date, time, datetime). The host's text
        // is read up to its first zero code unit; a null text reads as "".
        public int GetText(EnumQelValueType type, ref string text)
        {
            char* p = null;
            if (GetScalar(type, &p) == 0) return 0;
            text = p == null ? string.Empty : new string(p);
            return 1;
        }

        // The host copies the text up to its first zero code unit.
        public void InitWithText(EnumQelValueType type, string text)
        {
            fixed (char* p = text ?? string.Empty) InitScalar(type, p);
        }

        public int GetString(ref string value) { return GetText(EnumQelValueType.QelType_String, ref value); }
        public int GetDecimal(ref string value) { return GetText(EnumQelValueType.QelType_Decimal, ref value); }
        public int GetDate(ref string value) { return GetText(EnumQelValueType.QelType_Date, ref value); }
        public int GetTime(ref string value) { return GetText(EnumQelValueType.QelType_Time, ref value); }
        public int GetDateTime(ref string value) { return GetText(EnumQelValueType.QelType_DateTime, ref value); }
        public void InitWithString(string value) { InitWithText(EnumQelValueType.QelType_String, value); }
        public void InitWithDecimal(string value) { InitWithText(EnumQelValueType.QelType_Decimal, value); }
        public void InitWithDateTime(string value) { InitWithText(EnumQelValueType.QelType_DateTime, value); }

        // The blob scalar's bytes, in place: valid until the value changes.
        public int GetBlob(out byte* data, out int count)
        {
            byte* d = null;
            int n = 0;
            int ok = (int)Check(NativeHost.GetBlob(Ptr, &d, &n));
            data = ok != 0 ? d : null;
            count = ok != 0 && d != null ? n : 0;
            return ok;
        }

        public void InitWithBlob(byte[] bytes)
        {
            bytes = bytes ?? new byte[0];
            fixed (byte* p = bytes) Check(NativeHost.InitBlob(Ptr, p, bytes.Length));
        }

        // The stored VARIANT, in place.
        public int GetSQLCA(ref IntPtr variant)
        {
            IntPtr v = IntPtr.Zero;
            if (Check(NativeHost.GetSQLCA(Ptr, &v)) == 0) return 0;
            variant = v;
            return 1;
        }

        // The host keeps a copy of *variant.
        public void InitWithSQLCA(IntPtr variant) { Check(NativeHost.InitSQLCA(Ptr, variant)); }

        // ---- arrays ----

        // The element null flags, in place; 1 only for a value with the array flag.
        public int GetElementNullFlags(out int* flags, out int count)
        {
            int* d = null;
            int n = 0;
            int ok = (int)Check(NativeHost.GetElementNullFlags(Ptr, &d, &n));
            flags = ok != 0 ? d : null;
            count = ok != 0 && d != null ? n : 0;
            return ok;
        }

        public void SetElementNullFlags(int[] flags)
        {
            fixed (int* p = flags) Check(NativeHost.SetElementNullFlags(Ptr, p, flags.Length));
        }

        // The elements vector of a family through its one- or two-dimensional
        // getter. Numeric families: Data points at the elements; text and blob
        // families: Data is the host's vector, read with GetTextElements or
        // GetBlobElements.
        public int GetArray(EnumQelValueType type, bool twoDim, out HostArray array)
        {
            void* d = null;
            int n = 0;
            uint rows = 0, cols = 0;
            int ok = (int)Check(NativeHost.GetArray(Ptr, (int)type, twoDim ? 1 : 0, &d, &n, &rows, &cols));
            array = new HostArray();
            if (ok == 0) return 0;
            array.Data = d;
            array.Count = d != null ? n : 0;
            array.Rows = rows;
            array.Cols = cols;
            return 1;
        }

        // chars[i] and lengths[i] for the first count texts of a vector from
        // GetArray; answers how many were there.
        public static int GetTextElements(void* vector, char** chars, int* lengths, int count)
        {
            return (int)Check(NativeHost.GetTextElements(vector, chars, lengths, count));
        }

        public static int GetBlobElements(void* vector, byte** bytes, int* lengths, int count)
        {
            return (int)Check(NativeHost.GetBlobElements(vector, bytes, lengths, count));
        }

        // Numeric families from a pinned .NET array in one call: the host gets
        // SetElementNullFlags, then the one- or two-dimensional initialiser.
        internal void InitFromManaged(ElemKind kind, bool nullable, int rank, void* source, int count, uint rows, uint cols)
        {
            int k = (int)kind | (nullable ? NativeHost.NullableElements : 0);
            Check(NativeHost.InitFromManaged(Ptr, k, rank, source, count, rows, cols));
        }

        // Numeric families from elements already in host order and representation.
        public void InitWithArray(EnumQelValueType type, bool twoDim, void* data, int count, uint rows, uint cols)
        {
            Check(NativeHost.InitArray(Ptr, (int)type, twoDim ? 1 : 0, data, count, rows, cols));
        }

        // Text families: texts one after the other in chars, lengths[i] units each.
        public void InitWithTextArray(EnumQelValueType type, bool twoDim, char[] chars, int[] lengths, uint rows, uint cols)
        {
            fixed (char* c = chars)
            fixed (int* l = lengths)
                Check(NativeHost.InitTextArray(Ptr, (int)type, twoDim ? 1 : 0, c, l, lengths.Length, rows, cols));
        }

        public void InitWithBlobArray(bool twoDim, byte[] bytes, int[] lengths, uint rows, uint cols)
        {
            fixed (byte* b = bytes)
            fixed (int* l = lengths)
                Check(NativeHost.InitBlobArray(Ptr, twoDim ? 1 : 0, b, l, lengths.Length, rows, cols));
        }
    }

    // An elements vector as a family's array getter handed it out.
    public unsafe struct HostArray
    {
        public void* Data;
        public int Count;
        public uint Rows;
        public uint Cols;
    }

    public unsafe struct QelArgumentList
    {
        public readonly IntPtr Ptr;

        public QelArgumentList(IntPtr ptr) { Ptr = ptr; }

        public bool IsNullPointer { get { return Ptr == IntPtr.Zero; } }

        // A new owning CQelArgumentList, owned by the caller.
        public static QelArgumentList New()
        {
            IntPtr p = NativeHost.NewArgList();
            if (p == IntPtr.Zero) throw new OutOfMemoryException("A host argument list could not be created.");
            return new QelArgumentList(p);
        }

        public void Release()
        {
            if (Ptr != IntPtr.Zero) QelValue.Check(NativeHost.ReleaseArgList(Ptr));
        }

        public int GetCount() { return (int)QelValue.Check(NativeHost.ArgListGetCount(Ptr)); }

        public QelValue GetArgument(uint index)
        {
            IntPtr result;
            QelValue.Check(NativeHost.ArgListGet(Ptr, index, &result));
            return new QelValue(result);
        }

        public void AddArgument(QelValue value) { QelValue.Check(NativeHost.ArgListAdd(Ptr, value.Ptr)); }

        // The entries that are not null, in order, as GetCount and GetArgument
        // walk the list. The room grows with the entries found, not with what
        // GetCount claims: a list may claim far more than it holds.
        internal IntPtr[] GetArguments()
        {
            IntPtr[] entries = new IntPtr[16];
            int n = 0;
            uint next = 0;
            while (true)
            {
                int room = entries.Length - n;
                long read;
                fixed (IntPtr* p = &entries[n]) read = QelValue.Check(NativeHost.ReadArgEntries(Ptr, &next, p, room));
                n += (int)read;
                if (read < room) break;
                Array.Resize(ref entries, checked(entries.Length * 2));
            }
            Array.Resize(ref entries, n);
            return entries;
        }

        // A new owning CQelArgumentList holding values in order, owned by the
        // caller. On a failure the list has released what it had taken.
        internal static QelArgumentList NewOf(IntPtr[] values)
        {
            fixed (IntPtr* p = values) return NewOf(p, values.Length);
        }

        internal static QelArgumentList NewOf(IntPtr* values, int count)
        {
            IntPtr list = IntPtr.Zero;
            QelValue.Check(NativeHost.NewArgListOf(values, count, &list));
            if (list == IntPtr.Zero) throw new OutOfMemoryException("A host argument list could not be created.");
            return new QelArgumentList(list);
        }
    }
}
