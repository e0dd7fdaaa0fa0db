// Stands behind an assembly handle: loads one assembly file and creates
// instances of its classes into object proxies, or binds them to a static
// class itself.
using System;
using System.IO;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public class CDotNetAssemblyReal : CProxyBase
    {
        private Assembly m_assembly;
        private object m_clsClass;
        private string m_strCurrentAssemblyPath;

        public int Load(IntPtr lpLibraryPath)
        {
            int result = (int)EnumDotNetErrorCode.DotNetSuccess;
            ClearErrorText();
            try
            {
                string path = HostText.FromPointer(lpLibraryPath);
                Assembly loaded = AssemblyServices.LoadFrom(path);
                if (loaded == null)
                {
                    result = (int)EnumDotNetErrorCode.DotNetAssemblyLoadFailed;
                }
                else
                {
                    m_assembly = loaded;
                    m_strCurrentAssemblyPath = loaded.Location;
                }
            }
            catch (FileNotFoundException e)
            {
                result = (int)EnumDotNetErrorCode.DotNetAssemblyNotFound;
                HandleErrorText(e);
            }
            catch (BadImageFormatException e)
            {
                result = (int)EnumDotNetErrorCode.DotNetAssemblyLoadFailed;
                HandleErrorText(e);
            }
            catch (Exception e)
            {
                result = (int)EnumDotNetErrorCode.DotNetAssemblyLoadFailed;
                HandleErrorText(e);
            }
            return result;
        }

        public int CreateInstance(IntPtr lpClassName, CDotNetObjectReal objectReal, IntPtr pQelArgList)
        {
            int result = (int)EnumDotNetErrorCode.DotNetFailed;
            ClearErrorText();
            try
            {
                if (m_assembly == null) return (int)EnumDotNetErrorCode.DotNetAssemblyNotFound;
                string name;
                Type type = LastClassNamed(lpClassName, out name);
                if (type == null) return (int)EnumDotNetErrorCode.DotNetClassNotFound;

                // A static class has no instance: with no arguments the
                // handle stands for the class itself.
                bool bindsClass = IsStaticClass(type) && CCSArgumentListConverter.ArgumentsOf(pQelArgList).Length == 0;
                m_clsClass = bindsClass ? null : new CConstructorMethod(type).Invoke(pQelArgList);
                if (m_clsClass == null && !bindsClass)
                {
                    // No public constructor fitted: the platform's own choice gets a try.
                    object[] args = CCSArgumentListConverter.ArgumentsOf(pQelArgList);
                    m_clsClass = m_assembly.CreateInstance(name, true, 0, null, args, null, null);
                }
                if ((bindsClass || m_clsClass != null) && objectReal != null)
                {
                    if (bindsClass) objectReal.SetStaticClass(type);
                    else objectReal.SetDotNetClass(m_clsClass);
                    objectReal.SetAssemblyPath(m_strCurrentAssemblyPath);
                    objectReal.SetClassName(name);
                    result = (int)EnumDotNetErrorCode.DotNetSuccess;
                }
            }
            catch (TypeLoadException e)
            {
                result = (int)EnumDotNetErrorCode.DotNetClassNotFound;
                HandleErrorText(e);
            }
            catch (FileNotFoundException e)
            {
                result = (int)EnumDotNetErrorCode.DotNetAssemblyNotFound;
                HandleErrorText(e);
            }
            catch (Exception e)
            {
                result = (int)EnumDotNetErrorCode.DotNetFailed;
                HandleErrorText(e);
            }
            return result;
        }

        // A static class: abstract and sealed in metadata, with no instances.
        private static bool IsStaticClass(Type type)
        {
            return type.IsClass && type.IsAbstract && type.IsSealed;
        }

        // Classes found by the name the host gave, for this assembly: the
        // look-up ignoring case walks every type, and its answer cannot change.
        private System.Collections.Generic.Dictionary<string, Type> m_types;
        private Assembly m_typesOf;

        // A host that creates many instances names the same class again and
        // again: its text is compared with the class found last before a
        // string is made of it and looked up.
        private string m_lastClassName;
        private Type m_lastClass;

        private Type LastClassNamed(IntPtr lpClassName, out string name)
        {
            if (m_lastClass != null && m_typesOf == m_assembly && HostText.Equals(lpClassName, m_lastClassName))
            {
                name = m_lastClassName;
                return m_lastClass;
            }
            name = HostText.FromPointer(lpClassName);
            Type type = TypeNamed(name);
            m_lastClassName = name;
            m_lastClass = type;
            return type;
        }

        private Type TypeNamed(string name)
        {
            if (m_typesOf != m_assembly)
            {
                m_types = new System.Collections.Generic.Dictionary<string, Type>(StringComparer.Ordinal);
                m_typesOf = m_assembly;
            }
            Type type;
            if (m_types.TryGetValue(name, out type)) return type;
            type = AssemblyServices.GetType(m_assembly, name, true, true);
            if (type != null) m_types[name] = type;
            return type;
        }

        // An assembly proxy hands out nothing but texts.
        protected override void HandOverHeld(System.Collections.Generic.List<long> handedOut) { ReleaseHeld(); }

        protected override void ReleaseHeld()
        {
            m_clsClass = null;
            m_assembly = null;
            m_types = null;
            m_typesOf = null;
            m_lastClassName = null;
            m_lastClass = null;
        }
    }
}
