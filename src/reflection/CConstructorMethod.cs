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
        private BitsPlan m_bitsPlan;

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
        // pScratch: CallScratch.Size bytes of working room; without it the
        // arguments are converted as they come, with no plan on their bits.
        public object Invoke(IntPtr pInArgList, IntPtr pScratch)
        {
            byte* scratch = (byte*)pScratch;
            if ((void*)pInArgList == null || scratch == null)
                return Construct(CCSArgumentListConverter.ArgumentsOf(pInArgList), null, 0);
            IntPtr* entries = CallScratch.Entries(scratch);
            ScalarSlot* slots = CallScratch.Slots(scratch);
            int read = 0, fits;
            long count = QelValue.Check(NativeHost.ReadArgSlots(pInArgList, entries, CCSArgumentListConverter.Room, slots,
                                                                CCSArgumentListConverter.SlotRoom, &read, null, IntPtr.Zero,
                                                                null, &fits, CallScratch.Texts(scratch),
                                                                CallScratch.TextChars));
            BitsPlan plan = m_bitsPlan;
            if (plan != null && m_table != null && plan.Fits(slots, count, read))
            {
                long* bits = CallScratch.Bits(scratch);
                for (int i = 0; i < read; i++) bits[i] = slots[i].Bits;
                return plan.Call.Invoke(null, bits);
            }
            object[] arrParam = count < 0
                ? CCSArgumentListConverter.ArgumentsOfLongList(pInArgList)
                : CCSArgumentListConverter.ArgumentsFrom(entries, (int)count, slots, CCSArgumentListConverter.SlotRoom, read);
            bool plain = count >= 0 && read == count && MethodPlan.AllPlain(slots, read);
            return Construct(arrParam, plain ? slots : null, read);
        }

        // slots: the host scalars the arguments came from when all of them
        // were plain, for a plan on their bits.
        private object Construct(object[] arrParam, ScalarSlot* slots, int read)
        {
            if (m_table == null) return null;

            MemberChoice choice = m_table.ChooseConstructor(arrParam);
            if (choice.Kind == MatchKind.None) return null;
            ParameterInfo[] parameters = m_table.ConstructorParameters(choice.Index);
            if (slots != null && choice.Kind == MatchKind.Exact && parameters.Length == read)
            {
                ScalarCall call = m_table.ConstructorScalarCall(choice.Index);
                if (call != null && call.Takes(slots, read)) m_bitsPlan = new BitsPlan(slots, read, call);
            }
            if (choice.Kind == MatchKind.Loose) CArgumentHelper.CoerceLooseArguments(parameters, ref arrParam);
            if (parameters.Length > arrParam.Length) CArgumentHelper.AppendDefaults(parameters, ref arrParam);

            MissingValues.Resolve(parameters, arrParam);
            CompiledCall compiled = m_table.ConstructorCall(choice.Index);
            return compiled != null && compiled.Accepts(arrParam)
                ? compiled.Invoke(null, arrParam)
                : m_arrAllConstructors[choice.Index].Invoke(arrParam);
        }

        // The host types of plain scalars an exact match was chosen for, and
        // the chosen constructor's compiled form on their bits.
        private sealed class BitsPlan
        {
            private readonly int[] m_hostTypes;
            public readonly ScalarCall Call;

            public BitsPlan(ScalarSlot* slots, int count, ScalarCall call)
            {
                m_hostTypes = new int[count];
                for (int i = 0; i < count; i++) m_hostTypes[i] = slots[i].Type;
                Call = call;
            }

            // Whether the host list held exactly such plain scalars, no
            // entry of it null: of the same host types, each delivered by its
            // getter, a text copied into the call's room (a plan's other
            // types are numeric).
            public bool Fits(ScalarSlot* slots, long count, int read)
            {
                int[] hostTypes = m_hostTypes;
                if (count != hostTypes.Length || read != count) return false;
                for (int i = 0; i < read; i++)
                {
                    ScalarSlot* slot = slots + i;
                    if (slot->Kind != SlotKind.Scalar || slot->Ok == 0 || slot->Type != hostTypes[i]) return false;
                    if (slot->Type == (int)EnumQelValueType.QelType_String && slot->Bits == 0) return false;
                }
                return true;
            }
        }
    }
}
