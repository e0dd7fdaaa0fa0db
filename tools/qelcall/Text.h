// UTF-8 (the terminal's text) to and from UTF-16 (the host's text).
#pragma once

#include <string>

#include "dotnetinvoker/QelTypes.h"

namespace qelcall {

// Malformed UTF-8 and lone surrogates become U+FFFD rather than failing:
// a report must always print.
QelString ToUtf16(const std::string& text);
std::string ToUtf8(const QelString& text);
std::string ToUtf8(const QelChar* text);  // null reads as empty

}  // namespace qelcall
