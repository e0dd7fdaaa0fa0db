// The host types, once for all native code: every list of host types is made
// from these rows. A row's first column is the stem of the type's code
// (DotNetNS::QelType_<stem>) and of its IQelValue operations (Get<stem>,
// InitWith<stem>, Get<stem>OneDimensionalArray, ...).
#pragma once

#include <cstdint>

#include "dotnetinvoker/QelTypes.h"

// Families whose scalar is a number, a boolean or a code unit, held by value:
// X(stem, native type name, host element).
#define DNI_NUMERIC_HOST_TYPES(X)      \
    X(Int, u"int", int16_t)            \
    X(UInt, u"uint", uint16_t)         \
    X(Long, u"long", int32_t)          \
    X(ULong, u"ulong", uint32_t)       \
    X(LongLong, u"longlong", int64_t)  \
    X(LongPtr, u"longptr", int32_t)    \
    X(Byte, u"byte", uint8_t)          \
    X(Boolean, u"boolean", int32_t)    \
    X(Char, u"char", QelChar)          \
    X(Real, u"real", float)            \
    X(Double, u"double", double)

// Families whose scalar is a zero-terminated text and whose arrays hold
// QelStrings: X(stem, native type name). date and time have no names of
// their own.
#define DNI_TEXT_HOST_TYPES(X)     \
    X(String, u"string")           \
    X(Decimal, u"decimal")         \
    X(Date, u"datetime")           \
    X(Time, u"datetime")           \
    X(DateTime, u"datetime")

// The two families of their own shape: X(stem, native type name). A blob is
// a byte vector, with arrays of byte vectors; an sqlca is one VARIANT and has
// no arrays.
#define DNI_OTHER_HOST_TYPES(X) \
    X(Blob, u"blob")            \
    X(SQLCA, u"sqlca")

// Element kinds of the bulk conversions between host vectors and .NET arrays
// that go both ways: X(kind, family stem, .NET element). A kind's value is
// its family's type code. A .NET Boolean element is read and written as a
// byte, as the runtime stores it.
#define DNI_ELEMENT_KINDS(X)          \
    X(Int16, Int, int16_t)            \
    X(UInt16, UInt, uint16_t)         \
    X(Int32, Long, int32_t)           \
    X(UInt32, ULong, uint32_t)        \
    X(Int64, LongLong, int64_t)       \
    X(LongPtr, LongPtr, int32_t)      \
    X(Byte, Byte, uint8_t)            \
    X(Boolean, Boolean, uint8_t)      \
    X(Char, Char, QelChar)            \
    X(Single, Real, float)            \
    X(Double, Double, double)

// UInt64 elements go toward the host only, into the longlong family with
// values above INT64_MAX clamped; its kind has a value of its own.
#define DNI_TO_HOST_ONLY_ELEMENT_KINDS(X) X(UInt64, LongLong, uint64_t)

namespace dni {

// The kind value of UInt64 elements: no host type code has it.
constexpr int32_t kUInt64ElementKind = 120;

enum class ElementKind : int32_t {
#define DNI_KIND_VALUE(kind, stem, E) kind = DotNetNS::QelType_##stem,
    DNI_ELEMENT_KINDS(DNI_KIND_VALUE)
#undef DNI_KIND_VALUE
    UInt64 = kUInt64ElementKind,
};

// Or-ed into an element kind: the .NET side is Nullable<E>, not E.
constexpr int32_t kNullableElements = 0x100;

}  // namespace dni
