// The OLE Automation VARIANT of sqlca values, read and written as the .NET
// Framework's Marshal does where this runtime differs.
using System;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    public static unsafe class HostVariants
    {
        // This runtime reads VT_NULL, VT_DATE, VT_CY, VT_DECIMAL, VT_INT and
        // VT_UINT as null, and writes DBNull, Decimal and DateTime as
        // VT_DISPATCH; the .NET Framework maps them to and from their own
        // values. The layout: the type tag at offset 0, the value at offset 8,
        // 24 bytes in all; a DECIMAL fills the first 16 bytes, its reserved
        // word under the tag.

        public const int VariantSize = 24;

        private const ushort VT_NULL = 1, VT_CY = 6, VT_DATE = 7, VT_DECIMAL = 14;
        private const ushort VT_INT = 22, VT_UINT = 23, VT_BYREF = 0x4000;
        private const ushort VT_DISPATCH = 9, VT_UNKNOWN = 13;

        public static object GetObjectForNativeVariant(IntPtr pSrcNativeVariant)
        {
            if (pSrcNativeVariant == IntPtr.Zero) throw new ArgumentNullException("pSrcNativeVariant");
            byte* variant = (byte*)pSrcNativeVariant;
            ushort vt = *(ushort*)variant;
            bool byRef = (vt & VT_BYREF) != 0;
            byte* data = byRef ? *(byte**)(variant + 8) : variant + 8;
            if (data != null)
            {
                switch ((ushort)(vt & ~VT_BYREF))
                {
                    case VT_NULL:
                        if (!byRef) return DBNull.Value;
                        break;
                    case VT_DATE: return DateTime.FromOADate(*(double*)data);
                    case VT_CY: return decimal.FromOACurrency(*(long*)data);
                    case VT_DECIMAL: return ReadDecimal(byRef ? data : variant);
                    case VT_INT: return *(int*)data;
                    case VT_UINT: return *(uint*)data;
                    case VT_DISPATCH:
                    case VT_UNKNOWN:
                        IntPtr unknown = *(IntPtr*)data;
                        if (unknown != IntPtr.Zero)
                        {
                            SqlcaCarrierState state;
                            object carried;
                            // The object's form is made in its own domain, which must stay
                            // while that runs.
                            IsolatedDomainGate.EnterShared();
                            try { carried = NativeHost.ResolveSqlcaCarrier(unknown, out state); }
                            finally { IsolatedDomainGate.ExitShared(); }
                            if (state == SqlcaCarrierState.SameDomain) return carried;
                            if (state == SqlcaCarrierState.OtherDomain) return SqlcaCrossing.Import(carried as byte[]);
                            if (state == SqlcaCarrierState.DomainUnloaded) throw SqlcaCrossing.Unloaded();
                        }
                        break;
                }
            }
            return Marshal.GetObjectForNativeVariant(pSrcNativeVariant);
        }

        public static void GetNativeVariantForObject(object obj, IntPtr pDstNativeVariant)
        {
            if (pDstNativeVariant == IntPtr.Zero) throw new ArgumentNullException("pDstNativeVariant");
            byte* variant = (byte*)pDstNativeVariant;
            if (obj is DBNull)
            {
                Clear(variant);
                *(ushort*)variant = VT_NULL;
            }
            else if (obj is decimal)
            {
                Clear(variant);
                WriteDecimal(variant, (decimal)obj);
                *(ushort*)variant = VT_DECIMAL;
            }
            else if (obj is DateTime)
            {
                double date = ((DateTime)obj).ToOADate();
                Clear(variant);
                *(ushort*)variant = VT_DATE;
                *(double*)(variant + 8) = date;
            }
            else if (IsCarriedObject(obj))
            {
                Clear(variant);
                *(IntPtr*)(variant + 8) = NativeHost.NewSqlcaCarrier(obj);
                *(ushort*)variant = VT_DISPATCH;
            }
            else
            {
                Marshal.GetNativeVariantForObject(obj, pDstNativeVariant);
            }
        }

        // An object that the runtime would hand out through its own
        // COM-callable wrapper (see interop/SqlcaCarrier.cpp for why it is not).
        private static bool IsCarriedObject(object obj)
        {
            if (obj == null) return false;
            Type type = obj.GetType();
            return !type.IsValueType && !type.IsArray && !(obj is string) && !Marshal.IsComObject(obj);
        }

        private static void Clear(byte* variant)
        {
            for (int i = 0; i < VariantSize; i++) variant[i] = 0;
        }

        // DECIMAL: reserved word, scale, sign (0x80 negative), high 32 bits,
        // low 64 bits of the 96-bit magnitude.
        private static decimal ReadDecimal(byte* d)
        {
            byte scale = d[2];
            bool negative = (d[3] & 0x80) != 0;
            uint hi = *(uint*)(d + 4);
            ulong lo = *(ulong*)(d + 8);
            return new decimal(unchecked((int)(uint)lo), unchecked((int)(uint)(lo >> 32)), unchecked((int)hi), negative, scale);
        }

        private static void WriteDecimal(byte* d, decimal value)
        {
            int[] bits = decimal.GetBits(value);
            d[2] = (byte)((bits[3] >> 16) & 0xFF);
            d[3] = (byte)(bits[3] < 0 ? 0x80 : 0);
            *(uint*)(d + 4) = unchecked((uint)bits[2]);
            *(ulong*)(d + 8) = unchecked((uint)bits[0] | ((ulong)(uint)bits[1] << 32));
        }
    }
}
