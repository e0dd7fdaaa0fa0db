// A host value of the tests' own: every operation goes to an inner CQelValue
// and is counted, so a test can show that the library reaches host values
// through the interface alone, and which operations (how often) it used.
// Derive and override an operation to play a host that misbehaves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "HostTypeTable.h"
#include "dotnetinvoker/QelValue.h"

namespace dni_test {

// X(result, name, (parameters), (arguments)) for the six operations of a
// typed family.
#define DNI_FWD_FAMILY(X, Name, Scalar, Out, Elem)                                                                     \
    X(void, InitWith##Name, (Scalar value, int32_t bIsRef), (value, bIsRef))                                           \
    X(int32_t, Get##Name, (Out out), (out))                                                                            \
    X(void, InitWith##Name##OneDimensionalArray, (const std::vector<Elem>& v, int32_t bIsRef), (v, bIsRef))            \
    X(int32_t, Get##Name##OneDimensionalArray, (const std::vector<Elem>** pp), (pp))                                   \
    X(void, InitWith##Name##TwoDimensionalArray, (const std::vector<Elem>& v, uint32_t r, uint32_t c, int32_t bIsRef), \
      (v, r, c, bIsRef))                                                                                               \
    X(int32_t, Get##Name##TwoDimensionalArray, (const std::vector<Elem>** pp, uint32_t& r, uint32_t& c), (pp, r, c))

// One row of the host type table by its shape.
#define DNI_FWD_NUMBER(X, Name, typeName, E, kind, dotnetElement) DNI_FWD_FAMILY(X, Name, E, E*, E)
#define DNI_FWD_TEXT(X, Name, typeName) DNI_FWD_FAMILY(X, Name, const QelChar*, const QelChar**, QelString)
#define DNI_FWD_BLOB(X, Name, typeName) \
    DNI_FWD_FAMILY(X, Name, const std::vector<uint8_t>&, const std::vector<uint8_t>**, std::vector<uint8_t>)
#define DNI_FWD_SQLCA(X, Name, typeName)             \
    X(void, InitWith##Name, (const VARIANT& v), (v)) \
    X(int32_t, Get##Name, (VARIANT * *pp), (pp))

// Every operation after Release, in slot order: the families', then the header's.
#define DNI_FWD_OPERATIONS(X)                                                        \
    DNI_HOST_TYPE_ROWS(X, DNI_FWD_NUMBER, DNI_FWD_TEXT, DNI_FWD_BLOB, DNI_FWD_SQLCA) \
    X(int32_t, GetQelType, (), ())                                                   \
    X(void, SetQelType, (int32_t t), (t))                                            \
    X(void, GetQelTypeString, (QelChar * buffer), (buffer))                          \
    X(int32_t, IsRef, (), ())                                                        \
    X(void, SetRef, (int32_t b), (b))                                                \
    X(int32_t, IsNull, (), ())                                                       \
    X(void, SetNull, (), ())                                                         \
    X(void, SetElementNullFlags, (const std::vector<int32_t>& v), (v))               \
    X(int32_t, GetElementNullFlags, (const std::vector<int32_t>** pp), (pp))         \
    X(int32_t, IsArray, (), ())                                                      \
    X(void, SetArray, (int32_t b), (b))                                              \
    X(uint32_t, GetArrayCount, (), ())                                               \
    X(int32_t, GetArrayDimensional, (), ())                                          \
    X(int32_t, IsOneDimensionalArray, (), ())                                        \
    X(void, SetOneDimensionalArray, (int32_t b), (b))                                \
    X(int32_t, IsTwoDimensionalArray, (), ())                                        \
    X(void, SetTwoDimensionalArray, (int32_t b), (b))                                \
    X(uint32_t, GetArrayRows, (), ())                                                \
    X(uint32_t, GetArrayCols, (), ())

class ForwardingValue : public DotNetNS::IQelValue {
public:
    enum Op : int {
#define DNI_FWD_ENUM(result, name, params, args) Op_##name,
        DNI_FWD_OPERATIONS(DNI_FWD_ENUM)
#undef DNI_FWD_ENUM
            OpCount
    };

    ForwardingValue() = default;
    ForwardingValue(const ForwardingValue&) = delete;
    ForwardingValue& operator=(const ForwardingValue&) = delete;

    // The inner value, to fill or inspect without counting.
    DotNetNS::CQelValue& Inner() { return m_inner; }

    int Count(Op op) const { return m_counts[op]; }
    // The count of an operation by its name; -1 for a name that is none.
    int Count(const std::string& name) const {
        for (int i = 0; i < OpCount; ++i)
            if (name == Names()[i]) return m_counts[i];
        return -1;
    }
    int Total() const {
        int total = 0;
        for (int c : m_counts) total += c;
        return total;
    }
    void ResetCounts() { m_counts.fill(0); }
    // Also appends "<tag>.<operation>" to log for every operation from now on,
    // so that several values can show the order they were asked in.
    void LogTo(std::vector<std::string>* log, const std::string& tag) {
        m_log = log;
        m_tag = tag;
    }
    // "GetLong=1 IsNull=1 ...": the operations used, in slot order.
    std::string Summary() const {
        std::string out;
        for (int i = 0; i < OpCount; ++i)
            if (m_counts[i])
                out += (out.empty() ? "" : " ") + std::string(Names()[i]) + "=" + std::to_string(m_counts[i]);
        return out;
    }

    static const char* const* Names() {
        static const char* const names[] = {
#define DNI_FWD_NAME(result, name, params, args) #name,
            DNI_FWD_OPERATIONS(DNI_FWD_NAME)
#undef DNI_FWD_NAME
        };
        return names;
    }

    // Destroys the value exactly as deleting it does.
    void Release() override { delete this; }

#define DNI_FWD_METHOD(result, name, params, args)      \
    result name params override {                       \
        ++m_counts[Op_##name];                          \
        if (m_log) m_log->push_back(m_tag + "." #name); \
        return m_inner.name args;                       \
    }
    DNI_FWD_OPERATIONS(DNI_FWD_METHOD)
#undef DNI_FWD_METHOD

private:
    DotNetNS::CQelValue m_inner;
    // The braces zero the counters; without them a new value would start with indeterminate
    // counts.
    std::array<int, OpCount> m_counts{};
    std::vector<std::string>* m_log = nullptr;
    std::string m_tag;
};

// The 17 typed families of 6 operations make 102, and the 21 single ones from InitWithSQLCA to
// GetArrayCols bring the total to 123. Adding or dropping an operation in the list stops the build
// here until the number is changed too.
static_assert(ForwardingValue::OpCount == 123, "every operation after Release is forwarded");

// A host long whose getter first runs host code of the test's (destroys a
// handle, say), as a host's getter may do inside a call.
class LongRunningFirst : public ForwardingValue {
public:
    LongRunningFirst(std::function<void()> first, int32_t value) : m_first(std::move(first)) {
        Inner().InitWithLong(value, 0);
    }
    int32_t GetLong(int32_t* out) override {
        m_first();
        return ForwardingValue::GetLong(out);
    }

private:
    std::function<void()> m_first;
};

}  // namespace dni_test
