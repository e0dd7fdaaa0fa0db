// Header, array and sqlca behaviour of the library's value container that the
// family table does not reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "NativeTestHelpers.h"

using namespace DotNetNS;
using namespace dni_native_test;

namespace {

TEST(QelValueScalars, InitialisationAndStorageSwitch) {
    CQelValue v;
    v.InitWithInt(7, 1);
    int16_t i = 0;
    int32_t l = 42;
    EXPECT_EQ(1, v.GetInt(&i));
    EXPECT_EQ(7, i);
    EXPECT_EQ(0, v.GetLong(&l));
    EXPECT_EQ(42, l);
    EXPECT_EQ(1, v.IsRef());

    // Switching the code back reads the long storage, never cleared.
    CQelValue w;
    w.InitWithLong(5, 0);
    w.InitWithInt(3, 0);
    w.SetQelType(QelType_Long);
    EXPECT_EQ(1, w.GetLong(&l));
    EXPECT_EQ(5, l);
    // No check on the code: an unassigned code is stored and reads as "none".
    w.SetQelType(8);
    EXPECT_EQ(8, w.GetQelType());
    EXPECT_EQ("none", TypeName(w));
    EXPECT_EQ(0, w.GetLong(&l));
}

TEST(QelValueScalars, SetRefAndSetNullTouchNothingElse) {
    CQelValue v;
    v.InitWithDouble(2.5, 0);
    v.SetRef(1);
    v.SetNull();
    double d = 0;
    EXPECT_EQ(1, v.IsRef());
    EXPECT_EQ(1, v.IsNull());
    EXPECT_EQ(QelType_Double, v.GetQelType());
    EXPECT_EQ(1, v.GetDouble(&d));
    EXPECT_EQ(2.5, d);
    v.SetRef(0);
    EXPECT_EQ(0, v.IsRef());
    EXPECT_EQ(1, v.IsNull());
}

TEST(QelValueScalars, NullTextKeepsTheOldText) {
    const QelChar* text = nullptr;
    CQelValue fresh;
    fresh.SetRef(1);
    fresh.SetNull();
    fresh.InitWithString(nullptr, 0);
    EXPECT_EQ(QelType_String, fresh.GetQelType());
    EXPECT_EQ(0, fresh.IsRef());
    EXPECT_EQ(0, fresh.IsNull());
    ASSERT_EQ(1, fresh.GetString(&text));
    EXPECT_EQ(QelString(), QelString(text));

    CQelValue v;
    v.InitWithString(u"abc", 0);
    v.InitWithString(nullptr, 1);
    ASSERT_EQ(1, v.GetString(&text));
    EXPECT_EQ(QelString(u"abc"), QelString(text));
    EXPECT_EQ(1, v.IsRef());

    // The other text families keep their own text the same way.
    v.InitWithDecimal(u"1.25", 0);
    v.InitWithDecimal(nullptr, 0);
    ASSERT_EQ(1, v.GetDecimal(&text));
    EXPECT_EQ(QelString(u"1.25"), QelString(text));
}

// Texts are copied: the caller's buffer may change or go away afterwards, and a
// value may be reinitialised from its own storage.
TEST(QelValueScalars, TextIsCopiedAndMayComeFromItself) {
    CQelValue v;
    {
        QelString source = u"temporary";
        v.InitWithDateTime(source.c_str(), 0);
        source.assign(u"changed!!");
    }
    const QelChar* text = nullptr;
    ASSERT_EQ(1, v.GetDateTime(&text));
    EXPECT_EQ(QelString(u"temporary"), QelString(text));
    v.InitWithDateTime(text + 4, 0);
    ASSERT_EQ(1, v.GetDateTime(&text));
    EXPECT_EQ(QelString(u"orary"), QelString(text));

    // Embedded in another family's storage: the copy stops at the terminator.
    v.InitWithString(u"ab\0cd", 0);
    ASSERT_EQ(1, v.GetString(&text));
    EXPECT_EQ(QelString(u"ab"), QelString(text));
}

// Handed-out pointers stay valid while other types are initialised.
TEST(QelValueScalars, PointersSurviveOtherFamilies) {
    CQelValue v;
    v.InitWithStringOneDimensionalArray({u"x", u"y"}, 0);
    const std::vector<QelString>* strings = nullptr;
    ASSERT_EQ(1, v.GetStringOneDimensionalArray(&strings));
    v.InitWithDateOneDimensionalArray({u"d"}, 0);
    v.InitWithString(u"scalar", 0);
    const std::vector<QelString>* again = nullptr;
    ASSERT_EQ(1, v.GetStringOneDimensionalArray(&again));
    EXPECT_EQ(strings, again);
    EXPECT_EQ((std::vector<QelString>{u"x", u"y"}), *strings);
}

TEST(QelValueArrays, TwoByThreeIsStoredColumnAfterColumn) {
    const uint32_t rows = 2, cols = 3;
    std::vector<int16_t> flat(rows * cols);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c) flat[c * rows + r] = static_cast<int16_t>(10 * r + c);
    ASSERT_EQ((std::vector<int16_t>{0, 10, 1, 11, 2, 12}), flat);

    CQelValue v;
    v.InitWithIntTwoDimensionalArray(flat, rows, cols, 0);
    EXPECT_EQ(6u, v.GetArrayCount());
    EXPECT_EQ(2u, v.GetArrayRows());
    EXPECT_EQ(3u, v.GetArrayCols());
    EXPECT_EQ("int-ar2", TypeName(v));

    const std::vector<int16_t>* p = nullptr;
    uint32_t r = 0, c = 0;
    ASSERT_EQ(1, v.GetIntTwoDimensionalArray(&p, r, c));
    EXPECT_EQ(flat, *p);
    EXPECT_EQ(2u, r);
    EXPECT_EQ(3u, c);
    // The one-dimensional getter delivers the same flat vector.
    const std::vector<int16_t>* q = nullptr;
    ASSERT_EQ(1, v.GetIntOneDimensionalArray(&q));
    EXPECT_EQ(p, q);
}

// Rows and columns are stored as given, never checked against the elements.
TEST(QelValueArrays, ShapeIsNotCheckedAgainstTheElements) {
    CQelValue v;
    v.InitWithDoubleTwoDimensionalArray({1.0, 2.0}, 5, 7, 0);
    EXPECT_EQ(5u, v.GetArrayRows());
    EXPECT_EQ(7u, v.GetArrayCols());
    EXPECT_EQ(2u, v.GetArrayCount());
}

TEST(QelValueArrays, ElementNullFlagsNeedTheArrayFlag) {
    const std::vector<int32_t> flags{0, 1, 0};
    const std::vector<int32_t>* p = nullptr;

    CQelValue scalar;
    scalar.InitWithInt(1, 0);
    scalar.SetElementNullFlags(flags);
    EXPECT_EQ(0, scalar.GetElementNullFlags(&p));
    EXPECT_EQ(nullptr, p);
    // Setting the flags changed nothing else.
    EXPECT_EQ(QelType_Int, scalar.GetQelType());
    EXPECT_EQ(0, scalar.IsArray());
    // The flags were kept and appear once the value is an array.
    scalar.SetArray(1);
    ASSERT_EQ(1, scalar.GetElementNullFlags(&p));
    EXPECT_EQ(flags, *p);

    // Writers store the flags first; array initialisation leaves them.
    CQelValue v;
    v.SetElementNullFlags(flags);
    v.InitWithStringOneDimensionalArray({u"a", u"", u"c"}, 0);
    ASSERT_EQ(1, v.GetElementNullFlags(&p));
    EXPECT_EQ(flags, *p);
    v.InitWithLongTwoDimensionalArray({1, 2, 3, 4}, 2, 2, 0);
    ASSERT_EQ(1, v.GetElementNullFlags(&p));
    EXPECT_EQ(flags, *p);
    // One flags vector for whatever type, of any length.
    v.SetElementNullFlags({1});
    ASSERT_EQ(1, v.GetElementNullFlags(&p));
    EXPECT_EQ((std::vector<int32_t>{1}), *p);
    v.InitWithLong(3, 0);
    p = nullptr;
    EXPECT_EQ(0, v.GetElementNullFlags(&p));
    EXPECT_EQ(nullptr, p);
}

// Flags set as all clear read as that many zeros, like a vector of them, for
// as long as no other flags are set; a value renewed reads as a new one.
TEST(QelValueArrays, AllClearFlagsReadAsZerosUntilOthersAreSet) {
    const std::vector<int32_t>* p = nullptr;
    CQelValue v;
    v.InitWithDoubleOneDimensionalArray(std::vector<double>{1, 2, 3}, 0);
    v.SetElementNullFlagsAllClear(3);
    ASSERT_EQ(1, v.GetElementNullFlags(&p));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0}), *p);
    // Asked again, the same vector.
    const std::vector<int32_t>* again = nullptr;
    ASSERT_EQ(1, v.GetElementNullFlags(&again));
    EXPECT_EQ(p, again);

    // Either setter replaces the clear flags, whether or not they were made.
    v.SetElementNullFlagsAllClear(4);
    v.SetElementNullFlags({1});
    ASSERT_EQ(1, v.GetElementNullFlags(&p));
    EXPECT_EQ((std::vector<int32_t>{1}), *p);
    const std::vector<int32_t> copied{0, 1};
    v.SetElementNullFlagsAllClear(2);
    v.SetElementNullFlags(copied);
    ASSERT_EQ(1, v.GetElementNullFlags(&p));
    EXPECT_EQ(copied, *p);
    v.SetElementNullFlagsAllClear(0);
    ASSERT_EQ(1, v.GetElementNullFlags(&p));
    EXPECT_TRUE(p->empty());

    // As with a vector, the clear flags wait for the array flag, and outlast a
    // scalar initialisation.
    v.SetElementNullFlagsAllClear(2);
    v.InitWithLong(3, 0);
    EXPECT_EQ(0, v.GetElementNullFlags(&p));
    v.InitWithLongOneDimensionalArray(std::vector<int32_t>{7, 8}, 0);
    ASSERT_EQ(1, v.GetElementNullFlags(&p));
    EXPECT_EQ((std::vector<int32_t>{0, 0}), *p);

    // Renewed before they were made, they are gone, also where the renewal
    // keeps the value's storage (it held a short text and no vector).
    CQelValue w;
    w.InitWithString(W("kept").c_str(), 0);
    w.SetElementNullFlagsAllClear(2);
    w.Renew();
    w.InitWithLongOneDimensionalArray(std::vector<int32_t>{9}, 0);
    ASSERT_EQ(1, w.GetElementNullFlags(&p));
    EXPECT_TRUE(p->empty());
}

// Threads reading one array result at once may all ask for its flags first,
// before any has been made: each must find the one vector, whole.
TEST(QelValueArrays, AllClearFlagsAskedByThreadsAtOnceAreMadeOnce) {
    constexpr size_t kCount = size_t{1} << 16;
    constexpr int kThreads = 8;
    for (int round = 0; round < 40; ++round) {
        CQelValue v;
        v.InitWithLongOneDimensionalArray(std::vector<int32_t>(kCount, 1), 0);
        v.SetElementNullFlagsAllClear(kCount);
        std::atomic<int> waiting{kThreads};
        std::vector<int32_t> answers(kThreads, -1);
        std::vector<size_t> clear(kThreads, 0);
        std::vector<std::thread> readers;
        for (int t = 0; t < kThreads; ++t)
            readers.emplace_back([&, t] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0) std::this_thread::yield();
                const std::vector<int32_t>* flags = nullptr;
                answers[t] = v.GetElementNullFlags(&flags);
                if (answers[t] == 1) clear[t] = static_cast<size_t>(std::count(flags->begin(), flags->end(), 0));
            });
        for (std::thread& reader : readers) reader.join();
        for (int t = 0; t < kThreads; ++t) {
            ASSERT_EQ(1, answers[t]) << "round " << round << ", thread " << t;
            ASSERT_EQ(kCount, clear[t]) << "round " << round << ", thread " << t;
        }
        const std::vector<int32_t>* flags = nullptr;
        ASSERT_EQ(1, v.GetElementNullFlags(&flags));
        ASSERT_EQ(kCount, flags->size());
    }
}

TEST(QelValueArrays, HeaderFlagsAreIndependent) {
    CQelValue v;
    v.InitWithInt(4, 0);
    v.SetArray(1);
    EXPECT_EQ(1, v.IsArray());
    EXPECT_EQ(0, v.GetArrayDimensional());
    EXPECT_EQ("int-ar2", TypeName(v));
    EXPECT_EQ(0u, v.GetArrayCount());

    // The dimensionality is its own field, apart from the array flag.
    v.SetArray(0);
    v.SetTwoDimensionalArray(1);
    EXPECT_EQ(1, v.IsTwoDimensionalArray());
    EXPECT_EQ(0, v.IsOneDimensionalArray());
    EXPECT_EQ("int", TypeName(v));
    v.SetOneDimensionalArray(5);
    EXPECT_EQ(1, v.GetArrayDimensional());
    v.SetTwoDimensionalArray(0);
    EXPECT_EQ(0, v.GetArrayDimensional());
    v.SetTwoDimensionalArray(1);
    v.SetOneDimensionalArray(0);
    EXPECT_EQ(0, v.GetArrayDimensional());

    // SetArray touches neither dimensionality nor shape.
    v.InitWithIntTwoDimensionalArray({1, 2}, 1, 2, 0);
    v.SetArray(0);
    EXPECT_EQ(2, v.GetArrayDimensional());
    EXPECT_EQ(1u, v.GetArrayRows());
    EXPECT_EQ(2u, v.GetArrayCols());
    // A null array with no elements, described the way the library does it.
    CQelValue n;
    n.SetQelType(QelType_String);
    n.SetNull();
    n.SetArray(1);
    n.SetOneDimensionalArray(1);
    EXPECT_EQ("string-ar1", TypeName(n));
    EXPECT_EQ(0u, n.GetArrayCount());
    EXPECT_EQ(1, n.IsNull());
}

// The count follows the type code alone.
TEST(QelValueArrays, CountIsChosenByTypeCode) {
    CQelValue blobs;
    blobs.InitWithBlobOneDimensionalArray({std::vector<uint8_t>(1000, 1), {}, {2}, {3, 4}}, 0);
    EXPECT_EQ(4u, blobs.GetArrayCount());
    // A blob scalar's bytes are not elements, and the blob elements stay.
    blobs.InitWithBlob(std::vector<uint8_t>(100, 9), 0);
    EXPECT_EQ(4u, blobs.GetArrayCount());
    CQelValue blob;
    blob.InitWithBlob(std::vector<uint8_t>(100, 9), 0);
    EXPECT_EQ(0u, blob.GetArrayCount());
    EXPECT_EQ(0, blob.IsArray());

    // Byte elements are separate from blob bytes and blob elements.
    CQelValue v;
    v.InitWithByteOneDimensionalArray({1, 2, 3}, 0);
    v.InitWithBlob({1, 2, 3, 4, 5}, 0);
    v.InitWithBlobOneDimensionalArray({{1}}, 0);
    EXPECT_EQ(1u, v.GetArrayCount());
    v.SetQelType(QelType_Byte);
    EXPECT_EQ(3u, v.GetArrayCount());
    // Codes without elements count nothing, whatever the header says.
    for (int32_t code : {0, 8, 15, 16, 17, 22, -1, 16539}) {
        v.SetQelType(code);
        v.SetArray(1);
        EXPECT_EQ(0u, v.GetArrayCount()) << "code " << code;
    }
}

TEST(QelValueSqlca, CopiesTheVariantAndReleasesItOnDestruction) {
    FakeUnknown com;
    VARIANT in = UnknownVariant(com, VT_DISPATCH);
    {
        CQelValue v;
        v.InitWithInt(1, 1);
        v.SetNull();
        v.InitWithSQLCA(in);
        EXPECT_EQ(1, com.Outstanding());
        EXPECT_EQ(QelType_SQLCA, v.GetQelType());
        EXPECT_EQ(0, v.IsRef());
        EXPECT_EQ(0, v.IsNull());
        EXPECT_EQ(0, v.IsArray());
        VARIANT* stored = nullptr;
        ASSERT_EQ(1, v.GetSQLCA(&stored));
        EXPECT_NE(&in, stored);
        EXPECT_EQ(VT_DISPATCH, stored->vt);
        EXPECT_EQ(com.Unknown(), stored->punkVal);
        EXPECT_EQ(0u, v.GetArrayCount());

        // Storing its own variant again takes no further reference.
        v.InitWithSQLCA(*stored);
        EXPECT_EQ(1, com.Outstanding());

        // Another type hides the variant but keeps it.
        v.InitWithInt(2, 0);
        stored = nullptr;
        EXPECT_EQ(0, v.GetSQLCA(&stored));
        EXPECT_EQ(nullptr, stored);
        EXPECT_EQ(1, com.Outstanding());
    }
    EXPECT_EQ(1, com.addRefs);
    EXPECT_EQ(1, com.releases);
}

TEST(QelValueSqlca, ReplacingTheVariantReleasesTheOldOne) {
    FakeUnknown first, second;
    CQelValue v;
    v.InitWithSQLCA(UnknownVariant(first));
    v.InitWithSQLCA(UnknownVariant(second));
    EXPECT_EQ(0, first.Outstanding());
    EXPECT_EQ(1, second.Outstanding());

    // A BSTR is duplicated, and the duplicate freed with the value.
    VARIANT text = BstrVariant("sqlcode 100");
    v.InitWithSQLCA(text);
    EXPECT_EQ(0, second.Outstanding());
    VARIANT* stored = nullptr;
    ASSERT_EQ(1, v.GetSQLCA(&stored));
    ASSERT_EQ(VT_BSTR, stored->vt);
    EXPECT_NE(text.bstrVal, stored->bstrVal);
    EXPECT_EQ(QelString(u"sqlcode 100"), QelString(stored->bstrVal));
    VariantClear(&text);
}

// Renew gives what releasing the value and making a new one would: nothing of
// what it held shows through any type code, and what it held is let go.
TEST(QelValueRenew, LeavesNothingOfThePreviousContents) {
    FakeUnknown com;
    CQelValue v;
    v.InitWithLong(5, 1);
    v.InitWithString(W("text").c_str(), 1);
    v.InitWithDoubleOneDimensionalArray(std::vector<double>{1.5, 2.5}, 1);
    v.SetElementNullFlags(std::vector<int32_t>{0, 1});
    v.InitWithSQLCA(UnknownVariant(com));
    v.SetNull();
    ASSERT_EQ(1, com.Outstanding());
    v.Renew();
    EXPECT_EQ(0, com.Outstanding());

    CQelValue fresh;
    EXPECT_EQ(fresh.GetQelType(), v.GetQelType());
    EXPECT_EQ(fresh.IsRef(), v.IsRef());
    EXPECT_EQ(fresh.IsNull(), v.IsNull());
    EXPECT_EQ(fresh.IsArray(), v.IsArray());
    EXPECT_EQ(fresh.GetArrayDimensional(), v.GetArrayDimensional());
    EXPECT_EQ(fresh.GetArrayRows(), v.GetArrayRows());
    EXPECT_EQ(fresh.GetArrayCols(), v.GetArrayCols());
    // The stored scalars and vectors, read by switching the code back.
    for (CQelValue* w : {&v, &fresh}) {
        w->SetQelType(QelType_Long);
        int32_t l = -1;
        EXPECT_EQ(1, w->GetLong(&l));
        EXPECT_EQ(0, l);
        w->SetQelType(QelType_String);
        const QelChar* text = nullptr;
        ASSERT_EQ(1, w->GetString(&text));
        EXPECT_EQ("", A(text));
        w->SetQelType(QelType_Double);
        w->SetArray(1);
        w->SetOneDimensionalArray(1);
        const std::vector<double>* doubles = nullptr;
        ASSERT_EQ(1, w->GetDoubleOneDimensionalArray(&doubles));
        EXPECT_TRUE(doubles->empty());
        const std::vector<int32_t>* flags = nullptr;
        ASSERT_EQ(1, w->GetElementNullFlags(&flags));
        EXPECT_TRUE(flags->empty());
        w->SetArray(0);
        w->SetQelType(QelType_SQLCA);
        VARIANT* stored = nullptr;
        EXPECT_EQ(1, w->GetSQLCA(&stored));
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(VT_EMPTY, stored->vt);
    }
}

// A value that held only texts keeps its storage through Renew, emptied (and
// a long text's room is let go); either way every text family reads as a new
// value's, and a text stored after the renewal is that text alone.
TEST(QelValueRenew, AValueThatHeldTextsReadsAsNew) {
    using Init = void (CQelValue::*)(const QelChar*, int32_t);
    using Get = int32_t (CQelValue::*)(const QelChar**);
    const struct {
        int32_t type;
        Init init;
        Get get;
    } families[] = {
        {QelType_String, &CQelValue::InitWithString, &CQelValue::GetString},
        {QelType_Decimal, &CQelValue::InitWithDecimal, &CQelValue::GetDecimal},
        {QelType_DateTime, &CQelValue::InitWithDateTime, &CQelValue::GetDateTime},
        {QelType_Date, &CQelValue::InitWithDate, &CQelValue::GetDate},
        {QelType_Time, &CQelValue::InitWithTime, &CQelValue::GetTime},
    };
    const QelString longText(1000, u'x');
    for (const QelString& held : {W("2024-06-05 05:06:07"), longText}) {
        CQelValue v;
        for (const auto& f : families) (v.*f.init)(held.c_str(), 1);
        v.Renew();
        CQelValue fresh;
        EXPECT_EQ(fresh.GetQelType(), v.GetQelType());
        EXPECT_EQ(fresh.IsRef(), v.IsRef());
        for (const auto& f : families) {
            v.SetQelType(f.type);
            const QelChar* text = nullptr;
            ASSERT_EQ(1, (v.*f.get)(&text)) << f.type;
            EXPECT_EQ("", A(text)) << f.type << " after holding " << held.size() << " code units";
            EXPECT_EQ(0u, v.GetArrayCount());
        }
        v.SetQelType(QelType_SQLCA);
        VARIANT* stored = nullptr;
        ASSERT_EQ(1, v.GetSQLCA(&stored));
        EXPECT_EQ(VT_EMPTY, stored->vt);
        v.InitWithString(W("ab").c_str(), 0);
        const QelChar* text = nullptr;
        ASSERT_EQ(1, v.GetString(&text));
        EXPECT_EQ("ab", A(text));
    }
}

// Both ways of ending a value run the same destructor.
TEST(QelValueSqlca, ReleaseAndDeleteBothClearTheVariant) {
    for (bool viaRelease : {true, false}) {
        FakeUnknown com;
        IQelValue* v = new CQelValue();
        v->InitWithSQLCA(UnknownVariant(com));
        EXPECT_EQ(1, com.Outstanding());
        if (viaRelease)
            v->Release();
        else
            delete v;
        EXPECT_EQ(0, com.Outstanding()) << (viaRelease ? "Release" : "delete");
    }
}

// An array variant cannot be copied by the layer: the value is marked null and
// holds no stale variant.
TEST(QelValueSqlca, UncopyableVariantLeavesANullSqlca) {
    FakeUnknown com;
    CQelValue v;
    v.InitWithSQLCA(UnknownVariant(com));
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_I4;
    v.InitWithSQLCA(array);
    EXPECT_EQ(QelType_SQLCA, v.GetQelType());
    EXPECT_EQ(1, v.IsNull());
    EXPECT_EQ(0, com.Outstanding());
    VARIANT* stored = nullptr;
    ASSERT_EQ(1, v.GetSQLCA(&stored));
    EXPECT_EQ(VT_EMPTY, stored->vt);
}

}  // namespace
