// The header-only VARIANT layer that carries sqlca values.
#include <gtest/gtest.h>

#include "NativeTestHelpers.h"

using namespace dni_native_test;

namespace {

TEST(Variant, InitEmptiesEverything) {
    VARIANT v;
    std::memset(&v, 0xCD, sizeof v);
    VariantInit(&v);
    EXPECT_EQ(VT_EMPTY, v.vt);
    EXPECT_EQ(0, v.llVal);
    VariantInit(nullptr);  // tolerated
}

TEST(Variant, BstrCopyIsIndependent) {
    VARIANT src = BstrVariant("abc");
    VARIANT dst;
    VariantInit(&dst);
    ASSERT_EQ(S_OK, VariantCopy(&dst, &src));
    ASSERT_EQ(VT_BSTR, dst.vt);
    EXPECT_NE(src.bstrVal, dst.bstrVal);
    EXPECT_EQ(QelString(u"abc"), QelString(dst.bstrVal));
    EXPECT_EQ(3u, dotnetinvoker_variant_detail::BstrUnits(dst.bstrVal));
    // Clearing the source leaves the copy readable (the sanitizer would see a
    // use after free otherwise).
    ASSERT_EQ(S_OK, VariantClear(&src));
    EXPECT_EQ(VT_EMPTY, src.vt);
    EXPECT_EQ(QelString(u"abc"), QelString(dst.bstrVal));
    EXPECT_EQ(S_OK, VariantClear(&dst));

    // The length prefix, not the terminator, decides what is copied.
    const QelChar embedded[] = {u'a', 0, u'b'};
    VARIANT e;
    VariantInit(&e);
    e.vt = VT_BSTR;
    e.bstrVal = dotnetinvoker_variant_detail::AllocBstr(embedded, 3);
    VARIANT f;
    VariantInit(&f);
    ASSERT_EQ(S_OK, VariantCopy(&f, &e));
    EXPECT_EQ(QelString(embedded, 3), QelString(f.bstrVal, dotnetinvoker_variant_detail::BstrUnits(f.bstrVal)));
    VariantClear(&e);
    VariantClear(&f);

    // A null BSTR copies as null.
    VARIANT n;
    VariantInit(&n);
    n.vt = VT_BSTR;
    VARIANT m = BstrVariant("to be replaced");
    ASSERT_EQ(S_OK, VariantCopy(&m, &n));
    EXPECT_EQ(VT_BSTR, m.vt);
    EXPECT_EQ(nullptr, m.bstrVal);
    EXPECT_EQ(S_OK, VariantClear(&m));
}

TEST(Variant, ComObjectGainsAndLosesReferences) {
    for (VARTYPE vt : {VT_UNKNOWN, VT_DISPATCH}) {
        FakeUnknown com;
        VARIANT src = UnknownVariant(com, vt);
        VARIANT dst = BstrVariant("old contents are released");
        ASSERT_EQ(S_OK, VariantCopy(&dst, &src));
        EXPECT_EQ(1, com.addRefs);
        EXPECT_EQ(0, com.releases);
        EXPECT_EQ(com.Unknown(), dst.punkVal);
        EXPECT_EQ(S_OK, VariantClear(&dst));
        EXPECT_EQ(1, com.releases);
        // By reference the variant owns nothing.
        VARIANT byref = UnknownVariant(com, static_cast<VARTYPE>(vt | VT_BYREF));
        VARIANT copy;
        VariantInit(&copy);
        ASSERT_EQ(S_OK, VariantCopy(&copy, &byref));
        EXPECT_EQ(S_OK, VariantClear(&copy));
        EXPECT_EQ(1, com.addRefs);
        EXPECT_EQ(1, com.releases);
    }
}

TEST(Variant, CopyOntoItselfChangesNothing) {
    FakeUnknown com;
    VARIANT v = UnknownVariant(com);
    EXPECT_EQ(S_OK, VariantCopy(&v, &v));
    EXPECT_EQ(0, com.addRefs);
    EXPECT_EQ(0, com.releases);
    EXPECT_EQ(com.Unknown(), v.punkVal);

    VARIANT s = BstrVariant("same");
    BSTR before = s.bstrVal;
    EXPECT_EQ(S_OK, VariantCopy(&s, &s));
    EXPECT_EQ(before, s.bstrVal);
    EXPECT_EQ(QelString(u"same"), QelString(s.bstrVal));
    VariantClear(&s);
}

TEST(Variant, ArraysAndNullArgumentsAreRefused) {
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_BSTR;
    array.byref = &array;  // must not be touched
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantClear(&array));
    EXPECT_EQ(VT_ARRAY | VT_BSTR, array.vt);
    EXPECT_EQ(&array, array.byref);

    // Copying an array is refused and leaves the destination as it was.
    FakeUnknown com;
    VARIANT dst = UnknownVariant(com);
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantCopy(&dst, &array));
    EXPECT_EQ(VT_UNKNOWN, dst.vt);
    EXPECT_EQ(0, com.releases);
    // Nor can an array destination be overwritten: the copy taken is dropped.
    FakeUnknown other;
    VARIANT src = UnknownVariant(other);
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantCopy(&array, &src));
    EXPECT_EQ(other.addRefs, other.releases);

    // By reference an array is only a pointer and may be cleared.
    VARIANT byref;
    VariantInit(&byref);
    byref.vt = VT_ARRAY | VT_BYREF | VT_I4;
    EXPECT_EQ(S_OK, VariantClear(&byref));
    EXPECT_EQ(VT_EMPTY, byref.vt);

    EXPECT_EQ(E_INVALIDARG, VariantClear(nullptr));
    EXPECT_EQ(E_INVALIDARG, VariantCopy(nullptr, &src));
    EXPECT_EQ(E_INVALIDARG, VariantCopy(&dst, nullptr));
}

TEST(Variant, PlainValuesCopyBitForBit) {
    VARIANT src;
    VariantInit(&src);
    src.vt = VT_R8;
    src.dblVal = -1.5;
    VARIANT dst;
    VariantInit(&dst);
    ASSERT_EQ(S_OK, VariantCopy(&dst, &src));
    EXPECT_EQ(0, std::memcmp(&src, &dst, sizeof(VARIANT)));
}

}  // namespace
