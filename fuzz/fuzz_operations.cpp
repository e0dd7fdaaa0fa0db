// Random sequences of the invoker's operations against the fixture, on
// handles of every state: live of either kind, 0, never issued, destroyed,
// in the isolated domain before and after it was unloaded, and from host
// threads that come and go. A model of the handles says what each call must
// answer where the answer is fixed: -1 and untouched out-parameters for a
// handle that names no proxy of the operation's kind, -5 for an object
// handle without an instance. Every other answer must be a result code, and
// whatever comes back must be readable.
#include <map>
#include <thread>

#include "FuzzSupport.h"

using namespace dni_fuzz;

namespace {

// Set once before the first input and shared by every later one, so handles and domains an input
// leaves behind would carry over into the next; Run's destructor clears them away.
IDotNetFrameworkInvoker* g_inv = nullptr;
QelString g_fixture;

enum class Kind { Assembly, Object };
// An aggregate filled by position, so the field order matters: Handle{Kind::Object, 1, true} means
// mode 1 with an instance. Fields left out take their defaults, which is how assigning a fresh
// Handle also clears dead and uncertain.
struct Handle {
    Kind kind;
    int32_t mode = 0;       // the domain mode of its proxy
    // Only false is ever checked, as "must answer DotNetNoInstance". A true that is out of date
    // merely costs a check, while a wrong false would abort on a correct answer.
    bool instance = false;  // an object handle holding an instance
    bool dead = false;      // its proxy lived in a domain that was unloaded
    // An operation with handles may have filled it, emptied it or moved it
    // into another domain: what it answers is no longer modelled.
    bool uncertain = false;
};

// Arbitrary non-null addresses that are only compared, not followed, while an out-parameter is
// untouched. Null would not do as a start value, since a call that wrote null could not be told
// from one that wrote nothing.
const QelChar* const kTextSentinel = reinterpret_cast<const QelChar*>(0x1234);
IQelValue* const kValueSentinel = reinterpret_cast<IQelValue*>(0x5678);
IQelArgumentList* const kListSentinel = reinterpret_cast<IQelArgumentList*>(0x9abc);

// The state of one input: the source of choices and the model of the handles. The provider is held
// by reference and must outlive the Run, whose destructor still needs the global invoker.
struct Run {
    FuzzedDataProvider& in;
    // Both kinds share this one map, so an assembly and an object handle must not have the same
    // number. Pointers and references to entries stay valid until that entry is erased.
    std::map<uint64_t, Handle> handles;  // issued in this input and not destroyed
    // Only a source of stale handles for Pick. Whether a handle is live is decided by the map
    // alone, so a number issued again after its destroy is still judged rightly.
    std::vector<uint64_t> gone;          // destroyed in this input
    bool isolatedUsed = false;
    int isolatedLoads = 0;
    int unloads = 0;

    explicit Run(FuzzedDataProvider& input) : in(input) {}

    // A handle: mostly one of this input's, sometimes one that names nothing.
    uint64_t Pick() {
        // Of ten choices one gives 0, one a number from 0x7FFFFFFFFFFFFFF0 to 0x7FFFFFFFFFFFFFFF
        // and one a destroyed handle; the rest give a held one, as does choice 2 while nothing is
        // destroyed. The kind is not looked at, so operations also meet handles of the wrong kind.
        // A used-up input yields the lowest value of each range, here 0.
        int choice = in.ConsumeIntegralInRange<int>(0, 9);
        if (choice == 0) return 0;
        if (choice == 1) return 0x7FFFFFFFFFFFFFF0ull + in.ConsumeIntegralInRange<int>(0, 15);
        if (choice == 2 && !gone.empty()) return gone[in.ConsumeIntegralInRange<size_t>(0, gone.size() - 1)];
        if (handles.empty()) return 0;
        auto it = handles.begin();
        std::advance(it, in.ConsumeIntegralInRange<size_t>(0, handles.size() - 1));
        return it->first;
    }

    // Null covers unknown, destroyed and wrong-kind handles alike, since all must get the same
    // answer. A dead handle is still found: its domain is gone, but the handle has not been
    // destroyed.
    const Handle* Find(uint64_t h, Kind kind) const {
        auto it = handles.find(h);
        return it != handles.end() && it->second.kind == kind ? &it->second : nullptr;
    }

    QelString Name(const char* const* words, size_t count) {
        // Callers pass the result as c_str(), so a zero unit inside a random name ends it early
        // for the library: units 'A', 0, 'B' arrive as "A".
        if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
            // A name of random code units, zero units and surrogates included.
            QelString out;
            size_t n = in.ConsumeIntegralInRange<size_t>(0, 12);
            for (size_t i = 0; i < n; ++i) out.push_back(in.ConsumeIntegral<uint16_t>());
            return out;
        }
        return U(words[in.ConsumeIntegralInRange<size_t>(0, count - 1)]);
    }
    QelString Method() {
        // Besides plain names the list holds property accessors, methods every .NET object
        // inherits, "echo" differing from "Echo" only in case, and the empty name.
        static const char* const kWords[] = {"Echo",       "EchoBoth",    "Describe",   "Add",         "SumArray",
                                             "Negate",     "Fail",        "NullLength", "Divide",      "ManagedThread",
                                             "DomainName", "LastWritten", "get_Number", "set_Number",  "get_Item",
                                             "ToString",   "GetType",     "Equals",     "GetHashCode", "echo",
                                             "",           "Nope"};
        return Name(kWords, sizeof kWords / sizeof kWords[0]);
    }
    QelString Property() {
        static const char* const kWords[] = {"Number",    "Anything", "Numbers", "Grid", "ReadOnly",
                                             "WriteOnly", "Item",     "numbers", "",     "Nope"};
        return Name(kWords, sizeof kWords / sizeof kWords[0]);
    }
    QelString Class() {
        static const char* const kWords[] = {kTarget, "reliabilityfixtures.target", "ReliabilityFixtures.Nope", "",
                                             "System.String"};
        return Name(kWords, sizeof kWords / sizeof kWords[0]);
    }

    int32_t Index() {
        // Half the draws stay around the bounds of small arrays, from -1 to 4; the others are any
        // int32, extremes included.
        return in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-1, 4) : in.ConsumeIntegral<int32_t>();
    }

    // An argument list of up to three values, or no list at all.
    struct Args {
        // The destructor below releases the values itself, so this list must not own them too,
        // unlike the default-constructed list in minimal_host; otherwise each value would be
        // released twice.
        CQelArgumentList list{0};
        // Holds just the real values; null entries go into the list alone, so the destructor can
        // call Release without a test.
        std::vector<IQelValue*> values;
        bool none = false;
        ~Args() {
            for (IQelValue* v : values) v->Release();
        }
        IQelArgumentList* get() { return none ? nullptr : &list; }
    };
    void Fill(Args& a) {
        // One draw in sixteen passes no list at all. Callers must then skip the check for a
        // missing instance, as the model does not fix which failure a null list gets.
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
            a.none = true;
            return;
        }
        int n = in.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < n; ++i) {
            if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
                a.list.AddArgument(nullptr);
                continue;
            }
            IQelValue* v = MakeValue(in);
            a.values.push_back(v);
            a.list.AddArgument(v);
        }
    }

    // The answer of an operation with a result code, checked against the model.
    void Check(int code, const Handle* h, const char* op, bool outsUntouched) {
        // Callers pass h as null when any handle the operation needs is missing, and outsUntouched
        // as true when there is no out-parameter to watch. With a valid handle only the range of
        // the code is checked here; the callers test the rest.
        DNI_FUZZ_CHECK(IsResultCode(code), "%s answered %d", op, code);
        if (!h) {
            DNI_FUZZ_CHECK(code == DotNetFailed, "%s on a handle that names nothing answered %d", op, code);
            DNI_FUZZ_CHECK(outsUntouched, "%s on a handle that names nothing wrote an out-parameter", op);
        }
    }

    // Object handles for the arguments of slots 19 and 20: none, or up to
    // three (0 among them for a host value).
    std::vector<uint64_t> ArgHandles() {
        // The number of handles is drawn apart from the number of values in the list, so the two
        // may differ. An entry from Pick may be stale or an assembly handle, which Other then
        // rates as Bad.
        std::vector<uint64_t> out;
        if (in.ConsumeBool()) return out;
        int n = in.ConsumeIntegralInRange<int>(1, 3);
        for (int i = 0; i < n; ++i) out.push_back(in.ConsumeBool() ? 0 : Pick());
        return out;
    }

    // Whether a handle other than the operation's own answers the failure
    // code with certainty (names no live object handle), or may do anything.
    enum class Aux { Good, Bad, Unknown };
    Aux Other(uint64_t k) const {
        // In an argument position 0 means that the host value is used, so it is no error. The
        // property operations have no host value to fall back on and rate 0 as Bad themselves.
        if (k == 0) return Aux::Good;
        const Handle* h = Find(k, Kind::Object);
        if (!h) return Aux::Bad;
        // Tested before dead, because an earlier operation may have moved the object into another
        // domain, which makes the dead flag worthless as well.
        if (h->uncertain) return Aux::Unknown;
        return h->dead ? Aux::Bad : Aux::Good;
    }
    Aux Others(const std::vector<uint64_t>& keys) const {
        Aux worst = Aux::Good;
        for (uint64_t k : keys) {
            Aux a = Other(k);
            // One Unknown outweighs any Bad: {destroyed, uncertain} gives Unknown and turns both
            // checks off, while {0, destroyed} gives Bad. An empty list is Good.
            if (a == Aux::Unknown) return a;
            if (a == Aux::Bad) worst = a;
        }
        return worst;
    }
    // Needed after each call that may have changed an object behind a handle. Zero, stale and
    // assembly handles are skipped. The mark lasts until CreateInstance replaces the model entry
    // or the handle is destroyed.
    void Unsettle(const std::vector<uint64_t>& keys) {
        for (uint64_t k : keys) {
            auto it = handles.find(k);
            if (it != handles.end() && it->second.kind == Kind::Object) it->second.uncertain = true;
        }
    }

    // Slots 19 to 23 on object handles of every state. Not slot 24: after an
    // interrupt, LeakSanitizer's check at exit crashes in its tracer, as it
    // does after the ended calls of host_domain_unload_blocked.
    void HandleOp(int which, uint64_t o, const Handle* h) {
        // Taken before the call, from the state the library will meet. Without h both are false,
        // and Check alone judges the answer.
        bool certain = h && !h->uncertain && !h->dead;
        bool noInstance = certain && !h->instance;
        if (which == 0) {  // slot 19
            Args args;
            Fill(args);
            std::vector<uint64_t> keys = ArgHandles();
            uint64_t into = in.ConsumeBool() ? Pick() : 0;
            bool nullOuts = in.ConsumeIntegralInRange<int>(0, 7) == 0;
            IQelArgumentList* out = kListSentinel;
            IQelValue* ret = kValueSentinel;
            // Empty keys are passed as a null pointer with count 0, and null out-parameters are
            // allowed. In that case the sentinels trivially stay in place and nothing is walked.
            int code = g_inv->DotNetObject_InvokeMethodWithHandles(
                o, Method().c_str(), args.get(), keys.empty() ? nullptr : keys.data(),
                static_cast<uint32_t>(keys.size()), nullOuts ? nullptr : &out, nullOuts ? nullptr : &ret, into);
            Check(code, h, "InvokeMethodWithHandles", out == kListSentinel && ret == kValueSentinel);
            std::vector<uint64_t> all = keys;
            all.push_back(into);
            // Must come before Unsettle, which would turn the handles Unknown and silence the
            // checks. An into of 0 counts as Good, since it asks for no handle to receive the
            // result.
            Aux others = Others(all);
            // A bad handle wins over a missing instance: an empty live object called with keys {0,
            // destroyed} must answer DotNetInvokeFailed, not DotNetNoInstance.
            if (certain && others == Aux::Bad)
                DNI_FUZZ_CHECK(code == DotNetInvokeFailed, "InvokeMethodWithHandles with a bad handle answered %d",
                               code);
            if (noInstance && others == Aux::Good && !args.none)
                DNI_FUZZ_CHECK(code == DotNetNoInstance, "InvokeMethodWithHandles without an instance answered %d",
                               code);
            // Walk also tests the success itself: had the library left an out-parameter alone, the
            // walk would follow the sentinel, which points at no object, and fault.
            if (code == DotNetSuccess && !nullOuts) {
                Walk(out);
                Walk(ret);
            }
            if (h) Unsettle(all);
            return;
        }
        if (which == 1) {  // slot 20
            uint64_t a = Pick();
            const Handle* ha = Find(a, Kind::Assembly);
            Args args;
            Fill(args);
            std::vector<uint64_t> keys = ArgHandles();
            int code = g_inv->DotNetAssembly_CreateInstanceWithHandles(a, Class().c_str(), o, args.get(),
                                                                       keys.empty() ? nullptr : keys.data(),
                                                                       static_cast<uint32_t>(keys.size()));
            // Both handles are needed, so one of the wrong kind or destroyed is enough for
            // DotNetFailed. There is no out-parameter, hence the plain true.
            Check(code, ha && h ? ha : nullptr, "CreateInstanceWithHandles", true);
            if (ha && h && !ha->dead && certain && Others(keys) == Aux::Bad)
                DNI_FUZZ_CHECK(code == DotNetInvokeFailed, "CreateInstanceWithHandles with a bad handle answered %d",
                               code);
            // The target is unsettled along with the arguments whatever the code, as it may now
            // hold an instance or live in the assembly's domain. Plain CreateInstance is modelled
            // exactly instead.
            if (ha && h) {
                Unsettle(keys);
                Unsettle({o});
            }
            return;
        }
        if (which == 2 || which == 3) {  // slots 21 and 22
            uint64_t other = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? 0 : Pick();
            QelString name = Property();
            int code = which == 2 ? g_inv->DotNetObject_GetPropertyToHandle(o, name.c_str(), other)
                                  : g_inv->DotNetObject_SetPropertyFromHandle(o, name.c_str(), other);
            const char* op = which == 2 ? "GetPropertyToHandle" : "SetPropertyFromHandle";
            Check(code, h, op, true);
            Aux aux = other == 0 ? Aux::Bad : Other(other);
            if (certain && aux == Aux::Bad)
                DNI_FUZZ_CHECK(code == DotNetPropertyFailed, "%s with a bad handle answered %d", op, code);
            if (noInstance && aux == Aux::Good)
                DNI_FUZZ_CHECK(code == DotNetNoInstance, "%s without an instance answered %d", op, code);
            // Only the read stores something into the other handle; the write merely takes a value
            // from it and leaves the model as it was.
            if (h && which == 2) Unsettle({other});
            return;
        }
        // slot 23
        bool nullOut = in.ConsumeIntegralInRange<int>(0, 7) == 0;
        IQelValue* value = kValueSentinel;
        int code = g_inv->DotNetObject_GetValue(o, nullOut ? nullptr : &value);
        Check(code, h, "GetValue", value == kValueSentinel);
        if (noInstance) DNI_FUZZ_CHECK(code == DotNetNoInstance, "GetValue without an instance answered %d", code);
        if (code == DotNetSuccess && !nullOut) Walk(value);
        // Stricter than the array element reads, which may write null when they fail: here every
        // failure has to leave the out-parameter alone.
        if (code != DotNetSuccess) DNI_FUZZ_CHECK(value == kValueSentinel, "a failed GetValue wrote its out-parameter");
    }

    void ObjectOp(int which) {
        uint64_t o = Pick();
        const Handle* h = Find(o, Kind::Object);
        // Values 7 to 11 become 0 to 4 in HandleOp, which makes its own draws for names and
        // arguments.
        if (which >= 7) {
            HandleOp(which - 7, o, h);
            return;
        }
        // Without an instance every working operation answers -5, except
        // that a dead handle may answer the failure of its unloaded domain.
        auto checkNoInstance = [&](int code, const char* op) {
            if (h && !h->instance && !h->dead && !h->uncertain)
                DNI_FUZZ_CHECK(code == DotNetNoInstance, "%s without an instance answered %d", op, code);
        };
        // Drawn for every operation below, also for 1 and 6, which end in the text reads and
        // ignore it. Moving this draw would change what a saved input decodes to.
        QelString name = which <= 1 ? Method() : Property();
        IQelArgumentList* out = kListSentinel;
        IQelValue* ret = kValueSentinel;
        bool nullOuts = in.ConsumeIntegralInRange<int>(0, 7) == 0;
        int code = 0;
        switch (which) {
            case 0: {
                Args args;
                Fill(args);
                code = g_inv->DotNetObject_InvokeMethod(o, name.c_str(), args.get(), nullOuts ? nullptr : &out,
                                                        nullOuts ? nullptr : &ret);
                Check(code, h, "InvokeMethod", out == kListSentinel && ret == kValueSentinel);
                if (!args.none) checkNoInstance(code, "InvokeMethod");
                if (code == DotNetSuccess && !nullOuts) {
                    Walk(out);
                    Walk(ret);
                }
                // This code still hands back the argument list, so it is read. The return value is
                // not: it may still be the sentinel.
                if (code == DotNetReturnValueFailed && !nullOuts) Walk(out);
                return;
            }
            case 2: {
                IQelValue* v = in.ConsumeIntegralInRange<int>(0, 15) ? MakeValue(in) : nullptr;
                code = g_inv->DotNetObject_SetProperty(o, name.c_str(), v);
                Check(code, h, "SetProperty", true);
                checkNoInstance(code, "SetProperty");
                // The value belongs to this side: it has to live through the call and is released
                // exactly once, whether or not the property was set.
                if (v) v->Release();
                return;
            }
            case 3:
                code = g_inv->DotNetObject_GetProperty(o, name.c_str(), nullOuts ? nullptr : &ret);
                Check(code, h, "GetProperty", ret == kValueSentinel);
                checkNoInstance(code, "GetProperty");
                if (code == DotNetSuccess && !nullOuts) Walk(ret);
                return;
            case 4: {
                IQelValue* v = in.ConsumeIntegralInRange<int>(0, 15) ? MakeValue(in) : nullptr;
                // Drawn in a statement of its own because the order in which arguments are
                // evaluated is unspecified; two Index() calls in one argument list could decode
                // the same input differently under another compiler.
                int32_t i = Index();
                code = in.ConsumeBool()
                           ? g_inv->DotNetObject_SetOneDimensionalArrayProperty(o, name.c_str(), i, v)
                           : g_inv->DotNetObject_SetTwoDimensionalArrayProperty(o, name.c_str(), i, Index(), v);
                Check(code, h, "Set...ArrayProperty", true);
                checkNoInstance(code, "Set...ArrayProperty");
                if (v) v->Release();
                return;
            }
            case 5: {
                int32_t i = Index();
                code = in.ConsumeBool() ? g_inv->DotNetObject_GetOneDimensionalArrayProperty(o, name.c_str(), i,
                                                                                             nullOuts ? nullptr : &ret)
                                        : g_inv->DotNetObject_GetTwoDimensionalArrayProperty(
                                              o, name.c_str(), i, Index(), nullOuts ? nullptr : &ret);
                Check(code, h, "Get...ArrayProperty", ret == kValueSentinel);
                checkNoInstance(code, "Get...ArrayProperty");
                if (code == DotNetSuccess && !nullOuts) Walk(ret);
                // A failed element read may either leave the out-parameter alone or set it to
                // null; any other pointer could be taken by a host for a result.
                if (code != DotNetSuccess && ret != kValueSentinel)
                    DNI_FUZZ_CHECK(ret == nullptr, "a failed element read handed out a value");
                return;
            }
            default: {
                const QelChar* text = kTextSentinel;
                int k = in.ConsumeIntegralInRange<int>(0, 2);
                if (k == 0) g_inv->DotNetObject_GetErrorText(o, nullOuts ? nullptr : &text);
                if (k == 1) g_inv->DotNetObject_GetAssemblyPath(o, nullOuts ? nullptr : &text);
                if (k == 2) g_inv->DotNetObject_GetClassName(o, nullOuts ? nullptr : &text);
                // These calls return no code, so the untouched sentinel is the only sign that the
                // handle was refused.
                if (!h) DNI_FUZZ_CHECK(text == kTextSentinel, "a text was written for a handle that names nothing");
                if (text != kTextSentinel) WalkText(text);
                return;
            }
        }
    }

    void Step() {
        // Eight of the sixteen values fall to the default, so about half of the steps are object
        // operations. A used-up input gives 0 and merely creates an assembly handle.
        switch (in.ConsumeIntegralInRange<int>(0, 15)) {
            case 0: {
                uint64_t h = g_inv->DotNetAssembly_Create();
                DNI_FUZZ_CHECK(h != 0 && !handles.count(h), "assembly handle %llu", (unsigned long long)h);
                handles[h] = Handle{Kind::Assembly};
                return;
            }
            case 1: {
                uint64_t h = g_inv->DotNetObject_Create();
                DNI_FUZZ_CHECK(h != 0 && !handles.count(h), "object handle %llu", (unsigned long long)h);
                handles[h] = Handle{Kind::Object};
                return;
            }
            case 2: {
                uint64_t h = Pick();
                bool asObject = in.ConsumeBool();
                if (asObject)
                    g_inv->DotNetObject_Destroy(h);
                else
                    g_inv->DotNetAssembly_Destroy(h);
                // A destroy of the other kind leaves the handle alone.
                if (Find(h, asObject ? Kind::Object : Kind::Assembly)) {
                    handles.erase(h);
                    gone.push_back(h);
                }
                return;
            }
            case 3: {
                uint64_t a = Pick();
                const Handle* h = Find(a, Kind::Assembly);
                int32_t mode = in.ConsumeIntegralInRange<int>(0, 5) == 0 ? 1 : 0;
                // Isolated loads cost a domain; a few per input are enough.
                if (mode && isolatedLoads >= 2) mode = 0;
                QelString path;
                switch (in.ConsumeIntegralInRange<int>(0, 5)) {
                    case 0: path = U("/nonexistent/x.dll"); break;
                    case 1: path = U(DNI_FUZZ_DIR); break;
                    case 2: path = QelString(); break;
                    default: path = g_fixture; break;
                }
                int code = g_inv->DotNetAssembly_LoadWithNETFramework(a, path.c_str(), mode);
                Check(code, h, "Load", true);
                // Counted even if the load fails, so that the limit holds for attempts and the
                // final unload is not left out.
                if (h && mode) {
                    isolatedUsed = true;
                    ++isolatedLoads;
                }
                // The mode is recorded whatever the code. Loading again in the same mode keeps
                // dead: a mode 1 handle that was unloaded stays dead after another mode 1 load,
                // but a mode 0 load revives it.
                if (h) {
                    Handle& m = handles[a];
                    if (m.mode != mode) m.dead = false;  // a new proxy replaced it
                    m.mode = mode;
                }
                return;
            }
            case 4: {
                uint64_t a = Pick();
                uint64_t o = Pick();
                const Handle* ha = Find(a, Kind::Assembly);
                const Handle* ho = Find(o, Kind::Object);
                Args args;
                Fill(args);
                int code = g_inv->DotNetAssembly_CreateInstance(a, Class().c_str(), o, args.get());
                Check(code, ha && ho ? ha : nullptr, "CreateInstance", true);
                // The two are different entries, since their kinds differ, so writing m cannot
                // alter ha->mode. A change of mode empties the object even when the call fails; a
                // failure in the same mode leaves the entry as it was. Success starts a fresh
                // entry and so also clears uncertain.
                if (ha && ho) {
                    Handle& m = handles[o];
                    if (m.mode != ha->mode) m = Handle{Kind::Object, ha->mode};  // replaced
                    if (code == DotNetSuccess) m = Handle{Kind::Object, ha->mode, true};
                }
                return;
            }
            case 5: {
                uint64_t a = Pick();
                const QelChar* text = kTextSentinel;
                g_inv->DotNetAssembly_GetErrorText(a, &text);
                if (!Find(a, Kind::Assembly))
                    DNI_FUZZ_CHECK(text == kTextSentinel, "a text was written for a handle that names nothing");
                if (text != kTextSentinel) WalkText(text);
                return;
            }
            case 6: {
                // At most two unloads per input from here; the one in the destructor comes on top.
                if (unloads >= 2) return;
                ++unloads;
                g_inv->UnLoad();
                // Handles of either kind in mode 0 live on in the default domain. The others stay
                // in the map, so later steps keep calling through them.
                for (auto& [key, h] : handles)
                    if (h.mode != 0) h.dead = true;
                return;
            }
            case 7: {
                // The next operation from a host thread of its own, in turn.
                std::thread worker([this] { Step(); });
                // Joining at once keeps the Run and its provider with one thread at a time, so
                // neither needs a lock. The worker may draw 7 again and nest; this ends, since
                // each level uses up input and a used-up input draws 0.
                worker.join();
                return;
            }
            default: ObjectOp(in.ConsumeIntegralInRange<int>(0, 11)); return;
        }
    }

    ~Run() {
        // Handles go first, dead ones included, then the domain they may live in. Without this
        // they would pile up in the invoker from one input to the next.
        for (auto& [key, h] : handles) {
            if (h.kind == Kind::Object)
                g_inv->DotNetObject_Destroy(key);
            else
                g_inv->DotNetAssembly_Destroy(key);
        }
        if (isolatedUsed) g_inv->UnLoad();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Has to succeed before the first input, because Run calls through the pointer without testing
    // it.
    g_inv = StartRuntime();
    g_fixture = U(FixturePath().c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Run run(in);
    // At most 48 steps, not counting those nested in worker threads. The bytes may run out within
    // a step, which then finishes on the lowest values of its ranges. The Run is destroyed before
    // the provider it refers to, as it is declared after it.
    for (int i = 0; i < 48 && in.remaining_bytes() > 0; ++i) run.Step();
    return 0;
}
