// Native and managed code each name what they share where they meet (result
// codes, type codes, the host type tables' rows, element kinds, header operations, the scalar slot, the
// plan signature and a method call's working room). The managed side reports
// its values by reflection; every name must be on both sides, with one value.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "ManagedRunner.h"
#include "dotnetinvoker/QelTypes.h"
#include "interop/CrossingLayout.h"
#include "value/HostTypeTable.h"

namespace {

using Values = std::map<std::string, int64_t>;

Values NativeValues() {
    Values v;
    for (int32_t code = -100; code <= 100; ++code) {
        const char* name = DotNetFrameworkInvokerNS::DotNetErrorCodeName(code);
        if (name) v[std::string("EnumDotNetErrorCode.") + name] = code;
    }

    v["EnumQelValueType.QelType_None"] = DotNetNS::QelType_None;
#define DNI_CODE3(stem, name, element) v["EnumQelValueType.QelType_" #stem] = DotNetNS::QelType_##stem;
#define DNI_CODE2(stem, name) v["EnumQelValueType.QelType_" #stem] = DotNetNS::QelType_##stem;
    DNI_NUMERIC_HOST_TYPES(DNI_CODE3)
    DNI_TEXT_HOST_TYPES(DNI_CODE2)
    DNI_OTHER_HOST_TYPES(DNI_CODE2)
#undef DNI_CODE2
#undef DNI_CODE3

    // Each table's rows: their order, shape and bulk element kind.
#define DNI_SHAPE(shape, value) v["HostShape." #shape] = value;
    DNI_HOST_SHAPES(DNI_SHAPE)
#undef DNI_SHAPE
    int position = 0;
#define DNI_ROW(stem, shape)                       \
    v["HostType." #stem ".Position"] = position++; \
    v["HostType." #stem ".Shape"] = v.at("HostShape." #shape);
#define DNI_NUMBER_ROW(C, stem, name, element, kind, dotnetElement) \
    DNI_ROW(stem, Number)                                           \
    v["HostType." #stem ".Kind"] = static_cast<int32_t>(dni::ElementKind::kind);
#define DNI_TEXT_ROW(C, stem, name) DNI_ROW(stem, Text)
#define DNI_BLOB_ROW(C, stem, name) DNI_ROW(stem, Blob)
#define DNI_SQLCA_ROW(C, stem, name) DNI_ROW(stem, Sqlca)
    DNI_HOST_TYPE_ROWS(, DNI_NUMBER_ROW, DNI_TEXT_ROW, DNI_BLOB_ROW, DNI_SQLCA_ROW)
#undef DNI_SQLCA_ROW
#undef DNI_BLOB_ROW
#undef DNI_TEXT_ROW
#undef DNI_NUMBER_ROW
#undef DNI_ROW
    v["EnumArrayDimensional.ArrayDimensional_None"] = DotNetNS::ArrayDimensional_None;
    v["EnumArrayDimensional.ArrayDimensional_One"] = DotNetNS::ArrayDimensional_One;
    v["EnumArrayDimensional.ArrayDimensional_Two"] = DotNetNS::ArrayDimensional_Two;

#define DNI_KIND(kind, stem, element) v["ElemKind." #kind] = static_cast<int32_t>(dni::ElementKind::kind);
    DNI_ELEMENT_KINDS(DNI_KIND)
    DNI_TO_HOST_ONLY_ELEMENT_KINDS(DNI_KIND)
#undef DNI_KIND
#define DNI_OP(op, value) v["HeaderOp." #op] = static_cast<int32_t>(dni::HeaderOp::op);
    DNI_HEADER_OPS(DNI_OP)
#undef DNI_OP
#define DNI_SLOT(kind, value) v["SlotKind." #kind] = static_cast<int32_t>(dni::SlotKind::kind);
    DNI_SLOT_KINDS(DNI_SLOT)
#undef DNI_SLOT
#define DNI_SQLCA(state, value) v["SqlcaCarrierState." #state] = static_cast<int32_t>(dni::SqlcaCarrierState::state);
    DNI_SQLCA_CARRIER_STATES(DNI_SQLCA)
#undef DNI_SQLCA

    v["NativeHost.Fault"] = dni::kFault;
    v["NativeHost.NullableElements"] = dni::kNullableElements;

    v["ScalarSlot.Size"] = sizeof(dni::ScalarSlot);
    v["ScalarSlot.Kind"] = offsetof(dni::ScalarSlot, kind);
    v["ScalarSlot.Type"] = offsetof(dni::ScalarSlot, type);
    v["ScalarSlot.Ok"] = offsetof(dni::ScalarSlot, ok);
    v["ScalarSlot.Length"] = offsetof(dni::ScalarSlot, length);
    v["ScalarSlot.Bits"] = offsetof(dni::ScalarSlot, bits);
    v["ScalarSlot.Pointer"] = offsetof(dni::ScalarSlot, pointer);

    v["CrossingLayout.AssemblyHandle"] = dni::kAssemblyHandle;
    v["CrossingLayout.ObjectHandle"] = dni::kObjectHandle;
    v["CrossingLayout.ErrorText"] = dni::kErrorText;
    v["CrossingLayout.AssemblyPathText"] = dni::kAssemblyPathText;
    v["CrossingLayout.ClassNameText"] = dni::kClassNameText;
    v["CrossingLayout.EntryRoom"] = dni::kEntryRoom;
    v["CrossingLayout.SlotRoom"] = dni::kSlotRoom;
    v["CrossingLayout.TextRoomChars"] = dni::kTextRoomChars;
    v["CrossingLayout.TextLengthBytes"] = dni::kTextLengthBytes;
    v["CrossingLayout.SlotBytes"] = sizeof(dni::ScalarSlot);
    v["CrossingLayout.PlanHostTypesOffset"] = offsetof(dni::PlanSignature, hostTypes);
    v["CrossingLayout.PlanOutTypesOffset"] = offsetof(dni::PlanSignature, outTypes);
    v["CrossingLayout.PlanHeaderBytes"] = dni::kPlanHeaderBytes;

    v["CallScratch.TextChars"] = dni::kTextRoomChars;
    v["CallScratch.EntriesBytes"] = dni::kCallRoomEntriesBytes;
    v["CallScratch.SlotsBytes"] = dni::kCallRoomSlotsBytes;
    v["CallScratch.BitsBytes"] = dni::kCallRoomBitsBytes;
    v["CallScratch.TextsBytes"] = dni::kCallRoomTextsBytes;
    v["CallScratch.Size"] = dni::kCallRoomBytes;
    return v;
}

// "name=value" lines; a line of another shape is kept under its own text,
// with no native twin, so that it shows up as a difference.
Values Parse(const std::string& text) {
    Values v;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            v["unreadable line: " + line] = 0;
            continue;
        }
        v[line.substr(0, eq)] = std::stoll(line.substr(eq + 1));
    }
    return v;
}

TEST(SharedConstants, BothSidesNameTheSameValues) {
    Values native = NativeValues();
    Values managed = Parse(dni_test::RunManagedCheck("ManagedTests.SharedConstants", "Describe"));
    std::ostringstream differences;
    for (const auto& n : native) {
        auto m = managed.find(n.first);
        if (m == managed.end())
            differences << n.first << " is " << n.second << " natively and missing on the managed side\n";
        else if (m->second != n.second)
            differences << n.first << " is " << n.second << " natively and " << m->second << " on the managed side\n";
    }
    for (const auto& m : managed)
        if (!native.count(m.first))
            differences << m.first << " is " << m.second << " on the managed side and missing natively\n";
    EXPECT_EQ(differences.str(), "");
}

}  // namespace
