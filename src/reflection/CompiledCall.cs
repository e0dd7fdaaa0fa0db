// Invocation of a chosen method through compiled code instead of
// MethodBase.Invoke, wherever the two are exactly equivalent: the arguments
// already have the parameters' types (or are null), by-reference values are
// written back into the argument array, and an exception of the method
// arrives wrapped with the original as inner exception, as MethodBase.Invoke
// delivers it. Anything else takes MethodBase.Invoke.
using System;
using System.Reflection;
using System.Reflection.Emit;

namespace DotNetFrameworkInvokerNS
{
    internal delegate object CallStub(object target, object[] args);

    internal sealed class CompiledCall
    {
        private readonly CallStub m_stub;
        private readonly Type[] m_elements;      // parameter types, by-reference seen through
        private readonly Type[] m_nullableOf;    // the T of a Nullable<T> parameter, else null
        private readonly bool[] m_isValueType;

        private CompiledCall(CallStub stub, Type[] elements, Type[] nullableOf)
        {
            m_stub = stub;
            m_elements = elements;
            m_nullableOf = nullableOf;
            m_isValueType = new bool[elements.Length];
            for (int i = 0; i < elements.Length; i++) m_isValueType[i] = elements[i].IsValueType;
        }

        // Compiled code for the method, or null when none can stand in for
        // MethodBase.Invoke.
        public static CompiledCall For(MethodInfo method, ParameterInfo[] parameters)
        {
            try
            {
                if (method.ContainsGenericParameters || method.ReturnType.IsByRef || method.ReturnType.IsPointer) return null;
                if (!method.IsStatic && (method.DeclaringType == null || method.DeclaringType.IsValueType)) return null;
                return Compile(method, parameters);
            }
            catch (Exception)
            {
                return null;
            }
        }

        // Compiled code for a constructor (the target is ignored), or null.
        public static CompiledCall For(ConstructorInfo constructor, ParameterInfo[] parameters)
        {
            try
            {
                Type type = constructor.DeclaringType;
                if (type == null || type.IsAbstract || type.ContainsGenericParameters || constructor.IsStatic) return null;
                return Compile(constructor, parameters);
            }
            catch (Exception)
            {
                return null;
            }
        }

        private static CompiledCall Compile(MethodBase member, ParameterInfo[] parameters)
        {
            MethodInfo method = member as MethodInfo;
            ConstructorInfo constructor = member as ConstructorInfo;
            {
                if ((member.CallingConvention & CallingConventions.VarArgs) != 0) return null;

                int n = parameters.Length;
                Type[] elements = new Type[n];
                Type[] nullableOf = new Type[n];
                for (int i = 0; i < n; i++)
                {
                    Type p = parameters[i].ParameterType;
                    Type e = p.IsByRef ? p.GetElementType() : p;
                    if (e.IsPointer || e.ContainsGenericParameters) return null;
                    elements[i] = e;
                    nullableOf[i] = Nullable.GetUnderlyingType(e);
                }

                DynamicMethod dm = new DynamicMethod("call_" + member.Name, typeof(object),
                    new[] { typeof(object), typeof(object[]) }, typeof(CompiledCall).Module, true);
                ILGenerator il = dm.GetILGenerator();
                MethodInfo take = typeof(CompiledCall).GetMethod("Take", BindingFlags.NonPublic | BindingFlags.Static);
                LocalBuilder[] locals = new LocalBuilder[n];
                for (int i = 0; i < n; i++)
                {
                    if (!parameters[i].ParameterType.IsByRef) continue;
                    locals[i] = il.DeclareLocal(elements[i]);
                    LoadArgument(il, i, take.MakeGenericMethod(elements[i]));
                    il.Emit(OpCodes.Stloc, locals[i]);
                }
                if (method != null && !method.IsStatic)
                {
                    il.Emit(OpCodes.Ldarg_0);
                    il.Emit(OpCodes.Castclass, method.DeclaringType);
                }
                for (int i = 0; i < n; i++)
                {
                    if (locals[i] != null) il.Emit(OpCodes.Ldloca, locals[i]);
                    else LoadArgument(il, i, take.MakeGenericMethod(elements[i]));
                }
                Type returned;
                if (constructor != null)
                {
                    il.Emit(OpCodes.Newobj, constructor);
                    returned = constructor.DeclaringType;
                }
                else
                {
                    il.Emit(method.IsVirtual && !method.IsStatic ? OpCodes.Callvirt : OpCodes.Call, method);
                    returned = method.ReturnType;
                }
                LocalBuilder result = il.DeclareLocal(typeof(object));
                if (returned == typeof(void)) il.Emit(OpCodes.Ldnull);
                else if (returned.IsValueType) il.Emit(OpCodes.Box, returned);
                il.Emit(OpCodes.Stloc, result);
                for (int i = 0; i < n; i++)
                {
                    if (locals[i] == null) continue;
                    il.Emit(OpCodes.Ldarg_1);
                    il.Emit(OpCodes.Ldc_I4, i);
                    il.Emit(OpCodes.Ldloc, locals[i]);
                    if (elements[i].IsValueType) il.Emit(OpCodes.Box, elements[i]);
                    il.Emit(OpCodes.Stelem_Ref);
                }
                il.Emit(OpCodes.Ldloc, result);
                il.Emit(OpCodes.Ret);
                return FastPath.Compiled(new CompiledCall((CallStub)dm.CreateDelegate(typeof(CallStub)), elements, nullableOf));
            }
        }

        private static void LoadArgument(ILGenerator il, int i, MethodInfo take)
        {
            il.Emit(OpCodes.Ldarg_1);
            il.Emit(OpCodes.Ldc_I4, i);
            il.Emit(OpCodes.Ldelem_Ref);
            il.Emit(OpCodes.Call, take);
        }

        // A null argument gives the parameter type's default, as
        // MethodBase.Invoke passes it.
        private static T Take<T>(object value)
        {
            return value == null ? default(T) : (T)value;
        }

        // True when the compiled code takes exactly these arguments as
        // MethodBase.Invoke would: one per parameter, each null or already of
        // the parameter's type (a Nullable<T> parameter takes a boxed T).
        public bool Accepts(object[] args)
        {
            if (args.Length != m_elements.Length) return false;
            for (int i = 0; i < args.Length; i++)
            {
                object a = args[i];
                if (a == null) continue;
                Type e = m_elements[i];
                if (m_isValueType[i])
                {
                    Type t = a.GetType();
                    if (!ReferenceEquals(t, e) && !ReferenceEquals(t, m_nullableOf[i])) return false;
                }
                else if (!ReferenceEquals(a.GetType(), e) && !e.IsInstanceOfType(a))
                {
                    return false;
                }
            }
            return true;
        }

        public object Invoke(object target, object[] args)
        {
            try
            {
                return m_stub(target, args);
            }
            catch (Exception e)
            {
                throw new TargetInvocationException(e);
            }
        }
    }
}
