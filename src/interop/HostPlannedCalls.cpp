// The reading of a call's host arguments as scalars, before the call crosses
// into managed code or as an internal call in one transition, and the
// results of a planned call made in place of the previous ones.
#include "interop/HostPlannedCalls.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "interop/HostCallSupport.h"
#include "interop/HostCalls.h"
#include "interop/HostFamilies.h"

using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

namespace dni {
namespace hostcall {

namespace {

// Room for copies of host texts, read within one batch (TextRoom of the
// managed CallScratch).
struct TextRoom {
    QelChar* next;
    QelChar* end;
};

// Code units before a copy that hold its length.
constexpr size_t kLengthUnits = kTextLengthBytes / sizeof(QelChar);

// A copy of text, up to its first zero code unit and with one after it, in the
// room, its length in the kTextLengthBytes before it; null when it does not
// fit.
const QelChar* CopyText(TextRoom* room, const QelChar* text, int32_t* length) {
    QelChar* start = room->next;
    if (reinterpret_cast<uintptr_t>(start) % kTextLengthBytes != 0) ++start;
    if (room->end - start <= static_cast<ptrdiff_t>(kLengthUnits)) return nullptr;
    QelChar* copy = start + kLengthUnits;
    size_t left = static_cast<size_t>(room->end - copy);
    size_t n = 0;
    while (n < left && text[n] != 0) ++n;
    if (n == left) return nullptr;
    std::memcpy(copy, text, n * sizeof(QelChar));
    copy[n] = 0;
    *length = static_cast<int32_t>(n);
    std::memcpy(start, length, sizeof(int32_t));
    room->next = copy + n + 1;
    return copy;
}

// The getter of a scalar of host type type, whose IsNull and IsArray said
// no, into slot (kind and type already set). True when what was read holds
// no pointer into the host value: a number (or a refused getter), or a text
// copied into texts, so that the next value may be read before the text is
// taken in; then pointer and bits both point at the copy, and length is its
// length, which is all the text that is read of the value.
bool ReadScalarOfType(IQelValue* v, int32_t type, ScalarSlot* slot, TextRoom* texts) {
    if (WithNumeric(type, [&](auto fam) {
            using T = typename decltype(fam)::Elem;
            T x{};
            slot->ok = decltype(fam)::Get(v, &x);
            if (slot->ok) {
                // All eight bytes in one store: the plan check reads them as one,
                // and a load that spans a narrower store just made waits until
                // that store has reached the cache.
                int64_t bits = 0;
                std::memcpy(&bits, &x, sizeof(T));
                slot->bits = bits;
            }
        }))
        return true;
    bool copied = false;
    if (WithText(type, [&](auto fam) {
            const QelChar* text = nullptr;
            slot->ok = decltype(fam)::Get(v, &text);
            slot->pointer = text;
            if (texts && slot->ok && text) {
                const QelChar* copy = CopyText(texts, text, &slot->length);
                if (copy) {
                    slot->pointer = copy;
                    slot->bits = static_cast<int64_t>(reinterpret_cast<intptr_t>(copy));
                    copied = true;
                }
            }
        }))
        return copied;
    if (type == DotNetNS::QelType_Blob) {
        const std::vector<uint8_t>* bytes = nullptr;
        slot->ok = v->GetBlob(&bytes);
        HandOutElements(slot->ok, bytes, &slot->pointer, &slot->length);
    } else if (type == DotNetNS::QelType_SQLCA) {
        VARIANT* stored = nullptr;
        slot->ok = v->GetSQLCA(&stored);
        slot->pointer = slot->ok ? stored : nullptr;
    }
    return false;
}

// IsNull; if not null, IsArray; if not an array, GetQelType and the getter of
// that type (ReadScalarOfType, whose answer this is). A null also answers
// true, with the type it names: IsArray, for an array GetArrayDimensional, and
// GetQelType. Inlined into each reader: out of line, it cost a call and a
// frame for every argument.
[[gnu::always_inline]] inline bool ReadSlot(IQelValue* v, ScalarSlot* slot, TextRoom* texts = nullptr) {
    *slot = ScalarSlot{};
    if (v->IsNull()) {
        // An array of neither dimensionality names no type (-1).
        int32_t dimensions = 0;
        if (v->IsArray()) {
            dimensions = v->GetArrayDimensional();
            if (dimensions != 1 && dimensions != 2) dimensions = -1;
        }
        slot->length = dimensions;
        slot->type = v->GetQelType();
        return true;
    }
    if (v->IsArray()) {
        slot->kind = SlotKind::Array;
        return false;
    }
    slot->kind = SlotKind::Scalar;
    int32_t type = slot->type = v->GetQelType();
    return ReadScalarOfType(v, type, slot, texts);
}

}  // namespace

// ReadSlot from managed code, with the thread GC-safe for it.
int64_t ReadScalar(void* p, ScalarSlot* slot) {
    return Guard(p, [&] {
        ReadSlot(AsValue(p), slot);
        return int64_t{0};
    });
}

namespace {

// The entries that entry(i) gives, from the first on, each stored in values
// as it comes and, when not null, read with ReadSlot into the next of at most
// capacity slots, up to the first one that is not plain: its text, blob or
// array is taken in before the next value is asked anything, as the value by
// value path does. onSlot(k, index, plain) sees each slot as it is filled,
// with the index of its entry. Answers how many slots were filled (one per
// entry that is not null); *fetched: how many of the count entries were
// fetched.
template <typename Entry, typename OnSlot>
int32_t ReadEntries(Entry entry, int32_t count, void** values, ScalarSlot* slots, int32_t capacity, TextRoom* texts,
                    OnSlot onSlot, int32_t* fetched) {
    int32_t k = 0, i = 0;
    while (i < count) {
        IQelValue* v = entry(i);
        values[i++] = v;
        if (!v) continue;
        if (k == capacity) break;
        bool plain = ReadSlot(v, &slots[k], texts);
        onSlot(k++, i - 1, plain);
        if (!plain) break;
    }
    *fetched = i;
    return k;
}

// The one reader of an argument list, whose callers say how host code runs
// around it: the list's count asked once and each entry read as it is
// fetched (ReadEntries, with texts copied into the text room as long as they
// fit there, when there is one); the entries after the last one read handed
// on unread. -1 when the list holds more than capacity. found: the slots
// filled and the leading entries that are delivered plain scalars, with their
// host types (ArgumentsRead; its count is the caller's to set); with bits,
// their bits go there, and a zero after them. Lets through what host code
// throws.
int64_t ReadList(IQelArgumentList* list, void** values, int32_t capacity, ScalarSlot* slots, int32_t slotCapacity,
                 ArgumentsRead* found, int64_t* bits, TextRoom* texts) {
    int32_t count = list->GetCount();
    if (count > capacity) return -1;
    if (count < 0) count = 0;
    auto entry = [list](int32_t i) { return list->GetArgument(static_cast<uint32_t>(i)); };
    int32_t leading = 0;
    int64_t types = 0;
    auto countPlain = [&](int32_t k, int32_t index, bool isPlain) {
        const ScalarSlot& slot = slots[k];
        if (leading != k || index != k || !isPlain || slot.kind != SlotKind::Scalar || !slot.ok) return;
        if (bits) bits[k] = slot.bits;
        types |= PlainTypesKey(slot.type, k);
        leading = k + 1;
    };
    int32_t fetched = 0;
    found->read = ReadEntries(entry, count, values, slots, slotCapacity, texts, countPlain, &fetched);
    for (int32_t i = fetched; i < count; ++i) values[i] = entry(i);
    if (bits) bits[leading] = 0;
    found->plain = leading;
    found->plainTypes = types;
    return count;
}

}  // namespace

int64_t ReadSlots(void** values, int32_t count, ScalarSlot* slots, int32_t capacity, int32_t* read) {
    *read = 0;
    if (count <= 0) return 0;
    return Guard(values, [&] {
        int32_t fetched = 0;
        *read = ReadEntries([values](int32_t i) { return AsValue(values[i]); }, count, values, slots, capacity, nullptr,
                            [](int32_t, int32_t, bool) {}, &fetched);
        return int64_t{0};
    });
}

// ReadList from managed code, with the thread GC-safe for it.
int64_t ReadArgSlots(void* p, void** values, int32_t capacity, ScalarSlot* slots, int32_t slotCapacity,
                     ArgumentsRead* found, int64_t* bits, QelChar* textRoom, int32_t textCapacity) {
    *found = ArgumentsRead{};
    TextRoom texts{textRoom, textRoom + (textRoom && textCapacity > 0 ? textCapacity : 0)};
    found->count = Guard(p, [&] {
        return ReadList(static_cast<IQelArgumentList*>(p), values, capacity, slots, slotCapacity, found, bits,
                        textRoom ? &texts : nullptr);
    });
    return found->count;
}

}  // namespace hostcall

// ReadList before the call crosses into managed code, where host code needs
// no change of the thread's state.
void ReadCallArguments(DotNetNS::IQelArgumentList* list, unsigned char* room) noexcept {
    CallRoomParts parts = PartsOf(room);
    ArgumentsRead* found = parts.read;
    *found = ArgumentsRead{};
    // The managed side answers a missing list itself.
    if (!list) return;
    hostcall::TextRoom texts{parts.texts, parts.texts + kTextRoomChars};
    found->count = GuardOwn(list, [&] {
        return hostcall::ReadList(list, parts.entries, kEntryRoom, parts.slots, kSlotRoom, found, parts.bits, &texts);
    });
}

// ReadSlot before an operation crosses into managed code.
bool ReadValue(DotNetNS::IQelValue* value, ScalarSlot* slot) noexcept {
    *slot = ScalarSlot{};
    return GuardOwn(value, [&] {
               hostcall::ReadSlot(value, slot);
               return int64_t{0};
           }) != kFault;
}

namespace hostcall {

namespace {

// InitScalar of a numeric family (or of a text from the call's room) on a
// value of the library's own class, called directly rather than through the
// vtable: only a text's initialiser can fail, for want of memory.
[[gnu::always_inline]] inline void InitOwnScalar(DotNetNS::CQelValue* v, int32_t type, const int64_t* bits) {
    using DotNetNS::CQelValue;
    switch (type) {
#define DNI_INIT_OWN(Name, typeName, T) \
    case DotNetNS::QelType_##Name: v->CQelValue::InitWith##Name(*reinterpret_cast<const T*>(bits), 0); break;
        DNI_NUMERIC_HOST_TYPES(DNI_INIT_OWN)
#undef DNI_INIT_OWN
        // The address of a text copied into the call's room.
        case DotNetNS::QelType_String:
            v->CQelValue::InitWithString(reinterpret_cast<const QelChar*>(static_cast<intptr_t>(*bits)), 0);
            break;
        default: break;
    }
}

// Renews the previous result list in place when it still holds count values
// of the library's own: the same outcome as releasing it and making
// NewScalarList(types, bits, count), without the allocations. False, with the
// list untouched, when it does not.
bool RenewScalarList(DotNetNS::CQelArgumentList* list, const int32_t* types, const int64_t* bits, int32_t count) {
    using DotNetNS::CQelArgumentList;
    if (list->CQelArgumentList::GetCount() != count) return false;
    for (int32_t i = 0; i < count; ++i) {
        IQelValue* v = list->CQelArgumentList::GetArgument(static_cast<uint32_t>(i));
        if (!v || !IsOwnValue(v)) return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        auto* v = static_cast<DotNetNS::CQelValue*>(list->CQelArgumentList::GetArgument(static_cast<uint32_t>(i)));
        v->Renew();
        InitOwnScalar(v, types[i], &bits[i]);
    }
    return true;
}

// count new CQelValues initialised as InitScalar would, each from its type
// code and the numeric bits at the same index, in a new owning list. On a
// fault nothing is left behind.
int64_t NewScalarList(const int32_t* types, const int64_t* bits, int32_t count, void** result) {
    *result = nullptr;
    auto* list = new (std::nothrow) DotNetNS::CQelArgumentList();
    if (!list) {
        RecordFault("out of memory");
        return kFault;
    }
    int64_t status = GuardOwn(list, [&] {
        if (count > 0) list->Reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<DotNetNS::CQelValue> value(new DotNetNS::CQelValue());
            InitOwnScalar(value.get(), types[i], &bits[i]);
            list->DotNetNS::CQelArgumentList::AddArgument(value.get());
            value.release();
        }
        return int64_t{0};
    });
    if (status == kFault) {
        list->Release();
        return kFault;
    }
    *result = list;
    return 0;
}

// A new scalar of the library's own, made as NewScalar(type, bits) makes it;
// null, with the fault recorded, when there is no memory for it.
DotNetNS::CQelValue* MakeOwnScalar(int32_t type, const int64_t* bits) {
    auto* made = new (std::nothrow) DotNetNS::CQelValue();
    if (!made) {
        RecordFault("out of memory");
        return nullptr;
    }
    InitOwnScalar(made, type, bits);
    return made;
}

// Where a renewal of results runs, which says how the host code in it runs
// (a value or list of the host's own that is released): inside managed code,
// as an internal call, GC-safe for it (Guard); outside, after the crossing
// back, as it is.
enum class RunsIn { ManagedCode, NativeCode };

template <RunsIn where, typename Fn>
[[gnu::always_inline]] inline int64_t GuardIn(const void* self, Fn&& fn) {
    if constexpr (where == RunsIn::ManagedCode)
        return Guard(self, fn);
    else
        return GuardOwn(self, fn);
}

template <RunsIn where>
int64_t ReleaseAnyValue(void* p) {
    auto release = [&] {
        AsValue(p)->Release();
        return int64_t{0};
    };
    return IsOwnValue(p) ? GuardOwn(p, release) : GuardIn<where>(p, release);
}

template <RunsIn where>
int64_t ReplaceScalarIn(void** value, int32_t type, const int64_t* bits) {
    if (*value && IsOwnValue(*value)) {
        auto* own = static_cast<DotNetNS::CQelValue*>(AsValue(*value));
        own->Renew();
        InitOwnScalar(own, type, bits);
        return 0;
    }
    if (*value) {
        void* previous = *value;
        *value = nullptr;
        if (ReleaseAnyValue<where>(previous) == kFault) return kFault;
    }
    DotNetNS::CQelValue* made = MakeOwnScalar(type, bits);
    if (!made) return kFault;
    *value = made;
    return 0;
}

// See ReplaceScalarResults.
template <RunsIn where>
int64_t ReplaceScalarResultsIn(void** list, void** value, const PlanSignature* plan, const int64_t* bits) {
    const int32_t* types = plan->outTypes;
    int32_t count = plan->count;
    int32_t returnType = plan->returnType;
    const int64_t* returnBits = bits + count;
    if (*list) {
        // Always a list of the library's own, made for the previous result.
        auto* previous = static_cast<DotNetNS::CQelArgumentList*>(static_cast<IQelArgumentList*>(*list));
        bool renewed = false;
        if (GuardOwn(previous, [&] {
                renewed = RenewScalarList(previous, types, bits, count);
                return int64_t{0};
            }) == kFault)
            return kFault;
        if (renewed) return returnType ? ReplaceScalarIn<where>(value, returnType, returnBits) : 0;
        *list = nullptr;
        int64_t status = GuardIn<where>(previous, [&] {
            previous->DotNetNS::CQelArgumentList::Release();
            return int64_t{0};
        });
        if (status == kFault) return kFault;
    }
    if (NewScalarList(types, bits, count, list) == kFault) return kFault;
    return returnType ? ReplaceScalarIn<where>(value, returnType, returnBits) : 0;
}

}  // namespace

// Releases *value and puts a new scalar of the library's own there, made as
// NewScalar(type, bits) makes it. *value says what is held at every step.
int64_t ReplaceScalar(void** value, int32_t type, const int64_t* bits) {
    return ReplaceScalarIn<RunsIn::ManagedCode>(value, type, bits);
}

// Lets the library's own values among the previous results go back to the
// state of new values, freeing their storage while the objects stay: the
// next results can then take that memory over warm, and a host that still
// reads a previous result after a call that failed finds an empty value, not
// a released one. Values the host put into the list are left as they are.
int64_t EmptyResults(void* list, void* value) {
    if (list) {
        auto* own = static_cast<DotNetNS::CQelArgumentList*>(static_cast<IQelArgumentList*>(list));
        int64_t status = GuardOwn(own, [&] {
            uint32_t count = own->DotNetNS::CQelArgumentList::GetCount();
            for (uint32_t i = 0; i < count; ++i) {
                IQelValue* v = own->DotNetNS::CQelArgumentList::GetArgument(i);
                if (v && IsOwnValue(v)) static_cast<DotNetNS::CQelValue*>(v)->Renew();
            }
            return int64_t{0};
        });
        if (status == kFault) return kFault;
    }
    if (value && IsOwnValue(value)) static_cast<DotNetNS::CQelValue*>(AsValue(value))->Renew();
    return 0;
}

// A new scalar of the library's own, made as NewScalar(type, bits) makes it,
// goes to *value before the value held there is released.
int64_t SwapInScalar(void** value, int32_t type, const int64_t* bits) {
    DotNetNS::CQelValue* made = MakeOwnScalar(type, bits);
    if (!made) return kFault;
    void* previous = *value;
    *value = made;
    return previous ? ReleaseValue(previous) : 0;
}

// What a method call hands back when its arguments and its return value are
// numeric scalars, in the order the converters make it: the previous list is
// released and the new one made, then the previous return value is released
// and the new one made. *list and *value always say what is held, also when
// a step fails. A plan's returnType 0 leaves the return value alone.
int64_t ReplaceScalarResults(void** list, void** value, const PlanSignature* plan, const int64_t* bits) {
    return ReplaceScalarResultsIn<RunsIn::ManagedCode>(list, value, plan, bits);
}

}  // namespace hostcall

int64_t RenewPlannedResults(void** list, void** value, const PlanSignature* plan, const int64_t* bits) noexcept {
    return hostcall::ReplaceScalarResultsIn<hostcall::RunsIn::NativeCode>(list, value, plan, bits);
}

int64_t RenewPlannedValue(void** value, int32_t type, const int64_t* bits) noexcept {
    return hostcall::ReplaceScalarIn<hostcall::RunsIn::NativeCode>(value, type, bits);
}

}  // namespace dni
