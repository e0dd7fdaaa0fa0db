// Reads and writes one element of a public array property, addressed with
// the host's one-based indexes. The element is written into the array object
// that the property's get accessor returns; the set accessor is never called.
using System;
using System.Collections.Generic;
using System.Reflection;

namespace DotNetFrameworkInvokerNS
{
    public class CArrayProperty
    {
        private object m_clsClass;
        private PropertyInfo[] m_allProperties;
        private IntPtr m_pQelValue;
        private CMemberTable m_table;

        // The array types whose elements are read and written, and the
        // element types values are coerced to, made when an array element is
        // first read or written through the slower steps, not with the first
        // instance: an isolated domain that reads none does not make them.
        // The static constructor keeps the runtime from running the
        // initialisers any earlier.
        private static class ElementTypes
        {
            // Arrays of each type that crosses and of the nullable form of
            // each value type among them.
            public static readonly HashSet<Type> OneDimensional = new HashSet<Type>();
            public static readonly HashSet<Type> TwoDimensional = new HashSet<Type>();

            // No host value converts to these element types: a value written
            // to one of them is coerced by the loose rules (saturated into
            // SByte, parsed into Guid or TimeSpan) before it is stored.
            public static readonly HashSet<Type> Coerced = new HashSet<Type>();

            static ElementTypes()
            {
                foreach (HostTypeRow row in HostTypes.Rows)
                {
                    Add(row.Type, row);
                    if (row.Type.IsValueType) Add(typeof(Nullable<>).MakeGenericType(row.Type), row);
                }
            }

            private static void Add(Type element, HostTypeRow row)
            {
                OneDimensional.Add(element.MakeArrayType());
                TwoDimensional.Add(element.MakeArrayType(2));
                if (row.Has(HostTypeTraits.Coerced)) Coerced.Add(element);
            }
        }

        // instance: null for a handle bound to a class, whose table holds
        // only static members.
        internal CArrayProperty(object instance, CMemberTable table)
        {
            m_clsClass = instance;
            m_table = table;
            if (table != null) m_allProperties = table.Properties;
            m_pQelValue = IntPtr.Zero;
        }

        // The same member for another instance of the table's type (the
        // previous results released before).
        internal void Rebind(object instance)
        {
            m_clsClass = instance;
        }

        // read: the value as the native side read it before the call crossed
        // into managed code (ReadScalar's slot); null when the host's code
        // threw, which the value's conversion raises.
        internal unsafe int SetOneDimensionalArrayProperty(IntPtr lpPropertyName, int nIndex, IntPtr pValue, ScalarSlot* read)
        {
            return SetArrayProperty(lpPropertyName, new ElementIndex(unchecked(nIndex - 1)), pValue, read);
        }

        public int GetOneDimensionalArrayProperty(IntPtr lpPropertyName, int nIndex, IntPtr ppReturnValue)
        {
            return GetArrayProperty(lpPropertyName, new ElementIndex(unchecked(nIndex - 1)), ppReturnValue);
        }

        internal unsafe int SetTwoDimensionalArrayProperty(IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr pValue,
                                                           ScalarSlot* read)
        {
            return SetArrayProperty(lpPropertyName, new ElementIndex(unchecked(nFirstIndex - 1), unchecked(nSecondIndex - 1)), pValue, read);
        }

        public int GetTwoDimensionalArrayProperty(IntPtr lpPropertyName, int nFirstIndex, int nSecondIndex, IntPtr ppReturnValue)
        {
            return GetArrayProperty(lpPropertyName, new ElementIndex(unchecked(nFirstIndex - 1), unchecked(nSecondIndex - 1)), ppReturnValue);
        }

        // Destroys the host value handed out last; safe to call again.
        // Gives the result to the caller unfreed (HandedOutMemory).
        internal void HandOver(List<long> handedOut)
        {
            HandedOutMemory.AddValue(handedOut, m_pQelValue);
            m_pQelValue = IntPtr.Zero;
        }

        public unsafe void Release()
        {
            IntPtr value = m_pQelValue;
            m_pQelValue = IntPtr.Zero;
            // Compared as a pointer: IntPtr's operator is a call here.
            if ((void*)value != null) new QelValue(value).Release();
        }

        private unsafe int SetArrayProperty(IntPtr pPropertyName, ElementIndex arrIndex, IntPtr pValue, ScalarSlot* read)
        {
            if (m_table == null || m_allProperties == null) return (int)EnumDotNetErrorCode.DotNetNoInstance;
            AccessorCheck check = m_setterCheck.Find(m_table, m_table.ElementSetterChecks, pPropertyName, (table, found) => new AccessorCheck(table, found, false));
            PropertyInfo property = check.Property;
            if (ReferenceEquals(property, null)) return (int)EnumDotNetErrorCode.DotNetPropertyNotFound;
            if (!check.Public) return (int)EnumDotNetErrorCode.DotNetPropertyNotAccessible;

            // Read through whatever get accessor there is, public or not.
            object array = check.ReadArray(m_clsClass);
            if (array == null) return (int)EnumDotNetErrorCode.DotNetArrayPropertyNull;

            if ((void*)pValue == null) return (int)EnumDotNetErrorCode.DotNetPropertyFailed;
            if (read == null) throw QelValue.LastFault();
            ScalarSlot slot = *read;

            // A number that converts to exactly the element type, within the
            // bounds: stored from its bits by typed access, as SetValue below
            // would store the converted value.
            if (slot.Kind == SlotKind.Scalar && slot.Ok != 0)
            {
                ElementWriter writer = ElementWriter.For(array.GetType());
                if (writer != null && writer.Write(array, arrIndex, slot.Type, &slot.Bits)) return (int)EnumDotNetErrorCode.DotNetSuccess;
            }
            object value = CSValueConverter.SlotToDotNetValue(pValue, &slot);

            Type element = array.GetType().GetElementType();
            if (value != null && ElementTypes.Coerced.Contains(element)) value = CArgumentHelper.CoerceLoose(value, element);
            return SetArrayElement(array, arrIndex, value)
                ? (int)EnumDotNetErrorCode.DotNetSuccess
                : (int)EnumDotNetErrorCode.DotNetPropertyFailed;
        }

        private unsafe int GetArrayProperty(IntPtr pPropertyName, ElementIndex arrIndex, IntPtr pReturnValue)
        {
            if (m_table == null || m_allProperties == null) return (int)EnumDotNetErrorCode.DotNetNoInstance;
            AccessorCheck check = m_getterCheck.Find(m_table, m_table.ElementGetterChecks, pPropertyName, (table, found) => new AccessorCheck(table, found, true));
            PropertyInfo property = check.Property;
            if (ReferenceEquals(property, null)) return (int)EnumDotNetErrorCode.DotNetPropertyNotFound;
            if (!check.Public) return (int)EnumDotNetErrorCode.DotNetPropertyNotAccessible;

            object array = check.ReadArray(m_clsClass);
            if (array == null) return (int)EnumDotNetErrorCode.DotNetArrayPropertyNull;

            // A number within the bounds of an array of numbers: its bits go
            // to the host, as the element's own host value would.
            ElementReader reader = ElementReader.For(array.GetType());
            long bits = 0;
            int hostType = reader != null ? reader.Read(array, arrIndex, &bits) : 0;
            if (hostType != 0)
            {
                IntPtr held = m_pQelValue;
                long status = NativeHost.SwapInScalar(&held, hostType, &bits);
                m_pQelValue = held;
                if (status == NativeHost.Fault) throw QelValue.LastFault();
                HostOut.Write(pReturnValue, held);
                return (int)EnumDotNetErrorCode.DotNetSuccess;
            }

            ICSValue element = GetArrayElement(array, arrIndex);
            IntPtr pValue = CSValueConverter.ToQelValue(element);
            if (pValue == IntPtr.Zero)
            {
                HostOut.Write(pReturnValue, IntPtr.Zero);
                return (int)EnumDotNetErrorCode.DotNetPropertyFailed;
            }

            IntPtr previous = m_pQelValue;
            m_pQelValue = pValue;
            if (previous != IntPtr.Zero) new QelValue(previous).Release();
            HostOut.Write(pReturnValue, pValue);
            return (int)EnumDotNetErrorCode.DotNetSuccess;
        }

        private bool SetArrayElement(object objArray, ElementIndex arrIndex, object objValue)
        {
            return arrIndex.Rank == 1
                ? SetOneDimensionalArrayElement(objArray, arrIndex.First, objValue)
                : SetTwoDimensionalArrayElement(objArray, arrIndex.First, arrIndex.Second, objValue);
        }

        // The value is stored as the converter made it, except that an array
        // of enumeration values takes a host integer or name by the
        // arguments' rule for them; whether it fits the element type is for
        // the platform's SetValue to decide.
        private bool SetOneDimensionalArrayElement(object objArray, int iIndex, object objValue)
        {
            if (!ElementTypes.OneDimensional.Contains(objArray.GetType()) && !IsEnumArray(objArray.GetType(), 1)) return false;
            ArrayServices.SetValue((Array)objArray, ToElement(objArray, objValue), iIndex);
            return true;
        }

        private bool SetTwoDimensionalArrayElement(object objArray, int iFirstIndex, int iSecondIndex, object objValue)
        {
            if (!ElementTypes.TwoDimensional.Contains(objArray.GetType()) && !IsEnumArray(objArray.GetType(), 2)) return false;
            ArrayServices.SetValue((Array)objArray, ToElement(objArray, objValue), iFirstIndex, iSecondIndex);
            return true;
        }

        private static object ToElement(object objArray, object objValue)
        {
            Type element = objArray.GetType().GetElementType();
            return objValue != null && CArgumentHelper.EnumMatch(element, objValue.GetType())
                ? CArgumentHelper.CoerceEnum(objValue, element)
                : objValue;
        }

        // E[] or Nullable<E>[] (E[,], Nullable<E>[,] for rank 2) of an enumeration E.
        private static bool IsEnumArray(Type arrayType, int rank)
        {
            if (!arrayType.IsArray || arrayType.GetArrayRank() != rank) return false;
            Type element = arrayType.GetElementType();
            if (CArgumentHelper.EnumTargetOf(element) == null) return false;
            return arrayType == (rank == 1 ? element.MakeArrayType() : element.MakeArrayType(2));
        }

        private ICSValue GetArrayElement(object objArray, ElementIndex pIndex)
        {
            return pIndex.Rank == 1
                ? GetOneDimensionalArrayElement(objArray, pIndex.First)
                : GetTwoDimensionalArrayElement(objArray, pIndex.First, pIndex.Second);
        }

        private ICSValue GetOneDimensionalArrayElement(object objArray, int iIndex)
        {
            CCSValue value = new CCSValue();
            if (ElementTypes.OneDimensional.Contains(objArray.GetType()) || IsEnumArray(objArray.GetType(), 1))
                value.SetValue(((Array)objArray).GetValue(iIndex));
            return TypedNull(value, objArray);
        }

        private ICSValue GetTwoDimensionalArrayElement(object objArray, int iFirstIndex, int iSecondIndex)
        {
            CCSValue value = new CCSValue();
            if (ElementTypes.TwoDimensional.Contains(objArray.GetType()) || IsEnumArray(objArray.GetType(), 2))
                value.SetValue(((Array)objArray).GetValue(iFirstIndex, iSecondIndex));
            return TypedNull(value, objArray);
        }

        // A missing element still tells the host what it would have been: the
        // innermost element type of the array (or the value's own type).
        private static ICSValue TypedNull(CCSValue value, object objArray)
        {
            if (value.IsNull() == 0) return value;
            Type t = objArray.GetType();
            while (t.HasElementType) t = t.GetElementType();
            value.SetCSType(t);
            return value;
        }

        private PropertyMemo<AccessorCheck> m_setterCheck;
        private PropertyMemo<AccessorCheck> m_getterCheck;

        // A property by its name and whether it has a public get accessor (for
        // a read) or set accessor (for a write, which requires one though it
        // never calls it), read once per name; and the compiled call of a
        // public get accessor without parameters, which reads the array as
        // PropertyInfo.GetValue does.
        internal sealed class AccessorCheck
        {
            private static readonly object[] s_noArguments = new object[0];

            public readonly PropertyInfo Property;
            public readonly bool Public;
            private readonly CompiledCall m_read;

            public AccessorCheck(CMemberTable table, PropertyInfo property, bool getter)
            {
                Property = property;
                if (property == null) return;
                MethodInfo accessor = getter ? property.GetGetMethod() : property.GetSetMethod();
                Public = accessor != null && accessor.IsPublic;
                MethodInfo read = property.GetGetMethod();
                if (read != null && read.GetParameters().Length == 0) m_read = table.AccessorCall(read);
            }

            public object ReadArray(object instance)
            {
                return m_read != null ? m_read.Invoke(instance, s_noArguments) : Property.GetValue(instance, null);
            }
        }
    }

    // Reads one element of an array of numbers (E[], Nullable<E>[], E[,] or
    // Nullable<E>[,] of the element types listed for the array properties) as
    // the host bits of its value, by typed access. Answers the host type, or
    // 0 where the general path must answer: an index outside the bounds (for
    // the platform's own exception), an element without a value, an element
    // type without plain host bits.
    internal abstract unsafe class ElementReader
    {
        public abstract int Read(object array, ElementIndex index, long* bits);

        private static readonly TypeCache<ElementReader> s_readers = new TypeCache<ElementReader>(Make);
        private static readonly ElementReader s_none = new NoReader();

        public static ElementReader For(Type arrayType) { return TypedElements.FormFor(s_readers, s_none, arrayType); }

        private static ElementReader Make(Type arrayType)
        {
            Type element = TypedElements.AcceptedElementOf(arrayType);
            if (element == null) return s_none;
            Type plain = Nullable.GetUnderlyingType(element) ?? element;
            int hostType = ScalarCall.HostTypeOf(plain);
            if (hostType == 0) return s_none;
            Type kind = plain == element ? typeof(PlainReader<>) : typeof(NullableReader<>);
            return (ElementReader)Activator.CreateInstance(kind.MakeGenericType(plain), hostType);
        }

        private sealed class NoReader : ElementReader
        {
            public override int Read(object array, ElementIndex index, long* bits) { return 0; }
        }

        // The element at index of an E[] or E[,] (the array type the reader was
        // made for); false outside the array's bounds.
        private static bool ElementAt<E>(object array, ElementIndex index, out E element)
        {
            element = default(E);
            if (!TypedElements.Within<E>(array, index)) return false;
            E[] one = array as E[];
            element = one != null ? one[index.First] : ((E[,])array)[index.First, index.Second];
            return true;
        }

        // What both readers of T elements hand on: the bits and the host type.
        private abstract class TypedReader<T> : ElementReader where T : struct
        {
            private readonly int m_hostType;
            private readonly ScalarCall.BitsWriter<T> m_bits = ScalarCall.WriterOf<T>();

            protected TypedReader(int hostType) { m_hostType = hostType; }

            protected int Put(T value, long* bits)
            {
                m_bits(value, bits);
                return m_hostType;
            }
        }

        private sealed class PlainReader<T> : TypedReader<T> where T : struct
        {
            public PlainReader(int hostType) : base(hostType) { }

            public override int Read(object array, ElementIndex index, long* bits)
            {
                T element;
                return ElementAt(array, index, out element) ? Put(element, bits) : 0;
            }
        }

        private sealed class NullableReader<T> : TypedReader<T> where T : struct
        {
            public NullableReader(int hostType) : base(hostType) { }

            public override int Read(object array, ElementIndex index, long* bits)
            {
                T? element;
                return ElementAt(array, index, out element) && element.HasValue ? Put(element.Value, bits) : 0;
            }
        }
    }

    // Stores a host number into one element of an array of numbers (E[] or
    // E[,] of the plain numeric element types listed for the array
    // properties) by typed access, when it converts to exactly an E: what
    // SetValue gives for the converted value, without its checks and boxed
    // look-ups. False where the general path must answer: a value of another
    // type, an index outside the bounds (for the platform's own exception).
    internal abstract unsafe class ElementWriter
    {
        // Stores a host scalar of that type from its bits when it converts to
        // exactly the element type and the index lies within the bounds;
        // false, with nothing stored, otherwise.
        public abstract bool Write(object array, ElementIndex index, int hostType, long* bits);

        private static readonly TypeCache<ElementWriter> s_writers = new TypeCache<ElementWriter>(Make);
        private static readonly ElementWriter s_none = new NoWriter();

        public static ElementWriter For(Type arrayType) { return TypedElements.FormFor(s_writers, s_none, arrayType); }

        private static ElementWriter Make(Type arrayType)
        {
            Type element = TypedElements.AcceptedElementOf(arrayType);
            // Numbers with host bits of their own; SByte is coerced first.
            if (element == null || element == typeof(sbyte) || ScalarCall.HostTypeOf(element) == 0) return s_none;
            return (ElementWriter)Activator.CreateInstance(typeof(TypedWriter<>).MakeGenericType(element));
        }

        private sealed class NoWriter : ElementWriter
        {
            public override bool Write(object array, ElementIndex index, int hostType, long* bits) { return false; }
        }

        private sealed class TypedWriter<E> : ElementWriter where E : struct
        {
            private readonly ScalarCall.BitsReader<E> m_bits = ScalarCall.ReaderOf<E>();

            public override bool Write(object array, ElementIndex index, int hostType, long* bits)
            {
                if (!ReferenceEquals(ScalarCall.ManagedTypeOf(hostType), typeof(E)) || !TypedElements.Within<E>(array, index))
                    return false;
                E value = m_bits(bits);
                E[] one = array as E[];
                if (one != null) one[index.First] = value;
                else ((E[,])array)[index.First, index.Second] = value;
                return true;
            }
        }
    }

    // The element an element operation names: one or two zero-based indexes,
    // as a value, so that an operation makes no array of them.
    internal struct ElementIndex
    {
        public readonly int Rank;
        public readonly int First;
        public readonly int Second;

        public ElementIndex(int first)
        {
            Rank = 1;
            First = first;
            Second = 0;
        }

        public ElementIndex(int first, int second)
        {
            Rank = 2;
            First = first;
            Second = second;
        }
    }

    // What the element reader and writer share.
    internal static class TypedElements
    {
        // E for exactly E[] or E[,], the array types the element operations
        // accept; null for any other type.
        public static Type AcceptedElementOf(Type arrayType)
        {
            if (!arrayType.IsArray) return null;
            int rank = arrayType.GetArrayRank();
            if (rank > 2) return null;
            Type element = arrayType.GetElementType();
            return arrayType == (rank == 1 ? element.MakeArrayType() : element.MakeArrayType(2)) ? element : null;
        }

        // Whether index names an element of array, an E[] or E[,]: as many
        // indexes as it has dimensions, each within its bounds.
        public static bool Within<E>(object array, ElementIndex index)
        {
            E[] one = array as E[];
            if (one != null) return index.Rank == 1 && (uint)index.First < (uint)one.Length;
            E[,] two = (E[,])array;
            return index.Rank == 2 && index.First >= two.GetLowerBound(0) && index.First <= two.GetUpperBound(0) &&
                   index.Second >= two.GetLowerBound(1) && index.Second <= two.GetUpperBound(1);
        }

        // The form made for the array type, when it has one and compiled
        // forms are in use; null otherwise.
        public static T FormFor<T>(TypeCache<T> forms, T none, Type arrayType) where T : class
        {
            T form = forms.Of(arrayType);
            return ReferenceEquals(form, none) ? null : FastPath.Compiled(form);
        }
    }
}
