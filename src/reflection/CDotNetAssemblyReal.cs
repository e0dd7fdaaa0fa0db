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

        // pScratch: CallScratch.Size bytes of working room the caller lends
        // for the call, or zero.
        public int CreateInstance(IntPtr lpClassName, CDotNetObjectReal objectReal, IntPtr pQelArgList, IntPtr pScratch)
        {
            return CreateInstanceWithHandles(lpClassName, objectReal, pQelArgList, pScratch, null, null);
        }

        // The same with handle arguments: argProxies[i], where not null,
        // stands for entry i of the list (argKeys[i] names it in texts).
        public int CreateInstanceWithHandles(IntPtr lpClassName, CDotNetObjectReal objectReal, IntPtr pQelArgList, IntPtr pScratch,
                                             CDotNetObjectReal[] argProxies, ulong[] argKeys)
        {
            int result = (int)EnumDotNetErrorCode.DotNetFailed;
            ClearErrorText();
            try
            {
                if (m_assembly == null) return (int)EnumDotNetErrorCode.DotNetAssemblyNotFound;
                ClassNamed found = LastClassNamed(lpClassName);
                if (found == null) return (int)EnumDotNetErrorCode.DotNetClassNotFound;
                Type type = found.Type;
                string name = found.Name;

                HandleCall handles = HandleCall.Of(argProxies, argKeys, null);
                TypedNulls nulls = null;
                object[] withHandles = handles != null ? handles.Arguments(pQelArgList, out nulls) : null;
                // A static class has no instance: with no arguments the
                // handle stands for the class itself.
                bool bindsClass = found.IsStatic
                    && (withHandles ?? CCSArgumentListConverter.ArgumentsOf(pQelArgList)).Length == 0;
                m_clsClass = bindsClass ? null
                    : handles != null ? found.Constructor.InvokeWithHandles(withHandles, TypedNulls.TypesOf(nulls), handles)
                    : found.Constructor.Invoke(pQelArgList, pScratch);
                if (m_clsClass == null && !bindsClass)
                {
                    // No public constructor fitted: the platform's own choice gets a try.
                    object[] args = withHandles ?? CCSArgumentListConverter.ArgumentsOf(pQelArgList);
                    m_clsClass = m_assembly.CreateInstance(name, true, 0, null, args, null, null);
                }
                if ((bindsClass || m_clsClass != null) && objectReal != null)
                {
                    if (handles != null) handles.Deliver();
                    objectReal.TakeCreated(m_clsClass, bindsClass ? type : null, m_strCurrentAssemblyPath, name);
                    result = (int)EnumDotNetErrorCode.DotNetSuccess;
                }
            }
            catch (HandleArgumentException e)
            {
                result = (int)EnumDotNetErrorCode.DotNetInvokeFailed;
                HandleErrorText(e);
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
        // string is made of it and looked up, and what CreateInstance needs
        // of the class is kept with it.
        private sealed class ClassNamed
        {
            public readonly string Name;
            public readonly Type Type;
            public readonly bool IsStatic;
            public readonly CConstructorMethod Constructor;

            public ClassNamed(string name, Type type)
            {
                Name = name;
                Type = type;
                IsStatic = IsStaticClass(type);
                Constructor = new CConstructorMethod(type);
            }
        }

        private ClassNamed m_lastClass;

        // Null when the assembly has no class of that name.
        private ClassNamed LastClassNamed(IntPtr lpClassName)
        {
            ClassNamed last = m_lastClass;
            if (last != null && ReferenceEquals(m_typesOf, m_assembly) && HostText.Equals(lpClassName, last.Name))
                return last;
            string name = HostText.FromPointer(lpClassName);
            Type type = TypeNamed(name);
            m_lastClass = type == null ? null : new ClassNamed(name, type);
            return m_lastClass;
        }

        private Type TypeNamed(string name)
        {
            if (!ReferenceEquals(m_typesOf, m_assembly))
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
            m_lastClass = null;
        }
    }
}
