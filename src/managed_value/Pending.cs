// Placeholder until the managed argument list lands; the file goes away with it.
using System;

namespace DotNetFrameworkInvokerNS
{
    public class CCSArgumentList
    {
        public static CCSArgumentList FromQelArgumentList(IntPtr pQelValueList) { return new CCSArgumentList(); }
        public object[] ToArray() { return new object[0]; }
    }
}
