// Calls a method of one instance by name. The overload is the first exact
// match among the methods of that name, else the first loose match with the
// arguments coerced and defaults appended, else the first method of that name
// with the arguments as they are. The arguments as they stand after the call
// and the return value go back to the host as new host values, which this
// object keeps until its next successful call.
using System;
using System.Reflection;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    public unsafe class CMethod
    {
        private object m_clsClass;
        private MethodInfo[] m_methods;
        private IntPtr m_pOutArgList;
        private IntPtr m_pReturnValue;
        private CMemberTable m_table;
        private Type m_currentReturnType;

        public CMethod(object objClass)
        {
            m_clsClass = objClass;
            if (objClass != null)
            {
                m_table = CMemberTable.For(objClass.GetType());
                m_methods = m_table.Methods;
            }
            m_pOutArgList = IntPtr.Zero;
            m_pReturnValue = IntPtr.Zero;
        }

        // pScratch: CallScratch.Size bytes of working room, or zero for room
        // on this stack.
        public int Invoke(IntPtr lpMethodName, IntPtr pInArgList, IntPtr ppOutArgList, IntPtr ppReturnValue, IntPtr pScratch)
        {
            if (m_clsClass == null || m_methods == null || (void*)pInArgList == null)
                return (int)EnumDotNetErrorCode.DotNetNoInstance;
            byte* scratch = (byte*)pScratch;
            if (scratch == null)
            {
                byte* room = stackalloc byte[CallScratch.Size];
                scratch = room;
            }
            IntPtr* entries = CallScratch.Entries(scratch);
            ScalarSlot* slots = CallScratch.Slots(scratch);
            long* bits = CallScratch.Bits(scratch);
            ScalarPlan plan = m_plan;
            int read = 0, fits = 0;
            long count = NativeHost.ReadArgSlots(pInArgList, entries, CCSArgumentListConverter.Room,
                                                 slots, CCSArgumentListConverter.SlotRoom, &read,
                                                 plan != null ? plan.Signature : null, lpMethodName, bits, &fits,
                                                 CallScratch.Texts(scratch), CallScratch.TextChars);
            // A plan that fits stays alive through InvokePlanned. One without
            // compiled code says that this call takes the general path.
            if (fits != 0 && plan.Call != null) return InvokePlanned(plan, bits, ppOutArgList, ppReturnValue);
            GC.KeepAlive(plan);
            if (count == NativeHost.Fault) throw QelValue.LastFault();

            object[] arrQelParam = null;
            if (fits == 0 && count >= 0 && read == count && ScalarPlan.AllPlain(slots, read))
            {
                arrQelParam = CCSArgumentListConverter.ArgumentsFrom(entries, (int)count, slots,
                                                                     CCSArgumentListConverter.SlotRoom, read);
                plan = PlanFor(lpMethodName, arrQelParam, slots);
                m_plan = plan;
                if (plan.Call != null)
                {
                    for (int i = 0; i < read; i++) bits[i] = slots[i].Bits;
                    bits[read] = 0;
                    return InvokePlanned(plan, bits, ppOutArgList, ppReturnValue);
                }
            }
            Type[] plainFor = null;
            if (arrQelParam == null)
            {
                // Arrays the last choice coerces to their plain twins may be
                // converted to the twins at once (see PlainTwins).
                plainFor = count >= 0 ? PlainTwinsFor(lpMethodName) : null;
                arrQelParam = count < 0
                    ? CCSArgumentListConverter.ArgumentsOfLongList(pInArgList)
                    : CCSArgumentListConverter.ArgumentsFrom(entries, (int)count, slots,
                                                             CCSArgumentListConverter.SlotRoom, read, plainFor);
            }

            object[] arrPassed;
            object objReturnValue;
            int result = InvokeRealMethod(lpMethodName, arrQelParam, plainFor, out arrPassed, out objReturnValue);
            if (result != (int)EnumDotNetErrorCode.DotNetSuccess) return result;

            if (arrPassed != null) HostOut.Write(ppOutArgList, ArgumentsToHost(arrQelParam, arrPassed));

            IntPtr pReturn = ReturnValueToHost(objReturnValue, m_currentReturnType);
            HostOut.Write(ppReturnValue, pReturn);
            return pReturn == IntPtr.Zero ? (int)EnumDotNetErrorCode.DotNetReturnValueFailed : result;
        }

        // The plan of the last call made through one, kept for the next call.
        private ScalarPlan m_plan;

        // A plan for a call with these (plain numeric) arguments when the
        // member table chooses an exact match taking them as they are, or a
        // loose match whose coercions compiled code can make (ScalarCall).
        // Without compiled code (Call null) when the call has to take the
        // general path: the next call like it then goes there straight away.
        private ScalarPlan PlanFor(IntPtr lpMethodName, object[] arguments, ScalarSlot* slots)
        {
            MemberChoice choice = ChooseMethod(lpMethodName, arguments);
            ScalarCall call = null;
            if ((choice.Kind == MatchKind.Exact || choice.Kind == MatchKind.Loose) &&
                m_table.MethodParameters(choice.Index).Length == arguments.Length)
            {
                if (choice.Kind == MatchKind.Exact)
                {
                    call = m_table.MethodScalarCall(choice.Index);
                }
                else
                {
                    Type[] types = new Type[arguments.Length];
                    for (int i = 0; i < types.Length; i++) types[i] = arguments[i].GetType();
                    call = m_table.MethodScalarCall(choice.Index, types);
                }
                if (call != null && !call.Takes(slots, arguments.Length)) call = null;
            }
            Type returnType = choice.Kind == MatchKind.None ? null : m_table.MethodReturnType(choice.Index);
            return new ScalarPlan(m_lastName, slots, arguments.Length, returnType, call);
        }

        // The same steps as InvokeRealMethod and what follows it, for
        // arguments that stay in their host bits throughout.
        private int InvokePlanned(ScalarPlan plan, long* bits, IntPtr ppOutArgList, IntPtr ppReturnValue)
        {
            ScalarCall call = plan.Call;
            object objReturnValue = call.Stub(m_clsClass, bits);

            // The previous results go and the new ones come in one call, in
            // the order ArgumentsToHost and ReturnValueToHost keep.
            IntPtr list = m_pOutArgList;
            IntPtr value = m_pReturnValue;
            long status = NativeHost.ReplaceScalarResults(&list, &value, plan.Signature, bits);
            // Read after the call, which keeps the plan and its signature alive through it.
            Type returnType = plan.ReturnType;
            m_pOutArgList = list;
            m_pReturnValue = value;
            if (status == NativeHost.Fault) throw QelValue.LastFault();
            HostOut.Write(ppOutArgList, list);

            IntPtr pReturn = call.ReturnOutType != 0 ? value : ReturnValueToHost(objReturnValue, returnType);
            HostOut.Write(ppReturnValue, pReturn);
            return (void*)pReturn == null ? (int)EnumDotNetErrorCode.DotNetReturnValueFailed : (int)EnumDotNetErrorCode.DotNetSuccess;
        }

        // Destroys the host values handed out last; safe to call again.
        public void Release()
        {
            IntPtr list = m_pOutArgList;
            IntPtr value = m_pReturnValue;
            m_pOutArgList = IntPtr.Zero;
            m_pReturnValue = IntPtr.Zero;
            try
            {
                if (list != IntPtr.Zero) new QelArgumentList(list).Release();
            }
            finally
            {
                if (value != IntPtr.Zero) new QelValue(value).Release();
            }
        }

        // 1 when a method was invoked, with the arguments it received and its
        // result; -9 when the instance has no public method of that name.
        private int InvokeRealMethod(IntPtr pMethodName, object[] arrInParameters, Type[] plainFor,
                                     out object[] arrOutParameters, out object objReturnValue)
        {
            arrOutParameters = null;
            objReturnValue = null;
            MemberChoice choice = ChooseMethod(pMethodName, arrInParameters, plainFor);
            if (choice.Kind == MatchKind.None) return (int)EnumDotNetErrorCode.DotNetMethodNotFound;

            MethodInfo method = m_methods[choice.Index];
            ParameterInfo[] parameters = m_table.MethodParameters(choice.Index);
            // Each pass works on its own copy: the converted arguments stay as
            // the host sent them, for the write-back.
            object[] arrParam = (object[])arrInParameters.Clone();
            if (choice.Kind == MatchKind.Loose) CArgumentHelper.CoerceLooseArguments(parameters, ref arrParam);
            if (choice.Kind != MatchKind.FirstOfName && parameters.Length > arrParam.Length)
                CArgumentHelper.AppendDefaults(parameters, ref arrParam);

            MissingValues.Resolve(parameters, arrParam);
            // The last-resort call keeps MethodBase.Invoke: its arguments are
            // the host's as they are, and their fit is the platform's to judge.
            CompiledCall compiled = choice.Kind != MatchKind.FirstOfName ? m_table.MethodCall(choice.Index) : null;
            objReturnValue = compiled != null && compiled.Accepts(arrParam)
                ? compiled.Invoke(m_clsClass, arrParam)
                : method.Invoke(m_clsClass, arrParam);
            m_currentReturnType = m_table.MethodReturnType(choice.Index);
            arrOutParameters = arrParam;
            return (int)EnumDotNetErrorCode.DotNetSuccess;
        }

        // The choice of the previous call, reused when the name and the
        // argument types are the same again: the member table would answer
        // the same, so a host calling one method in a loop skips its look-up.
        private string m_lastName;
        private Type[] m_lastTypes;
        private MemberChoice m_lastChoice;

        private MemberChoice ChooseMethod(IntPtr pMethodName, object[] arguments)
        {
            return ChooseMethod(pMethodName, arguments, null);
        }

        // plainFor: what PlainTwinsFor offered the conversion of these
        // arguments, or null.
        private unsafe MemberChoice ChooseMethod(IntPtr pMethodName, object[] arguments, Type[] plainFor)
        {
            if (m_lastName != null && HostText.Equals(pMethodName, m_lastName) && SameTypes(arguments, plainFor, m_lastTypes))
                return m_lastChoice;
            // Not the last choice after all: an array converted to its plain
            // twin becomes the array the conversion gives otherwise.
            if (plainFor != null) RestoreConverted(arguments, plainFor);
            string name = HostText.FromPointer(pMethodName);
            MemberChoice choice = m_table.ChooseMethod(name, arguments);
            Type[] types = new Type[arguments.Length];
            for (int i = 0; i < types.Length; i++) types[i] = arguments[i] == null ? null : arguments[i].GetType();
            m_lastName = name;
            m_lastTypes = types;
            m_lastChoice = choice;
            m_plainTwins = null;
            m_plainTwinsKnown = false;
            return choice;
        }

        // The runtime type the conversion gives the argument: that of the
        // array whose plain twin it is, where it is one.
        private static Type ConvertedType(object argument, Type[] plainFor, int i)
        {
            if (argument == null) return null;
            Type t = argument.GetType();
            Type offered = plainFor != null && i < plainFor.Length ? plainFor[i] : null;
            return offered != null && t == PlainTwin(offered) ? offered : t;
        }

        private static bool SameTypes(object[] arguments, Type[] plainFor, Type[] types)
        {
            if (arguments.Length != types.Length) return false;
            for (int i = 0; i < types.Length; i++)
            {
                if (ConvertedType(arguments[i], plainFor, i) != types[i]) return false;
            }
            return true;
        }

        private static void RestoreConverted(object[] arguments, Type[] plainFor)
        {
            for (int i = 0; i < arguments.Length && i < plainFor.Length; i++)
            {
                Type converted = ConvertedType(arguments[i], plainFor, i);
                if (converted != null && converted != arguments[i].GetType())
                    arguments[i] = CArgumentHelper.ToNullableArray(arguments[i], converted);
            }
        }

        // Per argument of the last choice, when it was a loose match: the
        // Nullable<E>[] (or [,]) type the argument converted to where the
        // parameter takes the plain E[] (or [,]), by value or by reference, and
        // the coercion keeps every present value. Converting such an argument
        // straight to the plain twin, when no position lacks a value, gives
        // the method the array the coercion would have made from it.
        private Type[] m_plainTwins;
        private bool m_plainTwinsKnown;

        private Type[] PlainTwinsFor(IntPtr pMethodName)
        {
            if (m_lastName == null || m_lastChoice.Kind != MatchKind.Loose || !HostText.Equals(pMethodName, m_lastName)) return null;
            if (m_plainTwinsKnown) return m_plainTwins;
            Type[] twins = null;
            ParameterInfo[] parameters = m_table.MethodParameters(m_lastChoice.Index);
            for (int i = 0; i < m_lastTypes.Length && i < parameters.Length; i++)
            {
                Type converted = m_lastTypes[i];
                if (converted == null || !converted.IsArray) continue;
                Type p = parameters[i].ParameterType;
                if (p.IsByRef) p = p.GetElementType();
                Type twin = PlainTwin(converted);
                if (twin == null || twin != p) continue;
                if (twins == null) twins = new Type[m_lastTypes.Length];
                twins[i] = converted;
            }
            m_plainTwins = twins;
            m_plainTwinsKnown = true;
            return twins;
        }

        // E[] for Nullable<E>[], E[,] for Nullable<E>[,]; null for other types.
        private static Type PlainTwin(Type array)
        {
            return s_plainTwins.Of(array).Plain;
        }

        private sealed class Twin
        {
            public readonly Type Plain;
            public Twin(Type plain) { Plain = plain; }
        }

        private static readonly TypeCache<Twin> s_plainTwins = new TypeCache<Twin>(t => new Twin(MakePlainTwin(t)));

        private static Type MakePlainTwin(Type array)
        {
            if (!array.IsArray) return null;
            Type element = Nullable.GetUnderlyingType(array.GetElementType());
            if (element == null) return null;
            int rank = array.GetArrayRank();
            return rank == 1 ? element.MakeArrayType() : element.MakeArrayType(rank);
        }

        private IntPtr ReturnValueToHost(object objValue, Type tType)
        {
            IntPtr previous = m_pReturnValue;
            m_pReturnValue = IntPtr.Zero;
            if (previous != IntPtr.Zero) new QelValue(previous).Release();

            if (objValue != null)
            {
                // A value that is not null crosses by its runtime type alone.
                m_pReturnValue = CSValueConverter.DotNetValueToQelValue(objValue);
                return m_pReturnValue;
            }
            CCSValue value = new CCSValue();
            value.SetCSType(tType);
            value.SetValue(objValue);
            m_pReturnValue = CCSValue.ToQelValue(value);
            return m_pReturnValue;
        }

        // The arguments as the method left them, each turned back into the
        // type the host's argument had where the call or the coercion changed
        // it to another numeric type or to an array of plain elements.
        private IntPtr ArgumentsToHost(object[] arrQelParam, object[] arrRefParam)
        {
            if (arrQelParam.Length > arrRefParam.Length) return IntPtr.Zero;

            // The values are turned back before the previous list goes: a
            // value that cannot be turned back fails the call, and a failed
            // call leaves the host the results it was handed last.
            for (int i = 0; i < arrQelParam.Length; i++)
            {
                object before = arrQelParam[i];
                object after = arrRefParam[i];
                if (before == null || after == null) continue;
                Type typQel = before.GetType();
                // An array of plain elements goes to the host as the same host
                // array as its nullable twin with every element present, so
                // it is not turned back.
                if (CArgumentHelper.LooseMatchOf(after.GetType(), typQel) == CArgumentHelper.LooseMatch.Number)
                    arrRefParam[i] = CArgumentHelper.CoerceNumber(after, typQel);
            }

            IntPtr previous = m_pOutArgList;
            m_pOutArgList = IntPtr.Zero;
            if (previous != IntPtr.Zero) new QelArgumentList(previous).Release();

            m_pOutArgList = CCSArgumentListConverter.ObjectsToQelArgumentList(arrRefParam);
            return m_pOutArgList;
        }
    }

    // A call that the previous one predicts: the same name, and arguments that
    // are all numeric host scalars of the same host types, so they convert to
    // the same runtime types and the member table would choose the same
    // method again. The native side checks the fit while it reads the
    // arguments, from the plan's signature in unmanaged memory (laid out as
    // the native PlanSignature), which lives as long as the plan.
    internal sealed unsafe class ScalarPlan
    {
        private const int HeaderBytes = 16 + 2 * CCSArgumentListConverter.SlotRoom * 4;

        public readonly Type ReturnType;
        public readonly ScalarCall Call;
        public readonly byte* Signature;

        public ScalarPlan(string name, ScalarSlot* slots, int count, Type returnType, ScalarCall call)
        {
            ReturnType = returnType;
            Call = call;
            IntPtr block = Marshal.AllocHGlobal(HeaderBytes + (name.Length + 1) * 2);
            Signature = (byte*)block;
            int* header = (int*)Signature;
            header[0] = count;
            header[1] = name.Length;
            header[2] = call != null ? call.ReturnOutType : 0;
            header[3] = 0;
            int* hostTypes = header + 4;
            int* outTypes = hostTypes + CCSArgumentListConverter.SlotRoom;
            for (int i = 0; i < count; i++)
            {
                hostTypes[i] = slots[i].Type;
                outTypes[i] = call != null ? call.OutTypes[i] : 0;
            }
            char* text = (char*)(Signature + HeaderBytes);
            for (int i = 0; i < name.Length; i++) text[i] = name[i];
            text[name.Length] = '\0';
        }

        ~ScalarPlan()
        {
            Marshal.FreeHGlobal((IntPtr)Signature);
        }

        // Every slot a numeric scalar that its getter delivered, or a host
        // string copied into the call's room.
        public static bool AllPlain(ScalarSlot* slots, int count)
        {
            if (count > CCSArgumentListConverter.SlotRoom) return false;
            for (int i = 0; i < count; i++)
            {
                if (slots[i].Kind != 2 || slots[i].Ok == 0 || ScalarCall.TakenTypeOf(slots[i]) == null) return false;
            }
            return true;
        }
    }

    // The working room of one method call: the host list's entries, the
    // scalars read from them, the bits of a planned call and copies of the
    // texts read with the scalars.
    internal static unsafe class CallScratch
    {
        public const int TextChars = 1024;
        private const int EntriesBytes = CCSArgumentListConverter.Room * 8;
        private const int SlotsBytes = CCSArgumentListConverter.SlotRoom * 32;
        private const int BitsBytes = (CCSArgumentListConverter.SlotRoom + 1) * 8;
        public const int Size = EntriesBytes + SlotsBytes + BitsBytes + TextChars * 2;

        public static IntPtr* Entries(byte* scratch) { return (IntPtr*)scratch; }
        public static ScalarSlot* Slots(byte* scratch) { return (ScalarSlot*)(scratch + EntriesBytes); }
        public static long* Bits(byte* scratch) { return (long*)(scratch + EntriesBytes + SlotsBytes); }
        public static char* Texts(byte* scratch) { return (char*)(scratch + EntriesBytes + SlotsBytes + BitsBytes); }
    }
}
