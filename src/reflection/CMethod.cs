// Calls a method of one instance by name. The overload is the first exact
// match among the methods of that name, else the first loose match with the
// arguments coerced and defaults appended, else the first method of that name
// with the arguments as they are. The arguments as they stand after the call
// and the return value go back to the host as new host values, which this
// object keeps until its next successful call.
//
// A call takes one sequence of steps: read the arguments, find the plan (the
// remembered one when the call is like the last, else what the rules
// decide), and run it. A plan runs compiled on host bits where it has a
// compiled form; otherwise it runs its steps: coerce, append defaults,
// resolve missing values, invoke, and hand the results back.
using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    public unsafe class CMethod
    {
        private object m_clsClass;
        private MethodInfo[] m_methods;
        private CMemberTable m_table;

        // The results handed to the host last, the list then the return
        // value, in native cells its proxy lends it (Cells): the
        // native side renews them in place after a call it ran as planned
        // (ResultsCell). After them, the signatures of the plans the native
        // side may run as planned (PlansCell), each of a plan in m_planned at
        // its index.
        private readonly IntPtr* m_results;
        private readonly PlannedSet<MethodPlan> m_planned;

        // The plan of the last call, kept for the next one, and the host
        // text that named the method when it was found (compared by address
        // alone: the plan's check reads the name itself).
        private MethodPlan m_plan;
        private IntPtr m_planName;

        // What Invoke answers when a planned call's method raised, in place of
        // throwing it a second time; TakeRaised hands over the exception, as
        // MethodBase.Invoke would have thrown it. Never a result code.
        internal const int Raised = int.MinValue;
        private Exception m_raised;

        internal Exception TakeRaised()
        {
            Exception raised = m_raised;
            m_raised = null;
            return raised;
        }

        // The native cells of a method member (Cells of them, zeroed), which
        // its proxy keeps for as long as it lives and lends to each method
        // member it makes in turn; a member leaves them empty (Release,
        // HandOver).
        internal const int Cells = 2 + CrossingLayout.PlannedPlans;

        // instance: null for a handle bound to a class, whose table holds
        // only static members.
        internal CMethod(object instance, CMemberTable table, IntPtr cells)
        {
            m_clsClass = instance;
            m_table = table;
            if (table != null) m_methods = table.Methods;
            m_results = (IntPtr*)cells;
            m_planned = new PlannedSet<MethodPlan>(m_results + 2);
        }

        private IntPtr m_pOutArgList
        {
            get { return m_results[0]; }
            set { m_results[0] = value; }
        }

        private IntPtr m_pReturnValue
        {
            get { return m_results[1]; }
            set { m_results[1] = value; }
        }

        // Where the results and the planned signatures are kept, for the
        // native side.
        internal IntPtr ResultsCell { get { return (IntPtr)m_results; } }
        internal IntPtr PlansCell { get { return m_planned.Cell; } }

        // After a call, under the handle's lock: the remembered plan joins
        // the plans the native side may run as planned when it can run
        // there (compiled on host bits, its results all host scalars renewed
        // from the bits), in place of the oldest.
        internal void KeepPlanned()
        {
            MethodPlan plan = m_plan;
            if (plan == null || plan.Scalar == null || plan.Signature == null || plan.Scalar.ReturnOutType == 0) return;
            m_planned.Keep(plan, (IntPtr)plan.Signature);
        }

        // The plan at an index of PlansCell; null when there is none.
        internal MethodPlan PlannedAt(int index) { return m_planned.At(index); }

        internal CMemberTable Table { get { return m_table; } }

        // The instance the calls go to; null for a class.
        internal object Instance { get { return m_clsClass; } }

        // The same member for another instance of the table's type (the
        // previous results released before).
        internal void Rebind(object instance)
        {
            m_clsClass = instance;
            m_raised = null;
        }

        // pScratch: the call's working room (CallScratch), into which the
        // native side read the arguments before the call crossed into managed
        // code. handles: the handle that receives the result (HandleCall), or
        // null; a call with handle arguments comes through
        // InvokeWithHandleArguments.
        public int Invoke(IntPtr lpMethodName, IntPtr pInArgList, IntPtr ppOutArgList, IntPtr ppReturnValue, IntPtr pScratch,
                          HandleCall handles)
        {
            byte* scratch = (byte*)pScratch;
            if (m_table == null || m_methods == null || (void*)pInArgList == null || scratch == null)
                return (int)EnumDotNetErrorCode.DotNetNoInstance;
            ArgumentsRead* given = CallScratch.Read(scratch);
            ScalarSlot* slots = CallScratch.Slots(scratch);
            long* bits = CallScratch.Bits(scratch);

            // The remembered plan fits when the call names the same method and
            // its arguments are plain scalars of the plan's host types, whose
            // bits the read left in the room. Named by other text than last
            // time (a first call, or calls of several methods in turn), the
            // plan to check is the one the table's objects made for that name,
            // where there is one.
            MethodPlan plan = m_plan;
            if ((void*)lpMethodName != (void*)m_planName) plan = PlanNamed(lpMethodName, plan);
            bool fits = plan != null && plan.Fits(given) && plan.NamedBy(lpMethodName);
            if (fits && plan.Scalar != null && (handles == null || plan.Scalar.ReturnOutType == 0))
                return RunCompiled(plan, bits, ppOutArgList, ppReturnValue, handles);
            return InvokeConverted(plan, lpMethodName, pInArgList, ppOutArgList, ppReturnValue, CallScratch.Entries(scratch),
                                   slots, bits, given->Count, given->Read, fits, handles);
        }

        // Whether the plan runs compiled: it has a compiled form, and a result
        // a handle is to receive comes back from it as an object, not as bits.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        private static bool Compiles(MethodPlan plan, HandleCall handles)
        {
            return plan.Scalar != null && (handles == null || plan.Scalar.ReturnOutType == 0);
        }

        // A call some of whose arguments are handles' instances: the same
        // choice and steps, with those arguments fitting by HandleFits; its
        // plan is not remembered, as plans are made for host types.
        internal int InvokeWithHandleArguments(IntPtr lpMethodName, IntPtr pInArgList, IntPtr ppOutArgList, IntPtr ppReturnValue,
                                               HandleCall handles)
        {
            if (m_table == null || m_methods == null || (void*)pInArgList == null)
                return (int)EnumDotNetErrorCode.DotNetNoInstance;
            TypedNulls nulls;
            object[] arguments = handles.Arguments(pInArgList, out nulls);
            Type[] nullTypes = TypedNulls.TypesOf(nulls);
            string name = HostText.FromPointer(lpMethodName);
            MemberChoice choice = m_table.ChooseMethod(name, arguments, nullTypes, handles.FromHandle);
            Type[] types = new Type[arguments.Length];
            for (int i = 0; i < types.Length; i++) types[i] = ArgumentKeys.Of(arguments, nullTypes, i);
            Type returnType = choice.Kind == MatchKind.None ? null : m_table.MethodReturnType(choice.Index);
            MethodPlan plan = new MethodPlan(name, types, choice, returnType, null, null);
            // It holds no unmanaged signature.
            GC.SuppressFinalize(plan);
            return RunSteps(plan, arguments, nulls, ppOutArgList, ppReturnValue, handles);
        }

        // The rest of Invoke, for a call that did not run its remembered plan
        // at once: apart, so that the planned call's frame stays small.
        private int InvokeConverted(MethodPlan plan, IntPtr lpMethodName, IntPtr pInArgList, IntPtr ppOutArgList,
                                    IntPtr ppReturnValue, IntPtr* entries, ScalarSlot* slots, long* bits, long count,
                                    int read, bool fits, HandleCall handles)
        {
            if (count == NativeHost.Fault) throw QelValue.LastFault();

            // Convert them; an array the remembered plan coerces to its plain
            // twin may be converted to the twin at once (see PlainTwinsFor).
            bool scalars = !fits && count >= 0 && read == count && MethodPlan.AllPlain(slots, read);
            Type[] plainFor = count >= 0 && !scalars ? PlainTwinsFor(plan, lpMethodName) : null;
            TypedNulls nulls;
            object[] arguments = count < 0
                ? CCSArgumentListConverter.ArgumentsOfLongList(pInArgList, out nulls)
                : CCSArgumentListConverter.ArgumentsFrom(entries, (int)count, slots,
                                                         CCSArgumentListConverter.SlotRoom, read, plainFor, out nulls);

            if (!fits) plan = PlanFor(lpMethodName, arguments, TypedNulls.TypesOf(nulls), plainFor, scalars ? slots : null);
            if (scalars && Compiles(plan, handles))
            {
                for (int i = 0; i < read; i++) bits[i] = slots[i].Bits;
                bits[read] = 0;
                return RunCompiled(plan, bits, ppOutArgList, ppReturnValue, handles);
            }
            return RunSteps(plan, arguments, nulls, ppOutArgList, ppReturnValue, handles);
        }

        // The plan for a call: the remembered one when the name and the
        // key types of the arguments (ArgumentKeys) are the same again (the
        // member table would choose the same), else a new one from the
        // table's choice.
        // slots: the host scalars of a call whose arguments all are plain
        // scalars, for a plan with a compiled form on host bits; such a plan
        // is made anew whenever the plan's check did not find it fitting,
        // since it holds the host types it was made for.
        private MethodPlan PlanFor(IntPtr pMethodName, object[] arguments, Type[] nullTypes, Type[] plainFor,
                                   ScalarSlot* slots)
        {
            MethodPlan last = m_plan;
            bool like = last != null && HostText.Equals(pMethodName, last.Name) &&
                        SameTypes(arguments, nullTypes, plainFor, last.ArgumentTypes);
            if (like && slots == null) return last;
            // Not the remembered plan after all: an array converted to its
            // plain twin becomes the array the conversion gives otherwise.
            if (!like && plainFor != null) RestoreConverted(arguments, plainFor);
            if (!like)
            {
                // Another object's plan for the name, where it is the one this
                // call would make: the same runtime types and, for a call on
                // host bits, a signature of the same host types. The plan
                // remembered (often the table's already) was found unlike.
                MethodPlan shared = m_table.MethodPlans.Find(pMethodName);
                if (shared != null && shared != last && SameTypes(arguments, nullTypes, null, shared.ArgumentTypes) &&
                    shared.FitsHostTypes(slots))
                {
                    m_plan = shared;
                    return shared;
                }
            }
            string name = like ? last.Name : HostText.FromPointer(pMethodName);
            MemberChoice choice = like ? last.Choice : m_table.ChooseMethod(name, arguments, nullTypes);
            Type[] types = new Type[arguments.Length];
            for (int i = 0; i < types.Length; i++) types[i] = ArgumentKeys.Of(arguments, nullTypes, i);
            Type returnType = choice.Kind == MatchKind.None ? null : m_table.MethodReturnType(choice.Index);
            ScalarCall call = slots != null ? ScalarCallFor(choice, types, slots) : null;
            MethodPlan plan = new MethodPlan(name, types, choice, returnType, call, slots);
            m_plan = plan;
            m_table.MethodPlans.Keep(name, plan);
            return plan;
        }

        // The table's plan for the name, now the one remembered; else the
        // one remembered before, which the plan's check then finds unfit.
        private MethodPlan PlanNamed(IntPtr pMethodName, MethodPlan remembered)
        {
            m_planName = pMethodName;
            MethodPlan shared = m_table.MethodPlans.Find(pMethodName);
            if (shared == null) return remembered;
            m_plan = shared;
            return shared;
        }

        // Compiled code on host bits for an exact match taking the arguments
        // as they are, or a loose match whose coercions compiled code can make
        // (ScalarCall); null when the plan has to run its steps.
        private ScalarCall ScalarCallFor(MemberChoice choice, Type[] types, ScalarSlot* slots)
        {
            if (choice.Kind != MatchKind.Exact && choice.Kind != MatchKind.Loose) return null;
            if (m_table.MethodParameters(choice.Index).Length != types.Length) return null;
            ScalarCall call = choice.Kind == MatchKind.Exact
                ? m_table.MethodScalarCall(choice.Index)
                : m_table.MethodScalarCall(choice.Index, types);
            return call != null && call.Takes(slots, types.Length) ? call : null;
        }

        // The plan's compiled form, for arguments that stay in their host
        // bits throughout: the same results as RunSteps.
        private int RunCompiled(MethodPlan plan, long* bits, IntPtr ppOutArgList, IntPtr ppReturnValue, HandleCall handles)
        {
            ScalarCall call = plan.Scalar;
            object objReturnValue;
            if (!RanStub(call, bits, out objReturnValue)) return Raised;
            if (handles != null) handles.Ran(objReturnValue, null, null);
            return HandBack(plan, objReturnValue, bits, ppOutArgList, ppReturnValue);
        }

        // The results of a planned call that are not to be renewed natively
        // (CDotNetObjectReal.FinishPlanned), handed back as RunCompiled hands
        // them back, for the plan at that index that ran.
        internal int HandBackPlanned(int index, long* bits, IntPtr ppOutArgList, IntPtr ppReturnValue)
        {
            return HandBack(m_planned.At(index), null, bits, ppOutArgList, ppReturnValue);
        }

        // What the compiled form hands back: the previous results go and the
        // new ones come in one call, in the order RunSteps makes them in; the
        // cells say what is held at every step.
        private int HandBack(MethodPlan plan, object objReturnValue, long* bits, IntPtr ppOutArgList, IntPtr ppReturnValue)
        {
            ScalarCall call = plan.Scalar;
            long status = NativeHost.ReplaceScalarResults(&m_results[0], &m_results[1], plan.Signature, bits);
            // Read after the call, which keeps the plan and its signature alive through it.
            Type returnType = plan.ReturnType;
            if (status == NativeHost.Fault) throw QelValue.LastFault();
            HostOut.Write(ppOutArgList, m_pOutArgList);

            IntPtr pReturn = call.ReturnOutType != 0 ? m_pReturnValue : ReturnValueToHost(objReturnValue, returnType);
            HostOut.Write(ppReturnValue, pReturn);
            return (void*)pReturn == null ? (int)EnumDotNetErrorCode.DotNetReturnValueFailed : (int)EnumDotNetErrorCode.DotNetSuccess;
        }

        // The compiled form's method run on the bits: false when it raised,
        // which TakeRaised then hands over.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        private bool RanStub(ScalarCall call, long* bits, out object returned)
        {
            returned = call.Stub(m_clsClass, bits);
            StubFailure failure = returned as StubFailure;
            if (failure == null) return true;
            m_raised = failure.Wrapped;
            return false;
        }

        // A call of the plan at an index of PlansCell that the native side
        // decided on before the crossing: the same compiled form as
        // RunCompiled, whose results the native side renews from the bits
        // once it is back (CrossingLayout.PlannedRenew); Raised when the
        // method raised; PlannedMiss, nothing run, when there is no plan
        // there. When what the method ran changed the member's plans (a call
        // of another method through the handle, the member let go of), the
        // results are handed back here, with the plan that ran.
        internal int RunPlanned(int index, long* bits, IntPtr ppOutArgList, IntPtr ppReturnValue)
        {
            MethodPlan plan = PlannedAt(index);
            if (plan == null) return CrossingLayout.PlannedMiss;
            object returned;
            if (!RanStub(plan.Scalar, bits, out returned)) return Raised;
            return ReferenceEquals(m_planned.At(index), plan) ? CrossingLayout.PlannedRenew
                                                           : HandBack(plan, null, bits, ppOutArgList, ppReturnValue);
        }

        // The plan's steps on the converted arguments. The method not found
        // when the instance has no public method of that name.
        private int RunSteps(MethodPlan plan, object[] arguments, TypedNulls nulls, IntPtr ppOutArgList,
                             IntPtr ppReturnValue, HandleCall handles)
        {
            MemberChoice choice = plan.Choice;
            if (choice.Kind == MatchKind.None) return (int)EnumDotNetErrorCode.DotNetMethodNotFound;

            ParameterInfo[] parameters = m_table.MethodParameters(choice.Index);
            // The steps work on their own copy: the converted arguments stay
            // as the host sent them, for the write-back.
            object[] passed = (object[])arguments.Clone();
            if (choice.Kind == MatchKind.Loose) CArgumentHelper.CoerceLooseArguments(parameters, ref passed);
            if (choice.Kind != MatchKind.FirstOfName && parameters.Length > passed.Length)
                CArgumentHelper.AppendDefaults(parameters, ref passed);

            MissingValues.Resolve(parameters, passed);
            // The last-resort call keeps MethodBase.Invoke: its arguments are
            // the host's as they are, and their fit is the platform's to judge.
            CompiledCall compiled = choice.Kind != MatchKind.FirstOfName ? m_table.MethodCall(choice.Index) : null;
            object objReturnValue = compiled != null && compiled.Accepts(passed)
                ? compiled.Invoke(m_clsClass, passed)
                : m_methods[choice.Index].Invoke(m_clsClass, passed);
            if (handles != null) handles.Ran(objReturnValue, passed, parameters);

            // An argument that cannot be turned back fails the call before the
            // host's previous results are touched. Then the previous results
            // give up their storage, so that the new ones take that memory
            // over warm (a large result made beside the previous one paid a
            // fresh copy's page faults); their objects go only once the new
            // results are made. A result that cannot reach the host fails the
            // call and leaves the host its previous values emptied, never
            // released.
            bool turnedBack = TurnBackArguments(arguments, passed);
            QelValue.EmptyResults(m_pOutArgList, m_pReturnValue);
            IntPtr list = turnedBack
                ? CCSArgumentListConverter.ObjectsToQelArgumentList(passed, NullsAfter(parameters, arguments, nulls, passed))
                : IntPtr.Zero;
            IntPtr pReturn;
            try
            {
                pReturn = NewReturnValue(objReturnValue, plan.ReturnType);
            }
            catch
            {
                if (list != IntPtr.Zero) new QelArgumentList(list).Release();
                throw;
            }
            if (list != IntPtr.Zero)
            {
                IntPtr previousList = m_pOutArgList;
                m_pOutArgList = list;
                if (previousList != IntPtr.Zero) new QelArgumentList(previousList).Release();
            }
            IntPtr previousValue = m_pReturnValue;
            m_pReturnValue = pReturn;
            if (previousValue != IntPtr.Zero) new QelValue(previousValue).Release();
            HostOut.Write(ppOutArgList, list);
            HostOut.Write(ppReturnValue, pReturn);
            return pReturn == IntPtr.Zero ? (int)EnumDotNetErrorCode.DotNetReturnValueFailed : (int)EnumDotNetErrorCode.DotNetSuccess;
        }

        // Destroys the host values handed out last; safe to call again.
        // Gives the results to the caller unfreed (HandedOutMemory).
        internal void HandOver(List<long> handedOut)
        {
            HandedOutMemory.AddList(handedOut, m_pOutArgList);
            HandedOutMemory.AddValue(handedOut, m_pReturnValue);
            m_pOutArgList = IntPtr.Zero;
            m_pReturnValue = IntPtr.Zero;
            ForgetPlanned();
        }

        // The native side runs none of its plans until the next call
        // remembers them again (KeepPlanned).
        private void ForgetPlanned() { m_planned.Forget(); }

        public void Release()
        {
            ForgetPlanned();
            IntPtr list = m_pOutArgList;
            IntPtr value = m_pReturnValue;
            m_pOutArgList = IntPtr.Zero;
            m_pReturnValue = IntPtr.Zero;
            try
            {
                if ((void*)list != null) new QelArgumentList(list).Release();
            }
            finally
            {
                if ((void*)value != null) new QelValue(value).Release();
            }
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

        private static bool SameTypes(object[] arguments, Type[] nullTypes, Type[] plainFor, Type[] types)
        {
            if (arguments.Length != types.Length) return false;
            for (int i = 0; i < types.Length; i++)
            {
                Type t = arguments[i] == null ? ArgumentKeys.NullKey(nullTypes, i) : ConvertedType(arguments[i], plainFor, i);
                if (t != types[i]) return false;
            }
            return true;
        }

        // What a null left in the arguments after the call becomes: null
        // when every null there becomes one of type code 0, else the maker of
        // the typed ones. A by-reference parameter gives its own host type
        // (where it has none, the host's argument gives its), a by-value
        // argument the host type the host gave it, a default filled in the
        // parameter's type.
        private static Func<int, IntPtr> NullsAfter(ParameterInfo[] parameters, object[] given, TypedNulls nulls,
                                                    object[] passed)
        {
            if (Array.IndexOf(passed, null) < 0) return null;
            return k =>
            {
                Type declared = k < parameters.Length ? parameters[k].ParameterType : null;
                bool byRef = declared != null && declared.IsByRef;
                if (byRef) declared = declared.GetElementType();
                if (k < given.Length && !byRef) return nulls == null ? IntPtr.Zero : nulls.NewNullAt(k);
                IntPtr made = NullOfType(declared);
                if (made != IntPtr.Zero || k >= given.Length) return made;
                return given[k] != null ? NullOfType(given[k].GetType()) : nulls == null ? IntPtr.Zero : nulls.NewNullAt(k);
            };
        }

        // A null host value typed by the .NET type, as a null result is;
        // zero when the type has no host type.
        private static IntPtr NullOfType(Type type)
        {
            if (type == null) return IntPtr.Zero;
            CCSValue value = new CCSValue();
            value.SetCSType(type);
            return value.GetQelType() == 0 ? IntPtr.Zero : CSValueConverter.ToQelValue(value);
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

        // Per argument of the remembered plan, when it was a loose match: the
        // Nullable<E>[] (or [,]) type the argument converted to where the
        // parameter takes the plain E[] (or [,]), by value or by reference, and
        // the coercion keeps every present value. Converting such an argument
        // straight to the plain twin, when no position lacks a value, gives
        // the method the array the coercion would have made from it.
        private Type[] PlainTwinsFor(MethodPlan plan, IntPtr pMethodName)
        {
            if (plan == null || plan.Choice.Kind != MatchKind.Loose || !HostText.Equals(pMethodName, plan.Name)) return null;
            if (plan.PlainTwinsKnown) return plan.PlainTwins;
            Type[] twins = null;
            Type[] converted = plan.ArgumentTypes;
            ParameterInfo[] parameters = m_table.MethodParameters(plan.Choice.Index);
            for (int i = 0; i < converted.Length && i < parameters.Length; i++)
            {
                if (converted[i] == null || !converted[i].IsArray) continue;
                Type p = parameters[i].ParameterType;
                if (p.IsByRef) p = p.GetElementType();
                Type twin = PlainTwin(converted[i]);
                if (twin == null || twin != p) continue;
                if (twins == null) twins = new Type[converted.Length];
                twins[i] = converted[i];
            }
            plan.PlainTwins = twins;
            plan.PlainTwinsKnown = true;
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
            QelValue.EmptyResults(IntPtr.Zero, m_pReturnValue);
            IntPtr made = NewReturnValue(objValue, tType);
            IntPtr previous = m_pReturnValue;
            m_pReturnValue = made;
            if (previous != IntPtr.Zero) new QelValue(previous).Release();
            return made;
        }

        // The return value as a new host value; the previous one is not
        // released here.
        private static IntPtr NewReturnValue(object objValue, Type tType)
        {
            // A value that is not null crosses by its runtime type alone.
            if (objValue != null) return CSValueConverter.DotNetValueToQelValue(objValue);
            CCSValue value = new CCSValue();
            value.SetCSType(tType);
            value.SetValue(objValue);
            return CSValueConverter.ToQelValue(value);
        }

        // The arguments as the method left them, each turned back into the
        // type the host's argument had where the call or the coercion changed
        // it to another numeric type or to an array of plain elements.
        // Turns them back in place; false when there are fewer than the host
        // sent. May throw, before any host value is touched.
        private static bool TurnBackArguments(object[] arrQelParam, object[] arrRefParam)
        {
            if (arrQelParam.Length > arrRefParam.Length) return false;

            for (int i = 0; i < arrQelParam.Length; i++)
            {
                object before = arrQelParam[i];
                object after = arrRefParam[i];
                if (before == null || after == null) continue;
                Type typQel = before.GetType();
                // An array of plain elements goes to the host as the same host
                // array as its nullable twin with every element present, so
                // it is not turned back.
                // Byte has no number rule: an SByte goes back to a host byte
                // as an enumeration's value does, saturated.
                if (CArgumentHelper.LooseMatchOf(after.GetType(), typQel) == CArgumentHelper.LooseMatch.Number &&
                    typQel != typeof(byte))
                    arrRefParam[i] = CArgumentHelper.CoerceNumber(after, typQel);
                else if ((after.GetType().IsEnum || after is sbyte) && HostTypes.IsHostInteger(typQel))
                    arrRefParam[i] = CArgumentHelper.EnumBackTo(after, typQel);
            }
            return true;
        }
    }

    // What the rules decided for a call of one name with arguments of given
    // runtime types, and its compiled form where it has one. A plan made
    // from plain host scalars carries a signature in unmanaged memory (laid
    // out as the native PlanSignature): the host types and name by which the
    // next call is found to fit it (Fits, NamedBy), and how its results go
    // back; it lives as long as the plan.
    internal sealed unsafe class MethodPlan
    {
        private const int HeaderBytes = CrossingLayout.PlanHeaderBytes;

        public readonly string Name;
        public readonly Type[] ArgumentTypes;    // ArgumentKeys of the arguments
        public readonly MemberChoice Choice;
        public readonly Type ReturnType;
        public readonly ScalarCall Scalar;       // the compiled form on host bits, or null
        public readonly byte* Signature;         // null unless made from plain host scalars
        // The signature's argument count and host types as ArgumentsRead
        // gives them (PlainTypes); -1 for a plan without a signature.
        public readonly int HostCount = -1;
        public readonly long HostTypesKey;

        // Worked out on first need (see CMethod.PlainTwinsFor).
        // Objects of one type share plans (PlansByName): PlainTwinsKnown is
        // written after PlainTwins and read before it.
        public Type[] PlainTwins;
        public volatile bool PlainTwinsKnown;

        public MethodPlan(string name, Type[] argumentTypes, MemberChoice choice, Type returnType, ScalarCall scalar,
                          ScalarSlot* slots)
        {
            Name = name;
            ArgumentTypes = argumentTypes;
            Choice = choice;
            ReturnType = returnType;
            Scalar = scalar;
            if (slots == null) return;
            int count = argumentTypes.Length;
            IntPtr block = Marshal.AllocHGlobal(HeaderBytes + (name.Length + 1) * 2);
            Signature = (byte*)block;
            int* header = (int*)Signature;
            header[0] = count;
            header[1] = name.Length;
            header[2] = scalar != null ? scalar.ReturnOutType : 0;
            header[3] = 0;
            int* hostTypes = (int*)(Signature + CrossingLayout.PlanHostTypesOffset);
            int* outTypes = (int*)(Signature + CrossingLayout.PlanOutTypesOffset);
            for (int i = 0; i < count; i++)
            {
                hostTypes[i] = slots[i].Type;
                outTypes[i] = scalar != null ? scalar.OutTypes[i] : 0;
                HostTypesKey |= (long)(slots[i].Type & ((1 << CrossingLayout.PlainTypeBits) - 1)) << (CrossingLayout.PlainTypeBits * i);
            }
            HostCount = count;
            *(long*)(Signature + CrossingLayout.PlanPlainTypesOffset) = HostTypesKey;
            char* text = (char*)(Signature + HeaderBytes);
            for (int i = 0; i < name.Length; i++) text[i] = name[i];
            text[name.Length] = '\0';
        }

        // Whether a call whose arguments the read found as given fits the
        // plan's host types: as many entries, every one a plain scalar that
        // its getter delivered, of the host type at its place.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public bool Fits(ArgumentsRead* given)
        {
            return given->Plain == HostCount && given->Count == HostCount && given->PlainTypes == HostTypesKey;
        }

        // Whether the host's text names the plan's method: the same code
        // units and no more. Only for a plan with a signature.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public bool NamedBy(IntPtr text)
        {
            char* given = (char*)text;
            if (given == null) return false;
            char* name = (char*)(Signature + HeaderBytes);
            char* end = name + ((int*)Signature)[1];
            // Walked by pointer: the runtime's compiler indexes each access
            // anew, with the index widened and scaled every time.
            for (; name < end; name++, given++)
                if (*given != *name) return false;
            return *given == '\0';
        }

        // Whether a call of these host scalars (null: a call converted value
        // by value) would be given this plan: a plan on host bits is made for
        // the host types it was made from and no others.
        public bool FitsHostTypes(ScalarSlot* slots)
        {
            if (slots == null) return true;
            if (Signature == null) return false;
            int* hostTypes = (int*)(Signature + CrossingLayout.PlanHostTypesOffset);
            for (int i = 0; i < ArgumentTypes.Length; i++)
                if (hostTypes[i] != slots[i].Type) return false;
            return true;
        }

        ~MethodPlan()
        {
            if (Signature != null) Marshal.FreeHGlobal((IntPtr)Signature);
        }

        // Every slot a numeric scalar that its getter delivered, or a host
        // string copied into the call's room.
        public static bool AllPlain(ScalarSlot* slots, int count)
        {
            if (count > CCSArgumentListConverter.SlotRoom) return false;
            for (int i = 0; i < count; i++)
            {
                if (slots[i].Kind != SlotKind.Scalar || slots[i].Ok == 0 || ScalarCall.TakenTypeOf(slots[i]) == null) return false;
            }
            return true;
        }
    }
}
