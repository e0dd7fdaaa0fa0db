// Native type names: every code, the gaps, the codes around sqlca, and the
// array suffixes.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "NativeTestHelpers.h"

using namespace DotNetNS;
using dni_native_test::A;
using dni_native_test::TypeName;

namespace {

struct NameCase {
    int32_t code;
    const char* base;  // "none" for an unassigned code
};

const NameCase kNames[] = {
    {0, "none"},
    {1, "int"},
    {2, "long"},
    {3, "real"},
    {4, "double"},
    {5, "decimal"},
    {6, "string"},
    {7, "boolean"},
    {8, "none"},
    {9, "uint"},
    {10, "ulong"},
    {11, "blob"},
    {12, "datetime"},
    {13, "datetime"},
    {14, "datetime"},
    {15, "none"},
    {16, "none"},
    {17, "none"},
    {18, "char"},
    {19, "longptr"},
    {20, "longlong"},
    {21, "byte"},
    {22, "none"},
    {23, "none"},
    {-1, "none"},
    {16538, "none"},
    {16539, "sqlca"},
    {16540, "none"},
    {0x409B + 0x10000, "none"},
    {INT32_MIN, "none"},
    {INT32_MAX, "none"},
};

std::string Expected(const NameCase& c, int32_t bIsArray, int32_t nDimensional) {
    std::string name = c.base;
    if (name == "none" || !bIsArray) return name;
    return name + (nDimensional == 1 ? "-ar1" : "-ar2");
}

// The name depends on the code, the array flag and the dimensionality only;
// every combination is set up through the header operations.
TEST(QelTypeNames, EveryCodeWithEveryArrayHeader) {
    struct Header {
        int32_t bIsArray;
        int32_t nDimensional;
    };
    const Header headers[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {7, 1}};
    for (const NameCase& c : kNames) {
        for (const Header& h : headers) {
            CQelValue v;
            v.SetQelType(c.code);
            v.SetArray(h.bIsArray);
            if (h.nDimensional == 1) v.SetOneDimensionalArray(1);
            if (h.nDimensional == 2) v.SetTwoDimensionalArray(1);
            EXPECT_EQ(Expected(c, h.bIsArray, h.nDimensional), TypeName(v))
                << "code " << c.code << ", array flag " << h.bIsArray << ", dimensionality " << h.nDimensional;
        }
    }
}

TEST(QelTypeNames, NamesOfInitialisedValues) {
    CQelValue fresh;
    EXPECT_EQ("none", TypeName(fresh));

    CQelValue date, time, blob, blobArray, ints;
    date.InitWithDateOneDimensionalArray({u"2020-01-02 03:04:05"}, 0);
    time.InitWithTimeOneDimensionalArray({}, 0);
    blob.InitWithBlob({1, 2, 3}, 0);
    blobArray.InitWithBlobOneDimensionalArray({{1}, {2}}, 0);
    ints.InitWithIntTwoDimensionalArray({1, 2, 3, 4}, 2, 2, 0);
    EXPECT_EQ("datetime-ar1", TypeName(date));
    EXPECT_EQ("datetime-ar1", TypeName(time));
    EXPECT_EQ("blob", TypeName(blob));
    EXPECT_EQ("blob-ar1", TypeName(blobArray));
    EXPECT_EQ("int-ar2", TypeName(ints));

    // sqlca has no array form, but SetArray alone still earns it a suffix.
    CQelValue sqlca;
    VARIANT empty;
    VariantInit(&empty);
    sqlca.InitWithSQLCA(empty);
    EXPECT_EQ("sqlca", TypeName(sqlca));
    sqlca.SetArray(1);
    EXPECT_EQ("sqlca-ar2", TypeName(sqlca));
}

// The longest names fill the documented capacity exactly; an exactly sized heap
// buffer lets the address sanitizer catch a write past it.
TEST(QelTypeNames, LongestNamesFitTheCapacity) {
    const struct {
        int32_t code;
        const char* name;
    } longest[] = {
        {QelType_DateTime, "datetime-ar2"}, {QelType_LongLong, "longlong-ar2"}, {QelType_Date, "datetime-ar1"}};
    for (const auto& c : longest) {
        CQelValue v;
        v.SetQelType(c.code);
        v.SetArray(1);
        if (std::string(c.name).back() == '1') v.SetOneDimensionalArray(1);
        std::unique_ptr<QelChar[]> exact(new QelChar[QelTypeStringCapacity]);
        v.GetQelTypeString(exact.get());
        EXPECT_EQ(c.name, A(QelString(exact.get())));
        EXPECT_EQ(0, exact[QelTypeStringCapacity - 1]);
    }

    // Nothing is written after the terminator of a shorter name.
    QelChar buffer[QelTypeStringCapacity + 4];
    for (QelChar& c : buffer) c = u'#';
    CQelValue v;
    v.InitWithInt(1, 0);
    v.GetQelTypeString(buffer);
    EXPECT_EQ(QelString(u"int\0#########", 13), QelString(buffer, 13));
    for (int i = QelTypeStringCapacity; i < QelTypeStringCapacity + 4; ++i) EXPECT_EQ(u'#', buffer[i]);
}

TEST(QelTypeNames, NullBufferIsIgnored) {
    CQelValue v;
    v.InitWithString(u"x", 0);
    v.GetQelTypeString(nullptr);
    EXPECT_EQ("string", TypeName(v));
}

}  // namespace
