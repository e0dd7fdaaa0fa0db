// Soak of the isolated domain: create the domain, load, create an instance,
// call, unload, destroy, over and over in one process, printing resident
// memory and native heap use as it goes. Flat figures after the first cycles
// mean nothing is left behind per cycle.
//
//   soak_domain [cycles] [assembly]    (defaults: 100, the DomainProbe fixture)
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dotnetinvoker/DotNetInvoker.h"

using namespace DotNetNS;
using namespace DotNetFrameworkInvokerNS;

namespace {

// Converts char by char with no decoding, which suits the ASCII type and method names passed
// below.
QelString U(const std::string& s) { return QelString(s.begin(), s.end()); }

// Scans for the line that starts with VmRSS: and parses what follows those six characters. stol
// skips the padding and stops at the unit, so "VmRSS:   5120 kB" gives 5120. Returns -1 when no
// such line is found.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

long HeapKb() {
    struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps directly are counted in hblkhd and not in uordblks, so both
    // are needed for the bytes in use.
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// One cycle; false with a message when a step fails.
bool Cycle(IDotNetFrameworkInvoker* inv, const QelString& path, std::string& failure) {
    uint64_t a = inv->DotNetAssembly_Create();
    uint64_t o = inv->DotNetObject_Create();
    bool ok = false;
    int rc = inv->DotNetAssembly_LoadWithNETFramework(a, path.c_str(), 1);
    // Failures below set a message instead of returning, so every path reaches the teardown at the
    // end.
    if (rc != DotNetSuccess) {
        failure = "load answered " + std::to_string(rc);
    } else {
        CQelArgumentList ctor;
        auto* start = new CQelValue();
        start->InitWithLong(10, 0);
        ctor.AddArgument(start);
        rc = inv->DotNetAssembly_CreateInstance(a, U("DomainFixtures.Probe").c_str(), o, &ctor);
        if (rc != DotNetSuccess) {
            failure = "instance creation answered " + std::to_string(rc);
        } else {
            CQelArgumentList args;
            auto* add = new CQelValue();
            add->InitWithLong(5, 0);
            auto* byRef = new CQelValue();
            byRef->InitWithLong(7, 1);
            args.AddArgument(add);
            args.AddArgument(byRef);
            IQelArgumentList* out = nullptr;
            IQelValue* ret = nullptr;
            int32_t sum = 0;
            rc = inv->DotNetObject_InvokeMethod(o, U("AddTwice").c_str(), &args, &out, &ret);
            // Read before the next call, which replaces the result.
            bool summed = rc == DotNetSuccess && ret && ret->GetLong(&sum) && sum == 15;
            CQelArgumentList none;
            IQelValue* name = nullptr;
            const QelChar* text = nullptr;
            // Made even if the first call failed; that earlier failure is then the one reported.
            int nameRc = inv->DotNetObject_InvokeMethod(o, U("DomainName").c_str(), &none, &out, &name);
            if (!summed) {
                failure = "call answered " + std::to_string(rc) + " with the wrong result";
            } else if (nameRc != DotNetSuccess || !name || !name->GetString(&text) || U("CustomDomain") != text) {
                failure = "the instance does not live in CustomDomain";
            } else {
                // A text copy held by the proxy until its end.
                const QelChar* path = nullptr;
                // Success is judged by the pointer alone, which stays null unless the call fills
                // it. This path hides the parameter of the same name.
                inv->DotNetObject_GetAssemblyPath(o, &path);
                ok = path != nullptr;
                if (!ok) failure = "no assembly path";
            }
        }
    }
    inv->UnLoad();
    inv->DotNetObject_Destroy(o);
    inv->DotNetAssembly_Destroy(a);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int cycles = argc > 1 ? std::atoi(argv[1]) : 100;
    std::string assembly = argc > 2 ? argv[2] : std::string(DNI_FIXTURE_DIR) + "/DomainProbe.dll";
    // atoi gives 0 for text that is not a number, so such an argument runs one cycle.
    if (cycles < 1) cycles = 1;
    // One invoker serves all cycles, so anything it keeps from cycle to cycle shows up as growth.
    IDotNetFrameworkInvoker* inv = CreateDotNetInvoker();
    const QelString path = U(assembly);

    std::printf("isolated domain soak: %d cycles of create domain, load, create instance, call, unload, destroy\n",
                cycles);
    std::printf("before the first cycle: resident %ld kB, native heap %ld kB\n", ResidentKb(), HeapKb());
    std::printf("%8s %14s %14s\n", "cycle", "resident kB", "heap kB");
    long rssAfter10 = -1, heapAfter10 = -1;
    for (int i = 1; i <= cycles; ++i) {
        std::string failure;
        if (!Cycle(inv, path, failure)) {
            std::printf("cycle %d failed: %s\n", i, failure.c_str());
            return 1;
        }
        // Cycle 10 is the baseline, which keeps start-up costs out of the growth figure.
        if (i == 10) {
            rssAfter10 = ResidentKb();
            heapAfter10 = HeapKb();
        }
        // For 23 cycles this prints rows 1, 5, 10, 20 and 23.
        if (i == 1 || i == 5 || i % 10 == 0 || i == cycles) std::printf("%8d %14ld %14ld\n", i, ResidentKb(), HeapKb());
    }
    // A shorter run has no baseline or nothing after it, and exactly 10 would divide by zero. Over
    // 100 cycles, 180 kB of growth is spread over 90 and prints as +2.0 kB per cycle.
    if (cycles > 10) {
        long rss = ResidentKb() - rssAfter10;
        long heap = HeapKb() - heapAfter10;
        std::printf("growth from cycle 10 to %d: resident %+ld kB (%+.1f kB per cycle), native heap %+ld kB\n", cycles,
                    rss, static_cast<double>(rss) / (cycles - 10), heap);
    }
    // Growth does not affect the exit code; only a failed cycle returns 1, so the figures must be
    // read.
    return 0;
}
