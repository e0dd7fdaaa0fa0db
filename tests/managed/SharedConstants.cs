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
            lines.Append("ArgumentsRead.Size=").Append(Marshal.SizeOf(typeof(ArgumentsRead))).Append('\n');
            foreach (FieldInfo f in typeof(ArgumentsRead).GetFields(BindingFlags.Public | BindingFlags.Instance))
                lines.Append("ArgumentsRead.").Append(f.Name).Append('=').Append(Marshal.OffsetOf(typeof(ArgumentsRead), f.Name).ToInt64()).Append('\n');
            return lines.ToString();
        }

        // The invoker's entries, as "InvokerEntry.name=signature" lines: every
        // public static method of InvokerEntry, each of which the native
        // operation table must have a row for.
        public static string DescribeEntries()
        {
            StringBuilder lines = new StringBuilder();
            foreach (MethodInfo m in typeof(InvokerEntry).GetMethods(BindingFlags.Public | BindingFlags.Static |
                                                                     BindingFlags.DeclaredOnly))
                lines.Append("InvokerEntry.").Append(m.Name).Append('=').Append(Signature(m)).Append('\n');
            return lines.ToString();
        }

        // The internal calls, as "Namespace.Class::name=signature" lines (the
        // runtime's name of each): every method of the library that is
        // implemented by an internal call, in whatever class it is declared.
        public static string DescribeInternalCalls()
        {
            StringBuilder lines = new StringBuilder();
            foreach (Type t in typeof(InvokerEntry).Assembly.GetTypes())
            {
                foreach (MethodInfo m in t.GetMethods(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static |
                                                      BindingFlags.Instance | BindingFlags.DeclaredOnly))
                {
                    if ((m.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) == 0) continue;
                    lines.Append(t.FullName).Append("::").Append(m.Name).Append('=').Append(Signature(m)).Append('\n');
                }
            }
            return lines.ToString();
        }

        // "(parameter words)->result word", in the words the native test
        // gives the C++ types: what the two sides must agree on at the
        // crossing, the width and signedness of numbers, and pointers.
        private static string Signature(MethodInfo m)
        {
            StringBuilder s = new StringBuilder("(");
            ParameterInfo[] parameters = m.GetParameters();
            for (int i = 0; i < parameters.Length; i++)
            {
                if (i > 0) s.Append(',');
                s.Append(Word(parameters[i].ParameterType));
            }
            return s.Append(")->").Append(Word(m.ReturnType)).ToString();
        }

        private static string Word(Type t)
        {
            if (t == typeof(void)) return "void";
            if (t.IsByRef || t.IsPointer || t == typeof(IntPtr) || t == typeof(UIntPtr)) return "pointer";
            if (t.IsEnum) t = Enum.GetUnderlyingType(t);
            switch (Type.GetTypeCode(t))
            {
                case TypeCode.Boolean: return "bool";
                case TypeCode.Char: return "uint16";
                case TypeCode.SByte: return "int8";
                case TypeCode.Byte: return "uint8";
                case TypeCode.Int16: return "int16";
                case TypeCode.UInt16: return "uint16";
                case TypeCode.Int32: return "int32";
                case TypeCode.UInt32: return "uint32";
                case TypeCode.Int64: return "int64";
                case TypeCode.UInt64: return "uint64";
                case TypeCode.Single: return "float32";
                case TypeCode.Double: return "float64";
            }
            return t.IsValueType ? "struct " + t.Name : "object";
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
