// Shared by the fuzzers: starting the runtime under libFuzzer, host values of
// any shape and content decoded from the input, a host value whose own code
// misbehaves, and readers that touch every byte the library hands back.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <mono/metadata/appdomain.h>
#include <signal.h>
#include <ucontext.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostTypeTable.h"
#include "dotnetinvoker/DotNetInvoker.h"

namespace dni_fuzz {

using namespace DotNetNS;
using namespace DotNetFrameworkInvokerNS;

inline QelString U(const char* s) {
    QelString out;
    while (*s) out.push_back(static_cast<unsigned char>(*s++));
    return out;
}

inline const char* kTarget = "ReliabilityFixtures.Target";

inline std::string FixturePath() { return DNI_FUZZ_FIXTURE; }

// A broken invariant: abort, so that libFuzzer keeps the input.
#define DNI_FUZZ_CHECK(cond, ...)                                                               \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            std::fprintf(stderr, __VA_ARGS__);                                                  \
            std::fprintf(stderr, "\n");                                                         \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

inline bool IsResultCode(int code) { return DotNetErrorCodeName(code) != nullptr; }

// ---- signals -------------------------------------------------------------------
//
// The runtime installs handlers of its own: SIGSEGV turns a null reference in
// managed code into NullReferenceException, SIGFPE an integer division by
// zero into DivideByZeroException, further signals suspend threads for the
// collector, and SIGSEGV and SIGABRT in native code end in its crash report
// and abort() with the default action, which kills the process before
// libFuzzer can save the input.
//
// libFuzzer installs its handlers after LLVMFuzzerInitialize and leaves alone
// every signal that already has a handler taking signal information, except
// SIGSEGV, where it puts itself in front of the handler it finds and passes
// each fault on to it. So no -handle_segv=0 or -handle_fpe=0 is needed, but
// two things are done here once the runtime runs:
// - SIGSEGV goes to a dispatcher: a fault at an address of managed code is
//   the runtime's (a null reference), any other fault goes to the sanitizer's
//   handler from before the runtime started, which reports it and lets
//   libFuzzer save the input.
// - SIGABRT goes back to its default, so that libFuzzer installs its own
//   handler for it and an abort (an assertion in the runtime, a broken
//   invariant here) saves the input too.

struct SavedHandlers {
    struct sigaction sanitizer;
    struct sigaction runtime;
};
inline SavedHandlers g_saved;

inline void CallHandler(const struct sigaction& h, int sig, siginfo_t* info, void* context) {
    if (h.sa_flags & SA_SIGINFO) {
        if (h.sa_sigaction) h.sa_sigaction(sig, info, context);
    } else if (h.sa_handler != SIG_DFL && h.sa_handler != SIG_IGN) {
        h.sa_handler(sig);
    } else {
        signal(sig, SIG_DFL);
        raise(sig);
    }
}

inline void DispatchSegv(int sig, siginfo_t* info, void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
    void* ip = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
    MonoDomain* domain = mono_domain_get();
    if (domain && mono_jit_info_table_find(domain, ip))
        CallHandler(g_saved.runtime, sig, info, context);
    else
        CallHandler(g_saved.sanitizer, sig, info, context);
}

// Starts the runtime (through the invoker) and sets the signals up as told above.
inline IDotNetFrameworkInvoker* StartRuntime() {
    sigaction(SIGSEGV, nullptr, &g_saved.sanitizer);
    IDotNetFrameworkInvoker* inv = CreateDotNetInvoker();
    sigaction(SIGSEGV, nullptr, &g_saved.runtime);
    struct sigaction dispatch = g_saved.runtime;
    dispatch.sa_sigaction = DispatchSegv;
    dispatch.sa_flags |= SA_SIGINFO;
    sigaction(SIGSEGV, &dispatch, nullptr);
    std::signal(SIGABRT, SIG_DFL);
    return inv;
}

// ---- host values decoded from the input -------------------------------------

enum class Fault : uint8_t { None, Throw, Refuse };

// A host value of our own forwarding to a CQelValue, except that one chosen
// operation may throw or refuse, and its sqlca VARIANT may be anything a
// host can put there without a dangling pointer.
class FuzzValue : public CQelValue {
public:
    FuzzValue(int faultAt, Fault fault) : m_faultAt(faultAt), m_fault(fault) { VariantInit(&m_odd); }
    ~FuzzValue() override {
        if (m_hasOdd) VariantClear(&m_odd);
    }
    void SetOddVariant(const VARIANT& v) {
        m_odd = v;
        m_hasOdd = true;
    }
    void Release() override { delete this; }

    // Whether the library sees this value exactly as a plain CQelValue.
    bool Faultless() const { return m_fault == Fault::None || m_faultAt < 0; }

    // The chosen operation misbehaves; the others forward.
    int32_t GetQelType() override { return Trip(0) ? 0 : CQelValue::GetQelType(); }
    int32_t IsNull() override { return Trip(1) ? 0 : CQelValue::IsNull(); }
    int32_t IsArray() override { return Trip(2) ? 0 : CQelValue::IsArray(); }
    int32_t IsOneDimensionalArray() override { return Trip(3) ? 0 : CQelValue::IsOneDimensionalArray(); }
    int32_t IsTwoDimensionalArray() override { return Trip(4) ? 0 : CQelValue::IsTwoDimensionalArray(); }
    int32_t GetElementNullFlags(const std::vector<int32_t>** pp) override {
        return Trip(5) ? 0 : CQelValue::GetElementNullFlags(pp);
    }
    uint32_t GetArrayRows() override { return Trip(6) ? 0 : CQelValue::GetArrayRows(); }
    uint32_t GetArrayCols() override { return Trip(7) ? 0 : CQelValue::GetArrayCols(); }
    int32_t GetLong(int32_t* p) override { return Trip(8) ? 0 : CQelValue::GetLong(p); }
    int32_t GetString(const QelChar** p) override { return Trip(9) ? 0 : CQelValue::GetString(p); }
    int32_t GetLongOneDimensionalArray(const std::vector<int32_t>** pp) override {
        return Trip(10) ? 0 : CQelValue::GetLongOneDimensionalArray(pp);
    }
    int32_t GetStringTwoDimensionalArray(const std::vector<QelString>** pp, uint32_t& r, uint32_t& c) override {
        return Trip(11) ? 0 : CQelValue::GetStringTwoDimensionalArray(pp, r, c);
    }
    int32_t GetBlob(const std::vector<uint8_t>** pp) override { return Trip(12) ? 0 : CQelValue::GetBlob(pp); }
    int32_t GetSQLCA(VARIANT** pp) override {
        if (Trip(13)) return 0;
        if (!m_hasOdd) return CQelValue::GetSQLCA(pp);
        if (CQelValue::GetQelType() != QelType_SQLCA) return 0;
        *pp = &m_odd;
        return 1;
    }
    int32_t GetDoubleTwoDimensionalArray(const std::vector<double>** pp, uint32_t& r, uint32_t& c) override {
        return Trip(14) ? 0 : CQelValue::GetDoubleTwoDimensionalArray(pp, r, c);
    }
    int32_t GetDateTime(const QelChar** p) override { return Trip(15) ? 0 : CQelValue::GetDateTime(p); }
    static constexpr int kFaultPoints = 16;

private:
    bool Trip(int at) {
        if (at != m_faultAt) return false;
        if (m_fault == Fault::Throw) throw std::runtime_error("fuzzed host value fault");
        return m_fault == Fault::Refuse;
    }
    int m_faultAt;
    Fault m_fault;
    VARIANT m_odd;
    bool m_hasOdd = false;
};

// Rows by columns as a host may claim them. Claims past what one .NET array
// holds are refused before anything is allocated, and are kept; claims
// within it are cut to at most 2^16 cells, so that a single input cannot
// make the library allocate gigabytes (which libFuzzer would report as a
// memory limit, not as a fault).
inline void Shape(FuzzedDataProvider& in, uint32_t& rows, uint32_t& cols) {
    rows = in.ConsumeIntegral<uint32_t>();
    cols = in.ConsumeIntegral<uint32_t>();
    uint64_t cells = static_cast<uint64_t>(rows) * cols;
    if (cells <= 0x7FFFFFFFull && cells > 65536) {
        rows %= 257;
        cols %= 257;
    }
}

inline QelString Text(FuzzedDataProvider& in) {
    static const char* const kWords[] = {
        "1.5", "-0",  "79228162514264337593543950335", "2024-01-02 03:04:05", "9999-12-31 23:59:59", "", "x",
        "1e3", " 12 "};
    if (in.ConsumeBool()) return U(kWords[in.ConsumeIntegralInRange<size_t>(0, 8)]);
    size_t n = in.ConsumeIntegralInRange<size_t>(0, 24);
    QelString out;
    for (size_t i = 0; i < n; ++i) out.push_back(in.ConsumeIntegral<uint16_t>());
    return out;
}

template <typename T>
std::vector<T> Numbers(FuzzedDataProvider& in) {
    size_t n = in.ConsumeIntegralInRange<size_t>(0, 64);
    std::vector<T> out;
    for (size_t i = 0; i < n; ++i) {
        T x{};
        std::string bytes = in.ConsumeBytesAsString(sizeof(T));
        std::memcpy(&x, bytes.data(), bytes.size());
        out.push_back(x);
    }
    return out;
}

inline std::vector<QelString> Texts(FuzzedDataProvider& in) {
    size_t n = in.ConsumeIntegralInRange<size_t>(0, 16);
    std::vector<QelString> out;
    for (size_t i = 0; i < n; ++i) out.push_back(Text(in));
    return out;
}

inline std::vector<std::vector<uint8_t>> Blobs(FuzzedDataProvider& in) {
    size_t n = in.ConsumeIntegralInRange<size_t>(0, 8);
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < n; ++i) out.push_back(in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 32)));
    return out;
}

// A VARIANT of a kind a host can make without dangling pointers.
inline VARIANT Variant(FuzzedDataProvider& in, bool odd) {
    VARIANT v;
    VariantInit(&v);
    static const VARTYPE kSafe[] = {VT_EMPTY, VT_NULL, VT_I2, VT_I4,  VT_R4,  VT_R8,   VT_BOOL,  VT_I1,  VT_UI1,
                                    VT_UI2,   VT_UI4,  VT_I8, VT_UI8, VT_INT, VT_UINT, VT_ERROR, VT_BSTR};
    if (odd) {
        // Any tag at all, with no pointer behind it.
        v.vt = in.ConsumeIntegral<uint16_t>();
        return v;
    }
    v.vt = kSafe[in.ConsumeIntegralInRange<size_t>(0, sizeof kSafe / sizeof kSafe[0] - 1)];
    if (v.vt == VT_BSTR) {
        QelString t = Text(in);
        v.bstrVal = dotnetinvoker_variant_detail::AllocBstr(t.data(), static_cast<uint32_t>(t.size()));
    } else {
        v.llVal = in.ConsumeIntegral<int64_t>();
    }
    return v;
}

// One step of building a value: an initialiser of any family and shape, or a
// header operation with any argument.
inline void Apply(FuzzedDataProvider& in, FuzzValue& v) {
    static const int32_t kCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 16539};
    uint32_t r = 0, c = 0;
    int32_t ref = in.ConsumeIntegral<int32_t>();
    const int step = in.ConsumeIntegralInRange<int>(0, 33);
    // DNI_FUZZ_TRACE=1 tells how a value of a saved input was built.
    static const bool trace = std::getenv("DNI_FUZZ_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "value step %d\n", step);
    switch (step) {
        case 0: v.InitWithInt(in.ConsumeIntegral<int16_t>(), ref); break;
        case 1: v.InitWithLong(in.ConsumeIntegral<int32_t>(), ref); break;
        case 2: v.InitWithLongLong(in.ConsumeIntegral<int64_t>(), ref); break;
        case 3: v.InitWithDouble(in.ConsumeFloatingPoint<double>(), ref); break;
        case 4: v.InitWithReal(in.ConsumeFloatingPoint<float>(), ref); break;
        case 5: v.InitWithBoolean(in.ConsumeIntegral<int32_t>(), ref); break;
        case 6: v.InitWithChar(in.ConsumeIntegral<uint16_t>(), ref); break;
        case 7: {
            QelString t = Text(in);
            v.InitWithString(in.ConsumeBool() ? t.c_str() : nullptr, ref);
            break;
        }
        case 8: v.InitWithDecimal(Text(in).c_str(), ref); break;
        case 9: v.InitWithDateTime(Text(in).c_str(), ref); break;
        case 10: v.InitWithBlob(in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64)), ref); break;
        case 11: v.InitWithLongOneDimensionalArray(Numbers<int32_t>(in), ref); break;
        case 12: v.InitWithDoubleOneDimensionalArray(Numbers<double>(in), ref); break;
        case 13: v.InitWithStringOneDimensionalArray(Texts(in), ref); break;
        case 14: v.InitWithBlobOneDimensionalArray(Blobs(in), ref); break;
        case 15: v.InitWithByteOneDimensionalArray(Numbers<uint8_t>(in), ref); break;
        case 16: v.InitWithDecimalOneDimensionalArray(Texts(in), ref); break;
        case 17: {
            auto x = Numbers<int16_t>(in);
            Shape(in, r, c);
            if (trace) std::fprintf(stderr, "%zu elements, %u x %u\n", x.size(), r, c);
            v.InitWithIntTwoDimensionalArray(x, r, c, ref);
            break;
        }
        case 18: {
            auto x = Numbers<double>(in);
            Shape(in, r, c);
            v.InitWithDoubleTwoDimensionalArray(x, r, c, ref);
            break;
        }
        case 19: {
            auto x = Texts(in);
            Shape(in, r, c);
            v.InitWithStringTwoDimensionalArray(x, r, c, ref);
            break;
        }
        case 20: {
            auto x = Blobs(in);
            Shape(in, r, c);
            v.InitWithBlobTwoDimensionalArray(x, r, c, ref);
            break;
        }
        case 21: {
            auto x = Texts(in);
            Shape(in, r, c);
            v.InitWithDateTwoDimensionalArray(x, r, c, ref);
            break;
        }
        case 22: v.SetElementNullFlags(Numbers<int32_t>(in)); break;
        case 23:
            v.SetQelType(in.ConsumeBool() ? kCodes[in.ConsumeIntegralInRange<size_t>(0, 20)]
                                          : in.ConsumeIntegral<int32_t>());
            break;
        case 24: v.SetNull(); break;
        case 25: v.SetArray(in.ConsumeIntegral<int32_t>()); break;
        case 26: v.SetOneDimensionalArray(in.ConsumeIntegral<int32_t>()); break;
        case 27: v.SetTwoDimensionalArray(in.ConsumeIntegral<int32_t>()); break;
        case 28: v.SetRef(ref); break;
        case 29: {
            VARIANT x = Variant(in, false);
            v.InitWithSQLCA(x);
            VariantClear(&x);
            break;
        }
        case 30:
            v.SetOddVariant(Variant(in, true));
            v.SetQelType(QelType_SQLCA);
            break;
        case 31: v.InitWithCharOneDimensionalArray(Numbers<QelChar>(in), ref); break;
        case 32: v.InitWithLongLongOneDimensionalArray(Numbers<int64_t>(in), ref); break;
        case 33: v.InitWithBooleanOneDimensionalArray(Numbers<int32_t>(in), ref); break;
    }
}

// A new host value built by one to four steps; the caller releases it.
inline IQelValue* MakeValue(FuzzedDataProvider& in) {
    int faultAt = -1;
    Fault fault = Fault::None;
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        faultAt = in.ConsumeIntegralInRange<int>(0, FuzzValue::kFaultPoints - 1);
        fault = in.ConsumeBool() ? Fault::Throw : Fault::Refuse;
    }
    if (std::getenv("DNI_FUZZ_TRACE")) std::fprintf(stderr, "value fault at %d kind %d\n", faultAt, int(fault));
    auto* v = new FuzzValue(faultAt, fault);
    int steps = in.ConsumeIntegralInRange<int>(1, 4);
    for (int i = 0; i < steps; ++i) Apply(in, *v);
    return v;
}

// ---- reading what the library hands back --------------------------------------

volatile uint64_t g_sink;

template <typename T>
void Touch(const std::vector<T>* v) {
    if (!v) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(v->data());
    for (size_t i = 0; i < v->size() * sizeof(T); ++i) g_sink += p[i];
}
inline void Touch(const std::vector<QelString>* v) {
    if (!v) return;
    for (const QelString& s : *v)
        for (QelChar c : s) g_sink += c;
}
inline void Touch(const std::vector<std::vector<uint8_t>>* v) {
    if (!v) return;
    for (const auto& b : *v) Touch(&b);
}

// Calls every getter of a value the library made, reading every element.
inline void Walk(IQelValue* v) {
    if (!v) return;
    g_sink += v->GetQelType() + v->IsNull() + v->IsRef() + v->IsArray() + v->GetArrayCount() +
              v->GetArrayDimensional() + v->GetArrayRows() + v->GetArrayCols();
    QelChar name[QelTypeStringCapacity];
    v->GetQelTypeString(name);
    const std::vector<int32_t>* flags = nullptr;
    if (v->GetElementNullFlags(&flags)) Touch(flags);
    uint32_t r, c;
#define DNI_WALK_FAMILY(Name, T)                                   \
    {                                                              \
        const std::vector<T>* p = nullptr;                         \
        if (v->Get##Name##OneDimensionalArray(&p)) Touch(p);       \
        if (v->Get##Name##TwoDimensionalArray(&p, r, c)) Touch(p); \
    }
#define DNI_WALK_NUMBER(C, Name, typeName, E, kind, dotnetElement) DNI_WALK_FAMILY(Name, E)
#define DNI_WALK_TEXT(C, Name, typeName) DNI_WALK_FAMILY(Name, QelString)
#define DNI_WALK_BLOB(C, Name, typeName) DNI_WALK_FAMILY(Name, std::vector<uint8_t>)
    DNI_HOST_TYPE_ROWS(, DNI_WALK_NUMBER, DNI_WALK_TEXT, DNI_WALK_BLOB, DNI_SKIP_HOST_TYPE)
#undef DNI_WALK_BLOB
#undef DNI_WALK_TEXT
#undef DNI_WALK_NUMBER
#undef DNI_WALK_FAMILY
    const QelChar* text = nullptr;
    if (v->GetString(&text) && text)
        for (; *text; ++text) g_sink += *text;
    const std::vector<uint8_t>* blob = nullptr;
    if (v->GetBlob(&blob)) Touch(blob);
    VARIANT* var = nullptr;
    if (v->GetSQLCA(&var)) g_sink += var->vt;
}

inline void Walk(IQelArgumentList* list) {
    if (!list) return;
    int32_t n = list->GetCount();
    for (int32_t i = 0; i < n; ++i) Walk(list->GetArgument(static_cast<uint32_t>(i)));
}

inline void WalkText(const QelChar* text) {
    for (; text && *text; ++text) g_sink += *text;
}

}  // namespace dni_fuzz
