// What the domain tests need to see behind the handles: which proxy a handle
// names and where it lives, the resolver's place on the event, and the setup
// copy and file-name rule, which no host can reach.
using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.Remoting;
using System.Text;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    public static class DomainChecks
    {
        private static readonly Dictionary<long, object> s_remembered = new Dictionary<long, object>();

        private static object ProxyOf(long nHandle) { return RegistryHooks.ProxyOf(unchecked((ulong)nHandle)); }

        public static long Remember(long nHandle)
        {
            s_remembered[nHandle] = ProxyOf(nHandle);
            return 0;
        }

        // 1 when the handle still names the proxy it named at Remember.
        public static long IsSameProxy(long nHandle)
        {
            object before;
            if (!s_remembered.TryGetValue(nHandle, out before) || before == null) return -1;
            return ReferenceEquals(before, ProxyOf(nHandle)) ? 1 : 0;
        }

        // 1 when the handle's proxy lives in another domain and is reached by reference.
        public static long IsRemote(long nHandle)
        {
            object proxy = ProxyOf(nHandle);
            if (proxy == null) return -1;
            return RemotingServices.IsTransparentProxy(proxy) ? 1 : 0;
        }

        // 1 when the proxy, asked in its own domain, has no lease that could expire.
        public static long HasNoLease(long nHandle)
        {
            MarshalByRefObject proxy = ProxyOf(nHandle) as MarshalByRefObject;
            if (proxy == null) return -1;
            return proxy.GetLifetimeService() == null ? 1 : 0;
        }

        // One heap serves every domain: this collects in the isolated one too.
        public static long CollectGarbage()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            return 0;
        }

        // How often the domain context's resolver is listed on the current
        // domain's AssemblyResolve event.
        public static long ResolverListings()
        {
            FieldInfo field = typeof(AppDomain).GetField("AssemblyResolve", BindingFlags.NonPublic | BindingFlags.Instance);
            if (field == null) return -1;
            Delegate handlers = field.GetValue(AppDomain.CurrentDomain) as Delegate;
            if (handlers == null) return 0;
            long n = 0;
            foreach (Delegate d in handlers.GetInvocationList())
                if (d.Method.DeclaringType == typeof(CAppDomainContext) && d.Method.Name == "CurrentDomain_AssemblyResolve") n++;
            return n;
        }

        public class NotInTheLibrary { }

        // A proxy that cannot be made in the isolated domain is not made at
        // all: the context says why, instead of handing back one of the
        // current domain that the host would take for an isolated one.
        public static string IsolatedProxyFailureIsReported()
        {
            try
            {
                object proxy = CAppDomainContext.GetInstance().CreateInstanceAndUnwrap<NotInTheLibrary>(1);
                return "a proxy came back, from the " + (RemotingServices.IsTransparentProxy(proxy) ? "isolated" : "current")
                       + " domain";
            }
            catch (IsolatedDomainException e)
            {
                const string expected = "The NotInTheLibrary proxy could not be created in the isolated domain \"CustomDomain\": ";
                return e.Message.StartsWith(expected, StringComparison.Ordinal) && e.Message.Length > expected.Length
                    ? "" : "text: " + e.Message;
            }
        }

        private static readonly string[] s_setupMembers =
        {
            "ActivationArguments", "AppDomainInitializer", "AppDomainInitializerArguments", "AppDomainManagerAssembly",
            "AppDomainManagerType", "ApplicationBase", "ApplicationName", "ApplicationTrust", "CachePath",
            "ConfigurationFile", "DisallowApplicationBaseProbing", "DisallowBindingRedirects", "DisallowCodeDownload",
            "DisallowPublisherPolicy", "DynamicBase", "LicenseFile", "LoaderOptimization",
            "PartialTrustVisibleAssemblies", "PrivateBinPath", "PrivateBinPathProbe", "SandboxInterop",
            "ShadowCopyDirectories", "ShadowCopyFiles",
        };

        private static string Show(object value)
        {
            if (value == null) return "null";
            Array a = value as Array;
            if (a == null) return value.ToString();
            StringBuilder sb = new StringBuilder("[");
            foreach (object o in a) sb.Append(Show(o)).Append(' ');
            return sb.Append(']').ToString();
        }

        // Every member the runtime has equals the source's, the application
        // base excepted, which is the one given.
        private static void CompareCopy(string what, AppDomainSetup source, string applicationBase, StringBuilder failures)
        {
            AppDomainSetup copy = DomainSetup.CopyOf(source, applicationBase);
            foreach (string name in s_setupMembers)
            {
                PropertyInfo p = typeof(AppDomainSetup).GetProperty(name);
                if (p == null) continue;  // SandboxInterop: not on this runtime
                string expected = Show(name == "ApplicationBase" ? applicationBase : p.GetValue(source, null));
                string actual = Show(p.GetValue(copy, null));
                if (expected != actual)
                    failures.AppendFormat("{0}: {1} is {2}, expected {3}\n", what, name, actual, expected);
            }
        }

        public static string SetupCopy()
        {
            StringBuilder failures = new StringBuilder();
            // The current domain's own setup: embedded, its ApplicationName is null.
            CompareCopy("current", AppDomain.CurrentDomain.SetupInformation, "/tmp", failures);

            AppDomainSetup full = new AppDomainSetup();
            full.ApplicationBase = "/srv/app";
            full.ApplicationName = "HostApp";
            full.DynamicBase = "/var/dynamic";
            full.AppDomainInitializerArguments = new[] { "a", "b" };
            full.AppDomainManagerAssembly = "Manager, Version=1.0.0.0";
            full.AppDomainManagerType = "Manager.Type";
            full.CachePath = "/var/cache";
            full.ConfigurationFile = "/etc/app.config";
            full.DisallowApplicationBaseProbing = true;
            full.DisallowBindingRedirects = true;
            full.DisallowCodeDownload = true;
            full.DisallowPublisherPolicy = true;
            full.LicenseFile = "/etc/app.lic";
            full.LoaderOptimization = LoaderOptimization.MultiDomainHost;
            full.PartialTrustVisibleAssemblies = new[] { "Visible, PublicKey=00" };
            full.PrivateBinPath = "bin;lib";
            full.PrivateBinPathProbe = "*";
            full.ShadowCopyDirectories = "/srv/app/bin";
            full.ShadowCopyFiles = "true";
            CompareCopy("populated", full, "/work", failures);
            if (full.DynamicBase == null) failures.Append("populated: the source has no DynamicBase\n");
            return failures.ToString();
        }

        public static string FileNames()
        {
            string[,] cases =
            {
                { "Foo", "Foo.dll" },
                { "Foo, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null", "Foo.dll" },
                { "  Foo.Bar  , Version=1.0.0.0", "Foo.Bar.dll" },
                { "", null }, { "   ", null }, { ", Version=1.0.0.0", null },
                { ".", null }, { "..", null }, { "../Foo", null }, { "..\\Foo", null }, { "Foo/Bar", null },
                { "/tmp/Foo", null }, { "Foo\\Bar", null }, { "a..b", null }, { "Foo\0", null },
            };
            StringBuilder failures = new StringBuilder();
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                string actual = AssemblyLocator.SimpleFileName(cases[i, 0]);
                if (actual != cases[i, 1])
                    failures.AppendFormat("[{0}] gives {1}, expected {2}\n", cases[i, 0], actual ?? "null", cases[i, 1] ?? "null");
            }
            if (AssemblyLocator.SimpleFileName(null) != null) failures.Append("null gives a name\n");
            return failures.ToString();
        }
    }
}
