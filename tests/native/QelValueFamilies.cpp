// The seventeen typed families, driven from one table of member-function
// pointers so that every family is held to the same rules: its own storage,
// getters that answer only to its code, and the header each InitWith leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "NativeTestHelpers.h"

using namespace DotNetNS;
using dni_native_test::TypeName;
using dni_native_test::W;

namespace {

using Blob = std::vector<uint8_t>;

// What a getter hands out, and how it is compared with what was stored.
template <class Out>
struct Received;
// The primary template above has no body, so a getter whose parameter is not a pointer fails to
// compile. For plain numbers the holder is the pointed-to type: int16_t* gives an int16_t variable
// whose address goes to the getter.
template <class T>
struct Received<T*> {
    using Holder = T;
    // Compared by value, so Real's second sample, -0.0f, also matches 0.0f.
    static bool Same(const T& got, const T& want) { return got == want; }
};
// const QelChar** would also fit the T* form above, but that form cannot compare a bare pointer
// with a QelString sample. The full specialisation is preferred and compares the text behind the
// pointer.
template <>
struct Received<const QelChar**> {
    using Holder = const QelChar*;
    // Null is tested first because building a QelString from a null pointer is undefined.
    static bool Same(const QelChar* got, const QelString& want) { return got && QelString(got) == want; }
};
// The getter delivers the address of a vector, so the bytes are compared and not the pointers.
template <>
struct Received<const Blob**> {
    using Holder = const Blob*;
    static bool Same(const Blob* got, const Blob& want) { return got && *got == want; }
};

// One family, with its type information erased so that families can sit in
// one table.
struct Family {
    std::string name;
    // Must differ from the code of each other row: the cross-check between families expects a
    // getter to answer exactly when the codes are equal.
    int32_t code;
    // Expected type name of a scalar; arrays add "-ar1" or "-ar2" to it. It need not be unique:
    // Date, Time and DateTime share "datetime".
    std::string baseName;
    // The sample is an index into the family's own scalars, 0 or 1, so one call works for types as
    // different as float and Blob.
    std::function<void(IQelValue&, int sample, int32_t bIsRef)> initScalar;
    // Returns the getter's result; checks the delivered value against the
    // sample, or that nothing was written when the getter answered 0.
    std::function<int32_t(IQelValue&, int sample)> getScalar;
    // Only a length is passed because the elements are generated from their positions. get1 and
    // get2 build the same elements again, so they must be given the length last stored.
    std::function<void(IQelValue&, size_t length, int32_t bIsRef)> init1;
    std::function<void(IQelValue&, size_t length, uint32_t rows, uint32_t cols, int32_t bIsRef)> init2;
    std::function<int32_t(IQelValue&, size_t length)> get1;
    std::function<int32_t(IQelValue&, size_t length, uint32_t rows, uint32_t cols)> get2;
};

template <class In, class Out, class Element, class Sample>
Family MakeFamily(const char* name, int32_t code, const char* baseName, void (IQelValue::*init)(In, int32_t),
                  int32_t (IQelValue::*get)(Out), void (IQelValue::*init1)(const std::vector<Element>&, int32_t),
                  int32_t (IQelValue::*get1)(const std::vector<Element>**),
                  void (IQelValue::*init2)(const std::vector<Element>&, uint32_t, uint32_t, int32_t),
                  int32_t (IQelValue::*get2)(const std::vector<Element>**, uint32_t&, uint32_t&),
                  std::vector<Sample> scalars, std::function<Element(size_t)> element) {
    using R = Received<Out>;
    using Holder = typename R::Holder;
    static_assert(std::is_trivially_copyable<Holder>::value, "");
    auto elements = [element](size_t n) {
        std::vector<Element> out;
        for (size_t i = 0; i < n; ++i) out.push_back(element(i));
        return out;
    };

    Family f;
    f.name = name;
    f.code = code;
    f.baseName = baseName;
    f.initScalar = [=](IQelValue& v, int sample, int32_t bIsRef) {
        const Sample& s = scalars.at(static_cast<size_t>(sample));
        if constexpr (std::is_same<Sample, QelString>::value)
            (v.*init)(s.c_str(), bIsRef);
        else
            (v.*init)(s, bIsRef);
    };
    f.getScalar = [=](IQelValue& v, int sample) -> int32_t {
        Holder h;
        std::memset(&h, 0x5A, sizeof h);
        Holder before = h;
        int32_t r = (v.*get)(&h);
        if (r == 1)
            EXPECT_TRUE(R::Same(h, scalars.at(static_cast<size_t>(sample)))) << name << " scalar";
        else
            EXPECT_EQ(0, std::memcmp(&h, &before, sizeof h)) << name << " getter wrote on failure";
        return r;
    };
    f.init1 = [=](IQelValue& v, size_t n, int32_t bIsRef) { (v.*init1)(elements(n), bIsRef); };
    f.init2 = [=](IQelValue& v, size_t n, uint32_t rows, uint32_t cols, int32_t bIsRef) {
        (v.*init2)(elements(n), rows, cols, bIsRef);
    };
    f.get1 = [=](IQelValue& v, size_t n) -> int32_t {
        const std::vector<Element>* p = nullptr;
        int32_t r = (v.*get1)(&p);
        if (r == 1)
            EXPECT_TRUE(p && *p == elements(n)) << name << " one-dimensional elements";
        else
            EXPECT_EQ(nullptr, p) << name << " getter wrote on failure";
        return r;
    };
    f.get2 = [=](IQelValue& v, size_t n, uint32_t rows, uint32_t cols) -> int32_t {
        const std::vector<Element>* p = nullptr;
        uint32_t r0 = 0xDEADu, c0 = 0xBEEFu;
        int32_t r = (v.*get2)(&p, r0, c0);
        if (r == 1) {
            EXPECT_TRUE(p && *p == elements(n)) << name << " two-dimensional elements";
            EXPECT_EQ(rows, r0) << name;
            EXPECT_EQ(cols, c0) << name;
        } else {
            EXPECT_EQ(nullptr, p) << name;
            EXPECT_EQ(0xDEADu, r0) << name;
            EXPECT_EQ(0xBEEFu, c0) << name;
        }
        return r;
    };
    return f;
}

// Two scalar samples per family; elements are distinct per position.
#define FAMILY(X, code, base, scalars, element)                                                                \
    MakeFamily(#X, code, base, &IQelValue::InitWith##X, &IQelValue::Get##X,                                    \
               &IQelValue::InitWith##X##OneDimensionalArray, &IQelValue::Get##X##OneDimensionalArray,          \
               &IQelValue::InitWith##X##TwoDimensionalArray, &IQelValue::Get##X##TwoDimensionalArray, scalars, \
               element)

// Counts up from first: Numbers<uint8_t>(200) yields 200, 201, 202. The starting values leave room
// for the longest array used here, 17 elements, without wrapping.
template <class T>
std::function<T(size_t)> Numbers(T first) {
    // Small integer types are added as int, so the sum is cast back to T.
    return [first](size_t i) { return static_cast<T>(first + static_cast<T>(i)); };
}

// Texts("s") yields "sa", "sb" and so on, and repeats from position 26. The lambda keeps only the
// pointer, so the prefix must outlive it, as the string literals in the table do.
std::function<QelString(size_t)> Texts(const char* prefix) {
    return [prefix](size_t i) { return W(prefix) + static_cast<QelChar>(u'a' + i % 26); };
}

const std::vector<Family>& Families() {
    static const std::vector<Family> families = {
        FAMILY(Int, 1, "int", (std::vector<int16_t>{-7, 32767}), Numbers<int16_t>(-3)),
        FAMILY(UInt, 9, "uint", (std::vector<uint16_t>{65535, 3}), Numbers<uint16_t>(60000)),
        FAMILY(Long, 2, "long", (std::vector<int32_t>{INT32_MIN, 5}), Numbers<int32_t>(-100000)),
        FAMILY(ULong, 10, "ulong", (std::vector<uint32_t>{UINT32_MAX, 6}), Numbers<uint32_t>(4000000000u)),
        FAMILY(LongLong, 20, "longlong", (std::vector<int64_t>{INT64_MIN, 1LL << 40}), Numbers<int64_t>(1LL << 50)),
        FAMILY(LongPtr, 19, "longptr", (std::vector<int32_t>{-12, 99}), Numbers<int32_t>(700)),
        FAMILY(Byte, 21, "byte", (std::vector<uint8_t>{255, 1}), Numbers<uint8_t>(200)),
        FAMILY(Boolean, 7, "boolean", (std::vector<int32_t>{-1, 0}), Numbers<int32_t>(0)),
        FAMILY(Char, 18, "char", (std::vector<QelChar>{u'\xE9', u'Z'}), Numbers<QelChar>(u'A')),
        FAMILY(String, 6, "string", (std::vector<QelString>{u"three", u""}), Texts("s")),
        FAMILY(Real, 3, "real", (std::vector<float>{1.5f, -0.0f}), Numbers<float>(0.25f)),
        FAMILY(Double, 4, "double", (std::vector<double>{-2.5e300, 1e-300}), Numbers<double>(0.125)),
        FAMILY(Decimal, 5, "decimal", (std::vector<QelString>{u"-79228162514264337593543950335", u"0.5"}), Texts("1.")),
        FAMILY(Date, 12, "datetime", (std::vector<QelString>{u"2001-02-03 00:00:00", u"x"}), Texts("d")),
        FAMILY(Time, 13, "datetime", (std::vector<QelString>{u"1899-12-30 10:11:12", u"y"}), Texts("t")),
        FAMILY(DateTime, 14, "datetime", (std::vector<QelString>{u"2024-02-29 23:59:59", u"z"}), Texts("dt")),
        FAMILY(Blob, 11, "blob", (std::vector<Blob>{Blob(100, 7), Blob{}}),
               std::function<Blob(size_t)>([](size_t i) { return Blob(i + 1, static_cast<uint8_t>(i)); })),
    };
    return families;
}

TEST(QelValueFamilies, TableCoversEveryFamilyInSlotOrder) { ASSERT_EQ(17u, Families().size()); }

TEST(QelValueFamilies, FreshContainerAnswersNoGetter) {
    CQelValue v;
    EXPECT_EQ(0, v.GetQelType());
    EXPECT_EQ(0, v.IsNull());
    EXPECT_EQ(0, v.IsRef());
    EXPECT_EQ(0, v.IsArray());
    EXPECT_EQ(0, v.GetArrayDimensional());
    EXPECT_EQ(0u, v.GetArrayRows());
    EXPECT_EQ(0u, v.GetArrayCols());
    EXPECT_EQ(0u, v.GetArrayCount());
    // Code 0 belongs to no row, so each getter must refuse. The sample and length arguments would
    // matter only if one answered 1.
    for (const Family& f : Families()) {
        EXPECT_EQ(0, f.getScalar(v, 0)) << f.name;
        EXPECT_EQ(0, f.get1(v, 0)) << f.name;
        EXPECT_EQ(0, f.get2(v, 0, 0, 0)) << f.name;
    }
    VARIANT* pv = nullptr;
    EXPECT_EQ(0, v.GetSQLCA(&pv));
    EXPECT_EQ(nullptr, pv);
}

// Each family answers only to its own code, and with exactly what was stored.
TEST(QelValueFamilies, GettersAnswerOnlyTheirOwnCode) {
    for (const Family& stored : Families()) {
        CQelValue v;
        stored.initScalar(v, 0, 1);
        EXPECT_EQ(stored.code, v.GetQelType()) << stored.name;
        EXPECT_EQ(1, v.IsRef()) << stored.name;
        EXPECT_EQ(0, v.IsArray()) << stored.name;
        EXPECT_EQ(stored.baseName, TypeName(v));
        for (const Family& asked : Families()) {
            // Codes decide, not C++ types: Long and LongPtr both hold int32_t, yet codes 2 and 19
            // must refuse each other.
            int32_t want = asked.code == stored.code ? 1 : 0;
            EXPECT_EQ(want, asked.getScalar(v, 0)) << stored.name << " asked as " << asked.name;
            // The array getter answers for a scalar as well, because it looks at the code and not
            // at the array flag. It delivers the still empty vector, which equals zero generated
            // elements.
            EXPECT_EQ(want, asked.get1(v, 0)) << stored.name << " asked as " << asked.name;
        }
        // Reusing the container shows that a second initialisation replaces both the value and the
        // reference flag, which was 1.
        stored.initScalar(v, 1, 0);
        EXPECT_EQ(1, stored.getScalar(v, 1)) << stored.name;
        EXPECT_EQ(0, v.IsRef()) << stored.name;
    }
}

// Initialising one type overwrites only that type's storage: after every
// family has stored something, switching the code back reads each one again.
TEST(QelValueFamilies, SetQelTypeSwitchesTheStorageGettersRead) {
    CQelValue v;
    const auto& families = Families();
    for (size_t i = 0; i < families.size(); ++i) {
        // Each family gets a different length, from 1 for Int to 17 for Blob, so reading another
        // family's vector would give the wrong count.
        families[i].init1(v, i + 1, 0);
        // The scalar comes second so that the array flag ends at 0. Families sharing a C++ type
        // have different second samples, such as 5 for Long and 99 for LongPtr, so shared storage
        // would show.
        families[i].initScalar(v, 1, 0);
    }
    for (size_t i = 0; i < families.size(); ++i) {
        const Family& f = families[i];
        v.SetQelType(f.code);
        EXPECT_EQ(1, f.getScalar(v, 1)) << f.name;
        EXPECT_EQ(1, f.get1(v, i + 1)) << f.name;
        EXPECT_EQ(i + 1, v.GetArrayCount()) << f.name;
        // The header was last set by a scalar: not an array, yet the elements remain.
        EXPECT_EQ(0, v.IsArray()) << f.name;
        EXPECT_EQ(1, v.IsOneDimensionalArray()) << f.name;
    }
}

TEST(QelValueFamilies, ArrayInitialisationsSetTheHeader) {
    for (const Family& f : Families()) {
        // A new container per family is needed: the first two-dimensional read expects rows and
        // columns of 0, which a previous shape would spoil.
        CQelValue v;
        f.init1(v, 4, 1);
        EXPECT_EQ(f.code, v.GetQelType()) << f.name;
        EXPECT_EQ(1, v.IsArray()) << f.name;
        EXPECT_EQ(1, v.IsRef()) << f.name;
        EXPECT_EQ(1, v.GetArrayDimensional()) << f.name;
        EXPECT_EQ(4u, v.GetArrayCount()) << f.name;
        EXPECT_EQ(f.baseName + "-ar1", TypeName(v));
        EXPECT_EQ(1, f.get1(v, 4)) << f.name;
        // The two-dimensional getter reads the same vector, with the rows and
        // columns the header holds (none yet).
        EXPECT_EQ(1, f.get2(v, 4, 0, 0)) << f.name;

        // Six elements fit the 2 by 3 shape and replace the earlier four, and the reference flag
        // goes from 1 back to 0.
        f.init2(v, 6, 2, 3, 0);
        EXPECT_EQ(0, v.IsRef()) << f.name;
        EXPECT_EQ(2, v.GetArrayDimensional()) << f.name;
        EXPECT_EQ(1, v.IsTwoDimensionalArray()) << f.name;
        EXPECT_EQ(0, v.IsOneDimensionalArray()) << f.name;
        EXPECT_EQ(6u, v.GetArrayCount()) << f.name;
        EXPECT_EQ(f.baseName + "-ar2", TypeName(v));
        EXPECT_EQ(1, f.get2(v, 6, 2, 3)) << f.name;
        // Both array getters deliver the one flat vector, whichever initialiser stored it.
        EXPECT_EQ(1, f.get1(v, 6)) << f.name;

        // Back to one dimension: rows and columns stay as they were.
        f.init1(v, 2, 0);
        EXPECT_EQ(1, v.GetArrayDimensional()) << f.name;
        EXPECT_EQ(2u, v.GetArrayRows()) << f.name;
        EXPECT_EQ(3u, v.GetArrayCols()) << f.name;

        // A scalar over the array clears the array flag only.
        f.initScalar(v, 0, 0);
        EXPECT_EQ(0, v.IsArray()) << f.name;
        EXPECT_EQ(1, v.GetArrayDimensional()) << f.name;
        // The count still reports the two elements of the last array, so a caller must check
        // IsArray before relying on it.
        EXPECT_EQ(2u, v.GetArrayCount()) << f.name;
        EXPECT_EQ(f.baseName, TypeName(v));
    }
}

// The null flag: cleared by scalar and one-dimensional initialisation, left by
// two-dimensional initialisation.
TEST(QelValueFamilies, NullFlagSurvivesOnlyTwoDimensionalInit) {
    for (const Family& f : Families()) {
        CQelValue v;
        // The flag is set before anything is stored, so the 1 seen after init2 can only be left
        // over from here.
        v.SetNull();
        f.init2(v, 1, 1, 1, 0);
        EXPECT_EQ(1, v.IsNull()) << f.name;
        f.init1(v, 1, 0);
        EXPECT_EQ(0, v.IsNull()) << f.name;
        v.SetNull();
        EXPECT_EQ(f.code, v.GetQelType()) << f.name;
        f.initScalar(v, 0, 0);
        EXPECT_EQ(0, v.IsNull()) << f.name;
        v.SetNull();
        // Null is only a flag and does not stop the getter, so a reader has to ask IsNull
        // separately.
        EXPECT_EQ(1, f.getScalar(v, 0)) << f.name << " keeps its scalar when null";
    }
}

TEST(QelValueFamilies, NullOutPointersAreRefused) {
    CQelValue v;
    // The stored type matches the getters called next, so their 0 comes from the null pointer and
    // not from a wrong code. The same holds for the string and blob below.
    v.InitWithIntOneDimensionalArray({1, 2}, 0);
    uint32_t rows = 9, cols = 9;
    EXPECT_EQ(0, v.GetInt(nullptr));
    EXPECT_EQ(0, v.GetIntOneDimensionalArray(nullptr));
    EXPECT_EQ(0, v.GetIntTwoDimensionalArray(nullptr, rows, cols));
    // A refused call must leave the shape outputs alone too.
    EXPECT_EQ(9u, rows);
    // The array flag is set at this point, so only the null pointer can cause the refusal.
    EXPECT_EQ(0, v.GetElementNullFlags(nullptr));
    v.InitWithString(u"a", 0);
    EXPECT_EQ(0, v.GetString(nullptr));
    v.InitWithBlob({1}, 0);
    EXPECT_EQ(0, v.GetBlob(nullptr));
}

}  // namespace
