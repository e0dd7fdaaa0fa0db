// The managed mirror of a host argument list: managed values in order, the
// step between the host's list and the object array reflection works on.
using System;

namespace DotNetFrameworkInvokerNS
{
    public abstract class ICSArgumentList : IDisposable
    {
        public abstract void Release();
        public abstract void AddArgument(ICSValue pValue);
        public abstract ICSValue GetArgument(uint iIndex);
        public abstract uint GetCount();
        public abstract void AddArray(object[] arrObj);
        public abstract object[] ToArray();

        // A managed list owns nothing native.
        public void Dispose() { }
    }
}
