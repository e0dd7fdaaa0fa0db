// Type queries that argument matching relies on, made to answer as the .NET
// Framework does where this runtime differs.
using System;

namespace DotNetFrameworkInvokerNS
{
    public static class TypeServices
    {
        // For an array, by-reference or pointer type the .NET Framework answers
        // with the generic arguments of the innermost element type
        // (Nullable<Int32>[] gives Int32); this runtime answers an array type
        // with none.
        public static Type[] GetGenericArguments(Type type)
        {
            if (type == null) throw new ArgumentNullException("type");
            Type root = type;
            while (root.HasElementType) root = root.GetElementType();
            return root.GetGenericArguments();
        }
    }
}
