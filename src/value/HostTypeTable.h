// The host types, once for all native code: every list of host types is made
// from these rows. A row's stem is that of the type's code
// (DotNetNS::QelType_<stem>) and of its IQelValue operations (Get<stem>,
// InitWith<stem>, Get<stem>OneDimensionalArray, ...).
#pragma once

#include <cstdint>

#include "dotnetinvoker/QelTypes.h"

// Every host type, in the value container's slot order. The macro a row calls
// is its family's shape, and C is passed through to it untouched:
//   NUMBER_ROW(C, stem, type name, host element, element kind, .NET element):
//     a scalar that is a number, a boolean or a code unit, held by value; its
//     arrays cross in bulk as elements of that kind, the .NET side holding the
//     .NET element (a Boolean is read and written as a byte, as the runtime
//     stores it);
//   TEXT_ROW(C, stem, type name): a zero-terminated text, arrays of QelStrings;
//   BLOB_ROW(C, stem, type name): a byte vector, arrays of byte vectors;
//   SQLCA_ROW(C, stem, type name): one VARIANT, no arrays.
// The type name is what GetQelTypeString reports; date and time have no names
// of their own. The managed side's twin is src/managed_value/HostTypeTable.cs.
#define DNI_HOST_TYPE_ROWS(C, NUMBER_ROW, TEXT_ROW, BLOB_ROW, SQLCA_ROW) \
    NUMBER_ROW(C, Int, u"int", int16_t, Int16, int16_t)                  \
    NUMBER_ROW(C, UInt, u"uint", uint16_t, UInt16, uint16_t)             \
    NUMBER_ROW(C, Long, u"long", int32_t, Int32, int32_t)                \
    NUMBER_ROW(C, ULong, u"ulong", uint32_t, UInt32, uint32_t)           \
    NUMBER_ROW(C, LongLong, u"longlong", int64_t, Int64, int64_t)        \
    NUMBER_ROW(C, LongPtr, u"longptr", int32_t, LongPtr, int32_t)        \
    NUMBER_ROW(C, Byte, u"byte", uint8_t, Byte, uint8_t)                 \
    NUMBER_ROW(C, Boolean, u"boolean", int32_t, Boolean, uint8_t)        \
    NUMBER_ROW(C, Char, u"char", QelChar, Char, QelChar)                 \
    TEXT_ROW(C, String, u"string")                                       \
    NUMBER_ROW(C, Real, u"real", float, Single, float)                   \
    NUMBER_ROW(C, Double, u"double", double, Double, double)             \
    TEXT_ROW(C, Decimal, u"decimal")                                     \
    TEXT_ROW(C, Date, u"datetime")                                       \
    TEXT_ROW(C, Time, u"datetime")                                       \
    TEXT_ROW(C, DateTime, u"datetime")                                   \
    BLOB_ROW(C, Blob, u"blob")                                           \
    SQLCA_ROW(C, SQLCA, u"sqlca")

// The shapes' codes, as the managed table's HostShape names them.
#define DNI_HOST_SHAPES(X) X(Number, 1) X(Text, 2) X(Blob, 3) X(Sqlca, 4)

#define DNI_SKIP_HOST_TYPE(...)
#define DNI_PASS_NUMBER_ROW(X, stem, name, element, kind, dotnetElement) X(stem, name, element)
#define DNI_PASS_NAMED_ROW(X, stem, name) X(stem, name)
#define DNI_PASS_ELEMENT_KIND(X, stem, name, element, kind, dotnetElement) X(kind, stem, dotnetElement)

// Selections of the rows: X(stem, type name, host element) for the numeric
// families, X(stem, type name) for the others, in table order.
#define DNI_NUMERIC_HOST_TYPES(X) \
    DNI_HOST_TYPE_ROWS(X, DNI_PASS_NUMBER_ROW, DNI_SKIP_HOST_TYPE, DNI_SKIP_HOST_TYPE, DNI_SKIP_HOST_TYPE)
#define DNI_TEXT_HOST_TYPES(X) \
    DNI_HOST_TYPE_ROWS(X, DNI_SKIP_HOST_TYPE, DNI_PASS_NAMED_ROW, DNI_SKIP_HOST_TYPE, DNI_SKIP_HOST_TYPE)
#define DNI_OTHER_HOST_TYPES(X) \
    DNI_HOST_TYPE_ROWS(X, DNI_SKIP_HOST_TYPE, DNI_SKIP_HOST_TYPE, DNI_PASS_NAMED_ROW, DNI_PASS_NAMED_ROW)

// Element kinds of the bulk conversions between host vectors and .NET arrays
// that go both ways, one per numeric family: X(kind, family stem, .NET
// element). A kind's value is its family's type code.
#define DNI_ELEMENT_KINDS(X) \
    DNI_HOST_TYPE_ROWS(X, DNI_PASS_ELEMENT_KIND, DNI_SKIP_HOST_TYPE, DNI_SKIP_HOST_TYPE, DNI_SKIP_HOST_TYPE)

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
