// Creates an instance of a class from a host argument list: the first public
// constructor that takes the arguments exactly, else the first that takes
// them loosely, with the arguments coerced and missing optional parameters
// filled in.
using System;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public class CConstructorMethod
    {
        private Type m_typClass;
        private ConstructorInfo[] m_arrAllConstructors;
        private CMemberTable m_table;

        public CConstructorMethod(Type typClass)
        {
            m_typClass = typClass;
            if (m_typClass != null)
            {
                m_table = CMemberTable.For(m_typClass);
                m_arrAllConstructors = m_table.Constructors;
            }
        }

        // The new instance, or null when no public constructor accepts the
        // arguments. What the chosen constructor raises is not caught here.
        public object Invoke(IntPtr pInArgList)
        {
            object[] arrParam = CCSArgumentListConverter.ArgumentsOf(pInArgList);
            if (m_table == null) return null;

            MemberChoice choice = m_table.ChooseConstructor(arrParam);
            if (choice.Kind == MatchKind.None) return null;
            ParameterInfo[] parameters = m_table.ConstructorParameters(choice.Index);
            if (choice.Kind == MatchKind.Loose) CArgumentHelper.CoerceLooseArguments(parameters, ref arrParam);
            if (parameters.Length > arrParam.Length) CArgumentHelper.AppendDefaults(parameters, ref arrParam);

            MissingValues.Resolve(parameters, arrParam);
            CompiledCall compiled = m_table.ConstructorCall(choice.Index);
            return compiled != null && compiled.Accepts(arrParam)
                ? compiled.Invoke(null, arrParam)
                : m_arrAllConstructors[choice.Index].Invoke(arrParam);
        }
    }
}
