// Texts the host passes in: zero-terminated UTF-16 pointers.
using System;

namespace DotNetFrameworkInvokerNS
{
    public static class HostText
    {
        // A host text pointer as a managed string; a null pointer gives "".
        public static unsafe string FromPointer(IntPtr p)
        {
            return p == IntPtr.Zero ? string.Empty : new string((char*)p);
        }

        // Whether the host text reads as text, without making a string of it.
        public static unsafe bool Equals(IntPtr p, string text)
        {
            if (p == IntPtr.Zero) return text.Length == 0;
            char* c = (char*)p;
            int n = text.Length;
            fixed (char* t = text)
            {
                for (int i = 0; i < n; i++)
                {
                    if (c[i] != t[i]) return false;
                }
            }
            return c[n] == '\0';
        }
    }
}
