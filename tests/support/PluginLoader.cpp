/*
 * Opens the plug-in library on first use and hands out its entry function. g_openLock orders the
 * choice of global or local scope against the opening, and g_entry, once set, serves later callers
 * without the lock. A failure to open or resolve ends the process.
 */
#include "PluginLoader.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace dni_test {
namespace {

std::mutex g_openLock;
bool g_global = false;
std::atomic<CreateDotNetInvokerFunction> g_entry{nullptr};

[[noreturn]] void GiveUp(const std::string& what) {
    std::fprintf(stderr, "plug-in loader: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

std::string LastLoaderError() {
    const char* text = dlerror();
    return text ? text : "no reason given";
}

}  // namespace

bool OpenPluginGlobally() {
    std::lock_guard<std::mutex> lock(g_openLock);
    // Once the entry is stored the scope is fixed, so a late request just reports it: false after
    // a local open.
    if (g_entry.load()) return g_global;
    g_global = true;
    return true;
}

bool PluginOpenedGlobally() {
    std::lock_guard<std::mutex> lock(g_openLock);
    return g_global;
}

CreateDotNetInvokerFunction PluginEntry() {
    if (CreateDotNetInvokerFunction entry = g_entry.load()) return entry;
    std::lock_guard<std::mutex> lock(g_openLock);
    // Another thread may have opened the library while this one waited for the lock.
    if (CreateDotNetInvokerFunction entry = g_entry.load()) return entry;
    const std::string path = std::string(DNI_LIB_DIR) + "/libdotnetinvoker.so";
    // Never closed: the runtime inside cannot be shut down and started again.
    void* library = dlopen(path.c_str(), RTLD_NOW | (g_global ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!library) GiveUp("cannot open " + path + ": " + LastLoaderError());
    void* symbol = dlsym(library, "CreateDotNetInvoker");
    if (!symbol) GiveUp(path + " has no CreateDotNetInvoker: " + LastLoaderError());
    auto entry = reinterpret_cast<CreateDotNetInvokerFunction>(symbol);
    g_entry.store(entry);
    return entry;
}

}  // namespace dni_test
