// Long runs through the invoker, printing what they cost in memory: many
// method calls with by-reference results on one handle, many handles made
// and destroyed, many handles filled with results and destroyed, very large
// arrays in and out, isolated-domain cycles, calls from many host
// threads one after the other, and many handles made and destroyed in the
// isolated domain.
//
//   dni_soak FIXTURE.dll [--scale F] [--only PHASE]
//
// Each phase measures resident memory, the native heap in use and the
// managed heap after a full collection once it has warmed up (a tenth of its
// iterations) and again at its end; the growth between the two must stay
// within the phase's bound. The exit status is 1 when a call answered
// wrongly or a bound was passed.
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dotnetinvoker/DotNetInvoker.h"

using namespace DotNetNS;
using namespace DotNetFrameworkInvokerNS;

namespace {

QelString U(const std::string& s) { return QelString(s.begin(), s.end()); }

long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0) return std::stol(line.substr(n));
    return -1;
}

long ResidentKb() { return StatusKb("VmRSS:"); }
long ThreadCount() { return StatusKb("Threads:"); }

// The names of the process's threads, so that a thread left behind says what it is.
std::string ThreadNames() {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

long NativeHeapKb() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

IDotNetFrameworkInvoker* g_inv = nullptr;
uint64_t g_asm = 0;  // the fixture, loaded once in the current domain
uint64_t g_obj = 0;  // one Target instance
QelString g_fixture;
int g_failures = 0;

void Fail(const std::string& what) {
    if (++g_failures <= 20) std::fprintf(stderr, "FAIL: %s\n", what.c_str());
}

std::string Text(const QelChar* t) {
    std::string out;
    for (; t && *t; ++t) out.push_back(*t < 128 ? static_cast<char>(*t) : '?');
    return out;
}

std::string ObjectError(uint64_t o) {
    const QelChar* t = nullptr;
    g_inv->DotNetObject_GetErrorText(o, &t);
    return Text(t);
}

long ManagedHeapKb() {
    CQelArgumentList none;
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    if (g_inv->DotNetObject_InvokeMethod(g_obj, U("HeapBytes").c_str(), &none, &out, &ret) != DotNetSuccess) return -1;
    int64_t bytes = 0;
    return ret && ret->GetLongLong(&bytes) ? static_cast<long>(bytes / 1024) : -1;
}

// Clears the stretch of this thread's stack that the measurement's own calls
// are about to occupy. The runtime scans stacks conservatively: a stale word
// left there by an earlier call (a reference, or an address into an array's
// elements that a conversion was handed) would keep that object reachable at
// the collection the measurement makes, though nothing refers to it.
__attribute__((noinline)) void ClearStackBelow() {
    unsigned char room[256 * 1024];
    explicit_bzero(room, sizeof room);
}

struct Sample {
    long rss, native, managed;
};
Sample Measure() {
    ClearStackBelow();
    long managed = ManagedHeapKb();  // collects first, so that RSS reflects it
    malloc_trim(0);
    return {ResidentKb(), NativeHeapKb(), managed};
}

struct Phase {
    const char* name;
    long iterations;
    long boundKb;      // allowed growth of resident memory after the warm-up
    long heapBoundKb;  // allowed growth of the native and the managed heap
    std::function<void(long i)> step;
    std::function<bool()> available;  // null: always
    // Added to both bounds: one object the phase makes that may still be
    // reachable at a measurement. The runtime scans stacks and registers
    // conservatively, and a stale word kept one or two of the large arrays
    // alive now and then (about one run in five) before Measure cleared the
    // stack below it; words in the frames above it it cannot clear. A leak
    // grows by an array or more per round.
    long oneObjectKb = 0;
};

// Echo(value) with a long; checks the answer.
void EchoOn(uint64_t o, int32_t x) {
    CQelValue v;
    v.InitWithLong(x, 0);
    CQelArgumentList args(0);
    args.AddArgument(&v);
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    int code = g_inv->DotNetObject_InvokeMethod(o, U("Echo").c_str(), &args, &out, &ret);
    int32_t got = 0;
    if (code != DotNetSuccess || !ret || !ret->GetLong(&got) || got != x)
        Fail("Echo(" + std::to_string(x) + ") answered " + std::to_string(code) + " " + ObjectError(o));
}

// ---- the phases -------------------------------------------------------------

// Add(int a, ref long total, ref string last): arguments in, the return value
// and two by-reference results out, the running total fed back each time.
struct CallsPhase {
    CQelValue a, total, last;
    CQelArgumentList args{0};
    int64_t running = 0;
    CallsPhase() {
        total.InitWithLongLong(0, 1);
        last.InitWithString(u"", 1);
        args.AddArgument(&a);
        args.AddArgument(&total);
        args.AddArgument(&last);
    }
    void Step(long i) {
        int32_t x = static_cast<int32_t>(i % 1000);
        a.InitWithLong(x, 0);
        total.InitWithLongLong(running, 1);
        IQelArgumentList* out = nullptr;
        IQelValue* ret = nullptr;
        int code = g_inv->DotNetObject_InvokeMethod(g_obj, U("Add").c_str(), &args, &out, &ret);
        int32_t r = 0;
        int64_t t = 0;
        const QelChar* text = nullptr;
        running += x;
        if (code != DotNetSuccess || !ret || !ret->GetLong(&r) || r != x + 1 || !out || out->GetCount() != 3 ||
            !out->GetArgument(1)->GetLongLong(&t) || t != running || !out->GetArgument(2)->GetString(&text) ||
            QelString(text) != U("n" + std::to_string(x)))
            Fail("Add call " + std::to_string(i) + " answered " + std::to_string(code) + " " + ObjectError(g_obj));
    }
};

void HandlesStep(long i) {
    uint64_t a = g_inv->DotNetAssembly_Create();
    uint64_t o = g_inv->DotNetObject_Create();
    CQelArgumentList none;
    int code = g_inv->DotNetAssembly_CreateInstance(g_asm, U("ReliabilityFixtures.Target").c_str(), o, &none);
    if (a == 0 || o == 0 || code != DotNetSuccess) Fail("handle " + std::to_string(i) + ": " + std::to_string(code));
    if (i % 64 == 0) EchoOn(o, static_cast<int32_t>(i));
    g_inv->DotNetObject_Destroy(o);
    g_inv->DotNetAssembly_Destroy(a);
}

// An object handle filled with a result and destroyed: the Target itself
// through a handle argument onto a new handle, a call on that, then a new
// array onto the same handle from its own call, read back as a host value.
void ResultsStep(long i) {
    uint64_t o = g_inv->DotNetObject_Create();
    CQelValue placeholder;
    CQelArgumentList one(0);
    one.AddArgument(&placeholder);
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    uint64_t self = g_obj;
    int code = g_inv->DotNetObject_InvokeMethodWithHandles(g_obj, U("Echo").c_str(), &one, &self, 1, &out, &ret, o);
    if (o == 0 || code != DotNetSuccess) Fail("result handle " + std::to_string(i) + ": " + std::to_string(code));
    if (i % 16 == 0) EchoOn(o, static_cast<int32_t>(i));
    CQelValue n;
    n.InitWithLong(static_cast<int32_t>(i % 7) + 1, 0);
    CQelArgumentList count(0);
    count.AddArgument(&n);
    code = g_inv->DotNetObject_InvokeMethodWithHandles(o, U("MakeArray").c_str(), &count, nullptr, 0, &out, &ret, o);
    IQelValue* value = nullptr;
    int32_t got = code == DotNetSuccess ? g_inv->DotNetObject_GetValue(o, &value) : code;
    if (got != DotNetSuccess || !value || value->GetArrayCount() != static_cast<uint32_t>(i % 7) + 1)
        Fail("result array " + std::to_string(i) + ": " + std::to_string(got) + " " + ObjectError(o));
    g_inv->DotNetObject_Destroy(o);
}

constexpr int32_t kLarge = 10000000;

void ArraysStep(long i) {
    auto tick = std::chrono::steady_clock::now();
    auto lap = [&](const char* what) {
        auto now = std::chrono::steady_clock::now();
        if (getenv("DNI_SOAK_LAPS"))
            std::fprintf(stderr, "%s %.2f s\n", what, std::chrono::duration<double>(now - tick).count());
        tick = now;
    };
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    // In: a host long array to SumArray(int[]).
    {
        std::vector<int32_t> values(kLarge);
        for (int32_t k = 0; k < kLarge; ++k) values[k] = k % 7;
        CQelValue v;
        v.SetElementNullFlags(std::vector<int32_t>(kLarge, 0));
        v.InitWithLongOneDimensionalArray(values, 0);
        CQelArgumentList args(0);
        args.AddArgument(&v);
        int code = g_inv->DotNetObject_InvokeMethod(g_obj, U("SumArray").c_str(), &args, &out, &ret);
        int64_t sum = 0;
        int64_t expected = 0;
        for (int32_t k = 0; k < kLarge; ++k) expected += k % 7;
        if (code != DotNetSuccess || !ret->GetLongLong(&sum) || sum != expected)
            Fail("SumArray round " + std::to_string(i) + ": " + std::to_string(code) + " " + ObjectError(g_obj));
    }
    lap("in");
    // Out: MakeArray(n) gives a .NET int[] of n back.
    {
        CQelValue n;
        n.InitWithLong(kLarge, 0);
        CQelArgumentList args(0);
        args.AddArgument(&n);
        int code = g_inv->DotNetObject_InvokeMethod(g_obj, U("MakeArray").c_str(), &args, &out, &ret);
        const std::vector<int32_t>* got = nullptr;
        if (code != DotNetSuccess || !ret->GetLongOneDimensionalArray(&got) || got->size() != size_t(kLarge) ||
            (*got)[kLarge - 1] != kLarge - 1)
            Fail("MakeArray round " + std::to_string(i) + ": " + std::to_string(code) + " " + ObjectError(g_obj));
    }
    lap("out");
    // Both: Negate(ref double[]) hands the array back in the argument list.
    {
        std::vector<double> values(kLarge);
        for (int32_t k = 0; k < kLarge; ++k) values[k] = k * 0.5;
        CQelValue v;
        v.SetElementNullFlags(std::vector<int32_t>(kLarge, 0));
        v.InitWithDoubleOneDimensionalArray(values, 1);
        CQelArgumentList args(0);
        args.AddArgument(&v);
        int code = g_inv->DotNetObject_InvokeMethod(g_obj, U("Negate").c_str(), &args, &out, &ret);
        const std::vector<double>* got = nullptr;
        if (code != DotNetSuccess || !out || out->GetCount() != 1 ||
            !out->GetArgument(0)->GetDoubleOneDimensionalArray(&got) || got->size() != size_t(kLarge) ||
            (*got)[kLarge - 1] != -(kLarge - 1) * 0.5)
            Fail("Negate round " + std::to_string(i) + ": " + std::to_string(code) + " " + ObjectError(g_obj));
    }
    lap("in and out");
}

bool g_domainChecked = false, g_domainUsable = false;

bool DomainUsable() {
    if (g_domainChecked) return g_domainUsable;
    g_domainChecked = true;
    uint64_t a = g_inv->DotNetAssembly_Create();
    uint64_t o = g_inv->DotNetObject_Create();
    CQelArgumentList none;
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    const QelChar* name = nullptr;
    if (g_inv->DotNetAssembly_LoadWithNETFramework(a, g_fixture.c_str(), 1) == DotNetSuccess &&
        g_inv->DotNetAssembly_CreateInstance(a, U("ReliabilityFixtures.Target").c_str(), o, &none) == DotNetSuccess &&
        g_inv->DotNetObject_InvokeMethod(o, U("DomainName").c_str(), &none, &out, &ret) == DotNetSuccess && ret &&
        ret->GetString(&name))
        g_domainUsable = QelString(name) == U("CustomDomain");
    g_inv->UnLoad();
    g_inv->DotNetObject_Destroy(o);
    g_inv->DotNetAssembly_Destroy(a);
    return g_domainUsable;
}

void DomainStep(long i) {
    uint64_t a = g_inv->DotNetAssembly_Create();
    uint64_t o = g_inv->DotNetObject_Create();
    CQelArgumentList none;
    int load = g_inv->DotNetAssembly_LoadWithNETFramework(a, g_fixture.c_str(), 1);
    int made = g_inv->DotNetAssembly_CreateInstance(a, U("ReliabilityFixtures.Target").c_str(), o, &none);
    if (load != DotNetSuccess || made != DotNetSuccess)
        Fail("domain cycle " + std::to_string(i) + ": " + std::to_string(load) + " " + std::to_string(made));
    else
        EchoOn(o, static_cast<int32_t>(i));
    g_inv->UnLoad();
    g_inv->DotNetObject_Destroy(o);
    g_inv->DotNetAssembly_Destroy(a);
}

// An assembly loaded once in the isolated domain; each cycle makes an
// instance of it on a new handle, calls it and destroys the handle.
uint64_t g_isolatedAsm = 0;

bool IsolatedAssemblyLoaded() {
    if (!DomainUsable()) return false;
    if (g_isolatedAsm == 0) {
        g_isolatedAsm = g_inv->DotNetAssembly_Create();
        if (g_inv->DotNetAssembly_LoadWithNETFramework(g_isolatedAsm, g_fixture.c_str(), 1) != DotNetSuccess) {
            Fail("the fixture could not be loaded in the isolated domain: " + ObjectError(g_isolatedAsm));
            return false;
        }
    }
    return true;
}

void IsolatedStep(long i) {
    uint64_t o = g_inv->DotNetObject_Create();
    CQelArgumentList none;
    int code = g_inv->DotNetAssembly_CreateInstance(g_isolatedAsm, U("ReliabilityFixtures.Target").c_str(), o, &none);
    if (o == 0 || code != DotNetSuccess)
        Fail("isolated handle " + std::to_string(i) + ": " + std::to_string(code));
    else
        EchoOn(o, static_cast<int32_t>(i));
    g_inv->DotNetObject_Destroy(o);
}

void ThreadStep(long i) {
    std::thread worker([i] {
        for (int k = 0; k < 4; ++k) EchoOn(g_obj, static_cast<int32_t>(i * 4 + k));
        uint64_t o = g_inv->DotNetObject_Create();
        CQelArgumentList none;
        if (g_inv->DotNetAssembly_CreateInstance(g_asm, U("ReliabilityFixtures.Target").c_str(), o, &none) !=
            DotNetSuccess)
            Fail("instance on thread " + std::to_string(i));
        g_inv->DotNetObject_Destroy(o);
    });
    worker.join();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FIXTURE.dll [--scale F] [--only PHASE]\n", argv[0]);
        return 2;
    }
    g_fixture = U(argv[1]);
    double scale = 1.0;
    std::string only;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--scale")) scale = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
    }

    const long startRss = ResidentKb();
    g_inv = CreateDotNetInvoker();
    g_asm = g_inv->DotNetAssembly_Create();
    g_obj = g_inv->DotNetObject_Create();
    CQelArgumentList none;
    if (g_inv->DotNetAssembly_LoadWithNETFramework(g_asm, g_fixture.c_str(), 0) != DotNetSuccess ||
        g_inv->DotNetAssembly_CreateInstance(g_asm, U("ReliabilityFixtures.Target").c_str(), g_obj, &none) !=
            DotNetSuccess) {
        std::fprintf(stderr, "the fixture %s could not be loaded\n", argv[1]);
        return 2;
    }
    const long threadsBefore = ThreadCount();
    const std::string threadNamesBefore = ThreadNames();

    CallsPhase calls;
    auto n = [scale](long count) { return std::max(10L, static_cast<long>(count * scale)); };
    std::vector<Phase> phases = {
        {"calls", n(1000000), 8 * 1024, 1024, [&](long i) { calls.Step(i); }, nullptr},
        {"handles", n(100000), 8 * 1024, 1024, HandlesStep, nullptr},
        {"results", n(100000), 8 * 1024, 1024, ResultsStep, nullptr},
        // The largest object of a round: a Nullable<Double>[] of kLarge elements.
        {"arrays", std::max(3L, n(10)), 64 * 1024, 1024, ArraysStep, nullptr, kLarge * 16L / 1024},
        // The runtime itself keeps about 1.7 kB of native heap per domain it
        // unloads (tools/soak_domain's plain-runtime baseline): 4 kB a cycle.
        {"domains", n(200), 16 * 1024, 4 * n(200), DomainStep, DomainUsable},
        {"threads", n(2000), 8 * 1024, 1024, ThreadStep, nullptr},
        {"isolated", n(20000), 8 * 1024, 1024, IsolatedStep, IsolatedAssemblyLoaded},
    };

    std::printf("%-8s %9s %8s %10s | %-28s | %-24s | %-24s | %s\n", "phase", "count", "seconds", "per second",
                "resident kB: start warm end", "native heap kB: warm end", "managed heap kB: warm end", "verdict");
    bool within = true;
    for (const Phase& p : phases) {
        if (!only.empty() && only != p.name) continue;
        if (p.available && !p.available()) {
            std::printf("%-8s skipped: the isolated domain is not available in this build\n", p.name);
            continue;
        }
        const int failuresBefore = g_failures;
        const long start = ResidentKb();
        const long warmAt = std::max(1L, p.iterations / 10);
        Sample warm{}, end{};
        auto t0 = std::chrono::steady_clock::now();
        for (long i = 0; i < p.iterations; ++i) {
            if (i == warmAt) warm = Measure();
            p.step(i);
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        end = Measure();
        long growth = end.rss - warm.rss;
        long heapGrowth = std::max(end.native - warm.native, end.managed - warm.managed);
        const long bound = p.boundKb + p.oneObjectKb, heapBound = p.heapBoundKb + p.oneObjectKb;
        bool ok = growth <= bound && heapGrowth <= heapBound && g_failures == failuresBefore;
        within = within && ok;
        std::printf(
            "%-8s %9ld %8.2f %10.0f | %8ld %9ld %9ld | %11ld %12ld | %11ld %12ld | %s (resident %+ld kB of "
            "%ld, heaps %+ld kB of %ld)\n",
            p.name, p.iterations, seconds, p.iterations / seconds, start, warm.rss, end.rss, warm.native, end.native,
            warm.managed, end.managed, ok ? "flat" : "FAILED", growth, bound, heapGrowth, heapBound);
        std::fflush(stdout);
    }
    // The isolated domain's threads go with it. The runtime's unloading
    // thread signals its end a moment before it is gone from the process, so
    // the count is given a while to settle; a thread left behind stays.
    if (g_isolatedAsm != 0) g_inv->UnLoad();
    long threadsAfter = ThreadCount();
    for (int wait = 0; wait < 100 && threadsAfter != threadsBefore; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        threadsAfter = ThreadCount();
    }
    if (threadsAfter != threadsBefore) {
        std::printf("threads of the process: %ld before (%s), %ld after (%s)\n", threadsBefore,
                    threadNamesBefore.c_str(), threadsAfter, ThreadNames().c_str());
        within = false;
    }
    std::printf("resident memory: %ld kB at start, %ld kB at the end; %d failed calls\n", startRss, ResidentKb(),
                g_failures);
    g_inv->DotNetObject_Destroy(g_obj);
    g_inv->DotNetAssembly_Destroy(g_asm);
    if (g_isolatedAsm != 0) g_inv->DotNetAssembly_Destroy(g_isolatedAsm);
    std::printf("soak %s\n", within && g_failures == 0 ? "passed" : "FAILED");
    return within && g_failures == 0 ? 0 : 1;
}
