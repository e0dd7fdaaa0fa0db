// Native and managed code each name what they share where they meet (result
// codes, type codes, the host type tables' rows, element kinds, header operations, the scalar slot, the
// plan signature and a method call's working room), and the functions each
// side enters on the other: the invoker's entries and the internal calls. The
// managed side reports its values and its methods by reflection; every name
// must be on both sides, with one value or one signature.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "ManagedRunner.h"
#include "dotnetinvoker/QelTypes.h"
#include "interop/CrossingLayout.h"
#include "interop/HandleEntries.h"
#include "interop/HostCalls.h"
#include "runtime/OperationTable.h"
#include "value/HostTypeTable.h"

namespace {

using Values = std::map<std::string, int64_t>;
using Signatures = std::map<std::string, std::string>;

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
    v["ArgumentsRead.Size"] = sizeof(dni::ArgumentsRead);
    v["ArgumentsRead.Count"] = offsetof(dni::ArgumentsRead, count);
    v["ArgumentsRead.Read"] = offsetof(dni::ArgumentsRead, read);
    v["ArgumentsRead.Plain"] = offsetof(dni::ArgumentsRead, plain);
    v["ArgumentsRead.PlainTypes"] = offsetof(dni::ArgumentsRead, plainTypes);

    v["CrossingLayout.AssemblyHandle"] = dni::kAssemblyHandle;
    v["CrossingLayout.ObjectHandle"] = dni::kObjectHandle;
    v["CrossingLayout.ErrorText"] = dni::kErrorText;
    v["CrossingLayout.AssemblyPathText"] = dni::kAssemblyPathText;
    v["CrossingLayout.ClassNameText"] = dni::kClassNameText;
    v["CrossingLayout.EntryRoom"] = dni::kEntryRoom;
    v["CrossingLayout.SlotRoom"] = dni::kSlotRoom;
    v["CrossingLayout.TextRoomChars"] = dni::kTextRoomChars;
    v["CrossingLayout.TextLengthBytes"] = dni::kTextLengthBytes;
    v["CrossingLayout.PlainTypeBits"] = dni::kPlainTypeBits;
    v["CrossingLayout.SlotBytes"] = sizeof(dni::ScalarSlot);
    v["CrossingLayout.PlanHostTypesOffset"] = offsetof(dni::PlanSignature, hostTypes);
    v["CrossingLayout.PlanOutTypesOffset"] = offsetof(dni::PlanSignature, outTypes);
    v["CrossingLayout.PlanHeaderBytes"] = dni::kPlanHeaderBytes;
    v["CrossingLayout.PlanPlainTypesOffset"] = offsetof(dni::PlanSignature, plainTypes);
    v["CrossingLayout.EntryOwnerOffset"] = offsetof(dni::HandleEntry, owner);
    v["CrossingLayout.EntryDepthOffset"] = offsetof(dni::HandleEntry, depth);
    v["CrossingLayout.EntryWaitersOffset"] = offsetof(dni::HandleEntry, waiters);
    v["CrossingLayout.EntryAttentionOffset"] = offsetof(dni::HandleEntry, attention);
    v["CrossingLayout.EntryLiveKeyOffset"] = offsetof(dni::HandleEntry, liveKey);
    v["CrossingLayout.EntryPlansOffset"] = offsetof(dni::HandleEntry, plans);
    v["CrossingLayout.PlannedPlans"] = dni::kPlannedPlans;
    v["CrossingLayout.EntryResultsOffset"] = offsetof(dni::HandleEntry, results);
    v["CrossingLayout.EntrySlotOffset"] = offsetof(dni::HandleEntry, slot);
    v["CrossingLayout.EntryGetterPlansOffset"] = offsetof(dni::HandleEntry, getterPlans);
    v["CrossingLayout.EntryGetterValueOffset"] = offsetof(dni::HandleEntry, getterValue);
#define DNI_PLANNED_OUTCOME_VALUE(outcome, value) v["CrossingLayout.Planned" #outcome] = value;
    DNI_PLANNED_OUTCOMES(DNI_PLANNED_OUTCOME_VALUE)
#undef DNI_PLANNED_OUTCOME_VALUE

    v["CallScratch.TextChars"] = dni::kTextRoomChars;
    v["CallScratch.EntriesBytes"] = dni::kCallRoomEntriesBytes;
    v["CallScratch.SlotsBytes"] = dni::kCallRoomSlotsBytes;
    v["CallScratch.BitsBytes"] = dni::kCallRoomBitsBytes;
    v["CallScratch.ReadBytes"] = dni::kCallRoomReadBytes;
    static unsigned char room[dni::kCallRoomBytes];
    v["CallScratch.ReadOffset"] = reinterpret_cast<unsigned char*>(dni::PartsOf(room).read) - room;
    v["CallScratch.HeldBytes"] = dni::kCallRoomHeldBytes;
    v["CallScratch.HeldOffset"] = reinterpret_cast<unsigned char*>(dni::PartsOf(room).held) - room;
    v["CallScratch.TextsBytes"] = dni::kCallRoomTextsBytes;
    v["CallScratch.Size"] = dni::kCallRoomBytes;
    return v;
}

// The word for a C++ type at the crossing, as the managed side words the
// .NET type it must meet: numbers by signedness and width, pointers (the
// managed side's IntPtr, pointers, out and ref), managed objects.
template <typename T>
std::string Word() {
    if constexpr (std::is_void_v<T>) {
        return "void";
    } else if constexpr (std::is_same_v<T, MonoObject*>) {
        return "object";
    } else if constexpr (std::is_pointer_v<T>) {
        return "pointer";
    } else if constexpr (std::is_enum_v<T>) {
        return Word<std::underlying_type_t<T>>();
    } else if constexpr (std::is_same_v<T, bool>) {
        return "bool";
    } else if constexpr (std::is_integral_v<T>) {
        return (std::is_signed_v<T> ? "int" : "uint") + std::to_string(8 * sizeof(T));
    } else {
        static_assert(std::is_floating_point_v<T>, "a type that does not cross");
        return "float" + std::to_string(8 * sizeof(T));
    }
}

// "(parameter words)->result word" of a function type, leaving out its last
// `dropped` parameters.
template <typename F>
struct Signature;
template <typename R, typename... A>
struct Signature<R(A...)> {
    static std::string Of(size_t dropped) {
        std::vector<std::string> words = {Word<A>()...};
        words.resize(words.size() - dropped);
        std::string out = "(";
        for (size_t i = 0; i < words.size(); ++i) out += (i ? "," : "") + words[i];
        return out + ")->" + Word<R>();
    }
};

// The managed method of each row of the operation table: the thunk's
// parameters but the exception's out-parameter.
Signatures NativeEntries() {
    Signatures signatures;
#define DNI_ENTRY_SIGNATURE(entry, thunk, ...) signatures["InvokerEntry." #entry] = Signature<thunk>::Of(1);
    DNI_ENTRIES(DNI_ENTRY_SIGNATURE)
#undef DNI_ENTRY_SIGNATURE
    return signatures;
}

// The managed extern of each internal call, by the name it is registered under.
Signatures NativeInternalCalls() {
    using namespace dni;  // the rows' types are the crossing's
    Signatures signatures;
#define DNI_CALL_SIGNATURE(name, result, parameters) \
    signatures[DNI_HOST_CALL_CLASS "::" #name] = Signature<result parameters>::Of(0);
    DNI_HOST_CALLS(DNI_CALL_SIGNATURE)
#undef DNI_CALL_SIGNATURE
    return signatures;
}

// "name=value" lines; a line of another shape, with no native twin, is kept
// under its own text, so that it shows up as a difference.
template <typename Map>
Map Parse(const std::string& text) {
    Map v;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            v["unreadable line: " + line] = {};
            continue;
        }
        std::string value = line.substr(eq + 1);
        if constexpr (std::is_same_v<typename Map::mapped_type, std::string>)
            v[line.substr(0, eq)] = value;
        else
            v[line.substr(0, eq)] = std::stoll(value);
    }
    return v;
}

// Every name on one side and not the other, or with another value there.
template <typename Map>
std::string Differences(const Map& native, const Map& managed) {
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
    return differences.str();
}

TEST(SharedConstants, BothSidesNameTheSameValues) {
    EXPECT_EQ(Differences(NativeValues(),
                          Parse<Values>(dni_test::RunManagedCheck("ManagedTests.SharedConstants", "Describe"))),
              "");
}

// Each row of the operation table has its InvokerEntry method, of that
// signature, and each public static method of InvokerEntry has its row.
TEST(SharedConstants, EveryOperationRowHasItsManagedEntryAndNoEntryLacksARow) {
    Signatures managed =
        Parse<Signatures>(dni_test::RunManagedCheck("ManagedTests.SharedConstants", "DescribeEntries"));
    ASSERT_FALSE(managed.empty());
    EXPECT_EQ(Differences(NativeEntries(), managed), "");
}

// Each internal call registered has its managed extern, of that signature,
// and each managed extern implemented by an internal call is registered.
TEST(SharedConstants, EveryInternalCallHasItsExternAndEveryExternIsRegistered) {
    Signatures managed =
        Parse<Signatures>(dni_test::RunManagedCheck("ManagedTests.SharedConstants", "DescribeInternalCalls"));
    ASSERT_FALSE(managed.empty());
    EXPECT_EQ(Differences(NativeInternalCalls(), managed), "");
}

}  // namespace
