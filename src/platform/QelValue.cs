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

        internal static HostFaultException LastFault()
        {
            IntPtr text = NativeHost.LastFault();
            string what = text == IntPtr.Zero ? null : Marshal.PtrToStringUni(text);
            return new HostFaultException(string.IsNullOrEmpty(what)
                ? "The host value failed."
                : "The host value failed: " + what);
        }

        private long H(HeaderOp op, int arg = 0) { return Check(NativeHost.Header(Ptr, op, arg)); }

        public int GetQelType() { return (int)H(HeaderOp.GetQelType); }
        public void SetQelType(int type) { H(HeaderOp.SetQelType, type); }
        public int IsRef() { return (int)H(HeaderOp.IsRef); }
        public void SetRef(int isRef) { H(HeaderOp.SetRef, isRef); }
        public int IsNull() { return (int)H(HeaderOp.IsNull); }
        public void SetNull() { H(HeaderOp.SetNull); }
        public int IsArray() { return (int)H(HeaderOp.IsArray); }
        public void SetArray(int isArray) { H(HeaderOp.SetArray, isArray); }
        public uint GetArrayCount() { return (uint)H(HeaderOp.GetArrayCount); }
        public int GetArrayDimensional() { return (int)H(HeaderOp.GetArrayDimensional); }
        public int IsOneDimensionalArray() { return (int)H(HeaderOp.IsOneDimensionalArray); }
        public void SetOneDimensionalArray(int flag) { H(HeaderOp.SetOneDimensionalArray, flag); }
        public int IsTwoDimensionalArray() { return (int)H(HeaderOp.IsTwoDimensionalArray); }
        public void SetTwoDimensionalArray(int flag) { H(HeaderOp.SetTwoDimensionalArray, flag); }
        public uint GetArrayRows() { return (uint)H(HeaderOp.GetArrayRows); }
        public uint GetArrayCols() { return (uint)H(HeaderOp.GetArrayCols); }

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

        public int GetInt(ref short nValue) { short x = 0; if (GetScalar(EnumQelValueType.QelType_Int, &x) == 0) return 0; nValue = x; return 1; }
        public int GetUInt(ref ushort unValue) { ushort x = 0; if (GetScalar(EnumQelValueType.QelType_UInt, &x) == 0) return 0; unValue = x; return 1; }
        public int GetLong(ref int nValue) { int x = 0; if (GetScalar(EnumQelValueType.QelType_Long, &x) == 0) return 0; nValue = x; return 1; }
        public int GetULong(ref uint unValue) { uint x = 0; if (GetScalar(EnumQelValueType.QelType_ULong, &x) == 0) return 0; unValue = x; return 1; }
        public int GetLongLong(ref long nValue) { long x = 0; if (GetScalar(EnumQelValueType.QelType_LongLong, &x) == 0) return 0; nValue = x; return 1; }
        public int GetLongPtr(ref int lValue) { int x = 0; if (GetScalar(EnumQelValueType.QelType_LongPtr, &x) == 0) return 0; lValue = x; return 1; }
        public int GetByte(ref byte bValue) { byte x = 0; if (GetScalar(EnumQelValueType.QelType_Byte, &x) == 0) return 0; bValue = x; return 1; }
        public int GetBoolean(ref int bValue) { int x = 0; if (GetScalar(EnumQelValueType.QelType_Boolean, &x) == 0) return 0; bValue = x; return 1; }
        public int GetChar(ref char cValue) { char x = '\0'; if (GetScalar(EnumQelValueType.QelType_Char, &x) == 0) return 0; cValue = x; return 1; }
        public int GetReal(ref float fValue) { float x = 0; if (GetScalar(EnumQelValueType.QelType_Real, &x) == 0) return 0; fValue = x; return 1; }
        public int GetDouble(ref double dValue) { double x = 0; if (GetScalar(EnumQelValueType.QelType_Double, &x) == 0) return 0; dValue = x; return 1; }

        public void InitWithInt(short nValue) { InitScalar(EnumQelValueType.QelType_Int, &nValue); }
        public void InitWithUInt(ushort unValue) { InitScalar(EnumQelValueType.QelType_UInt, &unValue); }
        public void InitWithLong(int nValue) { InitScalar(EnumQelValueType.QelType_Long, &nValue); }
        public void InitWithULong(uint unValue) { InitScalar(EnumQelValueType.QelType_ULong, &unValue); }
        public void InitWithLongLong(long nValue) { InitScalar(EnumQelValueType.QelType_LongLong, &nValue); }
        public void InitWithLongPtr(int lValue) { InitScalar(EnumQelValueType.QelType_LongPtr, &lValue); }
        public void InitWithByte(byte bValue) { InitScalar(EnumQelValueType.QelType_Byte, &bValue); }
        public void InitWithBoolean(int bValue) { InitScalar(EnumQelValueType.QelType_Boolean, &bValue); }
        public void InitWithChar(char cValue) { InitScalar(EnumQelValueType.QelType_Char, &cValue); }
        public void InitWithReal(float fValue) { InitScalar(EnumQelValueType.QelType_Real, &fValue); }
        public void InitWithDouble(double dValue) { InitScalar(EnumQelValueType.QelType_Double, &dValue); }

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

        public int GetString(ref string lpValue) { return GetText(EnumQelValueType.QelType_String, ref lpValue); }
        public int GetDecimal(ref string lpValue) { return GetText(EnumQelValueType.QelType_Decimal, ref lpValue); }
        public int GetDate(ref string pValue) { return GetText(EnumQelValueType.QelType_Date, ref pValue); }
        public int GetTime(ref string pValue) { return GetText(EnumQelValueType.QelType_Time, ref pValue); }
        public int GetDateTime(ref string pValue) { return GetText(EnumQelValueType.QelType_DateTime, ref pValue); }
        public void InitWithString(string lpValue) { InitWithText(EnumQelValueType.QelType_String, lpValue); }
        public void InitWithDecimal(string lpValue) { InitWithText(EnumQelValueType.QelType_Decimal, lpValue); }
        public void InitWithDateTime(string pValue) { InitWithText(EnumQelValueType.QelType_DateTime, pValue); }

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
        public int GetSQLCA(ref IntPtr ppSQLCA)
        {
            IntPtr v = IntPtr.Zero;
            if (Check(NativeHost.GetSQLCA(Ptr, &v)) == 0) return 0;
            ppSQLCA = v;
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
