// Host values that break the rules: vectors of mismatched lengths, shapes a
// .NET array cannot take, getters that hand out nothing or throw, texts that
// do not parse. The library reads no element it was not given, raises the
// platform's exception where a value cannot be converted, and never crashes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ForwardingValue.h"
#include "convert_support.h"

using namespace convert_test;
using dni_test::ForwardingValue;

namespace {

// One row of a table test: build fills a fresh value and dotnet is the exact text Describe must
// give for it. Exceptions are written as the bare type with no message, because ExceptionType cuts
// the message off before the comparison.
struct Case {
    const char* name;
    std::function<void(IQelValue&)> build;
    const char* dotnet;  // what FromQelValue makes, or "!Exception" for the type it must raise
};

// Cuts an exception text at its first colon, so "!OverflowException: some message" becomes
// "!OverflowException" and the rows don't depend on message wording. Only texts starting with '!'
// are cut: "String:\"\"" keeps its colon. Without a colon, find gives npos and substr returns the
// whole text.
std::string ExceptionType(const std::string& described) {
    if (described.empty() || described[0] != '!') return described;
    return described.substr(0, described.find(':'));
}

TEST(ConvertBadInput, MismatchedLengthsAndShapes) {
    const Case cases[] = {
        {"flags shorter than elements: a missing flag is not null",
         [](IQelValue& v) {
             v.InitWithLongOneDimensionalArray({1, 2, 3}, 0);
             // One flag for three elements: index 0 reads as null, while 1 and 2 lie past the end
             // of the flags and count as not null.
             v.SetElementNullFlags({1});
         },
         "Int32?[]{null,2,3}"},
        {"text flags shorter",
         [](IQelValue& v) {
             v.InitWithStringOneDimensionalArray(Texts({"a", "b"}), 0);
             v.SetElementNullFlags({});
         },
         "String[]{\"a\",\"b\"}"},
        {"blob flags shorter",
         [](IQelValue& v) {
             v.InitWithBlobOneDimensionalArray({{1}, {2}}, 0);
             v.SetElementNullFlags({0});
         },
         "Byte[][]{<01>,<02>}"},
        {"2-D flags shorter",
         [](IQelValue& v) {
             v.InitWithLongTwoDimensionalArray({1, 2, 3, 4}, 2, 2, 0);
             // Elements and flags run column by column, so index = column * rows + row. Flag 1 is
             // therefore row 1, column 0, which holds 2 and turns null; 3 and 4 have no flag and
             // stay.
             v.SetElementNullFlags({0, 1});
         },
         "Int32?[,][2x2]{1,3;null,4}"},
        {"flags longer than elements",
         [](IQelValue& v) {
             v.InitWithDoubleOneDimensionalArray({1.5}, 0);
             // Only the first flag has an element to belong to; the two set flags after it must
             // not add elements.
             v.SetElementNullFlags({0, 1, 1});
         },
         "Double?[]{1.5}"},
        {"rows x cols beyond the vector",
         [](IQelValue& v) {
             // Column 0 takes both texts. Column 1 would be indexes 2 and 3, past the end of the
             // vector, so its cells become null although no flag says so.
             v.InitWithStringTwoDimensionalArray(Texts({"a", "b"}), 2, 2, 0);
             v.SetElementNullFlags({0, 0});
         },
         "String[,][2x2]{\"a\",null;\"b\",null}"},
        {"rows x cols within the vector",
         [](IQelValue& v) {
             v.InitWithCharTwoDimensionalArray({u'a', u'b', u'c'}, 1, 1, 0);
             v.SetElementNullFlags({0, 0, 0});
         },
         "Char?[,][1x1]{'a'}"},
        {"empty vector, 3x2 header",
         [](IQelValue& v) {
             // The shape comes from the header alone: 3 x 2 gives six cells, and none of them has
             // an element.
             v.InitWithBlobTwoDimensionalArray({}, 3, 2, 0);
             v.SetElementNullFlags({});
         },
         "Byte[][,][3x2]{null,null;null,null;null,null}"},
        {"array header, no elements ever stored",
         [](IQelValue& v) {
             // Only header fields are set here. No InitWith call has made the storage, so the
             // getters create it on demand and hand out empty vectors.
             v.SetQelType(2);
             v.SetArray(1);
             v.SetOneDimensionalArray(1);
         },
         "Int32?[]{}"},
        {"two-dimensional header, no rows, no elements",
         [](IQelValue& v) {
             // The setter changes the dimensionality but not the sizes, so rows and columns are
             // still the zeros from the constructor.
             v.SetQelType(6);
             v.SetArray(1);
             v.SetTwoDimensionalArray(1);
         },
         "String[,][0x0]{}"},
        {"rows x cols beyond 32 bits",
         [](IQelValue& v) {
             // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits. A wrapped product would pass
             // for an empty array instead of raising.
             v.InitWithLongTwoDimensionalArray({1, 2, 3}, 65536, 65536, 0);
             v.SetElementNullFlags({0, 0, 0});
         },
         "!OverflowException"},
        {"a .NET array cannot hold that many",
         [](IQelValue& v) {
             // Here the product fits in 32 unsigned bits, but 0x80000000 is 2147483648, one more
             // than a signed 32-bit length can hold.
             v.InitWithStringTwoDimensionalArray(Texts({"a"}), 0x80000000u, 1, 0);
             v.SetElementNullFlags({0});
         },
         "!OverflowException"},
        {"blob rows x cols beyond 32 bits",
         [](IQelValue& v) {
             // 4294967295 * 2 is 8589934590, which would wrap to 4294967294 in 32 bits.
             v.InitWithBlobTwoDimensionalArray({{1}}, 4294967295u, 2, 0);
             v.SetElementNullFlags({0});
         },
         "!OverflowException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value lives on the stack and is new for each row, so no flags or sizes carry over.
        // Release must not be called on it, since that does delete this.
        DotNetNS::CQelValue v;
        c.build(v);
        EXPECT_EQ(ExceptionType(Describe(v)), c.dotnet);
    }
}

TEST(ConvertBadInput, TextsThatDoNotParseRaiseThePlatformsException) {
    // InitWith stores these texts unchecked; they are parsed only on conversion, which is where
    // the exception arises. The out-of-range decimal is 2^96, one above the largest .NET Decimal.
    const Case cases[] = {
        {"decimal with an exponent", [](IQelValue& v) { v.InitWithDecimal(u"1e3", 0); }, "!FormatException"},
        {"decimal in parentheses", [](IQelValue& v) { v.InitWithDecimal(u"(5)", 0); }, "!FormatException"},
        {"empty decimal", [](IQelValue& v) { v.InitWithDecimal(u"", 0); }, "!FormatException"},
        {"decimal beyond its range", [](IQelValue& v) { v.InitWithDecimal(u"79228162514264337593543950336", 0); },
         "!OverflowException"},
        {"date without its time part", [](IQelValue& v) { v.InitWithDate(u"2024-01-02", 0); }, "!FormatException"},
        {"time without its date part", [](IQelValue& v) { v.InitWithTime(u"03:04:05", 0); }, "!FormatException"},
        {"datetime with a fraction", [](IQelValue& v) { v.InitWithDateTime(u"2024-01-02 03:04:05.5", 0); },
         "!FormatException"},
        {"decimal array with a bad element",
         [](IQelValue& v) {
             // The first element parses, yet the bad second one fails the whole array: no partial
             // result comes back.
             v.InitWithDecimalOneDimensionalArray(Texts({"1", "x"}), 0);
             v.SetElementNullFlags({0, 0});
         },
         "!FormatException"},
        {"a flagged bad element is not read",
         [](IQelValue& v) {
             // The same kind of bad text as in the row before, but flagged. The flag has to be
             // looked at before the text is parsed, or this would raise too.
             v.InitWithDecimalOneDimensionalArray(Texts({"x", "1"}), 0);
             v.SetElementNullFlags({1, 0});
         },
         "Decimal?[]{null,1}"},
        {"datetime 2-D with a bad element",
         [](IQelValue& v) {
             // Month 13 makes the second element invalid; the first is well formed.
             v.InitWithDateTimeTwoDimensionalArray(Texts({"2024-01-02 03:04:05", "2024-13-01 00:00:00"}), 1, 2, 0);
             v.SetElementNullFlags({0, 0});
         },
         "!FormatException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DotNetNS::CQelValue v;
        c.build(v);
        EXPECT_EQ(ExceptionType(Describe(v)), c.dotnet);
    }
}

// Hosts whose getters answer oddly.
struct NullVectorHost : ForwardingValue {
    int32_t GetLongOneDimensionalArray(const std::vector<int32_t>** pp) override {
        *pp = nullptr;
        // Reports success although the pointer is null, so a caller that trusts the return value
        // alone would dereference null.
        return 1;
    }
    int32_t GetElementNullFlags(const std::vector<int32_t>** pp) override {
        *pp = nullptr;
        return 1;
    }
};

// Returns 0 and leaves the out-pointer untouched, as CQelValue does when it has no memory to make
// the clear flags.
struct RefusingFlagsHost : ForwardingValue {
    int32_t GetElementNullFlags(const std::vector<int32_t>**) override { return 0; }
};

struct NullTextHost : ForwardingValue {
    int32_t GetString(const QelChar** pp) override {
        *pp = nullptr;
        return 1;
    }
    int32_t GetStringOneDimensionalArray(const std::vector<QelString>** pp) override {
        *pp = nullptr;
        return 1;
    }
};

struct NullVariantHost : ForwardingValue {
    int32_t GetSQLCA(VARIANT** pp) override {
        *pp = nullptr;
        return 1;
    }
};

// Throws one exception derived from std::exception, whose text can be passed on, and one plain
// int, which only a catch-all handler can take.
struct ThrowingHost : ForwardingValue {
    int32_t GetLongOneDimensionalArray(const std::vector<int32_t>**) override { throw std::runtime_error("boom"); }
    int32_t GetDouble(double*) override { throw 7; }
};

struct StrangeCodeHost : ForwardingValue {
    int32_t GetQelType() override { return 12345; }
};

TEST(ConvertBadInput, GettersThatHandOutNothingOrThrow) {
    {
        auto* v = new NullVectorHost();
        v->Inner().InitWithLongOneDimensionalArray({1, 2}, 0);
        EXPECT_EQ(Describe(*v), "Int32?[]{}") << "a getter without a vector hands out no elements";
        v->Release();
    }
    {
        auto* v = new RefusingFlagsHost();
        v->Inner().InitWithLongOneDimensionalArray({1, 2}, 0);
        // Unlike the null vector above, which gives an empty array, refused flags make the whole
        // result null: without them nobody can tell which elements are null.
        EXPECT_EQ(Describe(*v), "null") << "an array whose flags cannot be had converts to null";
        v->Release();
    }
    {
        auto* v = new NullTextHost();
        v->Inner().InitWithString(u"x", 0);
        EXPECT_EQ(Describe(*v), "String:\"\"");
        // The same host goes from scalar to array, so the second Describe reaches the other
        // overridden getter.
        v->Inner().InitWithStringOneDimensionalArray(Texts({"a"}), 0);
        EXPECT_EQ(Describe(*v), "String[]{}");
        v->Release();
    }
    {
        auto* v = new NullVariantHost();
        VARIANT var;
        VariantInit(&var);
        v->Inner().InitWithSQLCA(var);
        EXPECT_EQ(Describe(*v), "null");
        v->Release();
    }
    {
        auto* v = new StrangeCodeHost();
        v->Inner().InitWithLong(1, 0);
        EXPECT_EQ(Describe(*v), "null");
        v->Release();
    }
    {
        auto* v = new ThrowingHost();
        v->Inner().InitWithLongOneDimensionalArray({1}, 0);
        EXPECT_EQ(Describe(*v), "!HostFaultException: The host value failed: boom");
        // Storing a double changes the type code and clears the array flag, which leads the next
        // conversion to the getter that throws the int.
        v->Inner().InitWithDouble(1.0, 0);
        EXPECT_EQ(Describe(*v), "!HostFaultException: The host value failed: unknown exception");
        // The runtime is still usable after the host's code threw.
        v->Inner().InitWithLong(3, 0);
        EXPECT_EQ(Describe(*v), "Int32:3");
        v->Release();
    }
}

}  // namespace
