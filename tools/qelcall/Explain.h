// What a result code means when the library gives it without an error text.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "dotnetinvoker/DotNetInvoker.h"

namespace qelcall {

// Adds "meaning" (a sentence) to a report of a failed operation on an object
// handle whose code came without a text, and for a member that was not found
// "closest" (the class's members of that kind whose names come nearest).
// Reports of other codes, or with a text, are left as they are.
void Explain(DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker* invoker, uint64_t objectHandle,
             nlohmann::ordered_json& report);

}  // namespace qelcall
