// The members of a class whose names come closest to one that was not found,
// so that qelcall can explain a result code the library gives without a text.
using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;

namespace Qelcall
{
    public static class Nearest
    {
        private const int Shown = 3;

        // kind is "method" or "property". The members are those the library
        // reaches on the handle: an instance's public instance and static ones,
        // a static class's public static ones. The answer is one JSON text:
        // {"static":B,"otherKind":B,"closest":[...]} where otherKind tells that
        // a member of the other kind has that very name.
        public static string Members(string path, string className, string kind, string name)
        {
            Type type = Assembly.LoadFrom(path).GetType(className, true, true);
            bool isStatic = type.IsAbstract && type.IsSealed;
            BindingFlags flags = BindingFlags.Public | BindingFlags.Static | (isStatic ? 0 : BindingFlags.Instance);
            List<string> methods = new List<string>();
            foreach (MethodInfo m in type.GetMethods(flags))
                if (!m.IsSpecialName || m.Name.StartsWith("op_", StringComparison.Ordinal)) methods.Add(m.Name);
            List<string> properties = new List<string>();
            foreach (PropertyInfo p in type.GetProperties(flags)) properties.Add(p.Name);

            bool method = kind == "method";
            List<string> own = method ? methods : properties;
            List<string> other = method ? properties : methods;
            bool otherKind = other.Exists(n => string.Equals(n, name, StringComparison.OrdinalIgnoreCase));

            StringBuilder sb = new StringBuilder();
            sb.Append("{\"static\":").Append(isStatic ? "true" : "false");
            sb.Append(",\"otherKind\":").Append(otherKind ? "true" : "false");
            sb.Append(",\"closest\":[");
            List<string> closest = Closest(own, name ?? "");
            for (int i = 0; i < closest.Count; i++)
            {
                if (i > 0) sb.Append(',');
                Quote(sb, closest[i]);
            }
            sb.Append("]}");
            return sb.ToString();
        }

        // Distinct names by edit distance, ignoring case as the library does;
        // ties keep the runtime's order.
        private static List<string> Closest(List<string> names, string wanted)
        {
            List<string> distinct = new List<string>();
            HashSet<string> seen = new HashSet<string>(StringComparer.Ordinal);
            foreach (string n in names)
                if (seen.Add(n)) distinct.Add(n);
            string w = wanted.ToLowerInvariant();
            List<KeyValuePair<int, int>> ranked = new List<KeyValuePair<int, int>>();
            for (int i = 0; i < distinct.Count; i++)
                ranked.Add(new KeyValuePair<int, int>(Distance(w, distinct[i].ToLowerInvariant()), i));
            ranked.Sort((a, b) => a.Key != b.Key ? a.Key.CompareTo(b.Key) : a.Value.CompareTo(b.Value));
            List<string> result = new List<string>();
            for (int i = 0; i < ranked.Count && i < Shown; i++) result.Add(distinct[ranked[i].Value]);
            return result;
        }

        // Levenshtein distance: insertions, deletions and substitutions.
        private static int Distance(string a, string b)
        {
            int[] prev = new int[b.Length + 1];
            int[] cur = new int[b.Length + 1];
            for (int j = 0; j <= b.Length; j++) prev[j] = j;
            for (int i = 1; i <= a.Length; i++)
            {
                cur[0] = i;
                for (int j = 1; j <= b.Length; j++)
                {
                    int cost = a[i - 1] == b[j - 1] ? 0 : 1;
                    cur[j] = Math.Min(Math.Min(cur[j - 1] + 1, prev[j] + 1), prev[j - 1] + cost);
                }
                int[] t = prev;
                prev = cur;
                cur = t;
            }
            return prev[b.Length];
        }

        private static void Quote(StringBuilder sb, string s)
        {
            sb.Append('"');
            foreach (char c in s)
            {
                if (c == '"' || c == '\\') sb.Append('\\').Append(c);
                else if (c < ' ') sb.Append("\\u").Append(((int)c).ToString("x4"));
                else sb.Append(c);
            }
            sb.Append('"');
        }
    }
}
