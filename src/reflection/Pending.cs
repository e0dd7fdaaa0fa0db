// Placeholder members of the object proxy and the constructor choice until the
// reflection engine lands; the file goes away with it. Nothing here is reached
// before an instance has been created, which these cannot do.
using System;

namespace DotNetFrameworkInvokerNS
{
    public class CConstructorMethod
    {
        public CConstructorMethod(Type typClass) { }
        public object Invoke(IntPtr pInArgList) { throw new NotSupportedException("Instance creation is not built yet."); }
    }

    public class CMethod
    {
        public CMethod(object objClass) { }
        public int Invoke(IntPtr a, IntPtr b, IntPtr c, IntPtr d) { throw new NotSupportedException(); }
        public void Release() { }
    }

    public class CProperty
    {
        public CProperty(object objClass) { }
        public int SetProperty(IntPtr a, IntPtr b) { throw new NotSupportedException(); }
        public int GetProperty(IntPtr a, IntPtr b) { throw new NotSupportedException(); }
        public void Release() { }
    }

    public class CArrayProperty
    {
        public CArrayProperty(object objClass) { }
        public int SetOneDimensionalArrayProperty(IntPtr a, int i, IntPtr b) { throw new NotSupportedException(); }
        public int GetOneDimensionalArrayProperty(IntPtr a, int i, IntPtr b) { throw new NotSupportedException(); }
        public int SetTwoDimensionalArrayProperty(IntPtr a, int i, int j, IntPtr b) { throw new NotSupportedException(); }
        public int GetTwoDimensionalArrayProperty(IntPtr a, int i, int j, IntPtr b) { throw new NotSupportedException(); }
        public void Release() { }
    }
}
