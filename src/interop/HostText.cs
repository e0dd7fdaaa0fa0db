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
        // Runs on every call that names a member: two characters a turn, as
        // each turn of a loop pays the runtime's safepoint check.
        public static unsafe bool Equals(IntPtr p, string text)
        {
            char* c = (char*)p;
            if (c == null) return text.Length == 0;
            fixed (char* start = text)
            {
                char* t = start;
                char* pairsEnd = start + (text.Length & ~1);
                while (t != pairsEnd)
                {
                    // The host's first character is read before its second:
                    // a text that ends early is never read past its end.
                    if (c[0] != t[0] || c[1] != t[1]) return false;
                    c += 2;
                    t += 2;
                }
                if ((text.Length & 1) != 0)
                {
                    if (c[0] != t[0]) return false;
                    c++;
                }
            }
            return *c == '\0';
        }

        // The same number for a host text and for a string of the same
        // characters (FNV-1a over the UTF-16 code units), so that a table
        // keyed by strings can be searched with a host text as it stands.
        public static unsafe int Hash(IntPtr p)
        {
            uint hash = FnvOffset;
            char* c = (char*)p;
            if (c != null)
                for (; *c != '\0'; c++) hash = (hash ^ *c) * FnvPrime;
            return (int)hash;
        }

        public static int Hash(string text)
        {
            uint hash = FnvOffset;
            for (int i = 0; i < text.Length; i++) hash = (hash ^ text[i]) * FnvPrime;
            return (int)hash;
        }

        private const uint FnvOffset = 2166136261;
        private const uint FnvPrime = 16777619;
    }
}
