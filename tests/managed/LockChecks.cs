// Checks of the lock each handle is held by: each method returns "" when all
// its cases hold, else one line per failed case.
using System;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;
using DotNetFrameworkInvokerNS;

namespace ManagedTests
{
    public static unsafe class LockChecks
    {
        private const int Threads = 6;
        private const int TurnsEach = 200;

        // A lock on words of its own, as a handle's native entry holds them
        // (never freed: the test's process ends soon).
        private static ProxyLock NewLock()
        {
            byte* words = (byte*)Marshal.AllocHGlobal(64);
            for (int i = 0; i < 64; i++) words[i] = 0;
            return new ProxyLock(words);
        }

        // Threads take turns on one lock whose holder now and then sleeps, so
        // that the others spin out and go to sleep themselves: no two hold it
        // at once, every turn is taken, and every sleeper is woken or wakes
        // by itself, so all finish.
        public static string HandsOverToSleepersWithoutLosingAny()
        {
            StringBuilder failures = new StringBuilder();
            ProxyLock shared = NewLock();
            int holders = 0, overlaps = 0;
            long turns = 0;
            Thread[] threads = new Thread[Threads];
            for (int t = 0; t < Threads; t++)
            {
                int seed = t;
                threads[t] = new Thread(() =>
                {
                    for (int i = 0; i < TurnsEach; i++)
                    {
                        shared.Enter();
                        try
                        {
                            if (Interlocked.Increment(ref holders) != 1) Interlocked.Increment(ref overlaps);
                            long seen = turns;
                            if ((i + seed) % 25 == 0) Thread.Sleep(2);
                            else Thread.SpinWait(50);
                            turns = seen + 1;
                            Interlocked.Decrement(ref holders);
                        }
                        finally { shared.Exit(); }
                    }
                });
                threads[t].Start();
            }
            foreach (Thread thread in threads)
            {
                if (!thread.Join(TimeSpan.FromSeconds(60)))
                {
                    failures.AppendLine("a thread did not finish its turns: a sleeper was left asleep");
                    return failures.ToString();
                }
            }
            if (overlaps != 0) failures.AppendLine(overlaps + " turns found another holder inside");
            if (turns != Threads * TurnsEach) failures.AppendLine("turns " + turns + ", expected " + Threads * TurnsEach);

            // Reentrant for its holder; free again after as many exits.
            ProxyLock reentered = NewLock();
            reentered.Enter();
            reentered.Enter();
            reentered.Exit();
            bool freeToOthers = false;
            Thread other = new Thread(() => { freeToOthers = reentered.TryEnterFree(-1); });
            other.Start();
            other.Join();
            if (freeToOthers) failures.AppendLine("free to another thread while its holder still held it once");
            reentered.Exit();
            other = new Thread(() => { freeToOthers = reentered.TryEnterFree(-1); });
            other.Start();
            other.Join();
            if (!freeToOthers) failures.AppendLine("not free to another thread after its holder let go");
            return failures.ToString();
        }
    }
}
