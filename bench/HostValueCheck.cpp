// Holds the host's own value class to the interface's contract by doing the
// same operations on it and on the library's CQelValue and comparing all that
// both answer afterwards. The library keeps to the contract (its own tests
// show that), so a difference is a fault of the host class, and figures made
// with a faulty class would measure something else.
#include "HostValueCheck.h"

#include <functional>
#include <sstream>
#include <vector>

#include "HostTypeTable.h"
#include "HostValue.h"
#include "dotnetinvoker/QelValue.h"

namespace bench_host {
namespace {

// Works per UTF-16 unit: anything outside ASCII becomes '?', so texts that differ only in such
// characters compare as equal. The texts in the cases are ASCII.
std::string Narrow(const QelString& s) {
    std::string out;
    for (QelChar c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// One overload per scalar and element type, so that the observing macros can write Put(out, x) for
// whichever family a table row names.
void Put(std::ostream& out, int16_t v) { out << v; }
void Put(std::ostream& out, uint16_t v) { out << v; }
void Put(std::ostream& out, int32_t v) { out << v; }
void Put(std::ostream& out, uint32_t v) { out << v; }
void Put(std::ostream& out, int64_t v) { out << v; }
// Without the cast a byte would be streamed as a character: 65 would print as A.
void Put(std::ostream& out, uint8_t v) { out << static_cast<int>(v); }
void Put(std::ostream& out, char16_t v) { out << static_cast<int>(v); }
void Put(std::ostream& out, float v) { out << v; }
void Put(std::ostream& out, double v) { out << v; }
// A null pointer gets a text of its own because it must not look like an empty string, which
// prints as "".
void Put(std::ostream& out, const QelChar* v) { out << '"' << (v ? Narrow(v) : "(null)") << '"'; }
void Put(std::ostream& out, const QelString& v) { out << '"' << Narrow(v) << '"'; }
// Blobs are compared by size, not by content. Null and empty both print 0 here; the getter's
// answer, printed just before, tells them apart.
void Put(std::ostream& out, const std::vector<uint8_t>* v) { Put(out, static_cast<uint32_t>(v ? v->size() : 0)); }
void Put(std::ostream& out, const std::vector<uint8_t>& v) { out << "blob" << v.size(); }

// The pointer must not be null; callers test it first. {0, 1, 0} prints as [0 1 0 ].
template <typename Elem>
void PutVector(std::ostream& out, const std::vector<Elem>* v) {
    out << '[';
    for (const Elem& e : *v) {
        Put(out, e);
        out << ' ';
    }
    out << ']';
}

// Everything a value answers, as text: the header and every family's getters.
std::string Observe(IQelValue& v) {
    std::ostringstream out;
    QelChar name[DotNetNS::QelTypeStringCapacity] = {};
    v.GetQelTypeString(name);
    // A flag is any nonzero value for true, so flags compare as true or false.
    out << "type " << v.GetQelType() << " " << Narrow(name) << " ref " << !!v.IsRef() << " null " << !!v.IsNull()
        << " array " << !!v.IsArray() << " dims " << v.GetArrayDimensional() << " 1d " << v.IsOneDimensionalArray()
        << " 2d " << v.IsTwoDimensionalArray() << " rows " << v.GetArrayRows() << " cols " << v.GetArrayCols()
        << " count " << v.GetArrayCount();
    // Stays null when the getter answers 0, so a value that is no array prints only "flags 0".
    const std::vector<int32_t>* flags = nullptr;
    out << " flags " << v.GetElementNullFlags(&flags);
    if (flags) PutVector(out, flags);
        // Scalars: an answer of 0 must leave the out-parameter alone.
#define BENCH_OBSERVE_SCALAR(Name, Scalar, Start)             \
    {                                                         \
        Scalar scalar = Start;                                \
        out << "\n" #Name " " << v.Get##Name(&scalar) << " "; \
        Put(out, scalar);                                     \
    }
// The 77s show whether a getter that answers 0 left rows and cols alone: they must then print as
// 77x77. Printing them in the same statement as the call relies on << evaluating its operands left
// to right, which the language guarantees since C++17.
#define BENCH_OBSERVE_ARRAYS(Name, Elem)                                                                   \
    {                                                                                                      \
        const std::vector<Elem>* one = nullptr;                                                            \
        const std::vector<Elem>* two = nullptr;                                                            \
        uint32_t rows = 77, cols = 77;                                                                     \
        out << " 1d " << v.Get##Name##OneDimensionalArray(&one);                                           \
        if (one) PutVector(out, one);                                                                      \
        out << " 2d " << v.Get##Name##TwoDimensionalArray(&two, rows, cols) << " " << rows << "x" << cols; \
        if (two) PutVector(out, two);                                                                      \
    }
// 99 is the number expected to survive when the type does not match, so GetLong on a double value
// prints "0 99".
#define BENCH_OBSERVE_NUMBER(Name, T) BENCH_OBSERVE_SCALAR(Name, T, T(99)) BENCH_OBSERVE_ARRAYS(Name, T)
#define BENCH_OBSERVE_TEXT(Name) \
    BENCH_OBSERVE_SCALAR(Name, const QelChar*, nullptr) BENCH_OBSERVE_ARRAYS(Name, QelString)
#define BENCH_OBSERVE_NUMBER_ROW(C, Name, typeName, T, ...) BENCH_OBSERVE_NUMBER(Name, T)
#define BENCH_OBSERVE_TEXT_ROW(C, Name, typeName) BENCH_OBSERVE_TEXT(Name)
#define BENCH_OBSERVE_BLOB_ROW(C, Name, typeName)                    \
    BENCH_OBSERVE_SCALAR(Name, const std::vector<uint8_t>*, nullptr) \
    BENCH_OBSERVE_ARRAYS(Name, std::vector<uint8_t>)
    // Every family's getters run whatever the value's type, so one that answers for a foreign type
    // shows up. Each family starts a new line, which lets the comparison name just the families
    // that differ.
    DNI_HOST_TYPE_ROWS(, BENCH_OBSERVE_NUMBER_ROW, BENCH_OBSERVE_TEXT_ROW, BENCH_OBSERVE_BLOB_ROW, DNI_SKIP_HOST_TYPE)
#undef BENCH_OBSERVE_BLOB_ROW
#undef BENCH_OBSERVE_TEXT_ROW
#undef BENCH_OBSERVE_NUMBER_ROW
#undef BENCH_OBSERVE_TEXT
#undef BENCH_OBSERVE_NUMBER
#undef BENCH_OBSERVE_ARRAYS
#undef BENCH_OBSERVE_SCALAR
    VARIANT* sqlca = nullptr;
    out << "\nsqlca " << v.GetSQLCA(&sqlca);
    if (sqlca) out << " vt " << sqlca->vt << " " << sqlca->lVal;
    return out.str();
}

// The steps take the interface, so the very same calls run on both classes.
struct Case {
    const char* what;
    std::function<void(IQelValue&)> steps;
};

const Case kCases[] = {
    {"a fresh value", [](IQelValue&) {}},
    {"a by-reference long", [](IQelValue& v) { v.InitWithLong(5, 7); }},
    {"a family's storage outlives a switch of type",
     [](IQelValue& v) {
         // Expected at the end: GetLong answers 5 from the first call, while the by-reference flag
         // is still 1 from the second.
         v.InitWithLong(5, 0);
         v.InitWithInt(3, 1);
         v.SetQelType(DotNetNS::QelType_Long);
     }},
    {"an unassigned type code",
     [](IQelValue& v) {
         v.InitWithDouble(2.5, 0);
         // The stored 2.5 must become unreachable: no family matches the code, and the name falls
         // back to "none".
         v.SetQelType(8);
     }},
    {"ref and null flags alone",
     [](IQelValue& v) {
         v.InitWithDouble(2.5, 0);
         v.SetRef(3);
         v.SetNull();
     }},
    {"a null text keeps the text",
     [](IQelValue& v) {
         // The second call keeps "abc" but still updates the header, so the value ends up by
         // reference.
         v.InitWithString(u"abc", 0);
         v.InitWithString(nullptr, 1);
     }},
    {"a null text on a fresh value", [](IQelValue& v) { v.InitWithDecimal(nullptr, 0); }},
    {"a one-dimensional array clears null",
     [](IQelValue& v) {
         // Null is set before the Init on purpose: this form must clear it, while the
         // two-dimensional case below must keep it.
         v.SetNull();
         v.InitWithLongOneDimensionalArray({1, 2, 3}, 1);
         v.SetElementNullFlags({0, 1, 0});
     }},
    {"a two-dimensional array keeps null",
     [](IQelValue& v) {
         v.SetNull();
         v.InitWithDoubleTwoDimensionalArray({1, 2, 3, 4, 5, 6}, 2, 3, 0);
     }},
    {"a scalar after an array keeps dimensionality and shape",
     [](IQelValue& v) {
         // Afterwards the array flag is 0, yet dims stays 2, the shape 1x2 and the count 2. The
         // element flags are no longer answered, since that getter requires an array.
         v.InitWithStringTwoDimensionalArray({u"a", u"b"}, 1, 2, 0);
         v.SetElementNullFlags({1, 0});
         v.InitWithString(u"c", 0);
     }},
    {"array header fields set apart",
     [](IQelValue& v) {
         // Switching off one dimension must also undo two: dims goes to 0, while rows 2, cols 1
         // and the count of 2 remain.
         v.InitWithIntTwoDimensionalArray({1, 2}, 2, 1, 0);
         v.SetOneDimensionalArray(0);
         v.SetArray(0);
     }},
    {"dimensionality set alone",
     [](IQelValue& v) {
         // dims goes from 1 to 2 with no shape ever given, so the name ends in -ar2 while rows and
         // cols are 0.
         v.InitWithByteOneDimensionalArray({1, 2}, 0);
         v.SetTwoDimensionalArray(5);
         v.SetArray(2);
     }},
    {"both array forms share one vector",
     [](IQelValue& v) {
         // The long long drops the array flag but not the reals. Once type and flag are restored,
         // both the one- and the two-dimensional getter must hand back the three numbers.
         v.InitWithRealOneDimensionalArray({1.5f, 2.5f, 3.5f}, 0);
         v.InitWithLongLong(9, 0);
         v.SetQelType(DotNetNS::QelType_Real);
         v.SetArray(1);
     }},
    {"a blob scalar and a blob array",
     [](IQelValue& v) {
         // Scalar and array blobs are stored apart: at the end the scalar has one byte, and the
         // array still counts two blobs.
         v.InitWithBlob({1, 2, 3}, 0);
         v.InitWithBlobOneDimensionalArray({{1}, {2, 3}}, 0);
         v.InitWithBlob({4}, 1);
     }},
    {"date and time names", [](IQelValue& v) { v.InitWithTimeOneDimensionalArray({u"2020-01-02 03:04:05"}, 0); }},
    {"the other scalars",
     [](IQelValue& v) {
         v.InitWithUInt(65535, 0);
         v.InitWithULong(4000000000u, 0);
         v.InitWithLongPtr(-3, 0);
         v.InitWithBoolean(2, 0);
         v.InitWithChar(u'x', 0);
         v.InitWithDate(u"2021-01-01 00:00:00", 0);
         v.InitWithDateTime(u"2022-01-01 00:00:00", 0);
         // Going back to Boolean after the later calls checks that none of them disturbed its
         // storage; all other families must now answer 0.
         v.SetQelType(DotNetNS::QelType_Boolean);
     }},
    {"an sqlca variant",
     [](IQelValue& v) {
         // Sets the reference and null flags first, because InitWithSQLCA has to clear both.
         v.InitWithLong(1, 1);
         v.SetNull();
         VARIANT number;
         VariantInit(&number);
         // A plain integer variant owns no resources, so this local needs no VariantClear.
         number.vt = VT_I4;
         number.lVal = 12;
         v.InitWithSQLCA(number);
     }},
};

}  // namespace

// Collects all differences instead of stopping at the first. The caller treats any text as a
// reason to make no figures at all.
std::string CheckHostValueContract() {
    std::string faults;
    for (const Case& c : kCases) {
        // A new pair for each case, so nothing carries over from one to the next. Both live on the
        // stack and are destroyed there, never through Release.
        DotNetNS::CQelValue library;
        HostValue host;
        c.steps(library);
        c.steps(host);
        std::istringstream expected(Observe(library)), got(Observe(host));
        std::string wanted, answered;
        // Comparing line by line is sound because Observe writes the same number of lines for any
        // value: the header, one per family and the sqlca line. No text in the cases contains a
        // line break.
        while (std::getline(expected, wanted) && std::getline(got, answered))
            if (wanted != answered)
                faults += std::string(c.what) + ":\n  CQelValue: " + wanted + "\n  host:      " + answered + "\n";
    }

    // The list: entries as added, null ones and repeats included.
    HostArgumentList list;
    // Made with new because the list takes it over and releases it.
    auto* one = new HostValue();
    list.AddArgument(one);
    list.AddArgument(nullptr);
    list.AddArgument(one);
    // Index 1 must give the null that was added, index 3 the null for being past the end.
    if (list.GetCount() != 3 || list.GetArgument(0) != one || list.GetArgument(1) || list.GetArgument(2) != one ||
        list.GetArgument(3))
        faults += "the list does not answer its entries as added\n";
    // Releases the value once although it was added twice; from here on the pointer must not be
    // used.
    list.Reset();
    if (list.GetCount() != 0 || list.GetArgument(0)) faults += "the list is not empty after Reset\n";
    return faults;
}

}  // namespace bench_host
