// Stands behind an assembly handle: loads one assembly file and creates
// instances of its classes into object proxies.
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
                string name = HostText.FromPointer(lpClassName);
                Type type = TypeNamed(name);
                if (type == null) return (int)EnumDotNetErrorCode.DotNetClassNotFound;

                m_clsClass = new CConstructorMethod(type).Invoke(pQelArgList);
                if (m_clsClass == null)
                {
                    // No public constructor fitted: the platform's own choice gets a try.
                    object[] args = CCSArgumentListConverter.ArgumentsOf(pQelArgList);
                    m_clsClass = m_assembly.CreateInstance(name, true, 0, null, args, null, null);
                }
                if (m_clsClass != null && objectReal != null)
                {
                    objectReal.SetDotNetClass(m_clsClass);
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

        // Classes found by the name the host gave, for this assembly: the
        // look-up ignoring case walks every type, and its answer cannot change.
        private System.Collections.Generic.Dictionary<string, Type> m_types;
        private Assembly m_typesOf;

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

        protected override void ReleaseHeld()
        {
            m_clsClass = null;
            m_assembly = null;
            m_types = null;
            m_typesOf = null;
        }
    }
}
