// Host value -> .NET object -> host value, inside the library's runtime, for
// every host type and shape. Each case names the .NET object the library
// must make and the host value it must make of that object again; each runs
// on a plain CQelValue and on a ForwardingValue, whose counts show the
// library reads host values through the interface, never writes them, and
// reads array elements in bulk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ForwardingValue.h"
#include "convert_support.h"

using namespace convert_test;
using dni_test::ForwardingValue;

namespace {

using Build = std::function<void(IQelValue&)>;

// A null host field demands an exact round trip: the result must equal the snapshot taken of the
// input. A text is given where the way back changes something, such as the type code, a flag or an
// element.
struct Case {
    const char* name;
    Build build;
    const char* dotnet;  // what FromQelValue makes
    const char* host;    // what ToQelValue makes of it; nullptr: the input itself
};

// Sets just the type tag. The caller must then fill the member that belongs to the tag, for
// example lVal for VT_I4; VT_NULL needs none.
VARIANT VariantOf(VARTYPE vt) {
    VARIANT var;
    VariantInit(&var);
    var.vt = vt;
    return var;
}

// Ends the life of what the variant holds: VariantClear frees a BSTR, and since var is a copy
// sharing that pointer, the caller must not use or clear its own variant afterwards. The value is
// read after this call, so it has to hold its own copy of the text.
void Sqlca(IQelValue& v, VARIANT var) {
    v.InitWithSQLCA(var);
    VariantClear(&var);
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // ---- scalars ----
        {"int", [](IQelValue& v) { v.InitWithInt(-5, 0); }, "Int16:-5", nullptr},
        {"uint", [](IQelValue& v) { v.InitWithUInt(65535, 0); }, "UInt16:65535", nullptr},
        {"long", [](IQelValue& v) { v.InitWithLong(-7, 0); }, "Int32:-7", nullptr},
        {"ulong", [](IQelValue& v) { v.InitWithULong(4294967295u, 0); }, "UInt32:4294967295", nullptr},
        {"longlong", [](IQelValue& v) { v.InitWithLongLong(INT64_MIN, 0); }, "Int64:-9223372036854775808", nullptr},
        {"longptr returns as long", [](IQelValue& v) { v.InitWithLongPtr(42, 0); }, "Int32:42",
         "type=2 null=0 array=0 dim=0 value=42"},
        {"byte", [](IQelValue& v) { v.InitWithByte(200, 0); }, "Byte:200", nullptr},
        {"boolean 2 is true, returns as 1", [](IQelValue& v) { v.InitWithBoolean(2, 0); }, "Boolean:True",
         "type=7 null=0 array=0 dim=0 value=1"},
        {"boolean false", [](IQelValue& v) { v.InitWithBoolean(0, 0); }, "Boolean:False", nullptr},
        {"char", [](IQelValue& v) { v.InitWithChar(u'A', 0); }, "Char:'A'", nullptr},
        {"string", [](IQelValue& v) { v.InitWithString(u"abc", 0); }, "String:\"abc\"", nullptr},
        {"empty string", [](IQelValue& v) { v.InitWithString(u"", 0); }, "String:\"\"", nullptr},
        {"real", [](IQelValue& v) { v.InitWithReal(1.5f, 0); }, "Single:1.5", nullptr},
        {"double", [](IQelValue& v) { v.InitWithDouble(0.1, 0); }, "Double:0.1", nullptr},
        {"decimal with blanks, sign and thousands separator",
         [](IQelValue& v) { v.InitWithDecimal(u" -1,234.50 ", 0); }, "Decimal:-1234.50",
         "type=5 null=0 array=0 dim=0 value=\"-1234.50\""},
        {"decimal with trailing sign", [](IQelValue& v) { v.InitWithDecimal(u"1.5-", 0); }, "Decimal:-1.5",
         "type=5 null=0 array=0 dim=0 value=\"-1.5\""},
        {"date at midnight returns as datetime", [](IQelValue& v) { v.InitWithDate(u"2024-01-02 00:00:00", 0); },
         "DateTime:2024-01-02 00:00:00.000", "type=14 null=0 array=0 dim=0 value=\"2024-01-02 00:00:00\""},
        {"time returns as datetime", [](IQelValue& v) { v.InitWithTime(u"2024-01-02 03:04:05", 0); },
         "DateTime:2024-01-02 03:04:05.000", "type=14 null=0 array=0 dim=0 value=\"2024-01-02 03:04:05\""},
        {"datetime", [](IQelValue& v) { v.InitWithDateTime(u"1999-12-31 23:59:59", 0); },
         "DateTime:1999-12-31 23:59:59.000", nullptr},
        {"blob becomes nullable bytes, returns as a byte array",
         [](IQelValue& v) {
             v.InitWithBlob({1, 2, 255}, 0);
         },
         "Byte?[]{1,2,255}", "type=21 null=0 array=1 dim=1 rows=0 cols=0 flags=000 elems=[1,2,255]"},
        {"empty blob", [](IQelValue& v) { v.InitWithBlob({}, 0); }, "Byte?[]{}",
         "type=21 null=0 array=1 dim=1 rows=0 cols=0 flags= elems=[]"},
        {"sqlca holding an int",
         [](IQelValue& v) {
             VARIANT var = VariantOf(VT_I4);
             var.lVal = 42;
             Sqlca(v, var);
         },
         "Int32:42", "type=2 null=0 array=0 dim=0 value=42"},
        {"sqlca holding a text",
         [](IQelValue& v) {
             VARIANT var = VariantOf(VT_BSTR);
             var.bstrVal = dotnetinvoker_variant_detail::AllocBstr(u"abc", 3);
             Sqlca(v, var);
         },
         "String:\"abc\"", "type=6 null=0 array=0 dim=0 value=\"abc\""},
        {"sqlca holding a date",
         [](IQelValue& v) {
             VARIANT var = VariantOf(VT_DATE);
             var.date = 45293.5;
             Sqlca(v, var);
         },
         "DateTime:2024-01-02 12:00:00.000", "type=14 null=0 array=0 dim=0 value=\"2024-01-02 12:00:00\""},
        {"sqlca holding VT_NULL", [](IQelValue& v) { Sqlca(v, VariantOf(VT_NULL)); },
         "DBNull:", "type=0 null=0 array=0 dim=0 value=-"},
        {"sqlca array converts to null",
         [](IQelValue& v) {
             Sqlca(v, VariantOf(VT_I4));
             v.SetArray(1);
             v.SetOneDimensionalArray(1);
         },
         "null", "type=0 null=1 array=0 dim=0 value=-"},

        // ---- nulls and values without a conversion ----
        {"fresh value", [](IQelValue&) {}, "null", "type=0 null=1 array=0 dim=0 value=-"},
        {"unassigned code", [](IQelValue& v) { v.SetQelType(8); }, "null", "type=0 null=1 array=0 dim=0 value=-"},
        {"null long",
         [](IQelValue& v) {
             v.InitWithLong(5, 0);
             v.SetNull();
         },
         "null", "type=0 null=1 array=0 dim=0 value=-"},
        {"null long array",
         [](IQelValue& v) {
             v.InitWithLongOneDimensionalArray({1, 2}, 0);
             v.SetNull();
         },
         "null", "type=0 null=1 array=0 dim=0 value=-"},
        {"array flag without a dimensionality",
         [](IQelValue& v) {
             v.InitWithLong(5, 0);
             v.SetArray(1);
         },
         "null", "type=0 null=1 array=0 dim=0 value=-"},

        // ---- one-dimensional arrays, null elements ----
        {"int array",
         [](IQelValue& v) {
             v.InitWithIntOneDimensionalArray({1, 0, -3}, 0);
             v.SetElementNullFlags({0, 1, 0});
         },
         "Int16?[]{1,null,-3}", nullptr},
        {"uint array",
         [](IQelValue& v) {
             v.InitWithUIntOneDimensionalArray({65535, 0}, 0);
             v.SetElementNullFlags({0, 1});
         },
         "UInt16?[]{65535,null}", nullptr},
        {"long array",
         [](IQelValue& v) {
             v.InitWithLongOneDimensionalArray({5, 0, 7}, 0);
             v.SetElementNullFlags({0, 1, 0});
         },
         "Int32?[]{5,null,7}", nullptr},
        {"ulong array",
         [](IQelValue& v) {
             v.InitWithULongOneDimensionalArray({4294967295u, 0}, 0);
             v.SetElementNullFlags({0, 0});
         },
         "UInt32?[]{4294967295,0}", nullptr},
        {"longlong array",
         [](IQelValue& v) {
             v.InitWithLongLongOneDimensionalArray({INT64_MAX, 0, INT64_MIN}, 0);
             v.SetElementNullFlags({0, 1, 0});
         },
         "Int64?[]{9223372036854775807,null,-9223372036854775808}", nullptr},
        {"longptr array returns as long",
         [](IQelValue& v) {
             v.InitWithLongPtrOneDimensionalArray({1, 0}, 0);
             v.SetElementNullFlags({0, 1});
         },
         "Int32?[]{1,null}", "type=2 null=0 array=1 dim=1 rows=0 cols=0 flags=01 elems=[1,0]"},
        {"byte array",
         [](IQelValue& v) {
             v.InitWithByteOneDimensionalArray({0, 9, 255}, 0);
             v.SetElementNullFlags({1, 0, 0});
         },
         "Byte?[]{null,9,255}", "type=21 null=0 array=1 dim=1 rows=0 cols=0 flags=100 elems=[0,9,255]"},
        {"boolean array",
         [](IQelValue& v) {
             v.InitWithBooleanOneDimensionalArray({1, 0, 5, 0}, 0);
             v.SetElementNullFlags({0, 0, 0, 1});
         },
         "Boolean?[]{True,False,True,null}", "type=7 null=0 array=1 dim=1 rows=0 cols=0 flags=0001 elems=[1,0,1,0]"},
        {"char array, a null stored as a space",
         [](IQelValue& v) {
             v.InitWithCharOneDimensionalArray({u'a', 0, u'c'}, 0);
             v.SetElementNullFlags({0, 1, 0});
         },
         "Char?[]{'a',null,'c'}", "type=18 null=0 array=1 dim=1 rows=0 cols=0 flags=010 elems=[97,32,99]"},
        {"real array",
         [](IQelValue& v) {
             v.InitWithRealOneDimensionalArray({0.25f, 0}, 0);
             v.SetElementNullFlags({0, 1});
         },
         "Single?[]{0.25,null}", nullptr},
        {"double array",
         [](IQelValue& v) {
             v.InitWithDoubleOneDimensionalArray({-1e300, 0}, 0);
             v.SetElementNullFlags({0, 1});
         },
         "Double?[]{-1E+300,null}", nullptr},
        {"string array, text cut at a zero unit",
         [](IQelValue& v) {
             v.InitWithStringOneDimensionalArray({U("a"), U(""), Units({u'c', 0, u'd'}), U("")}, 0);
             v.SetElementNullFlags({0, 1, 0, 0});
         },
         "String[]{\"a\",null,\"c\",\"\"}",
         "type=6 null=0 array=1 dim=1 rows=0 cols=0 flags=0100 elems=[\"a\",\"\",\"c\",\"\"]"},
        {"decimal array",
         [](IQelValue& v) {
             v.InitWithDecimalOneDimensionalArray(Texts({"1.50", "", " 2 "}), 0);
             v.SetElementNullFlags({0, 1, 0});
         },
         "Decimal?[]{1.50,null,2}", "type=5 null=0 array=1 dim=1 rows=0 cols=0 flags=010 elems=[\"1.50\",\"\",\"2\"]"},
        {"date array returns as datetime",
         [](IQelValue& v) {
             v.InitWithDateOneDimensionalArray(Texts({"2024-01-02 00:00:00", ""}), 0);
             v.SetElementNullFlags({0, 1});
         },
         "DateTime?[]{2024-01-02 00:00:00.000,null}",
         "type=14 null=0 array=1 dim=1 rows=0 cols=0 flags=01 elems=[\"2024-01-02 00:00:00\",\"\"]"},
        {"time array returns as datetime",
         [](IQelValue& v) {
             v.InitWithTimeOneDimensionalArray(Texts({"2024-01-02 03:04:05"}), 0);
             v.SetElementNullFlags({0});
         },
         "DateTime?[]{2024-01-02 03:04:05.000}",
         "type=14 null=0 array=1 dim=1 rows=0 cols=0 flags=0 elems=[\"2024-01-02 03:04:05\"]"},
        {"datetime array",
         [](IQelValue& v) {
             v.InitWithDateTimeOneDimensionalArray(Texts({"", "2000-02-29 12:00:00"}), 0);
             v.SetElementNullFlags({1, 0});
         },
         "DateTime?[]{null,2000-02-29 12:00:00.000}", nullptr},
        {"blob array",
         [](IQelValue& v) {
             v.InitWithBlobOneDimensionalArray({{1, 2}, {}, {9}, {}}, 0);
             v.SetElementNullFlags({0, 1, 0, 0});
         },
         "Byte[][]{<0102>,null,<09>,<>}", nullptr},
        {"empty long array",
         [](IQelValue& v) {
             v.InitWithLongOneDimensionalArray({}, 0);
             v.SetElementNullFlags({});
         },
         "Int32?[]{}", nullptr},
        {"empty string array",
         [](IQelValue& v) {
             v.InitWithStringOneDimensionalArray({}, 0);
             v.SetElementNullFlags({});
         },
         "String[]{}", nullptr},
        {"every element null",
         [](IQelValue& v) {
             v.InitWithLongOneDimensionalArray({0, 0}, 0);
             v.SetElementNullFlags({1, 7});
         },
         "Int32?[]{null,null}", "type=2 null=0 array=1 dim=1 rows=0 cols=0 flags=11 elems=[0,0]"},

        // ---- two-dimensional arrays, column after column ----
        {"long 2x3",
         [](IQelValue& v) {
             v.InitWithLongTwoDimensionalArray({1, 4, 2, 5, 3, 6}, 2, 3, 0);
             v.SetElementNullFlags({0, 0, 0, 0, 0, 0});
         },
         "Int32?[,][2x3]{1,2,3;4,5,6}", nullptr},
        {"double 2x2, [1,0] null",
         [](IQelValue& v) {
             v.InitWithDoubleTwoDimensionalArray({1, 0, 2, 4}, 2, 2, 0);
             v.SetElementNullFlags({0, 1, 0, 0});
         },
         "Double?[,][2x2]{1,2;null,4}", nullptr},
        {"int 3x1",
         [](IQelValue& v) {
             v.InitWithIntTwoDimensionalArray({1, 2, 3}, 3, 1, 0);
             v.SetElementNullFlags({0, 0, 1});
         },
         "Int16?[,][3x1]{1;2;null}", "type=1 null=0 array=1 dim=2 rows=3 cols=1 flags=001 elems=[1,2,0]"},
        {"byte 1x2",
         [](IQelValue& v) {
             v.InitWithByteTwoDimensionalArray({7, 8}, 1, 2, 0);
             v.SetElementNullFlags({0, 0});
         },
         "Byte?[,][1x2]{7,8}", nullptr},
        {"boolean 2x1",
         [](IQelValue& v) {
             v.InitWithBooleanTwoDimensionalArray({3, 0}, 2, 1, 0);
             v.SetElementNullFlags({0, 0});
         },
         "Boolean?[,][2x1]{True;False}", "type=7 null=0 array=1 dim=2 rows=2 cols=1 flags=00 elems=[1,0]"},
        {"char 1x2, a null stored as a space",
         [](IQelValue& v) {
             v.InitWithCharTwoDimensionalArray({u'x', 0}, 1, 2, 0);
             v.SetElementNullFlags({0, 1});
         },
         "Char?[,][1x2]{'x',null}", "type=18 null=0 array=1 dim=2 rows=1 cols=2 flags=01 elems=[120,32]"},
        {"real 1x1",
         [](IQelValue& v) {
             v.InitWithRealTwoDimensionalArray({2.5f}, 1, 1, 0);
             v.SetElementNullFlags({0});
         },
         "Single?[,][1x1]{2.5}", nullptr},
        {"longptr 1x2 returns as long",
         [](IQelValue& v) {
             v.InitWithLongPtrTwoDimensionalArray({1, 2}, 1, 2, 0);
             v.SetElementNullFlags({0, 0});
         },
         "Int32?[,][1x2]{1,2}", "type=2 null=0 array=1 dim=2 rows=1 cols=2 flags=00 elems=[1,2]"},
        {"string 2x2",
         [](IQelValue& v) {
             v.InitWithStringTwoDimensionalArray(Texts({"a", "b", "", "d"}), 2, 2, 0);
             v.SetElementNullFlags({0, 0, 1, 0});
         },
         "String[,][2x2]{\"a\",null;\"b\",\"d\"}", nullptr},
        {"decimal 1x2",
         [](IQelValue& v) {
             v.InitWithDecimalTwoDimensionalArray(Texts({"-0.001", "7"}), 1, 2, 0);
             v.SetElementNullFlags({0, 0});
         },
         "Decimal?[,][1x2]{-0.001,7}", nullptr},
        {"date 2x1 returns as datetime",
         [](IQelValue& v) {
             v.InitWithDateTwoDimensionalArray(Texts({"2024-01-02 00:00:00", ""}), 2, 1, 0);
             v.SetElementNullFlags({0, 1});
         },
         "DateTime?[,][2x1]{2024-01-02 00:00:00.000;null}",
         "type=14 null=0 array=1 dim=2 rows=2 cols=1 flags=01 elems=[\"2024-01-02 00:00:00\",\"\"]"},
        {"datetime 1x1",
         [](IQelValue& v) {
             v.InitWithDateTimeTwoDimensionalArray(Texts({"2024-05-06 07:08:09"}), 1, 1, 0);
             v.SetElementNullFlags({0});
         },
         "DateTime?[,][1x1]{2024-05-06 07:08:09.000}", nullptr},
        {"blob 2x2",
         [](IQelValue& v) {
             v.InitWithBlobTwoDimensionalArray({{1}, {}, {2, 3}, {}}, 2, 2, 0);
             v.SetElementNullFlags({0, 1, 0, 0});
         },
         "Byte[][,][2x2]{<01>,<0203>;null,<>}", nullptr},
        {"0 rows",
         [](IQelValue& v) {
             v.InitWithLongTwoDimensionalArray({}, 0, 3, 0);
             v.SetElementNullFlags({});
         },
         "Int32?[,][0x3]{}", nullptr},
        {"0 columns",
         [](IQelValue& v) {
             v.InitWithStringTwoDimensionalArray({}, 2, 0, 0);
             v.SetElementNullFlags({});
         },
         "String[,][2x0]{;}", nullptr},
        {"2x2 with 3 elements: the last is null",
         [](IQelValue& v) {
             v.InitWithLongTwoDimensionalArray({1, 2, 3}, 2, 2, 0);
             v.SetElementNullFlags({0, 0, 0});
         },
         "Int32?[,][2x2]{1,3;2,null}", "type=2 null=0 array=1 dim=2 rows=2 cols=2 flags=0001 elems=[1,2,3,0]"},
        {"2x2 without elements: all null",
         [](IQelValue& v) {
             v.InitWithDecimalTwoDimensionalArray({}, 2, 2, 0);
             v.SetElementNullFlags({});
         },
         "Decimal?[,][2x2]{null,null;null,null}",
         "type=5 null=0 array=1 dim=2 rows=2 cols=2 flags=1111 elems=[\"\",\"\",\"\",\"\"]"},
        {"more elements than 1x2: the rest unused",
         [](IQelValue& v) {
             v.InitWithBlobTwoDimensionalArray({{1}, {2}, {3}}, 1, 2, 0);
             v.SetElementNullFlags({0, 0, 0});
         },
         "Byte[][,][1x2]{<01>,<02>}", "type=11 null=0 array=1 dim=2 rows=1 cols=2 flags=00 elems=[<01>,<02>]"},
    };
    return cases;
}

// Operations that write a host value: the library never uses them on an input.
bool Writes(const std::string& op) { return op.rfind("InitWith", 0) == 0 || op.rfind("Set", 0) == 0; }

// Uses the library's own value class on the stack. The snapshot must be taken before the
// conversions, since it serves as the expected round trip and again as proof that neither Describe
// nor RoundTrip altered the input.
TEST(ConvertRoundTrip, EveryTypeAndShapeOnTheLibrarysOwnValue) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        DotNetNS::CQelValue input;
        c.build(input);
        std::string before = Snapshot(input);
        EXPECT_EQ(Describe(input), c.dotnet);
        EXPECT_EQ(RoundTrip(input), c.host ? c.host : before);
        EXPECT_EQ(Snapshot(input), before) << "the input was changed";
    }
}

// The same table on a class of the host's own, which the library can know just through the
// interface.
TEST(ConvertRoundTrip, EveryTypeAndShapeOnAHostsOwnValue) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto* input = new ForwardingValue();
        c.build(input->Inner());
        std::string before = Snapshot(input->Inner());
        EXPECT_EQ(Describe(*input), c.dotnet);
        // Clears the calls made by Describe above, so the limits below apply to a single round
        // trip.
        input->ResetCounts();
        EXPECT_EQ(RoundTrip(*input), c.host ? c.host : before);
        EXPECT_GT(input->Total(), 0) << "the library did not read the value through the interface";
        // Header, one getter, the flags: a handful, whatever the size.
        EXPECT_LE(input->Total(), 8) << input->Summary();
        // Goes through the whole operation table by number; Names() must therefore stay in the
        // same order as the Op enumeration. Each writing operation has to show a count of 0.
        for (int op = 0; op < ForwardingValue::OpCount; ++op)
            if (Writes(ForwardingValue::Names()[op])) {
                EXPECT_EQ(input->Count(static_cast<ForwardingValue::Op>(op)), 0) << ForwardingValue::Names()[op];
            }
        input->Release();
    }
}

// With 100000 elements a getter call for each one would show at once in the counts, while a bulk
// read stays at one call for the elements and one for the flags.
TEST(ConvertRoundTrip, LargeArraysAreReadInOneGetterCall) {
    auto* input = new ForwardingValue();
    std::vector<int64_t> values(100000);
    std::vector<int32_t> flags(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // Indexes 0, 10, 20 and so on become null, 10000 in all.
        flags[i] = i % 10 == 0;
        // Null places must hold 0, since that is what the way back stores there; any other number
        // would make the final comparison fail.
        values[i] = flags[i] ? 0 : static_cast<int64_t>(i) * 3;
    }
    input->Inner().InitWithLongLongOneDimensionalArray(values, 0);
    input->Inner().SetElementNullFlags(flags);
    std::string out = RoundTrip(*input);
    EXPECT_EQ(input->Count("GetLongLongOneDimensionalArray"), 1);
    EXPECT_EQ(input->Count("GetElementNullFlags"), 1);
    EXPECT_EQ(input->Count("GetLongLong"), 0);
    // Compares inside EXPECT_TRUE, so a failure prints the short message instead of two texts of
    // 100000 elements.
    EXPECT_TRUE(out == Snapshot(input->Inner())) << "the round trip changed the array";
    input->Release();
}

// Four entries go in and three are expected out. The nullptr entry vanishes, but c, a real value
// that is null, keeps its place at the end.
TEST(ConvertRoundTrip, ArgumentListsKeepOrderAndDropNullEntries) {
    DotNetNS::CQelArgumentList list(0);
    DotNetNS::CQelValue a, b, c;
    a.InitWithLong(1, 0);
    b.InitWithString(u"x", 0);
    c.SetNull();
    list.AddArgument(&a);
    list.AddArgument(nullptr);
    list.AddArgument(&b);
    list.AddArgument(&c);
    EXPECT_EQ(TakeText(dni_test::CallManaged(kProbe, "DescribeList", {reinterpret_cast<intptr_t>(&list)})),
              "Int32:1 | String:\"x\" | null");

    // The managed side returns the new list as an integer that holds its address. It now belongs
    // to the test, which must release it.
    auto* out = reinterpret_cast<DotNetNS::IQelArgumentList*>(
        dni_test::CallManaged(kProbe, "RoundTripList", {reinterpret_cast<intptr_t>(&list)}));
    ASSERT_NE(out, nullptr);
    // Must hold before the entries are read, because the indexes 0 to 2 below rely on it.
    ASSERT_EQ(out->GetCount(), 3);
    EXPECT_EQ(Snapshot(*out->GetArgument(0)), "type=2 null=0 array=0 dim=0 value=1");
    EXPECT_EQ(Snapshot(*out->GetArgument(1)), "type=6 null=0 array=0 dim=0 value=\"x\"");
    EXPECT_EQ(Snapshot(*out->GetArgument(2)), "type=0 null=1 array=0 dim=0 value=-");
    out->Release();  // releases its values

    // An empty list and a list pointer of 0 give the same result, an empty text, so a call without
    // arguments needs no list at all.
    DotNetNS::CQelArgumentList empty(0);
    EXPECT_EQ(TakeText(dni_test::CallManaged(kProbe, "DescribeList", {reinterpret_cast<intptr_t>(&empty)})), "");
    EXPECT_EQ(TakeText(dni_test::CallManaged(kProbe, "DescribeList", {0})), "");
}

}  // namespace
