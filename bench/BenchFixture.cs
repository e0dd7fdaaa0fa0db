// The managed half of the benchmark: the class the host drives through the
// invoker, and the baselines it is compared with. A baseline does in managed
// code what one host call has to get done by reflection, looked up once, with
// the boxing of arguments and results that a host call cannot avoid.
using System;
using System.Reflection;

namespace BenchFixture
{
    public class Calculator
    {
        public const int ItemCount = 1000;

        private int[] m_items;
        private double[,] m_grid;

        public Calculator() : this(0, "") { }

        public Calculator(int nSeed, string strName)
        {
            Seed = nSeed;
            Name = strName;
            m_items = new int[ItemCount];
            for (int i = 0; i < ItemCount; i++) m_items[i] = 3 * i;
        }

        public int Seed { get; set; }
        public string Name { get; set; }
        public int Value { get; set; }
        public int[] Items { get { return m_items; } set { m_items = value; } }

        public int Add(int a, int b) { return a + b; }

        // An object result, for the figures of results put onto handles.
        public Calculator Self() { return this; }
        public Calculator Me { get { return this; } }

        // Every argument needs the loose pass: the host sends long, real, long, int, longlong.
        public double Mix(long a, double b, short c, decimal d, int e)
        {
            return a + b + c + (double)d + e;
        }

        public int Bump(ref int n)
        {
            n += 1;
            return n;
        }

        public int Divide(int a, int b) { return a / b; }

        public int Measure(string text, int extra) { return text.Length + extra; }

        // The array comes back through the reference; the result only proves it arrived whole.
        public int PassArray(ref int[] data) { return data.Length; }

        public int TakeGrid(double[,] grid) { return grid.Length; }

        // Kept between calls, so that a call measures the hand-over and not the filling.
        public double[,] GetGrid(int nRows, int nCols)
        {
            if (m_grid == null || m_grid.GetLength(0) != nRows || m_grid.GetLength(1) != nCols)
            {
                m_grid = new double[nRows, nCols];
                for (int r = 0; r < nRows; r++)
                    for (int c = 0; c < nCols; c++) m_grid[r, c] = r * 1000.0 + c;
            }
            return m_grid;
        }
    }

    // Entered through unmanaged thunks. The loops run n iterations per entry so
    // that the entry itself is spread over the batch; they return a sum of what
    // they received so that no work can be dropped.
    public static class Baselines
    {
        private static readonly Calculator s_target = new Calculator(1, "baseline");
        private static readonly Type s_type = typeof(Calculator);
        private static readonly MethodInfo s_add = s_type.GetMethod("Add");
        private static readonly MethodInfo s_mix = s_type.GetMethod("Mix");
        private static readonly MethodInfo s_bump = s_type.GetMethod("Bump");
        private static readonly MethodInfo s_divide = s_type.GetMethod("Divide");
        private static readonly MethodInfo s_measure = s_type.GetMethod("Measure");
        private static readonly PropertyInfo s_value = s_type.GetProperty("Value");
        private static readonly PropertyInfo s_items = s_type.GetProperty("Items");
        private static readonly ConstructorInfo s_ctor =
            s_type.GetConstructor(new Type[] { typeof(int), typeof(string) });

        public static long InvokeAdd(int n)
        {
            long sum = 0;
            for (int i = 0; i < n; i++) sum += (int)s_add.Invoke(s_target, new object[] { i, 2 });
            return sum;
        }

        // Arguments already in the parameter types: the coercion is the library's extra work.
        public static long InvokeMix(int n)
        {
            long sum = 0;
            for (int i = 0; i < n; i++)
                sum += (long)(double)s_mix.Invoke(s_target, new object[] { (long)i, 2.5, (short)3, 4m, 5 });
            return sum;
        }

        public static long InvokeMeasure(int n)
        {
            long sum = 0;
            for (int i = 0; i < n; i++) sum += (int)s_measure.Invoke(s_target, new object[] { "hello, world", i });
            return sum;
        }

        public static long InvokeBump(int n)
        {
            long sum = 0;
            for (int i = 0; i < n; i++)
            {
                object[] args = new object[] { i };
                sum += (int)s_bump.Invoke(s_target, args) + (int)args[0];
            }
            return sum;
        }

        public static long InvokeDivide(int n)
        {
            long caught = 0;
            for (int i = 0; i < n; i++)
            {
                try
                {
                    s_divide.Invoke(s_target, new object[] { i, 0 });
                }
                catch (TargetInvocationException e)
                {
                    if (e.InnerException is DivideByZeroException) caught++;
                }
            }
            return caught;
        }

        public static long GetValue(int n)
        {
            long sum = 0;
            for (int i = 0; i < n; i++) sum += (int)s_value.GetValue(s_target, null);
            return sum;
        }

        // Mono's GetValue reads through a cached delegate; the getter through
        // MethodInfo.Invoke is what reflection costs without that shortcut.
        public static long InvokeGetter(int n)
        {
            MethodInfo getter = s_value.GetGetMethod();
            long sum = 0;
            for (int i = 0; i < n; i++) sum += (int)getter.Invoke(s_target, null);
            return sum;
        }

        public static long SetValue(int n)
        {
            for (int i = 0; i < n; i++) s_value.SetValue(s_target, i, null);
            return s_target.Value;
        }

        public static long Construct(int n)
        {
            long sum = 0;
            for (int i = 0; i < n; i++) sum += ((Calculator)s_ctor.Invoke(new object[] { i, "bench" })).Seed;
            return sum;
        }

        // An element read through reflection: the property's array, then one boxed element.
        public static long ReadItem(int n)
        {
            long sum = 0;
            for (int i = 0; i < n; i++)
                sum += (int)((Array)s_items.GetValue(s_target, null)).GetValue(i % Calculator.ItemCount);
            return sum;
        }

        // An element write through reflection: the property's array, then one
        // boxed element stored; the values stay what the constructor put there.
        public static long WriteItem(int n)
        {
            for (int i = 0; i < n; i++)
            {
                int index = i % Calculator.ItemCount;
                ((Array)s_items.GetValue(s_target, null)).SetValue(3 * index, index);
            }
            return s_target.Items[n % Calculator.ItemCount];
        }

        // Floors: one direct call each, in the host's argument types, entered
        // through a thunk once per host iteration.
        public static int CallAdd(int a, int b) { return s_target.Add(a, b); }

        public static int CallGetValue() { return s_target.Value; }

        public static void CallSetValue(int n) { s_target.Value = n; }

        public static double CallMix(int a, float b, int c, short d, long e)
        {
            return s_target.Mix(a, b, (short)c, d, (int)e);
        }

        // The host's text becomes a string here, as every host call of Measure needs.
        public static int CallMeasure(IntPtr text, int length, int extra)
        {
            return s_target.Measure(System.Runtime.InteropServices.Marshal.PtrToStringUni(text, length), extra);
        }

        public static int CallBump(int n)
        {
            int r = s_target.Bump(ref n);
            return r + n;
        }

        public static int CallDivide(int a, int b)
        {
            try
            {
                return s_target.Divide(a, b);
            }
            catch (DivideByZeroException)
            {
                return -14;
            }
        }
    }
}
