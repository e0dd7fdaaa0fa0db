// Shared by the reliability tests: one loaded target instance, calls with
// sentinel out-parameters, and readers for what comes back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "TestSupport.h"

namespace reliability {

using namespace dni_test;
using namespace DotNetFrameworkInvokerNS;
using DotNetNS::CQelArgumentList;
using DotNetNS::CQelValue;
using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

inline const char* kTargetClass = "ReliabilityFixtures.Target";

// An assembly handle with the fixture loaded and an object handle holding a
// fresh Target, destroyed at the end of the scope.
struct Loaded {
    uint64_t a = 0;
    uint64_t o = 0;
    explicit Loaded(int32_t mode = 0) {
        auto* inv = Invoker();
        a = inv->DotNetAssembly_Create();
        o = inv->DotNetObject_Create();
        EXPECT_EQ(inv->DotNetAssembly_LoadWithNETFramework(a, U(FixturePath("ReliabilityTarget.dll")).c_str(), mode),
                  DotNetSuccess)
            << AssemblyError(a);
        CQelArgumentList none;
        EXPECT_EQ(inv->DotNetAssembly_CreateInstance(a, U(kTargetClass).c_str(), o, &none), DotNetSuccess)
            << AssemblyError(a);
    }
    ~Loaded() {
        Invoker()->DotNetObject_Destroy(o);
        Invoker()->DotNetAssembly_Destroy(a);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

// What one method call gave back.
struct CallResult {
    int code = 0;
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
};

inline CallResult Call(uint64_t o, const QelString& method, IQelArgumentList* args) {
    CallResult r;
    r.code = Invoker()->DotNetObject_InvokeMethod(o, method.c_str(), args, &r.out, &r.ret);
    return r;
}

// A host text value's text, or a mark telling why there is none.
inline std::string StringOf(IQelValue* v) {
    if (!v) return "<no value>";
    if (v->IsNull()) return "<null>";
    const QelChar* text = nullptr;
    if (!v->GetString(&text)) return "<type " + std::to_string(v->GetQelType()) + ">";
    return Text(text);
}

// Describe(value) on the target: the .NET type and shape the value became.
inline std::string Describe(uint64_t o, IQelValue* value, int* code = nullptr) {
    CQelArgumentList args(0);
    args.AddArgument(value);
    CallResult r = Call(o, U("Describe"), &args);
    if (code) *code = r.code;
    return r.code == DotNetSuccess ? StringOf(r.ret) : "<code " + std::to_string(r.code) + ">";
}

// A scratch directory of this test binary, removed with everything in it
// when the binary exits, so that runs leave nothing behind.
inline std::string ScratchDir() {
    struct Scratch {
        std::string path;
        Scratch() {
            char pattern[] = "/tmp/dni-reliability-XXXXXX";
            if (const char* made = mkdtemp(pattern)) path = made;
        }
        ~Scratch() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static Scratch scratch;
    return scratch.path.empty() ? std::string("/tmp") : scratch.path;
}

// A file of the given bytes in the scratch directory.
inline std::string WriteFile(const std::string& name, const std::string& bytes) {
    std::string path = ScratchDir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

inline std::string ReadFile(const std::string& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

}  // namespace reliability
