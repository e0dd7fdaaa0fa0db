// A managed object that becomes an sqlca value travels as a COM object of our
// own, not as the runtime's COM-callable wrapper. That wrapper leaves a handle
// to the object on the calling thread's handle stack each time its count rises
// from or falls to zero (outside any handle frame), and the runtime aborts when
// it unloads a domain that such a stray handle points into; it also frees the
// wrapper with the object's domain while the host may still hold it.
//
// The carrier holds the object through a strong GC handle. Unloading a domain
// clears every handle that points into it, so a carrier whose handle reads
// null belongs to a domain that is gone. Release never calls into the runtime,
// since the host may release on a thread the runtime does not know: the handle
// of a carrier that has gone is freed the next time a carrier is made or read.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "dotnetinvoker/Variant.h"
#include "interop/CrossingLayout.h"
#include "interop/HostCalls.h"

namespace dni {
namespace {

constexpr HRESULT E_NOTIMPL_RESULT = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE_RESULT = static_cast<HRESULT>(0x80004002u);

struct CarrierVtbl {
    HRESULT (*QueryInterface)(void* self, const void* riid, void** ppv);
    uint32_t (*AddRef)(void* self);
    uint32_t (*Release)(void* self);
    HRESULT (*GetTypeInfoCount)(void* self, uint32_t* count);
    HRESULT (*GetTypeInfo)(void* self, uint32_t index, uint32_t locale, void** info);
    HRESULT (*GetIDsOfNames)(void* self, const void* riid, void* names, uint32_t count, uint32_t locale, int32_t* ids);
    HRESULT(*Invoke)
    (void* self, int32_t id, const void* riid, uint32_t locale, uint16_t flags, void* params, void* result,
     void* exception, uint32_t* argError);
};

struct Carrier {
    const CarrierVtbl* vtbl;
    std::atomic<uint32_t> refs;
    uint32_t gcHandle;
};

std::mutex g_retiredLock;
std::vector<uint32_t> g_retiredHandles;

void RetireHandle(uint32_t handle) {
    try {
        std::lock_guard<std::mutex> lock(g_retiredLock);
        g_retiredHandles.push_back(handle);
    } catch (...) {
        // Out of memory: the object stays reachable, which is safe.
    }
}

// Runs only inside an internal call, where the thread is the runtime's.
void FreeRetiredHandles() {
    std::vector<uint32_t> handles;
    {
        std::lock_guard<std::mutex> lock(g_retiredLock);
        handles.swap(g_retiredHandles);
    }
    for (uint32_t h : handles) mono_gchandle_free(h);
}

const uint8_t kIidUnknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
const uint8_t kIidDispatch[16] = {0x00, 0x04, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

uint32_t CarrierAddRef(void* self) { return ++static_cast<Carrier*>(self)->refs; }

uint32_t CarrierRelease(void* self) {
    auto* c = static_cast<Carrier*>(self);
    uint32_t left = --c->refs;
    if (left == 0) {
        RetireHandle(c->gcHandle);
        delete c;
    }
    return left;
}

HRESULT CarrierQueryInterface(void* self, const void* riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (!riid) return E_INVALIDARG;
    if (std::memcmp(riid, kIidUnknown, 16) != 0 && std::memcmp(riid, kIidDispatch, 16) != 0)
        return E_NOINTERFACE_RESULT;
    CarrierAddRef(self);
    *ppv = self;
    return S_OK;
}

// The object is reached through the library, not through late binding.
HRESULT CarrierGetTypeInfoCount(void*, uint32_t* count) {
    if (!count) return E_INVALIDARG;
    *count = 0;
    return S_OK;
}
HRESULT CarrierGetTypeInfo(void*, uint32_t, uint32_t, void**) { return E_NOTIMPL_RESULT; }
HRESULT CarrierGetIDsOfNames(void*, const void*, void*, uint32_t, uint32_t, int32_t*) { return E_NOTIMPL_RESULT; }
HRESULT CarrierInvoke(void*, int32_t, const void*, uint32_t, uint16_t, void*, void*, void*, uint32_t*) {
    return E_NOTIMPL_RESULT;
}

const CarrierVtbl kCarrierVtbl = {CarrierQueryInterface, CarrierAddRef,        CarrierRelease, CarrierGetTypeInfoCount,
                                  CarrierGetTypeInfo,    CarrierGetIDsOfNames, CarrierInvoke};

Carrier* AsCarrier(void* unknown) {
    auto* c = static_cast<Carrier*>(unknown);
    return c && c->vtbl == &kCarrierVtbl ? c : nullptr;
}

// SqlcaCrossing.Export(object), which gives the object's form for another
// domain; it runs in the object's own domain.
MonoMethod* Exporter() {
    static MonoMethod* method = [] {
        MonoImage* image = mono_image_loaded("DotNetFrameworkInvoker");
        MonoClass* klass = image ? mono_class_from_name(image, "DotNetFrameworkInvokerNS", "SqlcaCrossing") : nullptr;
        return klass ? mono_class_get_method_from_name(klass, "Export", 1) : nullptr;
    }();
    return method;
}

// The exported form of obj, made in its domain and copied into here; null when
// none could be had.
MonoObject* ExportInto(MonoDomain* here, MonoDomain* owner, MonoObject* obj) {
    MonoMethod* exporter = Exporter();
    if (!exporter) return nullptr;
    std::vector<uint8_t> bytes;
    bool exported = false;
    mono_domain_set(owner, 0);
    void* args[1] = {obj};
    MonoObject* exc = nullptr;
    MonoObject* form = mono_runtime_invoke(exporter, nullptr, args, &exc);
    if (form && !exc) {
        auto* array = reinterpret_cast<MonoArray*>(form);
        size_t n = mono_array_length(array);
        const auto* data = reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(array, 1, 0));
        try {
            bytes.assign(data, data + n);
            exported = true;
        } catch (...) {
        }
    }
    mono_domain_set(here, 0);
    if (!exported) return nullptr;
    MonoArray* copy = mono_array_new(here, mono_get_byte_class(), bytes.size());
    if (!copy) return nullptr;
    if (!bytes.empty()) std::memcpy(mono_array_addr_with_size(copy, 1, 0), bytes.data(), bytes.size());
    return reinterpret_cast<MonoObject*>(copy);
}

}  // namespace

namespace hostcall {

// A new carrier of obj with one reference, or null.
void* NewSqlcaCarrier(MonoObject* obj) {
    FreeRetiredHandles();
    if (!obj) return nullptr;
    auto* c = new (std::nothrow) Carrier{&kCarrierVtbl, {1}, 0};
    if (!c) return nullptr;
    c->gcHandle = mono_gchandle_new(obj, 0);
    return c;
}

// The object of a carrier for the calling domain; *state says what was found.
MonoObject* ResolveSqlcaCarrier(void* unknown, SqlcaCarrierState* state) {
    *state = SqlcaCarrierState::NotACarrier;
    FreeRetiredHandles();
    Carrier* c = AsCarrier(unknown);
    if (!c) return nullptr;
    MonoObject* target = mono_gchandle_get_target(c->gcHandle);
    if (!target) {
        *state = SqlcaCarrierState::DomainUnloaded;
        return nullptr;
    }
    MonoDomain* here = mono_domain_get();
    MonoDomain* owner = mono_object_get_domain(target);
    if (owner == here) {
        *state = SqlcaCarrierState::SameDomain;
        return target;
    }
    *state = SqlcaCarrierState::OtherDomain;
    return ExportInto(here, owner, target);
}

}  // namespace hostcall
}  // namespace dni
