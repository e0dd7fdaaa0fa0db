#include "QelTypeNames.h"

namespace DotNetNS {

namespace {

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
        case QelType_Int: return u"int";
        case QelType_Long: return u"long";
        case QelType_Real: return u"real";
        case QelType_Double: return u"double";
        case QelType_Decimal: return u"decimal";
        case QelType_String: return u"string";
        case QelType_Boolean: return u"boolean";
        case QelType_UInt: return u"uint";
        case QelType_ULong: return u"ulong";
        case QelType_Blob: return u"blob";
        // date and time have no names of their own.
        case QelType_Date:
        case QelType_Time:
        case QelType_DateTime: return u"datetime";
        case QelType_Char: return u"char";
        case QelType_LongPtr: return u"longptr";
        case QelType_LongLong: return u"longlong";
        case QelType_Byte: return u"byte";
        case QelType_SQLCA: return u"sqlca";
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
    pBuffer[n] = 0;
    return n;
}

}  // namespace DotNetNS
