// What the assembly proxy and the object proxy share: the domain mode, the
// error text of the last failed operation, the marshalling context that owns
// the text copies handed to the host, and an end of life that the registry
// (or the domain context, before an unload) calls.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace DotNetFrameworkInvokerNS
{
    public abstract class CProxyBase : MarshalByRefObject, IDisposable
    {
        protected string m_strErrorText;
        protected CMarshalContext m_marshalContext;
        private int m_bIsUseAppDomain;

        protected CProxyBase()
        {
            m_bIsUseAppDomain = 0;
            m_marshalContext = new CMarshalContext();
        }

        // Registered proxies live as long as their handle: no lease expiry.
        public override object InitializeLifetimeService() { return null; }

        // Virtual, as every operation the invoker enters on a proxy: a call
        // through the vtable needs no check for a remote proxy.
        public virtual int GetIsUseAppDomain() { return m_bIsUseAppDomain; }
        public virtual void SetIsUseAppDomain(int bIsUseAppDomain) { m_bIsUseAppDomain = bIsUseAppDomain; }

        public virtual void GetErrorText(IntPtr ppErrorText) { m_marshalContext.WriteOut(ppErrorText, m_strErrorText); }

        // Every working operation starts here: the field is written only when
        // it holds a text, which spares the write barrier on the common path.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        protected void ClearErrorText()
        {
            if (!ReferenceEquals(m_strErrorText, s_noText)) m_strErrorText = s_noText;
        }

        private static readonly string s_noText = string.Empty;

        protected void HandleErrorText(Exception exceptionText)
        {
            ThreadAborts.EndIfRequested();
            m_strErrorText = ErrorText.Of(exceptionText);
        }

        // A failure of the entry itself, before this proxy was asked to work:
        // the text the host reads for the operation.
        public virtual void RecordFailure(string text) { m_strErrorText = text ?? s_noText; }

        // Lets go of what the proxy holds; the text copies go with the context.
        protected abstract void ReleaseHeld();

        public void Dispose()
        {
            try
            {
                ReleaseHeld();
            }
            finally
            {
                if (m_marshalContext != null) m_marshalContext.Dispose();
                ProxyLifetime.Disconnect(this);
            }
        }

        // Asked before the isolated domain with this id unloads: a proxy
        // living there ends, but gives up what it handed to the host unfreed
        // (HandedOutMemory), since a host thread may still be reading it.
        // Null for a proxy of another domain.
        public long[] HandOverIfInDomain(int nDomainId)
        {
            return AppDomain.CurrentDomain.Id == nDomainId ? HandOver() : null;
        }

        // Ends the proxy as HandOverIfInDomain does, in whatever domain it lives.
        public long[] HandOver()
        {
            List<long> handedOut = new List<long>();
            try
            {
                HandOverHeld(handedOut);
            }
            finally
            {
                if (m_marshalContext != null) m_marshalContext.HandOver(handedOut);
                ProxyLifetime.Disconnect(this);
            }
            return handedOut.ToArray();
        }

        // Ends what the proxy holds, as ReleaseHeld, but hands over the host
        // memory among it.
        protected abstract void HandOverHeld(List<long> handedOut);
    }
}
