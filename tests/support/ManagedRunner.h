// Runs managed test code inside the library's own runtime: test-only, through
// the runtime's embedding interface, which hosts never need.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace dni_test {

// Calls a public static method of fixtures/ManagedTests.dll taking IntPtr or
// long arguments and returning IntPtr, long, int or void (0). typeName is the
// full name ("Ns.Class"). Fails the current test when the method is missing or
// throws.
intptr_t CallManaged(const char* typeName, const char* method, std::initializer_list<intptr_t> args = {});

// How many of the runtime's domains have this friendly name, as the runtime
// lists them: the library's own record of its domains plays no part.
int RuntimeDomainsNamed(const char* friendlyName);

// Calls a public static `string M()` that returns "" when its checks pass and
// a description of the failures otherwise (or the exception it raised).
std::string RunManagedCheck(const char* typeName, const char* method);

}  // namespace dni_test
