// Reads and writes a public property of one instance by name, the whole value
// at once (a scalar, or a whole array in one host value). A value being set
// is coerced to the property's type when it fits only loosely; a value read
// goes to the host as a new host value that this object keeps until the next
// successful read.
using System;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public class CProperty
    {
        private object m_clsClass;
        private PropertyInfo[] m_allProperties;
        private IntPtr m_pQelValue;
        private CMemberTable m_table;

        public CProperty(object objClass)
        {
            m_clsClass = objClass;
            if (objClass != null)
            {
                m_table = CMemberTable.For(objClass.GetType());
                m_allProperties = m_table.Properties;
            }
            m_pQelValue = IntPtr.Zero;
        }

        public int SetProperty(IntPtr lpPropertyName, IntPtr pValue)
        {
            if (m_clsClass == null || m_allProperties == null) return (int)EnumDotNetErrorCode.DotNetNoInstance;
            // The value is converted before the property is looked up, so a
            // missing value is reported even for a name that does not exist.
            if (pValue == IntPtr.Zero) return (int)EnumDotNetErrorCode.DotNetPropertyFailed;
            object value = CSValueConverter.QelValueToDotNetValue(pValue);

            PropertyInfo property = FindPropertyInfo(lpPropertyName);
            if (property == null) return (int)EnumDotNetErrorCode.DotNetPropertyNotFound;
            MethodInfo setter = property.GetSetMethod();
            if (setter == null || !setter.IsPublic) return (int)EnumDotNetErrorCode.DotNetPropertyNotAccessible;

            if (value != null)
            {
                Type propertyType = property.PropertyType;
                object coerced = null;
                switch (CArgumentHelper.ObjectTypeIsEqualWithFuzzy(propertyType, value.GetType()))
                {
                    case 2: coerced = CArgumentHelper.ConvertToObjectFromObject(value, propertyType); break;
                    case 3: coerced = CArgumentHelper.ConvertToArrayObjectFromArrayObject(value, propertyType); break;
                }
                if (coerced != null) value = coerced;
            }

            CompiledCall compiled = FastPath.On ? m_table.SetterCall(property, setter) : null;
            if (compiled != null && compiled.Accepts(new object[] { value }))
                compiled.Invoke(m_clsClass, new object[] { value });
            else
                property.SetValue(m_clsClass, value, null);
            return (int)EnumDotNetErrorCode.DotNetSuccess;
        }

        public int GetProperty(IntPtr lpPropertyName, IntPtr ppReturnValue)
        {
            if (m_clsClass == null || m_allProperties == null) return (int)EnumDotNetErrorCode.DotNetNoInstance;
            PropertyInfo property = FindPropertyInfo(lpPropertyName);
            if (property == null) return (int)EnumDotNetErrorCode.DotNetPropertyNotFound;
            MethodInfo getter = property.GetGetMethod();
            if (getter == null || !getter.IsPublic) return (int)EnumDotNetErrorCode.DotNetPropertyNotAccessible;

            object value = property.GetValue(m_clsClass, null);

            IntPtr previous = m_pQelValue;
            m_pQelValue = IntPtr.Zero;
            if (previous != IntPtr.Zero) new QelValue(previous).Release();

            if (value != null)
            {
                // A value that is not null crosses by its runtime type alone.
                m_pQelValue = CSValueConverter.DotNetValueToQelValue(value);
            }
            else
            {
                CCSValue csValue = new CCSValue();
                csValue.SetCSType(property.PropertyType);
                m_pQelValue = CCSValue.ToQelValue(csValue);
            }
            HostOut.Write(ppReturnValue, m_pQelValue);
            return (int)EnumDotNetErrorCode.DotNetSuccess;
        }

        // Destroys the host value handed out last; safe to call again.
        public void Release()
        {
            IntPtr value = m_pQelValue;
            m_pQelValue = IntPtr.Zero;
            if (value != IntPtr.Zero) new QelValue(value).Release();
        }

        private PropertyMemo m_lastFound;

        private PropertyInfo FindPropertyInfo(IntPtr lpPropertyName)
        {
            return m_lastFound.Find(m_table, lpPropertyName);
        }
    }
}
