// Builds the setup of the isolated domain from the current domain's setup.
using System;
using System.IO;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    internal static class DomainSetup
    {
        // Member by member, with the application base replaced. This runtime
        // has no SandboxInterop, and its DynamicBase setter throws while
        // ApplicationName is null, even for null: each member is copied on its
        // own so that one refusal cannot keep the domain from being created.
        // The managed tests check that nothing is lost on this runtime.
        public static AppDomainSetup CopyOf(AppDomainSetup current, string applicationBase)
        {
            AppDomainSetup setup = new AppDomainSetup();
            Try(() => setup.ActivationArguments = current.ActivationArguments);
            Try(() => setup.AppDomainInitializer = current.AppDomainInitializer);
            Try(() => setup.AppDomainInitializerArguments = current.AppDomainInitializerArguments);
            Try(() => setup.AppDomainManagerAssembly = current.AppDomainManagerAssembly);
            Try(() => setup.AppDomainManagerType = current.AppDomainManagerType);
            Try(() => setup.ApplicationBase = applicationBase);
            Try(() => setup.ApplicationName = current.ApplicationName);
            Try(() => setup.ApplicationTrust = current.ApplicationTrust);
            Try(() => setup.CachePath = current.CachePath);
            Try(() => setup.ConfigurationFile = current.ConfigurationFile);
            Try(() => setup.DisallowApplicationBaseProbing = current.DisallowApplicationBaseProbing);
            Try(() => setup.DisallowBindingRedirects = current.DisallowBindingRedirects);
            Try(() => setup.DisallowCodeDownload = current.DisallowCodeDownload);
            Try(() => setup.DisallowPublisherPolicy = current.DisallowPublisherPolicy);
            // The setter appends a hash of ApplicationName to the directory it
            // is given, and the getter answers the result: given the parent,
            // it ends where the original is. Left unset when there is none.
            if (current.DynamicBase != null && setup.ApplicationName != null)
                Try(() => setup.DynamicBase = Path.GetDirectoryName(current.DynamicBase));
            Try(() => setup.LicenseFile = current.LicenseFile);
            Try(() => setup.LoaderOptimization = current.LoaderOptimization);
            Try(() => setup.PartialTrustVisibleAssemblies = current.PartialTrustVisibleAssemblies);
            Try(() => setup.PrivateBinPath = current.PrivateBinPath);
            Try(() => setup.PrivateBinPathProbe = current.PrivateBinPathProbe);
            Try(() => setup.ShadowCopyDirectories = current.ShadowCopyDirectories);
            Try(() => setup.ShadowCopyFiles = current.ShadowCopyFiles);
            return setup;
        }

        private static void Try(Action copy)
        {
            try { copy(); }
            catch (Exception) { }
        }
    }

    internal static class AssemblyLocator
    {
        // The simple name of a display name, accepted only as a plain file name,
        // so that the resolver can open nothing outside the library's directory.
        public static string SimpleFileName(string displayName)
        {
            if (displayName == null) return null;
            int comma = displayName.IndexOf(',');
            string simple = (comma < 0 ? displayName : displayName.Substring(0, comma)).Trim();
            if (simple.Length == 0 || simple == "." || simple == "..") return null;
            if (simple.IndexOf('/') >= 0 || simple.IndexOf('\\') >= 0 || simple.IndexOf('\0') >= 0) return null;
            if (simple.Contains("..")) return null;
            if (simple.IndexOfAny(Path.GetInvalidFileNameChars()) >= 0) return null;
            return simple + ".dll";
        }

        public static Assembly LoadBesideLibrary(string displayName)
        {
            try
            {
                string file = SimpleFileName(displayName);
                if (file == null) return null;
                string dir = Path.GetDirectoryName(Assembly.GetExecutingAssembly().Location);
                return Assembly.LoadFrom(Path.Combine(dir, file));
            }
            catch (Exception)
            {
                return null;
            }
        }
    }
}
