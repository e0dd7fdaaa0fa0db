// The public members of one type, read once per type rather than once per
// instance, and the overload each look-up found, so that a repeated call with
// the same name and argument types skips the matching.
//
// The choice depends only on the candidates' parameter types and default
// markers and on the runtime type of each argument (for a null, the host type
// it names, if any), so a
// remembered choice is the one the look-up would make again. What the chosen
// candidate does with the values (coercion, defaults) still runs every time.
using System;
using System.Collections.Generic;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    internal enum MatchKind { None = 0, Exact = 1, Loose = 2, FirstOfName = 3 }

    internal struct MemberChoice
    {
        public readonly int Index;
        public readonly MatchKind Kind;

        public MemberChoice(int index, MatchKind kind) { Index = index; Kind = kind; }

        public static readonly MemberChoice NotFound = new MemberChoice(-1, MatchKind.None);
    }

    // The type that stands for an argument in the keys of remembered choices
    // and plans: its runtime type; for a null, null, or where the null names
    // a host type T, NullOf<T>, since such nulls choose by their type.
    internal static class ArgumentKeys
    {
        private sealed class NullOf<T> { }

        private static readonly TypeCache<Type> s_markers =
            new TypeCache<Type>(t => typeof(NullOf<>).MakeGenericType(t));

        public static Type Of(object[] arguments, Type[] nullTypes, int i)
        {
            object a = arguments[i];
            if (a != null) return a.GetType();
            return NullKey(nullTypes, i);
        }

        public static Type NullKey(Type[] nullTypes, int i)
        {
            Type named = nullTypes != null && i < nullTypes.Length ? nullTypes[i] : null;
            return named == null ? null : s_markers.Of(named);
        }
    }

    // What a member object reads of the property a name leads to (made by
    // make from the table and the property, null when there is none), kept
    // while the host names it the same way; for another name, what the
    // table's objects found for it (shared), made and kept there when none
    // did.
    internal struct PropertyMemo<T> where T : class
    {
        private string m_name;
        private T m_value;

        public T Find(CMemberTable table, PlansByName<T> shared, IntPtr hostName, Func<CMemberTable, PropertyInfo, T> make)
        {
            if (m_name != null && HostText.Equals(hostName, m_name)) return m_value;
            return FindElsewhere(table, shared, hostName, make);
        }

        // What the name found last led to, or null.
        public T Last { get { return m_value; } }

        private T FindElsewhere(CMemberTable table, PlansByName<T> shared, IntPtr hostName,
                                Func<CMemberTable, PropertyInfo, T> make)
        {
            string name;
            T value = shared.Find(hostName, out name);
            if (value == null)
            {
                name = HostText.FromPointer(hostName);
                value = make(table, table.FindProperty(name));
                shared.Keep(name, value);
            }
            m_value = value;
            m_name = name;
            return value;
        }
    }

    internal sealed class CMemberTable
    {
        // Each cache of choices is emptied when it grows past this, so that a
        // host calling with ever new argument shapes cannot grow it for good.
        private const int MaxChoices = 512;

        // One table per type, found without a lock: every creation and every
        // new handle looks its type up here. Two threads that meet a new type
        // at once may each make a table; one of them is kept.
        private static readonly TypeCache<CMemberTable> s_tables = new TypeCache<CMemberTable>(
            type => new CMemberTable(type, BindingFlags.Public | BindingFlags.Instance | BindingFlags.Static));
        private static readonly TypeCache<CMemberTable> s_staticTables = new TypeCache<CMemberTable>(
            type => new CMemberTable(type, BindingFlags.Public | BindingFlags.Static));

        // What the table's objects found by name, for the next object.
        internal readonly PlansByName<MethodPlan> MethodPlans = new PlansByName<MethodPlan>();
        internal readonly PlansByName<CProperty.GetterPlan> GetterPlans = new PlansByName<CProperty.GetterPlan>();
        internal readonly PlansByName<CProperty.SetterPlan> SetterPlans = new PlansByName<CProperty.SetterPlan>();
        internal readonly PlansByName<CArrayProperty.AccessorCheck> ElementGetterChecks =
            new PlansByName<CArrayProperty.AccessorCheck>();
        internal readonly PlansByName<CArrayProperty.AccessorCheck> ElementSetterChecks =
            new PlansByName<CArrayProperty.AccessorCheck>();

        private readonly Type m_type;
        // The members held: an instance's public instance and static ones, or
        // for a class itself its public static ones alone (it has no instance
        // for what it inherits from Object).
        private readonly BindingFlags m_members;
        private readonly object m_lock = new object();

        private volatile MethodInfo[] m_methods;
        private ParameterInfo[][] m_methodParameters;
        private Dictionary<string, int[]> m_methodsByName;
        private Dictionary<CallKey, MemberChoice> m_methodChoices;

        private volatile ConstructorInfo[] m_constructors;
        private ParameterInfo[][] m_constructorParameters;
        private Dictionary<CallKey, MemberChoice> m_constructorChoices;

        private volatile PropertyInfo[] m_properties;
        private Dictionary<string, PropertyInfo> m_propertiesByName;

        private CMemberTable(Type type, BindingFlags members)
        {
            m_type = type;
            m_members = members;
        }

        // The members an instance of the type reaches: its public instance
        // and static ones.
        public static CMemberTable For(Type type) { return s_tables.Of(type); }

        // The members the class itself reaches, without an instance.
        public static CMemberTable ForStatics(Type type) { return s_staticTables.Of(type); }

        // ---- Methods ---------------------------------------------------------

        public MethodInfo[] Methods
        {
            get { EnsureMethods(); return m_methods; }
        }

        public ParameterInfo[] MethodParameters(int index)
        {
            EnsureMethods();
            return m_methodParameters[index];
        }

        // Compiled invocation of a method, made on first use; null when the
        // method has to go through MethodBase.Invoke.
        public CompiledCall MethodCall(int index)
        {
            EnsureMethods();
            return (m_compiled[index] ?? Keep(m_compiled, index, CompiledCall.For(m_methods[index], m_methodParameters[index]))) as CompiledCall;
        }

        // Keeps what was made on first use in cache[index]; s_notCompilable
        // stands for null, so that nothing is made twice.
        private static object Keep(object[] cache, int index, object made)
        {
            object known = made ?? s_notCompilable;
            cache[index] = known;
            return known;
        }

        // Compiled invocation with numeric scalar arguments, made on first
        // use; null when a parameter takes anything else.
        public ScalarCall MethodScalarCall(int index)
        {
            EnsureMethods();
            return (m_scalarCalls[index] ?? Keep(m_scalarCalls, index, ScalarCall.ForMethod(m_methods[index], m_methodParameters[index]))) as ScalarCall;
        }

        // Read once: each read of MethodInfo.ReturnType asks the runtime.
        public Type MethodReturnType(int index)
        {
            EnsureMethods();
            return m_returnTypes[index];
        }

        // The same for a loose match with arguments of these .NET types.
        public ScalarCall MethodScalarCall(int index, Type[] arguments)
        {
            EnsureMethods();
            string key = CoercedKey(index, arguments);
            Dictionary<string, object> known = m_coercedCalls;
            object call;
            if (!known.TryGetValue(key, out call))
            {
                call = (object)ScalarCall.ForCoerced(m_methods[index], m_methodParameters[index], arguments) ?? s_notCompilable;
                lock (m_lock)
                {
                    Dictionary<string, object> copy = new Dictionary<string, object>(m_coercedCalls);
                    if (copy.Count >= MaxChoices) copy.Clear();
                    copy[key] = call;
                    m_coercedCalls = copy;
                }
            }
            return call as ScalarCall;
        }

        private static string CoercedKey(int index, Type[] arguments)
        {
            System.Text.StringBuilder key = new System.Text.StringBuilder();
            key.Append(index);
            foreach (Type t in arguments) key.Append(';').Append(t.FullName);
            return key.ToString();
        }

        private volatile Dictionary<string, object> m_coercedCalls = new Dictionary<string, object>();
        private object[] m_scalarCalls;
        private Type[] m_returnTypes;

        // Compiled construction through a constructor, made on first use.
        public CompiledCall ConstructorCall(int index)
        {
            EnsureConstructors();
            return (m_compiledConstructors[index] ??
                    Keep(m_compiledConstructors, index, CompiledCall.For(m_constructors[index], m_constructorParameters[index]))) as CompiledCall;
        }

        private object[] m_compiledConstructors;

        // Compiled construction on host bits (numeric scalars and texts by
        // value), made on first use; null when a parameter takes anything else.
        public ScalarCall ConstructorScalarCall(int index)
        {
            EnsureConstructors();
            return (m_scalarConstructors[index] ??
                    Keep(m_scalarConstructors, index, ScalarCall.ForConstructor(m_constructors[index], m_constructorParameters[index]))) as ScalarCall;
        }

        private object[] m_scalarConstructors;

        // Compiled code for a property's set or get accessor, made on first
        // use, once per table and not once per object: compiling one takes
        // the time of many calls. As a general invocation, or on host bits (a
        // number crossing as bits; null when the accessor has no such form).
        public CompiledCall AccessorCall(MethodInfo accessor) { return m_accessorCalls.Of(accessor); }

        public ScalarCall ScalarAccessorCall(MethodInfo accessor) { return m_scalarAccessorCalls.Of(accessor); }

        private readonly KeyedCache<MethodInfo, CompiledCall> m_accessorCalls =
            new KeyedCache<MethodInfo, CompiledCall>(a => CompiledCall.For(a, a.GetParameters()));
        private readonly KeyedCache<MethodInfo, ScalarCall> m_scalarAccessorCalls =
            new KeyedCache<MethodInfo, ScalarCall>(a => ScalarCall.For(a, a.GetParameters()));

        private static readonly object s_notCompilable = new object();
        private object[] m_compiled;

        private void EnsureMethods()
        {
            if (m_methods != null) return;
            lock (m_lock)
            {
                if (m_methods != null) return;
                MethodInfo[] methods = m_type.GetMethods(m_members);
                ParameterInfo[][] parameters = new ParameterInfo[methods.Length][];
                Dictionary<string, List<int>> byName = new Dictionary<string, List<int>>(StringComparer.OrdinalIgnoreCase);
                for (int i = 0; i < methods.Length; i++)
                {
                    parameters[i] = methods[i].GetParameters();
                    List<int> list;
                    if (!byName.TryGetValue(methods[i].Name, out list))
                    {
                        list = new List<int>();
                        byName.Add(methods[i].Name, list);
                    }
                    list.Add(i);
                }
                Dictionary<string, int[]> index = new Dictionary<string, int[]>(StringComparer.OrdinalIgnoreCase);
                foreach (KeyValuePair<string, List<int>> entry in byName) index.Add(entry.Key, entry.Value.ToArray());
                m_methodParameters = parameters;
                m_methodsByName = index;
                m_methodChoices = new Dictionary<CallKey, MemberChoice>();
                m_compiled = new object[methods.Length];
                m_scalarCalls = new object[methods.Length];
                Type[] returnTypes = new Type[methods.Length];
                for (int i = 0; i < methods.Length; i++) returnTypes[i] = methods[i].ReturnType;
                m_returnTypes = returnTypes;
                m_methods = methods;
            }
        }

        // The overload for a call: the first exact match among the methods of
        // that name (ignoring case) in the platform's order, else the first
        // loose match, else the first widened match unless the first method
        // of that name takes the arguments as they are, else that method.
        public MemberChoice ChooseMethod(string name, object[] arguments)
        {
            return ChooseMethod(name, arguments, null);
        }

        // nullTypes: the .NET types the null arguments name (TypedNulls.Types),
        // or null when none names one.
        public MemberChoice ChooseMethod(string name, object[] arguments, Type[] nullTypes)
        {
            return ChooseMethod(name, arguments, nullTypes, null);
        }

        // fromHandle: per argument, whether an object handle's instance stands
        // for it (CArgumentHelper.HandleFits); null for none. Such choices are
        // made afresh each time, not remembered.
        public MemberChoice ChooseMethod(string name, object[] arguments, Type[] nullTypes, bool[] fromHandle)
        {
            EnsureMethods();
            if (fromHandle != null)
            {
                int[] named;
                if (!m_methodsByName.TryGetValue(name, out named)) return MemberChoice.NotFound;
                MemberChoice chosen = Choose(named, m_methodParameters, arguments, nullTypes, new[] { named[0] }, fromHandle);
                return chosen.Kind == MatchKind.None ? new MemberChoice(named[0], MatchKind.FirstOfName) : chosen;
            }
            CallKey key = new CallKey(name, arguments, nullTypes);
            lock (m_lock)
            {
                MemberChoice known;
                if (m_methodChoices.TryGetValue(key, out known)) return known;
            }

            MemberChoice choice = MemberChoice.NotFound;
            int[] candidates;
            if (m_methodsByName.TryGetValue(name, out candidates))
            {
                choice = Choose(candidates, m_methodParameters, arguments, nullTypes, new[] { candidates[0] });
                if (choice.Kind == MatchKind.None) choice = new MemberChoice(candidates[0], MatchKind.FirstOfName);
            }
            Remember(m_methodChoices, key, choice);
            return choice;
        }

        // ---- Constructors ----------------------------------------------------

        public ConstructorInfo[] Constructors
        {
            get { EnsureConstructors(); return m_constructors; }
        }

        public ParameterInfo[] ConstructorParameters(int index)
        {
            EnsureConstructors();
            return m_constructorParameters[index];
        }

        private void EnsureConstructors()
        {
            if (m_constructors != null) return;
            lock (m_lock)
            {
                if (m_constructors != null) return;
                ConstructorInfo[] constructors = m_type.GetConstructors();
                ParameterInfo[][] parameters = new ParameterInfo[constructors.Length][];
                for (int i = 0; i < constructors.Length; i++) parameters[i] = constructors[i].GetParameters();
                m_constructorParameters = parameters;
                m_constructorChoices = new Dictionary<CallKey, MemberChoice>();
                m_compiledConstructors = new object[constructors.Length];
                m_scalarConstructors = new object[constructors.Length];
                m_constructors = constructors;
            }
        }

        // The first constructor that fits exactly, else the first that fits
        // loosely; NotFound when none does.
        // fromHandle: as for ChooseMethod.
        public MemberChoice ChooseConstructor(object[] arguments, Type[] nullTypes, bool[] fromHandle = null)
        {
            EnsureConstructors();
            if (fromHandle != null)
            {
                int[] every = new int[m_constructors.Length];
                for (int i = 0; i < every.Length; i++) every[i] = i;
                return Choose(every, m_constructorParameters, arguments, nullTypes, every, fromHandle);
            }
            LastChoice last = m_lastConstructorChoice;
            if (last != null && last.Key.HasTypesOf(arguments, nullTypes)) return last.Choice;
            CallKey key = new CallKey(string.Empty, arguments, nullTypes);
            MemberChoice choice;
            bool known;
            lock (m_lock) known = m_constructorChoices.TryGetValue(key, out choice);
            if (!known)
            {
                int[] all = new int[m_constructors.Length];
                for (int i = 0; i < all.Length; i++) all[i] = i;
                choice = Choose(all, m_constructorParameters, arguments, nullTypes, all);
                Remember(m_constructorChoices, key, choice);
            }
            m_lastConstructorChoice = new LastChoice(key, choice);
            return choice;
        }

        // The constructor chosen last, with the argument types it was chosen
        // for, read without the lock: a type's objects are mostly made with
        // the same argument types in a row, and a choice depends on nothing
        // else (as the map of choices assumes too).
        private volatile LastChoice m_lastConstructorChoice;

        private sealed class LastChoice
        {
            public readonly CallKey Key;
            public readonly MemberChoice Choice;

            public LastChoice(CallKey key, MemberChoice choice)
            {
                Key = key;
                Choice = choice;
            }
        }

        // fallback: the candidates the platform's own call, which follows
        // when no pass here chooses one, would take the arguments as they are
        // by (the first of the name for a method, any for a constructor).
        // Nulls that name a type take all passes by their type first, then
        // all passes again where they may also stand for any null, and only
        // then fit any parameter.
        private static MemberChoice Choose(int[] candidates, ParameterInfo[][] parameters, object[] arguments,
                                           Type[] nullTypes, int[] fallback, bool[] fromHandle = null)
        {
            CArgumentHelper.NullFit fit = nullTypes == null ? CArgumentHelper.NullFit.Any : CArgumentHelper.NullFit.ByType;
            for (; ; fit++)
            {
                MemberChoice choice = Choose(candidates, parameters, arguments, nullTypes, fit, fallback, fromHandle);
                if (choice.Kind != MatchKind.None || fit == CArgumentHelper.NullFit.Any) return choice;
            }
        }

        private static MemberChoice Choose(int[] candidates, ParameterInfo[][] parameters, object[] arguments,
                                           Type[] nullTypes, CArgumentHelper.NullFit fit, int[] fallback, bool[] fromHandle)
        {
            foreach (int i in candidates)
            {
                if (CArgumentHelper.ArgumentsMatch(parameters[i], arguments, nullTypes, fit, true, false, fromHandle))
                    return new MemberChoice(i, MatchKind.Exact);
            }
            foreach (int i in candidates)
            {
                if (CArgumentHelper.ArgumentsMatch(parameters[i], arguments, nullTypes, fit, false, false, fromHandle))
                    return new MemberChoice(i, MatchKind.Loose);
            }
            // The widened pass (enumerations from host integers and names;
            // SByte, Guid and TimeSpan) is taken only where nothing took the
            // arguments before: neither pass above, nor the platform's own
            // fallback call with the arguments as they are, through another
            // member than the one the pass chose (through that one, the
            // pass's coercion gives what the platform's binding would).
            foreach (int i in candidates)
            {
                if (!CArgumentHelper.ArgumentsMatch(parameters[i], arguments, nullTypes, fit, false, true, fromHandle)) continue;
                foreach (int other in fallback)
                {
                    if (other != i && CArgumentHelper.BindsAsGiven(parameters[other], arguments))
                        return MemberChoice.NotFound;
                }
                return new MemberChoice(i, MatchKind.Loose);
            }
            return MemberChoice.NotFound;
        }

        private void Remember(Dictionary<CallKey, MemberChoice> choices, CallKey key, MemberChoice choice)
        {
            lock (m_lock)
            {
                if (choices.Count >= MaxChoices) choices.Clear();
                choices[key] = choice;
            }
        }

        // ---- Properties ------------------------------------------------------

        public PropertyInfo[] Properties
        {
            get { EnsureProperties(); return m_properties; }
        }

        // The first property of that name, ignoring case, in the platform's order.
        public PropertyInfo FindProperty(string name)
        {
            EnsureProperties();
            PropertyInfo found;
            return name != null && m_propertiesByName.TryGetValue(name, out found) ? found : null;
        }

        private void EnsureProperties()
        {
            if (m_properties != null) return;
            lock (m_lock)
            {
                if (m_properties != null) return;
                PropertyInfo[] properties = m_type.GetProperties(m_members);
                Dictionary<string, PropertyInfo> byName = new Dictionary<string, PropertyInfo>(StringComparer.OrdinalIgnoreCase);
                foreach (PropertyInfo p in properties)
                {
                    if (!byName.ContainsKey(p.Name)) byName.Add(p.Name, p);
                }
                m_propertiesByName = byName;
                m_properties = properties;
            }
        }

        // Name (ignoring case) and the key type of each argument
        // (ArgumentKeys: the runtime type; for a null, what type it names).
        private struct CallKey : IEquatable<CallKey>
        {
            private readonly string m_name;
            private readonly Type[] m_types;
            private readonly int m_hash;

            public CallKey(string name, object[] arguments, Type[] nullTypes)
            {
                m_name = name ?? string.Empty;
                int count = arguments == null ? 0 : arguments.Length;
                m_types = new Type[count];
                int hash = StringComparer.OrdinalIgnoreCase.GetHashCode(m_name) ^ count;
                for (int i = 0; i < count; i++)
                {
                    Type t = ArgumentKeys.Of(arguments, nullTypes, i);
                    m_types[i] = t;
                    hash = hash * 31 + (t == null ? 17 : t.GetHashCode());
                }
                m_hash = hash;
            }

            public bool Equals(CallKey other)
            {
                if (m_hash != other.m_hash || m_types.Length != other.m_types.Length) return false;
                if (!string.Equals(m_name, other.m_name, StringComparison.OrdinalIgnoreCase)) return false;
                for (int i = 0; i < m_types.Length; i++)
                {
                    if (m_types[i] != other.m_types[i]) return false;
                }
                return true;
            }

            // Whether the arguments have the runtime types the key was made of,
            // without making a key of them.
            public bool HasTypesOf(object[] arguments, Type[] nullTypes)
            {
                if ((arguments == null ? 0 : arguments.Length) != m_types.Length) return false;
                for (int i = 0; i < m_types.Length; i++)
                {
                    object a = arguments[i];
                    if (!ReferenceEquals(a == null ? ArgumentKeys.NullKey(nullTypes, i) : a.GetType(), m_types[i])) return false;
                }
                return true;
            }

            public override bool Equals(object obj) { return obj is CallKey && Equals((CallKey)obj); }
            public override int GetHashCode() { return m_hash; }
        }
    }
}
