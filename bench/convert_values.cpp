// The value converters alone on one-million-element Int64 arrays, each way,
// next to baselines run in the same process. Both directions write memory
// that was never touched (a new .NET array, a new host value), and on some
// machines first touches dominate; so the baselines are the floors:
//  - toward .NET: writing 16 MB (the size of a Nullable<Int64>[1M]) of freshly
//    mapped memory, and filling a Nullable<Int64>[] from an Int64[] by a
//    typed loop in managed code;
//  - toward the host: the host building the same host value from its own
//    vectors (a new CQelValue, its elements and its flags).
// Large native blocks are always mapped afresh (a fixed mmap threshold), so
// that ours and the baselines meet the same cold memory whatever the
// allocator would otherwise keep between iterations.
// The ratios are printed after the run.
#include <benchmark/benchmark.h>
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <malloc.h>
#include <sys/mman.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dotnetinvoker/DotNetInvoker.h"

using DotNetNS::CQelValue;
using DotNetNS::IQelValue;

namespace {

constexpr int kLength = 1000000;

using LongThunk = int64_t (*)(int64_t, MonoException**);
using PtrThunk = void* (*)(void*, MonoException**);
using ToHostThunk = void* (*)(MonoException**);

struct Managed {
    LongThunk holdPlain = nullptr, holdNullable = nullptr, fillNullable = nullptr;
    int64_t (*toDotNet)(void*, MonoException**) = nullptr;
    ToHostThunk toHost = nullptr;
    bool ok = false;

    static Managed& Get() {
        static Managed m;
        return m;
    }

private:
    Managed() {
        CreateDotNetInvoker();  // starts the runtime
        MonoDomain* root = mono_get_root_domain();
        if (!root) return;
        mono_thread_attach(root);
        MonoAssembly* a = mono_domain_assembly_open(root, DNI_CONVERT_BENCH_FIXTURE);
        MonoImage* image = a ? mono_assembly_get_image(a) : nullptr;
        MonoClass* k = image ? mono_class_from_name(image, "ConvertBench", "Conversions") : nullptr;
        if (!k) return;
        auto thunk = [&](const char* name, int argc) {
            MonoMethod* m = mono_class_get_method_from_name(k, name, argc);
            return m ? mono_method_get_unmanaged_thunk(m) : nullptr;
        };
        holdPlain = reinterpret_cast<LongThunk>(thunk("HoldPlain", 1));
        holdNullable = reinterpret_cast<LongThunk>(thunk("HoldNullable", 1));
        fillNullable = reinterpret_cast<LongThunk>(thunk("FillNullable", 1));
        toDotNet = reinterpret_cast<int64_t (*)(void*, MonoException**)>(thunk("ToDotNet", 1));
        toHost = reinterpret_cast<ToHostThunk>(thunk("ToHost", 0));
        ok = holdPlain && holdNullable && fillNullable && toDotNet && toHost;
    }
};

bool Ready(benchmark::State& state) {
    if (!Managed::Get().ok) {
        state.SkipWithError("the benchmark fixture could not be loaded");
        return false;
    }
    mono_thread_attach(mono_get_root_domain());
    return true;
}

void HostToDotNet(benchmark::State& state) {
    if (!Ready(state)) return;
    CQelValue value;
    std::vector<int64_t> elements(kLength);
    std::vector<int32_t> flags(kLength);
    for (int i = 0; i < kLength; ++i) {
        flags[i] = i % 10 == 0;
        elements[i] = flags[i] ? 0 : int64_t{i} * 3;
    }
    value.InitWithLongLongOneDimensionalArray(elements, 0);
    value.SetElementNullFlags(flags);
    for (auto _ : state) {
        MonoException* e = nullptr;
        int64_t n = Managed::Get().toDotNet(&value, &e);
        if (e || n != kLength) {
            state.SkipWithError("the conversion failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLength);
}

void DotNetToHost(benchmark::State& state, bool nullable) {
    if (!Ready(state)) return;
    MonoException* e = nullptr;
    (nullable ? Managed::Get().holdNullable : Managed::Get().holdPlain)(kLength, &e);
    for (auto _ : state) {
        auto* v = static_cast<IQelValue*>(Managed::Get().toHost(&e));
        if (e || !v || v->GetArrayCount() != static_cast<uint32_t>(kLength)) {
            state.SkipWithError("the conversion failed");
            return;
        }
        v->Release();
    }
    state.SetItemsProcessed(state.iterations() * kLength);
}

void FreshFill(benchmark::State& state) {
    const size_t bytes = size_t{kLength} * 16;
    for (auto _ : state) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            return;
        }
        auto* q = static_cast<int64_t*>(p);
        for (size_t i = 0; i < bytes / 8; i += 2) {
            q[i] = 1;
            q[i + 1] = static_cast<int64_t>(i);
        }
        benchmark::DoNotOptimize(q);
        munmap(p, bytes);
    }
    state.SetItemsProcessed(state.iterations() * kLength);
}

void HostBuildsValue(benchmark::State& state) {
    std::vector<int64_t> elements(kLength, 7);
    std::vector<int32_t> flags(kLength, 0);
    for (auto _ : state) {
        auto* v = new CQelValue();
        v->SetElementNullFlags(flags);
        v->InitWithLongLongOneDimensionalArray(elements, 0);
        benchmark::DoNotOptimize(v);
        v->Release();
    }
    state.SetItemsProcessed(state.iterations() * kLength);
}

void ManagedFill(benchmark::State& state) {
    if (!Ready(state)) return;
    MonoException* e = nullptr;
    Managed::Get().holdPlain(kLength, &e);
    for (auto _ : state) Managed::Get().fillNullable(0, &e);
    state.SetItemsProcessed(state.iterations() * kLength);
}

// Keeps each run's time per iteration to print the ratios afterwards.
class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                ms[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations) * 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    benchmark::RegisterBenchmark("HostToDotNet/Int64x1M", HostToDotNet)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DotNetToHost/NullableInt64x1M", [](benchmark::State& s) {
        DotNetToHost(s, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DotNetToHost/Int64x1M", [](benchmark::State& s) {
        DotNetToHost(s, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Baseline/FreshFill16MB", FreshFill)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Baseline/HostBuildsValueInt64x1M", HostBuildsValue)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Baseline/ManagedNullableFillInt64x1M", ManagedFill)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto at = [&](const char* name) {
        auto it = reporter.ms.find(name);
        return it == reporter.ms.end() ? -1.0 : it->second;
    };
    const struct {
        const char* what;
        const char* ours;
        const char* baseline;
    } rows[] = {
        {"host -> .NET vs fresh 16 MB fill", "HostToDotNet/Int64x1M", "Baseline/FreshFill16MB"},
        {"host -> .NET vs managed typed fill", "HostToDotNet/Int64x1M", "Baseline/ManagedNullableFillInt64x1M"},
        {"Nullable .NET -> host vs host builds it", "DotNetToHost/NullableInt64x1M",
         "Baseline/HostBuildsValueInt64x1M"},
        {"plain .NET -> host vs host builds it", "DotNetToHost/Int64x1M", "Baseline/HostBuildsValueInt64x1M"},
    };
    std::printf("\n%-42s %10s %10s %7s\n", "conversion of 1M Int64", "ours ms", "base ms", "ratio");
    for (const auto& r : rows) {
        double ours = at(r.ours), base = at(r.baseline);
        if (ours < 0 || base <= 0) continue;
        std::printf("%-42s %10.3f %10.3f %7.2f\n", r.what, ours, base, ours / base);
    }
    return 0;
}
