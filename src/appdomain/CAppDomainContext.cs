// Owns the isolated application domain "CustomDomain" in which proxies can
// live, and the resolver that finds dependent assemblies next to the library.
using System;
using System.Reflection;
using System.Runtime.Remoting;

namespace DotNetFrameworkInvokerNS
{
    public class CAppDomainContext
    {
        private static CAppDomainContext m_sInstance;
        private static readonly string m_strAppDomainName = "CustomDomain";
        private static readonly ResolveEventHandler m_LoadEventHandler = CurrentDomain_AssemblyResolve;

        private AppDomain m_AppDoamin;

        private CAppDomainContext() { m_AppDoamin = null; }

        public static CAppDomainContext GetInstance()
        {
            if (m_sInstance == null) m_sInstance = new CAppDomainContext();
            return m_sInstance;
        }

        internal AppDomain Domain { get { return m_AppDoamin; } }

        // Never null: falls back to the current domain, silently, when the
        // isolated one cannot be had.
        public T CreateInstanceAndUnwrap<T>(int bIsUseDomain) where T : class, new()
        {
            if (bIsUseDomain != 0)
            {
                try
                {
                    InitAppDomain();
                    if (m_AppDoamin != null)
                    {
                        string location = Assembly.GetExecutingAssembly().Location;
                        T proxy = m_AppDoamin.CreateInstanceFrom(location, typeof(T).FullName).Unwrap() as T;
                        if (proxy != null) return proxy;
                    }
                }
                catch (Exception) { }
            }
            return Activator.CreateInstance<T>();
        }

        // The registry keeps the handles of the proxies that lived in the
        // domain. Their host values and text copies are native memory that
        // outlives the domain, so each such proxy lets go of them first; its
        // handle stays registered and answers failure codes from now on.
        public void UnLoad()
        {
            AppDomain domain = m_AppDoamin;
            if (domain == null) return;
            m_AppDoamin = null;
            try { ReleaseProxiesIn(domain.Id); }
            catch (Exception) { }
            try { AppDomain.Unload(domain); }
            catch (Exception) { }
        }

        private static void ReleaseProxiesIn(int nDomainId)
        {
            foreach (object proxy in CRealInstanceManager.Snapshot())
            {
                // Proxies of this domain are reached by reference; those of
                // the current domain hold nothing the unload could strand.
                if (!RemotingServices.IsTransparentProxy(proxy)) continue;
                try
                {
                    CProxyBase remote = proxy as CProxyBase;
                    if (remote != null) remote.ReleaseIfInDomain(nDomainId);
                }
                catch (Exception)
                {
                    // A proxy of a domain unloaded earlier: nothing left to release.
                }
            }
        }

        private void InitAppDomain()
        {
            if (m_AppDoamin != null) return;
            try
            {
                AppDomainSetup setup = DomainSetup.CopyOf(AppDomain.CurrentDomain.SetupInformation,
                                                          Environment.CurrentDirectory);
                m_AppDoamin = AppDomain.CreateDomain(m_strAppDomainName, null, setup);
                // Listed once however many domains come and go: every listed
                // copy would run again for each assembly not found.
                AppDomain.CurrentDomain.AssemblyResolve -= m_LoadEventHandler;
                AppDomain.CurrentDomain.AssemblyResolve += m_LoadEventHandler;
            }
            catch (Exception) { }
        }

        private static Assembly CurrentDomain_AssemblyResolve(object sender, ResolveEventArgs args)
        {
            // Off the event during the loads below, so that they cannot call it again.
            AppDomain.CurrentDomain.AssemblyResolve -= m_LoadEventHandler;
            Assembly result = null;
            try
            {
                try { result = Assembly.Load(args.Name); }
                catch (Exception) { result = AssemblyLocator.LoadBesideLibrary(args.Name); }
            }
            catch (Exception)
            {
                result = null;
            }
            finally
            {
                AppDomain.CurrentDomain.AssemblyResolve += m_LoadEventHandler;
            }
            return result;
        }
    }
}
