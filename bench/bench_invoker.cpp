// What a host pays for the invoker's operations, each figure measured in the
// same process and run as its baseline: the same work done by bare reflection
// in managed code, the least a call from native into managed code costs (a
// thunk into a static method that makes the call directly), or memcpy of the
// same data. After Google Benchmark's own output a table gives the ratios and
// the figures they have to reach.
//
// The invoker side goes through CreateDotNetInvoker and the vtable only, as a
// host does; the runtime's embedding interface serves the baselines, among
// them the call a host that embeds the runtime itself would write by hand.
// Every invoker figure runs twice: with the library's CQelValue and with a
// host's own value classes (HostValue.h), whose figures are the ones that
// count, since a host passes its own.

#include <benchmark/benchmark.h>
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>
#include <mono/metadata/profiler.h>
#include <mono/metadata/threads.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "HostValue.h"
#include "HostValueCheck.h"
#include "dotnetinvoker/DotNetInvoker.h"

using namespace DotNetFrameworkInvokerNS;
using DotNetNS::CQelArgumentList;
using DotNetNS::CQelValue;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

namespace {

constexpr int kArrayLength = 1000000;
constexpr uint32_t kGridRows = 1000;
constexpr uint32_t kGridCols = 1000;
constexpr int kItemCount = 1000;  // Calculator.ItemCount
const char* const kClassName = "BenchFixture.Calculator";

QelString U(const char* s) {
    QelString out;
    while (*s) out.push_back(static_cast<unsigned char>(*s++));
    return out;
}

// The runtime's thread-state transitions, exported but not in its installed
// headers.
extern "C" void* mono_threads_enter_gc_unsafe_region_unbalanced(void** stackMark);
extern "C" void mono_threads_exit_gc_unsafe_region_unbalanced(void* cookie, void** stackMark);

std::string Narrow(const QelChar* s) {
    if (!s) return std::string();
    std::string out;
    for (; *s; ++s) out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

// Thunks take the managed arguments, then the exception out-parameter.
using LoopThunk = int64_t (*)(int32_t, MonoException**);
using AddThunk = int32_t (*)(int32_t, int32_t, MonoException**);
using MixThunk = double (*)(int32_t, float, int32_t, int16_t, int64_t, MonoException**);
using BumpThunk = int32_t (*)(int32_t, MonoException**);
using MeasureThunk = int32_t (*)(const QelChar*, int32_t, int32_t, MonoException**);
using GetThunk = int32_t (*)(MonoException**);
using SetThunk = void (*)(int32_t, MonoException**);

std::string ExceptionName(MonoException* exc) {
    MonoClass* klass = mono_object_get_class(reinterpret_cast<MonoObject*>(exc));
    return std::string("managed exception ") + mono_class_get_namespace(klass) + "." + mono_class_get_name(klass);
}

// One invoker with the fixture loaded and one instance created, and the
// baseline class of the same assembly; set up on first use.
class Setup {
public:
    static Setup& Get() {
        static Setup setup;
        return setup;
    }

    IDotNetFrameworkInvoker* inv = nullptr;
    uint64_t assembly = 0;
    uint64_t object = 0;
    uint64_t second = 0;      // another Calculator, made with (5, "bench"), for calls in turn and on a used object
    std::string oursFailure;  // why the invoker side cannot run at all
    std::string baseFailure;  // why the baselines cannot run

    // What a host that embeds the runtime itself looks up once: the fixture's
    // class, its methods, and an instance it keeps through a GC handle, since
    // the collector may move the object between calls.
    struct HandWritten {
        MonoDomain* domain = nullptr;
        MonoClass* klass = nullptr;
        MonoMethod* add = nullptr;
        MonoMethod* getValue = nullptr;
        MonoMethod* setValue = nullptr;
        MonoMethod* getSeed = nullptr;
        MonoMethod* ctor = nullptr;
        uint32_t target = 0;
        std::string failure;

        // Calculator(seed, text): the object, or null with *exc set.
        MonoObject* Construct(int32_t seed, const QelString& text, MonoObject** exc) const {
            MonoString* name = mono_string_new_utf16(domain, reinterpret_cast<const mono_unichar2*>(text.data()),
                                                     static_cast<int32_t>(text.size()));
            MonoObject* obj = mono_object_new(domain, klass);
            void* args[] = {&seed, name};
            *exc = nullptr;
            mono_runtime_invoke(ctor, obj, args, exc);
            return *exc ? nullptr : obj;
        }
    } handWritten;

    // The thunk of a public static method of BenchFixture.Baselines.
    template <typename Fn>
    Fn Thunk(const char* name, int argc, std::string* why) {
        if (!m_baselines) {
            *why = baseFailure;
            return nullptr;
        }
        MonoMethod* method = mono_class_get_method_from_name(m_baselines, name, argc);
        void* thunk = method ? mono_method_get_unmanaged_thunk(method) : nullptr;
        if (!thunk) *why = std::string("no baseline ") + name;
        return reinterpret_cast<Fn>(thunk);
    }

    std::string ObjectError(int32_t rc, uint64_t handle) const {
        const QelChar* text = nullptr;
        inv->DotNetObject_GetErrorText(handle, &text);
        return Describe(rc, Narrow(text));
    }

    std::string AssemblyError(int32_t rc) const {
        const QelChar* text = nullptr;
        inv->DotNetAssembly_GetErrorText(assembly, &text);
        return Describe(rc, Narrow(text));
    }

private:
    static std::string Describe(int32_t rc, const std::string& text) {
        const char* name = DotNetErrorCodeName(rc);
        std::string out = "code " + std::to_string(rc) + " (" + (name ? name : "?") + ")";
        if (!text.empty()) out += ": " + text;
        return out;
    }

    Setup() {
        inv = CreateDotNetInvoker();
        assembly = inv->DotNetAssembly_Create();
        object = inv->DotNetObject_Create();
        int32_t rc = inv->DotNetAssembly_LoadWithNETFramework(assembly, U(DNI_BENCH_FIXTURE).c_str(), 0);
        if (rc != DotNetSuccess) {
            oursFailure = std::string("loading ") + DNI_BENCH_FIXTURE + ": " + AssemblyError(rc);
        } else {
            CQelArgumentList none;
            rc = inv->DotNetAssembly_CreateInstance(assembly, U(kClassName).c_str(), object, &none);
            if (rc == DotNetSuccess) {
                CQelArgumentList seedAndName;
                auto* seed = new CQelValue();
                seed->InitWithLong(5, 0);
                seedAndName.AddArgument(seed);
                auto* name = new CQelValue();
                name->InitWithString(U("bench").c_str(), 0);
                seedAndName.AddArgument(name);
                second = inv->DotNetObject_Create();
                rc = inv->DotNetAssembly_CreateInstance(assembly, U(kClassName).c_str(), second, &seedAndName);
            }
            if (rc != DotNetSuccess) oursFailure = std::string("creating ") + kClassName + ": " + AssemblyError(rc);
        }

        // The invoker has started the runtime (or failed to, which the
        // baselines cannot work around either).
        MonoDomain* root = mono_get_root_domain();
        if (!root) {
            baseFailure = "the managed runtime did not start";
            return;
        }
        mono_thread_attach(root);
        MonoAssembly* fixture = mono_domain_assembly_open(root, DNI_BENCH_FIXTURE);
        MonoImage* image = fixture ? mono_assembly_get_image(fixture) : nullptr;
        m_baselines = image ? mono_class_from_name(image, "BenchFixture", "Baselines") : nullptr;
        if (!m_baselines) baseFailure = std::string("no class BenchFixture.Baselines in ") + DNI_BENCH_FIXTURE;
        SetUpHandWritten(root, image);
    }

    void SetUpHandWritten(MonoDomain* root, MonoImage* image) {
        HandWritten& hw = handWritten;
        hw.domain = root;
        hw.klass = image ? mono_class_from_name(image, "BenchFixture", "Calculator") : nullptr;
        if (!hw.klass) {
            hw.failure = std::string("no class ") + kClassName + " in " + DNI_BENCH_FIXTURE;
            return;
        }
        hw.add = mono_class_get_method_from_name(hw.klass, "Add", 2);
        hw.getValue = mono_class_get_method_from_name(hw.klass, "get_Value", 0);
        hw.setValue = mono_class_get_method_from_name(hw.klass, "set_Value", 1);
        hw.getSeed = mono_class_get_method_from_name(hw.klass, "get_Seed", 0);
        hw.ctor = mono_class_get_method_from_name(hw.klass, ".ctor", 2);
        if (!hw.add || !hw.getValue || !hw.setValue || !hw.getSeed || !hw.ctor) {
            hw.failure = std::string("a method of ") + kClassName + " is missing";
            return;
        }
        MonoObject* exc = nullptr;
        MonoObject* obj = hw.Construct(7, U("hand-written"), &exc);
        if (!obj) {
            hw.failure = "Calculator(7, \"hand-written\"): " + ExceptionName(reinterpret_cast<MonoException*>(exc));
            return;
        }
        hw.target = mono_gchandle_new(obj, 0);
    }

    MonoClass* m_baselines = nullptr;
};

// ---- helpers for host values ------------------------------------------------

// The classes the host passes its values and lists in.
struct ValueKit {
    IQelValue* (*newValue)();
    IQelArgumentList* (*newList)();
};

const ValueKit kLibraryValues = {[]() -> IQelValue* { return new CQelValue(); },
                                 []() -> IQelArgumentList* { return new CQelArgumentList(); }};
const ValueKit kHostValues = {[]() -> IQelValue* { return new bench_host::HostValue(); },
                              []() -> IQelArgumentList* { return new bench_host::HostArgumentList(); }};

// The name suffix of a figure made with the host's own classes.
const char* const kHostSuffix = "HostValue";

IQelValue* Long(const ValueKit& kit, int32_t v, int32_t byRef = 0) {
    IQelValue* value = kit.newValue();
    value->InitWithLong(v, byRef);
    return value;
}

// Both list classes own their values.
std::unique_ptr<IQelArgumentList> List(const ValueKit& kit, std::initializer_list<IQelValue*> values) {
    std::unique_ptr<IQelArgumentList> list(kit.newList());
    for (IQelValue* v : values) list->AddArgument(v);
    return list;
}

std::string ReadLong(IQelValue* value, int32_t expected) {
    int32_t got = 0;
    if (!value) return "no value handed back";
    if (!value->GetLong(&got)) return "value handed back is not a host long";
    if (got != expected) return "handed back " + std::to_string(got) + ", expected " + std::to_string(expected);
    return std::string();
}

IQelValue* Argument(IQelArgumentList* list, uint32_t i) {
    return list && list->GetCount() > static_cast<int32_t>(i) ? list->GetArgument(i) : nullptr;
}

// ---- the invoker side ----------------------------------------------------

// Checks one call of the method (what it hands back, through check), then
// times the call with the same argument list. A broken call is reported as
// an error, never as a figure.
template <typename Check>
void InvokeMethod(benchmark::State& state, const char* method, IQelArgumentList* args, int32_t expectedCode,
                  Check check) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) {
        state.SkipWithError(s.oursFailure.c_str());
        return;
    }
    QelString name = U(method);
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    int32_t rc = s.inv->DotNetObject_InvokeMethod(s.object, name.c_str(), args, &out, &ret);
    std::string why = rc == expectedCode ? check(out, ret) : s.ObjectError(rc, s.object);
    if (!why.empty()) {
        why = std::string(method) + ": " + why;
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        rc = s.inv->DotNetObject_InvokeMethod(s.object, name.c_str(), args, &out, &ret);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(ret);
        if (rc != expectedCode) state.SkipWithError("the call stopped answering as before");
    }
}

void OursAdd(benchmark::State& state, const ValueKit& kit) {
    auto args = List(kit, {Long(kit, 20), Long(kit, 22)});
    InvokeMethod(state, "Add", args.get(), DotNetSuccess,
                 [](IQelArgumentList*, IQelValue* ret) { return ReadLong(ret, 42); });
}

void OursMix(benchmark::State& state, const ValueKit& kit) {
    // long, real, long, int, longlong for (long, double, short, decimal, int):
    // each one needs the loose pass.
    IQelValue* real = kit.newValue();
    real->InitWithReal(2.5f, 0);
    IQelValue* shortInt = kit.newValue();
    shortInt->InitWithInt(4, 0);
    IQelValue* longLong = kit.newValue();
    longLong->InitWithLongLong(5, 0);
    auto args = List(kit, {Long(kit, 7), real, Long(kit, 3), shortInt, longLong});
    InvokeMethod(state, "Mix", args.get(), DotNetSuccess, [](IQelArgumentList*, IQelValue* ret) -> std::string {
        double got = 0;
        if (!ret || !ret->GetDouble(&got)) return "no host double handed back";
        if (got != 21.5) return "handed back " + std::to_string(got) + ", expected 21.5";
        return std::string();
    });
}

// A host string and a host long for (string, int), both taken as they are.
void OursText(benchmark::State& state, const ValueKit& kit) {
    IQelValue* text = kit.newValue();
    text->InitWithString(U("hello, world").c_str(), 0);
    auto args = List(kit, {text, Long(kit, 5)});
    InvokeMethod(state, "Measure", args.get(), DotNetSuccess,
                 [](IQelArgumentList*, IQelValue* ret) { return ReadLong(ret, 17); });
}

void OursByRef(benchmark::State& state, const ValueKit& kit) {
    auto args = List(kit, {Long(kit, 41, 1)});
    InvokeMethod(state, "Bump", args.get(), DotNetSuccess, [](IQelArgumentList* out, IQelValue* ret) {
        std::string why = ReadLong(ret, 42);
        if (why.empty()) why = ReadLong(Argument(out, 0), 42);
        return why;
    });
}

void OursFail(benchmark::State& state, const ValueKit& kit) {
    auto args = List(kit, {Long(kit, 7), Long(kit, 0)});
    InvokeMethod(state, "Divide", args.get(), DotNetDivideByZero,
                 [](IQelArgumentList*, IQelValue*) { return std::string(); });
}

// ---- results onto object handles (slots 19 and 21) ------------------------

// Slot 19 with the arguments of Add and no handles at all: slot 8's path.
void OursAddBySlot19(benchmark::State& state, const ValueKit& kit) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) return state.SkipWithError(s.oursFailure.c_str());
    auto args = List(kit, {Long(kit, 20), Long(kit, 22)});
    QelString name = U("Add");
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    int32_t rc =
        s.inv->DotNetObject_InvokeMethodWithHandles(s.object, name.c_str(), args.get(), nullptr, 0, &out, &ret, 0);
    std::string why = rc == DotNetSuccess ? ReadLong(ret, 42) : s.ObjectError(rc, s.object);
    if (!why.empty()) return state.SkipWithError(("Add by slot 19: " + why).c_str());
    for (auto _ : state) {
        rc = s.inv->DotNetObject_InvokeMethodWithHandles(s.object, name.c_str(), args.get(), nullptr, 0, &out, &ret, 0);
        benchmark::DoNotOptimize(ret);
        if (rc != DotNetSuccess) state.SkipWithError("the call stopped succeeding");
    }
}

// The class name a handle reports, to check that a result landed on it.
std::string ClassOf(IDotNetFrameworkInvoker* inv, uint64_t handle) {
    const QelChar* name = nullptr;
    inv->DotNetObject_GetClassName(handle, &name);
    return Narrow(name);
}

// Self(), an object result, by slot 8 (into = 0: the host gets a value of no
// type) or by slot 19 onto a handle of its own.
void SelfCall(benchmark::State& state, const ValueKit& kit, bool ontoHandle) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) return state.SkipWithError(s.oursFailure.c_str());
    std::unique_ptr<IQelArgumentList> none(kit.newList());
    QelString name = U("Self");
    uint64_t into = ontoHandle ? s.inv->DotNetObject_Create() : 0;
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    auto call = [&] {
        return ontoHandle ? s.inv->DotNetObject_InvokeMethodWithHandles(s.object, name.c_str(), none.get(), nullptr, 0,
                                                                        &out, &ret, into)
                          : s.inv->DotNetObject_InvokeMethod(s.object, name.c_str(), none.get(), &out, &ret);
    };
    int32_t rc = call();
    std::string why = rc != DotNetSuccess                                ? s.ObjectError(rc, s.object)
                      : ontoHandle && ClassOf(s.inv, into) != kClassName ? "no Calculator on the result handle"
                                                                         : std::string();
    if (why.empty())
        for (auto _ : state) {
            rc = call();
            benchmark::DoNotOptimize(ret);
            if (rc != DotNetSuccess) state.SkipWithError("the call stopped succeeding");
        }
    else
        state.SkipWithError(("Self: " + why).c_str());
    if (into) s.inv->DotNetObject_Destroy(into);
}
void OursSelfBySlot8(benchmark::State& state, const ValueKit& kit) { SelfCall(state, kit, false); }
void OursSelfOntoHandle(benchmark::State& state, const ValueKit& kit) { SelfCall(state, kit, true); }

// The property Me, an object, by slot 10, or by slot 21 onto a handle.
void MeGet(benchmark::State& state, bool ontoHandle) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) return state.SkipWithError(s.oursFailure.c_str());
    QelString name = U("Me");
    uint64_t into = ontoHandle ? s.inv->DotNetObject_Create() : 0;
    IQelValue* got = nullptr;
    auto get = [&] {
        return ontoHandle ? s.inv->DotNetObject_GetPropertyToHandle(s.object, name.c_str(), into)
                          : s.inv->DotNetObject_GetProperty(s.object, name.c_str(), &got);
    };
    int32_t rc = get();
    std::string why = rc != DotNetSuccess                                ? s.ObjectError(rc, s.object)
                      : ontoHandle && ClassOf(s.inv, into) != kClassName ? "no Calculator on the result handle"
                                                                         : std::string();
    if (why.empty())
        for (auto _ : state) {
            rc = get();
            benchmark::DoNotOptimize(got);
            if (rc != DotNetSuccess) state.SkipWithError("the get stopped succeeding");
        }
    else
        state.SkipWithError(("Me: " + why).c_str());
    if (into) s.inv->DotNetObject_Destroy(into);
}
void OursMeBySlot10(benchmark::State& state, const ValueKit&) { MeGet(state, false); }
void OursMeOntoHandle(benchmark::State& state, const ValueKit&) { MeGet(state, true); }

void OursGetProperty(benchmark::State& state, const ValueKit& kit) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) return state.SkipWithError(s.oursFailure.c_str());
    QelString name = U("Value");
    std::unique_ptr<IQelValue> value(Long(kit, 17));
    IQelValue* got = nullptr;
    int32_t rc = s.inv->DotNetObject_SetProperty(s.object, name.c_str(), value.get());
    if (rc == DotNetSuccess) rc = s.inv->DotNetObject_GetProperty(s.object, name.c_str(), &got);
    std::string why = rc == DotNetSuccess ? ReadLong(got, 17) : s.ObjectError(rc, s.object);
    if (!why.empty()) return state.SkipWithError(("Value: " + why).c_str());
    for (auto _ : state) {
        rc = s.inv->DotNetObject_GetProperty(s.object, name.c_str(), &got);
        benchmark::DoNotOptimize(got);
        if (rc != DotNetSuccess) state.SkipWithError("the get stopped succeeding");
    }
}

void OursSetProperty(benchmark::State& state, const ValueKit& kit) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) return state.SkipWithError(s.oursFailure.c_str());
    QelString name = U("Value");
    std::unique_ptr<IQelValue> value(Long(kit, 23));
    IQelValue* got = nullptr;
    int32_t rc = s.inv->DotNetObject_SetProperty(s.object, name.c_str(), value.get());
    if (rc == DotNetSuccess) rc = s.inv->DotNetObject_GetProperty(s.object, name.c_str(), &got);
    std::string why = rc == DotNetSuccess ? ReadLong(got, 23) : s.ObjectError(rc, s.object);
    if (!why.empty()) return state.SkipWithError(("Value: " + why).c_str());
    int32_t i = 0;
    for (auto _ : state) {
        // A new value each time, as the managed baseline boxes a new one.
        value->InitWithLong(++i, 0);
        rc = s.inv->DotNetObject_SetProperty(s.object, name.c_str(), value.get());
        if (rc != DotNetSuccess) state.SkipWithError("the set stopped succeeding");
    }
}

void SetElementCounter(benchmark::State& state, double elements) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * elements));
    // Seconds per element, which the console shows with an SI prefix.
    state.counters["per_element"] =
        benchmark::Counter(elements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void OursInt32ArrayRoundTrip(benchmark::State& state, const ValueKit& kit) {
    std::vector<int32_t> data(kArrayLength);
    for (int i = 0; i < kArrayLength; ++i) data[i] = i * 7 - 3500000;
    IQelValue* array = kit.newValue();
    array->InitWithLongOneDimensionalArray(data, 1);
    auto args = List(kit, {array});
    InvokeMethod(state, "PassArray", args.get(), DotNetSuccess,
                 [&data](IQelArgumentList* out, IQelValue* ret) -> std::string {
                     std::string why = ReadLong(ret, kArrayLength);
                     if (!why.empty()) return why;
                     IQelValue* back = Argument(out, 0);
                     const std::vector<int32_t>* got = nullptr;
                     if (!back || !back->GetLongOneDimensionalArray(&got) || !got)
                         return "no host long array handed back";
                     if (*got != data) return "the array handed back differs from the one sent";
                     return std::string();
                 });
    SetElementCounter(state, kArrayLength);
}

std::vector<double> GridData() {
    // Column after column: row r, column c at c * rows + r.
    std::vector<double> flat(static_cast<size_t>(kGridRows) * kGridCols);
    for (uint32_t c = 0; c < kGridCols; ++c)
        for (uint32_t r = 0; r < kGridRows; ++r) flat[c * kGridRows + r] = r * 1000.0 + c;
    return flat;
}

void OursGridIn(benchmark::State& state, const ValueKit& kit) {
    IQelValue* grid = kit.newValue();
    grid->InitWithDoubleTwoDimensionalArray(GridData(), kGridRows, kGridCols, 0);
    auto args = List(kit, {grid});
    InvokeMethod(state, "TakeGrid", args.get(), DotNetSuccess,
                 [](IQelArgumentList*, IQelValue* ret) { return ReadLong(ret, kGridRows * kGridCols); });
    SetElementCounter(state, kGridRows * kGridCols);
}

void OursGridOut(benchmark::State& state, const ValueKit& kit) {
    auto args = List(kit, {Long(kit, kGridRows), Long(kit, kGridCols)});
    InvokeMethod(state, "GetGrid", args.get(), DotNetSuccess, [](IQelArgumentList*, IQelValue* ret) -> std::string {
        const std::vector<double>* got = nullptr;
        uint32_t rows = 0, cols = 0;
        if (!ret || !ret->GetDoubleTwoDimensionalArray(&got, rows, cols) || !got)
            return "no two-dimensional host double array handed back";
        if (rows != kGridRows || cols != kGridCols || *got != GridData())
            return "the array handed back differs from the method's";
        return std::string();
    });
    SetElementCounter(state, kGridRows * kGridCols);
}

void OursCreateInstance(benchmark::State& state, const ValueKit& kit) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) return state.SkipWithError(s.oursFailure.c_str());
    static uint64_t target = s.inv->DotNetObject_Create();
    IQelValue* name = kit.newValue();
    name->InitWithString(U("bench").c_str(), 0);
    auto args = List(kit, {Long(kit, 5), name});
    QelString className = U(kClassName);
    int32_t rc = s.inv->DotNetAssembly_CreateInstance(s.assembly, className.c_str(), target, args.get());
    std::string why;
    if (rc != DotNetSuccess) {
        why = s.AssemblyError(rc);
    } else {
        IQelValue* seed = nullptr;
        rc = s.inv->DotNetObject_GetProperty(target, U("Seed").c_str(), &seed);
        why = rc == DotNetSuccess ? ReadLong(seed, 5) : s.ObjectError(rc, target);
    }
    if (!why.empty()) return state.SkipWithError(("Calculator(5, \"bench\"): " + why).c_str());
    for (auto _ : state) {
        rc = s.inv->DotNetAssembly_CreateInstance(s.assembly, className.c_str(), target, args.get());
        if (rc != DotNetSuccess) state.SkipWithError("the creation stopped succeeding");
    }
}

// Times round, which answers the code of its last call, for as long as it
// keeps succeeding.
template <typename Round>
void TimeRounds(benchmark::State& state, Round round, const char* stopped) {
    for (auto _ : state) {
        if (round() != DotNetSuccess) {
            state.SkipWithError(stopped);
            break;
        }
    }
}

// Two methods called in turn, Add and Measure: on one object, or each on an
// object of its own, where every call repeats the one before it there.
void MethodsInTurn(benchmark::State& state, const ValueKit& kit, bool oneObject) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) return state.SkipWithError(s.oursFailure.c_str());
    IQelValue* text = kit.newValue();
    text->InitWithString(U("hello, world").c_str(), 0);
    auto measureArgs = List(kit, {text, Long(kit, 5)});
    auto addArgs = List(kit, {Long(kit, 20), Long(kit, 22)});
    const QelString add = U("Add"), measure = U("Measure");
    const uint64_t addOn = s.object, measureOn = oneObject ? s.object : s.second;
    IQelArgumentList* out = nullptr;
    IQelValue* addRet = nullptr;
    IQelValue* measureRet = nullptr;
    // A result lives until the next call through its object: each is
    // checked before the other call.
    auto pair = [&](std::string* why) {
        int32_t rc = s.inv->DotNetObject_InvokeMethod(addOn, add.c_str(), addArgs.get(), &out, &addRet);
        if (why) *why = rc != DotNetSuccess ? s.ObjectError(rc, addOn) : ReadLong(addRet, 42);
        if (rc != DotNetSuccess) return rc;
        rc = s.inv->DotNetObject_InvokeMethod(measureOn, measure.c_str(), measureArgs.get(), &out, &measureRet);
        if (why && why->empty()) *why = rc != DotNetSuccess ? s.ObjectError(rc, measureOn) : ReadLong(measureRet, 17);
        return rc;
    };
    std::string why;
    pair(&why);
    if (!why.empty()) return state.SkipWithError(("Add, then Measure: " + why).c_str());
    TimeRounds(
        state, [&] { return pair(nullptr); }, "the calls stopped succeeding");
}

void OursMethodsInTurn(benchmark::State& state, const ValueKit& kit) { MethodsInTurn(state, kit, true); }

// Two properties read in turn, Seed and Value: on one object, or each on an
// object of its own.
void PropertiesInTurn(benchmark::State& state, const ValueKit& kit, bool oneObject) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) return state.SkipWithError(s.oursFailure.c_str());
    const QelString seed = U("Seed"), value = U("Value");
    std::unique_ptr<IQelValue> eleven(Long(kit, 11));
    if (s.inv->DotNetObject_SetProperty(s.object, value.c_str(), eleven.get()) != DotNetSuccess ||
        s.inv->DotNetObject_SetProperty(s.second, value.c_str(), eleven.get()) != DotNetSuccess)
        return state.SkipWithError("Value could not be set");
    const uint64_t seedOn = oneObject ? s.object : s.second, valueOn = s.object;
    IQelValue* got = nullptr;
    int32_t rc = s.inv->DotNetObject_GetProperty(seedOn, seed.c_str(), &got);
    std::string why = rc != DotNetSuccess ? s.ObjectError(rc, seedOn) : ReadLong(got, oneObject ? 0 : 5);
    if (why.empty()) {
        rc = s.inv->DotNetObject_GetProperty(valueOn, value.c_str(), &got);
        why = rc != DotNetSuccess ? s.ObjectError(rc, valueOn) : ReadLong(got, 11);
    }
    if (!why.empty()) return state.SkipWithError(("Seed, then Value: " + why).c_str());
    TimeRounds(
        state,
        [&] {
            int32_t code = s.inv->DotNetObject_GetProperty(seedOn, seed.c_str(), &got);
            return code == DotNetSuccess ? s.inv->DotNetObject_GetProperty(valueOn, value.c_str(), &got) : code;
        },
        "the reads stopped succeeding");
}

void OursPropertiesInTurn(benchmark::State& state, const ValueKit& kit) { PropertiesInTurn(state, kit, true); }

// A host that makes an object for a piece of work: create it, set a
// property, read it, call a method, read an element, destroy it. With
// firstCalls the four calls go to the object just made, each the first of its
// kind there; without, to an object that made them before, so that the ratio
// of the two is what an object's first calls cost over calls on one in use.
void ObjectLifetime(benchmark::State& state, const ValueKit& kit, bool firstCalls) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) return state.SkipWithError(s.oursFailure.c_str());
    IQelValue* name = kit.newValue();
    name->InitWithString(U("bench").c_str(), 0);
    auto ctorArgs = List(kit, {Long(kit, 5), name});
    auto addArgs = List(kit, {Long(kit, 20), Long(kit, 22)});
    std::unique_ptr<IQelValue> value(Long(kit, 17));
    const QelString className = U(kClassName), valueName = U("Value"), addName = U("Add"), items = U("Items");
    // One round; the first is checked whole.
    auto round = [&](bool check) -> std::string {
        uint64_t made = s.inv->DotNetObject_Create();
        int32_t rc = s.inv->DotNetAssembly_CreateInstance(s.assembly, className.c_str(), made, ctorArgs.get());
        uint64_t target = firstCalls ? made : s.second;
        IQelValue* got = nullptr;
        IQelValue* ret = nullptr;
        IQelArgumentList* out = nullptr;
        IQelValue* element = nullptr;
        std::string why;
        if (rc == DotNetSuccess) rc = s.inv->DotNetObject_SetProperty(target, valueName.c_str(), value.get());
        if (rc == DotNetSuccess) rc = s.inv->DotNetObject_GetProperty(target, valueName.c_str(), &got);
        if (rc == DotNetSuccess)
            rc = s.inv->DotNetObject_InvokeMethod(target, addName.c_str(), addArgs.get(), &out, &ret);
        if (rc == DotNetSuccess)
            rc = s.inv->DotNetObject_GetOneDimensionalArrayProperty(target, items.c_str(), 4, &element);
        if (rc != DotNetSuccess)
            why = s.ObjectError(rc, target);
        else if (check) {
            why = ReadLong(got, 17);
            if (why.empty()) why = ReadLong(ret, 42);
            if (why.empty()) why = ReadLong(element, 9);  // element 4 of 3 * i, host indexes from 1
        }
        s.inv->DotNetObject_Destroy(made);
        return why;
    };
    std::string why = round(true);
    if (!why.empty()) return state.SkipWithError(("an object's round: " + why).c_str());
    TimeRounds(
        state, [&] { return round(false).empty() ? DotNetSuccess : DotNetFailed; }, "the round stopped succeeding");
}

void OursObjectLifetime(benchmark::State& state, const ValueKit& kit) { ObjectLifetime(state, kit, true); }

void OursArrayElement(benchmark::State& state, const ValueKit& kit) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) return state.SkipWithError(s.oursFailure.c_str());
    QelString name = U("Items");
    IQelValue* got = nullptr;
    // Element 11 (host indexes start at 1) holds 30, written here with the
    // kit's value so that the read checks what that value carried in.
    std::unique_ptr<IQelValue> value(Long(kit, 30));
    int32_t rc = s.inv->DotNetObject_SetOneDimensionalArrayProperty(s.object, name.c_str(), 11, value.get());
    if (rc == DotNetSuccess) rc = s.inv->DotNetObject_GetOneDimensionalArrayProperty(s.object, name.c_str(), 11, &got);
    std::string why = rc == DotNetSuccess ? ReadLong(got, 30) : s.ObjectError(rc, s.object);
    if (!why.empty()) return state.SkipWithError(("Items(11): " + why).c_str());
    int32_t i = 0;
    for (auto _ : state) {
        // Host indexes start at 1.
        rc = s.inv->DotNetObject_GetOneDimensionalArrayProperty(s.object, name.c_str(), 1 + i++ % kItemCount, &got);
        benchmark::DoNotOptimize(got);
        if (rc != DotNetSuccess) state.SkipWithError("the element read stopped succeeding");
    }
}

// Writes each element with the value it already holds (3 times its .NET
// index), so that the element read keeps finding what it checks.
void OursArrayElementWrite(benchmark::State& state, const ValueKit& kit) {
    Setup& s = Setup::Get();
    if (!s.oursFailure.empty()) return state.SkipWithError(s.oursFailure.c_str());
    QelString name = U("Items");
    std::unique_ptr<IQelValue> value(Long(kit, 30));
    IQelValue* got = nullptr;
    int32_t rc = s.inv->DotNetObject_SetOneDimensionalArrayProperty(s.object, name.c_str(), 11, value.get());
    if (rc == DotNetSuccess) rc = s.inv->DotNetObject_GetOneDimensionalArrayProperty(s.object, name.c_str(), 11, &got);
    std::string why = rc == DotNetSuccess ? ReadLong(got, 30) : s.ObjectError(rc, s.object);
    if (!why.empty()) return state.SkipWithError(("Items(11) = 30: " + why).c_str());
    int32_t i = 0;
    for (auto _ : state) {
        int32_t index = i++ % kItemCount;
        value->InitWithLong(3 * index, 0);
        rc = s.inv->DotNetObject_SetOneDimensionalArrayProperty(s.object, name.c_str(), 1 + index, value.get());
        if (rc != DotNetSuccess) state.SkipWithError("the element write stopped succeeding");
    }
}

// ---- the hand-written calls ------------------------------------------------

// What a host that embeds the runtime itself writes for one call: the methods
// were looked up once, the target comes from its GC handle, the arguments go
// by pointer, an exception is checked and a result unboxed. The calls run on
// the thread that started the runtime, which the library leaves in the
// runtime's GC-safe state between its calls; mono_runtime_invoke and the other
// embedding calls switch to the unsafe state and back themselves, so that is
// part of what a host pays.
const Setup::HandWritten* HandWrittenOrSkip(benchmark::State& state) {
    const Setup::HandWritten& hw = Setup::Get().handWritten;
    if (hw.failure.empty()) return &hw;
    state.SkipWithError(hw.failure.c_str());
    return nullptr;
}

// The int an invoke answered, or the reason there is none.
std::string UnboxInt(MonoObject* result, MonoObject* exc, int32_t* out) {
    if (exc) return ExceptionName(reinterpret_cast<MonoException*>(exc));
    if (!result) return "no result";
    *out = *static_cast<int32_t*>(mono_object_unbox(result));
    return std::string();
}

std::string ExpectInt(MonoObject* result, MonoObject* exc, int32_t expected) {
    int32_t got = 0;
    std::string why = UnboxInt(result, exc, &got);
    if (why.empty() && got != expected)
        why = "answered " + std::to_string(got) + ", expected " + std::to_string(expected);
    return why;
}

void HandWrittenAdd(benchmark::State& state) {
    const Setup::HandWritten* hw = HandWrittenOrSkip(state);
    if (!hw) return;
    int32_t a = 20, b = 22;
    void* args[] = {&a, &b};
    MonoObject* exc = nullptr;
    MonoObject* r = mono_runtime_invoke(hw->add, mono_gchandle_get_target(hw->target), args, &exc);
    std::string why = ExpectInt(r, exc, 42);
    if (!why.empty()) return state.SkipWithError(("Add: " + why).c_str());
    for (auto _ : state) {
        int32_t sum = 0;
        r = mono_runtime_invoke(hw->add, mono_gchandle_get_target(hw->target), args, &exc);
        if (!UnboxInt(r, exc, &sum).empty()) state.SkipWithError("Add stopped answering");
        benchmark::DoNotOptimize(sum);
    }
}

void HandWrittenGet(benchmark::State& state) {
    const Setup::HandWritten* hw = HandWrittenOrSkip(state);
    if (!hw) return;
    int32_t v = 17;
    void* args[] = {&v};
    MonoObject* exc = nullptr;
    MonoObject* target = mono_gchandle_get_target(hw->target);
    mono_runtime_invoke(hw->setValue, target, args, &exc);
    std::string why = exc ? ExceptionName(reinterpret_cast<MonoException*>(exc)) : std::string();
    if (why.empty()) why = ExpectInt(mono_runtime_invoke(hw->getValue, target, nullptr, &exc), exc, 17);
    if (!why.empty()) return state.SkipWithError(("Value: " + why).c_str());
    for (auto _ : state) {
        int32_t got = 0;
        MonoObject* r = mono_runtime_invoke(hw->getValue, mono_gchandle_get_target(hw->target), nullptr, &exc);
        if (!UnboxInt(r, exc, &got).empty()) state.SkipWithError("the getter stopped answering");
        benchmark::DoNotOptimize(got);
    }
}

void HandWrittenSet(benchmark::State& state) {
    const Setup::HandWritten* hw = HandWrittenOrSkip(state);
    if (!hw) return;
    int32_t v = 23;
    void* args[] = {&v};
    MonoObject* exc = nullptr;
    MonoObject* target = mono_gchandle_get_target(hw->target);
    mono_runtime_invoke(hw->setValue, target, args, &exc);
    std::string why = exc ? ExceptionName(reinterpret_cast<MonoException*>(exc)) : std::string();
    if (why.empty()) why = ExpectInt(mono_runtime_invoke(hw->getValue, target, nullptr, &exc), exc, 23);
    if (!why.empty()) return state.SkipWithError(("Value: " + why).c_str());
    for (auto _ : state) {
        ++v;
        mono_runtime_invoke(hw->setValue, mono_gchandle_get_target(hw->target), args, &exc);
        if (exc) state.SkipWithError("the setter threw");
    }
}

// mono_object_new and the constructor's invoke, the host's text made into a
// string each time as the invoker does, and the object kept by a new GC
// handle in place of the previous one, as the invoker keeps it on its handle.
// A host that embeds the runtime makes these calls with its thread in the
// runtime's GC-unsafe state, which the invoker leaves for the GC-safe state
// between its calls: the loop runs in that state, entered once (under
// preemptive suspend there is no such state to enter). Made from the GC-safe
// state, an allocation that has to collect aborts the process.
void HandWrittenCreateInstance(benchmark::State& state) {
    const Setup::HandWritten* hw = HandWrittenOrSkip(state);
    if (!hw) return;
    void* stackMark = nullptr;
    void* cookie = mono_threads_enter_gc_unsafe_region_unbalanced(&stackMark);
    struct LeaveAtEnd {
        void* cookie;
        void** mark;
        ~LeaveAtEnd() {
            if (cookie) mono_threads_exit_gc_unsafe_region_unbalanced(cookie, mark);
        }
    } leave{cookie, &stackMark};
    const QelString text = U("bench");
    MonoObject* exc = nullptr;
    MonoObject* obj = hw->Construct(5, text, &exc);
    std::string why = obj ? ExpectInt(mono_runtime_invoke(hw->getSeed, obj, nullptr, &exc), exc, 5)
                          : ExceptionName(reinterpret_cast<MonoException*>(exc));
    if (!why.empty()) return state.SkipWithError(("Calculator(5, \"bench\"): " + why).c_str());
    uint32_t kept = mono_gchandle_new(obj, 0);
    for (auto _ : state) {
        obj = hw->Construct(5, text, &exc);
        if (!obj) {
            state.SkipWithError("the constructor threw");
            break;
        }
        mono_gchandle_free(kept);
        kept = mono_gchandle_new(obj, 0);
    }
    mono_gchandle_free(kept);
}

// ---- baselines -----------------------------------------------------------

// A managed loop runs `batch` iterations per entry and each entry counts as
// `batch` benchmark iterations (KeepRunningBatch), so the reported time is the
// time of one managed iteration. The thunk entry (under 0.1 µs) is spread over
// the batch: it adds well under 1 ns to an iteration that costs hundreds, and
// the clock is read once per batch instead of once per iteration.
void ManagedLoop(benchmark::State& state, const char* method, int batch) {
    std::string why;
    LoopThunk loop = Setup::Get().Thunk<LoopThunk>(method, 1, &why);
    if (!loop) return state.SkipWithError(why.c_str());
    MonoException* exc = nullptr;
    loop(1, &exc);  // compiles the loop and what it calls
    if (exc) return state.SkipWithError((std::string(method) + ": " + ExceptionName(exc)).c_str());
    while (state.KeepRunningBatch(batch)) {
        int64_t sum = loop(batch, &exc);
        benchmark::DoNotOptimize(sum);
        if (exc) state.SkipWithError(method);
    }
}

// Floors: the least a host call of the method can cost, one thunk call into a
// static method that calls it directly, per iteration.
void FloorAdd(benchmark::State& state) {
    std::string why;
    AddThunk add = Setup::Get().Thunk<AddThunk>("CallAdd", 2, &why);
    if (!add) return state.SkipWithError(why.c_str());
    MonoException* exc = nullptr;
    for (auto _ : state) {
        int32_t r = add(20, 22, &exc);
        benchmark::DoNotOptimize(r);
        if (exc) state.SkipWithError("CallAdd threw");
    }
}

void FloorMix(benchmark::State& state) {
    std::string why;
    MixThunk mix = Setup::Get().Thunk<MixThunk>("CallMix", 5, &why);
    if (!mix) return state.SkipWithError(why.c_str());
    MonoException* exc = nullptr;
    for (auto _ : state) {
        double r = mix(7, 2.5f, 3, 4, 5, &exc);
        benchmark::DoNotOptimize(r);
        if (exc) state.SkipWithError("CallMix threw");
    }
}

void FloorText(benchmark::State& state) {
    std::string why;
    MeasureThunk measure = Setup::Get().Thunk<MeasureThunk>("CallMeasure", 3, &why);
    if (!measure) return state.SkipWithError(why.c_str());
    const QelString text = U("hello, world");
    MonoException* exc = nullptr;
    for (auto _ : state) {
        int32_t r = measure(text.c_str(), static_cast<int32_t>(text.size()), 5, &exc);
        benchmark::DoNotOptimize(r);
        if (exc) state.SkipWithError("CallMeasure threw");
    }
}

void FloorByRef(benchmark::State& state) {
    std::string why;
    BumpThunk bump = Setup::Get().Thunk<BumpThunk>("CallBump", 1, &why);
    if (!bump) return state.SkipWithError(why.c_str());
    MonoException* exc = nullptr;
    for (auto _ : state) {
        int32_t r = bump(41, &exc);
        benchmark::DoNotOptimize(r);
        if (exc) state.SkipWithError("CallBump threw");
    }
}

void FloorFail(benchmark::State& state) {
    std::string why;
    AddThunk divide = Setup::Get().Thunk<AddThunk>("CallDivide", 2, &why);
    if (!divide) return state.SkipWithError(why.c_str());
    MonoException* exc = nullptr;
    for (auto _ : state) {
        int32_t r = divide(7, 0, &exc);
        benchmark::DoNotOptimize(r);
        if (exc || r != DotNetDivideByZero) state.SkipWithError("CallDivide did not catch the division by zero");
    }
}

void FloorGet(benchmark::State& state) {
    std::string why;
    GetThunk get = Setup::Get().Thunk<GetThunk>("CallGetValue", 0, &why);
    if (!get) return state.SkipWithError(why.c_str());
    MonoException* exc = nullptr;
    for (auto _ : state) {
        int32_t r = get(&exc);
        benchmark::DoNotOptimize(r);
        if (exc) state.SkipWithError("CallGetValue threw");
    }
}

void FloorSet(benchmark::State& state) {
    std::string why;
    SetThunk set = Setup::Get().Thunk<SetThunk>("CallSetValue", 1, &why);
    if (!set) return state.SkipWithError(why.c_str());
    MonoException* exc = nullptr;
    int32_t i = 0;
    for (auto _ : state) {
        set(++i, &exc);
        if (exc) state.SkipWithError("CallSetValue threw");
    }
}

template <typename T>
void Memcpy(benchmark::State& state, size_t elements) {
    std::vector<T> src(elements, T(1)), dst(elements);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), elements * sizeof(T));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetElementCounter(state, static_cast<double>(elements));
}

// ---- the table of ratios -------------------------------------------------

// Keeps Google Benchmark's console output and collects every run's time.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    explicit CollectingReporter(OutputOptions options) : ConsoleReporter(options) {}

    struct Figure {
        std::vector<double> ns;  // real time per iteration, one entry per repetition
        double median = -1;      // Google Benchmark's median, when only aggregates are reported
        std::string error;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            Figure& f = m_figures[run.run_name.str()];
            double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.error_occurred)
                f.error = run.error_message;
            else if (run.run_type == Run::RT_Iteration)
                f.ns.push_back(ns);
            else if (run.aggregate_name == "median")
                f.median = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median over repetitions; false with the reason when there is no time.
    bool Median(const std::string& name, double* ns, std::string* why) const {
        auto it = m_figures.find(name);
        if (it == m_figures.end()) {
            *why = "not run";
            return false;
        }
        const Figure& f = it->second;
        if (!f.error.empty()) {
            *why = f.error;
            return false;
        }
        if (f.ns.empty()) {
            if (f.median >= 0) {
                *ns = f.median;
                return true;
            }
            *why = "no time";
            return false;
        }
        std::vector<double> v = f.ns;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        *ns = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        return true;
    }

    // Figures that stopped with an error: a check of what a call handed back
    // failed, or a baseline could not run.
    int ErrorCount() const {
        int n = 0;
        for (const auto& entry : m_figures) n += entry.second.error.empty() ? 0 : 1;
        return n;
    }

private:
    std::map<std::string, Figure> m_figures;
};

struct Row {
    const char* figure;
    const char* ours;      // the figure with CQelValue; with kHostSuffix, the host's own classes
    const char* baseline;  // the same for both
    double elements;       // both times are divided by this: per element for the arrays
    double libraryTarget;  // the ratio to stay at or under with CQelValue; 0 for none
    double hostTarget;     // the same with the host's own classes, the figure that counts
    // The baseline is a figure of the invoker too, made with the same value
    // classes as ours: with kHostSuffix on the host's line.
    bool baselineOfSameClasses = false;
};

const Row kRows[] = {
    {"Add(int,int) vs MethodInfo.Invoke", "Add/Ours", "Add/MethodInfoInvoke", 1, 0, 0.5},
    {"Add(int,int) vs thunk floor", "Add/Ours", "Add/ThunkFloor", 1, 0, 1.7},
    {"Add(int,int) vs hand-written mono_runtime_invoke", "Add/Ours", "Add/HandWritten", 1, 0, 0.5},
    {"Mix, 5 coerced args vs MethodInfo.Invoke", "Mix/Ours", "Mix/MethodInfoInvoke", 1, 0, 0},
    {"Mix, 5 coerced args vs thunk floor", "Mix/Ours", "Mix/ThunkFloor", 1, 0, 2.5},
    {"Measure(string,int) vs MethodInfo.Invoke", "Text/Ours", "Text/MethodInfoInvoke", 1, 0, 0},
    {"Measure(string,int) vs thunk floor", "Text/Ours", "Text/ThunkFloor", 1, 0, 1.8},
    {"Bump(ref int) vs MethodInfo.Invoke", "ByRef/Ours", "ByRef/MethodInfoInvoke", 1, 0, 0},
    {"Bump(ref int) vs thunk floor", "ByRef/Ours", "ByRef/ThunkFloor", 1, 0, 0},
    {"Divide by 0, code -14 vs MethodInfo.Invoke", "Fail/Ours", "Fail/MethodInfoInvoke", 1, 0, 0},
    {"Divide by 0, code -14 vs managed catch (floor)", "Fail/Ours", "Fail/ThunkFloor", 1, 0, 1.2},
    {"GetProperty vs PropertyInfo.GetValue", "Property/GetOurs", "Property/PropertyInfoGetValue", 1, 0, 0},
    {"GetProperty vs the getter through MethodInfo.Invoke", "Property/GetOurs", "Property/GetterInvoke", 1, 0, 0},
    {"GetProperty vs thunk floor", "Property/GetOurs", "Property/GetThunkFloor", 1, 0, 1.4},
    {"GetProperty vs hand-written getter invoke", "Property/GetOurs", "Property/GetHandWritten", 1, 0, 0.4},
    {"SetProperty vs PropertyInfo.SetValue", "Property/SetOurs", "Property/PropertyInfoSetValue", 1, 0, 0.5},
    {"SetProperty vs thunk floor", "Property/SetOurs", "Property/SetThunkFloor", 1, 0, 1.5},
    {"SetProperty vs hand-written setter invoke", "Property/SetOurs", "Property/SetHandWritten", 1, 0, 0},
    {"Int32[] 1M by ref round trip, per element vs memcpy", "Int32Array1M/Ours", "Int32Array1M/Memcpy", kArrayLength,
     16, 16},
    {"double[1000,1000] in, per element vs memcpy", "DoubleGrid/InOurs", "DoubleGrid/Memcpy",
     double(kGridRows) * kGridCols, 0, 12},
    {"double[1000,1000] out, per element vs memcpy", "DoubleGrid/OutOurs", "DoubleGrid/Memcpy",
     double(kGridRows) * kGridCols, 0, 3},
    {"CreateInstance(int,string) vs ConstructorInfo.Invoke", "CreateInstance/Ours",
     "CreateInstance/ConstructorInfoInvoke", 1, 0, 0.5},
    {"CreateInstance(int,string) vs hand-written new + ctor", "CreateInstance/Ours", "CreateInstance/HandWritten", 1, 0,
     1},
    {"Add, Measure in turn on one object vs each on its own", "MethodsInTurn/Ours", "MethodsInTurn/EachOnItsOwnObject",
     1, 0, 0},
    {"Two gets in turn on one object vs each on its own", "PropertiesInTurn/Ours",
     "PropertiesInTurn/EachOnItsOwnObject", 1, 0, 0},
    {"New object's first calls vs calls on a used one", "ObjectLifetime/Ours", "ObjectLifetime/CallsOnUsedObject", 1, 0,
     0},
    {"Array element read vs GetValue + Array.GetValue", "ArrayElement/Ours", "ArrayElement/PropertyInfoGetValue", 1, 0,
     0.6},
    {"Array element write vs GetValue + Array.SetValue", "ArrayElement/WriteOurs", "ArrayElement/PropertyInfoSetValue",
     1, 0, 0.6},
    // Slot 8 is slot 19 with no handles: the same cost. Putting a result onto
    // a handle costs no more than one more call: under twice the call alone.
    {"Slot 19 Add, no handles vs slot 8 Add", "Handles/AddBySlot19", "Add/Ours", 1, 1.15, 1.15, true},
    {"Slot 19 Self() onto a handle vs slot 8 Self()", "Handles/SelfOntoHandle", "Handles/SelfBySlot8", 1, 2, 2, true},
    {"Slot 21 Me onto a handle vs slot 10 Me", "Handles/MeOntoHandle", "Handles/MeBySlot10", 1, 2, 2, true},
};

struct Tally {
    int met = 0, missed = 0, unmeasured = 0;
};

// One line of the table: the figure made with one pair of value classes
// against the shared baseline.
void PrintLine(const CollectingReporter& reporter, const Row& row, const std::string& ours, const char* classes,
               double targetRatio, Tally* tally, bool hostClasses) {
    double oursNs = 0, base = 0;
    std::string whyOurs, whyBase;
    std::string baseline = row.baseline;
    if (row.baselineOfSameClasses && hostClasses) baseline += kHostSuffix;
    bool haveOurs = reporter.Median(ours, &oursNs, &whyOurs);
    bool haveBase = reporter.Median(baseline, &base, &whyBase);
    if (whyOurs == "not run" && whyBase == "not run") return;  // filtered out
    char target[16] = "-";
    if (targetRatio > 0) std::snprintf(target, sizeof target, "<= %g", targetRatio);
    char oursText[32] = "-", baseText[32] = "-", ratioText[32] = "-";
    if (haveOurs) std::snprintf(oursText, sizeof oursText, "%.3f", oursNs / row.elements);
    if (haveBase) std::snprintf(baseText, sizeof baseText, "%.3f", base / row.elements);
    const char* verdict = "";
    if (haveOurs && haveBase && base > 0) {
        double ratio = oursNs / base;
        std::snprintf(ratioText, sizeof ratioText, "%.3f", ratio);
        if (targetRatio > 0) {
            bool ok = ratio <= targetRatio;
            verdict = ok ? "met" : "MISSED";
            ++(ok ? tally->met : tally->missed);
        }
    } else if (targetRatio > 0) {
        verdict = "not measured";
        ++tally->unmeasured;
    }
    std::printf("%-54s %-9s %13s %13s %9s %8s %s\n", row.figure, classes, oursText, baseText, ratioText, target,
                verdict);
    if (!haveOurs) std::printf("    ours: %s\n", whyOurs.c_str());
    if (!haveBase) std::printf("    baseline: %s\n", whyBase.c_str());
}

void PrintTable(const CollectingReporter& reporter) {
    const char* policy = getenv("MONO_THREADS_SUSPEND");
    std::printf("\nRatios from this run (thread suspend policy: %s)\n",
                policy ? policy : "none set, the library chose preemptive");
    std::printf(
        "values: 'host' is a value class of the host's own, the figure that counts; 'CQelValue' the library's\n");
    std::printf("%-54s %-9s %13s %13s %9s %8s\n", "figure", "values", "ours ns", "baseline ns", "ratio", "target");
    Tally tally;
    for (const Row& row : kRows) {
        PrintLine(reporter, row, row.ours, "CQelValue", row.libraryTarget, &tally, false);
        PrintLine(reporter, row, std::string(row.ours) + kHostSuffix, "host", row.hostTarget, &tally, true);
    }
    std::printf("targets: %d met, %d missed, %d not measured\n", tally.met, tally.missed, tally.unmeasured);
}

// A reporter of our own does not get Google Benchmark's colour choice: the
// same rule here, --benchmark_color=true|false|auto, auto meaning a terminal.
benchmark::ConsoleReporter::OutputOptions ConsoleOptions(int argc, char** argv) {
    std::string color = "auto";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_color=", 18) == 0) color = argv[i] + 18;
    bool on = color == "auto" ? isatty(STDOUT_FILENO) != 0
                              : (color == "true" || color == "yes" || color == "1" || color == "force");
    return on ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular;
}

// --iterations=N: every figure runs exactly N iterations, once, in place of
// Google Benchmark's own choice by time; scripts/instructions.sh runs N and 2N
// under callgrind so that everything but the calls cancels out.
int64_t g_fixedIterations = 0;

template <typename... Args>
benchmark::internal::Benchmark* Registered(Args&&... args) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(std::forward<Args>(args)...);
    if (g_fixedIterations > 0) b->Iterations(g_fixedIterations);
    return b;
}

void Register() {
    using benchmark::kMicrosecond;
    using benchmark::kNanosecond;
    auto loop = [](const char* method, int batch) {
        return [method, batch](benchmark::State& state) { ManagedLoop(state, method, batch); };
    };
    // An invoker figure under its name with CQelValue, and with the suffix
    // with the host's own classes.
    auto ours = [](const char* name, void (*fn)(benchmark::State&, const ValueKit&), benchmark::TimeUnit unit) {
        Registered(name, fn, kLibraryValues)->Unit(unit);
        Registered((std::string(name) + kHostSuffix).c_str(), fn, kHostValues)->Unit(unit);
    };
    ours("Add/Ours", OursAdd, kNanosecond);
    Registered("Add/MethodInfoInvoke", loop("InvokeAdd", 1000))->Unit(kNanosecond);
    Registered("Add/ThunkFloor", FloorAdd)->Unit(kNanosecond);
    Registered("Add/HandWritten", HandWrittenAdd)->Unit(kNanosecond);
    ours("Mix/Ours", OursMix, kNanosecond);
    Registered("Mix/MethodInfoInvoke", loop("InvokeMix", 1000))->Unit(kNanosecond);
    Registered("Mix/ThunkFloor", FloorMix)->Unit(kNanosecond);
    ours("Text/Ours", OursText, kNanosecond);
    Registered("Text/MethodInfoInvoke", loop("InvokeMeasure", 1000))->Unit(kNanosecond);
    Registered("Text/ThunkFloor", FloorText)->Unit(kNanosecond);
    ours("ByRef/Ours", OursByRef, kNanosecond);
    Registered("ByRef/MethodInfoInvoke", loop("InvokeBump", 1000))->Unit(kNanosecond);
    Registered("ByRef/ThunkFloor", FloorByRef)->Unit(kNanosecond);
    ours("Fail/Ours", OursFail, kNanosecond);
    Registered("Fail/MethodInfoInvoke", loop("InvokeDivide", 100))->Unit(kNanosecond);
    Registered("Fail/ThunkFloor", FloorFail)->Unit(kNanosecond);
    ours("Property/GetOurs", OursGetProperty, kNanosecond);
    Registered("Property/PropertyInfoGetValue", loop("GetValue", 1000))->Unit(kNanosecond);
    Registered("Property/GetterInvoke", loop("InvokeGetter", 1000))->Unit(kNanosecond);
    Registered("Property/GetThunkFloor", FloorGet)->Unit(kNanosecond);
    Registered("Property/GetHandWritten", HandWrittenGet)->Unit(kNanosecond);
    ours("Property/SetOurs", OursSetProperty, kNanosecond);
    Registered("Property/PropertyInfoSetValue", loop("SetValue", 1000))->Unit(kNanosecond);
    Registered("Property/SetThunkFloor", FloorSet)->Unit(kNanosecond);
    Registered("Property/SetHandWritten", HandWrittenSet)->Unit(kNanosecond);
    ours("Int32Array1M/Ours", OursInt32ArrayRoundTrip, kMicrosecond);
    Registered("Int32Array1M/Memcpy", [](benchmark::State& s) {
        Memcpy<int32_t>(s, kArrayLength);
    })->Unit(kMicrosecond);
    ours("DoubleGrid/InOurs", OursGridIn, kMicrosecond);
    ours("DoubleGrid/OutOurs", OursGridOut, kMicrosecond);
    Registered("DoubleGrid/Memcpy", [](benchmark::State& s) {
        Memcpy<double>(s, size_t(kGridRows) * kGridCols);
    })->Unit(kMicrosecond);
    ours("CreateInstance/Ours", OursCreateInstance, kNanosecond);
    Registered("CreateInstance/ConstructorInfoInvoke", loop("Construct", 1000))->Unit(kNanosecond);
    Registered("CreateInstance/HandWritten", HandWrittenCreateInstance)->Unit(kNanosecond);
    ours("MethodsInTurn/Ours", OursMethodsInTurn, kNanosecond);
    Registered("MethodsInTurn/EachOnItsOwnObject", [](benchmark::State& st) {
        MethodsInTurn(st, kHostValues, false);
    })->Unit(kNanosecond);
    ours("PropertiesInTurn/Ours", OursPropertiesInTurn, kNanosecond);
    Registered("PropertiesInTurn/EachOnItsOwnObject", [](benchmark::State& st) {
        PropertiesInTurn(st, kHostValues, false);
    })->Unit(kNanosecond);
    ours("ObjectLifetime/Ours", OursObjectLifetime, kNanosecond);
    Registered("ObjectLifetime/CallsOnUsedObject", [](benchmark::State& st) {
        ObjectLifetime(st, kHostValues, false);
    })->Unit(kNanosecond);
    ours("ArrayElement/Ours", OursArrayElement, kNanosecond);
    Registered("ArrayElement/PropertyInfoGetValue", loop("ReadItem", 1000))->Unit(kNanosecond);
    ours("Handles/AddBySlot19", OursAddBySlot19, kNanosecond);
    ours("Handles/SelfBySlot8", OursSelfBySlot8, kNanosecond);
    ours("Handles/SelfOntoHandle", OursSelfOntoHandle, kNanosecond);
    ours("Handles/MeBySlot10", OursMeBySlot10, kNanosecond);
    ours("Handles/MeOntoHandle", OursMeOntoHandle, kNanosecond);
    ours("ArrayElement/WriteOurs", OursArrayElementWrite, kNanosecond);
    Registered("ArrayElement/PropertyInfoSetValue", loop("WriteItem", 1000))->Unit(kNanosecond);
}

// --perf_map: writes /tmp/perf-PID.map as methods are compiled, so that perf
// can name the managed frames of a profile. Off by default.
struct PerfMap {
    FILE* file = nullptr;
};
PerfMap g_perfMap;

void OnJitDone(MonoProfiler*, MonoMethod* method, MonoJitInfo* info) {
    char* name = mono_method_full_name(method, 1);
    std::fprintf(g_perfMap.file, "%lx %x %s\n", reinterpret_cast<unsigned long>(mono_jit_info_get_code_start(info)),
                 static_cast<unsigned>(mono_jit_info_get_code_size(info)), name ? name : "?");
    std::fflush(g_perfMap.file);
    mono_free(name);
}

// Removes --flag or --flag=VALUE from the arguments; null when absent.
const char* TakeFlag(int* argc, char** argv, const char* flag) {
    size_t n = std::strlen(flag);
    for (int i = 1; i < *argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, flag, n) != 0 || (arg[n] != '\0' && arg[n] != '=')) continue;
        for (int j = i; j + 1 < *argc; ++j) argv[j] = argv[j + 1];
        --*argc;
        return arg[n] == '=' ? arg + n + 1 : arg + n;
    }
    return nullptr;
}

}  // namespace

struct _MonoProfiler {
    int unused;
};

int main(int argc, char** argv) {
    // --runtime_profiler=DESC loads one of the runtime's profilers, e.g.
    // log:sample,output=/tmp/bench.mlpd for mprof-report. Off by default.
    const char* profiler = TakeFlag(&argc, argv, "--runtime_profiler");
    if (profiler) mono_profiler_load(profiler);
    if (TakeFlag(&argc, argv, "--perf_map")) {
        // Before the invoker starts the runtime, so that every method is seen.
        std::string path = "/tmp/perf-" + std::to_string(getpid()) + ".map";
        g_perfMap.file = std::fopen(path.c_str(), "w");
        static _MonoProfiler profiler{};
        if (g_perfMap.file) mono_profiler_set_jit_done_callback(mono_profiler_create(&profiler), OnJitDone);
    }
    // Figures made with a host class that breaks the contract would measure
    // something else: none are made then.
    std::string faults = bench_host::CheckHostValueContract();
    if (!faults.empty()) {
        std::fprintf(stderr, "The benchmark's host value classes break the interface contract:\n%s", faults.c_str());
        return 1;
    }
    if (const char* n = TakeFlag(&argc, argv, "--iterations")) g_fixedIterations = std::atoll(n);
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const char* policy = getenv("MONO_THREADS_SUSPEND");
    benchmark::AddCustomContext("MONO_THREADS_SUSPEND", policy ? policy : "(none set: the library chose preemptive)");
    CollectingReporter reporter(ConsoleOptions(argc, argv));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter);
    benchmark::Shutdown();
    // The profiler writes what it gathered when the runtime shuts down, which
    // the invoker itself never does.
    if (profiler && mono_get_root_domain()) mono_jit_cleanup(mono_get_root_domain());
    if (int errors = reporter.ErrorCount()) {
        std::fprintf(stderr, "%d figure(s) stopped with an error\n", errors);
        return 1;
    }
    return 0;
}
