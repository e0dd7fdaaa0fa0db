// How an argument that an object handle stands for fits a parameter: exactly
// when the parameter's type (seen through by-reference) is assignable from
// the instance's runtime type, and in no other way. Host values among the
// same arguments keep their own rules.
using System;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public static partial class CArgumentHelper
    {
        public static bool HandleFits(Type parameterType, Type instanceType)
        {
            if (parameterType == null || instanceType == null) return false;
            Type t = parameterType.IsByRef ? parameterType.GetElementType() : parameterType;
            return t.IsAssignableFrom(instanceType);
        }

        // The exact, loose or widened test (as ArgumentsMatch and
        // ArgumentsMatchWidened) where fromHandle marks the arguments that
        // come from handles; null marks none.
        public static bool ArgumentsMatch(ParameterInfo[] parameters, object[] arguments, Type[] nullTypes, NullFit fit,
                                          bool exact, bool widened, bool[] fromHandle)
        {
            object[] hostOnly = arguments;
            if (fromHandle != null)
            {
                if (parameters == null || arguments == null || parameters.Length < arguments.Length) return false;
                for (int i = 0; i < arguments.Length && i < fromHandle.Length; i++)
                {
                    if (!fromHandle[i]) continue;
                    if (arguments[i] != null && !HandleFits(parameters[i].ParameterType, arguments[i].GetType())) return false;
                    // A null argument fits any parameter: the host values' rules see none here.
                    if (ReferenceEquals(hostOnly, arguments)) hostOnly = (object[])arguments.Clone();
                    hostOnly[i] = null;
                }
            }
            return widened ? ArgumentsMatchWidened(parameters, hostOnly, nullTypes, fit)
                           : ArgumentsMatch(parameters, hostOnly, nullTypes, fit, exact);
        }
    }
}
