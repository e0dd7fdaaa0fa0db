// The slot order of the invoker, value and list interfaces is the binary
// interface.
// These checks use only the public interface headers and the numbers of the
// slot table, so a reordering, insertion or removal in a header is caught.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "VirtualSlots.h"
#include "dotnetinvoker/IDotNetFrameworkInvoker.h"
#include "dotnetinvoker/IQelArgumentList.h"
#include "dotnetinvoker/IQelValue.h"
#include "dotnetinvoker/QelValue.h"

using namespace DotNetNS;

namespace {

using dni_native_test::TableIndex;
using dni_native_test::VirtualIndexOf;

// One row of a slot table: an operation's name for the failure message, the slot number the binary
// interface assigns to it, and the position found for it through its member pointer. Slot numbers
// count from 1 and start over for each interface, so a row holds only when TableIndex(slot) equals
// index. The tests check this first by name, then enter the table by number to see that the entry
// really runs the expected override.
struct SlotCase {
    std::string name;
    int slot;
    ptrdiff_t index;
};

// Name and member pointer come from the same token, so a failure message can't name a different
// operation from the one measured.
#define SLOT(Interface, fn, n) \
    SlotCase { #fn, n, VirtualIndexOf(&Interface::fn) }
// A family takes six consecutive slots from first: scalar, one-dimensional and two-dimensional,
// each as an InitWith and Get pair. With Int and 2, InitWithInt is slot 2, GetInt 3 and
// GetIntTwoDimensionalArray 7, so the next family must start at 8. The names are pasted together
// before SLOT is expanded, so SLOT turns the finished name into text.
#define FAMILY_SLOTS(X, first)                                               \
    SLOT(IQelValue, InitWith##X, first), SLOT(IQelValue, Get##X, first + 1), \
        SLOT(IQelValue, InitWith##X##OneDimensionalArray, first + 2),        \
        SLOT(IQelValue, Get##X##OneDimensionalArray, first + 3),             \
        SLOT(IQelValue, InitWith##X##TwoDimensionalArray, first + 4),        \
        SLOT(IQelValue, Get##X##TwoDimensionalArray, first + 5)

// Rows follow slot order, which makes gaps easy to see: the 17 families fill slots 2 to 103, and
// the single operations resume at 104. An operation moved in the header shifts those between its
// old and new place too, so the first name reported is the best place to start looking.
TEST(SlotOrder, EveryValueOperationSitsInItsSlot) {
    const std::vector<SlotCase> cases = {
        SLOT(IQelValue, Release, 1),
        FAMILY_SLOTS(Int, 2),
        FAMILY_SLOTS(UInt, 8),
        FAMILY_SLOTS(Long, 14),
        FAMILY_SLOTS(ULong, 20),
        FAMILY_SLOTS(LongLong, 26),
        FAMILY_SLOTS(LongPtr, 32),
        FAMILY_SLOTS(Byte, 38),
        FAMILY_SLOTS(Boolean, 44),
        FAMILY_SLOTS(Char, 50),
        FAMILY_SLOTS(String, 56),
        FAMILY_SLOTS(Real, 62),
        FAMILY_SLOTS(Double, 68),
        FAMILY_SLOTS(Decimal, 74),
        FAMILY_SLOTS(Date, 80),
        FAMILY_SLOTS(Time, 86),
        FAMILY_SLOTS(DateTime, 92),
        FAMILY_SLOTS(Blob, 98),
        SLOT(IQelValue, InitWithSQLCA, 104),
        SLOT(IQelValue, GetSQLCA, 105),
        SLOT(IQelValue, GetQelType, 106),
        SLOT(IQelValue, SetQelType, 107),
        SLOT(IQelValue, GetQelTypeString, 108),
        SLOT(IQelValue, IsRef, 109),
        SLOT(IQelValue, SetRef, 110),
        SLOT(IQelValue, IsNull, 111),
        SLOT(IQelValue, SetNull, 112),
        SLOT(IQelValue, SetElementNullFlags, 113),
        SLOT(IQelValue, GetElementNullFlags, 114),
        SLOT(IQelValue, IsArray, 115),
        SLOT(IQelValue, SetArray, 116),
        SLOT(IQelValue, GetArrayCount, 117),
        SLOT(IQelValue, GetArrayDimensional, 118),
        SLOT(IQelValue, IsOneDimensionalArray, 119),
        SLOT(IQelValue, SetOneDimensionalArray, 120),
        SLOT(IQelValue, IsTwoDimensionalArray, 121),
        SLOT(IQelValue, SetTwoDimensionalArray, 122),
        SLOT(IQelValue, GetArrayRows, 123),
        SLOT(IQelValue, GetArrayCols, 124),
    };
    // 1 for Release, 17 families of 6, and 21 single operations from 104 to 124 make 124. A row
    // dropped from the table would otherwise go unnoticed, because the loop checks only the rows
    // it is given.
    ASSERT_EQ(124u, cases.size());
    // EXPECT rather than ASSERT lets the loop go on, so one run lists every operation that is out
    // of place.
    for (const SlotCase& c : cases) EXPECT_EQ(TableIndex(c.slot), c.index) << c.name << " should be slot " << c.slot;
}

TEST(SlotOrder, EveryListOperationSitsInItsSlot) {
    const SlotCase cases[] = {
        SLOT(IQelArgumentList, Release, 1),     SLOT(IQelArgumentList, Reset, 2),
        SLOT(IQelArgumentList, AddArgument, 3), SLOT(IQelArgumentList, GetArgument, 4),
        SLOT(IQelArgumentList, GetCount, 5),
    };
    for (const SlotCase& c : cases) EXPECT_EQ(TableIndex(c.slot), c.index) << c.name << " should be slot " << c.slot;
}

// The order is the one callers count by, not a grouping by name: UnLoad at 18 is followed by
// further DotNetObject and DotNetAssembly operations. Sorting the declarations in the header by
// prefix would renumber them and fail here.
TEST(SlotOrder, EveryInvokerOperationSitsInItsSlot) {
    using DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker;
    const SlotCase cases[] = {
        SLOT(IDotNetFrameworkInvoker, DotNetAssembly_Create, 1),
        SLOT(IDotNetFrameworkInvoker, DotNetAssembly_Destroy, 2),
        SLOT(IDotNetFrameworkInvoker, DotNetAssembly_LoadWithNETFramework, 3),
        SLOT(IDotNetFrameworkInvoker, DotNetAssembly_CreateInstance, 4),
        SLOT(IDotNetFrameworkInvoker, DotNetAssembly_GetErrorText, 5),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_Create, 6),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_Destroy, 7),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_InvokeMethod, 8),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_SetProperty, 9),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_GetProperty, 10),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_SetOneDimensionalArrayProperty, 11),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_GetOneDimensionalArrayProperty, 12),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_SetTwoDimensionalArrayProperty, 13),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_GetTwoDimensionalArrayProperty, 14),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_GetErrorText, 15),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_GetAssemblyPath, 16),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_GetClassName, 17),
        SLOT(IDotNetFrameworkInvoker, UnLoad, 18),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_InvokeMethodWithHandles, 19),
        SLOT(IDotNetFrameworkInvoker, DotNetAssembly_CreateInstanceWithHandles, 20),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_GetPropertyToHandle, 21),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_SetPropertyFromHandle, 22),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_GetValue, 23),
        SLOT(IDotNetFrameworkInvoker, DotNetObject_Interrupt, 24),
    };
    // Nothing after the last: a slot appended without a row here is caught.
    struct Last : IDotNetFrameworkInvoker {
        // A new virtual that overrides nothing goes behind all inherited ones, so its position
        // shows where the interface ends. The name must stay different from those in the
        // interface, or it would take over an existing entry. Last is never instantiated; only its
        // member pointer is needed.
        virtual void After() {}
    };
    // With 24 operations, After lands on slot 25. One more operation in the interface pushes it to
    // 26 and fails this line, so a new operation needs both its row above and a higher number
    // here.
    EXPECT_EQ(VirtualIndexOf(&Last::After), TableIndex(25));
    for (const SlotCase& c : cases) EXPECT_EQ(TableIndex(c.slot), c.index) << c.name << " should be slot " << c.slot;
}

// A host-side value of the test's own, built from the interface header alone:
// every override records the slot the table gives it.
class SlotRecorder : public IQelValue {
public:
    // The counter belongs to the caller and must outlive the recorder, since the destructor writes
    // to it. Without one, destruction is not counted.
    explicit SlotRecorder(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~SlotRecorder() override {
        if (m_destroyed) ++*m_destroyed;
    }
    // No slot has the number -1, so this value means that no recording override has run yet.
    int last = -1;

// In and Out are the parameter types of the scalar pair, and E is the element type of the arrays.
// Getters both store and return their slot number, so a caller can check the result as well as the
// field; the InitWith overrides return nothing and only store it. Because of override, a signature
// that differs from the interface header doesn't compile.
#define RECORD_FAMILY(X, first, In, Out, E)                                                              \
    void InitWith##X(In, int32_t) override { last = first; }                                             \
    int32_t Get##X(Out) override { return last = first + 1; }                                            \
    void InitWith##X##OneDimensionalArray(const std::vector<E>&, int32_t) override { last = first + 2; } \
    int32_t Get##X##OneDimensionalArray(const std::vector<E>**) override { return last = first + 3; }    \
    void InitWith##X##TwoDimensionalArray(const std::vector<E>&, uint32_t, uint32_t, int32_t) override { \
        last = first + 4;                                                                                \
    }                                                                                                    \
    int32_t Get##X##TwoDimensionalArray(const std::vector<E>**, uint32_t&, uint32_t&) override {         \
        return last = first + 5;                                                                         \
    }
    // The first numbers must match those in the value table above. Several families share their
    // types, such as Long with LongPtr or String with Decimal, so the compiler would accept a
    // mix-up between them; only the recorded number tells them apart.
    RECORD_FAMILY(Int, 2, int16_t, int16_t*, int16_t)
    RECORD_FAMILY(UInt, 8, uint16_t, uint16_t*, uint16_t)
    RECORD_FAMILY(Long, 14, int32_t, int32_t*, int32_t)
    RECORD_FAMILY(ULong, 20, uint32_t, uint32_t*, uint32_t)
    RECORD_FAMILY(LongLong, 26, int64_t, int64_t*, int64_t)
    RECORD_FAMILY(LongPtr, 32, int32_t, int32_t*, int32_t)
    RECORD_FAMILY(Byte, 38, uint8_t, uint8_t*, uint8_t)
    RECORD_FAMILY(Boolean, 44, int32_t, int32_t*, int32_t)
    RECORD_FAMILY(Char, 50, QelChar, QelChar*, QelChar)
    RECORD_FAMILY(String, 56, const QelChar*, const QelChar**, QelString)
    RECORD_FAMILY(Real, 62, float, float*, float)
    RECORD_FAMILY(Double, 68, double, double*, double)
    RECORD_FAMILY(Decimal, 74, const QelChar*, const QelChar**, QelString)
    RECORD_FAMILY(Date, 80, const QelChar*, const QelChar**, QelString)
    RECORD_FAMILY(Time, 86, const QelChar*, const QelChar**, QelString)
    RECORD_FAMILY(DateTime, 92, const QelChar*, const QelChar**, QelString)
    RECORD_FAMILY(Blob, 98, const std::vector<uint8_t>&, const std::vector<uint8_t>**, std::vector<uint8_t>)
#undef RECORD_FAMILY

    void Release() override { delete this; }
    // From here on each override records the number its operation has in the value table.
    // Arguments are ignored and output parameters stay unwritten, which is why the tests may pass
    // null pointers.
    void InitWithSQLCA(const VARIANT&) override { last = 104; }
    int32_t GetSQLCA(VARIANT**) override { return last = 105; }
    int32_t GetQelType() override { return last = 106; }
    void SetQelType(int32_t) override { last = 107; }
    void GetQelTypeString(QelChar*) override { last = 108; }
    int32_t IsRef() override { return last = 109; }
    void SetRef(int32_t) override { last = 110; }
    int32_t IsNull() override { return last = 111; }
    void SetNull() override { last = 112; }
    void SetElementNullFlags(const std::vector<int32_t>&) override { last = 113; }
    int32_t GetElementNullFlags(const std::vector<int32_t>**) override { return last = 114; }
    int32_t IsArray() override { return last = 115; }
    void SetArray(int32_t) override { last = 116; }
    // The assignment yields an int, while this operation returns an unsigned count, hence the
    // cast.
    uint32_t GetArrayCount() override { return static_cast<uint32_t>(last = 117); }
    int32_t GetArrayDimensional() override { return last = 118; }
    int32_t IsOneDimensionalArray() override { return last = 119; }
    void SetOneDimensionalArray(int32_t) override { last = 120; }
    int32_t IsTwoDimensionalArray() override { return last = 121; }
    void SetTwoDimensionalArray(int32_t) override { last = 122; }
    uint32_t GetArrayRows() override { return static_cast<uint32_t>(last = 123); }
    uint32_t GetArrayCols() override { return static_cast<uint32_t>(last = 124); }

private:
    // Not owned; null when nobody counts destructions.
    int* m_destroyed;
};

// Reads the table pointer at the start of the object and picks the entry for the slot, for example
// 57 for GetString. The void pointer drops the type, so callers must pass a pointer already
// converted to the interface. The entry is then called as a plain function with the object as its
// first argument, which relies on the platform ABI passing it that way.
void* Entry(void* object, int slot) { return (*reinterpret_cast<void***>(object))[TableIndex(slot)]; }

// Entering the table by number, as a host compiled elsewhere would, reaches
// the operation the slot table names.
TEST(SlotOrder, TableEntriesReachTheNamedOverride) {
    // Lives on the stack, so slot 1 must not be entered on it: Release would delete it.
    SlotRecorder recorder;
    IQelValue* v = &recorder;
    using Getter = int32_t (*)(void*, void*);
    using NoArg = int32_t (*)(void*);
    // Getters taking one pointer.
    for (int slot : {3, 57, 101, 105, 114}) {
        // Clears the number left by the previous round, so the check on last below can pass only
        // if this call recorded it.
        recorder.last = -1;
        // These slots take different pointer types, but one function type serves them all because
        // the recorder never looks at the argument. Slot 101, for instance, is 98 + 3, the
        // one-dimensional blob getter.
        EXPECT_EQ(slot, reinterpret_cast<Getter>(Entry(v, slot))(v, nullptr)) << "slot " << slot;
        EXPECT_EQ(slot, recorder.last);
    }
    using GetBlobs2 = int32_t (*)(void*, const std::vector<std::vector<uint8_t>>**, uint32_t&, uint32_t&);
    uint32_t rows = 0, cols = 0;
    // 98 + 5 is the two-dimensional blob getter. It has its own function type because it also
    // takes the two shape references.
    EXPECT_EQ(103, reinterpret_cast<GetBlobs2>(Entry(v, 103))(v, nullptr, rows, cols));
    for (int slot : {106, 109, 111, 115, 118, 119, 121}) {
        EXPECT_EQ(slot, reinterpret_cast<NoArg>(Entry(v, slot))(v)) << "slot " << slot;
    }
}

// The library's class answers at the same numbers, and slot 1 destroys a
// value exactly as the deleting destructor does.
TEST(SlotOrder, LibraryValueAnswersByNumber) {
    CQelValue value;
    value.InitWithString(u"slot", 0);
    IQelValue* v = &value;
    const QelChar* text = nullptr;
    using GetText = int32_t (*)(void*, const QelChar**);
    // 56 + 1 is GetString. ASSERT stops the test here on failure, since the next check reads
    // through text.
    ASSERT_EQ(1, reinterpret_cast<GetText>(Entry(v, 57))(v, &text));
    EXPECT_EQ(QelString(u"slot"), QelString(text));
    using NoArg = int32_t (*)(void*);
    EXPECT_EQ(QelType_String, reinterpret_cast<NoArg>(Entry(v, 106))(v));

    int destroyed = 0;
    // Must come from new, because Release deletes the object.
    IQelValue* heap = new SlotRecorder(&destroyed);
    using Destroy = void (*)(void*);
    // After this call heap points to a destroyed object and must not be used again; the result is
    // read from the counter, which lives outside it.
    reinterpret_cast<Destroy>(Entry(heap, 1))(heap);
    // Exactly 1 shows that the entry ran the destructor, and ran it once.
    EXPECT_EQ(1, destroyed);
}

}  // namespace
