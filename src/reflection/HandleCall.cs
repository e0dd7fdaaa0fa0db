// What a call takes from object handles besides its own: the instances that
// stand for some of its arguments, and the handles that receive the result
// and the new values of by-reference parameters at those positions. Made in
// the domain of the proxy that runs the call, so an instance of a handle in
// the other domain has crossed here by the runtime's rules: by reference
// when its class is a MarshalByRefObject, as a copy when it is serializable.
using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.Remoting;

namespace DotNetFrameworkInvokerNS
{
    // A handle argument or result handle that cannot be used: its text is
    // the error text the host reads.
    [Serializable]
    public sealed class HandleArgumentException : Exception
    {
        public HandleArgumentException(string message) : base(message) { }

        private HandleArgumentException(System.Runtime.Serialization.SerializationInfo info,
                                        System.Runtime.Serialization.StreamingContext context)
            : base(info, context) { }
    }

    public sealed unsafe class HandleCall
    {
        // Per entry of the host's list (as far as handles were given): the
        // proxy of the handle standing for it, or null for a host value.
        private readonly CDotNetObjectReal[] m_entryProxies;
        private readonly ulong[] m_entryKeys;
        private readonly object[] m_entryInstances;
        private readonly CDotNetObjectReal m_resultProxy;

        // Per argument, once Arguments made them.
        private bool[] m_fromHandle;
        private CDotNetObjectReal[] m_argumentProxies;

        // What the call left for the handles, kept until Deliver.
        private bool m_ran;
        private object m_result;
        private object[] m_byRefValues;

        private static readonly CDotNetObjectReal[] s_noProxies = new CDotNetObjectReal[0];
        private static readonly ulong[] s_noKeys = new ulong[0];
        private static readonly object[] s_noInstances = new object[0];

        private HandleCall(CDotNetObjectReal[] entryProxies, ulong[] entryKeys, CDotNetObjectReal resultProxy)
        {
            m_entryProxies = entryProxies ?? s_noProxies;
            m_entryKeys = entryKeys ?? s_noKeys;
            m_resultProxy = resultProxy == null ? null : CDotNetObjectReal.InThisDomain(resultProxy) ?? resultProxy;
            m_entryInstances = m_entryProxies.Length == 0 ? s_noInstances : new object[m_entryProxies.Length];
            for (int i = 0; i < m_entryProxies.Length; i++)
            {
                if (m_entryProxies[i] != null) m_entryInstances[i] = InstanceOf(m_entryProxies[i], i, KeyAt(i));
            }
        }

        // Null when the call names no handle at all.
        internal static HandleCall Of(CDotNetObjectReal[] entryProxies, ulong[] entryKeys, CDotNetObjectReal resultProxy)
        {
            if (resultProxy == null && (entryProxies == null || entryProxies.Length == 0)) return null;
            return new HandleCall(entryProxies, entryKeys, resultProxy);
        }

        internal bool HasArguments { get { return m_entryProxies.Length > 0; } }

        // The instance of the handle standing for entry i; null for none.
        internal object Instance(int entry) { return m_entryInstances[entry]; }
        internal bool[] FromHandle { get { return m_fromHandle; } }

        private ulong KeyAt(int entry) { return entry < m_entryKeys.Length ? m_entryKeys[entry] : 0; }

        // The instance a handle holds, as this domain sees it.
        private static object InstanceOf(CDotNetObjectReal proxy, int entry, ulong key)
        {
            CDotNetObjectReal local = CDotNetObjectReal.InThisDomain(proxy);
            if (local != null) return local.HeldInstance();
            try
            {
                return proxy.HeldInstance();
            }
            catch (Exception e)
            {
                ThreadAborts.EndIfRequested();
                throw new HandleArgumentException(ArgumentName(entry, key) + " holds " + ClassOf(proxy)
                                                  + ", which cannot cross into the other domain: its class is neither a"
                                                  + " MarshalByRefObject nor serializable (" + e.Message + ")");
            }
        }

        private static string ClassOf(CDotNetObjectReal proxy)
        {
            try
            {
                string name = proxy.HeldClassName();
                return name == null ? "an instance" : "an instance of " + name;
            }
            catch (Exception)
            {
                ThreadAborts.EndIfRequested();
                return "an instance";
            }
        }

        public static string ArgumentName(int entry, ulong key)
        {
            return "Argument " + (entry + 1) + " (handle " + key + ")";
        }

        // The call's arguments: the host list's entries converted as for a
        // call without handles, with the instances of the handles in place of
        // the entries they stand for (those entries are not read). A null
        // entry that no handle stands for leaves no argument, as in a call
        // without handles. nulls: the host's typed nulls among them.
        internal unsafe object[] Arguments(IntPtr pInArgList, out TypedNulls nulls)
        {
            IntPtr[] entries = pInArgList == IntPtr.Zero ? new IntPtr[0] : new QelArgumentList(pInArgList).GetArguments();
            if (m_entryProxies.Length > entries.Length)
                throw new HandleArgumentException(ArgumentName(m_entryProxies.Length - 1, KeyAt(m_entryProxies.Length - 1))
                                                  + " lies beyond the argument list, which has " + entries.Length
                                                  + (entries.Length == 1 ? " entry" : " entries"));
            // Where each argument comes from: a handle, or the host's value.
            List<CDotNetObjectReal> proxies = new List<CDotNetObjectReal>(entries.Length);
            List<IntPtr> hostEntries = new List<IntPtr>(entries.Length);
            List<int> hostAt = new List<int>(entries.Length);
            for (int i = 0; i < entries.Length; i++)
            {
                CDotNetObjectReal proxy = i < m_entryProxies.Length ? m_entryProxies[i] : null;
                if (proxy == null && entries[i] == IntPtr.Zero) continue;
                if (proxy == null)
                {
                    hostEntries.Add(entries[i]);
                    hostAt.Add(proxies.Count);
                }
                proxies.Add(proxy);
            }
            object[] arguments = new object[proxies.Count];
            for (int i = 0, e = 0; i < entries.Length; i++)
            {
                CDotNetObjectReal proxy = i < m_entryProxies.Length ? m_entryProxies[i] : null;
                if (proxy != null) arguments[e++] = m_entryInstances[i];
                else if (entries[i] != IntPtr.Zero) e++;
            }
            TypedNulls hostNulls = null;
            if (hostEntries.Count > 0)
            {
                IntPtr[] host = hostEntries.ToArray();
                ScalarSlot* slots = stackalloc ScalarSlot[CCSArgumentListConverter.SlotRoom];
                object[] values;
                fixed (IntPtr* p = host)
                    values = CCSArgumentListConverter.ArgumentsFrom(p, host.Length, slots, CCSArgumentListConverter.SlotRoom, 0,
                                                                    null, out hostNulls);
                for (int k = 0; k < values.Length; k++) arguments[hostAt[k]] = values[k];
            }
            nulls = hostNulls == null ? null : hostNulls.MovedTo(hostAt.ToArray(), arguments.Length);
            m_argumentProxies = proxies.ToArray();
            m_fromHandle = new bool[arguments.Length];
            for (int i = 0; i < arguments.Length; i++) m_fromHandle[i] = m_argumentProxies[i] != null;
            return arguments;
        }

        // The call ran: its result, and the arguments as it left them (null
        // when it had no handle arguments) with the parameters they met.
        internal void Ran(object result, object[] arguments, ParameterInfo[] parameters)
        {
            m_ran = true;
            m_result = result;
            if (arguments == null || parameters == null || m_argumentProxies == null) return;
            for (int i = 0; i < m_argumentProxies.Length && i < arguments.Length && i < parameters.Length; i++)
            {
                if (m_argumentProxies[i] == null || !parameters[i].ParameterType.IsByRef) continue;
                if (m_byRefValues == null) m_byRefValues = new object[m_argumentProxies.Length];
                m_byRefValues[i] = arguments[i] ?? s_null;
            }
        }

        private static readonly object s_null = new object();

        // Puts what the call left onto the handles: the new values of
        // by-reference parameters at handle positions, then the result.
        internal void Deliver()
        {
            if (!m_ran) return;
            if (m_byRefValues != null)
            {
                for (int i = 0; i < m_byRefValues.Length; i++)
                {
                    object value = m_byRefValues[i];
                    if (value == null) continue;
                    Put(m_argumentProxies[i], ReferenceEquals(value, s_null) ? null : value);
                }
            }
            if (m_resultProxy == null) return;
            // Resolved into this domain already where it lives here.
            if (!RemotingServices.IsTransparentProxy(m_resultProxy)) m_resultProxy.TakeResult(m_result);
            else Put(m_resultProxy, m_result);
        }

        private static void Put(CDotNetObjectReal proxy, object value)
        {
            CDotNetObjectReal local = CDotNetObjectReal.InThisDomain(proxy);
            if (local != null)
            {
                local.TakeResult(value);
                return;
            }
            try
            {
                proxy.TakeResult(value);
            }
            catch (Exception e)
            {
                ThreadAborts.EndIfRequested();
                throw new HandleArgumentException("The new value, " + (value == null ? "null" : "an instance of " + value.GetType().FullName)
                                                  + ", cannot cross into the other domain's handle: its class is neither a"
                                                  + " MarshalByRefObject nor serializable (" + e.Message + ")");
            }
        }
    }
}
