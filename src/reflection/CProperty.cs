// Reads and writes a public property of one instance by name, the whole value
// at once (a scalar, or a whole array in one host value). A value being set
// is coerced to the property's type when it fits only loosely; a value read
// goes to the host as a new host value that this object keeps until the next
// successful read.
using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;

namespace DotNetFrameworkInvokerNS
{
    public unsafe class CProperty
    {
        private object m_clsClass;
        private PropertyInfo[] m_allProperties;
        // The value read last, in a native cell its proxy lends it, where the
        // native side renews it after a get it ran as planned.
        private readonly IntPtr* m_value;
        private CMemberTable m_table;

        // The native cells of a property member (Cells of them, zeroed): the
        // value, then the signatures of the getter plans the native side may
        // run as planned (GetterPlansCell). Its proxy keeps them for as long
        // as it lives and lends them to each property member it makes in
        // turn; a member leaves them empty (Release, HandOver).
        internal const int Cells = 1 + CrossingLayout.PlannedPlans;
        private readonly PlannedSet<GetterPlan> m_plannedGetters;

        // instance: null for a handle bound to a class, whose table holds
        // only static members.
        internal CProperty(object instance, CMemberTable table, IntPtr cells)
        {
            m_clsClass = instance;
            m_table = table;
            if (table != null) m_allProperties = table.Properties;
            m_value = (IntPtr*)cells;
            m_plannedGetters = new PlannedSet<GetterPlan>(m_value + 1);
        }

        private IntPtr m_pQelValue
        {
            get { return *m_value; }
            set { *m_value = value; }
        }

        // Where the value is kept, for the native side.
        internal IntPtr ValueCell { get { return (IntPtr)m_value; } }

        internal IntPtr GetterPlansCell { get { return m_plannedGetters.Cell; } }

        // After a get, under the handle's lock: the getter plan of the
        // property read joins those the native side may run as planned when
        // it can run there (a compiled getter whose value crosses as a host
        // scalar, renewed from the bits), in place of the oldest.
        internal void KeepPlannedGetter()
        {
            GetterPlan plan = m_getterPlan.Last;
            if (plan == null || plan.Signature == null) return;
            m_plannedGetters.Keep(plan, (IntPtr)plan.Signature);
        }

        // The getter plan at an index of GetterPlansCell; null when there is none.
        internal GetterPlan PlannedGetterAt(int index) { return m_plannedGetters.At(index); }

        private void ForgetPlannedGetters() { m_plannedGetters.Forget(); }

        // The same member for another instance of the table's type (the
        // previous results released before).
        internal void Rebind(object instance)
        {
            m_clsClass = instance;
        }

        // read: the value as the native side read it before the call crossed
        // into managed code (ReadScalar's slot); null when the host's code
        // threw, which the value's conversion raises.
        internal unsafe int SetProperty(IntPtr lpPropertyName, IntPtr pValue, ScalarSlot* read)
        {
            if (m_table == null || m_allProperties == null) return (int)EnumDotNetErrorCode.DotNetNoInstance;
            // The value is converted before the property is looked up, so a
            // missing value is reported even for a name that does not exist.
            if (pValue == IntPtr.Zero) return (int)EnumDotNetErrorCode.DotNetPropertyFailed;
            if (read == null) throw QelValue.LastFault();
            ScalarSlot slot = *read;

            // What the property's name leads to, read once: the property, its
            // public set accessor, its type and the compiled calls.
            SetterPlan plan = m_setterPlan.Find(m_table, m_table.SetterPlans, lpPropertyName, (table, found) => new SetterPlan(table, found));
            // A numeric scalar of exactly the property's type needs no
            // coercion: the set accessor takes its bits.
            if (plan.Scalar != null && slot.Kind == SlotKind.Scalar && slot.Ok != 0 && ScalarCall.ManagedTypeOf(slot.Type) == plan.PropertyType)
            {
                // The value's bits and a word for the stub's answer, as a
                // local rather than stackalloc (see GetScalar).
                ValueAndAnswer bits;
                bits.Value = slot.Bits;
                bits.Answer = 0;
                plan.Scalar.Invoke(m_clsClass, &bits.Value);
                return (int)EnumDotNetErrorCode.DotNetSuccess;
            }

            object value = CSValueConverter.SlotToDotNetValue(pValue, &slot);
            if (plan.Property == null) return (int)EnumDotNetErrorCode.DotNetPropertyNotFound;
            if (plan.Setter == null) return (int)EnumDotNetErrorCode.DotNetPropertyNotAccessible;
            return Store(plan, CoercedTo(plan.PropertyType, value));
        }

        // Sets the property to an object handle's instance (null for none):
        // it fits when the property's type is assignable from its runtime
        // type. valueKey names the handle in the text of a misfit.
        internal int SetPropertyObject(IntPtr lpPropertyName, object value, ulong valueKey)
        {
            if (m_table == null || m_allProperties == null) return (int)EnumDotNetErrorCode.DotNetNoInstance;
            SetterPlan plan = m_setterPlan.Find(m_table, m_table.SetterPlans, lpPropertyName, (table, found) => new SetterPlan(table, found));
            if (plan.Property == null) return (int)EnumDotNetErrorCode.DotNetPropertyNotFound;
            if (plan.Setter == null) return (int)EnumDotNetErrorCode.DotNetPropertyNotAccessible;
            if (value != null && !CArgumentHelper.HandleFits(plan.PropertyType, value.GetType()))
                throw new HandleArgumentException("The instance of handle " + valueKey + ", a " + value.GetType().FullName
                                                  + ", does not fit the property " + plan.Property.Name + " of type "
                                                  + plan.PropertyType.FullName);
            return Store(plan, value);
        }

        private int Store(SetterPlan plan, object value)
        {
            object[] args = { value };
            if (plan.Compiled != null && plan.Compiled.Accepts(args))
                plan.Compiled.Invoke(m_clsClass, args);
            else
                plan.Property.SetValue(m_clsClass, value, null);
            return (int)EnumDotNetErrorCode.DotNetSuccess;
        }

        private PropertyMemo<SetterPlan> m_setterPlan;

        private struct ValueAndAnswer
        {
            public long Value;
            public long Answer;
        }

        // A value that fits the property's type only loosely, coerced to it.
        private static object CoercedTo(Type propertyType, object value)
        {
            if (value == null) return null;
            return CArgumentHelper.CoerceLoose(value, propertyType) ?? value;
        }

        // What SetProperty reads of a property by its name, once per name.
        internal sealed class SetterPlan
        {
            public readonly PropertyInfo Property;
            public readonly MethodInfo Setter;       // null when there is no public set accessor
            public readonly Type PropertyType;
            public readonly CompiledCall Compiled;
            public readonly ScalarCall Scalar;       // null unless the type is a numeric scalar

            public SetterPlan(CMemberTable table, PropertyInfo property)
            {
                Property = property;
                if (property == null) return;
                MethodInfo setter = property.GetSetMethod();
                if (setter == null || !setter.IsPublic) return;
                Setter = setter;
                PropertyType = property.PropertyType;
                Compiled = table.AccessorCall(setter);
                // An indexer's set accessor takes more than the value.
                if (setter.GetParameters().Length == 1) Scalar = table.ScalarAccessorCall(setter);
            }
        }

        public int GetProperty(IntPtr lpPropertyName, IntPtr ppReturnValue)
        {
            if (m_table == null || m_allProperties == null) return (int)EnumDotNetErrorCode.DotNetNoInstance;
            GetterPlan plan = m_getterPlan.Find(m_table, m_table.GetterPlans, lpPropertyName, (table, found) => new GetterPlan(table, found));
            if (plan.Scalar != null) return GetScalar(plan.Scalar, ppReturnValue);
            PropertyInfo property = plan.Property;
            object value;
            int read = Read(plan, out value);
            if (read != (int)EnumDotNetErrorCode.DotNetSuccess) return read;

            // The previous value gives up its storage first and goes once the
            // new one is made, as a method call's results do (CMethod).
            QelValue.EmptyResults(IntPtr.Zero, m_pQelValue);
            IntPtr made;
            if (value != null)
            {
                // A value that is not null crosses by its runtime type alone.
                made = CSValueConverter.DotNetValueToQelValue(value);
            }
            else
            {
                CCSValue csValue = new CCSValue();
                csValue.SetCSType(property.PropertyType);
                made = CSValueConverter.ToQelValue(csValue);
            }
            IntPtr previous = m_pQelValue;
            m_pQelValue = made;
            if (previous != IntPtr.Zero) new QelValue(previous).Release();
            HostOut.Write(ppReturnValue, made);
            return (int)EnumDotNetErrorCode.DotNetSuccess;
        }

        // The property's value as the object it is, for a handle to hold.
        internal int GetPropertyObject(IntPtr lpPropertyName, out object value)
        {
            value = null;
            if (m_table == null || m_allProperties == null) return (int)EnumDotNetErrorCode.DotNetNoInstance;
            GetterPlan plan = m_getterPlan.Find(m_table, m_table.GetterPlans, lpPropertyName, (table, found) => new GetterPlan(table, found));
            return Read(plan, out value);
        }

        private int Read(GetterPlan plan, out object value)
        {
            value = null;
            if (plan.Property == null) return (int)EnumDotNetErrorCode.DotNetPropertyNotFound;
            if (!plan.Public) return (int)EnumDotNetErrorCode.DotNetPropertyNotAccessible;
            value = plan.Property.GetValue(m_clsClass, null);
            return (int)EnumDotNetErrorCode.DotNetSuccess;
        }

        // A numeric property through its get accessor's compiled code, the
        // value straight into a new host value: the steps below, in order.
        private int GetScalar(ScalarCall getter, IntPtr ppReturnValue)
        {
            // A local rather than stackalloc, which the runtime clears and
            // aligns on every call.
            long bits = 0;
            RunGetter(getter, &bits);
            return Deliver(getter, &bits, ppReturnValue);
        }

        // The getter's value, from its bits, into the value kept and out to
        // the host.
        internal int Deliver(ScalarCall getter, long* bits, IntPtr ppReturnValue)
        {
            // The cell says what is held at every step.
            long status = NativeHost.ReplaceScalar(m_value, getter.ReturnOutType, bits);
            if (status == NativeHost.Fault) throw QelValue.LastFault();
            HostOut.Write(ppReturnValue, m_pQelValue);
            return (int)EnumDotNetErrorCode.DotNetSuccess;
        }

        // The get accessor's compiled code, the value's bits into *bits; what
        // the accessor raised is thrown.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        private void RunGetter(ScalarCall getter, long* bits)
        {
            getter.Invoke(m_clsClass, bits);
        }

        // A get of plan (one of GetterPlansCell's)
        // that the native side decided on before the crossing: the same
        // compiled getter as GetScalar, whose value the native side renews
        // from the bits once it is back (CrossingLayout.PlannedRenew), or
        // Deliver does.
        internal int RunPlanned(GetterPlan plan, long* bits)
        {
            RunGetter(plan.Scalar, bits);
            return CrossingLayout.PlannedRenew;
        }

        private PropertyMemo<GetterPlan> m_getterPlan;

        // What GetProperty reads of a property by its name, once per name:
        // the property, whether its get accessor is public, and compiled code
        // for a public get accessor without parameters that answers a number,
        // which crosses as bits. With that code comes a signature in
        // unmanaged memory (laid out as the native PlanSignature, of no
        // arguments): the property's own name, by which the native side finds
        // the next get to fit it, and the host type of the value; it lives as
        // long as the plan.
        internal sealed class GetterPlan
        {
            public readonly PropertyInfo Property;
            public readonly bool Public;
            public readonly ScalarCall Scalar;
            public readonly byte* Signature;

            public GetterPlan(CMemberTable table, PropertyInfo property)
            {
                Property = property;
                if (property == null) return;
                MethodInfo getter = property.GetGetMethod();
                if (getter == null || !getter.IsPublic) return;
                Public = true;
                if (getter.GetParameters().Length != 0) return;
                ScalarCall call = table.ScalarAccessorCall(getter);
                if (call == null || call.ReturnOutType == 0) return;
                Scalar = call;
                Signature = MakeSignature(property.Name, call.ReturnOutType);
            }

            // The name is the property's, which the look-up by any name that
            // finds this property finds again.
            private static byte* MakeSignature(string name, int returnType)
            {
                int headerBytes = CrossingLayout.PlanHeaderBytes;
                byte* block = (byte*)Marshal.AllocHGlobal(headerBytes + (name.Length + 1) * 2);
                for (int i = 0; i < headerBytes; i++) block[i] = 0;
                int* header = (int*)block;
                header[1] = name.Length;
                header[2] = returnType;
                char* text = (char*)(block + headerBytes);
                for (int i = 0; i < name.Length; i++) text[i] = name[i];
                text[name.Length] = '\0';
                return block;
            }

            ~GetterPlan()
            {
                if (Signature != null) Marshal.FreeHGlobal((IntPtr)Signature);
            }
        }

        // Destroys the host value handed out last; safe to call again.
        // Gives the result to the caller unfreed (HandedOutMemory).
        internal void HandOver(List<long> handedOut)
        {
            HandedOutMemory.AddValue(handedOut, m_pQelValue);
            m_pQelValue = IntPtr.Zero;
            ForgetPlannedGetters();
        }

        public void Release()
        {
            ForgetPlannedGetters();
            IntPtr value = m_pQelValue;
            m_pQelValue = IntPtr.Zero;
            // Compared as a pointer: IntPtr's operator is a call here.
            if ((void*)value != null) new QelValue(value).Release();
        }
    }
}
