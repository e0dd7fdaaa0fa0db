/*
 * Converts test text between UTF-8 and the host's UTF-16, builds fixture paths and copies a
 * handle's error text out of the plug-in's invoker.
 */
#include "TestSupport.h"

#include <fstream>

#include "dotnetinvoker/QelText.h"

namespace dni_test {

QelString U(const std::string& text) { return DotNetNS::Utf8ToQel(text); }

std::string Text(const QelString& text) { return DotNetNS::QelToUtf8(text); }

std::string Text(const QelChar* text) { return text ? Text(QelString(text)) : std::string("<null>"); }

std::string FixturePath(const std::string& file) { return std::string(DNI_FIXTURE_DIR) + "/" + file; }
std::string LibraryDir() { return DNI_LIB_DIR; }
std::string MonoAssemblyPath(const std::string& file) { return "/usr/lib/mono/4.5/" + file; }

std::string AssemblyError(uint64_t handle) {
    // Starts as null, so a call that sets no text makes the result "<null>".
    const QelChar* text = nullptr;
    Invoker()->DotNetAssembly_GetErrorText(handle, &text);
    return Text(text);
}

std::string ObjectError(uint64_t handle) {
    const QelChar* text = nullptr;
    Invoker()->DotNetObject_GetErrorText(handle, &text);
    return Text(text);
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace dni_test
