// A call of a chosen method (or constructor) whose arguments are all numeric
// host scalars (numbers, booleans, code units) and whose parameters take
// exactly their converted types, compiled so that the values go from the
// host's bits to the parameters and back without boxing: the same values as
// converting each one to an object, calling MethodBase.Invoke and converting
// the arguments after the call back, which is what it stands in for.
using System;
using System.Reflection;
using System.Reflection.Emit;
using System.Runtime.CompilerServices;

namespace DotNetFrameworkInvokerNS
{
    // bits: one slot per argument holding its host bits, rewritten after the
    // call with each argument's value as it then stands, in the host
    // representation of its type; for a numeric return, one more slot that
    // receives it. Answers the result as an object otherwise (null for void).
    internal unsafe delegate object ScalarStub(object target, long* bits);

    // What a stub answers in place of its result when the method raised: the
    // exception wrapped as MethodBase.Invoke wraps it. Answered, not thrown,
    // so that a planned call whose method raises pays for one exception, not
    // two; no method can return an object of this type.
    internal sealed class StubFailure
    {
        public readonly TargetInvocationException Wrapped;

        public StubFailure(TargetInvocationException wrapped) { Wrapped = wrapped; }
    }

    internal sealed unsafe class ScalarCall
    {
        // An exception of the method arrives wrapped, as MethodBase.Invoke
        // delivers it, with the original as inner exception: answered as a
        // StubFailure (Invoke throws it).
        public readonly ScalarStub Stub;
        private readonly Type[] m_taken;     // the .NET type each argument arrives in

        // The host type code each argument goes back as, and the return
        // value's (0: the return value crosses as an object).
        public readonly int[] OutTypes;
        public readonly int ReturnOutType;

        private ScalarCall(ScalarStub stub, Type[] taken, int[] outTypes, int returnOutType)
        {
            Stub = stub;
            m_taken = taken;
            OutTypes = outTypes;
            ReturnOutType = returnOutType;
        }

        // The .NET type a numeric host scalar of that code converts to; null
        // for the codes that are not numeric.
        public static Type ManagedTypeOf(int hostType)
        {
            return HostTypes.BitsTypeOf(hostType);
        }

        // The .NET type the argument read into the slot arrives in when a
        // planned call takes it: that of a numeric scalar, or String for a
        // host string copied into the call's room; null otherwise.
        internal static Type TakenTypeOf(ScalarSlot slot)
        {
            if (slot.Type == (int)EnumQelValueType.QelType_String) return slot.Bits != 0 ? typeof(string) : null;
            return ManagedTypeOf(slot.Type);
        }

        // The host type a value of this .NET type crosses back as, when it
        // crosses as plain bits; 0 otherwise (UInt64 is clamped on the way).
        internal static int HostTypeOf(Type t)
        {
            return HostTypes.BitsCodeOf(t);
        }

        // Compiled code for a method whose parameters all take numeric
        // scalars (by value or by reference), or null.
        public static ScalarCall For(MethodInfo method, ParameterInfo[] parameters)
        {
            return For(method, parameters, null, false);
        }

        // The same for a method called with the arguments of a host list,
        // which may also take strings by value from host strings: each arrives
        // as the address of its copy in the call's room and goes back as that
        // same text, which the method cannot have changed.
        public static ScalarCall ForMethod(MethodInfo method, ParameterInfo[] parameters)
        {
            return For(method, parameters, null, true);
        }

        // The same for a constructor called with the arguments of a host list,
        // all by value: the stub answers the new instance. Null when the
        // class cannot have one or a parameter takes anything else.
        public static ScalarCall ForConstructor(ConstructorInfo constructor, ParameterInfo[] parameters)
        {
            try
            {
                Type type = constructor.DeclaringType;
                if (type == null || type.IsAbstract || type.ContainsGenericParameters || constructor.IsStatic) return null;
                foreach (ParameterInfo parameter in parameters)
                    if (parameter.ParameterType.IsByRef) return null;
            }
            catch (Exception)
            {
                return null;
            }
            return For(constructor, parameters, null, true);
        }

        // The numeric types the loose pass's rule converts (Byte, Boolean and
        // Char it passes unchanged): the numbers of the scalar coercion that a
        // host scalar converts to. Where the rule raises, it raises here at
        // the same step: before the call for the way in, after it and before
        // the previous results go for the way back.
        private static bool Coercible(Type t)
        {
            HostTypeRow row = NumberRowOf(t);
            return row != null && row.CrossesAsBits;
        }

        // Parameter types the rule also converts to and back from, though no
        // host scalar converts to them: all the numbers of the scalar coercion.
        private static bool CoercibleParameter(Type t)
        {
            return NumberRowOf(t) != null;
        }

        // The row among the scalar coercion's numbers of that type; null for
        // other types. Read from the rows, not from sets made from them: a
        // set made from a list compiles more of the generic collection code in
        // every isolated domain, and the runtime keeps native memory of each
        // such compilation after the domain is unloaded.
        private static HostTypeRow NumberRowOf(Type t)
        {
            for (int i = 0; i < HostTypes.NumberCount; i++)
                if (HostTypes.Rows[i].Type == t) return HostTypes.Rows[i];
            return null;
        }

        // Compiled code for a loose match: arguments of the given .NET types
        // (those the host's scalars convert to), each the parameter's type or
        // coerced to it and back after the call by the rule the loose pass
        // uses (CArgumentHelper.CoerceNumber). Null when an
        // argument and its parameter are not both types the rule converts.
        public static ScalarCall ForCoerced(MethodInfo method, ParameterInfo[] parameters, Type[] arguments)
        {
            if (arguments.Length != parameters.Length) return null;
            try
            {
                for (int i = 0; i < arguments.Length; i++)
                {
                    Type p = parameters[i].ParameterType;
                    Type e = p.IsByRef ? p.GetElementType() : p;
                    if (arguments[i] == e) continue;
                    if (!Coercible(arguments[i]) || !CoercibleParameter(e)) return null;
                    // The rule must give the parameter's own type for this
                    // parameter type as the loose pass sees it.
                    object sample = CArgumentHelper.CoerceNumber(Activator.CreateInstance(arguments[i]), p);
                    if (sample == null || sample.GetType() != e) return null;
                }
            }
            catch (Exception)
            {
                return null;
            }
            return For(method, parameters, arguments, true);
        }

        private static ScalarCall For(MethodBase member, ParameterInfo[] parameters, Type[] arguments, bool texts)
        {
            try
            {
                if (member.ContainsGenericParameters || (member.CallingConvention & CallingConventions.VarArgs) != 0) return null;
                MethodInfo method = member as MethodInfo;
                if (method != null && !method.IsStatic && (method.DeclaringType == null || method.DeclaringType.IsValueType)) return null;
                // A new instance crosses as an object.
                Type returned = method != null ? method.ReturnType : typeof(object);
                if (returned.IsByRef || returned.IsPointer) return null;

                int n = parameters.Length;
                Type[] elements = new Type[n];
                Type[] taken = new Type[n];
                int[] outTypes = new int[n];
                for (int i = 0; i < n; i++)
                {
                    Type p = parameters[i].ParameterType;
                    Type e = p.IsByRef ? p.GetElementType() : p;
                    elements[i] = e;
                    taken[i] = arguments != null ? arguments[i] : e;
                    if (e == typeof(string))
                    {
                        if (!texts || p.IsByRef || taken[i] != e) return null;
                        outTypes[i] = (int)EnumQelValueType.QelType_String;
                        continue;
                    }
                    // An argument coerced for the call goes back in its own type;
                    // only one taken as it is must be of a type that crosses as bits.
                    outTypes[i] = HostTypeOf(taken[i]);
                    if (outTypes[i] == 0 || (taken[i] == e && HostTypeOf(e) == 0)) return null;
                }
                int returnOutType = HostTypeOf(returned);
                return FastPath.Compiled(new ScalarCall(Compile(member, parameters, elements, taken, returnOutType != 0), taken, outTypes, returnOutType));
            }
            catch (Exception)
            {
                return null;
            }
        }

        private static readonly MethodInfo s_coerce =
            typeof(CArgumentHelper).GetMethod(nameof(CArgumentHelper.CoerceNumber), new[] { typeof(object), typeof(Type) });
        private static readonly MethodInfo s_typeOf = typeof(Type).GetMethod("GetTypeFromHandle");

        // Coerces the value on the stack (of type from) by the loose pass's rule
        // to target, leaving it as to: through the rule's own steps on the
        // unboxed value where Convert has typed methods for them, else boxed
        // through the rule itself.
        internal static void Coerce(ILGenerator il, Type from, Type target, Type to)
        {
            MethodInfo test, bound, convert;
            if (CArgumentHelper.RuleSteps(from, target, out test, out bound, out convert) && convert.ReturnType == to)
            {
                LocalBuilder value = il.DeclareLocal(from);
                il.Emit(OpCodes.Stloc, value);
                Label done = il.DefineLabel();
                if (test != null)
                {
                    // bound(test(value), out saturated) ? saturated : convert(value)
                    LocalBuilder saturated = il.DeclareLocal(to);
                    Label inRange = il.DefineLabel();
                    il.Emit(OpCodes.Ldloc, value);
                    il.Emit(OpCodes.Call, test);
                    il.Emit(OpCodes.Ldloca, saturated);
                    il.Emit(OpCodes.Call, bound);
                    il.Emit(OpCodes.Brfalse, inRange);
                    il.Emit(OpCodes.Ldloc, saturated);
                    il.Emit(OpCodes.Br, done);
                    il.MarkLabel(inRange);
                }
                il.Emit(OpCodes.Ldloc, value);
                il.Emit(OpCodes.Call, convert);
                il.MarkLabel(done);
                return;
            }
            il.Emit(OpCodes.Box, from);
            // The rule puts T& in T's group; a by-reference type has no token.
            il.Emit(OpCodes.Ldtoken, target.IsByRef ? target.GetElementType() : target);
            il.Emit(OpCodes.Call, s_typeOf);
            il.Emit(OpCodes.Call, s_coerce);
            il.Emit(OpCodes.Unbox_Any, to);
        }

        // taken[i]: the type the argument arrives in; where it is not the
        // parameter's, the value is coerced before the call (outside the
        // guarded call, as the loose pass runs before MethodBase.Invoke) and
        // back to taken[i] after it.
        private static ScalarStub Compile(MethodBase member, ParameterInfo[] parameters, Type[] elements, Type[] taken,
                                          bool returnAsBits)
        {
            MethodInfo method = member as MethodInfo;
            ConstructorInfo constructor = member as ConstructorInfo;
            int n = elements.Length;
            DynamicMethod dm = new DynamicMethod("scalar_" + member.Name, typeof(object),
                new[] { typeof(object), typeof(long*) }, typeof(ScalarCall).Module, true);
            ILGenerator il = dm.GetILGenerator();
            LocalBuilder[] locals = new LocalBuilder[n];
            for (int i = 0; i < n; i++)
            {
                locals[i] = il.DeclareLocal(elements[i]);
                SlotAddress(il, i);
                Load(il, taken[i]);
                if (taken[i] != elements[i]) Coerce(il, taken[i], parameters[i].ParameterType, elements[i]);
                il.Emit(OpCodes.Stloc, locals[i]);
            }
            Type returned = method != null ? method.ReturnType : constructor.DeclaringType;
            LocalBuilder result = il.DeclareLocal(typeof(object));
            LocalBuilder failure = il.DeclareLocal(typeof(StubFailure));
            LocalBuilder value = returnAsBits ? il.DeclareLocal(returned) : null;
            // Only the call itself is guarded: what the method raises is
            // wrapped, as MethodBase.Invoke wraps it.
            il.BeginExceptionBlock();
            if (method != null && !method.IsStatic)
            {
                il.Emit(OpCodes.Ldarg_0);
                il.Emit(OpCodes.Castclass, method.DeclaringType);
            }
            for (int i = 0; i < n; i++)
                il.Emit(parameters[i].ParameterType.IsByRef ? OpCodes.Ldloca : OpCodes.Ldloc, locals[i]);
            if (constructor != null)
                il.Emit(OpCodes.Newobj, constructor);
            else
                il.Emit(method.IsVirtual && !method.IsStatic ? OpCodes.Callvirt : OpCodes.Call, method);
            if (returnAsBits)
            {
                il.Emit(OpCodes.Stloc, value);
            }
            else if (returned != typeof(void))
            {
                if (returned.IsValueType) il.Emit(OpCodes.Box, returned);
                il.Emit(OpCodes.Stloc, result);
            }
            il.BeginCatchBlock(typeof(Exception));
            il.Emit(OpCodes.Newobj, typeof(TargetInvocationException).GetConstructor(new[] { typeof(Exception) }));
            il.Emit(OpCodes.Newobj, typeof(StubFailure).GetConstructor(new[] { typeof(TargetInvocationException) }));
            il.Emit(OpCodes.Stloc, failure);
            // A method that raised writes nothing back.
            Label raised = il.DefineLabel();
            il.Emit(OpCodes.Leave, raised);
            il.EndExceptionBlock();
            if (returnAsBits)
            {
                SlotAddress(il, n);
                il.Emit(OpCodes.Ldloc, value);
                Store(il, returned);
            }
            for (int i = 0; i < n; i++)
            {
                // A string taken by value keeps its slot: the text it came from.
                if (elements[i] == typeof(string)) continue;
                SlotAddress(il, i);
                il.Emit(OpCodes.Ldloc, locals[i]);
                if (taken[i] != elements[i]) Coerce(il, elements[i], taken[i], taken[i]);
                Store(il, taken[i]);
            }
            il.Emit(OpCodes.Ldloc, result);
            il.Emit(OpCodes.Ret);
            il.MarkLabel(raised);
            il.Emit(OpCodes.Ldloc, failure);
            il.Emit(OpCodes.Ret);
            return (ScalarStub)dm.CreateDelegate(typeof(ScalarStub));
        }

        private static void SlotAddress(ILGenerator il, int i)
        {
            il.Emit(OpCodes.Ldarg_1);
            if (i == 0) return;
            il.Emit(OpCodes.Ldc_I4, i * sizeof(long));
            il.Emit(OpCodes.Conv_I);
            il.Emit(OpCodes.Add);
        }

        // The host bits as the converter reads them: a boolean is any
        // nonzero int.
        private static void Load(ILGenerator il, Type t)
        {
            if (t == typeof(bool)) { il.Emit(OpCodes.Ldind_I4); il.Emit(OpCodes.Ldc_I4_0); il.Emit(OpCodes.Cgt_Un); }
            else if (t == typeof(byte)) il.Emit(OpCodes.Ldind_U1);
            else if (t == typeof(short)) il.Emit(OpCodes.Ldind_I2);
            else if (t == typeof(ushort) || t == typeof(char)) il.Emit(OpCodes.Ldind_U2);
            else if (t == typeof(int)) il.Emit(OpCodes.Ldind_I4);
            else if (t == typeof(uint)) il.Emit(OpCodes.Ldind_U4);
            else if (t == typeof(long)) il.Emit(OpCodes.Ldind_I8);
            else if (t == typeof(float)) il.Emit(OpCodes.Ldind_R4);
            else if (t == typeof(double)) il.Emit(OpCodes.Ldind_R8);
            else if (t == typeof(string)) LoadCopiedText(il);
            else throw new NotSupportedException(t.FullName);
        }

        // The string of a host text's copy in the call's room, as the converter
        // makes it of the text itself: the bits hold the copy's address, and
        // the int before the copy its length.
        private static void LoadCopiedText(ILGenerator il)
        {
            LocalBuilder copy = il.DeclareLocal(typeof(IntPtr));
            il.Emit(OpCodes.Ldind_I);
            il.Emit(OpCodes.Stloc, copy);
            il.Emit(OpCodes.Ldloc, copy);
            il.Emit(OpCodes.Ldc_I4_0);
            il.Emit(OpCodes.Ldloc, copy);
            il.Emit(OpCodes.Ldc_I4, CrossingLayout.TextLengthBytes);
            il.Emit(OpCodes.Sub);
            il.Emit(OpCodes.Ldind_I4);
            il.Emit(OpCodes.Newobj, s_stringOfCharRange);
        }

        private static readonly ConstructorInfo s_stringOfCharRange =
            typeof(string).GetConstructor(new[] { typeof(char*), typeof(int), typeof(int) });

        // The value in the host representation its type crosses as: a
        // boolean as 1 or 0.
        private static void Store(ILGenerator il, Type t)
        {
            if (t == typeof(bool)) { il.Emit(OpCodes.Ldc_I4_0); il.Emit(OpCodes.Cgt_Un); il.Emit(OpCodes.Stind_I4); }
            else if (t == typeof(byte)) il.Emit(OpCodes.Stind_I1);
            else if (t == typeof(short) || t == typeof(ushort) || t == typeof(char)) il.Emit(OpCodes.Stind_I2);
            else if (t == typeof(int) || t == typeof(uint)) il.Emit(OpCodes.Stind_I4);
            else if (t == typeof(long)) il.Emit(OpCodes.Stind_I8);
            else if (t == typeof(float)) il.Emit(OpCodes.Stind_R4);
            else if (t == typeof(double)) il.Emit(OpCodes.Stind_R8);
            else throw new NotSupportedException(t.FullName);
        }

        // Whether host scalars of the slots' types convert to exactly the types
        // the arguments arrive in, one per parameter.
        public bool Takes(ScalarSlot* slots, int count)
        {
            if (count != m_taken.Length) return false;
            for (int i = 0; i < count; i++)
            {
                if (TakenTypeOf(slots[i]) != m_taken[i]) return false;
            }
            return true;
        }

        // Writes a value in the host representation its type crosses in, as a
        // stub writes it back: for typed code that holds the value itself.
        internal delegate void BitsWriter<T>(T value, long* bits);

        internal static BitsWriter<T> WriterOf<T>()
        {
            DynamicMethod dm = new DynamicMethod("bits_" + typeof(T).Name, null, new[] { typeof(T), typeof(long*) },
                                                 typeof(ScalarCall).Module, true);
            ILGenerator il = dm.GetILGenerator();
            il.Emit(OpCodes.Ldarg_1);
            il.Emit(OpCodes.Ldarg_0);
            Store(il, typeof(T));
            il.Emit(OpCodes.Ret);
            return (BitsWriter<T>)dm.CreateDelegate(typeof(BitsWriter<T>));
        }

        // Reads a value from the host bits of its type, as a stub takes an
        // argument: for typed code that stores the value itself.
        internal delegate T BitsReader<T>(long* bits);

        internal static BitsReader<T> ReaderOf<T>()
        {
            DynamicMethod dm = new DynamicMethod("from_bits_" + typeof(T).Name, typeof(T), new[] { typeof(long*) },
                                                 typeof(ScalarCall).Module, true);
            ILGenerator il = dm.GetILGenerator();
            il.Emit(OpCodes.Ldarg_0);
            Load(il, typeof(T));
            il.Emit(OpCodes.Ret);
            return (BitsReader<T>)dm.CreateDelegate(typeof(BitsReader<T>));
        }

        // The stub's result; what the method raised, wrapped, is thrown.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public object Invoke(object target, long* bits)
        {
            object result = Stub(target, bits);
            StubFailure failure = result as StubFailure;
            if (failure != null) throw failure.Wrapped;
            return result;
        }
    }
}
