// One tag type per host family, made from the host type table: each names the
// family's getters and initialisers, so that code written once for a family
// shape serves every family of that shape.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "dotnetinvoker/QelValue.h"
#include "value/HostTypeTable.h"

namespace dni {

using DotNetNS::IQelValue;

// Each tag is an empty struct of static functions, so passing one by value, as WithNumeric does,
// carries only its type. The Get and Init members go through IQelValue and so also serve a host's
// own class. Move1 and Move2 need a CQelValue and pass the vector on as an rvalue: establish the
// value's class first, and count the vector's contents as given up.
#define DNI_DEFINE_NUMERIC_TAG(Name, typeName, T)                                                                      \
    struct Fam##Name {                                                                                                 \
        using Elem = T;                                                                                                \
        static int32_t Get(IQelValue* v, T* out) { return v->Get##Name(out); }                                         \
        static void Init(IQelValue* v, T x) { v->InitWith##Name(x, 0); }                                               \
        static int32_t Get1(IQelValue* v, const std::vector<T>** pp) { return v->Get##Name##OneDimensionalArray(pp); } \
        static int32_t Get2(IQelValue* v, const std::vector<T>** pp, uint32_t& r, uint32_t& c) {                       \
            return v->Get##Name##TwoDimensionalArray(pp, r, c);                                                        \
        }                                                                                                              \
        static void Init1(IQelValue* v, const std::vector<T>& x) { v->InitWith##Name##OneDimensionalArray(x, 0); }     \
        static void Init2(IQelValue* v, const std::vector<T>& x, uint32_t r, uint32_t c) {                             \
            v->InitWith##Name##TwoDimensionalArray(x, r, c, 0);                                                        \
        }                                                                                                              \
        static void Move1(DotNetNS::CQelValue* v, std::vector<T>&& x) {                                                \
            v->InitWith##Name##OneDimensionalArray(std::move(x), 0);                                                   \
        }                                                                                                              \
        static void Move2(DotNetNS::CQelValue* v, std::vector<T>&& x, uint32_t r, uint32_t c) {                        \
            v->InitWith##Name##TwoDimensionalArray(std::move(x), r, c, 0);                                             \
        }                                                                                                              \
    };
// A row added to the table gets its tag here and its case in WithNumeric from the same list, so
// the two stay in step. The row compiles only if IQelValue and CQelValue have the methods whose
// names the macro pastes together.
DNI_NUMERIC_HOST_TYPES(DNI_DEFINE_NUMERIC_TAG)
#undef DNI_DEFINE_NUMERIC_TAG

#define DNI_DEFINE_TEXT_TAG(Name, typeName)                                                              \
    struct Fam##Name {                                                                                   \
        static int32_t Get(IQelValue* v, const QelChar** out) { return v->Get##Name(out); }              \
        static void Init(IQelValue* v, const QelChar* x) { v->InitWith##Name(x, 0); }                    \
        static int32_t Get1(IQelValue* v, const std::vector<QelString>** pp) {                           \
            return v->Get##Name##OneDimensionalArray(pp);                                                \
        }                                                                                                \
        static int32_t Get2(IQelValue* v, const std::vector<QelString>** pp, uint32_t& r, uint32_t& c) { \
            return v->Get##Name##TwoDimensionalArray(pp, r, c);                                          \
        }                                                                                                \
        static void Init1(IQelValue* v, const std::vector<QelString>& x) {                               \
            v->InitWith##Name##OneDimensionalArray(x, 0);                                                \
        }                                                                                                \
        static void Init2(IQelValue* v, const std::vector<QelString>& x, uint32_t r, uint32_t c) {       \
            v->InitWith##Name##TwoDimensionalArray(x, r, c, 0);                                          \
        }                                                                                                \
    };
DNI_TEXT_HOST_TYPES(DNI_DEFINE_TEXT_TAG)
#undef DNI_DEFINE_TEXT_TAG

struct FamBlob {
    // Only array members here: a single blob comes as a byte vector through GetBlob, which
    // ReadScalarOfType calls directly. Neither type table can hold a Blob row, as that would
    // define FamBlob twice.
    static int32_t Get1(IQelValue* v, const std::vector<std::vector<uint8_t>>** pp) {
        return v->GetBlobOneDimensionalArray(pp);
    }
    // The vector type is the same as for one dimension, so the shape travels only in r and c.
    static int32_t Get2(IQelValue* v, const std::vector<std::vector<uint8_t>>** pp, uint32_t& r, uint32_t& c) {
        return v->GetBlobTwoDimensionalArray(pp, r, c);
    }
    static void Init1(IQelValue* v, const std::vector<std::vector<uint8_t>>& x) {
        v->InitWithBlobOneDimensionalArray(x, 0);
    }
    static void Init2(IQelValue* v, const std::vector<std::vector<uint8_t>>& x, uint32_t r, uint32_t c) {
        v->InitWithBlobTwoDimensionalArray(x, r, c, 0);
    }
};

// Runs fn(Fam{}) for a numeric family's code; false for any other code.
// Always inlined: it runs once per host value read, and link-time
// optimisation otherwise chose a call of its own for the argument reader
// (docs/performance.md has what that cost).
template <typename Fn>
[[gnu::always_inline]] inline bool WithNumeric(int32_t type, Fn&& fn) {
    // The body of fn is compiled once per row, so it must be valid for every Elem. Its own result
    // is dropped; callers bring results out through captures, as ReadScalarOfType does with
    // slot->ok. True means that the type code matched, even if the getter then refused.
    switch (type) {
#define DNI_CASE(Name, typeName, T) \
    case DotNetNS::QelType_##Name: fn(Fam##Name{}); return true;
        // Two rows with the same code would be duplicate cases and fail to compile, so fn runs at
        // most once.
        DNI_NUMERIC_HOST_TYPES(DNI_CASE)
#undef DNI_CASE
        default: return false;
    }
}

// Runs fn(Fam{}) for a text family's code; false for any other code.
template <typename Fn>
bool WithText(int32_t type, Fn&& fn) {
    // The false answer lets callers chain the families: ReadScalarOfType tries WithNumeric, then
    // this, then blob and SQLCA.
    switch (type) {
// Defined afresh because text rows have no element type. A row named String would become the case
// QelType_String, calling fn(FamString{}).
#define DNI_CASE(Name, typeName) \
    case DotNetNS::QelType_##Name: fn(Fam##Name{}); return true;
        DNI_TEXT_HOST_TYPES(DNI_CASE)
#undef DNI_CASE
        default: return false;
    }
}

// Reads a family's elements vector with the one- or two-dimensional getter.
template <typename Fam, typename Vec>
int32_t GetVector(IQelValue* v, bool twoDim, const Vec** pv, uint32_t* rows, uint32_t* cols) {
    // Rows and cols are not written on this path, so a caller that reads them afterwards must have
    // set them beforehand.
    if (!twoDim) return Fam::Get1(v, pv);
    // The getter takes references, while rows and cols may be null, hence the locals. They also
    // keep whatever a refusing getter wrote away from the caller.
    uint32_t r = 0, c = 0;
    int32_t ok = Fam::Get2(v, pv, r, c);
    // With r = 2 and c = 3, an answer of 1 stores 2 and 3; an answer of 0 leaves both targets as
    // they were.
    if (ok) {
        if (rows) *rows = r;
        if (cols) *cols = c;
    }
    // A nonzero answer does not promise a vector: HandOutElements and HandOutVector still check
    // the pointer for null.
    return ok;
}

// Fam must be named by the caller, while Vec is deduced from x and has to be the family's vector
// type. The shape is handed on as given for two dimensions and ignored for one.
template <typename Fam, typename Vec>
void InitVector(IQelValue* v, bool twoDim, const Vec& x, uint32_t rows, uint32_t cols) {
    if (twoDim)
        Fam::Init2(v, x, rows, cols);
    else
        Fam::Init1(v, x);
}

}  // namespace dni
