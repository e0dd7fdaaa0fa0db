// A short demonstration: the invoker, a few handles and the codes it answers.
#include <cstdio>
#include <string>

#include "dotnetinvoker/DotNetInvoker.h"

using namespace DotNetFrameworkInvokerNS;

// Widens each byte to one UTF-16 unit without decoding UTF-8, so the text must be ASCII. The cast
// to unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
static QelString U(const char* s) {
    QelString out;
    while (*s) out.push_back(static_cast<unsigned char>(*s++));
    return out;
}

// Null gives an empty string. Each unit from 0x80 up becomes one '?', so a surrogate pair prints
// as two.
static std::string Narrow(const QelChar* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

int main(int argc, char** argv) {
    IDotNetFrameworkInvoker* inv = CreateDotNetInvoker();
    uint64_t assembly = inv->DotNetAssembly_Create();
    uint64_t object = inv->DotNetObject_Create();
    std::printf("assembly handle %llu, object handle %llu\n", (unsigned long long)assembly, (unsigned long long)object);

    const char* path = argc > 1 ? argv[1] : "/no/such/assembly.dll";
    int32_t rc = inv->DotNetAssembly_LoadWithNETFramework(assembly, U(path).c_str(), 0);
    const QelChar* error = nullptr;
    // Asked after a successful load too; error then decides whether the " - " separator is
    // printed.
    inv->DotNetAssembly_GetErrorText(assembly, &error);
    std::printf("load %s: %d (%s)%s%s\n", path, rc, DotNetErrorCodeName(rc), error ? " - " : "",
                Narrow(error).c_str());

    DotNetNS::CQelArgumentList args;
    DotNetNS::IQelArgumentList* out = nullptr;
    DotNetNS::IQelValue* ret = nullptr;
    // CreateInstance was never called for this handle, so there is no object to run ToString on.
    rc = inv->DotNetObject_InvokeMethod(object, U("ToString").c_str(), &args, &out, &ret);
    std::printf("call on an object handle without instance: %d (%s)\n", rc, DotNetErrorCodeName(rc));
    rc = inv->DotNetObject_InvokeMethod(0, U("ToString").c_str(), &args, &out, &ret);
    std::printf("call on handle 0: %d (%s)\n", rc, DotNetErrorCodeName(rc));

    inv->DotNetObject_Destroy(object);
    inv->DotNetAssembly_Destroy(assembly);
    return 0;
}
