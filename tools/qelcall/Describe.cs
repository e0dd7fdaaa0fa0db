// qelcall's describe helper: loaded and called through the invoker like any
// other assembly. It lists an assembly's public classes with their
// constructors, methods and properties, and for every parameter the host types
// whose values reach it exactly and loosely: the library's own matching rules
// (CArgumentHelper) asked for each host type's .NET type. The answer is one
// JSON text.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Text;
using DotNetFrameworkInvokerNS;

namespace Qelcall
{
    public class Describer
    {
        // A host type as qelcall writes it, and the .NET type its value becomes.
        private struct HostType
        {
            public string Word;
            public Type Net;
            public HostType(string word, Type net) { Word = word; Net = net; }
        }

        private static readonly HostType[] s_arrHostTypes = BuildHostTypes();

        // Each host type of the library's table that a value can be written
        // as (all but the sqlca), by its word: scalars, then one- and
        // two-dimensional arrays, each with the .NET type its values convert to.
        private static HostType[] BuildHostTypes()
        {
            List<HostType> list = new List<HostType>();
            string[] suffixes = { "", "[]", "[,]" };
            for (int rank = 0; rank <= 2; rank++)
            {
                foreach (HostFamilyRow family in HostTypes.Families)
                {
                    if (family.Shape == HostShape.Sqlca) continue;
                    list.Add(new HostType(WordOf(family.Code) + suffixes[rank], HostTypes.ConvertedTypeOf((int)family.Code, rank)));
                }
            }
            return list.ToArray();
        }

        // A host type's word is its code's stem in lower case.
        private static string WordOf(EnumQelValueType code)
        {
            return code.ToString().Substring("QelType_".Length).ToLowerInvariant();
        }

        public string Describe(string path, string className)
        {
            Assembly assembly = Assembly.LoadFrom(path);
            List<string> failures = new List<string>();
            List<Type> types = new List<Type>();
            if (!string.IsNullOrEmpty(className))
            {
                // Found as the library finds it: ignoring case.
                types.Add(assembly.GetType(className, true, true));
            }
            else
            {
                foreach (Type t in ExportedTypes(assembly, failures))
                    if (t.IsClass) types.Add(t);
            }

            Json j = new Json();
            j.Begin('{');
            j.Key("assembly").Str(assembly.Location);
            j.Key("classes").Begin('[');
            foreach (Type t in types)
            {
                // A class whose members cannot all be read still shows the rest.
                Json c = new Json();
                try
                {
                    WriteClass(c, t, failures);
                    j.Raw(c.ToString());
                }
                catch (Exception e)
                {
                    failures.Add(Failure(NameOfFailed(t), null, e));
                }
            }
            j.End(']');
            j.Key("notDescribed").Begin('[');
            foreach (string f in failures) j.Raw(f);
            j.End(']');
            j.End('}');
            return j.ToString();
        }

        // The public types that load. When some do not, the runtime gives no
        // names for them: those are read from the assembly's type table.
        private static Type[] ExportedTypes(Assembly assembly, List<string> failures)
        {
            try
            {
                return assembly.GetExportedTypes();
            }
            catch (ReflectionTypeLoadException e)
            {
                List<Type> loaded = new List<Type>();
                HashSet<int> tokens = new HashSet<int>();
                foreach (Type t in e.Types)
                    if (t != null && t.IsVisible)
                    {
                        loaded.Add(t);
                        tokens.Add(t.MetadataToken);
                    }
                List<Exception> reasons = new List<Exception>();
                foreach (Exception le in e.LoaderExceptions)
                    if (le != null) reasons.Add(le);
                List<TypeTable.Row> missing = new List<TypeTable.Row>();
                List<Exception> own = new List<Exception>();
                foreach (TypeTable.Row row in TypeTable.Read(assembly.Location))
                {
                    if (row.Visibility == TypeTable.Public && tokens.Contains(row.Token)) continue;
                    if (row.Visibility != TypeTable.Public && row.Visibility != TypeTable.NestedPublic) continue;
                    // A type that failed once may resolve later without its
                    // reason; a nested one is missing only if it fails here.
                    Exception reason = null;
                    try
                    {
                        assembly.ManifestModule.ResolveType(row.Token);
                    }
                    catch (Exception le)
                    {
                        reason = le;
                    }
                    if (reason == null && row.Visibility != TypeTable.Public) continue;
                    missing.Add(row);
                    own.Add(reason);
                }
                for (int i = 0; i < missing.Count; i++)
                {
                    Exception reason = own[i] ?? (missing.Count == reasons.Count ? reasons[i] : null);
                    failures.Add(Failure(missing[i].Name, null, reason ?? e));
                }
                // Without the table's names the reasons are all there is to say.
                if (missing.Count == 0)
                    foreach (Exception le in reasons)
                        failures.Add(Failure("(a type of " + assembly.GetName().Name + ")", null, le));
                return loaded.ToArray();
            }
        }

        // A failure is reported even when the readable name is what failed.
        private static string NameOfFailed(Type t)
        {
            try
            {
                return ClassName(t);
            }
            catch (Exception)
            {
                return t.FullName ?? t.Name;
            }
        }

        private static string Failure(string className, string member, Exception e)
        {
            Json j = new Json();
            j.Begin('{');
            j.Key("class").Str(className);
            if (member != null) j.Key("member").Str(member);
            j.Key("error").Str(e.GetType().FullName + ": " + (e.Message ?? ""));
            j.End('}');
            return j.ToString();
        }

        // Writes one member through the action; a member that cannot be read
        // is left out and named among the failures.
        private static void Member(Json j, Type owner, string member, Action<Json> write, List<string> failures)
        {
            Json m = new Json();
            try
            {
                write(m);
                j.Raw(m.ToString());
            }
            catch (Exception e)
            {
                failures.Add(Failure(NameOfFailed(owner), member, e));
            }
        }

        private static void WriteClass(Json j, Type t, List<string> failures)
        {
            j.Begin('{');
            j.Key("name").Str(ClassName(t));
            // The name the library and describe's CLASS look the class up by.
            j.Key("typeName").Str(t.FullName ?? t.Name);
            j.Key("abstract").Bool(t.IsAbstract);
            // Abstract and sealed: a handle is bound to the class itself.
            j.Key("static").Bool(t.IsAbstract && t.IsSealed);
            j.Key("genericDefinition").Bool(t.ContainsGenericParameters);
            j.Key("constructors").Begin('[');
            string shortName = PlainName(t);
            foreach (ConstructorInfo c in Guarded(t, "constructors", () => t.GetConstructors(), failures))
            {
                ConstructorInfo ctor = c;
                Member(j, t, shortName, m =>
                {
                    ParameterInfo[] ps = ctor.GetParameters();
                    m.Begin('{');
                    m.Key("signature").Str(Signature(shortName, ps));
                    WriteParameters(m, ps);
                    m.End('}');
                }, failures);
            }
            j.End(']');

            // The order is the library's: among overloads the first that fits wins.
            j.Key("methods").Begin('[');
            foreach (MethodInfo mi in Guarded(t, "methods", () => t.GetMethods(), failures))
            {
                MethodInfo method = mi;
                Member(j, t, method.Name, m =>
                {
                    if (method.IsSpecialName || method.DeclaringType == typeof(object)) return;
                    ParameterInfo[] ps = method.GetParameters();
                    string returns = Friendly(method.ReturnType);
                    m.Begin('{');
                    m.Key("name").Str(method.Name);
                    m.Key("signature").Str(returns + " " + Signature(method.Name + TypeParameters(method), ps));
                    m.Key("static").Bool(method.IsStatic);
                    m.Key("returns").Str(returns);
                    m.Key("returnsHost").Str(HostOfResult(method.ReturnType));
                    WriteParameters(m, ps);
                    m.End('}');
                }, failures);
            }
            j.End(']');

            j.Key("properties").Begin('[');
            foreach (PropertyInfo pi in Guarded(t, "properties", () => t.GetProperties(), failures))
            {
                PropertyInfo p = pi;
                Member(j, t, p.Name, m => WriteProperty(m, p), failures);
            }
            j.End(']');
            j.End('}');
        }

        // A member list that cannot be read at all is named among the failures.
        private static T[] Guarded<T>(Type owner, string what, Func<T[]> list, List<string> failures)
        {
            try
            {
                return list();
            }
            catch (Exception e)
            {
                failures.Add(Failure(NameOfFailed(owner), "(" + what + ")", e));
                return new T[0];
            }
        }

        private static void WriteProperty(Json j, PropertyInfo p)
        {
            if (p.GetIndexParameters().Length > 0) return;  // indexers are not reachable by name
            Type pt = p.PropertyType;
            MethodInfo getter = p.GetGetMethod();
            MethodInfo setter = p.GetSetMethod();
            j.Begin('{');
            j.Key("name").Str(p.Name);
            j.Key("type").Str(Friendly(pt));
            j.Key("get").Bool(getter != null);
            j.Key("set").Bool(setter != null);
            j.Key("readsAs").Str(HostOfResult(pt));
            if (setter != null) WriteMatches(j, pt);
            Type element = SupportedElement(pt);
            if (element != null)
            {
                j.Key("element").Begin('{');
                j.Key("rank").Num(pt.GetArrayRank());
                j.Key("type").Str(Friendly(element));
                Type plain = Nullable.GetUnderlyingType(element) ?? element;
                j.Key("readsAs").Str(HostOfResult(plain));
                // Elements are stored as given, with no coercion, except
                // those no host value is of, which take their loose rules.
                bool coerced = IsWidened(plain);
                j.Key("writes").Begin('[');
                foreach (HostType h in s_arrHostTypes)
                    if (!h.Net.IsArray && (h.Net == plain || CArgumentHelper.EnumMatch(plain, h.Net) || coerced && Loose(plain, h.Net)))
                        j.Str(h.Word);
                j.End(']');
                j.End('}');
            }
            j.End('}');
        }

        private static void WriteParameters(Json j, ParameterInfo[] ps)
        {
            j.Key("parameters").Begin('[');
            foreach (ParameterInfo p in ps)
            {
                Type pt = p.ParameterType;
                j.Begin('{');
                j.Key("name").Str(ParameterName(p));
                j.Key("type").Str(Friendly(pt));
                j.Key("mode").Str(pt.IsByRef ? (p.IsOut ? "out" : "ref") : "in");
                object def = p.RawDefaultValue;
                bool missing = def == DBNull.Value;
                j.Key("optional").Bool(!missing);
                if (!missing)
                    j.Key("default").Str(def == Missing.Value ? "(missing)" : def == null ? "null" : Convert.ToString(def, CultureInfo.InvariantCulture) ?? "");
                WriteMatches(j, pt);
                j.End('}');
            }
            j.End(']');
        }

        // The same parameter types come back thousands of times in a large
        // assembly: their host types are worked out once.
        private static readonly Dictionary<Type, string> s_matches = new Dictionary<Type, string>();
        private static readonly Dictionary<Type, string> s_friendly = new Dictionary<Type, string>();

        private static void WriteMatches(Json j, Type target)
        {
            string known;
            if (!s_matches.TryGetValue(target, out known))
            {
                Json m = new Json();
                m.Begin('{');
                m.Key("exact").Begin('[');
                foreach (HostType h in s_arrHostTypes)
                    if (Exact(target, h.Net)) m.Str(h.Word);
                if (IsConnectionProxy(target)) m.Str("sqlca");
                // A class or structure with no host form is reached by an
                // object (@NAME) whose instance it can be assigned from.
                Type held = target.IsByRef ? target.GetElementType() : target;
                string result = held.IsPointer || held.IsGenericParameter ? "" : HostOfResult(held);
                if (result == "depends" || result.StartsWith("object ", StringComparison.Ordinal)) m.Str("@object");
                m.End(']');
                m.Key("loose").Begin('[');
                foreach (HostType h in s_arrHostTypes)
                    if (!Exact(target, h.Net) && Loose(target, h.Net)) m.Str(h.Word);
                m.End(']');
                WriteNames(m, target);
                m.End('}');
                string written = m.ToString();
                known = written.Substring(1, written.Length - 2);
                s_matches[target] = known;
            }
            j.Raw(known);
        }

        // The enumeration a parameter or property takes (seen through
        // by-reference, nullable and array), or null.
        private static Type EnumOf(Type t)
        {
            if (t.IsByRef) t = t.GetElementType();
            if (t.IsArray) t = t.GetElementType();
            t = Nullable.GetUnderlyingType(t) ?? t;
            return t.IsEnum ? t : null;
        }

        private static void WriteNames(Json m, Type target)
        {
            Type e = EnumOf(target);
            if (e == null) return;
            m.Key("names").Begin('[');
            foreach (string name in Enum.GetNames(e)) m.Str(name);
            m.End(']');
            m.Key("flags").Bool(e.IsDefined(typeof(FlagsAttribute), false));
        }

        // Exact: the parameter type, seen through by-reference and nullable, is
        // the type the host value becomes.
        private static bool Exact(Type p, Type a)
        {
            return CArgumentHelper.ExactMatch(p, a);
        }

        private static bool IsConnectionProxy(Type p)
        {
            Type p0 = p.IsByRef ? p.GetElementType() : p;
            return p0.Name == "IAdoConnectionProxy" || p0.Name == "AdoConnectionProxy";
        }

        // Loose: any match of the loose pass or the widened one (numbers of
        // another numeric type, host arrays of nullable elements for plain
        // ones, and what reaches SByte, Guid and TimeSpan). An enumeration
        // (or an array of them) lists what stands for its values alone: host
        // integers and names; the loose pass pairs real numbers and decimals
        // with it too, which the platform then refuses.
        private static bool Loose(Type p, Type a)
        {
            if (EnumOf(p) != null) return CArgumentHelper.EnumMatch(p, a);
            return CArgumentHelper.LooseMatchOf(p, a) != CArgumentHelper.LooseMatch.None;
        }

        private static bool IsWidened(Type plain)
        {
            foreach (HostTypeRow row in HostTypes.RowsWith(HostTypeTraits.Coerced))
                if (row.Type == plain) return true;
            return false;
        }

        // The element type of an array property whose elements can be read and
        // written one at a time, or null.
        private static Type SupportedElement(Type t)
        {
            if (!t.IsArray || t.GetArrayRank() > 2) return null;
            Type e = t.GetElementType();
            Type plain = Nullable.GetUnderlyingType(e) ?? e;
            if (plain.IsEnum) return e;
            // The types that cross, as the library's array properties take them.
            foreach (HostTypeRow row in HostTypes.Rows)
                if (row.Type == plain) return e;
            return null;
        }

        // The host type a value of this declared .NET type comes back as; a
        // type with no host form comes back only onto an object handle, so
        // it reads as the object's declared class.
        private static string HostOfResult(Type t)
        {
            if (t == typeof(void)) return "null";
            if (t.IsByRef) t = t.GetElementType();
            if (t.IsGenericParameter) return "depends";
            string onHandle = "object " + t;
            if (t.IsArray)
            {
                Type e = t.GetElementType();
                string suffix = t.GetArrayRank() == 1 ? "[]" : t.GetArrayRank() == 2 ? "[,]" : null;
                if (suffix == null) return onHandle;
                if (e == typeof(byte[])) return "blob" + suffix;
                Type plain = Nullable.GetUnderlyingType(e) ?? e;
                string w = Scalar(plain);
                return w == null || w == "depends" ? onHandle : w + suffix;
            }
            Type u = Nullable.GetUnderlyingType(t) ?? t;
            return Scalar(u) ?? onHandle;
        }

        private static string Scalar(Type t)
        {
            // An enumeration comes back as its underlying integer; SByte as int.
            if (t.IsEnum) t = Enum.GetUnderlyingType(t) == typeof(sbyte) ? typeof(short) : Enum.GetUnderlyingType(t);
            foreach (HostTypeRow row in HostTypes.Rows)
                if (row.Type == t) return WordOf(row.Code);
            if (t == typeof(object) || t.IsInterface || t.IsAbstract) return "depends";
            if (IsConnectionProxy(t)) return "sqlca";
            return null;
        }

        private static string Signature(string name, ParameterInfo[] ps)
        {
            StringBuilder sb = new StringBuilder(name);
            sb.Append('(');
            for (int i = 0; i < ps.Length; i++)
            {
                if (i > 0) sb.Append(", ");
                Type pt = ps[i].ParameterType;
                if (pt.IsByRef) sb.Append(ps[i].IsOut ? "out " : "ref ");
                sb.Append(Friendly(pt)).Append(' ').Append(ParameterName(ps[i]));
                if (ps[i].RawDefaultValue != DBNull.Value) sb.Append(" = ").Append(DefaultText(ps[i].RawDefaultValue));
            }
            return sb.Append(')').ToString();
        }

        private static string DefaultText(object def)
        {
            if (def == Missing.Value) return "(optional)";
            if (def == null) return "null";
            if (def is string) return "\"" + def + "\"";
            return Convert.ToString(def, CultureInfo.InvariantCulture);
        }

        // System types by their short name, others in full, generic ones
        // with their arguments (List<T>, Dictionary<TKey,TValue>); by-reference
        // parameters show their mode instead of '&'.
        private static string Friendly(Type t)
        {
            string known;
            if (!s_friendly.TryGetValue(t, out known))
            {
                known = FriendlyOnce(t);
                s_friendly[t] = known;
            }
            return known;
        }

        private static string FriendlyOnce(Type t)
        {
            if (t.IsByRef) return Friendly(t.GetElementType());
            if (t.IsArray)
                return Friendly(t.GetElementType()) + "[" + new string(',', t.GetArrayRank() - 1) + "]";
            if (t.IsPointer) return Friendly(t.GetElementType()) + "*";
            if (t.IsGenericParameter) return t.Name;
            Type u = Nullable.GetUnderlyingType(t);
            if (u != null) return Friendly(u) + "?";
            if (t == typeof(void)) return "void";
            return Qualified(t, t.Namespace != "System");
        }

        // A class as a person writes it: namespace, enclosing types, arguments.
        private static string ClassName(Type t)
        {
            return Qualified(t, true);
        }

        private static string Qualified(Type t, bool withNamespace)
        {
            Type[] args = t.IsGenericType ? t.GetGenericArguments() : Type.EmptyTypes;
            // Enclosing types come first and take their arguments first.
            List<Type> chain = new List<Type>();
            for (Type c = t; c != null; c = c.IsNested ? c.DeclaringType : null) chain.Insert(0, c);
            StringBuilder sb = new StringBuilder();
            if (withNamespace && !string.IsNullOrEmpty(t.Namespace)) sb.Append(t.Namespace).Append('.');
            int used = 0;
            for (int i = 0; i < chain.Count; i++)
            {
                if (i > 0) sb.Append('.');
                int own;
                sb.Append(PlainName(chain[i], out own));
                if (own == 0 || used + own > args.Length) continue;
                sb.Append('<');
                for (int k = 0; k < own; k++) sb.Append(k > 0 ? "," : "").Append(Friendly(args[used + k]));
                sb.Append('>');
                used += own;
            }
            return sb.ToString();
        }

        // A type's own name without its generic arity (List`1 is List).
        private static string PlainName(Type t)
        {
            int own;
            return PlainName(t, out own);
        }

        private static string PlainName(Type t, out int arity)
        {
            string n = t.Name;
            int tick = n.IndexOf('`');
            arity = 0;
            if (tick < 0 || !int.TryParse(n.Substring(tick + 1), NumberStyles.None, CultureInfo.InvariantCulture, out arity))
                return n;
            return n.Substring(0, tick);
        }

        private static string TypeParameters(MethodInfo m)
        {
            if (!m.IsGenericMethod) return "";
            StringBuilder sb = new StringBuilder("<");
            Type[] args = m.GetGenericArguments();
            for (int i = 0; i < args.Length; i++) sb.Append(i > 0 ? "," : "").Append(Friendly(args[i]));
            return sb.Append('>').ToString();
        }

        private static string ParameterName(ParameterInfo p)
        {
            return string.IsNullOrEmpty(p.Name) ? "arg" + (p.Position + 1).ToString(CultureInfo.InvariantCulture) : p.Name;
        }

        // Just enough JSON writing for the answer; qelcall parses it.
        private class Json
        {
            private readonly StringBuilder m_sb = new StringBuilder();
            private readonly Stack<bool> m_first = new Stack<bool>();
            private bool m_bAfterKey;

            private void Sep()
            {
                if (m_bAfterKey) { m_bAfterKey = false; return; }
                if (m_first.Count == 0) return;
                if (!m_first.Peek()) m_sb.Append(',');
                m_first.Pop();
                m_first.Push(false);
            }

            public Json Begin(char c) { Sep(); m_sb.Append(c); m_first.Push(true); return this; }
            public Json End(char c) { m_sb.Append(c); m_first.Pop(); return this; }
            public Json Key(string k) { Sep(); Quote(k); m_sb.Append(':'); m_bAfterKey = true; return this; }
            // Every text is a string: a null here is a fault of the describer.
            public Json Str(string s)
            {
                if (s == null) throw new InvalidOperationException("a text of the description is missing");
                Sep();
                Quote(s);
                return this;
            }
            // Written by another Json: one finished value, or keys with their
            // values for the object open here. An empty one is left out.
            public Json Raw(string fragment)
            {
                if (fragment.Length == 0) return this;
                Sep();
                m_sb.Append(fragment);
                return this;
            }
            public Json Bool(bool b) { Sep(); m_sb.Append(b ? "true" : "false"); return this; }
            public Json Num(int n) { Sep(); m_sb.Append(n.ToString(CultureInfo.InvariantCulture)); return this; }

            private void Quote(string s)
            {
                m_sb.Append('"');
                foreach (char c in s)
                {
                    if (c == '"') m_sb.Append("\\\"");
                    else if (c == '\\') m_sb.Append("\\\\");
                    else if (c < 0x20) m_sb.Append("\\u").Append(((int)c).ToString("x4"));
                    else m_sb.Append(c);
                }
                m_sb.Append('"');
            }

            public override string ToString() { return m_sb.ToString(); }
        }
    }
}
