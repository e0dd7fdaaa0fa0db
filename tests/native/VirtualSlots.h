// Where a virtual member function sits in its class's table, read from a
// pointer to it under the Itanium C++ ABI (g++ here). Slot 0, the virtual
// destructor, takes two table entries (complete and deleting destructor), so
// the operation in slot k >= 1 sits at table index k + 1.
#pragma once

#include <cstddef>
#include <cstring>

namespace dni_native_test {

constexpr ptrdiff_t TableIndex(int slot) { return slot + 1; }

// The table index a pointer to a virtual member function refers to, or -1
// when it does not name a virtual function.
template <class Pmf>
ptrdiff_t VirtualIndexOf(Pmf pmf) {
    struct Representation {
        ptrdiff_t ptr;
        ptrdiff_t adj;
    } raw;
    static_assert(sizeof(Pmf) == sizeof(Representation), "not the Itanium member pointer layout");
    std::memcpy(&raw, &pmf, sizeof raw);
    if (!(raw.ptr & 1) || raw.adj != 0) return -1;
    return (raw.ptr - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

}  // namespace dni_native_test
