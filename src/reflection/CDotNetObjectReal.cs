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
            CProperty property = new CProperty(instance, table);
            CMethod method = new CMethod(instance, table);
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
                if (m_method != null) result = m_method.Invoke(lpMethodName, pInArgList, ppOutArgList, ppReturnValue, pScratch);
                if (result == CMethod.Raised) result = InvokeFailed(m_method.TakeRaised());
            }
            catch (Exception e) { result = InvokeFailed(e); }
            return result;
        }

        public virtual int SetProperty(IntPtr lpPropertyName, IntPtr pValue)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_property != null) result = m_property.SetProperty(lpPropertyName, pValue);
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

        public virtual int SetOneDimensionalArrayProperty(IntPtr lpPropertyName, int nIndex, IntPtr pValue)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_arrayProperty != null)
                    result = m_arrayProperty.SetOneDimensionalArrayProperty(lpPropertyName, nIndex, pValue);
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

        public virtual int SetTwoDimensionalArrayProperty(IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr pValue)
        {
            int result = (int)EnumDotNetErrorCode.DotNetNoInstance;
            try
            {
                ClearErrorText();
                if (m_arrayProperty != null)
                    result = m_arrayProperty.SetTwoDimensionalArrayProperty(lpPropertyName, nFirstIndex, nSecondIndex, pValue);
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

        protected override void HandOverHeld(System.Collections.Generic.List<long> handedOut)
        {
            if (m_method != null) m_method.HandOver(handedOut);
            if (m_property != null) m_property.HandOver(handedOut);
            if (m_arrayProperty != null) m_arrayProperty.HandOver(handedOut);
            m_method = null;
            m_property = null;
            m_arrayProperty = null;
        }

        protected override void ReleaseHeld()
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
        }
    }
}
