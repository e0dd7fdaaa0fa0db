// qelcall --version: qelcall's own version, the library's it runs on and the
// managed runtime's.
#pragma once

namespace qelcall {

// Prints the versions (one JSON document with json) and returns the exit
// status: 0, or 1 when the library's or the runtime's version cannot be told.
// Starts no runtime.
int PrintVersion(bool json);

}  // namespace qelcall
