// Calls into qelcall's helper assembly QelcallDescribe.dll through the invoker,
// as any host would: load it, bind a handle to one of its static classes,
// call a method with string arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dotnetinvoker/DotNetInvoker.h"

namespace qelcall {

// The string a static method of the helper answers, or nothing when the
// helper is missing, does not load or the call fails. The helper is loaded
// into the current domain; every handle it took is destroyed again.
std::optional<std::string> AskHelper(DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker* invoker,
                                     const char16_t* className, const char16_t* method,
                                     const std::vector<std::string>& args);

}  // namespace qelcall
