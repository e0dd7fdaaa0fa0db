// The array coercion: arrays of nullable elements turned into arrays of plain
// elements for a parameter, and back into the host's form.
using System;

namespace DotNetFrameworkInvokerNS
{
    public static partial class CArgumentHelper
    {
        // ---- Array coercion toward the parameter -------------------------------

        public static object CoerceArray(object value, Type target)
        {
            Array array = (Array)value;
            switch (array.Rank)
            {
                case 1: return CoerceArray1(array, target);
                case 2: return CoerceArray2(array, target);
                default: return null;
            }
        }

        private static object CoerceArray1(Array source, Type target)
        {
            ElementKind kind;
            if (target == null || !s_plainArrays1.TryGetValue(target, out kind)) return source;
            int n = source.Length;
            object typed = UnwrapTyped(kind, source);
            if (typed != null) return typed;
            // A new array is complete or not given at all: an element that fails
            // raises before anything is handed back.
            switch (kind)
            {
                case ElementKind.Int16: { short[] r = new short[n]; for (int i = 0; i < n; i++) r[i] = ElementInt16(source.GetValue(i)); return r; }
                case ElementKind.UInt16: { ushort[] r = new ushort[n]; for (int i = 0; i < n; i++) r[i] = ElementUInt16(source.GetValue(i)); return r; }
                case ElementKind.Int32: { int[] r = new int[n]; for (int i = 0; i < n; i++) r[i] = ElementInt32(source.GetValue(i)); return r; }
                case ElementKind.UInt32: { uint[] r = new uint[n]; for (int i = 0; i < n; i++) r[i] = ElementUInt32(source.GetValue(i)); return r; }
                case ElementKind.Int64: { long[] r = new long[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToInt64(source.GetValue(i)); return r; }
                case ElementKind.UInt64: { ulong[] r = new ulong[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToUInt64(source.GetValue(i)); return r; }
                case ElementKind.Single: { float[] r = new float[n]; for (int i = 0; i < n; i++) r[i] = ClampSingle(source.GetValue(i)); return r; }
                case ElementKind.Double: { double[] r = new double[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToDouble(source.GetValue(i)); return r; }
                case ElementKind.Decimal: { decimal[] r = new decimal[n]; for (int i = 0; i < n; i++) r[i] = ClampDecimal(source.GetValue(i)); return r; }
                case ElementKind.SByte: { sbyte[] r = new sbyte[n]; for (int i = 0; i < n; i++) r[i] = ElementSByte(source.GetValue(i)); return r; }
                case ElementKind.DateTime: { DateTime[] r = new DateTime[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToDateTime(source.GetValue(i)); return r; }
                case ElementKind.Boolean: { bool[] r = new bool[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToBoolean(source.GetValue(i)); return r; }
                case ElementKind.Byte: { byte[] r = new byte[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToByte(source.GetValue(i)); return r; }
                case ElementKind.Char: { char[] r = new char[n]; for (int i = 0; i < n; i++) r[i] = Convert.ToChar(source.GetValue(i)); return r; }
                default: return source;
            }
        }

        private static object CoerceArray2(Array source, Type target)
        {
            ElementKind kind;
            if (target == null || !s_plainArrays2.TryGetValue(target, out kind)) return source;
            object typed = UnwrapTyped(kind, source);
            if (typed != null) return typed;
            int rows = source.GetLength(0);
            int cols = source.GetLength(1);
            Array result = Array.CreateInstance(s_elementTypes[(int)kind - 1], rows, cols);
            // An empty dimension leaves nothing to walk, however long the other.
            for (int i = 0; cols > 0 && i < rows; i++)
            {
                for (int j = 0; j < cols; j++)
                {
                    result.SetValue(ConvertElement(kind, source.GetValue(i, j)), i, j);
                }
            }
            return result;
        }

        // The common case, a host array of nullable E for an E[] or E[,]
        // parameter, by typed access: the element rule then keeps every value
        // (an identity conversion within the bounds) and turns a missing one
        // into the zero of E, except that Single clamps infinities to its
        // largest value as the rule's bounds do. Null for any other source.
        private static object UnwrapTyped(ElementKind kind, Array source)
        {
            ElementOps ops = TypedOps(kind);
            return ops == null ? null : ops.Unwrap(source);
        }

        // The typed copies are the compiled form of the element rule.
        private static ElementOps TypedOps(ElementKind kind)
        {
            return kind == ElementKind.None ? null : FastPath.Compiled(s_ops[(int)kind]);
        }

        // The typed conversions of each element kind, indexed by ElementKind.
        private abstract class ElementOps
        {
            public abstract object Unwrap(Array source);
            public abstract Array Wrap(Array source);
            public abstract Array ToNullable(Array source);
        }

        private sealed class ElementOps<E> : ElementOps where E : struct
        {
            private readonly Func<E, E> m_adjust;

            public ElementOps(Func<E, E> adjust) { m_adjust = adjust; }

            public override object Unwrap(Array source) { return Unwrap<E>(source, m_adjust); }
            public override Array Wrap(Array source) { return Wrap<E>(source); }
            public override Array ToNullable(Array source) { return ToNullable<E>(source); }
        }

        private static readonly ElementOps[] s_ops =
        {
            null,
            new ElementOps<short>(null), new ElementOps<ushort>(null), new ElementOps<int>(null),
            new ElementOps<uint>(null), new ElementOps<long>(null), new ElementOps<ulong>(null),
            new ElementOps<float>(x => x > float.MaxValue ? float.MaxValue : x < -float.MaxValue ? -float.MaxValue : x),
            new ElementOps<double>(null), new ElementOps<decimal>(null), new ElementOps<sbyte>(null), new ElementOps<DateTime>(null),
            new ElementOps<bool>(null), new ElementOps<byte>(null), new ElementOps<char>(null),
        };

        // The element kinds whose .NET element is also the host's
        // representation, which native code copies in bulk; 0 for the others.
        private static int BulkKind(Type element)
        {
            return HostTypes.SameBytesKindOf(element);
        }

        private static unsafe object Unwrap<E>(Array source, Func<E, E> adjust) where E : struct
        {
            E?[] one = source as E?[];
            E?[,] two = one == null ? source as E?[,] : null;
            if (one == null && (two == null || two.GetLowerBound(0) != 0 || two.GetLowerBound(1) != 0)) return null;
            Array result = one != null ? (Array)new E[one.Length] : new E[two.GetLength(0), two.GetLength(1)];
            int kind = BulkKind(typeof(E));
            if (kind != 0)
            {
                // Both layouts are row after row, so element i maps to element i.
                using (Pinned from = new Pinned(source))
                using (Pinned to = new Pinned(result))
                    QelValue.Check(NativeHost.StripNullable(kind, from.Address, to.Address, source.Length));
                if (adjust != null && one != null)
                {
                    E[] r1 = (E[])result;
                    for (int i = 0; i < r1.Length; i++) r1[i] = adjust(r1[i]);
                }
                else if (adjust != null)
                {
                    E[,] r2 = (E[,])result;
                    for (int i = 0; r2.Length > 0 && i < r2.GetLength(0); i++)
                        for (int j = 0; j < r2.GetLength(1); j++) r2[i, j] = adjust(r2[i, j]);
                }
                return result;
            }
            if (one != null)
            {
                E[] r = (E[])result;
                for (int i = 0; i < r.Length; i++) r[i] = one[i].GetValueOrDefault();
                return r;
            }
            E[,] r2d = (E[,])result;
            for (int i = 0; r2d.Length > 0 && i < r2d.GetLength(0); i++)
                for (int j = 0; j < r2d.GetLength(1); j++) r2d[i, j] = two[i, j].GetValueOrDefault();
            return r2d;
        }

        // E[] or E[,] to a new array of nullable E of the same shape, every
        // element holding its value; null when the source is not that.
        private static unsafe Array Wrap<E>(Array source) where E : struct
        {
            E[] one = source as E[];
            E[,] two = one == null ? source as E[,] : null;
            if (one == null && (two == null || two.GetLowerBound(0) != 0 || two.GetLowerBound(1) != 0)) return null;
            Array result = one != null ? (Array)new E?[one.Length] : new E?[two.GetLength(0), two.GetLength(1)];
            int kind = BulkKind(typeof(E));
            if (kind != 0)
            {
                using (Pinned from = new Pinned(source))
                using (Pinned to = new Pinned(result))
                    QelValue.Check(NativeHost.FillManaged(kind | NativeHost.NullableElements, 1, from.Address,
                        source.Length, null, 0, to.Address, source.Length, 0, 0));
                return result;
            }
            if (one != null)
            {
                E?[] r = (E?[])result;
                for (int i = 0; i < r.Length; i++) r[i] = one[i];
                return r;
            }
            E?[,] r2d = (E?[,])result;
            for (int i = 0; r2d.Length > 0 && i < r2d.GetLength(0); i++)
                for (int j = 0; j < r2d.GetLength(1); j++) r2d[i, j] = two[i, j];
            return r2d;
        }

        private static Array WrapTyped(ElementKind kind, Array source)
        {
            ElementOps ops = TypedOps(kind);
            return ops == null ? null : ops.Wrap(source);
        }

        private static object ConvertElement(ElementKind kind, object v)
        {
            switch (kind)
            {
                case ElementKind.Int16: return ElementInt16(v);
                case ElementKind.UInt16: return ElementUInt16(v);
                case ElementKind.Int32: return ElementInt32(v);
                case ElementKind.UInt32: return ElementUInt32(v);
                case ElementKind.Int64: return Convert.ToInt64(v);
                case ElementKind.UInt64: return Convert.ToUInt64(v);
                case ElementKind.Single: return ClampSingle(v);
                case ElementKind.Double: return Convert.ToDouble(v);
                case ElementKind.Decimal: return ClampDecimal(v);
                case ElementKind.SByte: return ElementSByte(v);
                case ElementKind.DateTime: return Convert.ToDateTime(v);
                case ElementKind.Boolean: return Convert.ToBoolean(v);
                case ElementKind.Byte: return Convert.ToByte(v);
                case ElementKind.Char: return Convert.ToChar(v);
                default: return v;
            }
        }

        private static short ElementInt16(object v)
        {
            long test = Convert.ToInt64(v);
            if (test > short.MaxValue) return short.MaxValue;
            if (test < short.MinValue) return short.MinValue;
            return Convert.ToInt16(v);
        }

        private static sbyte ElementSByte(object v)
        {
            long test = Convert.ToInt64(v);
            if (test > sbyte.MaxValue) return sbyte.MaxValue;
            if (test < sbyte.MinValue) return sbyte.MinValue;
            return Convert.ToSByte(v);
        }

        private static ushort ElementUInt16(object v)
        {
            ulong test = Convert.ToUInt64(v);
            if (test > ushort.MaxValue) return ushort.MaxValue;
            return Convert.ToUInt16(v);
        }

        private static int ElementInt32(object v)
        {
            long test = Convert.ToInt64(v);
            if (test > int.MaxValue) return int.MaxValue;
            if (test < int.MinValue) return int.MinValue;
            return Convert.ToInt32(v);
        }

        // Unlike the scalar rule, the element rule tests unsigned: a negative
        // element fails rather than becoming 0.
        private static uint ElementUInt32(object v)
        {
            ulong test = Convert.ToUInt64(v);
            if (test > uint.MaxValue) return uint.MaxValue;
            return Convert.ToUInt32(v);
        }

        // ---- Array coercion back to the host's form ----------------------------

        public static object ToNullableArray(object value, Type target)
        {
            Array array = (Array)value;
            switch (array.Rank)
            {
                case 1: return ToNullableArray1(array, target);
                case 2: return ToNullableArray2(array, target);
                default: return null;
            }
        }

        private static object ToNullableArray1(Array source, Type target)
        {
            ElementKind kind;
            if (target == null || !s_nullableArrays1.TryGetValue(target, out kind)) return source;
            if (kind == ElementKind.None) return source;
            return WrapTyped(kind, source) ?? s_ops[(int)kind].ToNullable(source);
        }

        private static E?[] ToNullable<E>(Array source) where E : struct
        {
            E?[] result = new E?[source.Length];
            for (int i = 0; i < result.Length; i++) result[i] = (E)source.GetValue(i);
            return result;
        }

        private static object ToNullableArray2(Array source, Type target)
        {
            ElementKind kind;
            if (target == null || !s_nullableArrays2.TryGetValue(target, out kind)) return source;
            object typed = source.Rank == 2 ? WrapTyped(kind, source) : null;
            if (typed != null) return typed;
            Type element = typeof(Nullable<>).MakeGenericType(s_elementTypes[(int)kind - 1]);
            int rows = source.GetLength(0);
            int cols = source.GetLength(1);
            Array result = Array.CreateInstance(element, rows, cols);
            // An empty dimension leaves nothing to walk, however long the other.
            for (int i = 0; cols > 0 && i < rows; i++)
            {
                for (int j = 0; j < cols; j++)
                {
                    ArrayServices.SetValue(result, source.GetValue(i, j), i, j);
                }
            }
            return result;
        }
    }
}
