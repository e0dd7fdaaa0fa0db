// The missing-value marker (Missing.Value) stands for an optional parameter
// without a default constant. The .NET Framework resolves it inside
// MethodBase.Invoke: the parameter's default value replaces it and is then
// checked against the parameter type like any other argument. This runtime
// skips that check and hands the marker on unchecked, which aborts the whole
// process for a value-type parameter and corrupts a string one. So the
// marker is resolved here, before every reflective call, as the .NET
// Framework resolves it.
using System;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public static class MissingValues
    {
        // Replaces every marker in arrArguments by what the .NET Framework
        // would pass, or raises the ArgumentException it would raise. Only
        // positions that have a parameter are looked at.
        public static void Resolve(ParameterInfo[] arrParameters, object[] arrArguments)
        {
            if (arrParameters == null || arrArguments == null) return;
            int n = Math.Min(arrParameters.Length, arrArguments.Length);
            for (int i = 0; i < n; i++)
            {
                if (!ReferenceEquals(arrArguments[i], Missing.Value)) continue;
                arrArguments[i] = ValueFor(arrParameters[i]);
            }
        }

        private static object ValueFor(ParameterInfo parameter)
        {
            object value = parameter.DefaultValue;
            if (ReferenceEquals(value, DBNull.Value))
                throw new ArgumentException("Missing parameter does not have a default value.", "parameters");
            if (!ReferenceEquals(value, Missing.Value)) return value;

            // The marker itself goes on only where the parameter can hold it:
            // object and the interfaces the marker implements.
            Type type = parameter.ParameterType;
            Type target = type.IsByRef ? type.GetElementType() : type;
            if (target.IsInstanceOfType(value)) return value;
            throw new ArgumentException(string.Format(
                "Object of type '{0}' cannot be converted to type '{1}'.", value.GetType(), type));
        }
    }
}
