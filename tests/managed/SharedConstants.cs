// The managed side's values of everything it shares with native code, as
// "name=value" lines, for tests/host/shared_constants.cpp to compare with the
// native values. Read by reflection, so that a value added or changed on this
// side shows up without this file changing.
using System;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    public static class SharedConstants
    {
        public static string Describe()
        {
            StringBuilder lines = new StringBuilder();
            foreach (Type e in new[] { typeof(EnumDotNetErrorCode), typeof(EnumQelValueType), typeof(EnumArrayDimensional),
                                       typeof(ElemKind), typeof(HostShape), typeof(HeaderOp), typeof(SlotKind), typeof(SqlcaCarrierState) })
            {
                foreach (string name in Enum.GetNames(e))
                {
                    // The managed marker for "no bulk copy" never crosses.
                    if (e == typeof(ElemKind) && name == "None") continue;
                    lines.Append(e.Name).Append('.').Append(name).Append('=')
                         .Append(Convert.ToInt64(Enum.Parse(e, name))).Append('\n');
                }
            }
            // The host type table's rows: order, shape, and the bulk element
            // kind of the numeric families.
            for (int i = 0; i < HostTypes.Families.Length; i++)
            {
                HostFamilyRow family = HostTypes.Families[i];
                string row = "HostType." + family.Code.ToString().Substring("QelType_".Length);
                lines.Append(row).Append(".Position=").Append(i).Append('\n');
                lines.Append(row).Append(".Shape=").Append((int)family.Shape).Append('\n');
                if (family.Shape == HostShape.Number) lines.Append(row).Append(".Kind=").Append((int)family.Kind).Append('\n');
            }
            foreach (Type holder in new[] { typeof(NativeHost), typeof(CrossingLayout), typeof(CallScratch) })
                Constants(lines, holder);
            lines.Append("ScalarSlot.Size=").Append(Marshal.SizeOf(typeof(ScalarSlot))).Append('\n');
            foreach (FieldInfo f in typeof(ScalarSlot).GetFields(BindingFlags.Public | BindingFlags.Instance))
                lines.Append("ScalarSlot.").Append(f.Name).Append('=').Append(Marshal.OffsetOf(typeof(ScalarSlot), f.Name).ToInt64()).Append('\n');
            return lines.ToString();
        }

        // The holder's integer constants.
        private static void Constants(StringBuilder lines, Type holder)
        {
            foreach (FieldInfo f in holder.GetFields(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static))
            {
                if (!f.IsLiteral) continue;
                object value = f.GetRawConstantValue();
                if (!(value is int || value is long)) continue;
                lines.Append(holder.Name).Append('.').Append(f.Name).Append('=').Append(Convert.ToInt64(value)).Append('\n');
            }
        }
    }
}
