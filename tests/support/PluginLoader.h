// The library as a host runtime reaches it: opened with dlopen as a plug-in and
// entered through CreateDotNetInvoker taken with dlsym. Test binaries do not
// link it, so symbol scoping faults that only a plug-in sees show up here.
#pragma once

#include "dotnetinvoker/IDotNetFrameworkInvoker.h"

namespace dni_test {

using CreateDotNetInvokerFunction = DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker* (*)();

// The library is opened with RTLD_NOW | RTLD_LOCAL, as a host opens a
// plug-in, unless this asks for RTLD_NOW | RTLD_GLOBAL before it is first
// opened. Returns whether it is opened globally: false when it was opened
// locally already.
bool OpenPluginGlobally();
bool PluginOpenedGlobally();

// DNI_LIB_DIR/libdotnetinvoker.so's CreateDotNetInvoker, opened and resolved
// once per process. A library that cannot be opened ends the process with
// status 2 and dlerror's text: no test can run without it.
CreateDotNetInvokerFunction PluginEntry();

}  // namespace dni_test
