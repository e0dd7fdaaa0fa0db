using System;
using System.Collections.Generic;

namespace DotNetFrameworkInvokerNS
{
    public class CCSArgumentList : ICSArgumentList
    {
        private readonly List<ICSValue> m_lstValue = new List<ICSValue>();

        public CCSArgumentList() { }

        // Empties the list; it stays usable.
        public override void Release() { m_lstValue.Clear(); }

        public override void AddArgument(ICSValue pValue) { m_lstValue.Add(pValue); }

        public override ICSValue GetArgument(uint iIndex)
        {
            return iIndex < (uint)m_lstValue.Count ? m_lstValue[(int)iIndex] : null;
        }

        public override uint GetCount() { return (uint)m_lstValue.Count; }

        public override void AddArray(object[] arrObj)
        {
            if (arrObj == null) return;
            foreach (object element in arrObj)
            {
                CCSValue value = new CCSValue();
                value.SetValue(element);
                m_lstValue.Add(value);
            }
        }

        // Never null; a null entry leaves null at its index.
        public override object[] ToArray()
        {
            object[] result = new object[m_lstValue.Count];
            for (int i = 0; i < result.Length; i++)
            {
                ICSValue entry = m_lstValue[i];
                result[i] = entry == null ? null : entry.GetValue();
            }
            return result;
        }
    }
}
