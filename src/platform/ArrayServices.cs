// Storing one element into an array, as the .NET Framework's Array.SetValue
// does it. This runtime's SetValue converts anything it is given for an array
// of nullable elements: a value of another value type is stored as garbage
// bits, and a reference aborts the whole process. Its refusals for other
// arrays also come without a message.
using System;

namespace DotNetFrameworkInvokerNS
{
    public static class ArrayServices
    {
        private const string CannotStore = "Object cannot be stored in an array of this type.";

        public static void SetValue(Array array, object value, params int[] indices)
        {
            if (array == null) throw new ArgumentNullException("array");
            if (value != null) CheckStorable(array.GetType().GetElementType(), value);
            array.SetValue(value, indices);
        }

        private static void CheckStorable(Type element, object value)
        {
            Type source = value.GetType();
            if (source == element || element == typeof(object)) return;
            if (!element.IsValueType)
            {
                if (!element.IsInstanceOfType(value)) throw new InvalidCastException(CannotStore);
                return;
            }
            // A nullable element takes only a value of exactly its underlying type.
            Type underlying = Nullable.GetUnderlyingType(element);
            if (underlying != null)
            {
                if (source != underlying) throw new InvalidCastException(CannotStore);
                return;
            }
            // Between primitives the runtime's own widening rules decide.
            Type target = element.IsEnum ? Enum.GetUnderlyingType(element) : element;
            Type from = source.IsEnum ? Enum.GetUnderlyingType(source) : source;
            if (!target.IsPrimitive || !from.IsPrimitive) throw new InvalidCastException(CannotStore);
        }
    }
}
