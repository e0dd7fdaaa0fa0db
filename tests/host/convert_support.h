// Helpers of the conversion tests: building host values, reading one back
// as text through the interface alone, and calling the managed probes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ManagedRunner.h"
#include "TestSupport.h"
#include "dotnetinvoker/QelValue.h"

namespace convert_test {

using dni_test::U;
using DotNetNS::IQelValue;

inline std::vector<QelString> Texts(std::initializer_list<const char*> items) {
    std::vector<QelString> out;
    for (const char* s : items) out.push_back(U(s));
    return out;
}

// A host text with code units given one by one (for embedded zeros).
inline QelString Units(std::initializer_list<char16_t> units) { return QelString(units); }

inline std::string Quote(const QelString& s) {
    std::string out = "\"";
    for (char16_t c : s) {
        if (c == 0)
            out += "\\0";
        else if (c < 128)
            out += static_cast<char>(c);
        else
            out += "\\u" + std::to_string(static_cast<int>(c));
    }
    return out + "\"";
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out = "<";
    char buf[3];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
    }
    return out + ">";
}

inline std::string Num(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}
inline std::string Num(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    return buf;
}
template <typename T>
std::string Num(T x) {
    return std::to_string(x);
}
inline std::string Element(const QelString& s) { return Quote(s); }
inline std::string Element(const std::vector<uint8_t>& b) { return Hex(b); }
template <typename T>
std::string Element(T x) {
    return Num(x);
}

template <typename T>
std::string Join(const std::vector<T>& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + Element(v[i]);
    return out;
}

// Calls fn(getScalar, getVector) with the typed getters of the value's type code.
// A list clang-format 14 does not settle on one layout for.
// clang-format off
#define CONVERT_TEST_FAMILIES(X)                                                                      \
    X(1, Int, int16_t) X(9, UInt, uint16_t) X(2, Long, int32_t) X(10, ULong, uint32_t)               \
    X(20, LongLong, int64_t) X(19, LongPtr, int32_t) X(21, Byte, uint8_t) X(7, Boolean, int32_t)     \
    X(18, Char, QelChar) X(3, Real, float) X(4, Double, double)
// clang-format on

#define CONVERT_TEST_TEXT_FAMILIES(X) X(6, String) X(5, Decimal) X(12, Date) X(13, Time) X(14, DateTime)

inline std::string ScalarText(IQelValue& v, int32_t type) {
    switch (type) {
#define X(code, Name, T)                                        \
    case code: {                                                \
        T x{};                                                  \
        return v.Get##Name(&x) ? Element(x) : std::string("-"); \
    }
        CONVERT_TEST_FAMILIES(X)
#undef X
#define X(code, Name)                                              \
    case code: {                                                   \
        const QelChar* s = nullptr;                                \
        return v.Get##Name(&s) && s ? Quote(s) : std::string("-"); \
    }
        CONVERT_TEST_TEXT_FAMILIES(X)
#undef X
        case 11: {
            const std::vector<uint8_t>* b = nullptr;
            return v.GetBlob(&b) && b ? Hex(*b) : std::string("-");
        }
        case 16539: {
            VARIANT* var = nullptr;
            return v.GetSQLCA(&var) && var ? "vt" + std::to_string(var->vt) : std::string("-");
        }
        default: return "-";
    }
}

// The flat elements vector, through the one-dimensional getter.
inline std::string VectorText(IQelValue& v, int32_t type) {
    switch (type) {
#define X(code, Name, T)                                                                \
    case code: {                                                                        \
        const std::vector<T>* p = nullptr;                                              \
        return v.Get##Name##OneDimensionalArray(&p) && p ? Join(*p) : std::string("-"); \
    }
        CONVERT_TEST_FAMILIES(X)
#undef X
#define X(code, Name)                                                                   \
    case code: {                                                                        \
        const std::vector<QelString>* p = nullptr;                                      \
        return v.Get##Name##OneDimensionalArray(&p) && p ? Join(*p) : std::string("-"); \
    }
        CONVERT_TEST_TEXT_FAMILIES(X)
#undef X
        case 11: {
            const std::vector<std::vector<uint8_t>>* p = nullptr;
            return v.GetBlobOneDimensionalArray(&p) && p ? Join(*p) : std::string("-");
        }
        default: return "-";
    }
}

// "type=2 null=0 array=1 dim=1 rows=0 cols=0 flags=010 elems=[5,0,7]" or,
// for a scalar, "type=2 null=0 array=0 dim=0 value=5".
inline std::string Snapshot(IQelValue& v) {
    int32_t type = v.GetQelType();
    std::string out = "type=" + std::to_string(type) + " null=" + std::to_string(v.IsNull()) +
                      " array=" + std::to_string(v.IsArray()) + " dim=" + std::to_string(v.GetArrayDimensional());
    if (!v.IsArray()) return out + " value=" + ScalarText(v, type);
    out += " rows=" + std::to_string(v.GetArrayRows()) + " cols=" + std::to_string(v.GetArrayCols());
    const std::vector<int32_t>* flags = nullptr;
    if (v.GetElementNullFlags(&flags) && flags) {
        out += " flags=";
        for (int32_t f : *flags) out += f ? '1' : '0';
    }
    return out + " elems=[" + VectorText(v, type) + "]";
}

// Takes a host value the library made: its text (for a string value) or its
// snapshot, and releases it.
inline std::string TakeText(intptr_t p) {
    auto* v = reinterpret_cast<IQelValue*>(p);
    if (!v) return "<no value>";
    const QelChar* s = nullptr;
    std::string out = v->GetString(&s) && s ? dni_test::Text(s) : "<not a string>";
    v->Release();
    return out;
}

inline std::string TakeSnapshot(intptr_t p) {
    auto* v = reinterpret_cast<IQelValue*>(p);
    if (!v) return "<no value>";
    std::string out = Snapshot(*v);
    v->Release();
    return out;
}

constexpr const char* kProbe = "ManagedTests.ConvertProbe";

// What the library makes of the host value on the .NET side.
inline std::string Describe(IQelValue& v) {
    return TakeText(dni_test::CallManaged(kProbe, "Describe", {reinterpret_cast<intptr_t>(&v)}));
}

// The host value the library makes of that .NET object again.
inline std::string RoundTrip(IQelValue& v) {
    return TakeSnapshot(dni_test::CallManaged(kProbe, "RoundTrip", {reinterpret_cast<intptr_t>(&v)}));
}

}  // namespace convert_test
