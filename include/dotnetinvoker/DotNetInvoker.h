// Everything a host needs: the invoker, the host value interfaces, and the
// value container and argument list classes a host may use for its own values
// (link libqelvalue for those).
#pragma once

#include "IDotNetFrameworkInvoker.h"
#include "IQelArgumentList.h"
#include "IQelValue.h"
#include "QelTypes.h"
#include "QelValue.h"
#include "Variant.h"
