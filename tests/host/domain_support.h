// Helpers of the isolated-domain tests: the probe fixture loaded and
// instantiated in one call, calls with a text or number answer, and the
// managed hooks that tell which proxy a handle names and where it lives.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "ManagedRunner.h"
#include "TestSupport.h"

namespace domain_test {

using namespace dni_test;
using namespace DotNetFrameworkInvokerNS;
using DotNetNS::CQelArgumentList;
using DotNetNS::CQelValue;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

constexpr int kCurrent = 0;
constexpr int kIsolated = 1;
inline const char* kProbe = "DomainFixtures.Probe";

inline std::string ProbePath() { return FixturePath("DomainProbe.dll"); }

inline std::string WorkingDirectory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// An assembly handle with the probe fixture loaded in the given mode.
inline uint64_t LoadedAssembly(int mode, const std::string& path = ProbePath()) {
    uint64_t a = Invoker()->DotNetAssembly_Create();
    EXPECT_NE(a, 0u);
    EXPECT_EQ(Invoker()->DotNetAssembly_LoadWithNETFramework(a, U(path).c_str(), mode), DotNetSuccess)
        << AssemblyError(a);
    return a;
}

// An object handle holding a new instance of cls from assembly handle a.
inline uint64_t NewInstance(uint64_t a, const char* cls = kProbe, IQelArgumentList* args = nullptr) {
    CQelArgumentList none;
    uint64_t o = Invoker()->DotNetObject_Create();
    EXPECT_NE(o, 0u);
    EXPECT_EQ(Invoker()->DotNetAssembly_CreateInstance(a, U(cls).c_str(), o, args ? args : &none), DotNetSuccess)
        << AssemblyError(a);
    return o;
}

inline CQelValue* Long(int32_t x, int32_t isRef = 0) {
    auto* v = new CQelValue();
    v->InitWithLong(x, isRef);
    return v;
}

inline CQelValue* String(const std::string& s) {
    auto* v = new CQelValue();
    v->InitWithString(U(s).c_str(), 0);
    return v;
}

// The text a method returns, or "<code N>" when the call fails.
inline std::string CallText(uint64_t o, const char* method, IQelArgumentList* args = nullptr) {
    CQelArgumentList none;
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    int rc = Invoker()->DotNetObject_InvokeMethod(o, U(method).c_str(), args ? args : &none, &out, &ret);
    if (rc != DotNetSuccess) return "<code " + std::to_string(rc) + ">";
    const QelChar* text = nullptr;
    if (!ret || !ret->GetString(&text)) return "<not a string>";
    return Text(text);
}

inline std::string CallText(uint64_t o, const char* method, const std::string& arg) {
    CQelArgumentList args;
    args.AddArgument(String(arg));
    return CallText(o, method, &args);
}

// Managed hooks (tests/managed/DomainChecks.cs).
inline intptr_t Hook(const char* method, uint64_t handle) {
    return CallManaged("ManagedTests.DomainChecks", method, {static_cast<intptr_t>(handle)});
}
inline void Remember(uint64_t h) { Hook("Remember", h); }
inline bool SameProxy(uint64_t h) { return Hook("IsSameProxy", h) == 1; }
inline bool Remote(uint64_t h) { return Hook("IsRemote", h) == 1; }
// Whether the isolated domain is alive: one of that name in the runtime.
inline bool DomainExists() {
    int found = RuntimeDomainsNamed("CustomDomain");
    EXPECT_LE(found, 1) << "more than one isolated domain";
    return found > 0;
}
inline long RegistryCount() { return static_cast<long>(CallManaged("ManagedTests.RegistryHooks", "Count")); }

}  // namespace domain_test
