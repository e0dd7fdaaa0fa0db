// Helpers shared by the host-level tests.
#pragma once

#include <string>

#include "PluginLoader.h"
#include "dotnetinvoker/DotNetInvoker.h"

namespace dni_test {

using DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker;

// The invoker of the library opened as a plug-in (PluginLoader.h).
inline IDotNetFrameworkInvoker* Invoker() { return PluginEntry()(); }

// UTF-8 to the host's UTF-16 and back (DotNetNS::Utf8ToQel, QelToUtf8); a
// null pointer gives "<null>".
QelString U(const std::string& text);
std::string Text(const QelChar* text);
std::string Text(const QelString& text);

std::string FixturePath(const std::string& file);       // a file in the build's fixtures/
std::string LibraryDir();                               // the directory of libdotnetinvoker.so
std::string MonoAssemblyPath(const std::string& file);  // e.g. "mscorlib.dll" of the runtime's 4.5 profile

// The error text of a handle as UTF-8 ("<null>" when there is none).
std::string AssemblyError(uint64_t handle);
std::string ObjectError(uint64_t handle);

// Resident memory of this process in kB.
long ResidentKb();

}  // namespace dni_test
