// Helpers of the reflection tests: host values built and described in one
// line, calls through the vtable with sentinels in the out-parameters, and a
// watch on the library's deletions (this binary replaces operator new and
// delete, which the library's own host values go through too).
//
// Include from exactly one source file per test binary.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace reflection_test {

using namespace dni_test;
using namespace DotNetFrameworkInvokerNS;
using DotNetNS::CQelArgumentList;
using DotNetNS::CQelValue;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

// ---- Deletion watch -------------------------------------------------------

constexpr int kWatchSlots = 32;
// A slot holding null is free, any other value is the address under watch. Static storage starts
// these arrays out as zeros, so deletions that run before any test see only free slots.
inline std::atomic<const void*> g_watched[kWatchSlots];
// Entry i belongs to g_watched[i]. Once set it stays true, even if the address is handed out
// again, until another Watch claims the slot and clears it.
inline std::atomic<bool> g_deleted[kWatchSlots];
// Blocks allocated minus blocks freed through the replaced operators, counted in blocks and not in
// bytes. Tests compare two readings, since the absolute figure includes whatever else in the
// process is alive.
inline std::atomic<long> g_liveAllocations{0};

// Runs inside every replaced operator delete, so it touches only fixed arrays of atomics. Code
// here that freed memory through delete would call back into this function.
inline void NoteDeletion(void* p) {
    // Deleting null is legal and was never counted as an allocation. A null would also equal the
    // content of every free slot and mark them all as deleted.
    if (!p) return;
    g_liveAllocations.fetch_sub(1, std::memory_order_relaxed);
    // The loop goes on after a match, because two watches may hold the same address and both have
    // to learn of the deletion.
    for (int i = 0; i < kWatchSlots; ++i)
        if (g_watched[i].load(std::memory_order_relaxed) == p) g_deleted[i].store(true);
}

// Tells whether the object at a pointer has been deleted since the watch began.
class Watch {
public:
    explicit Watch(const void* p) {
        for (m_slot = 0; m_slot < kWatchSlots; ++m_slot) {
            const void* expected = nullptr;
            if (g_watched[m_slot].compare_exchange_strong(expected, p)) break;
        }
        if (m_slot == kWatchSlots) {
            ADD_FAILURE() << "out of watch slots";
            return;
        }
        g_deleted[m_slot].store(false);
    }
    ~Watch() {
        if (m_slot < kWatchSlots) g_watched[m_slot].store(nullptr);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    bool Deleted() const { return m_slot < kWatchSlots && g_deleted[m_slot].load(); }

private:
    int m_slot = kWatchSlots;
};

// ---- Host values ------------------------------------------------------------

std::string Describe(IQelValue* v);

// An owning host argument list, filled in one expression.
class Args {
public:
    Args() : m_list(new CQelArgumentList()) {}
    // The pointer is borrowed: the list goes away with this Args, which therefore has to outlive
    // the call it is passed to.
    IQelArgumentList* get() { return m_list.get(); }
    operator IQelArgumentList*() { return m_list.get(); }

    Args& Add(CQelValue* v) {
        m_list->AddArgument(v);
        return *this;
    }
    Args& Int(int16_t x) {
        auto* v = new CQelValue();
        v->InitWithInt(x, 0);
        return Add(v);
    }
    Args& UInt(uint16_t x) {
        auto* v = new CQelValue();
        v->InitWithUInt(x, 0);
        return Add(v);
    }
    Args& Long(int32_t x) {
        auto* v = new CQelValue();
        v->InitWithLong(x, 0);
        return Add(v);
    }
    Args& ULong(uint32_t x) {
        auto* v = new CQelValue();
        v->InitWithULong(x, 0);
        return Add(v);
    }
    Args& LongLong(int64_t x) {
        auto* v = new CQelValue();
        v->InitWithLongLong(x, 0);
        return Add(v);
    }
    Args& LongPtr(int32_t x) {
        auto* v = new CQelValue();
        v->InitWithLongPtr(x, 0);
        return Add(v);
    }
    // A host boolean holding any int: the host type allows more than 0 and 1.
    Args& RawBool(int32_t x) {
        auto* v = new CQelValue();
        v->InitWithBoolean(x, 0);
        return Add(v);
    }
    Args& Real(float x) {
        auto* v = new CQelValue();
        v->InitWithReal(x, 0);
        return Add(v);
    }
    Args& Double(double x) {
        auto* v = new CQelValue();
        v->InitWithDouble(x, 0);
        return Add(v);
    }
    Args& Bool(bool x) {
        auto* v = new CQelValue();
        v->InitWithBoolean(x ? 1 : 0, 0);
        return Add(v);
    }
    Args& Byte(uint8_t x) {
        auto* v = new CQelValue();
        v->InitWithByte(x, 0);
        return Add(v);
    }
    Args& Char(char16_t x) {
        auto* v = new CQelValue();
        v->InitWithChar(x, 0);
        return Add(v);
    }
    Args& Str(const std::string& s) {
        auto* v = new CQelValue();
        v->InitWithString(U(s).c_str(), 0);
        return Add(v);
    }
    Args& Dec(const std::string& s) {
        auto* v = new CQelValue();
        v->InitWithDecimal(U(s).c_str(), 0);
        return Add(v);
    }
    Args& DateTime(const std::string& s) {
        auto* v = new CQelValue();
        v->InitWithDateTime(U(s).c_str(), 0);
        return Add(v);
    }
    // A value marked null, of the given host type.
    Args& Null(int32_t type) {
        auto* v = new CQelValue();
        v->SetQelType(type);
        v->SetNull();
        return Add(v);
    }
    // A host long array; positions listed in nulls have no value.
    Args& LongArray(const std::vector<int32_t>& xs, const std::vector<int32_t>& nullFlags = {}) {
        auto* v = new CQelValue();
        v->InitWithLongOneDimensionalArray(xs, 0);
        if (!nullFlags.empty()) v->SetElementNullFlags(nullFlags);
        return Add(v);
    }
    Args& StringArray(const std::vector<std::string>& xs, const std::vector<int32_t>& nullFlags = {}) {
        std::vector<QelString> texts;
        for (const auto& s : xs) texts.push_back(U(s));
        auto* v = new CQelValue();
        v->InitWithStringOneDimensionalArray(texts, 0);
        if (!nullFlags.empty()) v->SetElementNullFlags(nullFlags);
        return Add(v);
    }
    // Host order: column after column.
    Args& IntGrid(const std::vector<int16_t>& columnMajor, uint32_t rows, uint32_t cols,
                  const std::vector<int32_t>& nullFlags = {}) {
        auto* v = new CQelValue();
        v->InitWithIntTwoDimensionalArray(columnMajor, rows, cols, 0);
        if (!nullFlags.empty()) v->SetElementNullFlags(nullFlags);
        return Add(v);
    }
    Args& DoubleGrid(const std::vector<double>& columnMajor, uint32_t rows, uint32_t cols,
                     const std::vector<int32_t>& nullFlags = {}) {
        auto* v = new CQelValue();
        v->InitWithDoubleTwoDimensionalArray(columnMajor, rows, cols, 0);
        if (!nullFlags.empty()) v->SetElementNullFlags(nullFlags);
        return Add(v);
    }
    // The first value, for the operations that take one value.
    IQelValue* First() { return m_list->GetArgument(0); }

private:
    // Pointers from get() and First() dangle once this is destroyed.
    std::unique_ptr<CQelArgumentList> m_list;
};

// One value on its own, for the property setters.
inline std::unique_ptr<Args> One() { return std::make_unique<Args>(); }

// ---- Handles ------------------------------------------------------------------

inline const QelChar* const kTextSentinel = reinterpret_cast<const QelChar*>(0x1234);
// Neither null nor a real object, so a test can tell an out-parameter left alone from one set to
// null. It must never be dereferenced.
inline IQelValue* const kValueSentinel = reinterpret_cast<IQelValue*>(0x5678);
inline IQelArgumentList* const kListSentinel = reinterpret_cast<IQelArgumentList*>(0x9abc);

// A failed load is recorded but does not stop the test, since the ASSERT macros cannot be used in
// a function that returns a value. The handle is returned either way and is the caller's to
// destroy.
inline uint64_t LoadAssembly(const std::string& path) {
    auto* inv = Invoker();
    uint64_t a = inv->DotNetAssembly_Create();
    EXPECT_NE(a, 0u);
    EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(path).c_str(), 0), DotNetSuccess)
        << path << ": " << AssemblyError(a);
    return a;
}

// A new object handle holding an instance of the class; 0 when creation failed.
inline uint64_t NewObject(uint64_t assembly, const std::string& cls, IQelArgumentList* args = nullptr) {
    auto* inv = Invoker();
    // The handle is created first and CreateInstance then puts the instance into it, reporting its
    // errors on the assembly handle.
    uint64_t o = inv->DotNetObject_Create();
    int32_t rc = inv->DotNetAssembly_CreateInstance(assembly, U(cls).c_str(), o, args);
    EXPECT_EQ(rc, DotNetSuccess) << cls << ": " << AssemblyError(assembly);
    if (rc != DotNetSuccess) {
        // The caller receives 0 and so has nothing to destroy; the unused handle has to be
        // released here.
        inv->DotNetObject_Destroy(o);
        return 0;
    }
    return o;
}

// What one method call left behind. Both pointers start as sentinels and are not freed here, so
// Ret() gives "<untouched>" if the call never wrote the result and "<null pointer>" if it wrote
// null.
struct CallResult {
    int32_t code = 0;
    IQelArgumentList* out = kListSentinel;
    IQelValue* ret = kValueSentinel;

    std::string Ret() const { return ret == kValueSentinel ? "<untouched>" : Describe(ret); }
    // -1 stands for no list, whether null or untouched, and keeps that apart from an empty list
    // with count 0.
    int32_t OutCount() const { return out && out != kListSentinel ? out->GetCount() : -1; }
    std::string Out(uint32_t i) const {
        if (!out || out == kListSentinel) return "<no list>";
        return Describe(out->GetArgument(i));
    }
};

// args goes through as given, so a null pointer here tests a call without any list.
inline CallResult Call(uint64_t obj, const std::string& method, IQelArgumentList* args) {
    CallResult r;
    r.code = Invoker()->DotNetObject_InvokeMethod(obj, U(method).c_str(), args, &r.out, &r.ret);
    return r;
}

// Passes an empty list, not a null one.
inline CallResult Call(uint64_t obj, const std::string& method) {
    Args none;
    return Call(obj, method, none);
}

// The property's value described, or "code <n>" when the read failed.
inline std::string Get(uint64_t obj, const std::string& property) {
    IQelValue* v = kValueSentinel;
    int32_t rc = Invoker()->DotNetObject_GetProperty(obj, U(property).c_str(), &v);
    // Must come before Describe: after a failed read v may still be the sentinel.
    if (rc != DotNetSuccess) return "code " + std::to_string(rc);
    return Describe(v);
}

// Only the first value in the Args is used. The code is returned unchecked, so that tests can
// expect failures too.
inline int32_t Set(uint64_t obj, const std::string& property, Args& value) {
    return Invoker()->DotNetObject_SetProperty(obj, U(property).c_str(), value.First());
}

// ---- Describe -----------------------------------------------------------------

template <typename T>
std::string Num(T x) {
    // The unary plus promotes a uint8_t to int, so 77 prints as "77" and not as the character M.
    // The stream keeps its default of six significant digits: 1234567.0 gives "1.23457e+06", and
    // doubles that differ only further down look equal.
    std::ostringstream s;
    s << +x;
    return s.str();
}

// The buffer starts zeroed, so it reads as empty text if the call writes nothing.
inline std::string TypeName(IQelValue* v) {
    QelChar name[DotNetNS::QelTypeStringCapacity] = {};
    v->GetQelTypeString(name);
    return Text(name);
}

// Joins the elements with commas, asking the value for its null flags separately: {1, 2, 3} with
// flags {0, 1, 0} gives "1,null,3". An element beyond the end of the flags counts as having a
// value, and a null xs gives empty text.
template <typename T, typename F>
std::string Elements(const std::vector<T>* xs, IQelValue* v, F show) {
    const std::vector<int32_t>* flags = nullptr;
    v->GetElementNullFlags(&flags);
    std::string out;
    for (size_t i = 0; xs && i < xs->size(); ++i) {
        if (i) out += ",";
        bool isNull = flags && i < flags->size() && (*flags)[i] != 0;
        out += isNull ? "null" : show((*xs)[i]);
    }
    return out;
}

// "<host type>:<value>", "<host type>:<e1>,<e2>,..." for a one-dimensional
// array, "<host type>:<rows>x<cols>:<elements in host order>" for two
// dimensions, "null <host type>" for a value marked null.
inline std::string Describe(IQelValue* v) {
    using namespace DotNetNS;
    if (!v) return "<null pointer>";
    std::string name = TypeName(v);
    if (v->IsNull()) return "null " + name;
    auto text = [](const QelString& s) { return Text(s); };
    auto num = [](auto x) { return Num(x); };
    auto boolean = [](int32_t x) { return std::string(x ? "true" : "false"); };
    auto chr = [](QelChar c) { return Text(QelString(1, c)); };
    if (!v->IsArray()) {
        switch (v->GetQelType()) {
            case QelType_Int: {
                int16_t x = 0;
                v->GetInt(&x);
                return name + ":" + Num(x);
            }
            case QelType_UInt: {
                uint16_t x = 0;
                v->GetUInt(&x);
                return name + ":" + Num(x);
            }
            case QelType_Long: {
                int32_t x = 0;
                v->GetLong(&x);
                return name + ":" + Num(x);
            }
            case QelType_ULong: {
                uint32_t x = 0;
                v->GetULong(&x);
                return name + ":" + Num(x);
            }
            case QelType_LongLong: {
                int64_t x = 0;
                v->GetLongLong(&x);
                return name + ":" + Num(x);
            }
            case QelType_LongPtr: {
                int32_t x = 0;
                v->GetLongPtr(&x);
                return name + ":" + Num(x);
            }
            case QelType_Byte: {
                uint8_t x = 0;
                v->GetByte(&x);
                return name + ":" + Num(x);
            }
            case QelType_Boolean: {
                int32_t x = 0;
                v->GetBoolean(&x);
                return name + ":" + boolean(x);
            }
            case QelType_Char: {
                QelChar x = 0;
                v->GetChar(&x);
                return name + ":" + chr(x);
            }
            case QelType_Real: {
                float x = 0;
                v->GetReal(&x);
                return name + ":" + Num(x);
            }
            case QelType_Double: {
                double x = 0;
                v->GetDouble(&x);
                return name + ":" + Num(x);
            }
            case QelType_String: {
                const QelChar* p = nullptr;
                v->GetString(&p);
                return name + ":" + Text(p);
            }
            case QelType_Decimal: {
                const QelChar* p = nullptr;
                v->GetDecimal(&p);
                return name + ":" + Text(p);
            }
            case QelType_DateTime: {
                const QelChar* p = nullptr;
                v->GetDateTime(&p);
                return name + ":" + Text(p);
            }
            default: return name;
        }
    }
    bool two = v->IsTwoDimensionalArray() != 0;
    uint32_t rows = 0, cols = 0;
    std::string shape;
    std::string items;
#define DNI_DESCRIBE(code, T, getter, show)                  \
    case code: {                                             \
        const std::vector<T>* xs = nullptr;                  \
        if (two)                                             \
            v->getter##TwoDimensionalArray(&xs, rows, cols); \
        else                                                 \
            v->getter##OneDimensionalArray(&xs);             \
        items = Elements(xs, v, show);                       \
        break;                                               \
    }
    switch (v->GetQelType()) {
        DNI_DESCRIBE(QelType_Int, int16_t, GetInt, num)
        DNI_DESCRIBE(QelType_UInt, uint16_t, GetUInt, num)
        DNI_DESCRIBE(QelType_Long, int32_t, GetLong, num)
        DNI_DESCRIBE(QelType_ULong, uint32_t, GetULong, num)
        DNI_DESCRIBE(QelType_LongLong, int64_t, GetLongLong, num)
        DNI_DESCRIBE(QelType_Byte, uint8_t, GetByte, num)
        DNI_DESCRIBE(QelType_Boolean, int32_t, GetBoolean, boolean)
        DNI_DESCRIBE(QelType_Char, QelChar, GetChar, chr)
        DNI_DESCRIBE(QelType_Real, float, GetReal, num)
        DNI_DESCRIBE(QelType_Double, double, GetDouble, num)
        DNI_DESCRIBE(QelType_String, QelString, GetString, text)
        DNI_DESCRIBE(QelType_Decimal, QelString, GetDecimal, text)
        DNI_DESCRIBE(QelType_DateTime, QelString, GetDateTime, text)
        default: return name;
    }
#undef DNI_DESCRIBE
    if (two) shape = std::to_string(rows) + "x" + std::to_string(cols) + ":";
    return name + ":" + shape + items;
}

}  // namespace reflection_test

// ---- Replacement allocation functions ------------------------------------------

void* operator new(std::size_t n) {
    // malloc(0) may return null, which would look like exhausted memory, while operator new must
    // return a usable pointer for size 0. Hence at least one byte.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    // Counted only once the allocation has succeeded, as a failed one will never be matched by a
    // deletion.
    reflection_test::g_liveAllocations.fetch_add(1, std::memory_order_relaxed);
    return p;
}
// Forwards to the single-object form, which does the counting, so an array adds one and not two.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    void* p = std::malloc(n ? n : 1);
    if (p) reflection_test::g_liveAllocations.fetch_add(1, std::memory_order_relaxed);
    return p;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// Each form frees through one function: one form calling another, once the
// allocation is inlined, reads to the compiler as a malloc'd block handed to
// operator delete.
namespace reflection_test {
// The deletion is noted before the memory is freed. The other way round, another thread could be
// given the same address and start watching it, and its new object would be marked as deleted.
inline void FreeCounted(void* p) noexcept {
    NoteDeletion(p);
    std::free(p);
}
}  // namespace reflection_test
void operator delete(void* p) noexcept { reflection_test::FreeCounted(p); }
void operator delete[](void* p) noexcept { reflection_test::FreeCounted(p); }
// The size is ignored, since free needs only the address.
void operator delete(void* p, std::size_t) noexcept { reflection_test::FreeCounted(p); }
void operator delete[](void* p, std::size_t) noexcept { reflection_test::FreeCounted(p); }
// Called when a constructor throws during a nothrow new; without it that block would bypass the
// count.
void operator delete(void* p, const std::nothrow_t&) noexcept { reflection_test::FreeCounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { reflection_test::FreeCounted(p); }
