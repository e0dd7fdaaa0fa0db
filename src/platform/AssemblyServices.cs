// Loading assemblies and finding classes in them, with the .NET Framework's
// answers where this runtime gives other ones.
using System;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public static class AssemblyServices
    {
        // An empty or blank path is not a path: the .NET Framework refuses it
        // with ArgumentException, where this runtime reports a missing file.
        public static Assembly LoadFrom(string path)
        {
            if (path == null) throw new ArgumentNullException("assemblyFile");
            if (path.Trim().Length == 0) throw new ArgumentException("The path is not of a legal form.");
            return Assembly.LoadFrom(path);
        }

        // This runtime raises the ArgumentException for an empty name with its
        // message and parameter name swapped.
        public static Type GetType(Assembly assembly, string name, bool throwOnError, bool ignoreCase)
        {
            if (name == null) throw new ArgumentNullException("name");
            if (name.Length == 0) throw new ArgumentException("String cannot have zero length.");
            return assembly.GetType(name, throwOnError, ignoreCase);
        }
    }
}
