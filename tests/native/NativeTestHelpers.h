// Small doubles shared by the native tests of the value layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "dotnetinvoker/QelValue.h"

namespace dni_native_test {

// ASCII-only conversions: enough for type names and test texts, and readable
// in failure messages.
inline QelString W(const char* text) {
    QelString out;
    for (; *text; ++text) out.push_back(static_cast<QelChar>(static_cast<unsigned char>(*text)));
    return out;
}

inline std::string A(const QelString& text) {
    std::string out;
    for (QelChar c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

inline std::string TypeName(DotNetNS::IQelValue& v) {
    QelChar buffer[DotNetNS::QelTypeStringCapacity];
    v.GetQelTypeString(buffer);
    return A(QelString(buffer));
}

// A COM object that counts the references it is given and taken.
struct FakeUnknown {
    IUnknown base;
    int addRefs = 0;
    int releases = 0;

    FakeUnknown() : base{&kVtbl} {}
    IUnknown* Unknown() { return &base; }
    int Outstanding() const { return addRefs - releases; }

private:
    static FakeUnknown* Self(void* p) { return reinterpret_cast<FakeUnknown*>(p); }
    static HRESULT QueryInterface(void*, const void*, void** ppv) {
        if (ppv) *ppv = nullptr;
        return E_INVALIDARG;
    }
    static uint32_t AddRef(void* p) { return static_cast<uint32_t>(++Self(p)->addRefs); }
    static uint32_t Release(void* p) { return static_cast<uint32_t>(++Self(p)->releases); }
    static constexpr IUnknownVtbl kVtbl{&QueryInterface, &AddRef, &Release};
};
static_assert(offsetof(FakeUnknown, base) == 0, "the object must start with its table pointer");

inline VARIANT UnknownVariant(FakeUnknown& object, VARTYPE vt = VT_UNKNOWN) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.punkVal = object.Unknown();
    return v;
}

// A BSTR in the layer's own allocation; the caller clears the variant.
inline VARIANT BstrVariant(const char* text) {
    QelString w = W(text);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = dotnetinvoker_variant_detail::AllocBstr(w.c_str(), static_cast<uint32_t>(w.size()));
    return v;
}

// A library value that reports how it ends: through Release, or deleted.
class CountedValue : public DotNetNS::CQelValue {
public:
    struct Counters {
        int releases = 0;
        int destroyed = 0;
    };
    explicit CountedValue(Counters& counters) : m_counters(counters) {}
    ~CountedValue() override { ++m_counters.destroyed; }
    void Release() override {
        ++m_counters.releases;
        delete this;
    }

private:
    Counters& m_counters;
};

}  // namespace dni_native_test
