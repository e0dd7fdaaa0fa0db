// Where the runtime's own framework assemblies lie, so that qelcall can find
// one named bare (mscorlib.dll) the way the runtime itself would.
using System.IO;

namespace Qelcall
{
    public static class Framework
    {
        public static string Directory()
        {
            return Path.GetDirectoryName(typeof(object).Assembly.Location);
        }
    }
}
