// How the invoker's throughput grows with host threads that call at the same
// moment, each on an object of its own: N threads against N times one
// thread's throughput, measured in one run, with the host's own value classes.
// Beside it the same for the thunk floor, threads that call a static managed
// method straight through a thunk with no library in between: what the
// runtime itself lets threads reach. After Google Benchmark's output a table
// gives the ratio for each thread count and the figure it has to reach.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include "HostValue.h"
#include "dotnetinvoker/DotNetInvoker.h"

// The runtime's thread-state calls, as the library makes them; its installed
// headers do not declare them.
extern "C" void* mono_threads_enter_gc_safe_region_unbalanced(void** stackMark);
extern "C" void mono_threads_exit_gc_safe_region_unbalanced(void* cookie, void** stackMark);

using namespace DotNetFrameworkInvokerNS;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

namespace {

constexpr double kScalingTarget = 0.85;  // of N times one thread's throughput
constexpr int kMostThreads = 8;

QelString U(const char* s) {
    QelString out;
    while (*s) out.push_back(static_cast<unsigned char>(*s++));
    return out;
}

IQelValue* Long(int32_t n) {
    auto* v = new bench_host::HostValue();
    v->InitWithLong(n, 0);
    return v;
}

IQelValue* Text(const char* text) {
    auto* v = new bench_host::HostValue();
    v->InitWithString(U(text).c_str(), 0);
    return v;
}

// The fixture assembly, loaded once and shared by every thread.
struct SharedAssembly {
    IDotNetFrameworkInvoker* inv = CreateDotNetInvoker();
    uint64_t handle = 0;
    std::string failure;

    static SharedAssembly& Get() {
        static SharedAssembly shared;
        return shared;
    }

private:
    SharedAssembly() {
        if (!inv) {
            failure = "no invoker";
            return;
        }
        handle = inv->DotNetAssembly_Create();
        if (inv->DotNetAssembly_LoadWithNETFramework(handle, U(DNI_BENCH_FIXTURE).c_str(), 0) != DotNetSuccess)
            failure = std::string("cannot load ") + DNI_BENCH_FIXTURE;
    }
};

// Each thread makes its own Calculator and calls it; threads do not share
// an object, so they need not take turns.
void AddOnOwnObject(benchmark::State& state) {
    SharedAssembly& shared = SharedAssembly::Get();
    if (!shared.failure.empty()) return state.SkipWithError(shared.failure.c_str());
    IDotNetFrameworkInvoker* inv = shared.inv;
    uint64_t object = inv->DotNetObject_Create();
    std::unique_ptr<IQelArgumentList> ctor(new bench_host::HostArgumentList());
    ctor->AddArgument(Long(state.thread_index()));
    ctor->AddArgument(Text("thread"));
    if (inv->DotNetAssembly_CreateInstance(shared.handle, U("BenchFixture.Calculator").c_str(), object, ctor.get()) !=
        DotNetSuccess) {
        inv->DotNetObject_Destroy(object);
        return state.SkipWithError("CreateInstance failed");
    }
    std::unique_ptr<IQelArgumentList> args(new bench_host::HostArgumentList());
    args->AddArgument(Long(20));
    args->AddArgument(Long(state.thread_index()));
    QelString name = U("Add");
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    int32_t expected = 20 + static_cast<int32_t>(state.thread_index());
    for (auto _ : state) {
        int32_t got = 0;
        if (inv->DotNetObject_InvokeMethod(object, name.c_str(), args.get(), &out, &ret) != DotNetSuccess ||
            !ret->GetLong(&got) || got != expected) {
            state.SkipWithError("Add answered wrong");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    inv->DotNetObject_Destroy(object);
}

// The floor: each thread the runtime does not know yet attaches itself and
// then waits in the GC-safe state between calls, the state in which the
// library leaves the threads it attached (such as the main thread here), so
// that every thunk call makes the same two transitions an operation makes.
using AddThunk = int32_t (*)(int32_t, int32_t, MonoException**);

void FloorOnOwnThread(benchmark::State& state) {
    SharedAssembly& shared = SharedAssembly::Get();  // starts the runtime
    if (!shared.failure.empty()) return state.SkipWithError(shared.failure.c_str());
    MonoDomain* root = mono_get_root_domain();
    bool ours = mono_domain_get() == nullptr;
    MonoThread* thread = ours ? mono_thread_attach(root) : nullptr;
    MonoAssembly* fixture = mono_domain_assembly_open(root, DNI_BENCH_FIXTURE);
    MonoImage* image = fixture ? mono_assembly_get_image(fixture) : nullptr;
    MonoClass* baselines = image ? mono_class_from_name(image, "BenchFixture", "Baselines") : nullptr;
    MonoMethod* method = baselines ? mono_class_get_method_from_name(baselines, "CallAdd", 2) : nullptr;
    auto add = reinterpret_cast<AddThunk>(method ? mono_method_get_unmanaged_thunk(method) : nullptr);
    if (!add) {
        if (ours) mono_thread_detach(thread);
        return state.SkipWithError("no thunk of BenchFixture.Baselines.CallAdd");
    }
    void* stackMark = nullptr;
    void* cookie = ours ? mono_threads_enter_gc_safe_region_unbalanced(&stackMark) : nullptr;
    int32_t b = static_cast<int32_t>(state.thread_index());
    for (auto _ : state) {
        MonoException* exc = nullptr;
        if (add(20, b, &exc) != 20 + b || exc) {
            state.SkipWithError("CallAdd answered wrong");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (!ours) return;
    mono_threads_exit_gc_safe_region_unbalanced(cookie, &stackMark);
    mono_thread_detach(thread);
}

int ThreadCountsUpTo() { return std::min<int>(kMostThreads, static_cast<int>(std::thread::hardware_concurrency())); }

// Keeps the console output and collects each thread count's calls per second.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string family = run.run_name.function_name;
            if (run.error_occurred) {
                m_errors[family][run.threads] = run.error_message;
                continue;
            }
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end()) m_rates[family][run.threads] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints the table; false when a thread count stopped with an error.
    // A missed target is a figure, not an error. The floor has no target.
    bool PrintTable() const {
        long cores = sysconf(_SC_NPROCESSORS_ONLN);
        const char* policy = getenv("MONO_THREADS_SUSPEND");
        std::printf(
            "\nScaling on %ld cores, thread suspend policy %s: N threads' calls per second against\n"
            "N times one thread's\n",
            cores, policy ? policy : "(none set: the library chose preemptive)");
        std::printf("%-42s %-8s %16s %8s %8s %s\n", "figure", "threads", "calls per second", "ratio", "target", "");
        PrintFamily("AddOnOwnObject", "Add, own object, host's value classes", true);
        PrintFamily("FloorOnOwnThread", "thunk floor, no library", false);
        return m_errors.empty();
    }

private:
    void PrintFamily(const std::string& family, const char* label, bool targeted) const {
        auto rates = m_rates.find(family);
        if (rates != m_rates.end()) {
            auto one = rates->second.find(1);
            for (const auto& [threads, rate] : rates->second) {
                double ratio = one == rates->second.end() ? 0 : rate / (threads * one->second);
                bool judged = targeted && threads > 1;
                char target[16] = "";
                if (judged) std::snprintf(target, sizeof target, ">= %g", kScalingTarget);
                std::printf("%-42s %-8d %16.0f %8.2f %8s %s\n", label, threads, rate, ratio, target,
                            !judged                   ? ""
                            : ratio >= kScalingTarget ? "met"
                                                      : "MISSED");
            }
        }
        auto errors = m_errors.find(family);
        if (errors == m_errors.end()) return;
        for (const auto& [threads, why] : errors->second)
            std::printf("%-42s %-8d error: %s\n", label, threads, why.c_str());
    }

    std::map<std::string, std::map<int, double>> m_rates;
    std::map<std::string, std::map<int, std::string>> m_errors;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The ratio is of medians over repetitions; the script interleaves the
    // repetitions of all thread counts, so that a drift of the machine's speed
    // falls on each of them alike.
    for (auto* bench : {benchmark::RegisterBenchmark("AddOnOwnObject", AddOnOwnObject),
                        benchmark::RegisterBenchmark("FloorOnOwnThread", FloorOnOwnThread)})
        bench->UseRealTime()->ThreadRange(1, ThreadCountsUpTo())->Repetitions(9)->ReportAggregatesOnly(true);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool ok = reporter.PrintTable();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
