// The coercions of the widened pass: a host string read as a Guid or a
// TimeSpan, and host arrays whose elements each take such a rule (strings for
// Guid and TimeSpan elements, host ints for SByte elements).
using System;

namespace DotNetFrameworkInvokerNS
{
    public static partial class CArgumentHelper
    {
        // Guid or TimeSpan when the type, seen through by-reference and
        // nullable, is one of them; null otherwise.
        private static Type TextTargetOf(Type target)
        {
            Type t = target.IsByRef ? target.GetElementType() : target;
            t = Nullable.GetUnderlyingType(t) ?? t;
            return t == typeof(Guid) || t == typeof(TimeSpan) ? t : null;
        }

        // The text in the type's fixed form; a text of another form raises
        // the platform's FormatException.
        public static object CoerceText(string text, Type target)
        {
            Type t = TextTargetOf(target);
            if (t == typeof(Guid)) return ValueText.ParseGuid(text);
            if (t == typeof(TimeSpan)) return ValueText.ParseTimeSpan(text);
            return text;
        }

        private static object SByteElement(object v) { return ElementSByte(v); }
        private static object GuidElement(object v) { return ValueText.ParseGuid((string)v); }
        private static object TimeSpanElement(object v) { return ValueText.ParseTimeSpan((string)v); }

        // The rule that turns a present element of a host array of
        // sourceElement into one of a .NET array of element (plain or
        // nullable); null where no such rule applies.
        private static Func<object, object> ElementRuleOf(Type element, Type sourceElement)
        {
            Type plain = Nullable.GetUnderlyingType(element) ?? element;
            if (plain == typeof(sbyte) && sourceElement == typeof(short?)) return SByteElement;
            if (sourceElement != typeof(string)) return null;
            if (plain == typeof(Guid)) return GuidElement;
            if (plain == typeof(TimeSpan)) return TimeSpanElement;
            return null;
        }

        // A new array of the target's shape and element type: each present
        // element by its rule, each missing one null for nullable elements
        // and the element type's zero for plain ones, as the array coercion
        // does. An element that fails raises before anything is handed back.
        public static object CoerceElements(Array source, Type target)
        {
            Type p = target.IsByRef ? target.GetElementType() : target;
            Type element = p.GetElementType();
            Func<object, object> rule = ElementRuleOf(element, source.GetType().GetElementType());
            if (rule == null || source.Rank != p.GetArrayRank()) return source;
            object missing = Nullable.GetUnderlyingType(element) != null ? null : Activator.CreateInstance(element);
            if (source.Rank == 1)
            {
                Array one = Array.CreateInstance(element, source.Length);
                for (int i = 0; i < one.Length; i++)
                {
                    object v = source.GetValue(i);
                    one.SetValue(v == null ? missing : rule(v), i);
                }
                return one;
            }
            int rows = source.GetLength(0);
            int cols = source.GetLength(1);
            Array two = Array.CreateInstance(element, rows, cols);
            // An empty dimension leaves nothing to walk, however long the other.
            for (int i = 0; cols > 0 && i < rows; i++)
            {
                for (int j = 0; j < cols; j++)
                {
                    object v = source.GetValue(i, j);
                    two.SetValue(v == null ? missing : rule(v), i, j);
                }
            }
            return two;
        }
    }
}
