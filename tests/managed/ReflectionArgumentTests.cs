// Checks of the argument matching and coercion tables that are clearer at
// this level than through a host: each method returns "" when all its cases
// hold, else one line per failed case.
using System;
using System.Collections.Generic;
using System.Reflection;
using System.Reflection.Emit;
using System.Runtime.InteropServices;
using System.Text;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    public enum ReflectionTestEnum { A, B }

    public static class ReflectionArgumentTests
    {
        private sealed class Failures
        {
            private readonly StringBuilder m_text = new StringBuilder();
            public void Add(string what) { m_text.AppendLine(what); }
            public void Check(bool ok, string what) { if (!ok) Add(what); }
            public override string ToString() { return m_text.ToString(); }
        }

        private static string Show(object o)
        {
            if (o == null) return "null";
            if (o is Array)
            {
                Array a = (Array)o;
                StringBuilder sb = new StringBuilder(o.GetType().Name + "{");
                foreach (object e in a) sb.Append(e == null ? "null" : Convert.ToString(e, System.Globalization.CultureInfo.InvariantCulture)).Append(',');
                return sb.Append('}').ToString();
            }
            return o.GetType().Name + ":" + Convert.ToString(o, System.Globalization.CultureInfo.InvariantCulture);
        }

        // ---- The coercion's groups ----------------------------------------------

        // The scalar coercion's groups and the array coercion's element kinds
        // name the host type table's rows, in its order: each group's value is
        // one more than its row's index.
        public static string GroupsFollowTheHostTypeTable()
        {
            var f = new Failures();
            var lists = new[]
            {
                new { Enum = "NumberGroup", Count = HostTypes.NumberCount },
                new { Enum = "ElementKind", Count = HostTypes.ElementCount },
            };
            foreach (var list in lists)
            {
                Type e = typeof(CArgumentHelper).GetNestedType(list.Enum, BindingFlags.NonPublic);
                string[] names = Enum.GetNames(e);
                string[] rows = HostTypes.NamesOf(0, list.Count);
                f.Check(names.Length == rows.Length + 1, list.Enum + " has " + names.Length + " names for " + rows.Length + " rows");
                for (int i = 0; i < rows.Length && i + 1 < names.Length; i++)
                    f.Check(names[i + 1] == rows[i] && (int)Enum.Parse(e, names[i + 1]) == i + 1,
                            list.Enum + "." + names[i + 1] + " stands where the table has " + rows[i]);
            }
            return f.ToString();
        }

        // ---- Scalar coercion ---------------------------------------------------

        public static string ScalarCoercion()
        {
            Failures f = new Failures();
            Type i16Ref = Type.GetType("System.Int16&");
            Type f32NullRef = Type.GetType("System.Nullable`1[System.Single]&");
            object[][] cases =
            {
                // value, target, expected (null expected means null result)
                new object[] { (short)5, typeof(double), 5.0 },
                new object[] { 40000.0, typeof(short), (short)32767 },
                new object[] { -40000.0, typeof(short), (short)-32768 },
                new object[] { 2.5, typeof(short), (short)2 },
                new object[] { 3.5, typeof(short), (short)4 },
                new object[] { 32767.5, typeof(short), (short)32767 },
                new object[] { -32768.5, typeof(short), (short)-32768 },
                new object[] { 70000.0, typeof(ushort), (ushort)65535 },
                new object[] { -5L, typeof(uint), 0u },
                new object[] { 5000000000L, typeof(uint), 4294967295u },
                new object[] { 3000000000.0, typeof(int), int.MaxValue },
                new object[] { -3000000000.0, typeof(int), int.MinValue },
                new object[] { 1e39, typeof(float), float.MaxValue },
                new object[] { -1e39, typeof(float), -float.MaxValue },
                new object[] { double.PositiveInfinity, typeof(float), float.MaxValue },
                new object[] { double.NaN, typeof(float), float.NaN },
                new object[] { double.PositiveInfinity, typeof(double), double.PositiveInfinity },
                new object[] { 1e30, typeof(decimal), decimal.MaxValue },
                new object[] { -1e30, typeof(decimal), decimal.MinValue },
                new object[] { (short)7, typeof(float?), 7f },
                new object[] { (short)7, f32NullRef, 7f },
                new object[] { 100000, i16Ref, (short)32767 },
                new object[] { 12, typeof(long), 12L },
                new object[] { (short)-1, typeof(long?), -1L },
                new object[] { 1.5f, typeof(int), 2 },
                new object[] { 2.5m, typeof(int), 2 },
                new object[] { null, typeof(int), null },
            };
            foreach (object[] c in cases)
            {
                object got;
                try { got = CArgumentHelper.CoerceNumber(c[0], (Type)c[1]); }
                catch (Exception e) { f.Add(Show(c[0]) + " -> " + c[1] + ": raised " + e.GetType().Name); continue; }
                bool ok = c[2] == null ? got == null : got != null && got.GetType() == c[2].GetType() && got.Equals(c[2]);
                f.Check(ok, Show(c[0]) + " -> " + c[1] + ": got " + Show(got) + ", expected " + Show(c[2]));
            }

            // Outside every bound that saturates: the platform's overflow.
            object[][] overflows =
            {
                new object[] { -1.0, typeof(ushort) },
                new object[] { 1e20, typeof(short) },
                new object[] { double.NaN, typeof(int) },
                new object[] { ulong.MaxValue, typeof(uint) },
                new object[] { -1, typeof(ulong) },
                new object[] { 1e20, typeof(long) },
                new object[] { double.NaN, typeof(decimal) },
            };
            foreach (object[] c in overflows)
            {
                try
                {
                    object got = CArgumentHelper.CoerceNumber(c[0], (Type)c[1]);
                    f.Add(Show(c[0]) + " -> " + c[1] + ": expected OverflowException, got " + Show(got));
                }
                catch (OverflowException) { }
                catch (Exception e) { f.Add(Show(c[0]) + " -> " + c[1] + ": raised " + e.GetType().Name); }
            }

            // Targets outside the groups give the very same object back.
            object boxed = 5;
            foreach (Type t in new[] { typeof(ReflectionTestEnum), typeof(byte), typeof(string), typeof(DateTime), typeof(int[]), Type.GetType("System.Int32[]&") })
            {
                f.Check(ReferenceEquals(CArgumentHelper.CoerceNumber(boxed, t), boxed), "not the same object for " + t);
            }
            return f.ToString();
        }

        // ---- Matching ----------------------------------------------------------

        public static void NumericParameters(short a, ushort b, int c, uint d, long e, ulong f, float g, double h, decimal i) { }
        public static void Mixed(short s, ref short rs, short? ns, ref short? rns, double dbl, decimal dec, ref ulong rul, int? ni,
                                 byte by, object o, IComparable ic, ReflectionTestEnum en, short[] arr, ref short[] rarr,
                                 short?[] narr, int[] iarr, short[,] arr2, string str) { }
        public static void Defaults(int a, int b, int c = 7) { }
        public static void NoDefault(int a, int b, int c) { }
        public static void Optional(int a, [Optional] int b) { }
        public static void Params(int a, params int[] rest) { }

        private static ParameterInfo[] Parameters(string method)
        {
            return typeof(ReflectionArgumentTests).GetMethod(method).GetParameters();
        }

        public static string MatchDecisions()
        {
            Failures f = new Failures();
            ParameterInfo[] p = Parameters("Mixed");
            // parameter position, argument, exact match (1 or 0), loose match
            object[][] cases =
            {
                new object[] { 0, (short)1, 1, 1 },
                new object[] { 1, (short)1, 1, 1 },
                new object[] { 2, (short)1, 1, 1 },
                new object[] { 3, (short)1, 1, 1 },
                new object[] { 4, (short)1, 0, 2 },
                new object[] { 5, (short)1, 0, 2 },
                new object[] { 6, (short)1, 0, 2 },
                new object[] { 7, (short)1, 0, 2 },
                new object[] { 8, 1, 0, 0 },           // host long for a byte
                new object[] { 0, (byte)1, 0, 0 },     // host byte for an Int16
                new object[] { 9, "x", 0, 0 },         // object parameter, no assignability
                new object[] { 10, "x", 0, 0 },        // interface parameter
                new object[] { 11, 1, 0, 2 },          // enumeration counts as numeric
                new object[] { 12, new short?[1], 0, 3 },
                new object[] { 13, new short?[1], 0, 3 },
                new object[] { 14, new short?[1], 1, 1 },
                new object[] { 15, new short?[1], 0, 0 },
                new object[] { 16, new short?[1], 0, 0 },  // rank differs
                new object[] { 16, new short?[1, 1], 0, 3 },
                new object[] { 17, "x", 1, 1 },
            };
            foreach (object[] c in cases)
            {
                Type param = p[(int)c[0]].ParameterType;
                Type arg = c[1].GetType();
                int exact = CArgumentHelper.ExactMatch(param, arg) ? 1 : 0;
                int loose = (int)CArgumentHelper.LooseMatchOf(param, arg);
                f.Check(exact == (int)c[2] && loose == (int)c[3],
                    param + " / " + arg + ": exact " + exact + " loose " + loose + ", expected " + c[2] + " " + c[3]);
            }

            // A null argument fits any parameter in both passes and is left alone.
            object[] nulls = new object[p.Length];
            f.Check(CArgumentHelper.ArgumentsMatch(p, nulls, true), "nulls: exact pass");
            f.Check(CArgumentHelper.ArgumentsMatch(p, nulls, false), "nulls: loose pass");
            CArgumentHelper.CoerceLooseArguments(p, ref nulls);
            f.Check(Array.TrueForAll(nulls, x => x == null), "nulls coerced");

            // More arguments than parameters never fit.
            ParameterInfo[] two = typeof(Math).GetMethod("Max", new[] { typeof(int), typeof(int) }).GetParameters();
            f.Check(!CArgumentHelper.ArgumentsMatch(two, new object[] { 1, 2, 3 }, false), "three for two");

            // Trailing parameters: a default constant or [Optional] may be left out.
            object[] args = { 1, 2 };
            f.Check(CArgumentHelper.ArgumentsMatch(Parameters("Defaults"), args, true), "default constant");
            CArgumentHelper.AppendDefaults(Parameters("Defaults"), ref args);
            f.Check(args.Length == 3 && args[2] is int && (int)args[2] == 7, "default appended: " + Show(args));
            f.Check(!CArgumentHelper.ArgumentsMatch(Parameters("NoDefault"), new object[] { 1, 2 }, true), "no default");
            args = new object[] { 1 };
            f.Check(CArgumentHelper.ArgumentsMatch(Parameters("Optional"), args, true), "optional");
            CArgumentHelper.AppendDefaults(Parameters("Optional"), ref args);
            f.Check(args.Length == 2 && ReferenceEquals(args[1], Missing.Value), "missing marker appended");
            f.Check(!CArgumentHelper.ArgumentsMatch(Parameters("Params"), new object[] { 1 }, true), "params omitted");
            f.Check(!CArgumentHelper.ArgumentsMatch(Parameters("Params"), new object[] { 1, 2 }, false), "params expanded");

            // The loose pass coerces in place, numbers and arrays.
            ParameterInfo[] np = Parameters("NumericParameters");
            object[] numbers = { (short)1, (short)2, (short)3, (short)4, (short)5, (short)6, (short)7, (short)8, (short)9 };
            f.Check(!CArgumentHelper.ArgumentsMatch(np, numbers, true), "numbers: exact pass");
            f.Check(CArgumentHelper.ArgumentsMatch(np, numbers, false), "numbers: loose pass");
            object[] before = numbers;
            CArgumentHelper.CoerceLooseArguments(np, ref numbers);
            f.Check(ReferenceEquals(before, numbers), "array replaced");
            for (int i = 0; i < np.Length; i++)
                f.Check(numbers[i].GetType() == np[i].ParameterType, "numbers[" + i + "] is " + Show(numbers[i]));
            return f.ToString();
        }

        // ---- Array coercion ------------------------------------------------------

        public static string ArrayCoercion()
        {
            Failures f = new Failures();
            object r = CArgumentHelper.CoerceArray(new int?[] { 1, null, 3 }, typeof(int[]));
            f.Check(Show(r) == "Int32[]{1,0,3,}", "int?[] -> int[]: " + Show(r));

            int?[,] two = new int?[2, 3];
            for (int i = 0; i < 2; i++) for (int j = 0; j < 3; j++) two[i, j] = i * 10 + j;
            two[1, 2] = null;
            r = CArgumentHelper.CoerceArray(two, Type.GetType("System.Int16[,]&"));
            short[,] s = r as short[,];
            f.Check(s != null && s.GetLength(0) == 2 && s.GetLength(1) == 3 && s[0, 1] == 1 && s[1, 0] == 10 && s[1, 2] == 0,
                "int?[,] -> Int16[,]&: " + Show(r));

            r = CArgumentHelper.CoerceArray(new bool?[] { true, null }, typeof(bool[]));
            f.Check(Show(r) == "Boolean[]{True,False,}", "bool: " + Show(r));
            r = CArgumentHelper.CoerceArray(new DateTime?[] { null }, typeof(DateTime[]));
            f.Check(r is DateTime[] && ((DateTime[])r)[0] == DateTime.MinValue, "date: " + Show(r));
            r = CArgumentHelper.CoerceArray(new char?[] { null, 'x' }, typeof(char[]));
            f.Check(r is char[] && ((char[])r)[0] == '\0' && ((char[])r)[1] == 'x', "char: " + Show(r));
            r = CArgumentHelper.CoerceArray(new float?[] { float.PositiveInfinity }, typeof(float[]));
            f.Check(r is float[] && ((float[])r)[0] == float.MaxValue, "single clamp: " + Show(r));
            r = CArgumentHelper.CoerceArray(new long?[0], typeof(long[]));
            f.Check(r is long[] && ((long[])r).Length == 0, "empty: " + Show(r));
            r = CArgumentHelper.CoerceArray(new long?[] { 70000 }, typeof(ushort[]));
            f.Check(Show(r) == "UInt16[]{65535,}", "ushort bound: " + Show(r));

            string[] strings = { "a" };
            f.Check(ReferenceEquals(CArgumentHelper.CoerceArray(strings, typeof(string[])), strings), "String[] not unchanged");
            f.Check(CArgumentHelper.CoerceArray(new int?[1, 1, 1], typeof(int[,,])) == null, "rank 3 not null");

            foreach (Type t in new[] { typeof(uint[]), typeof(ushort[]) })
            {
                try
                {
                    CArgumentHelper.CoerceArray(new long?[] { -1 }, t);
                    f.Add("-1 -> " + t + ": no OverflowException");
                }
                catch (OverflowException) { }
            }

            // Back to the host's form.
            r = CArgumentHelper.ToNullableArray(new int[] { 4, 5 }, typeof(int?[]));
            f.Check(r is int?[] && ((int?[])r)[0] == 4 && ((int?[])r)[1] == 5, "int[] -> int?[]: " + Show(r));
            r = CArgumentHelper.ToNullableArray(new double[,] { { 1, 2 }, { 3, 4 } }, typeof(double?[,]));
            f.Check(r is double?[,] && ((double?[,])r)[1, 0] == 3, "double[,] -> double?[,]: " + Show(r));
            int[] plain = { 1 };
            f.Check(ReferenceEquals(CArgumentHelper.ToNullableArray(plain, typeof(string[])), plain), "unknown target not unchanged");
            return f.ToString();
        }

        // ---- The missing-value marker ------------------------------------------

        public static void TakesOptionals([Optional] int i, [Optional] string s, [Optional] object o, [Optional] ref int ri, int plain) { }

        public static string MissingMarker()
        {
            Failures f = new Failures();
            ParameterInfo[] p = typeof(ReflectionArgumentTests).GetMethod("TakesOptionals").GetParameters();
            string[] expected =
            {
                "Object of type 'System.Reflection.Missing' cannot be converted to type 'System.Int32'.",
                "Object of type 'System.Reflection.Missing' cannot be converted to type 'System.String'.",
                null,
                "Object of type 'System.Reflection.Missing' cannot be converted to type 'System.Int32&'.",
                "Missing parameter does not have a default value.",
            };
            for (int i = 0; i < p.Length; i++)
            {
                object[] args = new object[p.Length];
                args[i] = Missing.Value;
                try
                {
                    MissingValues.Resolve(p, args);
                    f.Check(expected[i] == null && ReferenceEquals(args[i], Missing.Value), p[i].Name + ": resolved to " + Show(args[i]));
                }
                catch (ArgumentException e)
                {
                    f.Check(expected[i] != null && e.Message.StartsWith(expected[i], StringComparison.Ordinal), p[i].Name + ": " + e.Message);
                }
            }
            return f.ToString();
        }

        // ---- Compiled coercions ------------------------------------------------

        // The coercion a stub emits, alone in a method of its own: boxed value
        // in, boxed result out.
        private static Func<object, object> CompiledCoercion(Type from, Type target, Type to)
        {
            DynamicMethod dm = new DynamicMethod("coerce", typeof(object), new[] { typeof(object) },
                                                 typeof(ScalarCall).Module, true);
            ILGenerator il = dm.GetILGenerator();
            il.Emit(OpCodes.Ldarg_0);
            il.Emit(OpCodes.Unbox_Any, from);
            ScalarCall.Coerce(il, from, target, to);
            il.Emit(OpCodes.Box, to);
            il.Emit(OpCodes.Ret);
            return (Func<object, object>)dm.CreateDelegate(typeof(Func<object, object>));
        }

        // What compiled calls make of a loose argument, on the way in and back,
        // against the rule itself: the same value of the same type, or the same
        // exception with the same text, over the bounds, the halves, the
        // non-finite values and the values beyond every target's range.
        public static string CompiledCoercionMatchesTheRule()
        {
            Failures f = new Failures();
            long[] integers =
            {
                0, 1, -1, 2, 127, 128, -128, -129, 255, 32767, 32768, -32768, -32769, 65535, 65536, int.MaxValue, int.MinValue,
                (long)int.MaxValue + 1, uint.MaxValue, (long)uint.MaxValue + 1, long.MaxValue, long.MinValue,
                (1L << 53) + 1, 16777217
            };
            double[] reals =
            {
                0.5, -0.5, 1.5, 2.5, -2.5, 3.5, 0.1, -0.0, 32767.5, -32768.5, 65535.5, 2147483647.5, -2147483648.5,
                4294967295.5, 9.2233720368547758e18, -9.3e18, 1.8446744073709552e19, 1e30, 7.9228162514264338e28,
                -7.9228162514264338e28, 8e28, -8e28, 1e39, -1e39, 3.4028234663852886e38, 3.4028235677973366e38,
                double.NaN, double.PositiveInfinity, double.NegativeInfinity, double.Epsilon, float.Epsilon
            };
            // SByte is a source on the way back only: no host value arrives as one.
            Type[] sources =
            {
                typeof(short), typeof(ushort), typeof(int), typeof(uint), typeof(long), typeof(ulong),
                typeof(float), typeof(double), typeof(decimal), typeof(sbyte)
            };
            List<object> values = new List<object>();
            foreach (Type source in sources)
            {
                foreach (long v in integers) AddConverted(values, v, source);
                if (source == typeof(float) || source == typeof(double) || source == typeof(decimal))
                    foreach (double v in reals) AddConverted(values, v, source);
            }
            values.Add(decimal.MaxValue);
            values.Add(decimal.MinValue);
            values.Add(ulong.MaxValue);
            Type[] targets =
            {
                typeof(short), typeof(ushort), typeof(int), typeof(uint), typeof(long), typeof(ulong),
                typeof(float), typeof(double), typeof(decimal), typeof(sbyte)
            };
            int typed = 0;
            foreach (Type source in sources)
            {
                foreach (Type element in targets)
                {
                    foreach (Type target in new[] { element, element.MakeByRefType() })
                    {
                        MethodInfo test, bound, convert;
                        if (CArgumentHelper.RuleSteps(source, target, out test, out bound, out convert)) typed++;
                        Func<object, object> compiled = CompiledCoercion(source, target, element);
                        foreach (object v in values)
                        {
                            if (v.GetType() != source) continue;
                            string expected = Outcome(() => CArgumentHelper.CoerceNumber(v, target));
                            string actual = Outcome(() => compiled(v));
                            f.Check(expected == actual, source.Name + " " + Show(v) + " to " + target.Name + ": the rule gives " +
                                                        expected + ", compiled code " + actual);
                        }
                    }
                }
            }
            // The typed steps are in use from every source toward every target.
            f.Check(typed == 2 * 10 * 10, typed + " typed coercions");
            return f.ToString();
        }

        private static void AddConverted(List<object> values, object v, Type type)
        {
            try
            {
                object converted = Convert.ChangeType(v, type, System.Globalization.CultureInfo.InvariantCulture);
                if (!values.Contains(converted)) values.Add(converted);
            }
            catch (Exception)
            {
                // Not a value of that type.
            }
        }

        // A value with its type and its exact bits, or the exception raised.
        private static string Outcome(Func<object> make)
        {
            object o;
            try
            {
                o = make();
            }
            catch (Exception e)
            {
                return "threw " + e.GetType().Name + ": " + e.Message;
            }
            if (o is double) return "Double:" + BitConverter.DoubleToInt64Bits((double)o);
            if (o is float) return "Single:" + BitConverter.DoubleToInt64Bits((float)o);
            return Show(o);
        }
    }
}
