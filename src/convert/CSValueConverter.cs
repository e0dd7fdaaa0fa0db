// Conversion between host values, managed values and .NET objects. Toward
// .NET the routine is chosen by the host value's flags and type code; toward
// the host by the object's runtime type: its simple name for scalars, exact
// type identity for arrays (ArrayRows).
using System;
using System.Collections.Generic;
using System.Globalization;

namespace DotNetFrameworkInvokerNS
{
    public static unsafe partial class CSValueConverter
    {
        // ---- entry points ----

        // A new managed value holding the .NET object, null for a null pointer.
        public static ICSValue FromQelValue(IntPtr pQelValue)
        {
            if (pQelValue == IntPtr.Zero) return null;
            CCSValue value = new CCSValue();
            value.SetValue(QelValueToDotNetValue(pQelValue));
            return value;
        }

        // A new CQelValue owned by the caller. A null managed value is described
        // by its recorded type: code and array shape, no elements.
        public static IntPtr ToQelValue(ICSValue csValue)
        {
            if (csValue == null) throw new ArgumentNullException("csValue");
            if (csValue.IsNull() == 0) return DotNetValueToQelValue(csValue.GetValue());

            QelValue value = QelValue.New();
            try
            {
                int type = csValue.GetQelType();
                int isArray = csValue.IsArray();
                value.SetNull();
                value.SetQelType(type);
                value.SetArray(isArray);
                if (isArray != 0)
                {
                    if (csValue.IsOneDimensionalArray() != 0) value.SetOneDimensionalArray(1);
                    if (csValue.IsTwoDimensionalArray() != 0) value.SetTwoDimensionalArray(1);
                }
                // A null Byte[] crosses as a null blob scalar; a null Byte[][]
                // stays a blob array.
                if (type == (int)EnumQelValueType.QelType_Blob && csValue.IsArrayArray() == 0) value.SetArray(0);
            }
            catch
            {
                value.Release();
                throw;
            }
            return value.Ptr;
        }

        // A new null CQelValue owned by the caller of the host type code and
        // dimensionality (0 for a scalar, 1 or 2) a host value had: code and
        // array shape, no elements.
        internal static IntPtr NewNull(int type, int rank)
        {
            QelValue value = QelValue.New();
            try
            {
                value.SetNull();
                value.SetQelType(type);
                if (rank != 0)
                {
                    value.SetArray(1);
                    if (rank == 1) value.SetOneDimensionalArray(1);
                    else value.SetTwoDimensionalArray(1);
                }
            }
            catch
            {
                value.Release();
                throw;
            }
            return value.Ptr;
        }

        // The null flag first, then the array flag, then the type code.
        public static object QelValueToDotNetValue(IntPtr pQelValue)
        {
            QelValue value = Required(pQelValue);
            ScalarSlot slot;
            value.ReadScalar(&slot);
            return SlotToDotNetValue(pQelValue, &slot);
        }

        // The rest of QelValueToDotNetValue once ReadScalar has filled the slot.
        internal static object SlotToDotNetValue(IntPtr pQelValue, ScalarSlot* slot)
        {
            if (slot->Kind == SlotKind.Null) return null;
            if (slot->Kind == SlotKind.Array) return QelValueToDotNetArray(pQelValue);
            return ScalarToCS(slot);
        }

        // QelValueToDotNetArray with the same host operations; when the array
        // it gives would be of type wouldBe, its plain twin instead where every
        // position has a value (ArrayRow.ToCSPlain).
        internal static object QelValueToDotNetArrayPlain(IntPtr pQelValue, Type wouldBe)
        {
            QelValue value = Required(pQelValue);
            bool twoDim;
            if (value.IsOneDimensionalArray() != 0) twoDim = false;
            else if (value.IsTwoDimensionalArray() != 0) twoDim = true;
            else return null;
            ArrayRow row = ArrayRows.ForHostType(value.GetQelType());
            if (row == null) return null;
            return row.PlainableType(twoDim) == wouldBe ? row.ToCSPlain(value, twoDim) : row.ToCS(value, twoDim);
        }

        // An array flag without a dimensionality of 1 or 2 converts to null.
        public static object QelValueToDotNetArray(IntPtr pQelValue)
        {
            QelValue value = Required(pQelValue);
            if (value.IsOneDimensionalArray() != 0) return QelValueToDotNetOneDimensional(pQelValue);
            if (value.IsTwoDimensionalArray() != 0) return QelValueToDotNetTwoDimensional(pQelValue);
            return null;
        }

        public static object QelValueToDotNetOneDimensional(IntPtr pQelValue)
        {
            return HostArrayToCS(pQelValue, false);
        }

        public static object QelValueToDotNetTwoDimensional(IntPtr pQelValue)
        {
            return HostArrayToCS(pQelValue, true);
        }

        private static object HostArrayToCS(IntPtr pQelValue, bool twoDim)
        {
            if (pQelValue == IntPtr.Zero) return null;
            QelValue value = new QelValue(pQelValue);
            ArrayRow row = ArrayRows.ForHostType(value.GetQelType());
            return row == null ? null : row.ToCS(value, twoDim);
        }

        // A new CQelValue owned by the caller; type code 0 when the object's
        // type has no conversion.
        public static IntPtr DotNetValueToQelValue(object objValue)
        {
            if (objValue == null) throw new ArgumentNullException("objValue");
            Type type = objValue.GetType();
            ScalarRoute route = ScalarRoute.Of(type);
            if (route.Encode != null) return NewScalar(route.Encode(objValue)).Ptr;

            QelValue value = QelValue.New();
            try
            {
                if (route.CarrierArray != null) DotNetValueToQelArray(ToCarrierArray((Array)objValue, route.CarrierArray), value.Ptr);
                else if (route.IsArray) DotNetValueToQelArray(objValue, value.Ptr);
                else if (route.IsSQLCA) ConvertSQLCAValueToQel(objValue, value.Ptr);
            }
            catch
            {
                value.Release();
                throw;
            }
            return value.Ptr;
        }

        public static void DotNetValueToQelArray(object objValue, IntPtr pQelValue)
        {
            Array array = (Array)objValue;
            switch (array.Rank)
            {
                case 1: DotNetValueToQelOneDimensionalArray(objValue, pQelValue); break;
                case 2: DotNetValueToQelTwoDimensionalArray(objValue, pQelValue); break;
            }
        }

        public static void DotNetValueToQelOneDimensionalArray(object objValue, IntPtr pQelValue)
        {
            ArrayRow row = ArrayRows.ForOneDimensional(objValue.GetType());
            if (row != null) row.ToQel((Array)objValue, Required(pQelValue));
        }

        public static void DotNetValueToQelTwoDimensionalArray(object objValue, IntPtr pQelValue)
        {
            ArrayRow row = ArrayRows.ForTwoDimensional(objValue.GetType());
            if (row != null) row.ToQel((Array)objValue, Required(pQelValue));
        }

        // An array of enumeration values (or of nullable ones) as the array of
        // their carriers (HostTypes.EnumCarrierOf) it crosses to the host as.
        private static Array ToCarrierArray(Array source, Type carrierArray)
        {
            Type element = carrierArray.GetElementType();
            Type carrier = Nullable.GetUnderlyingType(element) ?? element;
            if (source.Rank == 1)
            {
                Array one = Array.CreateInstance(element, source.Length);
                for (int i = 0; i < source.Length; i++) one.SetValue(ToCarrier(source.GetValue(i), carrier), i);
                return one;
            }
            int rows = source.GetLength(0), cols = source.GetLength(1);
            int row0 = source.GetLowerBound(0), col0 = source.GetLowerBound(1);
            Array two = Array.CreateInstance(element, rows, cols);
            for (int i = 0; i < rows; i++)
            {
                for (int j = 0; j < cols; j++) two.SetValue(ToCarrier(source.GetValue(row0 + i, col0 + j), carrier), i, j);
            }
            return two;
        }

        private static object ToCarrier(object item, Type carrier)
        {
            return item == null ? null : Convert.ChangeType(item, carrier, CultureInfo.InvariantCulture);
        }

        // The scalar routine of a runtime type, found by its simple name once
        // per type: the name alone decides, so the answer never changes. An
        // enumeration goes as the integer that carries it, and so do the
        // elements of an array of them.
        private sealed class ScalarRoute
        {
            public readonly Func<object, HostScalar> Encode;
            public readonly bool IsArray;
            public readonly bool IsSQLCA;
            public readonly Type CarrierArray;

            private ScalarRoute(Type type)
            {
                IsArray = type.IsArray;
                if (IsArray)
                {
                    CarrierArray = CarrierArrayOf(type);
                    return;
                }
                if (type.IsEnum)
                {
                    Type carrier = HostTypes.EnumCarrierOf(type);
                    Func<object, HostScalar> encode = EncoderNamed(carrier.Name);
                    if (encode != null) Encode = v => encode(ToCarrier(v, carrier));
                    return;
                }
                string name = type.Name;
                // Types of other namespaces share these simple names often
                // enough: only the platform's own are encoded.
                Type platform;
                if (!s_encodedByIdentity.TryGetValue(name, out platform) || platform == type) Encode = EncoderNamed(name);
                IsSQLCA = Encode == null && s_sqlcaTypeNames.Contains(name);
            }

            // E[] or Nullable<E>[] (and [,]) of an enumeration E: the same
            // array of E's carrier; null for other arrays.
            private static Type CarrierArrayOf(Type arrayType)
            {
                int rank = arrayType.GetArrayRank();
                if (rank > 2) return null;
                Type element = arrayType.GetElementType();
                Type underNullable = Nullable.GetUnderlyingType(element);
                Type e = underNullable ?? element;
                if (!e.IsEnum) return null;
                if (arrayType != (rank == 1 ? element.MakeArrayType() : element.MakeArrayType(2))) return null;
                Type carrier = HostTypes.EnumCarrierOf(e);
                if (underNullable != null) carrier = typeof(Nullable<>).MakeGenericType(carrier);
                return rank == 1 ? carrier.MakeArrayType() : carrier.MakeArrayType(2);
            }

            private static readonly TypeCache<ScalarRoute> s_routes = new TypeCache<ScalarRoute>(t => new ScalarRoute(t));

            public static ScalarRoute Of(Type type) { return s_routes.Of(type); }
        }

        private static QelValue Required(IntPtr pQelValue)
        {
            if (pQelValue == IntPtr.Zero) throw new ArgumentNullException("pQelValue");
            return new QelValue(pQelValue);
        }
    }
}
