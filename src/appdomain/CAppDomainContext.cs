// Owns the isolated application domain "CustomDomain" in which proxies can
// live, and the resolver that finds dependent assemblies next to the library.
using System;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public class CAppDomainContext
    {
        private static readonly CAppDomainContext m_sInstance = new CAppDomainContext();
        private static readonly string m_strAppDomainName = "CustomDomain";
        private static readonly ResolveEventHandler m_LoadEventHandler = CurrentDomain_AssemblyResolve;

        private volatile AppDomain m_domain;
        // Makes the proxies inside the domain, made once with it. Asking the
        // domain itself for each one left the ObjectHandle that carried it
        // across alive there under its default lease, memory held for every
        // proxy until the lease ran out (docs/domains.md).
        private volatile ProxyFactory m_factory;

        private CAppDomainContext() { m_domain = null; }

        public static CAppDomainContext GetInstance() { return m_sInstance; }

        // Held while the domain is made, since threads that may each make a
        // proxy in it share the domain gate.
        private readonly object m_creationLock = new object();

        // Never null. A proxy asked for in the isolated domain lives there or
        // is not made at all: when the domain or the proxy in it cannot be had,
        // this raises IsolatedDomainException with the reason, rather than
        // handing back a current-domain proxy that the host would take for an
        // isolated one.
        // The caller holds the domain gate shared (IsolatedDomainGate).
        public T CreateInstanceAndUnwrap<T>(int bIsUseDomain) where T : class, new()
        {
            if (bIsUseDomain == 0) return Activator.CreateInstance<T>();
            Exception creationFailure = InitAppDomain();
            ProxyFactory factory = m_factory;
            if (factory == null)
                throw new IsolatedDomainException("The isolated domain \"" + m_strAppDomainName + "\" could not be created",
                                                  creationFailure);
            T proxy;
            try
            {
                proxy = factory.Make(typeof(T).FullName) as T;
            }
            catch (Exception e)
            {
                throw new IsolatedDomainException("The " + typeof(T).Name + " proxy could not be created in the isolated domain \""
                                                  + m_strAppDomainName + "\"", e);
            }
            if (proxy == null)
                throw new IsolatedDomainException("The isolated domain \"" + m_strAppDomainName + "\" gave no "
                                                  + typeof(T).Name + " proxy", null);
            return proxy;
        }

        // Calls that finish within this are left to finish; those still
        // running after it are ended, and again after each slice while any
        // is left (one that was inside host code comes back to managed code
        // later, or an operation it ran took the abort back).
        private const int GraceMs = 500;
        private const int StopSliceMs = 100;

        // Closes the domain's gate, so that new work in the domain waits for
        // the unload, and ends the calls still running there, as the
        // platform's own unload does: each is aborted and answers its failure
        // code with a text saying that the domain was unloaded, and its thread
        // calls on. A call blocked in native code ends only when it returns to
        // managed code, and the unload waits for that. Then the registry keeps
        // the handles of the proxies that lived in the domain; each proxy ends
        // first, and the host memory it handed out passes to its handle, which
        // answers failure codes from now on. Called from inside an operation
        // that works in the domain itself, it does nothing.
        public void UnLoad()
        {
            if (!IsolatedDomainGate.Close()) return;
            try
            {
                AppDomain domain = m_domain;
                if (domain == null) return;
                if (!IsolatedDomainGate.WaitUntilEmpty(GraceMs))
                {
                    do CRealInstanceManager.StopIsolatedOperations();
                    while (!IsolatedDomainGate.WaitUntilEmpty(StopSliceMs));
                }
                m_domain = null;
                m_factory = null;
                try { CRealInstanceManager.ReleaseIsolatedProxies(domain.Id); }
                catch (Exception) { }
                try { AppDomain.Unload(domain); }
                catch (Exception) { }
            }
            finally { IsolatedDomainGate.Open(); }
        }

        // Null when the domain exists now; otherwise why it could not be created.
        private Exception InitAppDomain()
        {
            lock (m_creationLock) return CreateDomainIfNone();
        }

        private Exception CreateDomainIfNone()
        {
            if (m_domain != null) return null;
            try
            {
                AppDomainSetup setup = DomainSetup.CopyOf(AppDomain.CurrentDomain.SetupInformation,
                                                          Environment.CurrentDirectory);
                AppDomain domain = AppDomain.CreateDomain(m_strAppDomainName, null, setup);
                try
                {
                    string location = Assembly.GetExecutingAssembly().Location;
                    m_factory = (ProxyFactory)domain.CreateInstanceFrom(location, typeof(ProxyFactory).FullName).Unwrap();
                }
                catch (Exception)
                {
                    try { AppDomain.Unload(domain); }
                    catch (Exception) { }
                    throw;
                }
                m_domain = domain;
                // Listed once however many domains come and go: every listed
                // copy would run again for each assembly not found.
                AppDomain.CurrentDomain.AssemblyResolve -= m_LoadEventHandler;
                AppDomain.CurrentDomain.AssemblyResolve += m_LoadEventHandler;
                return null;
            }
            catch (Exception e)
            {
                ThreadAborts.EndIfRequested();
                return e;
            }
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

    // Lives in the isolated domain, as long as the domain does, and makes the
    // proxies there.
    public sealed class ProxyFactory : MarshalByRefObject
    {
        public override object InitializeLifetimeService() { return null; }

        public object Make(string typeName) { return Activator.CreateInstance(Type.GetType(typeName, true)); }
    }

    // The isolated domain, or a proxy in it, could not be had. The message
    // says which, followed by the platform's reason when there is one.
    [Serializable]
    public class IsolatedDomainException : Exception
    {
        public IsolatedDomainException(string what, Exception reason)
            : base(what + (reason == null ? "." : ": " + ReasonOf(reason)), reason) { }

        protected IsolatedDomainException(System.Runtime.Serialization.SerializationInfo info,
                                          System.Runtime.Serialization.StreamingContext context)
            : base(info, context) { }

        private static string ReasonOf(Exception reason)
        {
            string text = ErrorText.Of(reason);
            return text.Length == 0 ? reason.GetType().FullName : text;
        }
    }
}
