// An sqlca value read in another application domain than its object's comes
// in as remoting would bring it: a MarshalByRefObject by reference, a
// serializable object as a copy. Anything else is refused, since the raw
// object would let this domain keep an object of a domain that may unload.
using System;
using System.IO;
using System.Runtime.Remoting;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace DotNetFrameworkInvokerNS
{
    internal static class SqlcaCrossing
    {
        // The first byte of an exported form: what follows.
        private const byte Carried = 1, Refused = 0;

        // Runs in the object's own domain, called by the native side of
        // ResolveSqlcaCarrier; never raises. The form is either the serialized
        // object (an ObjRef for a MarshalByRefObject) or why it cannot cross.
        public static byte[] Export(object obj)
        {
            try
            {
                MarshalByRefObject byReference = obj as MarshalByRefObject;
                object form;
                if (byReference != null) form = RemotingServices.Marshal(byReference);
                else if (obj.GetType().IsSerializable) form = obj;
                else return Refusal("its type " + obj.GetType().FullName + " is neither a MarshalByRefObject nor serializable");
                using (MemoryStream stream = new MemoryStream())
                {
                    stream.WriteByte(Carried);
                    new BinaryFormatter().Serialize(stream, form);
                    return stream.ToArray();
                }
            }
            catch (Exception e)
            {
                return Refusal("it could not be made ready to cross: " + PlatformServices.MessageOf(e));
            }
        }

        // In the domain that reads the value: the proxy or copy of the object.
        public static object Import(byte[] form)
        {
            if (form == null || form.Length == 0) throw Foreign("it could not be made ready to cross");
            if (form[0] != Carried) throw Foreign(Encoding.UTF8.GetString(form, 1, form.Length - 1));
            try
            {
                object obj;
                using (MemoryStream stream = new MemoryStream(form, 1, form.Length - 1))
                    obj = new BinaryFormatter().Deserialize(stream);
                ObjRef reference = obj as ObjRef;
                return reference != null ? RemotingServices.Unmarshal(reference) : obj;
            }
            catch (Exception e)
            {
                throw Foreign("it could not be brought into this domain: " + PlatformServices.MessageOf(e));
            }
        }

        public static Exception Unloaded()
        {
            return new AppDomainUnloadedException("The sqlca value belongs to an application domain that has been unloaded.");
        }

        private static byte[] Refusal(string reason)
        {
            byte[] text = Encoding.UTF8.GetBytes(reason);
            byte[] form = new byte[text.Length + 1];
            form[0] = Refused;
            Buffer.BlockCopy(text, 0, form, 1, text.Length);
            return form;
        }

        private static Exception Foreign(string reason)
        {
            return new InvalidOperationException("The sqlca value belongs to another application domain, and " + reason + ".");
        }
    }
}
