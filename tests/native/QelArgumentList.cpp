// The argument list: indexing, and who releases the values.
#include <gtest/gtest.h>

#include <vector>

#include "NativeTestHelpers.h"

using namespace DotNetNS;
using dni_native_test::CountedValue;

namespace {

// The 0 makes the list non-owning. That matters here because the values live on the stack and are
// destroyed before the list, which was declared first.
TEST(QelArgumentList, IndexingAndCount) {
    CQelArgumentList list(0);
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(nullptr, list.GetArgument(0));

    CQelValue a, b, c;
    list.AddArgument(&a);
    list.AddArgument(nullptr);
    list.AddArgument(&b);
    list.AddArgument(&c);
    list.AddArgument(&a);  // appended again without a check
    EXPECT_EQ(5, list.GetCount());
    // A stored null counts as an entry but reads the same as an index out of range. With five
    // entries, 5 is one past the end, and 0xFFFFFFFF would be -1 if the index were treated as
    // signed.
    const struct {
        uint32_t index;
        IQelValue* want;
    } cases[] = {{0, &a}, {1, nullptr}, {2, &b}, {3, &c}, {4, &a}, {5, nullptr}, {0xFFFFFFFFu, nullptr}};
    for (const auto& k : cases) EXPECT_EQ(k.want, list.GetArgument(k.index)) << "index " << k.index;

    list.Reset();
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(nullptr, list.GetArgument(0));
    list.AddArgument(&c);
    EXPECT_EQ(&c, list.GetArgument(0));
}

// How the list ends: reset, Release, or delete through the interface.
enum class End { Reset, Release, Delete };

void EndList(CQelArgumentList*& list, End end) {
    switch (end) {
        case End::Reset:
            list->Reset();
            EXPECT_EQ(0, list->GetCount());
            delete list;  // now empty: releases nothing more
            break;
        case End::Release: list->Release(); break;
        case End::Delete: delete static_cast<IQelArgumentList*>(list); break;
    }
    list = nullptr;
}

// Both counters are needed: a list that deleted its values directly would leave destroyed at 1 but
// releases at 0. The null between the two values must be passed over.
TEST(QelArgumentList, OwningListReleasesEachValueOnce) {
    for (End end : {End::Reset, End::Release, End::Delete}) {
        CountedValue::Counters first, second;
        auto* list = new CQelArgumentList();
        list->AddArgument(new CountedValue(first));
        list->AddArgument(nullptr);
        list->AddArgument(new CountedValue(second));
        EndList(list, end);
        EXPECT_EQ(1, first.releases) << static_cast<int>(end);
        EXPECT_EQ(1, first.destroyed) << static_cast<int>(end);
        EXPECT_EQ(1, second.releases) << static_cast<int>(end);
        EXPECT_EQ(1, second.destroyed) << static_cast<int>(end);
    }
    // The explicit form of the owning constructor behaves alike.
    CountedValue::Counters c;
    {
        // Any non-zero flag, here 2, is expected to own. The inner scope destroys the list before
        // the count is checked.
        CQelArgumentList list(2);
        list.AddArgument(new CountedValue(c));
    }
    EXPECT_EQ(1, c.releases);
}

TEST(QelArgumentList, NonOwningListLeavesValuesAlive) {
    for (End end : {End::Reset, End::Release, End::Delete}) {
        CountedValue::Counters counters;
        auto* value = new CountedValue(counters);
        auto* list = new CQelArgumentList(0);
        list->AddArgument(value);
        list->AddArgument(value);
        EndList(list, end);
        EXPECT_EQ(0, counters.releases);
        EXPECT_EQ(0, counters.destroyed);
        // The value is still alive after its list has ended, so the test has to free it, and this
        // call accounts for its only destruction.
        value->Release();
        EXPECT_EQ(1, counters.destroyed);
    }
}

// A value standing in an owning list twice is still released once, in short
// and long lists alike.
TEST(QelArgumentList, DuplicateEntriesAreReleasedOnce) {
    // With 0 the duplicates are neighbours; with 100 they stand at indexes 0 and 101. A second
    // release would touch an object that has already deleted itself.
    for (int fill : {0, 100}) {
        CountedValue::Counters twice;
        // Sized up front, because each value keeps a reference to its counters and a growing
        // vector would move them.
        std::vector<CountedValue::Counters> others(static_cast<size_t>(fill));
        CQelArgumentList list;
        auto* value = new CountedValue(twice);
        list.AddArgument(value);
        for (auto& o : others) list.AddArgument(new CountedValue(o));
        list.AddArgument(value);
        list.Reset();
        EXPECT_EQ(1, twice.releases) << fill;
        for (auto& o : others) EXPECT_EQ(1, o.releases) << fill;
    }
}

// Releases run first to last.
TEST(QelArgumentList, ResetReleasesInOrder) {
    std::vector<int> order;
    struct Ordered : CQelValue {
        Ordered(std::vector<int>& o, int n) : order(o), id(n) {}
        void Release() override {
            // The id is recorded before the delete, since both members die with the object.
            order.push_back(id);
            delete this;
        }
        std::vector<int>& order;
        int id;
    };
    CQelArgumentList list;
    for (int i = 0; i < 4; ++i) list.AddArgument(new Ordered(order, i));
    list.Reset();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), order);
}

}  // namespace
