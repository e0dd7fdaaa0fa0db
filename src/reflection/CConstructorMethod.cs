// Creates an instance of a class from a host argument list: the first public
// constructor that takes the arguments exactly, else the first that takes
// them loosely, with the arguments coerced and missing optional parameters
// filled in.
//
// When the arguments were all plain host scalars (numbers, and texts copied
// into the call's room) and the choice an exact match, the constructor chosen
// is remembered with their host types; the next call with the same host
// types takes their bits straight into its compiled form (ScalarCall), as the
// choice depends on the arguments' types alone.
using System;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public unsafe class CConstructorMethod
    {
        private Type m_typClass;
        private ConstructorInfo[] m_arrAllConstructors;
        private CMemberTable m_table;
        private MethodPlan m_plan;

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
        // pScratch: CallScratch.Size bytes of working room, into which the
        // native side read the arguments before the call crossed into managed
        // code, as for a method call; without it the arguments are converted
        // as they come, with no plan on their bits.
        public object Invoke(IntPtr pInArgList, IntPtr pScratch)
        {
            byte* scratch = (byte*)pScratch;
            if ((void*)pInArgList == null || scratch == null)
            {
                TypedNulls given;
                object[] arguments = CCSArgumentListConverter.ArgumentsOf(pInArgList, out given);
                return Construct(arguments, TypedNulls.TypesOf(given), null, 0);
            }
            IntPtr* entries = CallScratch.Entries(scratch);
            ScalarSlot* slots = CallScratch.Slots(scratch);
            long* bits = CallScratch.Bits(scratch);
            ArgumentsRead* found = CallScratch.Read(scratch);
            // The remembered plan fits as a method call's does, by host types
            // alone: a constructor's plan has no name to compare.
            MethodPlan plan = m_plan;
            long count = QelValue.Check(found->Count);
            int read = found->Read;
            if (plan != null && m_table != null && plan.Fits(found)) return plan.Scalar.Invoke(null, bits);
            TypedNulls nulls;
            object[] arrParam = count < 0
                ? CCSArgumentListConverter.ArgumentsOfLongList(pInArgList, out nulls)
                : CCSArgumentListConverter.ArgumentsFrom(entries, (int)count, slots, CCSArgumentListConverter.SlotRoom, read,
                                                         null, out nulls);
            bool plain = count >= 0 && read == count && MethodPlan.AllPlain(slots, read);
            return Construct(arrParam, TypedNulls.TypesOf(nulls), plain ? slots : null, read);
        }

        // The same with some arguments taken from object handles: arguments
        // as HandleCall.Arguments made them. The new values of by-reference
        // parameters at handle positions are left with handles.
        internal object InvokeWithHandles(object[] arguments, Type[] nullTypes, HandleCall handles)
        {
            return Construct(arguments, nullTypes, null, 0, handles);
        }

        // slots: the host scalars the arguments came from when all of them
        // were plain, for a plan on their bits.
        private object Construct(object[] arrParam, Type[] nullTypes, ScalarSlot* slots, int read, HandleCall handles = null)
        {
            if (m_table == null) return null;

            MemberChoice choice = m_table.ChooseConstructor(arrParam, nullTypes, handles != null ? handles.FromHandle : null);
            if (choice.Kind == MatchKind.None) return null;
            ParameterInfo[] parameters = m_table.ConstructorParameters(choice.Index);
            if (handles == null && slots != null && choice.Kind == MatchKind.Exact && parameters.Length == read)
            {
                ScalarCall call = m_table.ConstructorScalarCall(choice.Index);
                if (call != null && call.Takes(slots, read))
                {
                    Type[] types = new Type[read];
                    for (int i = 0; i < read; i++) types[i] = arrParam[i].GetType();
                    m_plan = new MethodPlan(string.Empty, types, choice, null, call, slots);
                }
            }
            if (choice.Kind == MatchKind.Loose) CArgumentHelper.CoerceLooseArguments(parameters, ref arrParam);
            if (parameters.Length > arrParam.Length) CArgumentHelper.AppendDefaults(parameters, ref arrParam);

            MissingValues.Resolve(parameters, arrParam);
            CompiledCall compiled = m_table.ConstructorCall(choice.Index);
            object made = compiled != null && compiled.Accepts(arrParam)
                ? compiled.Invoke(null, arrParam)
                : m_arrAllConstructors[choice.Index].Invoke(arrParam);
            if (handles != null) handles.Ran(null, arrParam, parameters);
            return made;
        }
    }
}
