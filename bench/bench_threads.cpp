// How the invoker's throughput grows with host threads that call at the same
// moment, each on an object of its own: N threads against N times one
// thread's throughput, measured in one run, with the host's own value classes.
// After Google Benchmark's output a table gives the ratio for each thread
// count and the figure it has to reach.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostValue.h"
#include "dotnetinvoker/DotNetInvoker.h"

using namespace DotNetFrameworkInvokerNS;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

namespace {

constexpr double kScalingTarget = 0.7;  // of N times one thread's throughput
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

int ThreadCountsUpTo() { return std::min<int>(kMostThreads, static_cast<int>(std::thread::hardware_concurrency())); }

// Keeps the console output and collects each thread count's calls per second.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                m_errors[run.threads] = run.error_message;
                continue;
            }
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end()) m_rates[run.threads] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints the table; false when a thread count stopped with an error.
    // A missed target is a figure, not an error.
    bool PrintTable() const {
        long cores = sysconf(_SC_NPROCESSORS_ONLN);
        const char* policy = getenv("MONO_THREADS_SUSPEND");
        std::printf("\nScaling on %ld cores, thread suspend policy %s: Add on an object of each thread's own,\n"
                    "host's own value classes\n",
                    cores, policy ? policy : "(runtime default)");
        std::printf("%-8s %16s %10s %8s %s\n", "threads", "calls per second", "ratio", "target", "");
        auto one = m_rates.find(1);
        for (const auto& [threads, rate] : m_rates) {
            double ratio = one == m_rates.end() ? 0 : rate / (threads * one->second);
            bool met = threads == 1 || ratio >= kScalingTarget;
            std::printf("%-8d %16.0f %10.2f %8s %s\n", threads, rate, ratio, threads == 1 ? "" : ">= 0.7",
                        threads == 1 ? "" : met ? "met" : "MISSED");
        }
        for (const auto& [threads, why] : m_errors) std::printf("%-8d error: %s\n", threads, why.c_str());
        return m_errors.empty();
    }

private:
    std::map<int, double> m_rates;
    std::map<int, std::string> m_errors;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto* bench = benchmark::RegisterBenchmark("AddOnOwnObject", AddOnOwnObject)->UseRealTime();
    bench->ThreadRange(1, ThreadCountsUpTo());
    // The ratio is of medians over repetitions; the script interleaves the
    // repetitions of all thread counts, so that a drift of the machine's speed
    // falls on each of them alike.
    bench->Repetitions(9)->ReportAggregatesOnly(true);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool ok = reporter.PrintTable();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
