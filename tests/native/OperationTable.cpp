// The rows of the native operation table against the invoker's slots: each
// slot after slot 0 is the operation of exactly one row, and a row names only
// slots the interface has. A slot appended without a row, or a row claiming
// another's slot, is caught here; the slots' own numbers are SlotOrder's.
// The README's table of slots is held to the same numbers and names.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "VirtualSlots.h"
#include "dotnetinvoker/IDotNetFrameworkInvoker.h"
#include "runtime/OperationTable.h"

namespace {

using dni_native_test::TableIndex;
using dni_native_test::VirtualIndexOf;
using DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker;

using NamedIndex = std::pair<const char*, ptrdiff_t>;

// The table indices of a row's slots, each with its name; a name the
// interface lacks does not compile.
#define DNI_SLOT_INDEX(name) \
    NamedIndex { #name, VirtualIndexOf(&IDotNetFrameworkInvoker::name) }
#define DNI_SLOT_INDICES_1(a) DNI_SLOT_INDEX(a)
#define DNI_SLOT_INDICES_2(a, b) DNI_SLOT_INDEX(a), DNI_SLOT_INDEX(b)
#define DNI_SLOT_INDICES_3(a, b, c) DNI_SLOT_INDEX(a), DNI_SLOT_INDEX(b), DNI_SLOT_INDEX(c)
#define DNI_SLOT_INDICES_4(a, b, c, d) DNI_SLOT_INDEX(a), DNI_SLOT_INDEX(b), DNI_SLOT_INDEX(c), DNI_SLOT_INDEX(d)
#define DNI_PICK_SLOT_INDICES(_1, _2, _3, _4, chosen, ...) chosen
#define DNI_SLOT_INDICES(...)                                                                                          \
    DNI_PICK_SLOT_INDICES(__VA_ARGS__, DNI_SLOT_INDICES_4, DNI_SLOT_INDICES_3, DNI_SLOT_INDICES_2, DNI_SLOT_INDICES_1, \
                          unused)                                                                                      \
    (__VA_ARGS__)

// Each slot the rows name, by number.
std::map<int, std::string> NamesOfSlots() {
    std::map<int, std::string> names;
#define DNI_NAME_SLOTS(entry, thunk, ...)                          \
    for (const NamedIndex& slot : {DNI_SLOT_INDICES(__VA_ARGS__)}) \
        names[static_cast<int>(slot.second) - 1] = slot.first;
    DNI_OPERATIONS(DNI_NAME_SLOTS)
#undef DNI_NAME_SLOTS
    return names;
}

TEST(OperationTable, EverySlotIsTheOperationOfOneRow) {
    // The first slot past the interface's last.
    struct Last : IDotNetFrameworkInvoker {
        virtual void After() {}
    };
    const int end = static_cast<int>(VirtualIndexOf(&Last::After)) - 1;
    ASSERT_GT(end, 1);

    std::map<int, std::vector<std::string>> rowsOfSlot;
    std::ostringstream problems;
#define DNI_CLAIM_SLOTS(entry, thunk, ...)                                                                        \
    for (const NamedIndex& slot : {DNI_SLOT_INDICES(__VA_ARGS__)}) {                                              \
        if (slot.second < TableIndex(1))                                                                          \
            problems << #entry " names " << slot.first << ", which is no operation's slot\n";                     \
        else                                                                                                      \
            rowsOfSlot[static_cast<int>(slot.second) - 1].push_back(#entry " (" + std::string(slot.first) + ")"); \
    }
    DNI_OPERATIONS(DNI_CLAIM_SLOTS)
#undef DNI_CLAIM_SLOTS

    for (int slot = 1; slot < end; ++slot) {
        const std::vector<std::string>& rows = rowsOfSlot[slot];
        if (rows.size() == 1) continue;
        problems << "slot " << slot << " is the operation of " << rows.size() << " rows";
        for (const std::string& row : rows) problems << " " << row;
        problems << "\n";
    }
    EXPECT_EQ(problems.str(), "");
}

// The README's table of slots, the host's reference to them ("| slot |
// `name` | ..." rows under its "| Slot | Operation |" heading), names every
// slot by its number.
TEST(OperationTable, TheReadmeNamesEverySlot) {
    std::ifstream readme(DNI_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::map<int, std::string> documented;
    bool inTable = false;
    std::string line;
    while (std::getline(readme, line)) {
        if (!inTable) {
            inTable = line.rfind("| Slot | Operation |", 0) == 0;
            continue;
        }
        if (line.empty()) break;
        int slot = 0;
        char name[128] = {};
        if (std::sscanf(line.c_str(), "| %d | `%127[A-Za-z0-9_]` |", &slot, name) == 2) documented[slot] = name;
    }
    EXPECT_EQ(documented, NamesOfSlots());
}

}  // namespace
