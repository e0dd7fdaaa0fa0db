// The runtime's own domains, created and unloaded in a plain program the way
// the invoker uses them: a setup with an application base, two objects
// created in the domain and used by reference, an assembly loaded there by
// path, an instance of one of its classes created and called through
// reflection, then the unload. It prints resident memory and native heap use:
// the baseline that soak_domain's figures are read against.
//
//   mono soak_domain_baseline.exe [cycles] [assembly]   (defaults: 100, fixtures/DomainProbe.dll)
using System;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;

public class SoakHolder : MarshalByRefObject
{
    public object Held;
    public override object InitializeLifetimeService() { return null; }
    public string Call(string method) { return (string)Held.GetType().GetMethod(method).Invoke(Held, null); }
}

public class SoakLoader : MarshalByRefObject
{
    private Assembly m_assembly;
    public override object InitializeLifetimeService() { return null; }
    public void Load(string path) { m_assembly = Assembly.LoadFrom(path); }

    public void Create(string className, SoakHolder holder)
    {
        Type type = m_assembly.GetType(className, true, true);
        holder.Held = Activator.CreateInstance(type);
    }
}

public static class SoakDomainBaseline
{
    [StructLayout(LayoutKind.Sequential)]
    private struct MallInfo2
    {
        public UIntPtr arena, ordblks, smblks, hblks, hblkhd, usmblks, fsmblks, uordblks, fordblks, keepcost;
    }

    [DllImport("libc")]
    private static extern MallInfo2 mallinfo2();

    private static long HeapKb()
    {
        MallInfo2 m = mallinfo2();
        return (long)((m.uordblks.ToUInt64() + m.hblkhd.ToUInt64()) / 1024);
    }

    private static long ResidentKb()
    {
        foreach (string line in File.ReadAllLines("/proc/self/status"))
            if (line.StartsWith("VmRSS:")) return long.Parse(line.Substring(6).Trim().Split(' ')[0]);
        return -1;
    }

    public static int Main(string[] args)
    {
        string self = Assembly.GetExecutingAssembly().Location;
        int cycles = args.Length > 0 ? Math.Max(1, int.Parse(args[0])) : 100;
        string assembly = args.Length > 1 ? args[1]
            : Path.GetFullPath(Path.Combine(Path.GetDirectoryName(self), "../fixtures/DomainProbe.dll"));
        Console.WriteLine("plain domains: {0} cycles of create domain, load, create instance, call, unload", cycles);
        Console.WriteLine("{0,8} {1,14} {2,14}", "cycle", "resident kB", "heap kB");
        long rss10 = -1, heap10 = -1;
        for (int i = 1; i <= cycles; i++)
        {
            AppDomainSetup setup = new AppDomainSetup();
            setup.ApplicationBase = Environment.CurrentDirectory;
            AppDomain domain = AppDomain.CreateDomain("CustomDomain", null, setup);
            SoakLoader loader = (SoakLoader)domain.CreateInstanceFrom(self, typeof(SoakLoader).FullName).Unwrap();
            SoakHolder holder = (SoakHolder)domain.CreateInstanceFrom(self, typeof(SoakHolder).FullName).Unwrap();
            loader.Load(assembly);
            loader.Create("DomainFixtures.Probe", holder);
            if (holder.Call("DomainName") != "CustomDomain")
            {
                Console.WriteLine("cycle {0} failed", i);
                return 1;
            }
            AppDomain.Unload(domain);
            if (i == 10)
            {
                rss10 = ResidentKb();
                heap10 = HeapKb();
            }
            if (i == 1 || i == 5 || i % 10 == 0 || i == cycles)
                Console.WriteLine("{0,8} {1,14} {2,14}", i, ResidentKb(), HeapKb());
        }
        if (cycles > 10)
        {
            long rss = ResidentKb() - rss10;
            Console.WriteLine("growth from cycle 10 to {0}: resident {1:+0;-0;0} kB ({2:+0.0;-0.0;0.0} kB per cycle), native heap {3:+0;-0;0} kB",
                              cycles, rss, (double)rss / (cycles - 10), HeapKb() - heap10);
        }
        return 0;
    }
}
