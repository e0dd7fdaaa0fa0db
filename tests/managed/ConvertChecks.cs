// Checks of the managed value model and of the .NET-to-host direction, run
// inside the library's runtime: each returns "" when all its checks pass.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Threading;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    // Routed to the sqlca conversion by its simple name.
    public class AdoConnectionProxy
    {
    }

    namespace Foreign
    {
        // Share a scalar row's simple name without being that type.
        public struct Int16 { }

        public class String
        {
            public override string ToString() { return "foreign text"; }
        }
    }

    public static class ConvertChecks
    {
        // The host value made of o, as text; the value is released.
        private static string HostOf(object o)
        {
            QelValue v = new QelValue(CSValueConverter.DotNetValueToQelValue(o));
            try { return Show.Host(v); }
            finally { v.Release(); }
        }

        private static string HostOfNull(Type recorded)
        {
            CCSValue value = new CCSValue();
            value.SetCSType(recorded);
            value.SetValue(null);
            QelValue v = new QelValue(CSValueConverter.ToQelValue(value));
            try { return Show.Host(v); }
            finally { v.Release(); }
        }

        public static string ManagedValueAnswersFromObjectAndType()
        {
            var f = new Failures();

            var fresh = new CCSValue();
            f.Equal("fresh code", 0, fresh.GetQelType());
            f.Equal("fresh name", "", fresh.GetQelTypeString());
            f.Equal("fresh IsNull", 1, fresh.IsNull());
            f.Equal("fresh IsArray", 0, fresh.IsArray());
            f.Equal("fresh IsArrayArray", 0, fresh.IsArrayArray());
            f.Equal("fresh count", 0, fresh.GetArrayCount());

            var five = new CCSValue();
            five.SetValue(5);
            int l = 0;
            f.Equal("Int32 code", 2, five.GetQelType());
            f.Equal("Int32 GetLong", 1, five.GetLong(ref l));
            f.Equal("Int32 delivered", 5, l);
            f.Equal("Int32 name", "long", five.GetQelTypeString());
            f.Equal("Int32 IsArray", 0, five.IsArray());

            var bytes = new CCSValue();
            bytes.SetValue(new byte[3]);
            f.Equal("Byte[] code", 11, bytes.GetQelType());
            f.Equal("Byte[] name", "byte-ar1", bytes.GetQelTypeString());
            f.Equal("Byte[] 1-D", 1, bytes.IsOneDimensionalArray());
            f.Equal("Byte[] IsArrayArray", 0, bytes.IsArrayArray());
            f.Equal("Byte[] count", 3, bytes.GetArrayCount());

            var blobs = new CCSValue();
            blobs.SetValue(new byte[2][]);
            f.Equal("Byte[][] code", 11, blobs.GetQelType());
            f.Equal("Byte[][] IsArrayArray", 1, blobs.IsArrayArray());
            f.Equal("Byte[][] name", "blob-ar1", blobs.GetQelTypeString());

            var grid = new CCSValue();
            grid.SetValue(new int[2, 3]);
            f.Equal("Int32[,] 2-D", 1, grid.IsTwoDimensionalArray());
            f.Equal("Int32[,] count", 6, grid.GetArrayCount());
            f.Equal("Int32[,] dimensionality (SetValue writes none)", 0, grid.GetArrayDimensional());
            f.Equal("Int32[,] rows (SetValue writes none)", 0u, grid.GetArrayRows());

            var nullable = new CCSValue();
            nullable.SetCSType(typeof(int?));
            nullable.SetValue(null);
            f.Equal("null Nullable<Int32> IsNull", 1, nullable.IsNull());
            f.Equal("null Nullable<Int32> code", 2, nullable.GetQelType());
            f.Equal("null Nullable<Int32> name", "", nullable.GetQelTypeString());
            f.Equal("null Nullable<Int32> IsArray", 0, nullable.IsArray());

            var replaced = new CCSValue();
            replaced.SetCSType(typeof(string[]));
            replaced.SetValue((short)1);
            f.Equal("runtime type replaces the recorded one", typeof(short), replaced.GetCSType());
            f.Equal("replaced code", 1, replaced.GetQelType());
            f.Equal("replaced IsArray", 0, replaced.IsArray());

            var date = new CCSValue();
            date.InitWithDate("2024-01-02 00:00:00", 0);
            string text = null;
            f.Equal("GetDate", 1, date.GetDate(ref text));
            f.Equal("GetDate text", "2024-01-02 00:00:00", text);
            f.Equal("a date's code follows its String", 6, date.GetQelType());
            f.Equal("GetString on a date", 0, date.GetString(ref text));

            var cleared = new CCSValue();
            cleared.InitWithInt(3, 0);
            cleared.SetNull();
            short s = 9;
            f.Equal("GetInt after SetNull", 0, cleared.GetInt(ref s));
            f.Equal("untouched", (short)9, s);
            f.Equal("code after SetNull", 1, cleared.GetQelType());
            return f.ToString();
        }

        public static string TypeCodesAndNames()
        {
            var f = new Failures();
            object[,] table =
            {
                // type, code, name, IsArrayArray
                { typeof(DateTime), 14, "datetime", 0 }, { typeof(DateTime[]), 14, "datetime-ar1", 0 },
                { typeof(byte), 21, "byte", 0 }, { typeof(byte[]), 11, "byte-ar1", 0 }, { typeof(byte[,]), 21, "byte-ar2", 0 },
                { typeof(byte[][]), 11, "blob-ar1", 1 }, { typeof(byte[,][]), 21, "blob-ar2", 1 },
                { typeof(char[,]), 18, "char-ar2", 0 }, { typeof(short), 1, "int", 0 }, { typeof(ushort[]), 9, "uint-ar1", 0 },
                { typeof(int), 2, "long", 0 }, { typeof(uint[,]), 10, "ulong-ar2", 0 }, { typeof(long), 20, "longlong", 0 },
                { typeof(ulong), 20, "ulonglong", 0 }, { typeof(ulong[,]), 20, "ulonglong-ar2", 0 },
                { typeof(float), 3, "real", 0 }, { typeof(double[]), 4, "double-ar1", 0 }, { typeof(decimal), 5, "decimal", 0 },
                { typeof(string[,]), 6, "string-ar2", 0 }, { typeof(bool), 7, "boolean", 0 },
                { typeof(short?[]), 1, "", 0 }, { typeof(int?[,]), 2, "", 0 }, { typeof(byte?[]), 11, "", 0 },
                { typeof(int).MakeByRefType(), 2, "", 0 }, { typeof(object), 0, "", 0 }, { typeof(void), 0, "", 0 },
                { typeof(int[][]), 2, "", 1 }, { typeof(int[,,]), 2, "", 0 },
            };
            for (int i = 0; i < table.GetLength(0); i++)
            {
                Type t = (Type)table[i, 0];
                var v = new CCSValue();
                v.SetCSType(t);
                f.Equal(t + " code", (int)table[i, 1], v.GetQelType());
                f.Equal(t + " name", (string)table[i, 2], v.GetQelTypeString());
                f.Equal(t + " IsArrayArray", (int)table[i, 3], v.IsArrayArray());
            }
            return f.ToString();
        }

        public static string TypedFamiliesStoreAndDeliver()
        {
            var f = new Failures();

            var v = new CCSValue();
            v.InitWithLongPtr(7, 1);
            int lp = 0, l = 0;
            f.Equal("GetLongPtr", 1, v.GetLongPtr(ref lp));
            f.Equal("LongPtr value", 7, lp);
            f.Equal("GetLong on a longptr", 0, v.GetLong(ref l));
            f.Equal("longptr code from Int32", 2, v.GetQelType());
            f.Equal("IsRef", 1, v.IsRef());

            v.InitWithBoolean(true, 0);
            bool b = false;
            f.Equal("GetBoolean", 1, v.GetBoolean(ref b));
            f.True("Boolean value", b);
            f.Equal("IsRef reset", 0, v.IsRef());

            v.InitWithDecimal(1.50m, 0);
            decimal d = 0;
            f.Equal("GetDecimal", 1, v.GetDecimal(ref d));
            f.Equal("Decimal keeps its scale", "1.50", d.ToString(CultureInfo.InvariantCulture));

            v.InitWithString(null, 0);
            string text = "untouched";
            f.Equal("GetString of null", 1, v.GetString(ref text));
            f.Equal("a null string reads as empty", "", text);
            f.Equal("null string keeps the previous type", typeof(decimal), v.GetCSType());

            v.InitWithTime(null, 0);
            text = "untouched";
            f.Equal("GetTime of null", 1, v.GetTime(ref text));
            f.Equal("a null time stays null", null, text);

            short[] shorts = { 1, 2 };
            v.InitWithIntOneDimensionalArray(shorts, 0);
            short[] gotShorts = null;
            f.Equal("GetIntOneDimensionalArray", 1, v.GetIntOneDimensionalArray(ref gotShorts));
            f.True("the array itself", ReferenceEquals(shorts, gotShorts));
            f.Equal("1-D dimensionality", 1, v.GetArrayDimensional());
            double[,] grid = new double[2, 3];
            double[,] gotGrid = null;
            uint rows = 0, cols = 0;
            f.Equal("Get 2-D of another family", 0, v.GetDoubleTwoDimensionalArray(ref gotGrid, ref rows, ref cols));

            v.InitWithDoubleTwoDimensionalArray(grid, 2, 3, 0);
            f.Equal("GetDoubleTwoDimensionalArray", 1, v.GetDoubleTwoDimensionalArray(ref gotGrid, ref rows, ref cols));
            f.True("the grid itself", ReferenceEquals(grid, gotGrid));
            f.Equal("rows", 2u, rows);
            f.Equal("cols", 3u, cols);
            f.Equal("2-D dimensionality", 2, v.GetArrayDimensional());

            byte[] blob = { 9 };
            v.InitWithBlob(blob, 0);
            byte[] gotBlob = null;
            f.Equal("GetBlob", 1, v.GetBlob(ref gotBlob));
            f.True("the blob itself", ReferenceEquals(blob, gotBlob));
            f.Equal("blob dimensionality", 1, v.GetArrayDimensional());

            byte[,] blobGrid = new byte[1, 2];
            byte[,] gotBlobGrid = null;
            v.InitWithBlobTwoDimensionalArray(blobGrid, 1, 2, 0);
            f.Equal("GetBlobTwoDimensionalArray", 1, v.GetBlobTwoDimensionalArray(ref gotBlobGrid, ref rows, ref cols));
            f.True("the blob grid itself", ReferenceEquals(blobGrid, gotBlobGrid));

            v.InitWithChar('x', 0);
            char c = ' ';
            f.Equal("GetChar", 1, v.GetChar(ref c));
            f.Equal("Char value", 'x', c);
            f.Equal("GetByte of a char", 0, v.GetByte(ref blob[0]));
            return f.ToString();
        }

        public static string ManagedArgumentList()
        {
            var f = new Failures();
            var list = new CCSArgumentList();
            f.True("empty ToArray is an empty array", list.ToArray() != null && list.ToArray().Length == 0);
            object first = "a", third = 3;
            list.AddArray(new[] { first, null, third });
            f.Equal("count", 3u, list.GetCount());
            f.Equal("the null element is a null value", 1, list.GetArgument(1).IsNull());
            object[] back = list.ToArray();
            f.True("same objects back", back.Length == 3 && ReferenceEquals(back[0], first) && back[1] == null && ReferenceEquals(back[2], third));
            f.True("index at the count", list.GetArgument(3) == null);
            list.AddArgument(null);
            f.True("a null entry", list.GetArgument(3) == null && list.ToArray()[3] == null);
            list.AddArray(null);
            f.Equal("AddArray(null) adds nothing", 4u, list.GetCount());
            list.Release();
            f.Equal("Release empties", 0u, list.GetCount());
            return f.ToString();
        }

        public static string ArgumentListConversion()
        {
            var f = new Failures();
            f.True("null managed list", CCSArgumentListConverter.ToQelArgumentList(null) == IntPtr.Zero);
            f.Equal("null host list", 0u, CCSArgumentListConverter.FromQelArgumentList(IntPtr.Zero).GetCount());

            QelArgumentList empty = new QelArgumentList(CCSArgumentListConverter.ToQelArgumentList(new CCSArgumentList()));
            f.True("an empty list, not null", !empty.IsNullPointer && empty.GetCount() == 0);
            empty.Release();

            var managed = new CCSArgumentList();
            managed.AddArgument(null);
            var held = new CCSValue();
            held.SetCSType(typeof(string[]));
            managed.AddArgument(held);
            managed.AddArray(new object[] { (byte)4 });
            QelArgumentList host = new QelArgumentList(CCSArgumentListConverter.ToQelArgumentList(managed));
            try
            {
                f.Equal("one entry per managed entry", 3, host.GetCount());
                f.True("null entry stays a null pointer", host.GetArgument(0).IsNullPointer);
                f.Equal("null value described", "type=6 null=1 array=1 dim=1 rows=0 cols=0 flags= elems=[]", Show.Host(host.GetArgument(1)));
                f.Equal("following entry", "type=21 null=0 array=0 dim=0 value=4", Show.Host(host.GetArgument(2)));
            }
            finally
            {
                host.Release();
            }
            return f.ToString();
        }

        public static string ScalarsTowardTheHost()
        {
            var f = new Failures();
            CultureInfo saved = Thread.CurrentThread.CurrentCulture;
            try
            {
                Thread.CurrentThread.CurrentCulture = CultureInfo.InvariantCulture;
                f.Equal("UInt64 max clamps", "type=20 null=0 array=0 dim=0 value=9223372036854775807", HostOf(ulong.MaxValue));
                f.Equal("UInt64 just above", "type=20 null=0 array=0 dim=0 value=9223372036854775807", HostOf(9223372036854775808UL));
                f.Equal("UInt64 at the max", "type=20 null=0 array=0 dim=0 value=9223372036854775807", HostOf(9223372036854775807UL));
                f.Equal("UInt64 small", "type=20 null=0 array=0 dim=0 value=5", HostOf(5UL));
                f.Equal("Int32 is long", "type=2 null=0 array=0 dim=0 value=-1", HostOf(-1));
                f.Equal("Int16", "type=1 null=0 array=0 dim=0 value=-2", HostOf((short)-2));
                f.Equal("UInt16", "type=9 null=0 array=0 dim=0 value=65535", HostOf((ushort)65535));
                f.Equal("UInt32", "type=10 null=0 array=0 dim=0 value=4294967295", HostOf(uint.MaxValue));
                f.Equal("Byte", "type=21 null=0 array=0 dim=0 value=255", HostOf((byte)255));
                f.Equal("true is 1", "type=7 null=0 array=0 dim=0 value=1", HostOf(true));
                f.Equal("char", "type=18 null=0 array=0 dim=0 value=65", HostOf('A'));
                f.Equal("Single", "type=3 null=0 array=0 dim=0 value=-0.5", HostOf(-0.5f));
                f.Equal("Double", "type=4 null=0 array=0 dim=0 value=1E+300", HostOf(1e300));
                f.Equal("decimal keeps its scale", "type=5 null=0 array=0 dim=0 value=\"1.50\"", HostOf(1.50m));
                f.Equal("small negative decimal", "type=5 null=0 array=0 dim=0 value=\"-0.001\"", HostOf(-0.001m));
                f.Equal("datetime drops the fraction", "type=14 null=0 array=0 dim=0 value=\"2024-01-02 05:06:07\"",
                    HostOf(new DateTime(2024, 1, 2, 5, 6, 7, 890)));
                f.Equal("string cut at a zero unit", "type=6 null=0 array=0 dim=0 value=\"ab\"", HostOf("ab\0cd"));
                f.Equal("a foreign String goes by its ToString", "type=6 null=0 array=0 dim=0 value=\"foreign text\"",
                    HostOf(new Foreign.String()));

                CultureInfo dotted = (CultureInfo)CultureInfo.InvariantCulture.Clone();
                dotted.DateTimeFormat.TimeSeparator = ".";
                Thread.CurrentThread.CurrentCulture = dotted;
                f.Equal("not the current culture's time separator", "type=14 null=0 array=0 dim=0 value=\"2024-01-02 05:06:07\"",
                    HostOf(new DateTime(2024, 1, 2, 5, 6, 7)));
                Thread.CurrentThread.CurrentCulture = new CultureInfo("th-TH");
                f.Equal("not the current culture's calendar", "type=14 null=0 array=0 dim=0 value=\"2024-01-02 05:06:07\"",
                    HostOf(new DateTime(2024, 1, 2, 5, 6, 7)));
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = saved;
            }

            // Each row of the table encodes into its own host type; a text
            // row's encoder is made only when its type first crosses.
            foreach (HostTypeRow row in HostTypes.Rows)
            {
                string host = HostOf(row.Type == typeof(string) ? "" : Activator.CreateInstance(row.Type));
                f.True(row.Type.Name + " crosses as host type " + (int)row.Code + ", not " + host,
                    host.StartsWith("type=" + (int)row.Code + " ", StringComparison.Ordinal));
            }

            const string none = "type=0 null=0 array=0 dim=0 value=-";
            f.Equal("IntPtr", none, HostOf(IntPtr.Zero));
            f.Equal("enumeration, as its underlying integer", "type=2 null=0 array=0 dim=0 value=1", HostOf(DayOfWeek.Monday));
            f.Equal("other class", none, HostOf(new object()));
            f.Equal("DBNull", none, HostOf(DBNull.Value));
            f.Throws<InvalidCastException>("a foreign Int16 does not unbox", () => HostOf(new Foreign.Int16()));
            f.Throws<ArgumentNullException>("null object", () => CSValueConverter.DotNetValueToQelValue(null));
            return f.ToString();
        }

        public static string ArraysTowardTheHost()
        {
            var f = new Failures();
            f.Equal("Int32[,] 2x3 column after column", "type=2 null=0 array=1 dim=2 rows=2 cols=3 flags=000000 elems=[1,4,2,5,3,6]",
                HostOf(new int[,] { { 1, 2, 3 }, { 4, 5, 6 } }));
            f.Equal("Nullable<Int32>[]", "type=2 null=0 array=1 dim=1 rows=0 cols=0 flags=010 elems=[5,0,7]",
                HostOf(new int?[] { 5, null, 7 }));
            f.Equal("Nullable<Double>[,] [1,0] missing", "type=4 null=0 array=1 dim=2 rows=2 cols=2 flags=0100 elems=[1,0,2,4]",
                HostOf(new double?[,] { { 1, 2 }, { null, 4 } }));
            f.Equal("Nullable<Char>[] null is a space", "type=18 null=0 array=1 dim=1 rows=0 cols=0 flags=010 elems=[97,32,98]",
                HostOf(new char?[] { 'a', null, 'b' }));
            f.Equal("Nullable<Char>[,] null is a space", "type=18 null=0 array=1 dim=2 rows=1 cols=2 flags=10 elems=[32,98]",
                HostOf(new char?[,] { { null, 'b' } }));
            f.Equal("Char[] every flag 0", "type=18 null=0 array=1 dim=1 rows=0 cols=0 flags=00 elems=[0,98]",
                HostOf(new[] { '\0', 'b' }));
            f.Equal("Boolean[] as 1 and 0", "type=7 null=0 array=1 dim=1 rows=0 cols=0 flags=00 elems=[1,0]",
                HostOf(new[] { true, false }));
            f.Equal("Nullable<Boolean>[,]", "type=7 null=0 array=1 dim=2 rows=2 cols=1 flags=01 elems=[1,0]",
                HostOf(new bool?[,] { { true }, { null } }));
            f.Equal("UInt64[] clamps", "type=20 null=0 array=1 dim=1 rows=0 cols=0 flags=00 elems=[9223372036854775807,1]",
                HostOf(new[] { ulong.MaxValue, 1UL }));
            f.Equal("Nullable<UInt64>[,] clamps", "type=20 null=0 array=1 dim=2 rows=1 cols=2 flags=01 elems=[9223372036854775807,0]",
                HostOf(new ulong?[,] { { 9223372036854775808UL, null } }));
            f.Equal("Int16[]", "type=1 null=0 array=1 dim=1 rows=0 cols=0 flags=00 elems=[-1,2]", HostOf(new short[] { -1, 2 }));
            f.Equal("UInt16?[]", "type=9 null=0 array=1 dim=1 rows=0 cols=0 flags=10 elems=[0,3]", HostOf(new ushort?[] { null, 3 }));
            f.Equal("UInt32[,]", "type=10 null=0 array=1 dim=2 rows=1 cols=1 flags=0 elems=[7]", HostOf(new uint[,] { { 7 } }));
            f.Equal("Int64[]", "type=20 null=0 array=1 dim=1 rows=0 cols=0 flags=0 elems=[-9]", HostOf(new long[] { -9 }));
            f.Equal("Single?[]", "type=3 null=0 array=1 dim=1 rows=0 cols=0 flags=01 elems=[1.5,0]", HostOf(new float?[] { 1.5f, null }));
            f.Equal("Byte[] is a byte array, not a blob", "type=21 null=0 array=1 dim=1 rows=0 cols=0 flags=000 elems=[1,2,3]",
                HostOf(new byte[] { 1, 2, 3 }));
            f.Equal("Byte[,] is a 2-D byte array", "type=21 null=0 array=1 dim=2 rows=1 cols=2 flags=00 elems=[1,2]",
                HostOf(new byte[,] { { 1, 2 } }));
            f.Equal("Byte[][] is a blob array", "type=11 null=0 array=1 dim=1 rows=0 cols=0 flags=010 elems=[<>,<>,<0a0b>]",
                HostOf(new byte[][] { new byte[0], null, new byte[] { 10, 11 } }));
            f.Equal("Byte[][,] is a 2-D blob array", "type=11 null=0 array=1 dim=2 rows=2 cols=1 flags=10 elems=[<>,<01>]",
                HostOf(new byte[,][] { { null }, { new byte[] { 1 } } }));
            f.Equal("String[] keeps full text", "type=6 null=0 array=1 dim=1 rows=0 cols=0 flags=010 elems=[\"a\\0b\",\"\",\"\"]",
                HostOf(new[] { "a\0b", null, "" }));
            f.Equal("String[,]", "type=6 null=0 array=1 dim=2 rows=2 cols=2 flags=0010 elems=[\"a\",\"c\",\"\",\"d\"]",
                HostOf(new string[,] { { "a", null }, { "c", "d" } }));
            f.Equal("Nullable<Decimal>[]", "type=5 null=0 array=1 dim=1 rows=0 cols=0 flags=01 elems=[\"1.50\",\"\"]",
                HostOf(new decimal?[] { 1.50m, null }));
            f.Equal("Decimal[,]", "type=5 null=0 array=1 dim=2 rows=1 cols=2 flags=00 elems=[\"-0.001\",\"2\"]",
                HostOf(new decimal[,] { { -0.001m, 2m } }));

            CultureInfo saved = Thread.CurrentThread.CurrentCulture;
            try
            {
                Thread.CurrentThread.CurrentCulture = CultureInfo.InvariantCulture;
                f.Equal("DateTime[]", "type=14 null=0 array=1 dim=1 rows=0 cols=0 flags=0 elems=[\"2024-01-02 03:04:05\"]",
                    HostOf(new[] { new DateTime(2024, 1, 2, 3, 4, 5, 600) }));
                f.Equal("Nullable<DateTime>[,]", "type=14 null=0 array=1 dim=2 rows=2 cols=1 flags=10 elems=[\"\",\"2000-02-29 00:00:00\"]",
                    HostOf(new DateTime?[,] { { null }, { new DateTime(2000, 2, 29) } }));
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = saved;
            }

            f.Equal("empty Int32[]", "type=2 null=0 array=1 dim=1 rows=0 cols=0 flags= elems=[]", HostOf(new int[0]));
            f.Equal("empty String[]", "type=6 null=0 array=1 dim=1 rows=0 cols=0 flags= elems=[]", HostOf(new string[0]));
            f.Equal("empty Byte[][]", "type=11 null=0 array=1 dim=1 rows=0 cols=0 flags= elems=[]", HostOf(new byte[0][]));
            f.Equal("0 rows", "type=2 null=0 array=1 dim=2 rows=0 cols=3 flags= elems=[]", HostOf(new int?[0, 3]));
            f.Equal("0 columns", "type=6 null=0 array=1 dim=2 rows=2 cols=0 flags= elems=[]", HostOf(new string[2, 0]));

            const string none = "type=0 null=0 array=0 dim=0 value=-";
            f.Equal("Object[]", none, HostOf(new object[] { 1 }));
            f.Equal("jagged Int32[][]", none, HostOf(new int[1][]));
            f.Equal("rank 3", none, HostOf(new int[1, 1, 1]));
            f.Equal("1-D with a lower bound of 1", none, HostOf(Array.CreateInstance(typeof(int), new[] { 2 }, new[] { 1 })));
            f.Equal("Int32?[][]", none, HostOf(new int?[1][]));
            return f.ToString();
        }

        // The type a null host value is matched as (HostTypes.ConvertedTypeOf)
        // is the runtime type the converters give a value of that host type
        // and shape: a scalar, and an array header without elements; for
        // every family of the host type table but the sqlca.
        public static string NullsNameTheTypesTheirValuesConvertTo()
        {
            var f = new Failures();
            var seen = new HashSet<int>();
            var scalars = new Action<QelValue>[]
            {
                v => v.InitWithInt(1), v => v.InitWithUInt(1), v => v.InitWithLong(1), v => v.InitWithULong(1),
                v => v.InitWithLongLong(1), v => v.InitWithLongPtr(1), v => v.InitWithByte(1),
                v => v.InitWithBoolean(1), v => v.InitWithChar('x'), v => v.InitWithReal(1), v => v.InitWithDouble(1),
                v => v.InitWithString("x"), v => v.InitWithDecimal("1.5"),
                v => v.InitWithText(EnumQelValueType.QelType_Date, "2024-01-02 00:00:00"),
                v => v.InitWithText(EnumQelValueType.QelType_Time, "2024-01-02 03:04:05"),
                v => v.InitWithDateTime("2024-01-02 03:04:05"), v => v.InitWithBlob(new byte[] { 1 }),
            };
            foreach (Action<QelValue> init in scalars)
            {
                QelValue v = QelValue.New();
                try
                {
                    init(v);
                    int code = v.GetQelType();
                    seen.Add(code);
                    for (int rank = 0; rank <= 2; rank++)
                    {
                        if (rank > 0)
                        {
                            v.Release();
                            v = QelValue.New();
                            v.SetQelType(code);
                            v.SetArray(1);
                            if (rank == 1) v.SetOneDimensionalArray(1);
                            else v.SetTwoDimensionalArray(1);
                        }
                        object converted = CSValueConverter.QelValueToDotNetValue(v.Ptr);
                        f.Equal("code " + code + " rank " + rank, converted == null ? null : converted.GetType(),
                                HostTypes.ConvertedTypeOf(code, rank));
                    }
                }
                finally
                {
                    v.Release();
                }
            }
            foreach (HostFamilyRow family in HostTypes.Families)
                if (family.Shape != HostShape.Sqlca) f.True(family.Code + " is among the values above", seen.Contains((int)family.Code));
            f.Equal("none", null, HostTypes.ConvertedTypeOf((int)EnumQelValueType.QelType_None, 0));
            f.Equal("sqlca", null, HostTypes.ConvertedTypeOf((int)EnumQelValueType.QelType_SQLCA, 0));
            f.Equal("rank -1", null, HostTypes.ConvertedTypeOf((int)EnumQelValueType.QelType_Long, -1));
            return f.ToString();
        }

        public static string NullValuesDescribedByTheirType()
        {
            var f = new Failures();
            f.Equal("Byte[] is a null blob scalar, one-dimensional", "type=11 null=1 array=0 dim=1 value=<>", HostOfNull(typeof(byte[])));
            f.Equal("Byte[][] stays a blob array", "type=11 null=1 array=1 dim=1 rows=0 cols=0 flags= elems=[]", HostOfNull(typeof(byte[][])));
            f.Equal("Byte[,][] is a 2-D byte array", "type=21 null=1 array=1 dim=2 rows=0 cols=0 flags= elems=[]", HostOfNull(typeof(byte[,][])));
            f.Equal("Nullable<Int32> is a null long", "type=2 null=1 array=0 dim=0 value=0", HostOfNull(typeof(int?)));
            f.Equal("Int32?[,] is a null 2-D long array", "type=2 null=1 array=1 dim=2 rows=0 cols=0 flags= elems=[]", HostOfNull(typeof(int?[,])));
            f.Equal("String[] is a null string array", "type=6 null=1 array=1 dim=1 rows=0 cols=0 flags= elems=[]", HostOfNull(typeof(string[])));
            f.Equal("UInt64 is a null longlong", "type=20 null=1 array=0 dim=0 value=0", HostOfNull(typeof(ulong)));
            f.Equal("Void", "type=0 null=1 array=0 dim=0 value=-", HostOfNull(typeof(void)));
            f.Equal("no recorded type", "type=0 null=1 array=0 dim=0 value=-", HostOfNull(null));
            f.Throws<ArgumentNullException>("no managed value", () => CSValueConverter.ToQelValue(null));
            f.True("no host value gives no managed value", CSValueConverter.FromQelValue(IntPtr.Zero) == null);
            f.True("no host array", CSValueConverter.QelValueToDotNetOneDimensional(IntPtr.Zero) == null
                && CSValueConverter.QelValueToDotNetTwoDimensional(IntPtr.Zero) == null);
            return f.ToString();
        }

        // Each source fails before the host value is written: its lower bounds
        // are not 0. The value keeps what it held.
        public static string FailedConversionsLeaveTheHostValueAsItWas()
        {
            var f = new Failures();
            Array[] sources =
            {
                Array.CreateInstance(typeof(int?), new[] { 2, 2 }, new[] { 1, 1 }),
                Array.CreateInstance(typeof(int), new[] { 2, 2 }, new[] { 0, 1 }),
                Array.CreateInstance(typeof(char?), new[] { 1, 1 }, new[] { 1, 0 }),
                Array.CreateInstance(typeof(string), new[] { 1, 2 }, new[] { 1, 1 }),
                Array.CreateInstance(typeof(DateTime), new[] { 1, 2 }, new[] { 1, 1 }),
                Array.CreateInstance(typeof(byte[]), new[] { 1, 2 }, new[] { 1, 1 }),
            };
            foreach (Array source in sources)
            {
                QelValue v = QelValue.New();
                try
                {
                    v.InitWithLong(42);
                    v.SetElementNullFlags(new[] { 1, 1 });
                    string before = Show.Host(v);
                    f.Throws<IndexOutOfRangeException>(source.GetType() + " with lower bounds",
                        () => CSValueConverter.DotNetValueToQelTwoDimensionalArray(source, v.Ptr));
                    f.Equal(source.GetType() + " left the value", before, Show.Host(v));
                    f.Throws<IndexOutOfRangeException>(source.GetType() + " as a new value",
                        () => CSValueConverter.DotNetValueToQelValue(source));
                }
                finally
                {
                    v.Release();
                }
            }
            return f.ToString();
        }

        public static string SqlcaCarriesAManagedObject()
        {
            var f = new Failures();
            var proxy = new AdoConnectionProxy();
            QelValue v = new QelValue(CSValueConverter.DotNetValueToQelValue(proxy));
            try
            {
                f.Equal("an sqlca host value holding VT_DISPATCH", "type=16539 null=0 array=0 dim=0 value=vt9", Show.Host(v));
                f.True("the same object comes back", ReferenceEquals(proxy, CSValueConverter.QelValueToDotNetValue(v.Ptr)));
                ICSValue back = CSValueConverter.FromQelValue(v.Ptr);
                f.Equal("its managed value has no host code", 0, back.GetQelType());
                QelValue again = new QelValue(CSValueConverter.ToQelValue(back));
                try
                {
                    f.True("and goes back to the host as sqlca",
                        again.GetQelType() == 16539 && ReferenceEquals(proxy, CSValueConverter.QelValueToDotNetValue(again.Ptr)));
                }
                finally
                {
                    again.Release();
                }
            }
            finally
            {
                v.Release();
            }
            return f.ToString();
        }
    }
}
