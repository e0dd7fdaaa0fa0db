// Checks of the runtime services mended in TypeServices: each answers as the
// .NET Framework does, and the runtime's own answer, where it still differs,
// shows why the mend is there.
using System;
using System.Runtime.InteropServices;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    public static unsafe class ConvertPlatformChecks
    {
        private static string Names(Type[] types)
        {
            string[] names = new string[types.Length];
            for (int i = 0; i < types.Length; i++) names[i] = types[i].Name;
            return string.Join(",", names);
        }

        public static string GenericArgumentsOfArrayTypes()
        {
            var f = new Failures();
            f.Equal("the runtime's own answer for Nullable<Int32>[] (the reason for the mend)", 0,
                typeof(int?[]).GetGenericArguments().Length);
            f.Equal("Nullable<Int32>[]", "Int32", Names(TypeServices.GetGenericArguments(typeof(int?[]))));
            f.Equal("Nullable<Int32>[,]", "Int32", Names(TypeServices.GetGenericArguments(typeof(int?[,]))));
            f.Equal("Nullable<Double>[][]", "Double", Names(TypeServices.GetGenericArguments(typeof(double?[][]))));
            f.Equal("Nullable<Int16>&", "Int16", Names(TypeServices.GetGenericArguments(typeof(short?).MakeByRefType())));
            f.Equal("Nullable<Int16>[]&", "Int16", Names(TypeServices.GetGenericArguments(typeof(short?[]).MakeByRefType())));
            f.Equal("Dictionary<String,Int32>[]", "String,Int32",
                Names(TypeServices.GetGenericArguments(typeof(System.Collections.Generic.Dictionary<string, int>[]))));
            f.Equal("Nullable<Int32> itself", "Int32", Names(TypeServices.GetGenericArguments(typeof(int?))));
            f.Equal("Int32[]", "", Names(TypeServices.GetGenericArguments(typeof(int[]))));
            f.Equal("String", "", Names(TypeServices.GetGenericArguments(typeof(string))));
            f.Throws<ArgumentNullException>("null", () => TypeServices.GetGenericArguments(null));
            return f.ToString();
        }

        private static object Read(ushort vt, long payload)
        {
            byte* v = stackalloc byte[HostVariants.VariantSize];
            for (int i = 0; i < HostVariants.VariantSize; i++) v[i] = 0;
            *(ushort*)v = vt;
            *(long*)(v + 8) = payload;
            return HostVariants.GetObjectForNativeVariant((IntPtr)v);
        }

        private static object RawRead(ushort vt, long payload)
        {
            byte* v = stackalloc byte[HostVariants.VariantSize];
            for (int i = 0; i < HostVariants.VariantSize; i++) v[i] = 0;
            *(ushort*)v = vt;
            *(long*)(v + 8) = payload;
            return Marshal.GetObjectForNativeVariant((IntPtr)v);
        }

        // Writes o into a VARIANT and reads it back: the tag and the object.
        private static string Trip(object o)
        {
            byte* v = stackalloc byte[HostVariants.VariantSize];
            HostVariants.GetNativeVariantForObject(o, (IntPtr)v);
            ushort vt = *(ushort*)v;
            object back = HostVariants.GetObjectForNativeVariant((IntPtr)v);
            return "vt" + vt + " " + Show.Value(back);
        }

        public static string VariantValues()
        {
            var f = new Failures();
            const ushort VT_NULL = 1, VT_CY = 6, VT_DATE = 7, VT_DECIMAL = 14, VT_INT = 22, VT_UINT = 23, VT_I4 = 3, VT_BYREF = 0x4000;

            f.True("the runtime's own answer for VT_DATE (the reason for the mend)", RawRead(VT_DATE, 0) == null);
            f.True("VT_NULL is DBNull", ReferenceEquals(DBNull.Value, Read(VT_NULL, 0)));
            f.Equal("VT_DATE", "DateTime:2024-01-02 12:00:00.000", Show.Value(Read(VT_DATE, BitConverter.DoubleToInt64Bits(45293.5))));
            f.Equal("VT_CY", "Decimal:1.2345", Show.Value(Read(VT_CY, 12345)));
            f.Equal("VT_INT", "Int32:-3", Show.Value(Read(VT_INT, unchecked((uint)-3))));
            f.Equal("VT_UINT", "UInt32:4000000000", Show.Value(Read(VT_UINT, 4000000000)));
            f.Equal("VT_I4 goes to the runtime", "Int32:42", Show.Value(Read(VT_I4, 42)));

            double date = 45293.25;
            f.Equal("VT_DATE by reference", "DateTime:2024-01-02 06:00:00.000", Show.Value(Read(VT_DATE | VT_BYREF, (long)&date)));

            // A DECIMAL fills the first 16 bytes, its reserved word under the tag.
            byte* dec = stackalloc byte[HostVariants.VariantSize];
            for (int i = 0; i < HostVariants.VariantSize; i++) dec[i] = 0;
            *(ushort*)dec = VT_DECIMAL;
            dec[2] = 2;      // scale
            dec[3] = 0x80;   // negative
            *(ulong*)(dec + 8) = 123456;
            f.Equal("VT_DECIMAL", "Decimal:-1234.56", Show.Value(HostVariants.GetObjectForNativeVariant((IntPtr)dec)));

            f.Equal("DBNull is VT_NULL", "vt1 DBNull:", Trip(DBNull.Value));
            f.Equal("Decimal is VT_DECIMAL", "vt14 Decimal:-79228162514264337593543950335", Trip(decimal.MinValue));
            f.Equal("Decimal keeps its scale", "vt14 Decimal:0.0100", Trip(0.0100m));
            f.Equal("DateTime is VT_DATE", "vt7 DateTime:2024-01-02 12:00:00.000", Trip(new DateTime(2024, 1, 2, 12, 0, 0)));
            f.Equal("Int32 goes to the runtime", "vt3 Int32:5", Trip(5));
            f.Equal("null is VT_EMPTY", "vt0 null", Trip(null));

            object o = new object();
            byte* disp = stackalloc byte[HostVariants.VariantSize];
            HostVariants.GetNativeVariantForObject(o, (IntPtr)disp);
            f.Equal("a managed object is VT_DISPATCH", (ushort)9, *(ushort*)disp);
            f.True("and comes back as itself", ReferenceEquals(o, HostVariants.GetObjectForNativeVariant((IntPtr)disp)));
            QelValue.Check(NativeHost.VariantClear((IntPtr)disp));
            return f.ToString();
        }
    }
}
