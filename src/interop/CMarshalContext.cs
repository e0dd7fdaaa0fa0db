// Owns the unmanaged UTF-16 copies of texts handed to the host. The copies
// stay valid until the context is disposed, which frees them all.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    public sealed class CMarshalContext : IDisposable
    {
        private List<IntPtr> m_copies = new List<IntPtr>();

        public IntPtr Copy(string text)
        {
            if (m_copies == null) throw new ObjectDisposedException("CMarshalContext");
            IntPtr p = Marshal.StringToHGlobalUni(text);
            m_copies.Add(p);
            return p;
        }

        public void Dispose()
        {
            if (m_copies == null) return;
            foreach (IntPtr p in m_copies) Marshal.FreeHGlobal(p);
            m_copies = null;
        }

        // Gives the copies to the caller unfreed (HandedOutMemory); the
        // context is disposed after.
        internal void HandOver(List<long> handedOut)
        {
            if (m_copies == null) return;
            foreach (IntPtr p in m_copies) HandedOutMemory.AddText(handedOut, p);
            m_copies = null;
        }

        // Writes a new copy of text through the host's out-parameter, or null for
        // an empty text. A null out-parameter is never written through.
        public unsafe void WriteOut(IntPtr ppText, string text)
        {
            if (ppText == IntPtr.Zero) return;
            *(IntPtr*)ppText = string.IsNullOrEmpty(text) ? IntPtr.Zero : Copy(text);
        }
    }
}
