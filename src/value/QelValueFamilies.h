// The seventeen typed families of the host value container, in slot order,
// made from the host type table (the sqlca, one VARIANT, is written out).
// Each row generates the six operations of one family.
#pragma once

#include <cstdint>
#include <vector>

#include "HostTypeTable.h"
#include "dotnetinvoker/QelTypes.h"

namespace DotNetNS {

using QelBlob = std::vector<uint8_t>;

}  // namespace DotNetNS

// X(Family, type code, scalar parameter, scalar out-parameter, element type,
//   scalar field, elements field). Text and blob scalars and every elements
// vector live in the storage a container makes on first use.
#define DNI_QEL_VALUE_NUMBER(X, stem, name, E, kind, dotnetElement) \
    X(stem, QelType_##stem, E, E*, E, m_scalar##stem, m_vct##stem)
#define DNI_QEL_VALUE_TEXT(X, stem, name) \
    X(stem, QelType_##stem, const QelChar*, const QelChar**, QelString, Store().m_str##stem, m_vct##stem)
#define DNI_QEL_VALUE_BLOB(X, stem, name) \
    X(stem, QelType_##stem, const QelBlob&, const QelBlob**, QelBlob, Store().m_vct##stem, m_vct##stem##Array)
#define DNI_QEL_VALUE_FAMILIES(X) \
    DNI_HOST_TYPE_ROWS(X, DNI_QEL_VALUE_NUMBER, DNI_QEL_VALUE_TEXT, DNI_QEL_VALUE_BLOB, DNI_SKIP_HOST_TYPE)
