// A minimal host: load an assembly, create an instance, call a method and
// read the result, through CreateDotNetInvoker and the public headers only.
//   minimal_host PATH/TO/Sample.dll      prints "Add(2, 3) = 5"
#include <cstdio>
#include <string>

#include "dotnetinvoker/DotNetInvoker.h"
#include "dotnetinvoker/QelText.h"  // texts cross as UTF-16

using namespace DotNetFrameworkInvokerNS;
using namespace DotNetNS;

static int Fail(const char* step, int32_t code, const QelChar* error) {
    std::fprintf(stderr, "%s: %s (%d) %s\n", step, DotNetErrorCodeName(code), code, QelToUtf8(error).c_str());
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH/TO/Sample.dll\n", argv[0]);
        return 2;
    }
    IDotNetFrameworkInvoker* invoker = CreateDotNetInvoker();  // lives until the process ends
    uint64_t assembly = invoker->DotNetAssembly_Create();
    uint64_t object = invoker->DotNetObject_Create();
    const QelChar* error = nullptr;

    int32_t rc = invoker->DotNetAssembly_LoadWithNETFramework(assembly, Utf8ToQel(argv[1]).c_str(), 0);
    if (rc == DotNetSuccess) {
        CQelArgumentList noArguments;
        rc = invoker->DotNetAssembly_CreateInstance(assembly, u"Sample.Calculator", object, &noArguments);
    }
    if (rc != DotNetSuccess) {
        invoker->DotNetAssembly_GetErrorText(assembly, &error);  // instance errors land here too
        return Fail("load and create", rc, error);
    }

    CQelArgumentList args;  // owns the values added to it
    for (int32_t n : {2, 3}) {
        auto* value = new CQelValue();
        value->InitWithLong(n, 0);  // host long: System.Int32
        args.AddArgument(value);
    }
    IQelArgumentList* after = nullptr;  // both stay the library's: never released here
    IQelValue* result = nullptr;
    rc = invoker->DotNetObject_InvokeMethod(object, u"Add", &args, &after, &result);
    int32_t sum = 0;
    if (rc != DotNetSuccess || !result || !result->GetLong(&sum)) {
        invoker->DotNetObject_GetErrorText(object, &error);
        return Fail("Add", rc, error);
    }
    std::printf("Add(2, 3) = %d\n", sum);

    invoker->DotNetObject_Destroy(object);
    invoker->DotNetAssembly_Destroy(assembly);
    return 0;
}
