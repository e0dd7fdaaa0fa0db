// Shared pieces of the conversion tests: a failure collector for the
// string-returning checks, a stable text form of .NET values, and a stable
// text form of host values read through the interface.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    internal sealed class Failures
    {
        private readonly List<string> m_lstFailures = new List<string>();

        public void Equal<T>(string what, T expected, T actual)
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual))
                m_lstFailures.Add(what + ": expected <" + expected + "> but got <" + actual + ">");
        }

        public void True(string what, bool condition)
        {
            if (!condition) m_lstFailures.Add(what);
        }

        // Runs action and expects exactly TException from it.
        public void Throws<TException>(string what, Action action) where TException : Exception
        {
            try
            {
                action();
                m_lstFailures.Add(what + ": nothing was raised, expected " + typeof(TException).Name);
            }
            catch (Exception e)
            {
                if (e.GetType() != typeof(TException))
                    m_lstFailures.Add(what + ": raised " + e.GetType().Name + " (" + e.Message + "), expected " + typeof(TException).Name);
            }
        }

        public override string ToString() { return string.Join("\n", m_lstFailures); }
    }

    internal static class Show
    {
        // "Int32?[]", "Byte[][,]", "String": arrays by element and rank,
        // nullable types by their argument.
        public static string TypeName(Type type)
        {
            if (type == null) return "<none>";
            if (type.IsArray) return TypeName(type.GetElementType()) + (type.GetArrayRank() == 1 ? "[]" : "[,]");
            Type under = Nullable.GetUnderlyingType(type);
            return under != null ? TypeName(under) + "?" : type.Name;
        }

        // The value with its runtime type: "Int32?[]{5,null,7}", "String:\"a\"".
        public static string Value(object value)
        {
            if (value == null) return "null";
            Array array = value as Array;
            if (array == null) return TypeName(value.GetType()) + ":" + Element(value);
            if (array.Rank == 1) return TypeName(value.GetType()) + "{" + Elements(array, 0, array.Length, i => array.GetValue(i)) + "}";
            int rows = array.GetLength(0), cols = array.GetLength(1);
            var text = new StringBuilder(TypeName(value.GetType()) + "[" + rows + "x" + cols + "]{");
            for (int r = 0; r < rows; r++)
            {
                if (r > 0) text.Append(';');
                int row = r;
                text.Append(Elements(array, 0, cols, c => array.GetValue(row, c)));
            }
            return text.Append('}').ToString();
        }

        private static string Elements(Array array, int from, int to, Func<int, object> at)
        {
            var text = new StringBuilder();
            for (int i = from; i < to; i++)
            {
                if (i > from) text.Append(',');
                text.Append(Element(at(i)));
            }
            return text.ToString();
        }

        public static string Element(object e)
        {
            if (e == null) return "null";
            if (e is string) return "\"" + ((string)e).Replace("\0", "\\0") + "\"";
            if (e is char) return "'" + e + "'";
            if (e is byte[]) return Hex((byte[])e);
            if (e is DateTime) return ((DateTime)e).ToString("yyyy-MM-dd HH:mm:ss.fff", CultureInfo.InvariantCulture);
            if (e is float) return ((float)e).ToString("R", CultureInfo.InvariantCulture);
            if (e is double) return ((double)e).ToString("R", CultureInfo.InvariantCulture);
            if (e is IFormattable) return ((IFormattable)e).ToString(null, CultureInfo.InvariantCulture);
            return e.ToString();
        }

        private static string Hex(byte[] bytes)
        {
            var text = new StringBuilder("<");
            foreach (byte b in bytes) text.Append(b.ToString("x2"));
            return text.Append('>').ToString();
        }

        // A host value as the interface shows it: header, flags and elements.
        public static unsafe string Host(QelValue v)
        {
            if (v.IsNullPointer) return "<no value>";
            var text = new StringBuilder();
            int type = v.GetQelType();
            text.AppendFormat("type={0} null={1} array={2} dim={3}", type, v.IsNull(), v.IsArray(), v.GetArrayDimensional());
            if (v.IsArray() != 0)
            {
                text.AppendFormat(" rows={0} cols={1}", v.GetArrayRows(), v.GetArrayCols());
                int* flags;
                int flagCount;
                if (v.GetElementNullFlags(out flags, out flagCount) != 0)
                {
                    text.Append(" flags=");
                    for (int i = 0; i < flagCount; i++) text.Append(flags[i] != 0 ? '1' : '0');
                }
                text.Append(" elems=[").Append(HostElements(v, (EnumQelValueType)type)).Append(']');
            }
            else
            {
                text.Append(" value=").Append(HostScalar(v, (EnumQelValueType)type));
            }
            return text.ToString();
        }

        private static unsafe string HostScalar(QelValue v, EnumQelValueType type)
        {
            switch (type)
            {
                case EnumQelValueType.QelType_Int: { short x = 0; return v.GetInt(ref x) != 0 ? Element(x) : "-"; }
                case EnumQelValueType.QelType_UInt: { ushort x = 0; return v.GetUInt(ref x) != 0 ? Element(x) : "-"; }
                case EnumQelValueType.QelType_Long: { int x = 0; return v.GetLong(ref x) != 0 ? Element(x) : "-"; }
                case EnumQelValueType.QelType_ULong: { uint x = 0; return v.GetULong(ref x) != 0 ? Element(x) : "-"; }
                case EnumQelValueType.QelType_LongLong: { long x = 0; return v.GetLongLong(ref x) != 0 ? Element(x) : "-"; }
                case EnumQelValueType.QelType_LongPtr: { int x = 0; return v.GetLongPtr(ref x) != 0 ? Element(x) : "-"; }
                case EnumQelValueType.QelType_Byte: { byte x = 0; return v.GetByte(ref x) != 0 ? Element(x) : "-"; }
                case EnumQelValueType.QelType_Boolean: { int x = 0; return v.GetBoolean(ref x) != 0 ? Element(x) : "-"; }
                case EnumQelValueType.QelType_Char: { char x = '\0'; return v.GetChar(ref x) != 0 ? ((int)x).ToString(CultureInfo.InvariantCulture) : "-"; }
                case EnumQelValueType.QelType_Real: { float x = 0; return v.GetReal(ref x) != 0 ? Element(x) : "-"; }
                case EnumQelValueType.QelType_Double: { double x = 0; return v.GetDouble(ref x) != 0 ? Element(x) : "-"; }
                case EnumQelValueType.QelType_String:
                case EnumQelValueType.QelType_Decimal:
                case EnumQelValueType.QelType_Date:
                case EnumQelValueType.QelType_Time:
                case EnumQelValueType.QelType_DateTime:
                {
                    string s = null;
                    return v.GetText(type, ref s) != 0 ? Element(s) : "-";
                }
                case EnumQelValueType.QelType_Blob:
                {
                    byte* data;
                    int count;
                    if (v.GetBlob(out data, out count) == 0) return "-";
                    byte[] bytes = new byte[count];
                    for (int i = 0; i < count; i++) bytes[i] = data[i];
                    return Hex(bytes);
                }
                case EnumQelValueType.QelType_SQLCA:
                {
                    IntPtr variant = IntPtr.Zero;
                    return v.GetSQLCA(ref variant) != 0 && variant != IntPtr.Zero ? "vt" + *(ushort*)variant : "-";
                }
                default:
                    return "-";
            }
        }

        // Elements through the one-dimensional getter (the flat vector of
        // either shape), in host order.
        private static unsafe string HostElements(QelValue v, EnumQelValueType type)
        {
            HostArray a;
            if (v.GetArray(type, false, out a) == 0) return "-";
            var text = new StringBuilder();
            for (int i = 0; i < a.Count; i++)
            {
                if (i > 0) text.Append(',');
                text.Append(HostElement(a, type, i));
            }
            return text.ToString();
        }

        private static unsafe string HostElement(HostArray a, EnumQelValueType type, int i)
        {
            void* d = a.Data;
            switch (type)
            {
                case EnumQelValueType.QelType_Int: return ((short*)d)[i].ToString(CultureInfo.InvariantCulture);
                case EnumQelValueType.QelType_UInt: return ((ushort*)d)[i].ToString(CultureInfo.InvariantCulture);
                case EnumQelValueType.QelType_Long:
                case EnumQelValueType.QelType_LongPtr:
                case EnumQelValueType.QelType_Boolean:
                    return ((int*)d)[i].ToString(CultureInfo.InvariantCulture);
                case EnumQelValueType.QelType_ULong: return ((uint*)d)[i].ToString(CultureInfo.InvariantCulture);
                case EnumQelValueType.QelType_LongLong: return ((long*)d)[i].ToString(CultureInfo.InvariantCulture);
                case EnumQelValueType.QelType_Byte: return ((byte*)d)[i].ToString(CultureInfo.InvariantCulture);
                case EnumQelValueType.QelType_Char: return ((int)((char*)d)[i]).ToString(CultureInfo.InvariantCulture);
                case EnumQelValueType.QelType_Real: return ((float*)d)[i].ToString("R", CultureInfo.InvariantCulture);
                case EnumQelValueType.QelType_Double: return ((double*)d)[i].ToString("R", CultureInfo.InvariantCulture);
                case EnumQelValueType.QelType_Blob:
                {
                    byte** all = stackalloc byte*[i + 1];
                    int* lengths = stackalloc int[i + 1];
                    QelValue.GetBlobElements(a.Data, all, lengths, i + 1);
                    byte[] copy = new byte[lengths[i]];
                    for (int k = 0; k < copy.Length; k++) copy[k] = all[i][k];
                    return Hex(copy);
                }
                default:
                {
                    char** all = stackalloc char*[i + 1];
                    int* lengths = stackalloc int[i + 1];
                    QelValue.GetTextElements(a.Data, all, lengths, i + 1);
                    return Element(new string(all[i], 0, lengths[i]));
                }
            }
        }
    }
}
