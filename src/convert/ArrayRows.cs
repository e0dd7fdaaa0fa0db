// The array conversions, one row per element family (the type word of the
// row). A row serves both shapes: one-dimensional and two-dimensional host
// arrays toward .NET arrays of nullable elements, and .NET arrays of either
// nullable or plain elements toward the host.
//
// Numeric families cross in bulk: one internal call fills a whole .NET array
// from the host's vectors, one call hands a whole pinned .NET array to the
// host. Text and blob families are read in place and written as one block of
// units with a length per element. Everything is converted before the host
// value is touched, so a failure leaves it as it was.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    internal abstract class ArrayRow
    {
        public readonly string TypeWord;
        public readonly EnumQelValueType HostType;

        protected ArrayRow(string typeWord, EnumQelValueType hostType)
        {
            TypeWord = typeWord;
            HostType = hostType;
        }

        // Convert<T>OneDimensionalArrayToCS / Convert<T>TwoDimensionalArrayToCS:
        // a new .NET array, or null when the host's getters refuse.
        public virtual object ToCS(QelValue value, bool twoDim)
        {
            throw new NotSupportedException("No host array converts to .NET through the " + TypeWord + " family.");
        }

        // The type of array ToCS makes for that shape when it can hand out its
        // plain twin instead (ToCSPlain); null otherwise.
        public virtual Type PlainableType(bool twoDim) { return null; }

        // ToCS with the same host operations, except that an array whose
        // every position has a value comes as the plain twin of what ToCS
        // makes (E[] for Nullable<E>[]): the array that coercing ToCS's result
        // to the twin would give.
        public virtual object ToCSPlain(QelValue value, bool twoDim) { return ToCS(value, twoDim); }

        // Convert<T>...ArrayToQel and ...ToQelWithoutNullable: source is a
        // rank-1 or rank-2 array of one of the types this row was listed for.
        public abstract void ToQel(Array source, QelValue value);
    }

    internal static unsafe class ArrayShape
    {
        // A host array of rows by cols becomes one .NET array, which holds
        // fewer than 2^31 elements.
        public static void CheckShape(uint rows, uint cols)
        {
            if ((ulong)rows * cols > int.MaxValue)
                throw new OverflowException(string.Format(
                    "The host array has {0} rows and {1} columns: more elements than a .NET array can hold.", rows, cols));
            // Each length must fit too: 2^31 rows by 0 columns is no .NET array.
            if (rows > int.MaxValue || cols > int.MaxValue)
                throw new OverflowException(string.Format(
                    "The host array has {0} rows and {1} columns: more than a .NET array has in one dimension.", rows, cols));
        }

        // The elements of the host array that a .NET array of that shape
        // receives: the vector, cut to rows by cols for two dimensions.
        public static int UsedCount(HostArray host, bool twoDim)
        {
            if (!twoDim) return host.Count;
            long cells = (long)host.Rows * host.Cols;
            return cells < host.Count ? (int)cells : host.Count;
        }

        // A missing flag counts as "not null".
        public static bool IsFlagged(int* flags, int flagCount, int k)
        {
            return k < flagCount && flags[k] != 0;
        }

        // A new Nullable<E>[] or Nullable<E>[,] filled from the host's vectors in
        // one call: a position without an element, or with a nonzero flag,
        // stays null.
        public static void Fill(Array result, int elementBytes, ElemKind kind, bool twoDim, HostArray host, int* flags, int flagCount)
        {
            using (Pinned target = new Pinned(result))
            {
                FreshMemory.AboutToFill(target.Address, (long)result.Length * elementBytes);
                QelValue.Check(NativeHost.FillManaged((int)kind | NativeHost.NullableElements, twoDim ? 2 : 1,
                    host.Data, host.Count, flags, flagCount, target.Address, result.Length, host.Rows, host.Cols));
            }
        }

        // The distance between two elements of an array of that element type.
        public static int ElementBytes(Array twoElements)
        {
            using (new Pinned(twoElements))
                return (int)((long)Marshal.UnsafeAddrOfPinnedArrayElement(twoElements, 1) -
                             (long)Marshal.UnsafeAddrOfPinnedArrayElement(twoElements, 0));
        }

        // Rows and columns of a rank-2 .NET array. Its elements are read from
        // index 0 on, so other lower bounds fail as indexing them would.
        public static void ShapeOf(Array source, out uint rows, out uint cols)
        {
            if (source.GetLowerBound(0) != 0 || source.GetLowerBound(1) != 0) throw new IndexOutOfRangeException();
            rows = (uint)source.GetLength(0);
            cols = (uint)source.GetLength(1);
        }

        // The elements of a rank-1 or rank-2 array in host order, column after
        // column; a rank-1 array is its own order.
        public static TE[] InHostOrder<TE>(Array source, out uint rows, out uint cols)
        {
            rows = cols = 0;
            TE[] flat = source as TE[];
            if (flat != null) return flat;
            TE[,] grid = (TE[,])source;
            ShapeOf(grid, out rows, out cols);
            TE[] ordered = new TE[grid.Length];
            // An empty dimension leaves nothing to walk, however long the other.
            if (ordered.Length == 0) return ordered;
            int k = 0;
            for (int c = 0; c < (int)cols; c++)
                for (int r = 0; r < (int)rows; r++)
                    ordered[k++] = grid[r, c];
            return ordered;
        }
    }

    // Holds a .NET array in place while the host reads or writes its elements.
    internal unsafe struct Pinned : IDisposable
    {
        private GCHandle m_handle;
        public readonly void* Address;

        public Pinned(Array array)
        {
            m_handle = GCHandle.Alloc(array, GCHandleType.Pinned);
            Address = (void*)m_handle.AddrOfPinnedObject();
        }

        public void Dispose()
        {
            if (m_handle.IsAllocated) m_handle.Free();
        }
    }

    // Numeric, boolean and char families: T is the .NET element type, the
    // .NET side Nullable<T>[] and Nullable<T>[,] toward .NET, T or Nullable<T>
    // elements toward the host.
    internal sealed unsafe class NumericRow<T> : ArrayRow where T : struct
    {
        private readonly ElemKind m_kind;
        private readonly bool m_bToCS;
        // The placeholder stored for a null element, when it is not zero.
        private readonly T? m_filler;
        private static readonly int s_nNullableBytes = ArrayShape.ElementBytes(new T?[2]);

        public NumericRow(string typeWord, EnumQelValueType hostType, ElemKind kind, bool toCS = true, T? filler = null)
            : base(typeWord, hostType)
        {
            m_kind = kind;
            m_bToCS = toCS;
            m_filler = filler;
        }

        public override object ToCS(QelValue value, bool twoDim)
        {
            if (!m_bToCS) return base.ToCS(value, twoDim);
            HostArray host;
            int* flags;
            int flagCount;
            if (!Read(value, twoDim, out host, out flags, out flagCount)) return null;
            return Nullables(host, twoDim, flags, flagCount);
        }

        // The getters both conversions ask, in their order; false when one refuses.
        private bool Read(QelValue value, bool twoDim, out HostArray host, out int* flags, out int flagCount)
        {
            flags = null;
            flagCount = 0;
            if (value.GetArray(HostType, twoDim, out host) == 0) return false;
            return value.GetElementNullFlags(out flags, out flagCount) != 0;
        }

        // A new E[] (or E[,]) of the host array's shape, for E of T or T?.
        private static Array NewOfShape<TE>(HostArray host, bool twoDim)
        {
            if (!twoDim) return new TE[host.Count];
            ArrayShape.CheckShape(host.Rows, host.Cols);
            return new TE[(int)host.Rows, (int)host.Cols];
        }

        private Array Nullables(HostArray host, bool twoDim, int* flags, int flagCount)
        {
            Array result = NewOfShape<T?>(host, twoDim);
            if (result.Length > 0 && host.Count > 0)
                ArrayShape.Fill(result, s_nNullableBytes, m_kind, twoDim, host, flags, flagCount);
            return result;
        }

        private static readonly bool s_bPlainable = IsPlainable(typeof(T));

        private static bool IsPlainable(Type element)
        {
            foreach (HostTypeRow row in HostTypes.RowsWith(HostTypeTraits.Plainable))
                if (row.Type == element) return true;
            return false;
        }

        public override Type PlainableType(bool twoDim)
        {
            if (!m_bToCS || !s_bPlainable) return null;
            return twoDim ? typeof(T?[,]) : typeof(T?[]);
        }

        public override object ToCSPlain(QelValue value, bool twoDim)
        {
            if (PlainableType(twoDim) == null) return ToCS(value, twoDim);
            HostArray host;
            int* flags;
            int flagCount;
            if (!Read(value, twoDim, out host, out flags, out flagCount)) return null;
            Array plain = NewOfShape<T>(host, twoDim);
            long missing = plain.Length;
            if (plain.Length > 0 && host.Count > 0)
            {
                using (Pinned target = new Pinned(plain))
                {
                    FreshMemory.AboutToFill(target.Address, (long)plain.Length * s_nPlainBytes);
                    missing = QelValue.Check(NativeHost.FillManagedPlain((int)m_kind, twoDim ? 2 : 1, host.Data, host.Count,
                        flags, flagCount, target.Address, plain.Length, host.Rows, host.Cols));
                }
            }
            // Some position has no value: what ToCS makes, from the same host data.
            return missing == 0 ? plain : Nullables(host, twoDim, flags, flagCount);
        }

        private static readonly int s_nPlainBytes = ArrayShape.ElementBytes(new T[2]);

        public override void ToQel(Array source, QelValue value)
        {
            bool nullable = source.GetType().GetElementType() != typeof(T);
            if (nullable && m_filler.HasValue)
            {
                ToQelWithFiller(source, value);
                return;
            }
            int rank = source.Rank;
            uint rows = 0, cols = 0;
            if (rank == 2) ArrayShape.ShapeOf(source, out rows, out cols);
            using (Pinned data = new Pinned(source))
                value.InitFromManaged(m_kind, nullable, rank, data.Address, source.Length, rows, cols);
        }

        // The bulk call stores zero for a null element; a family with another
        // placeholder builds its host vector here.
        private void ToQelWithFiller(Array source, QelValue value)
        {
            uint rows, cols;
            T?[] ordered = ArrayShape.InHostOrder<T?>(source, out rows, out cols);
            T[] elements = new T[ordered.Length];
            int[] flags = new int[ordered.Length];
            T filler = m_filler.Value;
            for (int k = 0; k < ordered.Length; k++)
            {
                T? e = ordered[k];
                if (e.HasValue)
                {
                    elements[k] = e.Value;
                }
                else
                {
                    elements[k] = filler;
                    flags[k] = 1;
                }
            }
            value.SetElementNullFlags(flags);
            using (Pinned data = new Pinned(elements))
                value.InitWithArray(HostType, source.Rank == 2, data.Address, elements.Length, rows, cols);
        }
    }

    // Families whose elements are of varying length, read in place: text
    // (units are UTF-16 code units) and blob (units are bytes). TE is the .NET
    // element type, null for a null element.
    internal abstract unsafe class VariableRow<TE> : ArrayRow
    {
        protected VariableRow(string typeWord, EnumQelValueType hostType) : base(typeWord, hostType) { }

        // Pointers to and lengths of the first n elements of a host vector;
        // answers how many the vector had.
        protected abstract int Locate(void* vector, IntPtr* units, int* lengths, int n);

        // The .NET element made of one host element.
        protected abstract TE Make(IntPtr units, int length);

        public override object ToCS(QelValue value, bool twoDim)
        {
            HostArray host;
            if (value.GetArray(HostType, twoDim, out host) == 0) return null;
            int* flags;
            int flagCount;
            if (value.GetElementNullFlags(out flags, out flagCount) == 0) return null;
            if (twoDim) ArrayShape.CheckShape(host.Rows, host.Cols);

            int n = ArrayShape.UsedCount(host, twoDim);
            IntPtr[] units = new IntPtr[n];
            int[] lengths = new int[n];
            if (n > 0)
                fixed (IntPtr* u = units)
                fixed (int* l = lengths)
                    n = Locate(host.Data, u, l, n);

            if (!twoDim)
            {
                TE[] result = new TE[host.Count];
                for (int k = 0; k < n; k++)
                    if (!ArrayShape.IsFlagged(flags, flagCount, k)) result[k] = Make(units[k], lengths[k]);
                return result;
            }

            int rows = (int)host.Rows, cols = (int)host.Cols;
            TE[,] grid = new TE[rows, cols];
            int i = 0;
            for (int c = 0; c < cols && i < n; c++)
                for (int r = 0; r < rows && i < n; r++, i++)
                    if (!ArrayShape.IsFlagged(flags, flagCount, i)) grid[r, c] = Make(units[i], lengths[i]);
            return grid;
        }
    }

    // String, decimal and the date-time families. parse turns a host text
    // into a .NET element; format turns a .NET element into a host text, null
    // for a missing element (stored as an empty text with flag 1).
    internal sealed unsafe class TextRow<TE> : VariableRow<TE>
    {
        private readonly Func<string, TE> m_parse;
        private readonly Func<TE, string> m_format;

        public TextRow(string typeWord, EnumQelValueType hostType, Func<string, TE> parse, Func<TE, string> format)
            : base(typeWord, hostType)
        {
            m_parse = parse;
            m_format = format;
        }

        protected override int Locate(void* vector, IntPtr* units, int* lengths, int n)
        {
            return QelValue.GetTextElements(vector, (char**)units, lengths, n);
        }

        // The host text up to its first zero code unit.
        protected override TE Make(IntPtr units, int length)
        {
            char* p = (char*)units;
            int end = 0;
            while (end < length && p[end] != '\0') end++;
            return m_parse(p == null ? string.Empty : new string(p, 0, end));
        }

        public override void ToQel(Array source, QelValue value)
        {
            uint rows, cols;
            TE[] ordered = ArrayShape.InHostOrder<TE>(source, out rows, out cols);
            int n = ordered.Length;
            string[] texts = new string[n];
            int[] lengths = new int[n];
            int[] flags = new int[n];
            int total = 0;
            for (int k = 0; k < n; k++)
            {
                string text = m_format(ordered[k]);
                if (text == null)
                {
                    text = string.Empty;
                    flags[k] = 1;
                }
                texts[k] = text;
                lengths[k] = text.Length;
                total = checked(total + text.Length);
            }
            char[] chars = new char[Math.Max(total, 1)];
            int offset = 0;
            for (int k = 0; k < n; k++)
            {
                texts[k].CopyTo(0, chars, offset, lengths[k]);
                offset += lengths[k];
            }
            value.SetElementNullFlags(flags);
            value.InitWithTextArray(HostType, source.Rank == 2, chars, lengths, rows, cols);
        }
    }

    // Arrays of a number that has no host family of its own and no bulk copy
    // (SByte) toward the host: widened to arrays of its family's scalar of the
    // same shape, null elements kept, and written by that family's row.
    internal sealed class WidenedRow : ArrayRow
    {
        private readonly ArrayRow m_target;
        private readonly Type m_from, m_to, m_nullableTo;

        public WidenedRow(HostTypeRow from, HostFamilyRow family, ArrayRow target) : base(from.Type.Name, family.Code)
        {
            m_target = target;
            m_from = from.Type;
            m_to = family.Scalar;
            m_nullableTo = typeof(Nullable<>).MakeGenericType(m_to);
        }

        public override void ToQel(Array source, QelValue value)
        {
            bool nullable = source.GetType().GetElementType() != m_from;
            Type element = nullable ? m_nullableTo : m_to;
            Array wide;
            if (source.Rank == 1)
            {
                wide = Array.CreateInstance(element, source.Length);
                for (int i = 0; i < wide.Length; i++) wide.SetValue(Widen(source.GetValue(i)), i);
            }
            else
            {
                uint rows, cols;
                ArrayShape.ShapeOf(source, out rows, out cols);
                wide = Array.CreateInstance(element, (int)rows, (int)cols);
                // An empty dimension leaves nothing to walk, however long the other.
                for (int i = 0; cols > 0 && i < rows; i++)
                    for (int j = 0; j < cols; j++) wide.SetValue(Widen(source.GetValue(i, j)), i, j);
            }
            m_target.ToQel(wide, value);
        }

        // Every value of the narrower type is one of the wider.
        private object Widen(object element)
        {
            return element == null ? null : Convert.ChangeType(element, m_to, CultureInfo.InvariantCulture);
        }
    }

    // Blob arrays: Byte[][] and Byte[][,], one byte vector per element.
    internal sealed unsafe class BlobRow : VariableRow<byte[]>
    {
        public BlobRow(EnumQelValueType hostType) : base("Blob", hostType) { }

        protected override int Locate(void* vector, IntPtr* units, int* lengths, int n)
        {
            return QelValue.GetBlobElements(vector, (byte**)units, lengths, n);
        }

        protected override byte[] Make(IntPtr units, int length)
        {
            byte[] bytes = new byte[length];
            if (length > 0) Marshal.Copy(units, bytes, 0, length);
            return bytes;
        }

        public override void ToQel(Array source, QelValue value)
        {
            uint rows, cols;
            byte[][] ordered = ArrayShape.InHostOrder<byte[]>(source, out rows, out cols);
            int n = ordered.Length;
            int[] lengths = new int[n];
            int[] flags = new int[n];
            int total = 0;
            for (int k = 0; k < n; k++)
            {
                if (ordered[k] == null) flags[k] = 1;
                else lengths[k] = ordered[k].Length;
                total = checked(total + lengths[k]);
            }
            byte[] bytes = new byte[Math.Max(total, 1)];
            int offset = 0;
            for (int k = 0; k < n; k++)
            {
                if (lengths[k] > 0) Buffer.BlockCopy(ordered[k], 0, bytes, offset, lengths[k]);
                offset += lengths[k];
            }
            value.SetElementNullFlags(flags);
            value.InitWithBlobArray(source.Rank == 2, bytes, lengths, rows, cols);
        }
    }

    // The rows, found by host type code toward .NET and by the exact runtime
    // type of the .NET array toward the host.
    internal static class ArrayRows
    {
        private static readonly Dictionary<int, ArrayRow> s_byHostType = new Dictionary<int, ArrayRow>();
        private static readonly Dictionary<Type, ArrayRow> s_byOneDimensionalType = new Dictionary<Type, ArrayRow>();
        private static readonly Dictionary<Type, ArrayRow> s_byTwoDimensionalType = new Dictionary<Type, ArrayRow>();

        static ArrayRows()
        {
            // The numeric families, from the host type table: both ways for a
            // family whose bits a .NET type crosses as, toward .NET only for
            // the others (longptr, which arrives as Int32); and the .NET types
            // with bulk copies of their own toward the host only (UInt64, to
            // longlong, clamped to Int64.MaxValue).
            MethodInfo numeric = typeof(ArrayRows).GetMethod("Numeric", BindingFlags.NonPublic | BindingFlags.Static);
            foreach (HostFamilyRow family in HostTypes.Families)
            {
                if (family.Shape != HostShape.Number) continue;
                bool bothWays = false;
                foreach (HostTypeRow row in HostTypes.Rows)
                    bothWays |= row.CrossesAsBits && row.Code == family.Code;
                numeric.MakeGenericMethod(family.Scalar).Invoke(null, new object[] { family, bothWays });
            }
            MethodInfo toHostOnly = typeof(ArrayRows).GetMethod("ToHostOnly", BindingFlags.NonPublic | BindingFlags.Static);
            foreach (HostTypeRow row in HostTypes.Rows)
            {
                if (row.Kind != ElemKind.None && !row.CrossesAsBits) toHostOnly.MakeGenericMethod(row.Type).Invoke(null, new object[] { row });
            }

            // The text families toward .NET, and each type that crosses as
            // host texts toward the host: each in its text form (ValueText).
            // A type that is not its family's scalar (Guid, TimeSpan) goes
            // toward the host only: host arrays of its family arrive as the
            // family's scalar and are coerced from there.
            MethodInfo ofValues = typeof(ArrayRows).GetMethod("TextFamilyOfValues", BindingFlags.NonPublic | BindingFlags.Static);
            MethodInfo ofReferences = typeof(ArrayRows).GetMethod("TextFamilyOfReferences", BindingFlags.NonPublic | BindingFlags.Static);
            MethodInfo textType = typeof(ArrayRows).GetMethod("TextType", BindingFlags.NonPublic | BindingFlags.Static);
            foreach (HostFamilyRow family in HostTypes.Families)
            {
                if (family.Shape != HostShape.Text) continue;
                MethodInfo register = family.Scalar.IsValueType ? ofValues : ofReferences;
                register.MakeGenericMethod(family.Scalar).Invoke(null, new object[] { family });
            }
            foreach (HostTypeRow row in HostTypes.Rows)
            {
                HostFamilyRow family = HostTypes.FamilyOf((int)row.Code);
                if (family.Shape == HostShape.Text && row.Type.IsValueType)
                    textType.MakeGenericMethod(row.Type).Invoke(null, new object[] { row });
                else if (family.Shape == HostShape.Text)
                    ToQel(s_byHostType[(int)row.Code], row.Type.MakeArrayType(), null, row.Type.MakeArrayType(2), null);
                // A number with neither bits nor bulk copies of its own
                // (SByte): widened to its family's scalar on the way.
                else if (family.Shape == HostShape.Number && !row.CrossesAsBits && row.Kind == ElemKind.None)
                    ToQel(new WidenedRow(row, family, s_byHostType[(int)family.Code]),
                        Nullable(row.Type).MakeArrayType(), row.Type.MakeArrayType(),
                        Nullable(row.Type).MakeArrayType(2), row.Type.MakeArrayType(2));
            }

            // C# byte[,][] is the rank-2 array of byte arrays the runtime names Byte[][,].
            foreach (HostFamilyRow family in HostTypes.Families)
            {
                if (family.Shape != HostShape.Blob) continue;
                ArrayRow blobs = new BlobRow(family.Code);
                ToCS(blobs);
                ToQel(blobs, typeof(byte[][]), null, typeof(byte[,][]), null);
            }
        }

        private static Type Nullable(Type type) { return typeof(Nullable<>).MakeGenericType(type); }

        private static void Numeric<T>(HostFamilyRow family, bool bothWays) where T : struct
        {
            ArrayRow row = new NumericRow<T>(StemOf(family), family.Code, family.Kind, true, (T?)family.NullFiller);
            ToCS(row);
            if (bothWays) ToQel(row, typeof(T?[]), typeof(T[]), typeof(T?[,]), typeof(T[,]));
        }

        private static void ToHostOnly<T>(HostTypeRow type) where T : struct
        {
            ToQel(new NumericRow<T>(type.Type.Name, type.Code, type.Kind, false),
                typeof(T?[]), typeof(T[]), typeof(T?[,]), typeof(T[,]));
        }

        // A text family toward .NET: Nullable<T>[] of a value type's texts,
        // T[] of a reference type's (String).
        private static void TextFamilyOfValues<T>(HostFamilyRow family) where T : struct
        {
            Func<string, T> parse = ValueText.Parser<T>();
            ToCS(new TextRow<T?>(StemOf(family), family.Code, text => parse(text), NullableFormat(ValueText.Formatter<T>())));
        }

        private static void TextFamilyOfReferences<T>(HostFamilyRow family) where T : class
        {
            ToCS(new TextRow<T>(StemOf(family), family.Code, ValueText.Parser<T>(), ValueText.Formatter<T>()));
        }

        // A value type that crosses as host texts, toward the host: its
        // nullable and its plain arrays.
        private static void TextType<T>(HostTypeRow type) where T : struct
        {
            Func<T, string> format = ValueText.Formatter<T>();
            ToQel(new TextRow<T?>(type.Type.Name, type.Code, null, NullableFormat(format)), typeof(T?[]), null, typeof(T?[,]), null);
            ToQel(new TextRow<T>(type.Type.Name, type.Code, null, format), null, typeof(T[]), null, typeof(T[,]));
        }

        // A missing element has no text (stored as an empty one, flagged).
        private static Func<T?, string> NullableFormat<T>(Func<T, string> format) where T : struct
        {
            return e => e.HasValue ? format(e.Value) : null;
        }

        private static string StemOf(HostFamilyRow family) { return family.Code.ToString().Substring("QelType_".Length); }

        private static void ToCS(ArrayRow row)
        {
            s_byHostType.Add((int)row.HostType, row);
        }

        private static void ToQel(ArrayRow row, params Type[] types)
        {
            for (int i = 0; i < types.Length; i++)
            {
                if (types[i] == null) continue;
                (i < 2 ? s_byOneDimensionalType : s_byTwoDimensionalType).Add(types[i], row);
            }
        }

        public static ArrayRow ForHostType(int type)
        {
            ArrayRow row;
            return s_byHostType.TryGetValue(type, out row) ? row : null;
        }

        public static ArrayRow ForOneDimensional(Type type)
        {
            ArrayRow row;
            return s_byOneDimensionalType.TryGetValue(type, out row) ? row : null;
        }

        public static ArrayRow ForTwoDimensional(Type type)
        {
            ArrayRow row;
            return s_byTwoDimensionalType.TryGetValue(type, out row) ? row : null;
        }
    }
}
