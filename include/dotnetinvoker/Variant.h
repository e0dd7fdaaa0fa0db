// A small OLE Automation VARIANT layer for a platform without OLE.
//
// The layout is the one the managed runtime's Marshal.GetNativeVariantForObject
// writes here: a 16-bit type tag at offset 0 and the value at offset 8, 24 bytes
// in all. Header-only, so that the host and the library share it without the
// library exporting it.
//
// A host carries an sqlca value (a COM object) in one of these
// (IQelValue::InitWithSQLCA). A VARIANT owns what it holds unless VT_BYREF
// is set: a BSTR, or one reference to a COM object. Arrays (VT_ARRAY) are not
// supported by this layer.
#pragma once

#include <dlfcn.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

typedef uint16_t VARTYPE;
typedef int32_t HRESULT;
typedef char16_t* BSTR;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0fff,
};

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);

// A COM object: a pointer to a table whose first three entries are
// QueryInterface, AddRef and Release.
struct IUnknownVtbl {
    HRESULT (*QueryInterface)(void* self, const void* riid, void** ppv);
    uint32_t (*AddRef)(void* self);
    uint32_t (*Release)(void* self);
};
struct IUnknown {
    const IUnknownVtbl* lpVtbl;
};
typedef IUnknown IDispatch;

struct VARIANT {
    VARTYPE vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int64_t llVal;
        uint64_t ullVal;
        int32_t lVal;
        uint32_t ulVal;
        int16_t iVal;
        uint16_t uiVal;
        int8_t cVal;
        uint8_t bVal;
        float fltVal;
        double dblVal;
        int16_t boolVal;  // VARIANT_TRUE is -1 (0xFFFF)
        int32_t scode;
        double date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        void* byref;
        uint8_t raw[16];
    };
};
static_assert(sizeof(VARIANT) == 24, "VARIANT must have the OLE Automation layout");
static_assert(offsetof(VARIANT, llVal) == 8, "VARIANT value must sit at offset 8");

namespace dotnetinvoker_variant_detail {

// A BSTR is a block with a 32-bit byte count in front of the text; the pointer
// is the text. The runtime allocates them, so the runtime's own release is used
// when it is present in the process, and the block is freed directly otherwise.
inline void FreeBstr(BSTR s) {
    if (!s) return;
    typedef void (*FreeFn)(void*);
    static FreeFn runtimeFree = reinterpret_cast<FreeFn>(dlsym(RTLD_DEFAULT, "mono_free_bstr"));
    if (runtimeFree)
        runtimeFree(s);
    else
        std::free(reinterpret_cast<char*>(s) - 4);
}

inline BSTR AllocBstr(const char16_t* text, uint32_t units) {
    auto* block = static_cast<char*>(std::malloc(4 + static_cast<size_t>(units) * 2 + 2));
    if (!block) return nullptr;
    uint32_t bytes = units * 2;
    std::memcpy(block, &bytes, 4);
    if (units) std::memcpy(block + 4, text, static_cast<size_t>(units) * 2);
    std::memset(block + 4 + static_cast<size_t>(units) * 2, 0, 2);
    return reinterpret_cast<BSTR>(block + 4);
}

inline uint32_t BstrUnits(BSTR s) {
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char*>(s) - 4, 4);
    return bytes / 2;
}

}  // namespace dotnetinvoker_variant_detail

// Makes *v an empty VARIANT (VT_EMPTY) without releasing anything it held. A
// null pointer is ignored.
inline void VariantInit(VARIANT* v) {
    if (!v) return;
    std::memset(v, 0, sizeof(VARIANT));
    v->vt = VT_EMPTY;
}

// Releases what the variant owns (a BSTR, a COM reference) and leaves it empty.
// By-reference variants own nothing. Answers S_OK; E_INVALIDARG for a null
// pointer; DISP_E_BADVARTYPE for an array, which is left untouched.
inline HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    VARTYPE vt = v->vt;
    if ((vt & VT_ARRAY) && !(vt & VT_BYREF)) return DISP_E_BADVARTYPE;
    if (!(vt & VT_BYREF)) {
        switch (vt & VT_TYPEMASK) {
            case VT_BSTR: dotnetinvoker_variant_detail::FreeBstr(v->bstrVal); break;
            case VT_DISPATCH:
            case VT_UNKNOWN:
                if (v->punkVal && v->punkVal->lpVtbl) v->punkVal->lpVtbl->Release(v->punkVal);
                break;
            default: break;
        }
    }
    std::memset(v, 0, sizeof(VARIANT));
    v->vt = VT_EMPTY;
    return S_OK;
}

// Makes dest an independent copy of src: a new BSTR, one more COM reference,
// after releasing what dest held. Answers S_OK (also when dest is src);
// E_INVALIDARG for a null pointer; DISP_E_BADVARTYPE when either is an
// array; E_OUTOFMEMORY when the BSTR cannot be copied. On a failure dest is
// as it was.
inline HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    VARTYPE vt = src->vt;
    if ((vt & VT_ARRAY) && !(vt & VT_BYREF)) return DISP_E_BADVARTYPE;
    VARIANT copy;
    std::memcpy(&copy, src, sizeof(VARIANT));
    if (!(vt & VT_BYREF)) {
        switch (vt & VT_TYPEMASK) {
            case VT_BSTR:
                if (src->bstrVal) {
                    copy.bstrVal = dotnetinvoker_variant_detail::AllocBstr(
                        src->bstrVal, dotnetinvoker_variant_detail::BstrUnits(src->bstrVal));
                    if (!copy.bstrVal) return E_OUTOFMEMORY;
                }
                break;
            case VT_DISPATCH:
            case VT_UNKNOWN:
                if (src->punkVal && src->punkVal->lpVtbl) src->punkVal->lpVtbl->AddRef(src->punkVal);
                break;
            default: break;
        }
    }
    HRESULT hr = VariantClear(dest);
    if (hr != S_OK) {
        // dest could not be released; drop what was taken for the copy.
        VariantClear(&copy);
        return hr;
    }
    std::memcpy(dest, &copy, sizeof(VARIANT));
    return S_OK;
}
