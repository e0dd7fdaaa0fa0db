// The switch of the fast path: compiled invocation, remembered look-ups and
// typed bulk copies, each of which gives the answers of the plain path it
// stands in for. Process-wide, so that every domain sees it; only the test
// suite's second run turns it off, to show that nothing changes.
namespace DotNetFrameworkInvokerNS
{
    internal static unsafe class FastPath
    {
        private static readonly int* s_flag = (int*)NativeHost.FastPathFlag();

        public static bool On { get { return *s_flag != 0; } }
    }
}
