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
            // This runtime cannot encode a lone surrogate for the file system and
            // reports a bad byte sequence; no file here has such a name.
            if (HasLoneSurrogate(path)) throw FileNotFound(path);
            try
            {
                return Assembly.LoadFrom(path);
            }
            catch (System.IO.FileNotFoundException e) when (e.FileName == null || e.FileName == path)
            {
                // This runtime's text for a missing file is "Invalid Image",
                // the same as for a file that is no assembly.
                throw FileNotFound(path);
            }
        }

        private static System.IO.FileNotFoundException FileNotFound(string path)
        {
            return new System.IO.FileNotFoundException(
                "Could not load file or assembly '" + path + "': the file was not found.", path);
        }

        // This runtime raises the ArgumentException for an empty name with its
        // message and parameter name swapped.
        public static Type GetType(Assembly assembly, string name, bool throwOnError, bool ignoreCase)
        {
            if (name == null) throw new ArgumentNullException("name");
            if (name.Length == 0) throw new ArgumentException("String cannot have zero length.");
            // Likewise for a type name: no type has a lone surrogate in its name.
            if (HasLoneSurrogate(name))
            {
                if (!throwOnError) return null;
                throw new TypeLoadException("Could not load type '" + name + "' from assembly '" + assembly.FullName + "'.");
            }
            return assembly.GetType(name, throwOnError, ignoreCase);
        }

        private static bool HasLoneSurrogate(string text)
        {
            for (int i = 0; i < text.Length; i++)
            {
                if (char.IsHighSurrogate(text[i]) && i + 1 < text.Length && char.IsLowSurrogate(text[i + 1])) i++;
                else if (char.IsSurrogate(text[i])) return true;
            }
            return false;
        }
    }
}
