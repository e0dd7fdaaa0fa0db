// The internal calls that are one operation of a host value or argument
// list each, and the making of the library's own values and lists.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "interop/HostCallSupport.h"
#include "interop/HostCalls.h"
#include "interop/HostFamilies.h"

using DotNetNS::IQelArgumentList;
using DotNetNS::IQelValue;

namespace dni {
namespace hostcall {

// Gives flat calls over opaque pointers for single operations on host values and argument lists:
// making, releasing, reading and filling them. Calls on an existing object run their body through
// Guard, and the int64_t they answer is either the operation's result or kFault, the status that
// NewScalar and NewArgListOf test to undo their work. Typed data is routed by a type number:
// WithNumeric is tried first, then WithText, with blobs handled apart. Arrays of text or blobs are
// read in two steps, GetArray for the vector and then GetTextElements or GetBlobElements for its
// items.
void* NewValue() { return new (std::nothrow) DotNetNS::CQelValue(); }

int64_t ReleaseValue(void* p) {
    auto release = [&] {
        AsValue(p)->Release();
        return int64_t{0};
    };
    // A value of the library's own class only frees its storage: no host
    // code runs, and the previous result of a call is released on every call.
    return p && IsOwnValue(p) ? GuardOwn(p, release) : Guard(p, release);
}

// The pointer turns into void* as an IQelArgumentList*, the type the list calls cast it back to. A
// failed allocation stays null through the cast.
void* NewArgList() { return static_cast<IQelArgumentList*>(new (std::nothrow) DotNetNS::CQelArgumentList()); }

int64_t ReleaseArgList(void* p) {
    return Guard(p, [&] {
        static_cast<IQelArgumentList*>(p)->Release();
        return int64_t{0};
    });
}

int64_t ArgListGetCount(void* p) {
    return Guard(p, [&] { return int64_t{static_cast<IQelArgumentList*>(p)->GetCount()}; });
}

int64_t ArgListGet(void* p, uint32_t index, void** result) {
    return Guard(p, [&] {
        *result = static_cast<IQelArgumentList*>(p)->GetArgument(index);
        return int64_t{0};
    });
}

// The list takes value over once AddArgument returns; the clean-up in NewArgListOf rests on the
// same rule.
int64_t ArgListAdd(void* p, void* value) {
    return Guard(p, [&] {
        static_cast<IQelArgumentList*>(p)->AddArgument(AsValue(value));
        return int64_t{0};
    });
}

// One entry serves many small operations, picked by op. Only the setters that take a value read
// arg; SetNull ignores it, and setters answer 0. The lambda names its return type because its
// branches return both int and int64_t, which could not be deduced.
int64_t Header(void* p, HeaderOp op, int32_t arg) {
    return Guard(p, [&]() -> int64_t {
        IQelValue* v = AsValue(p);
        switch (op) {
            case HeaderOp::GetQelType: return v->GetQelType();
            case HeaderOp::SetQelType: v->SetQelType(arg); return 0;
            case HeaderOp::IsRef: return v->IsRef();
            case HeaderOp::SetRef: v->SetRef(arg); return 0;
            case HeaderOp::IsNull: return v->IsNull();
            case HeaderOp::SetNull: v->SetNull(); return 0;
            case HeaderOp::IsArray: return v->IsArray();
            case HeaderOp::SetArray: v->SetArray(arg); return 0;
            case HeaderOp::GetArrayCount: return int64_t{v->GetArrayCount()};
            case HeaderOp::GetArrayDimensional: return v->GetArrayDimensional();
            case HeaderOp::IsOneDimensionalArray: return v->IsOneDimensionalArray();
            case HeaderOp::SetOneDimensionalArray: v->SetOneDimensionalArray(arg); return 0;
            case HeaderOp::IsTwoDimensionalArray: return v->IsTwoDimensionalArray();
            case HeaderOp::SetTwoDimensionalArray: v->SetTwoDimensionalArray(arg); return 0;
            case HeaderOp::GetArrayRows: return int64_t{v->GetArrayRows()};
            case HeaderOp::GetArrayCols: return int64_t{v->GetArrayCols()};
        }
        // Reached only when op matches none of the cases, since each of them returns.
        throw std::invalid_argument("unknown header operation");
    });
}

// The buffer must have room for QelTypeStringCapacity units, as that many are copied however short
// the name is.
int64_t GetQelTypeString(void* p, QelChar* buffer) {
    return Guard(p, [&] {
        // Room beyond the 13 units a host must write, in case one writes more.
        QelChar local[64] = {};
        AsValue(p)->GetQelTypeString(local);
        // Ends the text inside the part that is copied. With a capacity of 13, index 12 becomes
        // zero, so a longer name is cut to 12 units and the caller still gets a terminated string.
        local[DotNetNS::QelTypeStringCapacity - 1] = 0;
        std::memcpy(buffer, local, sizeof(QelChar) * DotNetNS::QelTypeStringCapacity);
        return int64_t{0};
    });
}

int64_t GetElementNullFlags(void* p, const int32_t** data, int32_t* count) {
    return Guard(p, [&] {
        const std::vector<int32_t>* flags = nullptr;
        int32_t ok = AsValue(p)->GetElementNullFlags(&flags);
        HandOutElements(ok, flags, data, count);
        return int64_t{ok};
    });
}

int64_t SetElementNullFlags(void* p, const int32_t* data, int32_t count) {
    return Guard(p, [&] {
        // A count of zero or less gives an empty vector, and data is then not read.
        std::vector<int32_t> flags(data, data + (count > 0 ? count : 0));
        AsValue(p)->SetElementNullFlags(flags);
        return int64_t{0};
    });
}

// What data points to depends on type: for a numeric type it is room for one element, for a text
// type it is room for a pointer to the characters. An answer of 0 means either that the value gave
// nothing or that type belongs to neither group.
int64_t GetScalar(void* p, int32_t type, void* data) {
    return Guard(p, [&] {
        int32_t ok = 0;
        IQelValue* v = AsValue(p);
        if (WithNumeric(type, [&](auto fam) {
                using T = typename decltype(fam)::Elem;
                ok = decltype(fam)::Get(v, static_cast<T*>(data));
            }))
            return int64_t{ok};
        WithText(type, [&](auto fam) {
            const QelChar* text = nullptr;
            ok = decltype(fam)::Get(v, &text);
            // The pointer is stored only on success, so the caller's place keeps its old content
            // otherwise. The characters themselves are not copied here.
            if (ok) *static_cast<const QelChar**>(data) = text;
        });
        return int64_t{ok};
    });
}

namespace {

// The initialiser of host type type on v with what data points at: 1, or 0
// for a type that is not a scalar.
int64_t InitScalarOf(IQelValue* v, int32_t type, const void* data) {
    if (WithNumeric(type, [&](auto fam) {
            using T = typename decltype(fam)::Elem;
            decltype(fam)::Init(v, *static_cast<const T*>(data));
        }))
        return 1;
    bool known = WithText(type, [&](auto fam) { decltype(fam)::Init(v, static_cast<const QelChar*>(data)); });
    return known ? 1 : 0;
}

}  // namespace

int64_t InitScalar(void* p, int32_t type, const void* data) {
    return Guard(p, [&] { return InitScalarOf(AsValue(p), type, data); });
}

int64_t GetBlob(void* p, const uint8_t** data, int32_t* count) {
    return Guard(p, [&] {
        const std::vector<uint8_t>* bytes = nullptr;
        int32_t ok = AsValue(p)->GetBlob(&bytes);
        HandOutElements(ok, bytes, data, count);
        return int64_t{ok};
    });
}

int64_t InitBlob(void* p, const uint8_t* data, int32_t count) {
    return Guard(p, [&] {
        std::vector<uint8_t> bytes(data, data + (count > 0 ? count : 0));
        AsValue(p)->InitWithBlob(bytes, 0);
        return int64_t{0};
    });
}

int64_t GetSQLCA(void* p, void** variant) {
    return Guard(p, [&] {
        VARIANT* stored = nullptr;
        // The VARIANT is handed out by address, not copied, and the caller gets null when the
        // value reports none.
        int32_t ok = AsValue(p)->GetSQLCA(&stored);
        *variant = ok ? stored : nullptr;
        return int64_t{ok};
    });
}

int64_t InitSQLCA(void* p, const void* variant) {
    return Guard(p, [&] {
        // Checked before the dereference below, which needs a real VARIANT to bind to.
        if (!variant) throw std::invalid_argument("null VARIANT");
        AsValue(p)->InitWithSQLCA(*static_cast<const VARIANT*>(variant));
        return int64_t{0};
    });
}

int64_t VariantClear(void* variant) {
    return Guard(variant, [&] { return int64_t{::VariantClear(static_cast<VARIANT*>(variant))}; });
}

int64_t GetArray(void* p, int32_t type, int32_t twoDim, const void** data, int32_t* count, uint32_t* rows,
                 uint32_t* cols) {
    return Guard(p, [&] {
        IQelValue* v = AsValue(p);
        int32_t ok = 0;
        *data = nullptr;
        *count = 0;
        bool known = WithNumeric(type, [&](auto fam) {
            using T = typename decltype(fam)::Elem;
            const std::vector<T>* vec = nullptr;
            ok = GetVector<decltype(fam)>(v, twoDim != 0, &vec, rows, cols);
            HandOutElements(ok, vec, data, count);
        });
        if (!known)
            known = WithText(type, [&](auto fam) {
                const std::vector<QelString>* vec = nullptr;
                ok = GetVector<decltype(fam)>(v, twoDim != 0, &vec, rows, cols);
                HandOutVector(ok, vec, data, count);
            });
        if (!known && type == DotNetNS::QelType_Blob) {
            const std::vector<std::vector<uint8_t>>* vec = nullptr;
            ok = GetVector<FamBlob>(v, twoDim != 0, &vec, rows, cols);
            HandOutVector(ok, vec, data, count);
        }
        return int64_t{ok};
    });
}

int64_t GetTextElements(const void* vector, const QelChar** chars, int32_t* lengths, int32_t count) {
    return GuardOwn(vector, [&] {
        const auto& vec = *static_cast<const std::vector<QelString>*>(vector);
        size_t n = std::min(vec.size(), static_cast<size_t>(count > 0 ? count : 0));
        for (size_t i = 0; i < n; ++i) {
            chars[i] = vec[i].c_str();
            lengths[i] = ClampCount(vec[i].size());
        }
        return int64_t(n);
    });
}

int64_t GetBlobElements(const void* vector, const uint8_t** bytes, int32_t* lengths, int32_t count) {
    return GuardOwn(vector, [&] {
        const auto& vec = *static_cast<const std::vector<std::vector<uint8_t>>*>(vector);
        size_t n = std::min(vec.size(), static_cast<size_t>(count > 0 ? count : 0));
        for (size_t i = 0; i < n; ++i) {
            bytes[i] = vec[i].data();
            lengths[i] = ClampCount(vec[i].size());
        }
        return int64_t(n);
    });
}

// Takes numeric types only and answers 0 for others without reading data. Otherwise data must hold
// count elements, which are copied into a vector for the value to be set from.
int64_t InitArray(void* p, int32_t type, int32_t twoDim, const void* data, int32_t count, uint32_t rows,
                  uint32_t cols) {
    return Guard(p, [&] {
        bool known = WithNumeric(type, [&](auto fam) {
            using T = typename decltype(fam)::Elem;
            const T* first = static_cast<const T*>(data);
            std::vector<T> values(first, first + (count > 0 ? count : 0));
            InitVector<decltype(fam)>(AsValue(p), twoDim != 0, values, rows, cols);
        });
        return int64_t{known ? 1 : 0};
    });
}

int64_t InitTextArray(void* p, int32_t type, int32_t twoDim, const QelChar* chars, const int32_t* lengths,
                      int32_t count, uint32_t rows, uint32_t cols) {
    return Guard(p, [&] {
        std::vector<QelString> values;
        values.reserve(count > 0 ? count : 0);
        size_t offset = 0;
        for (int32_t i = 0; i < count; ++i) {
            size_t len = lengths[i] > 0 ? static_cast<size_t>(lengths[i]) : 0;
            values.emplace_back(chars + offset, len);
            offset += len;
        }
        bool known =
            WithText(type, [&](auto fam) { InitVector<decltype(fam)>(AsValue(p), twoDim != 0, values, rows, cols); });
        return int64_t{known ? 1 : 0};
    });
}

// Uses the packing of InitTextArray, with bytes for characters. There is no type to look up, so
// success is always answered with 1.
int64_t InitBlobArray(void* p, int32_t twoDim, const uint8_t* bytes, const int32_t* lengths, int32_t count,
                      uint32_t rows, uint32_t cols) {
    return Guard(p, [&] {
        std::vector<std::vector<uint8_t>> values;
        values.reserve(count > 0 ? count : 0);
        size_t offset = 0;
        for (int32_t i = 0; i < count; ++i) {
            size_t len = lengths[i] > 0 ? static_cast<size_t>(lengths[i]) : 0;
            values.emplace_back(bytes + offset, bytes + offset + len);
            offset += len;
        }
        InitVector<FamBlob>(AsValue(p), twoDim != 0, values, rows, cols);
        return int64_t{1};
    });
}

// The entries that are not null, from index *next on while the index is below
// GetCount (read again on every pass), into at most capacity places; *next
// ends after the last index read. Answers how many were written: fewer than
// capacity once the list is walked to its end. A list whose count claims more
// than it holds thus costs its caller room for what it really holds.
int64_t ReadArgEntries(void* p, uint32_t* next, void** values, int32_t capacity) {
    return Guard(p, [&]() -> int64_t {
        auto* list = static_cast<IQelArgumentList*>(p);
        int32_t n = 0;
        uint32_t i = *next;
        // For entries a, null, b, c and a capacity of 2, the first call writes a and b and leaves
        // *next at 3. The second writes c and answers 1, which is below capacity and so tells the
        // caller that the list is done.
        for (; n < capacity && static_cast<int64_t>(i) < list->GetCount(); ++i) {
            IQelValue* v = list->GetArgument(i);
            if (v) values[n++] = v;
        }
        *next = i;
        return n;
    });
}

int64_t NewScalar(int32_t type, const void* data, void** result) {
    *result = nullptr;
    auto* value = new (std::nothrow) DotNetNS::CQelValue();
    if (!value) {
        RecordFault("out of memory");
        return kFault;
    }
    int64_t status = GuardOwn(value, [&] { return InitScalarOf(value, type, data); });
    if (status == kFault) {
        value->Release();
        return kFault;
    }
    *result = value;
    return status;
}

int64_t NewArgListOf(void** values, int32_t count, void** result) {
    *result = nullptr;
    auto* list = new (std::nothrow) DotNetNS::CQelArgumentList();
    if (!list) {
        RecordFault("out of memory");
        return kFault;
    }
    int32_t added = 0;
    int64_t status = GuardOwn(list, [&] {
        if (count > 0) list->Reserve(static_cast<size_t>(count));
        for (; added < count; ++added) list->AddArgument(AsValue(values[added]));
        return int64_t{0};
    });
    if (status == kFault) {
        // The caller handed every value over: those the list did not take
        // are released here, the list releases the others.
        for (int32_t i = added; i < count; ++i)
            if (values[i]) AsValue(values[i])->Release();
        list->Release();
        return kFault;
    }
    *result = list;
    return 0;
}

}  // namespace hostcall
}  // namespace dni
