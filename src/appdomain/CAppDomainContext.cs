// Owns the isolated application domain "CustomDomain" in which proxies can
// live, and the resolver that finds dependent assemblies next to the library.
using System;
using System.Reflection;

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

        // Never null: falls back to the current domain when the isolated one
        // cannot be had.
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

        public void UnLoad()
        {
            if (m_AppDoamin == null) return;
            try { AppDomain.Unload(m_AppDoamin); }
            catch (Exception) { }
            m_AppDoamin = null;
        }

        private void InitAppDomain()
        {
            if (m_AppDoamin != null) return;
            try
            {
                AppDomainSetup setup = DomainSetup.CopyOf(AppDomain.CurrentDomain.SetupInformation,
                                                          Environment.CurrentDirectory);
                m_AppDoamin = AppDomain.CreateDomain(m_strAppDomainName, null, setup);
                AppDomain.CurrentDomain.AssemblyResolve += m_LoadEventHandler;
            }
            catch (Exception) { }
        }

        private static Assembly CurrentDomain_AssemblyResolve(object sender, ResolveEventArgs args)
        {
            AppDomain.CurrentDomain.AssemblyResolve -= m_LoadEventHandler;
            Assembly result = null;
            try
            {
                try { result = Assembly.Load(args.Name); }
                catch (Exception) { result = AssemblyLocator.LoadBesideLibrary(args.Name); }
            }
            finally
            {
                AppDomain.CurrentDomain.AssemblyResolve += m_LoadEventHandler;
            }
            return result;
        }
    }
}
