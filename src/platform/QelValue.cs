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

        private long H(HeaderOp op, int arg = 0) { return Check(NativeHost.Header(Ptr, (int)op, arg)); }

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
    }
}
