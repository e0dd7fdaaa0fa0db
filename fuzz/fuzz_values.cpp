// Host values of any shape and content through the paths that read them: a
// method that takes and returns any object, a by-reference swap, a property
// of type object, an element of an int[] property and a constructor. Every
// answer must be a result code, every failure must leave an error text, and
// everything handed back must be readable to its last byte.
#include "FuzzSupport.h"

using namespace dni_fuzz;

namespace {

// Both are set once in LLVMFuzzerInitialize and shared by every input that follows. Each input
// makes and destroys its own object handles, so the loaded assembly is the only .NET state these
// two carry from one input to the next.
IDotNetFrameworkInvoker* g_inv = nullptr;
uint64_t g_asm = 0;

// Copies the text out at once and gives an empty string for a null pointer, which is how an absent
// text arrives. Code units from 128 up become '?', so the result serves for printing and for
// testing emptiness, not for comparing content.
std::string ErrorOf(uint64_t o) {
    const QelChar* t = nullptr;
    g_inv->DotNetObject_GetErrorText(o, &t);
    std::string out;
    for (; t && *t; ++t) out.push_back(*t < 128 ? static_cast<char>(*t) : '?');
    return out;
}

// A failure caught from an exception leaves a text; the codes a member
// object answers by itself leave none.
void CheckFailureText(uint64_t o, int code) {
    if (code == DotNetInvokeFailed || code == DotNetDivideByZero || code == DotNetNullReference ||
        code == DotNetIndexOutOfRange)
        DNI_FUZZ_CHECK(!ErrorOf(o).empty(), "code %d without an error text", code);
    if (code != DotNetSuccess && std::getenv("DNI_FUZZ_TRACE"))
        std::fprintf(stderr, "code %d: %s\n", code, ErrorOf(o).c_str());
    if (code == DotNetSuccess) DNI_FUZZ_CHECK(ErrorOf(o).empty(), "success with error text %s", ErrorOf(o).c_str());
}

// A one-dimensional long array comes back with the same elements, and a null
// flag exactly where the host's flags (which may be short) said null.
void CheckLongArrayEcho(IQelValue* in, IQelValue* out) {
    const std::vector<int32_t>* elements = nullptr;
    const std::vector<int32_t>* flags = nullptr;
    // An input that refuses either getter offers nothing to compare against, so the check ends
    // here without a verdict.
    if (!in->GetLongOneDimensionalArray(&elements) || !in->GetElementNullFlags(&flags)) return;
    const std::vector<int32_t>* back = nullptr;
    const std::vector<int32_t>* backFlags = nullptr;
    DNI_FUZZ_CHECK(out->GetLongOneDimensionalArray(&back) && out->GetElementNullFlags(&backFlags),
                   "a long array came back as type %d", out->GetQelType());
    DNI_FUZZ_CHECK(back->size() == elements->size() && backFlags->size() == elements->size(),
                   "%zu elements came back as %zu with %zu flags", elements->size(), back->size(), backFlags->size());
    for (size_t k = 0; k < elements->size(); ++k) {
        // Flags past the end of a short list count as not null: elements {5, 6, 7} with flags {1}
        // must come back with flags {1, 0, 0}. Any nonzero input flag must come back as exactly 1.
        bool isNull = k < flags->size() && (*flags)[k] != 0;
        DNI_FUZZ_CHECK((*backFlags)[k] == (isNull ? 1 : 0), "element %zu: flag %d", k, (*backFlags)[k]);
        // The number stored under a null element carries no meaning, so it may differ.
        if (!isNull) DNI_FUZZ_CHECK((*back)[k] == (*elements)[k], "element %zu changed", k);
    }
}

// Values whose content can be compared after a trip through Echo(object).
void CheckEcho(IQelValue* in, IQelValue* out) {
    if (in->IsNull()) return;
    if (in->IsArray()) {
        // Other arrays are not compared here; the caller still walks them.
        if (in->GetQelType() == QelType_Long && in->IsOneDimensionalArray()) CheckLongArrayEcho(in, out);
        return;
    }
    int32_t a = 0, b = 0;
    int64_t x = 0, y = 0;
    switch (in->GetQelType()) {
        case QelType_Long:
            // The input's own getter may refuse, and then no particular answer can be demanded of
            // the output.
            if (in->GetLong(&a)) DNI_FUZZ_CHECK(out->GetLong(&b) && a == b, "long %d came back as %d", a, b);
            break;
        case QelType_LongLong:
            if (in->GetLongLong(&x))
                DNI_FUZZ_CHECK(out->GetLongLong(&y) && x == y, "longlong %lld came back as %lld", (long long)x,
                               (long long)y);
            break;
        case QelType_String: {
            const QelChar* s = nullptr;
            const QelChar* t = nullptr;
            // A null string and an empty one count as equal here.
            if (in->GetString(&s))
                DNI_FUZZ_CHECK(out->GetString(&t) && QelString(s ? s : u"") == QelString(t ? t : u""),
                               "a string changed on its way");
            break;
        }
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_inv = StartRuntime();
    g_asm = g_inv->DotNetAssembly_Create();
    QelString path = U(FixturePath().c_str());
    // Mode 0 loads into the current domain. Without the fixture no input could run, so the process
    // ends instead of reporting each input as a failure.
    if (g_inv->DotNetAssembly_LoadWithNETFramework(g_asm, path.c_str(), 0) != DotNetSuccess) {
        std::fprintf(stderr, "cannot load %s\n", FixturePath().c_str());
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int path = in.ConsumeIntegralInRange<int>(0, 6);
    if (std::getenv("DNI_FUZZ_TRACE")) std::fprintf(stderr, "path %d\n", path);
    // Both values are built whichever path was drawn, which keeps the two Release calls at the end
    // unconditional.
    IQelValue* v = MakeValue(in);
    IQelValue* w = MakeValue(in);

    // A fresh instance each time: results the handle keeps die with it.
    uint64_t o = g_inv->DotNetObject_Create();
    CQelArgumentList none;
    DNI_FUZZ_CHECK(g_inv->DotNetAssembly_CreateInstance(g_asm, U(kTarget).c_str(), o, &none) == DotNetSuccess,
                   "no instance");
    // Some paths leave one or both of these null even after a success, so Walk has to accept null.
    IQelArgumentList* out = nullptr;
    IQelValue* ret = nullptr;
    int code = 0;
    switch (path) {
        case 0:
        case 1: {
            CQelArgumentList args(0);
            args.AddArgument(v);
            code = g_inv->DotNetObject_InvokeMethod(o, path == 0 ? u"Echo" : u"Describe", &args, &out, &ret);
            DNI_FUZZ_CHECK(code == DotNetSuccess || code == DotNetInvokeFailed, "method answered %d", code);
            // The cast relies on MakeValue building FuzzValue objects. Only Echo hands back its
            // argument, so a Describe result is not compared.
            if (code == DotNetSuccess && path == 0 && static_cast<FuzzValue*>(v)->Faultless()) CheckEcho(v, ret);
            break;
        }
        case 2: {
            CQelArgumentList args(0);
            args.AddArgument(v);
            args.AddArgument(w);
            code = g_inv->DotNetObject_InvokeMethod(o, u"EchoBoth", &args, &out, &ret);
            DNI_FUZZ_CHECK(IsResultCode(code), "EchoBoth answered %d", code);
            if (code == DotNetSuccess) DNI_FUZZ_CHECK(out != nullptr, "no argument list after a success");
            break;
        }
        case 3:
            code = g_inv->DotNetObject_SetProperty(o, u"Anything", v);
            DNI_FUZZ_CHECK(code == DotNetSuccess || code == DotNetPropertyFailed, "set answered %d", code);
            // Checked before the get, which would clear the text of a failed set. The get must
            // succeed even when the set was refused.
            CheckFailureText(o, code);
            code = g_inv->DotNetObject_GetProperty(o, u"Anything", &ret);
            DNI_FUZZ_CHECK(code == DotNetSuccess, "get answered %d: %s", code, ErrorOf(o).c_str());
            break;
        case 4: {
            CQelValue numbers;
            numbers.InitWithLongOneDimensionalArray({1, 2, 3}, 0);
            g_inv->DotNetObject_SetProperty(o, u"Numbers", &numbers);
            // Indexes are one-based and the array has three elements, so 1 to 3 hit it while -1,
            // 0, 4 and 5 fall outside.
            int32_t index = in.ConsumeIntegralInRange<int32_t>(-1, 5);
            code = g_inv->DotNetObject_SetOneDimensionalArrayProperty(o, u"Numbers", index, v);
            DNI_FUZZ_CHECK(IsResultCode(code), "element set answered %d", code);
            // From here code holds the get's answer, so the checks after the switch judge the get
            // and not the set.
            code = g_inv->DotNetObject_GetOneDimensionalArrayProperty(o, u"Numbers", index, &ret);
            DNI_FUZZ_CHECK(IsResultCode(code), "element get answered %d", code);
            break;
        }
        case 6: {
            // Methods with typed, optional, defaulted and params parameters:
            // matching and coercion of whatever the host sent.
            static const char16_t* const kMethods[] = {u"Optional", u"Defaults", u"Params", u"Many",     u"Nullables",
                                                       u"Cells",    u"Widen",    u"Add",    u"SumArray", u"Negate"};
            // The upper bound must stay one below the number of names in kMethods.
            const char16_t* method = kMethods[in.ConsumeIntegralInRange<size_t>(0, 9)];
            CQelArgumentList args(0);
            std::vector<IQelValue*> more;
            int n = in.ConsumeIntegralInRange<int>(0, 4);
            // The count decides which values go in: 0 passes none, 1 passes v, 2 adds w, and 4
            // adds two fresh ones.
            if (n > 0) args.AddArgument(v);
            if (n > 1) args.AddArgument(w);
            for (int i = 2; i < n; ++i) {
                more.push_back(MakeValue(in));
                args.AddArgument(more.back());
            }
            code = g_inv->DotNetObject_InvokeMethod(o, method, &args, &out, &ret);
            DNI_FUZZ_CHECK(IsResultCode(code), "a typed method answered %d", code);
            // Walked here while the arguments still exist, and again after the switch when the
            // list and the extra values have been let go: results must not depend on them.
            if (code == DotNetSuccess) {
                Walk(ret);
                Walk(out);
            }
            for (IQelValue* x : more) x->Release();
            break;
        }
        case 5: {
            CQelArgumentList args(0);
            args.AddArgument(v);
            // A second handle receives the instance, so o keeps its own. A constructor's error
            // text stays on g_asm.
            uint64_t made = g_inv->DotNetObject_Create();
            code = g_inv->DotNetAssembly_CreateInstance(g_asm, U(kTarget).c_str(), made, &args);
            DNI_FUZZ_CHECK(IsResultCode(code), "constructor answered %d", code);
            g_inv->DotNetObject_Destroy(made);
            break;
        }
    }
    // On path 5 the code came from the assembly handle, so o has no text to match it.
    if (path != 5) CheckFailureText(o, code);
    if (code == DotNetSuccess) {
        // Results belong to o and must be read before it is destroyed below.
        Walk(ret);
        Walk(out);
    }
    g_inv->DotNetObject_Destroy(o);
    v->Release();
    w->Release();
    return 0;
}
