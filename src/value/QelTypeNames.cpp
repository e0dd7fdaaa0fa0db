#include "QelTypeNames.h"

#include "HostTypeTable.h"

namespace DotNetNS {

namespace {

// Being constexpr, it lets the asserts below check the buffer size at compile time: 8 + 4 + 1 = 13
// units.
constexpr int Length(const QelChar* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

constexpr QelChar kNone[] = u"none";
constexpr QelChar kSuffixOne[] = u"-ar1";
constexpr QelChar kSuffixTwo[] = u"-ar2";
// The two longest base names; the caller's buffer is sized for them.
static_assert(Length(u"datetime") + Length(kSuffixTwo) + 1 == QelTypeStringCapacity, "");
static_assert(Length(u"longlong") + Length(kSuffixTwo) + 1 == QelTypeStringCapacity, "");

}  // namespace

const QelChar* QelTypeBaseName(int32_t nType) {
    switch (nType) {
// clang-format 14 runs a one-line case in a macro into the next directive.
// clang-format off
#define DNI_NAME_OF_NUMERIC(stem, name, element) \
    case QelType_##stem: return name;
#define DNI_NAME_OF(stem, name) \
    case QelType_##stem: return name;
        // clang-format on
        DNI_NUMERIC_HOST_TYPES(DNI_NAME_OF_NUMERIC)
        DNI_TEXT_HOST_TYPES(DNI_NAME_OF)
        DNI_OTHER_HOST_TYPES(DNI_NAME_OF)
#undef DNI_NAME_OF
#undef DNI_NAME_OF_NUMERIC
        default: return nullptr;
    }
}

int QelTypeStringWrite(QelChar* pBuffer, int32_t nType, int32_t bIsArray, int32_t nDimensional) {
    const QelChar* base = QelTypeBaseName(nType);
    const QelChar* suffix = nullptr;
    if (!base)
        base = kNone;
    else if (bIsArray)
        suffix = nDimensional == ArrayDimensional_One ? kSuffixOne : kSuffixTwo;

    int n = 0;
    for (const QelChar* p = base; *p; ++p) pBuffer[n++] = *p;
    if (suffix)
        for (const QelChar* p = suffix; *p; ++p) pBuffer[n++] = *p;
    // The terminator is not counted: a one-dimensional string array writes "string-ar1" and
    // returns 10.
    pBuffer[n] = 0;
    return n;
}

}  // namespace DotNetNS
