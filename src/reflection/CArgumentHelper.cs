// The rules that fit host arguments to a candidate's parameters: matching
// (CArgumentHelper.Matching.cs), numeric coercion (.NumberCoercion.cs),
// array coercion (.ArrayCoercion.cs), host integers and names for
// enumerations (.EnumCoercion.cs) and the widened pass's other coercions
// (.WidenedCoercion.cs). This part holds the type tables they share.
using System;
using System.Collections.Generic;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public static partial class CArgumentHelper
    {
        // Target groups of the scalar coercion, in the order they are tested.
        private enum NumberGroup { None, Int16, UInt16, Int32, UInt32, Int64, UInt64, Single, Double, Decimal, SByte }

        // Element types of the array coercion, in the order they are tested.
        private enum ElementKind { None, Int16, UInt16, Int32, UInt32, Int64, UInt64, Single, Double, Decimal, SByte, DateTime, Boolean, Byte, Char }

        private static readonly string[] s_numberNames = HostTypes.NamesOf(0, HostTypes.NumberCount);

        private static readonly string[] s_elementNames = HostTypes.NamesOf(0, HostTypes.ElementCount);

        private static readonly Type[] s_elementTypes = HostTypes.TypesOf(0, HostTypes.ElementCount);

        // The literal type names are resolved once; a name the runtime does not
        // resolve simply contributes no entry, as a comparison with null would.
        private static readonly HashSet<Type> s_numberRef = ResolveSet("System.{0}&");
        private static readonly HashSet<Type> s_numberNullableRef = ResolveSet("System.Nullable`1[System.{0}]&");
        private static readonly HashSet<Type> s_numberNullable = ResolveSet("System.Nullable`1[System.{0}]");

        private static readonly Dictionary<Type, NumberGroup> s_numberGroups = BuildNumberGroups();
        private static readonly Dictionary<Type, ElementKind> s_plainArrays1 = BuildElementMap("System.{0}[]", "System.{0}[]&");
        private static readonly Dictionary<Type, ElementKind> s_plainArrays2 = BuildElementMap("System.{0}[,]", "System.{0}[,]&");
        private static readonly Dictionary<Type, ElementKind> s_nullableArrays1 = BuildElementMap("System.Nullable`1[System.{0}][]");
        private static readonly Dictionary<Type, ElementKind> s_nullableArrays2 = BuildElementMap("System.Nullable`1[System.{0}][,]");

        private static HashSet<Type> ResolveSet(string pattern)
        {
            HashSet<Type> set = new HashSet<Type>();
            foreach (string n in s_numberNames)
            {
                Type t = Type.GetType(string.Format(pattern, n));
                if (t != null) set.Add(t);
            }
            return set;
        }

        private static Dictionary<Type, NumberGroup> BuildNumberGroups()
        {
            Dictionary<Type, NumberGroup> map = new Dictionary<Type, NumberGroup>();
            string[] patterns = { "System.{0}", "System.{0}&", "System.Nullable`1[System.{0}]", "System.Nullable`1[System.{0}]&" };
            for (int g = 0; g < s_numberNames.Length; g++)
            {
                foreach (string p in patterns)
                {
                    Type t = Type.GetType(string.Format(p, s_numberNames[g]));
                    if (t != null && !map.ContainsKey(t)) map.Add(t, (NumberGroup)(g + 1));
                }
            }
            return map;
        }

        private static Dictionary<Type, ElementKind> BuildElementMap(params string[] patterns)
        {
            Dictionary<Type, ElementKind> map = new Dictionary<Type, ElementKind>();
            for (int e = 0; e < s_elementNames.Length; e++)
            {
                foreach (string p in patterns)
                {
                    Type t = Type.GetType(string.Format(p, s_elementNames[e]));
                    if (t != null && !map.ContainsKey(t)) map.Add(t, (ElementKind)(e + 1));
                }
            }
            return map;
        }
    }
}
