// Checks of the proxies' shape: each method returns "" when all its cases
// hold, else one line per failed case.
using System;
using System.Collections.Generic;
using System.Reflection;
using System.Reflection.Emit;
using System.Text;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    public static class ProxyChecks
    {
        // Every public operation of the object proxy (or of the base it shares
        // with the assembly proxy) that the invoker's entry points call is
        // virtual: the calls are found in the entry points' own code.
        public static string EnteredOperationsAreVirtual()
        {
            StringBuilder failures = new StringBuilder();
            List<MethodInfo> entered = ProxyOperationsCalledBy(typeof(InvokerEntry));
            foreach (MethodInfo m in entered)
            {
                if (!m.IsVirtual) failures.AppendLine(m.DeclaringType.Name + "." + m.Name + " is not virtual");
            }
            // The scan must see the working operations at all.
            foreach (string name in new[] { "InvokeMethod", "SetProperty", "GetProperty",
                                            "SetOneDimensionalArrayProperty", "GetOneDimensionalArrayProperty",
                                            "SetTwoDimensionalArrayProperty", "GetTwoDimensionalArrayProperty" })
            {
                if (!entered.Exists(m => m.Name == name)) failures.AppendLine(name + " was not found among the calls");
            }
            return failures.ToString();
        }

        // The distinct public instance methods declared by the object proxy or
        // one of its bases in the library that the type's methods call.
        private static List<MethodInfo> ProxyOperationsCalledBy(Type caller)
        {
            List<MethodInfo> found = new List<MethodInfo>();
            Assembly library = typeof(CDotNetObjectReal).Assembly;
            foreach (MethodInfo method in caller.GetMethods(BindingFlags.Public | BindingFlags.NonPublic |
                                                            BindingFlags.Static | BindingFlags.Instance |
                                                            BindingFlags.DeclaredOnly))
            {
                foreach (MethodBase target in CallTargets(method))
                {
                    MethodInfo m = target as MethodInfo;
                    if (m == null || m.IsStatic || !m.IsPublic || m.DeclaringType.Assembly != library) continue;
                    if (!m.DeclaringType.IsAssignableFrom(typeof(CDotNetObjectReal))) continue;
                    if (!found.Contains(m)) found.Add(m);
                }
            }
            return found;
        }

        private static readonly Dictionary<short, OpCode> s_opCodes = AllOpCodes();

        private static Dictionary<short, OpCode> AllOpCodes()
        {
            Dictionary<short, OpCode> codes = new Dictionary<short, OpCode>();
            foreach (FieldInfo f in typeof(OpCodes).GetFields(BindingFlags.Public | BindingFlags.Static))
            {
                OpCode code = (OpCode)f.GetValue(null);
                codes[code.Value] = code;
            }
            return codes;
        }

        // What the call and callvirt instructions of a method's body name.
        private static List<MethodBase> CallTargets(MethodInfo method)
        {
            List<MethodBase> targets = new List<MethodBase>();
            MethodBody body = method.GetMethodBody();
            if (body == null) return targets;
            byte[] il = body.GetILAsByteArray();
            int at = 0;
            while (at < il.Length)
            {
                short value = il[at] == 0xFE ? (short)(0xFE00 | il[at + 1]) : il[at];
                at += il[at] == 0xFE ? 2 : 1;
                OpCode code = s_opCodes[value];
                if (code == OpCodes.Call || code == OpCodes.Callvirt)
                    targets.Add(method.Module.ResolveMethod(BitConverter.ToInt32(il, at)));
                at += OperandBytes(code, il, at);
            }
            return targets;
        }

        private static int OperandBytes(OpCode code, byte[] il, int at)
        {
            switch (code.OperandType)
            {
                case OperandType.InlineNone: return 0;
                case OperandType.ShortInlineBrTarget:
                case OperandType.ShortInlineI:
                case OperandType.ShortInlineVar: return 1;
                case OperandType.InlineVar: return 2;
                case OperandType.InlineI8:
                case OperandType.InlineR: return 8;
                case OperandType.InlineSwitch: return 4 + 4 * BitConverter.ToInt32(il, at);
                default: return 4;
            }
        }
    }
}
