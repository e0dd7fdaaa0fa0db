#include "TestSupport.h"

#include <fstream>

namespace dni_test {

QelString U(const std::string& text) {
    QelString out;
    // Decode UTF-8 into UTF-16, with surrogate pairs for the supplementary planes.
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) { cp = c & 0x07; extra = 3; }
        else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
        else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<QelChar>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<QelChar>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<QelChar>(cp));
        }
    }
    return out;
}

std::string Text(const QelString& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size()) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else if (cp < 0x800) { out.push_back(static_cast<char>(0xC0 | (cp >> 6))); out.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
        else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string Text(const QelChar* text) { return text ? Text(QelString(text)) : std::string("<null>"); }

std::string FixturePath(const std::string& file) { return std::string(DNI_FIXTURE_DIR) + "/" + file; }
std::string LibraryDir() { return DNI_LIB_DIR; }
std::string MonoAssemblyPath(const std::string& file) { return "/usr/lib/mono/4.5/" + file; }

std::string AssemblyError(uint64_t handle) {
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
