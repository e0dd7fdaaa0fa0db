// Faults in the host's own code: an IQelValue or IQelArgumentList whose
// operations throw a C++ exception, or refuse (answer 0 or nothing), in
// every operation the library uses, on every path that reads host values.
// Each ends as a result code with an error text naming the fault, and the
// handles stay fit for the next call.
#include <new>
#include <stdexcept>
#include <thread>

#include "ForwardingValue.h"
#include "reliability_common.h"

using namespace reliability;

namespace {

enum class Fault { None, StdException, OtherException, BadAlloc, Refuse };

// Forwards like ForwardingValue, except in one chosen operation, which
// throws or refuses.
class Faulty : public ForwardingValue {
public:
    Faulty(int op, Fault fault) : m_op(op), m_fault(fault) {}

#define DNI_FAULTY(result, name, params, args)       \
    result name params override {                    \
        if (Trip(Op_##name, #name)) return result(); \
        return ForwardingValue::name args;           \
    }
    DNI_FWD_OPERATIONS(DNI_FAULTY)
#undef DNI_FAULTY

private:
    // True when the operation is to refuse; throws for the throwing faults.
    bool Trip(int op, const char* name) {
        if (op != m_op) return false;
        switch (m_fault) {
            case Fault::StdException: throw std::runtime_error(std::string("host value broke in ") + name);
            case Fault::OtherException: throw 42;
            case Fault::BadAlloc: throw std::bad_alloc();
            case Fault::Refuse: return true;
            case Fault::None: return false;
        }
        return false;
    }

    int m_op;
    Fault m_fault;
};

// The shapes a value can take, each filled into a fresh value.
struct Shape {
    const char* what;
    void (*fill)(CQelValue&);
};

VARIANT IntVariant() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 42;
    return v;
}

const Shape kShapes[] = {
    {"long", [](CQelValue& v) { v.InitWithLong(5, 0); }},
    {"string", [](CQelValue& v) { v.InitWithString(u"text", 0); }},
    {"datetime", [](CQelValue& v) { v.InitWithDateTime(u"2024-01-02 03:04:05", 0); }},
    {"blob",
     [](CQelValue& v) {
         v.InitWithBlob({1, 2, 3}, 0);
     }},
    {"null long",
     [](CQelValue& v) {
         v.SetQelType(DotNetNS::QelType_Long);
         v.SetNull();
     }},
    {"sqlca", [](CQelValue& v) { v.InitWithSQLCA(IntVariant()); }},
    {"long array",
     [](CQelValue& v) {
         v.SetElementNullFlags({0, 1, 0});
         v.InitWithLongOneDimensionalArray({1, 2, 3}, 0);
     }},
    {"double grid",
     [](CQelValue& v) {
         v.SetElementNullFlags({0, 0, 0, 1});
         v.InitWithDoubleTwoDimensionalArray({1, 2, 3, 4}, 2, 2, 0);
     }},
    {"string grid",
     [](CQelValue& v) {
         v.SetElementNullFlags({0, 1});
         v.InitWithStringTwoDimensionalArray({u"a", u"b"}, 1, 2, 0);
     }},
    {"blob array",
     [](CQelValue& v) {
         v.SetElementNullFlags({0, 0});
         v.InitWithBlobOneDimensionalArray({{1}, {2, 3}}, 0);
     }},
    {"decimal array",
     [](CQelValue& v) {
         v.SetElementNullFlags({0});
         v.InitWithDecimalOneDimensionalArray({u"1.5"}, 0);
     }},
};

// The paths on which the library reads a host value, each answering a code
// and keeping its error text on one of the two handles.
struct Path {
    const char* what;
    int failure;      // the code of a caught fault
    bool onAssembly;  // where the text is kept
    int (*run)(Loaded& t, IQelValue* v);
};

int ViaMethod(Loaded& t, IQelValue* v) {
    CQelArgumentList args(0);
    args.AddArgument(v);
    return Call(t.o, U("Echo"), &args).code;
}
int ViaProperty(Loaded& t, IQelValue* v) { return Invoker()->DotNetObject_SetProperty(t.o, U("Anything").c_str(), v); }
int ViaElement(Loaded& t, IQelValue* v) {
    return Invoker()->DotNetObject_SetOneDimensionalArrayProperty(t.o, U("Numbers").c_str(), 1, v);
}
int ViaGridElement(Loaded& t, IQelValue* v) {
    return Invoker()->DotNetObject_SetTwoDimensionalArrayProperty(t.o, U("Grid").c_str(), 1, 2, v);
}
int ViaConstructor(Loaded& t, IQelValue* v) {
    CQelArgumentList args(0);
    args.AddArgument(v);
    uint64_t o = Invoker()->DotNetObject_Create();
    int code = Invoker()->DotNetAssembly_CreateInstance(t.a, U(kTargetClass).c_str(), o, &args);
    Invoker()->DotNetObject_Destroy(o);
    return code;
}

const Path kPaths[] = {
    {"method argument", DotNetInvokeFailed, false, ViaMethod},
    {"property value", DotNetPropertyFailed, false, ViaProperty},
    {"array element value", DotNetPropertyFailed, false, ViaElement},
    {"grid element value", DotNetPropertyFailed, false, ViaGridElement},
    {"constructor argument", DotNetFailed, true, ViaConstructor},
};

std::string ErrorOn(const Loaded& t, bool onAssembly) { return onAssembly ? AssemblyError(t.a) : ObjectError(t.o); }

// The handle answers a plain call as before.
void ExpectStillWorks(Loaded& t) {
    CQelValue v;
    v.InitWithLong(11, 0);
    CQelArgumentList args(0);
    args.AddArgument(&v);
    CallResult r = Call(t.o, U("Echo"), &args);
    ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(t.o);
    int32_t got = 0;
    EXPECT_EQ(r.ret->GetLong(&got), 1);
    EXPECT_EQ(got, 11);
}

TEST(HostFaults, EveryOperationUsedThrowsOrRefusesOnEveryPath) {
    Loaded t;
    {
        CQelValue numbers;
        numbers.SetElementNullFlags({0, 0});
        numbers.InitWithLongOneDimensionalArray({1, 2}, 0);
        ASSERT_EQ(Invoker()->DotNetObject_SetProperty(t.o, U("Numbers").c_str(), &numbers), DotNetSuccess);
        CQelValue grid;
        grid.SetElementNullFlags({0, 0, 0, 0});
        grid.InitWithLongTwoDimensionalArray({1, 2, 3, 4}, 2, 2, 0);
        ASSERT_EQ(Invoker()->DotNetObject_SetProperty(t.o, U("Grid").c_str(), &grid), DotNetSuccess);
    }
    int tried = 0, used = 0;
    for (const Path& path : kPaths) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(path.what) + ", " + shape.what);
            // Which operations this path uses on this shape, and its answer.
            Faulty plain(-1, Fault::None);
            shape.fill(plain.Inner());
            const int baseline = path.run(t, &plain);
            ASSERT_NE(DotNetErrorCodeName(baseline), nullptr) << baseline;
            for (int op = 0; op < ForwardingValue::OpCount; ++op) {
                const bool isUsed = plain.Count(static_cast<ForwardingValue::Op>(op)) > 0;
                used += isUsed;
                for (Fault fault : {Fault::StdException, Fault::OtherException, Fault::BadAlloc, Fault::Refuse}) {
                    ++tried;
                    Faulty v(op, fault);
                    shape.fill(v.Inner());
                    const int code = path.run(t, &v);
                    const std::string text = ErrorOn(t, path.onAssembly);
                    const std::string name = ForwardingValue::Names()[op];
                    SCOPED_TRACE(name + " fault " + std::to_string(static_cast<int>(fault)));
                    if (!isUsed) {
                        // An operation the path never calls cannot change its answer.
                        EXPECT_EQ(code, baseline);
                        EXPECT_EQ(v.Count(static_cast<ForwardingValue::Op>(op)), 0);
                    } else if (fault == Fault::StdException) {
                        EXPECT_EQ(code, path.failure) << text;
                        EXPECT_NE(text.find("host value broke in " + name), std::string::npos) << text;
                    } else if (fault == Fault::OtherException) {
                        EXPECT_EQ(code, path.failure) << text;
                        EXPECT_NE(text.find("unknown exception"), std::string::npos) << text;
                    } else if (fault == Fault::BadAlloc) {
                        EXPECT_EQ(code, path.failure) << text;
                        EXPECT_NE(text.find("bad_alloc"), std::string::npos) << text;
                    } else {
                        // A refusal reads as "not of that type": the value
                        // becomes null or the work fails with a text.
                        EXPECT_NE(DotNetErrorCodeName(code), nullptr) << code;
                        if (code != DotNetSuccess && code != baseline) {
                            EXPECT_NE(text, "<null>");
                        }
                    }
                }
            }
            ExpectStillWorks(t);
        }
    }
    std::printf("host faults: %d cases tried, %d of them in operations the path uses\n", tried, used * 4);
}

// A host argument list whose own operations throw.
class FaultyList : public IQelArgumentList {
public:
    FaultyList(bool inCount, IQelValue* only) : m_inCount(inCount), m_only(only) {}
    void Release() override { delete this; }
    void Reset() override {}
    void AddArgument(IQelValue*) override {}
    IQelValue* GetArgument(uint32_t) override {
        if (!m_inCount) throw std::out_of_range("host list broke in GetArgument");
        return m_only;
    }
    int32_t GetCount() override {
        if (m_inCount) throw std::length_error("host list broke in GetCount");
        return 1;
    }

private:
    bool m_inCount;
    IQelValue* m_only;
};

TEST(HostFaults, ArgumentListsThatThrow) {
    Loaded t;
    CQelValue five;
    five.InitWithLong(5, 0);
    for (bool inCount : {true, false}) {
        SCOPED_TRACE(inCount ? "GetCount" : "GetArgument");
        const std::string marker = inCount ? "host list broke in GetCount" : "host list broke in GetArgument";
        FaultyList list(inCount, &five);
        IQelArgumentList* out = reinterpret_cast<IQelArgumentList*>(0x9abc);
        IQelValue* ret = reinterpret_cast<IQelValue*>(0x5678);
        EXPECT_EQ(Invoker()->DotNetObject_InvokeMethod(t.o, U("Describe").c_str(), &list, &out, &ret),
                  DotNetInvokeFailed);
        EXPECT_NE(ObjectError(t.o).find(marker), std::string::npos) << ObjectError(t.o);
        EXPECT_EQ(out, reinterpret_cast<IQelArgumentList*>(0x9abc));
        EXPECT_EQ(ret, reinterpret_cast<IQelValue*>(0x5678));

        uint64_t o = Invoker()->DotNetObject_Create();
        EXPECT_EQ(Invoker()->DotNetAssembly_CreateInstance(t.a, U(kTargetClass).c_str(), o, &list), DotNetFailed);
        EXPECT_NE(AssemblyError(t.a).find(marker), std::string::npos) << AssemblyError(t.a);
        Invoker()->DotNetObject_Destroy(o);
        ExpectStillWorks(t);
    }
}

// A fault on a host thread the runtime has not seen before is caught the
// same way, and the fault's text is that thread's own.
TEST(HostFaults, OnAnotherThread) {
    Loaded t;
    int code = 0;
    std::string text;
    std::thread worker([&] {
        Faulty v(ForwardingValue::Op_GetLong, Fault::StdException);
        v.Inner().InitWithLong(1, 0);
        code = ViaMethod(t, &v);
        text = ObjectError(t.o);
    });
    worker.join();
    EXPECT_EQ(code, DotNetInvokeFailed);
    EXPECT_NE(text.find("host value broke in GetLong"), std::string::npos) << text;
    ExpectStillWorks(t);
}

}  // namespace

namespace reliability {

// A call whose result cannot reach the host fails after the method has run.
// What the host was handed by the last successful call stays a value it may
// read, emptied, and is not released under it (the sanitizer run would see a
// read of released memory).
TEST(HostFaults, AFailedResultLeavesThePreviousResultsReadable) {
    Loaded t;
    auto* inv = Invoker();

    CQelArgumentList args;
    auto* number = new CQelValue();
    number->InitWithLong(7, 0);
    args.AddArgument(number);
    CallResult good = Call(t.o, U("Echo"), &args);
    ASSERT_EQ(good.code, DotNetSuccess) << ObjectError(t.o);
    ASSERT_NE(good.out, nullptr);
    CallResult bad = Call(t.o, U("GridFromOne"), &args);
    EXPECT_EQ(bad.code, DotNetInvokeFailed);
    EXPECT_EQ(good.ret->GetQelType(), DotNetNS::QelType_None);
    EXPECT_EQ(good.ret->IsNull(), 0);
    // The list may already hold the failed call's arguments (a planned call
    // renews it in place before the result is converted), or be emptied.
    ASSERT_EQ(good.out->GetCount(), 1u);
    int32_t listed = good.out->GetArgument(0)->GetQelType();
    EXPECT_TRUE(listed == DotNetNS::QelType_None || listed == DotNetNS::QelType_Long) << listed;
    // The next successful call hands back new results as ever.
    CallResult again = Call(t.o, U("Echo"), &args);
    ASSERT_EQ(again.code, DotNetSuccess) << ObjectError(t.o);
    int32_t back = 0;
    EXPECT_TRUE(again.ret->GetLong(&back));
    EXPECT_EQ(back, 7);

    IQelValue* text = nullptr;
    ASSERT_EQ(inv->DotNetObject_GetProperty(t.o, U("ReadOnly").c_str(), &text), DotNetSuccess);
    IQelValue* none = nullptr;
    EXPECT_EQ(inv->DotNetObject_GetProperty(t.o, U("GridFromOneValue").c_str(), &none), DotNetPropertyFailed);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(text->GetQelType(), DotNetNS::QelType_None);
    ASSERT_EQ(inv->DotNetObject_GetProperty(t.o, U("ReadOnly").c_str(), &text), DotNetSuccess);
    EXPECT_EQ(StringOf(text), "read only");
}

}  // namespace reliability
