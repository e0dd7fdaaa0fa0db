// Where qelcall finds the assemblies it loads: its describe helper, and the
// file an assembly argument names.
#pragma once

#include <string>
#include <vector>

#include "dotnetinvoker/DotNetInvoker.h"

namespace qelcall {

// The places the describe helper QelcallDescribe.dll may lie: next to qelcall,
// then next to the library.
std::vector<std::string> HelperCandidates();

// The path the library is given for an assembly as the user wrote it. A bare
// file name that is no file here, but one of the runtime's own framework
// assemblies (mscorlib.dll, System.dll, or the same without .dll), names the
// runtime's copy; anything else is made absolute, so that it reads the same
// in either domain and in the report.
std::string AssemblyPath(DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker* invoker, const std::string& written);

}  // namespace qelcall
