// Stands behind an object handle: holds one .NET instance (or a static class
// itself) through its three member objects, and turns every exception of the
// work into a result code and the handle's error text.
using System;

namespace DotNetFrameworkInvokerNS
{
    // The operations the invoker enters are virtual: a call through the
    // vtable needs no check for a remote proxy, which a direct call on a
    // class like this one makes every time.
    public class CDotNetObjectReal : CProxyBase
    {
        private CProperty m_property;
        private CArrayProperty m_arrayProperty;
        private CMethod m_method;
        private string m_strAssemblyPath;
        private string m_strClassName;
        // Results the members had handed out when a result took the handle's
        // place (HandedOutMemory), freed when the handle is filled again or
        // ends: a call whose result lands on its own handle delivered them.
        private long[] m_retired;
        private IntPtr m_pValue;  // the instance as a host value (GetValue), until the next
        // The native cells its members use in turn: a method member's
        // (CMethod.Cells), then a property member's (CProperty.Cells); made with the
        // first members and freed with the proxy's end, so that the handle's
        // native entry can point to them for the proxy's whole life.
        private IntPtr m_memberCells;
        private const int MemberCells = CMethod.Cells + CProperty.Cells;

        public CDotNetObjectReal()
        {
            m_property = null;
            m_arrayProperty = null;
            m_method = null;
        }

        // The handle stands from now on for the instance, or, when it is
        // null, for the static class itself, whose members are then its
        // public static ones, called without an instance; and it reports the
        // assembly path and class name. One call per creation, and virtual
        // like the operations.
        public virtual void TakeCreated(object instance, Type staticClass, string assemblyPath, string className)
        {
            if (instance != null) Bind(instance, CMemberTable.For(instance.GetType()));
            else if (staticClass != null) Bind(null, CMemberTable.ForStatics(staticClass));
            m_strAssemblyPath = assemblyPath;
            m_strClassName = className;
            m_filled = false;
        }

        private void Bind(object instance, CMemberTable table)
        {
            // Members made for the same table take the new instance and keep
            // what they worked out for the table (their plans by name). New
            // ones are built before the old ones go, so that a failure leaves
            // the previous instance fully in place.
            if (m_method != null && m_method.Table == table)
            {
                try
                {
                    ReleaseMembers();
                }
                finally
                {
                    m_property.Rebind(instance);
                    m_method.Rebind(instance);
                    m_arrayProperty.Rebind(instance);
                }
                return;
            }
            if (m_memberCells == IntPtr.Zero) m_memberCells = NewMemberCells();
            CProperty property = new CProperty(instance, table, m_memberCells + CMethod.Cells * IntPtr.Size);
            CMethod method = new CMethod(instance, table, m_memberCells);
            CArrayProperty arrayProperty = new CArrayProperty(instance, table);
            try
            {
                ReleaseMembers();
            }
            finally
            {
                m_property = property;
                m_method = method;
                m_arrayProperty = arrayProperty;
            }
        }

        // pScratch: CallScratch.Size bytes of working room the caller lends
        // for the call, or zero.
        public virtual int InvokeMethod(IntPtr lpMethodName, IntPtr pInArgList, IntPtr ppOutArgList, IntPtr ppReturnValue, IntPtr pScratch)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_method != null) result = m_method.Invoke(lpMethodName, pInArgList, ppOutArgList, ppReturnValue, pScratch, null);
                if (result == CMethod.Raised) result = InvokeFailed(m_method.TakeRaised());
            }
            catch (Exception e) { result = InvokeFailed(e); }
            return result;
        }

        // The member that calls methods, for the registry's planned calls.
        internal CMethod Method { get { return m_method; } }

        // A call the native side decided on before the crossing, of the plan
        // at planIndex of method's (CMethod.PlannedAt): its answer as
        // CMethod.RunPlanned gives it, or the code of the failure and its
        // text; PlannedMiss, nothing run, when method is no longer this
        // proxy's member.
        internal virtual unsafe int InvokePlanned(CMethod method, int planIndex, IntPtr pBits, IntPtr ppOutArgList,
                                                 IntPtr ppReturnValue)
        {
            if (!ReferenceEquals(method, m_method) || method == null) return CrossingLayout.PlannedMiss;
            int result;
            try
            {
                ClearErrorText();
                result = method.RunPlanned(planIndex, (long*)pBits, ppOutArgList, ppReturnValue);
                if (result == CMethod.Raised) result = InvokeFailed(method.TakeRaised());
            }
            catch (Exception e) { result = InvokeFailed(e); }
            return result;
        }

        // The results of a planned call whose code replaced this proxy on
        // its handle or destroyed the handle, handed back here by the member
        // the call ran on, as the managed way hands them back.
        internal virtual unsafe int FinishPlanned(CMethod method, int planIndex, IntPtr pBits, IntPtr ppOutArgList,
                                                 IntPtr ppReturnValue)
        {
            int result;
            try { result = method.HandBackPlanned(planIndex, (long*)pBits, ppOutArgList, ppReturnValue); }
            catch (Exception e) { result = InvokeFailed(e); }
            return result;
        }

        // The results of a planned call could not be renewed: the call fails
        // with the reason, as it fails the managed way.
        internal virtual int PlannedResultsFailed()
        {
            return InvokeFailed(QelValue.LastFault());
        }

        // The same call with handles: argProxies[i], where not null, stands
        // for entry i of the list (argKeys[i] names it in texts), and
        // resultProxy, where not null, receives the result. The entry holds
        // those handles and has put resultProxy into this proxy's domain.
        public virtual int InvokeMethodWithHandles(IntPtr lpMethodName, IntPtr pInArgList, IntPtr ppOutArgList, IntPtr ppReturnValue,
                                                   IntPtr pScratch, CDotNetObjectReal[] argProxies, ulong[] argKeys,
                                                   CDotNetObjectReal resultProxy)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_method == null) return result;
                HandleCall handles = HandleCall.Of(argProxies, argKeys, resultProxy);
                // The result's handle may be this one, whose members then change.
                CMethod method = m_method;
                result = handles != null && handles.HasArguments
                    ? method.InvokeWithHandleArguments(lpMethodName, pInArgList, ppOutArgList, ppReturnValue, handles)
                    : method.Invoke(lpMethodName, pInArgList, ppOutArgList, ppReturnValue, pScratch, handles);
                if (result == CMethod.Raised) result = InvokeFailed(method.TakeRaised());
                else if (handles != null && (result == (int)EnumDotNetErrorCode.DotNetSuccess
                                             || result == (int)EnumDotNetErrorCode.DotNetReturnValueFailed))
                {
                    handles.Deliver();
                    // The result is on its handle: that it has no host form is no failure.
                    if (resultProxy != null) result = (int)EnumDotNetErrorCode.DotNetSuccess;
                }
            }
            catch (Exception e) { result = InvokeFailed(e); }
            return result;
        }

        // pRead: what the native side read of the value (a ScalarSlot), zero
        // when the host's code threw.
        public virtual unsafe int SetProperty(IntPtr lpPropertyName, IntPtr pValue, IntPtr pRead)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_property != null) result = m_property.SetProperty(lpPropertyName, pValue, (ScalarSlot*)pRead);
            }
            catch (Exception e) { result = PropertyFailed(e); }
            return result;
        }

        public virtual int GetProperty(IntPtr lpPropertyName, IntPtr ppReturnValue)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_property != null) result = m_property.GetProperty(lpPropertyName, ppReturnValue);
            }
            catch (Exception e) { result = PropertyFailed(e); }
            return result;
        }

        // The member that reads and writes properties, for the registry's
        // planned gets.
        internal CProperty Property { get { return m_property; } }

        // A get the native side decided on before the crossing, of plan, one
        // of property's (CProperty.PlannedGetterAt): its answer as
        // CProperty.RunPlanned gives it, or the code of the failure and its
        // text, as GetProperty answers them; PlannedMiss, nothing run, when
        // property is no longer this proxy's member.
        internal virtual unsafe int GetPlanned(CProperty property, CProperty.GetterPlan plan, IntPtr pBits)
        {
            if (!ReferenceEquals(property, m_property) || property == null || plan == null) return CrossingLayout.PlannedMiss;
            int result;
            try
            {
                ClearErrorText();
                result = property.RunPlanned(plan, (long*)pBits);
            }
            catch (Exception e) { result = PropertyFailed(e); }
            return result;
        }

        // The rest of such a get when the native side cannot renew its value
        // (the handle's entry changed during the getter): as GetProperty
        // finishes it.
        internal virtual unsafe int DeliverPlanned(CProperty property, CProperty.GetterPlan plan, IntPtr pBits,
                                                   IntPtr ppReturnValue)
        {
            try { return property.Deliver(plan.Scalar, (long*)pBits, ppReturnValue); }
            catch (Exception e) { return PropertyFailed(e); }
        }

        // The value of a planned get could not be renewed: the get fails with
        // the reason, as it fails the managed way.
        internal virtual int PlannedValueFailed()
        {
            return PropertyFailed(QelValue.LastFault());
        }

        public virtual unsafe int SetOneDimensionalArrayProperty(IntPtr lpPropertyName, int nIndex, IntPtr pValue, IntPtr pRead)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_arrayProperty != null)
                    result = m_arrayProperty.SetOneDimensionalArrayProperty(lpPropertyName, nIndex, pValue, (ScalarSlot*)pRead);
            }
            catch (Exception e) { result = PropertyFailed(e); }
            return result;
        }

        public virtual int GetOneDimensionalArrayProperty(IntPtr lpPropertyName, int nIndex, IntPtr ppReturnValue)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_arrayProperty != null)
                    result = m_arrayProperty.GetOneDimensionalArrayProperty(lpPropertyName, nIndex, ppReturnValue);
            }
            catch (Exception e) { result = PropertyFailed(e); }
            return result;
        }

        public virtual unsafe int SetTwoDimensionalArrayProperty(IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr pValue,
                                                                 IntPtr pRead)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_arrayProperty != null)
                    result = m_arrayProperty.SetTwoDimensionalArrayProperty(lpPropertyName, nFirstIndex, nSecondIndex, pValue, (ScalarSlot*)pRead);
            }
            catch (Exception e) { result = PropertyFailed(e); }
            return result;
        }

        public virtual int GetTwoDimensionalArrayProperty(IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr ppReturnValue)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_arrayProperty != null)
                    result = m_arrayProperty.GetTwoDimensionalArrayProperty(lpPropertyName, nFirstIndex, nSecondIndex, ppReturnValue);
            }
            catch (Exception e) { result = PropertyFailed(e); }
            return result;
        }

        // Reads the property and puts its value, whatever its type, onto
        // resultProxy (in this proxy's domain, held by the entry).
        public virtual int GetPropertyToHandle(IntPtr lpPropertyName, CDotNetObjectReal resultProxy)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_property == null) return result;
                object value;
                result = m_property.GetPropertyObject(lpPropertyName, out value);
                if (result == (int)EnumDotNetErrorCode.DotNetSuccess) (InThisDomain(resultProxy) ?? resultProxy).TakeResult(value);
            }
            catch (Exception e) { result = PropertyFailed(e); }
            return result;
        }

        // Sets the property to the instance of valueProxy's handle (null when
        // it holds none); valueKey names that handle in texts.
        public virtual int SetPropertyFromHandle(IntPtr lpPropertyName, CDotNetObjectReal valueProxy, ulong valueKey)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_property == null) return result;
                HandleCall handles = HandleCall.Of(new[] { valueProxy }, new[] { valueKey }, null);
                result = m_property.SetPropertyObject(lpPropertyName, handles.Instance(0), valueKey);
            }
            catch (Exception e) { result = PropertyFailed(e); }
            return result;
        }

        // The instance as a host value, by the rules for results.
        public virtual int GetValue(IntPtr ppValue)
        {
            try
            {
                ClearErrorText();
                object instance = HeldInstance();
                if (instance == null) return (int)EnumDotNetErrorCode.DotNetNoInstance;
                IntPtr made = HostForm.Of(instance);
                if (made == IntPtr.Zero) return (int)EnumDotNetErrorCode.DotNetReturnValueFailed;
                IntPtr previous = m_pValue;
                m_pValue = made;
                if (previous != IntPtr.Zero) new QelValue(previous).Release();
                HostOut.Write(ppValue, made);
                return (int)EnumDotNetErrorCode.DotNetSuccess;
            }
            catch (Exception e)
            {
                HandleErrorText(e);
                return (int)EnumDotNetErrorCode.DotNetReturnValueFailed;
            }
        }

        // A proxy reached through a remoting proxy may live in this very
        // domain (a handle of the isolated domain named in a call there): it
        // is then used as itself, since a call through the remoting proxy
        // would copy what it passes. Its id is registered, in its own domain,
        // the first time it is asked for; the registration ends with it.
        private static readonly System.Collections.Generic.Dictionary<long, CDotNetObjectReal> s_byId =
            new System.Collections.Generic.Dictionary<long, CDotNetObjectReal>();
        private static long s_lastId;
        private long m_id;

        public virtual long LocalId()
        {
            lock (s_byId)
            {
                if (m_id == 0)
                {
                    m_id = ((long)AppDomain.CurrentDomain.Id << 40) | ++s_lastId;
                    s_byId.Add(m_id, this);
                }
                return m_id;
            }
        }

        // The proxy itself when it lives in this domain, else null.
        internal static CDotNetObjectReal InThisDomain(CDotNetObjectReal proxy)
        {
            if (!System.Runtime.Remoting.RemotingServices.IsTransparentProxy(proxy)) return proxy;
            long id = proxy.LocalId();
            CDotNetObjectReal local;
            lock (s_byId) return s_byId.TryGetValue(id, out local) ? local : null;
        }

        private void Unregister()
        {
            if (m_id == 0) return;
            lock (s_byId) s_byId.Remove(m_id);
        }

        // The instance the handle holds; null for none, or for a static class.
        public virtual object HeldInstance() { return m_method == null ? null : m_method.Instance; }
        public virtual string HeldClassName() { return m_strClassName; }

        // The handle holds value from now on, in place of what it held, and
        // reports the class and assembly of its runtime type; null leaves it
        // with no instance. What its members handed out stays readable until
        // the handle is filled again or ends.
        public virtual void TakeResult(object value)
        {
            if (value != null && m_method != null && m_filled)
            {
                // An object of the type held before (a builder that answers
                // itself, an enumerator's next item): the members take it, and
                // what they handed out stays theirs until their next result.
                object held = m_method.Instance;
                Type same = held == null ? null : held.GetType();
                if (ReferenceEquals(same, value.GetType()))
                {
                    m_property.Rebind(value);
                    m_method.Rebind(value);
                    m_arrayProperty.Rebind(value);
                    return;
                }
            }
            RetireResults();
            if (value == null)
            {
                try
                {
                    ReleaseMembers();
                }
                finally
                {
                    m_method = null;
                    m_property = null;
                    m_arrayProperty = null;
                }
                m_strAssemblyPath = null;
                m_strClassName = null;
                return;
            }
            Type type = value.GetType();
            Bind(value, CMemberTable.For(type));
            m_strAssemblyPath = LocationOf(type.Assembly);
            m_strClassName = type.FullName;
            m_filled = true;
        }

        // Filled by TakeResult: the names are its runtime type's, not the
        // host's spelling that a creation keeps.
        private bool m_filled;

        // A dynamic assembly has no file.
        private static string LocationOf(System.Reflection.Assembly assembly)
        {
            try { return assembly.Location; }
            catch (NotSupportedException) { return null; }
        }

        // Those retired when the handle was filled before go now: what this
        // fill retires was handed out since, so each handle keeps one set.
        private void RetireResults()
        {
            if (m_retired != null) FreeRetired();
            if (m_method == null && m_property == null && m_arrayProperty == null) return;
            System.Collections.Generic.List<long> retired = new System.Collections.Generic.List<long>();
            if (m_method != null) m_method.HandOver(retired);
            if (m_property != null) m_property.HandOver(retired);
            if (m_arrayProperty != null) m_arrayProperty.HandOver(retired);
            m_retired = retired.Count == 0 ? null : retired.ToArray();
        }

        private void FreeRetired()
        {
            long[] retired = m_retired;
            m_retired = null;
            HandedOutMemory.Free(retired);
        }

        public virtual void GetAssemblyPath(IntPtr ppAssemblyPath) { m_marshalContext.WriteOut(ppAssemblyPath, m_strAssemblyPath); }
        public virtual void GetClassName(IntPtr ppClassName) { m_marshalContext.WriteOut(ppClassName, m_strClassName); }

        private int InvokeFailed(Exception e)
        {
            HandleErrorText(e);
            return InvokeFailureCode(e);
        }

        // The code of a failed method call: what the called code raised decides,
        // seen one level inside the platform's invocation wrapper.
        private static int InvokeFailureCode(Exception e)
        {
            Exception inner = e.InnerException;
            if (inner == null) return (int)EnumDotNetErrorCode.DotNetInvokeFailed;
            if (inner is DivideByZeroException) return (int)EnumDotNetErrorCode.DotNetDivideByZero;
            if (inner is NullReferenceException) return (int)EnumDotNetErrorCode.DotNetNullReference;
            if (inner is IndexOutOfRangeException) return (int)EnumDotNetErrorCode.DotNetIndexOutOfRange;
            return (int)EnumDotNetErrorCode.DotNetInvokeFailed;
        }

        private int PropertyFailed(Exception e)
        {
            HandleErrorText(e);
            return (int)EnumDotNetErrorCode.DotNetPropertyFailed;
        }


        // Each member object lets go of its host values even when another's
        // release fails.
        private void ReleaseMembers()
        {
            try
            {
                if (m_method != null) m_method.Release();
            }
            finally
            {
                try
                {
                    if (m_property != null) m_property.Release();
                }
                finally
                {
                    if (m_arrayProperty != null) m_arrayProperty.Release();
                }
            }
        }

        private static unsafe IntPtr NewMemberCells()
        {
            IntPtr cells = System.Runtime.InteropServices.Marshal.AllocHGlobal(MemberCells * IntPtr.Size);
            for (int i = 0; i < MemberCells; i++) ((IntPtr*)cells)[i] = IntPtr.Zero;
            return cells;
        }

        // Once the members let go of them.
        private void FreeMemberCells()
        {
            IntPtr cells = m_memberCells;
            m_memberCells = IntPtr.Zero;
            if (cells != IntPtr.Zero) System.Runtime.InteropServices.Marshal.FreeHGlobal(cells);
        }

        protected override void HandOverHeld(System.Collections.Generic.List<long> handedOut)
        {
            Unregister();
            if (m_retired != null) handedOut.AddRange(m_retired);
            m_retired = null;
            HandedOutMemory.AddValue(handedOut, m_pValue);
            m_pValue = IntPtr.Zero;
            if (m_method != null) m_method.HandOver(handedOut);
            if (m_property != null) m_property.HandOver(handedOut);
            if (m_arrayProperty != null) m_arrayProperty.HandOver(handedOut);
            m_method = null;
            m_property = null;
            m_arrayProperty = null;
            FreeMemberCells();
        }

        protected override void ReleaseHeld()
        {
            Unregister();
            try
            {
                try
                {
                    ReleaseMembers();
                }
                finally
                {
                    IntPtr value = m_pValue;
                    m_pValue = IntPtr.Zero;
                    if (m_retired != null) FreeRetired();
                    if (value != IntPtr.Zero) new QelValue(value).Release();
                }
            }
            finally
            {
                m_method = null;
                m_property = null;
                m_arrayProperty = null;
                FreeMemberCells();
            }
        }
    }
}
