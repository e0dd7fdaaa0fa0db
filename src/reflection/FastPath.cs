// The switch of compiled forms. Each operation runs one sequence of steps;
// where a plan's step can be compiled (an invocation, a numeric call taking
// host bits, a typed element copy), the compiled form stands in for that
// step and gives its answers. This is the only place the switch is read:
// with it off, every plan runs its steps uncompiled. Process-wide, so that
// every domain sees it; only the test suite's second run turns it off,
// before its first call (a compiled form made earlier stays in use), to
// show that nothing changes.
namespace DotNetFrameworkInvokerNS
{
    internal static unsafe class FastPath
    {
        private static readonly int* s_flag = (int*)NativeHost.FastPathFlag();

        // The compiled form of a step, or null when the step is to run
        // uncompiled.
        public static T Compiled<T>(T form) where T : class
        {
            return *s_flag != 0 ? form : null;
        }
    }
}
