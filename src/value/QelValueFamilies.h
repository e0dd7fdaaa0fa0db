// The seventeen typed families of the host value container, in slot order.
// Each row generates the six operations of one family.
#pragma once

#include <cstdint>
#include <vector>

#include "dotnetinvoker/QelTypes.h"

namespace DotNetNS {

using QelBlob = std::vector<uint8_t>;

}  // namespace DotNetNS

// X(Family, type code, scalar parameter, scalar out-parameter, element type,
//   scalar field, elements field). Text and blob scalars and every elements
// vector live in the storage a container makes on first use.
#define DNI_QEL_VALUE_FAMILIES(X)                                                                   \
    X(Int, QelType_Int, int16_t, int16_t*, int16_t, m_nInt, m_vctInt)                               \
    X(UInt, QelType_UInt, uint16_t, uint16_t*, uint16_t, m_unUInt, m_vctUInt)                       \
    X(Long, QelType_Long, int32_t, int32_t*, int32_t, m_nLong, m_vctLong)                           \
    X(ULong, QelType_ULong, uint32_t, uint32_t*, uint32_t, m_unULong, m_vctULong)                   \
    X(LongLong, QelType_LongLong, int64_t, int64_t*, int64_t, m_nLongLong, m_vctLongLong)           \
    X(LongPtr, QelType_LongPtr, int32_t, int32_t*, int32_t, m_lLongPtr, m_vctLongPtr)               \
    X(Byte, QelType_Byte, uint8_t, uint8_t*, uint8_t, m_bByte, m_vctByte)                           \
    X(Boolean, QelType_Boolean, int32_t, int32_t*, int32_t, m_bBoolean, m_vctBoolean)               \
    X(Char, QelType_Char, QelChar, QelChar*, QelChar, m_cChar, m_vctChar)                           \
    X(String, QelType_String, const QelChar*, const QelChar**, QelString, Store().m_strString, m_vctString) \
    X(Real, QelType_Real, float, float*, float, m_fReal, m_vctReal)                                 \
    X(Double, QelType_Double, double, double*, double, m_dDouble, m_vctDouble)                      \
    X(Decimal, QelType_Decimal, const QelChar*, const QelChar**, QelString, Store().m_strDecimal,           \
      m_vctDecimal)                                                                                 \
    X(Date, QelType_Date, const QelChar*, const QelChar**, QelString, Store().m_strDate, m_vctDate)         \
    X(Time, QelType_Time, const QelChar*, const QelChar**, QelString, Store().m_strTime, m_vctTime)         \
    X(DateTime, QelType_DateTime, const QelChar*, const QelChar**, QelString, Store().m_strDateTime,        \
      m_vctDateTime)                                                                                \
    X(Blob, QelType_Blob, const QelBlob&, const QelBlob**, QelBlob, Store().m_vctBlob, m_vctBlobArray)
