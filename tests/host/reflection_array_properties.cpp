// Single elements of array properties through the vtable (slots 11 to 14):
// every supported element type in one and two dimensions, one-based indexes,
// the arrays that cannot be reached, and the value handed out.
#include "reflection_common.h"

#include <climits>

using namespace reflection_test;

namespace {

// The assembly is loaded once for the whole suite, while each test gets its own object, so that
// elements written by one test are not what the next one reads.
class ArrayProperties : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_assembly = LoadAssembly(FixturePath("ReflectionArrays.dll")); }
    static void TearDownTestSuite() { Invoker()->DotNetAssembly_Destroy(s_assembly); }

    void SetUp() override {
        m_obj = NewObject(s_assembly, "ReflectionFixtures.ArrayProps");
        ASSERT_NE(m_obj, 0u);
    }
    // Runs after every test, so m_obj has to be a live handle by then. A test that destroys the
    // object itself must put a new one in its place.
    void TearDown() override { Invoker()->DotNetObject_Destroy(m_obj); }

    // The element described, or "code <n>" when the read failed.
    std::string Get1(const std::string& property, int32_t i) {
        // The sentinel marks a pointer that the call has not set. A failed read leaves it in
        // place, which is why v is described only after a success.
        IQelValue* v = kValueSentinel;
        int32_t rc = Invoker()->DotNetObject_GetOneDimensionalArrayProperty(m_obj, U(property).c_str(), i, &v);
        return rc == DotNetSuccess ? Describe(v) : "code " + std::to_string(rc);
    }
    std::string Get2(const std::string& property, int32_t i, int32_t j) {
        IQelValue* v = kValueSentinel;
        int32_t rc = Invoker()->DotNetObject_GetTwoDimensionalArrayProperty(m_obj, U(property).c_str(), i, j, &v);
        return rc == DotNetSuccess ? Describe(v) : "code " + std::to_string(rc);
    }
    // Returns the bare result code, unlike the getters, which return text. The callback puts a
    // single value into Args, and Args stays alive until the call is over because First() hands
    // out what it holds.
    int32_t Set1(const std::string& property, int32_t i, const std::function<void(Args&)>& fill) {
        Args value;
        fill(value);
        return Invoker()->DotNetObject_SetOneDimensionalArrayProperty(m_obj, U(property).c_str(), i, value.First());
    }
    int32_t Set2(const std::string& property, int32_t i, int32_t j, const std::function<void(Args&)>& fill) {
        Args value;
        fill(value);
        return Invoker()->DotNetObject_SetTwoDimensionalArrayProperty(m_obj, U(property).c_str(), i, j, value.First());
    }
    std::string Error() { return ObjectError(m_obj); }

    static uint64_t s_assembly;
    uint64_t m_obj = 0;
};

uint64_t ArrayProperties::s_assembly = 0;

// One row drives four array properties: plain and nullable, in one and two dimensions.
// One-dimensional arrays hold values 1 to 3. Two-dimensional ones hold all six in two rows of
// three, so (row, column) is value (row - 1) * 3 + column. In the nullable arrays the second
// element starts as null.
struct ElementCase {
    const char* name;                  // One<name>, Two<name>, OneN<name>, TwoN<name>
    const char* host;                  // the host type of an element read
    std::vector<const char*> values;   // elements 1 to 6 as the host sees them
    std::function<void(Args&)> write;  // a host value of the element's own type
    const char* written;
    bool nullableTakesIt;  // whether the nullable array stores that value
};

// The host names are not the .NET ones: an Int16 reads as int, an Int32 as long and an Int64 as
// longlong. A UInt64 also reads as longlong, although the value written to it here is a ulong.
std::vector<ElementCase> ElementCases() {
    return {
        {"Byte", "byte", {"10", "20", "30", "40", "50", "60"}, [](Args& a) { a.Byte(77); }, "77", true},
        {"Char", "char", {"a", "b", "c", "d", "e", "f"}, [](Args& a) { a.Char(u'z'); }, "z", true},
        {"Int16", "int", {"10", "20", "30", "40", "50", "60"}, [](Args& a) { a.Int(77); }, "77", true},
        {"UInt16", "uint", {"10", "20", "30", "40", "50", "60"}, [](Args& a) { a.UInt(77); }, "77", true},
        {"Int32", "long", {"10", "20", "30", "40", "50", "60"}, [](Args& a) { a.Long(77); }, "77", true},
        {"UInt32", "ulong", {"10", "20", "30", "40", "50", "60"}, [](Args& a) { a.ULong(77); }, "77", true},
        {"Int64", "longlong", {"10", "20", "30", "40", "50", "60"}, [](Args& a) { a.LongLong(77); }, "77", true},
        // No host type arrives as UInt64: a host ulong widens into the plain
        // array, but a nullable element takes only its exact type.
        {"UInt64", "longlong", {"10", "20", "30", "40", "50", "60"}, [](Args& a) { a.ULong(77); }, "77", false},
        {"Single", "real", {"10", "20", "30", "40", "50", "60"}, [](Args& a) { a.Real(7.5f); }, "7.5", true},
        {"Double", "double", {"10", "20", "30", "40", "50", "60"}, [](Args& a) { a.Double(7.5); }, "7.5", true},
        {"Decimal", "decimal", {"10", "20", "30", "40", "50", "60"}, [](Args& a) { a.Dec("77.25"); }, "77.25", true},
        {"Boolean",
         "boolean",
         {"true", "false", "true", "false", "true", "false"},
         [](Args& a) { a.Bool(false); },
         "false",
         true},
        {"DateTime",
         "datetime",
         {"2024-01-01 00:00:00", "2024-01-02 00:00:00", "2024-01-03 00:00:00", "2024-01-04 00:00:00",
          "2024-01-05 00:00:00", "2024-01-06 00:00:00"},
         [](Args& a) { a.DateTime("2030-05-06 07:08:09"); },
         "2030-05-06 07:08:09",
         true},
    };
}

TEST_F(ArrayProperties, EveryElementTypeReadsAndWritesInBothRanks) {
    for (const ElementCase& c : ElementCases()) {
        SCOPED_TRACE(c.name);
        std::string host = c.host;
        std::string one = std::string("One") + c.name, two = std::string("Two") + c.name;
        std::string oneN = std::string("OneN") + c.name, twoN = std::string("TwoN") + c.name;
        // Builds the expected text of value k, counted from 1: for Int16, v(3) is "int:30".
        auto v = [&](int k) { return host + ":" + c.values[k - 1]; };

        EXPECT_EQ(Get1(one, 1), v(1));
        EXPECT_EQ(Get1(one, 3), v(3));
        // (row, column) from 1: the first index runs over the .NET array's first dimension.
        EXPECT_EQ(Get2(two, 2, 3), v(6));
        // Together with its neighbour this tells rows from columns: (1, 2) is value 2 and (2, 1)
        // is value 4, so swapped indexes would fail both checks.
        EXPECT_EQ(Get2(two, 1, 2), v(2));
        EXPECT_EQ(Get2(two, 2, 1), v(4));
        // A null element still names the host type of the array's elements, as in "null int" for
        // Int16.
        EXPECT_EQ(Get1(oneN, 2), "null " + host);
        EXPECT_EQ(Get1(oneN, 3), v(3));
        EXPECT_EQ(Get2(twoN, 1, 2), "null " + host);
        EXPECT_EQ(Get2(twoN, 2, 1), v(4));

        EXPECT_EQ(Set1(one, 1, c.write), DotNetSuccess) << Error();
        EXPECT_EQ(Get1(one, 1), host + ":" + c.written);
        EXPECT_EQ(Set2(two, 2, 3, c.write), DotNetSuccess) << Error();
        EXPECT_EQ(Get2(two, 2, 3), host + ":" + c.written);
        // The neighbour in the other row keeps its value, so the write changed the addressed
        // element and not its column.
        EXPECT_EQ(Get2(two, 1, 3), v(3));

        // Just UInt64 is refused. The reads that follow a write are skipped for it, because its
        // elements still hold their nulls.
        int32_t expected = c.nullableTakesIt ? DotNetSuccess : DotNetPropertyFailed;
        EXPECT_EQ(Set1(oneN, 2, c.write), expected) << Error();
        EXPECT_EQ(Set2(twoN, 1, 2, c.write), expected) << Error();
        if (c.nullableTakesIt) {
            EXPECT_EQ(Get1(oneN, 2), host + ":" + c.written);
            EXPECT_EQ(Get2(twoN, 1, 2), host + ":" + c.written);
        }
        // A host null leaves a nullable element without value.
        EXPECT_EQ(Set1(oneN, 3, [&](Args& a) { a.Null(DotNetNS::QelType_Long); }), DotNetSuccess);
        // The null written was typed as long whatever the element is, yet it reads back with the
        // element's own host type. The type of a host null therefore plays no part in the write.
        EXPECT_EQ(Get1(oneN, 3), "null " + host);
    }

    // A host boolean is true for any nonzero int, whichever of its bytes holds it.
    EXPECT_EQ(Set1("OneBoolean", 2, [](Args& a) { a.RawBool(256); }), DotNetSuccess) << Error();
    // The lowest byte of 256 is zero, so a conversion that looked at one byte would store false.
    // The element was false before, so reading true shows that the write took place.
    EXPECT_EQ(Get1("OneBoolean", 2), "boolean:true");
    EXPECT_EQ(Set2("TwoBoolean", 1, 2, [](Args& a) { a.RawBool(-1); }), DotNetSuccess) << Error();
    EXPECT_EQ(Get2("TwoBoolean", 1, 2), "boolean:true");

    EXPECT_EQ(Get1("OneString", 1), "string:s1");
    EXPECT_EQ(Get1("OneString", 2), "null string");
    EXPECT_EQ(Get2("TwoString", 2, 3), "string:s6");
    EXPECT_EQ(Get2("TwoString", 1, 2), "null string");
    // Strings are reference types and have no nullable twin array, so they are checked apart from
    // the table. This write replaces an element that was null.
    EXPECT_EQ(Set2("TwoString", 1, 2, [](Args& a) { a.Str("w"); }), DotNetSuccess);
    EXPECT_EQ(Get2("TwoString", 1, 2), "string:w");
}

// Elements at the ends of their types' ranges come back whole, from plain and
// nullable arrays of both ranks.
TEST_F(ArrayProperties, ElementsAtTheEndsOfTheirRangesReadBackWhole) {
    // The read text includes the host type, because these checks do not go through the element
    // table.
    struct Extreme {
        const char* name;
        std::function<void(Args&)> write;
        const char* read;
    };
    // The lowest long and longlong are written as a subtraction because their magnitude does not
    // fit the signed type as a literal. The char U+FFFF reads back as its three UTF-8 bytes, EF BF
    // BF.
    const Extreme cases[] = {
        {"Byte", [](Args& a) { a.Byte(255); }, "byte:255"},
        {"Char", [](Args& a) { a.Char(u'\xffff'); }, "char:\xef\xbf\xbf"},
        {"Int16", [](Args& a) { a.Int(-32768); }, "int:-32768"},
        {"UInt16", [](Args& a) { a.UInt(65535); }, "uint:65535"},
        {"Int32", [](Args& a) { a.Long(-2147483647 - 1); }, "long:-2147483648"},
        {"UInt32", [](Args& a) { a.ULong(4294967295u); }, "ulong:4294967295"},
        {"Int64", [](Args& a) { a.LongLong(-9223372036854775807LL - 1); }, "longlong:-9223372036854775808"},
        {"Single", [](Args& a) { a.Real(-3.0e38f); }, "real:-3e+38"},
        {"Double", [](Args& a) { a.Double(-1.5e300); }, "double:-1.5e+300"},
        {"Boolean", [](Args& a) { a.Bool(true); }, "boolean:true"},
    };
    for (const Extreme& c : cases) {
        for (const char* shape : {"One", "OneN", "Two", "TwoN"}) {
            std::string property = std::string(shape) + c.name;
            // The second letter tells the shapes apart: 'w' in Two and TwoN, 'n' in One and OneN.
            bool two = shape[1] == 'w';
            int32_t code = two ? Set2(property, 2, 1, c.write) : Set1(property, 2, c.write);
            // Stops at a failed write, since the read after it would report the element's old
            // value and hide the cause.
            ASSERT_EQ(code, DotNetSuccess) << property << ": " << Error();
            EXPECT_EQ(two ? Get2(property, 2, 1) : Get1(property, 2), c.read) << property;
        }
    }
}

TEST_F(ArrayProperties, AHostNullStoresTheElementTypesDefault) {
    // The same null, typed as long, is used for DateTime and string elements too.
    auto null = [](Args& a) { a.Null(DotNetNS::QelType_Long); };
    const std::pair<const char*, const char*> cases[] = {
        {"OneInt32", "long:0"},      {"OneBoolean", "boolean:false"}, {"OneDateTime", "datetime:0001-01-01 00:00:00"},
        {"OneDecimal", "decimal:0"}, {"OneString", "null string"},    {"OneNInt32", "null long"},
    };
    for (const auto& c : cases) {
        // The first elements start with values other than the defaults, such as 10 for the Int32
        // array and true for the Boolean one, so a write that did nothing would show in the read.
        EXPECT_EQ(Set1(c.first, 1, null), DotNetSuccess) << c.first << ": " << Error();
        EXPECT_EQ(Get1(c.first, 1), c.second) << c.first;
    }
}

TEST_F(ArrayProperties, ValuesThatDoNotFitTheElementTypeAreRefused) {
    const char* cannotStore = "Object cannot be stored in an array of this type.";
    struct Refusal {
        const char* property;
        std::function<void(Args&)> fill;
        const char* text;  // nullptr: any text of the platform's
    };
    // The plain and nullable arrays differ in what they refuse. OneNInt32 rejects the Int that
    // OneInt32 accepts at the end of this test, because a nullable element does not widen.
    const Refusal cases[] = {
        {"OneInt32", [](Args& a) { a.Str("x"); }, cannotStore},
        {"OneString", [](Args& a) { a.Long(1); }, cannotStore},
        {"OneDateTime", [](Args& a) { a.Long(1); }, cannotStore},
        {"OneDouble", [](Args& a) { a.Dec("1.5"); }, cannotStore},
        // Nullable elements take nothing but their exact type, never a
        // reference and never another value type.
        {"OneNInt32", [](Args& a) { a.Str("x"); }, cannotStore},
        {"OneNInt32",
         [](Args& a) {
             a.LongArray({1, 2});
         },
         cannotStore},
        {"OneNInt32", [](Args& a) { a.Int(5); }, cannotStore},
        {"OneNDecimal", [](Args& a) { a.Double(5); }, cannotStore},
        {"OneNBoolean", [](Args& a) { a.Int(1); }, cannotStore},
        // Between plain numbers the platform widens and refuses to narrow.
        {"OneInt16", [](Args& a) { a.Long(1); }, nullptr},
    };
    for (const Refusal& c : cases) {
        // Each case aims at element 1 and has to fail, so the arrays should be unchanged after the
        // loop.
        EXPECT_EQ(Set1(c.property, 1, c.fill), DotNetPropertyFailed) << c.property;
        // Error() gives "<null>" when the object holds no error text. Where the wording is left
        // open, it is enough that some text exists.
        if (c.text)
            EXPECT_EQ(Error(), c.text) << c.property;
        else
            EXPECT_NE(Error(), "<null>") << c.property;
    }
    // The refused writes left the first elements at their starting value of 10.
    EXPECT_EQ(Get1("OneNInt32", 1), "long:10");
    EXPECT_EQ(Get1("OneNDecimal", 1), "decimal:10");

    // The same kind of value that the nullable array refused: an Int16 widens to Int32 in a plain
    // array.
    EXPECT_EQ(Set1("OneInt32", 2, [](Args& a) { a.Int(7); }), DotNetSuccess) << Error();
    EXPECT_EQ(Get1("OneInt32", 2), "long:7");
}

TEST_F(ArrayProperties, IndexesOutsideTheArrayFailWithThePlatformsText) {
    // The array has three elements counted from 1, so 0 and 4 are the nearest misses on either
    // side. INT32_MIN matters because taking 1 off to get a zero-based index would wrap it round
    // to INT32_MAX, which must be out of range as well.
    for (int32_t i : {0, 4, -1, INT32_MIN, INT32_MAX}) {
        // -13 is DotNetPropertyFailed, the code the write below returns too.
        EXPECT_EQ(Get1("OneInt32", i), "code -13") << i;
        EXPECT_NE(Error(), "<null>") << i;
        EXPECT_EQ(Set1("OneInt32", i, [](Args& a) { a.Long(1); }), DotNetPropertyFailed) << i;
    }
    // One past the end in each dimension of the two by three array; the other index is valid both
    // times.
    EXPECT_EQ(Get2("TwoInt32", 3, 1), "code -13");
    EXPECT_EQ(Get2("TwoInt32", 1, 4), "code -13");
    EXPECT_EQ(Set2("TwoInt32", 0, 1, [](Args& a) { a.Long(1); }), DotNetPropertyFailed);
    EXPECT_EQ(Get1("OneInt32", 3), "long:30");
    // The successful read just before has cleared the text left by the failures.
    EXPECT_EQ(Error(), "<null>");
}

TEST_F(ArrayProperties, ArraysThatCannotBeReachedElementByElement) {
    auto one = [](Args& a) { a.Long(1); };
    // Unsupported element types, and a rank the operation does not address:
    // writing fails without text, reading gives a null of the innermost type.
    const std::pair<const char*, const char*> unsupported[] = {
        {"Objects", "null none"},
        {"Jagged", "null long"},
        {"Scalar", "null long"},
        {"TwoInt32", "null long"},
    };
    for (const auto& c : unsupported) {
        EXPECT_EQ(Set1(c.first, 1, one), DotNetPropertyFailed) << c.first;
        EXPECT_EQ(Error(), "<null>") << c.first;
        // This read counts as a success: Get1 would return a "code" text otherwise. A caller
        // cannot tell such an array from a null element by the result code.
        EXPECT_EQ(Get1(c.first, 1), c.second) << c.first;
    }
    // The same mismatch the other way round: a one-dimensional array addressed with two indexes.
    EXPECT_EQ(Get2("OneInt32", 1, 1), "null long");
    EXPECT_EQ(Set2("OneInt32", 1, 1, one), DotNetPropertyFailed);

    // Null arrays, missing accessors, unknown names: codes without text.
    EXPECT_EQ(Get1("Missing", 1), "code -12");
    // The codes correspond between reading and writing: -12 is DotNetArrayPropertyNull, -11
    // DotNetPropertyNotFound and -18 DotNetPropertyNotAccessible.
    EXPECT_EQ(Set1("Missing", 1, one), DotNetArrayPropertyNull);
    // A set accessor is required even though the element itself is written into the array that the
    // getter returns.
    EXPECT_EQ(Set1("ReadOnly", 1, one), DotNetPropertyNotAccessible);
    EXPECT_EQ(Get1("WriteOnly", 1), "code -18");
    EXPECT_EQ(Get1("NoSuchArray", 1), "code -11");
    EXPECT_EQ(Set2("NoSuchArray", 1, 1, one), DotNetPropertyNotFound);
    EXPECT_EQ(Error(), "<null>");
    // A null pointer in place of a host value is refused with a code and no text. It is not the
    // same as a host value that is null, which stores the default.
    EXPECT_EQ(Invoker()->DotNetObject_SetOneDimensionalArrayProperty(m_obj, U("OneInt32").c_str(), 1, nullptr),
              DotNetPropertyFailed);
    EXPECT_EQ(Error(), "<null>");

    // Writing reads the array through the getter: none there is an exception.
    EXPECT_EQ(Set1("WriteOnly", 1, one), DotNetPropertyFailed);
    EXPECT_NE(Error(), "<null>");
    // When the getter itself throws, the message of its exception becomes the error text.
    EXPECT_EQ(Get1("Throws", 1), "code -13");
    EXPECT_EQ(Error(), "getter refused");

    // The element goes into the array the getter returned: a copy forgets it.
    EXPECT_EQ(Get1("ReadOnly", 1), "long:7");
    // The write reports success although nothing lasting changes: the getter returns a new array
    // each time, and 99 went into one that is then dropped.
    EXPECT_EQ(Set1("Copy", 1, [](Args& a) { a.Long(99); }), DotNetSuccess);
    EXPECT_EQ(Get1("Copy", 1), "long:7");

    // Names in any letter case.
    EXPECT_EQ(Get1("oneint32", 2), "long:20");
    EXPECT_EQ(Get2("TWOINT32", 1, 1), "long:10");
}

// Element reads and writes of one name on objects made one after the other
// keep apart what each found: one property has only a get accessor, the
// other only a set accessor.
TEST_F(ArrayProperties, NewObjectsKeepReadsAndWritesApart) {
    const auto one = [](Args& a) { a.Long(1); };
    // The second round repeats the steps after both properties have been read and written, so a
    // result remembered from an earlier object would show up here.
    for (int round = 0; round < 2; ++round) {
        // For each property the direction that lacks an accessor comes first and the other
        // follows. Writing WriteOnly fails with a different code than reading it: the set accessor
        // exists, but there is no getter to fetch the array from.
        const struct {
            const char* property;
            bool write;
            std::string expected;
        } steps[] = {
            {"ReadOnly", true, "code " + std::to_string(DotNetPropertyNotAccessible)},
            {"ReadOnly", false, "long:7"},
            {"WriteOnly", false, "code " + std::to_string(DotNetPropertyNotAccessible)},
            {"WriteOnly", true, "code " + std::to_string(DotNetPropertyFailed)},
        };
        for (const auto& step : steps) {
            uint64_t fresh = NewObject(s_assembly, "ReflectionFixtures.ArrayProps");
            ASSERT_NE(fresh, 0u);
            // Get1 and Set1 work on m_obj, so the new object takes its place for one step. The
            // swap back comes before the check and the destroy, so that the fixture's own object
            // is the one left for TearDown.
            std::swap(fresh, m_obj);
            std::string got =
                step.write ? "code " + std::to_string(Set1(step.property, 1, one)) : Get1(step.property, 1);
            std::swap(fresh, m_obj);
            EXPECT_EQ(got, step.expected)
                << step.property << (step.write ? " written" : " read") << ", round " << round;
            Invoker()->DotNetObject_Destroy(fresh);
        }
    }
}

// The host value belongs to the object that was read, not to the caller. One successful element
// read replaces the previous one, and destroying the object releases the last.
TEST_F(ArrayProperties, TheElementReadLivesUntilTheNextSuccessfulRead) {
    auto* inv = Invoker();
    IQelValue* first = nullptr;
    ASSERT_EQ(inv->DotNetObject_GetOneDimensionalArrayProperty(m_obj, U("OneString").c_str(), 1, &first),
              DotNetSuccess);
    // Watch reports whether the value has been deleted, without keeping it alive.
    Watch held(first);

    // Both failing reads below get this same pointer, so finding the sentinel afterwards shows
    // that neither of them touched it.
    IQelValue* failed = kValueSentinel;
    // Index 9 is past the three elements, so the read fails after the array was found; the next
    // one fails because there is no array.
    EXPECT_EQ(inv->DotNetObject_GetOneDimensionalArrayProperty(m_obj, U("OneString").c_str(), 9, &failed),
              DotNetPropertyFailed);
    EXPECT_EQ(inv->DotNetObject_GetOneDimensionalArrayProperty(m_obj, U("Missing").c_str(), 1, &failed),
              DotNetArrayPropertyNull);
    EXPECT_EQ(failed, kValueSentinel);
    // Scalar property reads and method calls keep their own results.
    EXPECT_EQ(Get(m_obj, "Scalar"), "long:5");
    EXPECT_EQ(Call(m_obj, "ToString").code, DotNetSuccess);
    EXPECT_FALSE(held.Deleted());
    // Reads through the pointer again to show that the content, too, has survived the failures and
    // the other calls.
    EXPECT_EQ(Describe(first), "string:s1");

    IQelValue* second = nullptr;
    ASSERT_EQ(inv->DotNetObject_GetTwoDimensionalArrayProperty(m_obj, U("TwoInt32").c_str(), 1, 1, &second),
              DotNetSuccess);
    // The replacing read had two dimensions and the first one had one, so both ranks share a
    // single kept result.
    EXPECT_TRUE(held.Deleted());
    Watch last(second);
    inv->DotNetObject_Destroy(m_obj);
    EXPECT_TRUE(last.Deleted());
    // TearDown destroys m_obj, so the handle destroyed above is replaced with a live one.
    m_obj = NewObject(s_assembly, "ReflectionFixtures.ArrayProps");
}

TEST_F(ArrayProperties, RepeatedReadsDoNotAccumulateHostValues) {
    // The first reads may allocate things that are kept for later ones. They are done before the
    // baseline is taken, so that they do not count as growth.
    for (int i = 0; i < 20; ++i) Get2("TwoDouble", 1, 1);
    long before = g_liveAllocations.load();
    // (2, 2) is value (2 - 1) * 3 + 2 = 5, which is 50.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(Get2("TwoDouble", 2, 2), "double:50");
    // Losing one host value per read would add 500, far above the few allocations allowed for
    // here.
    EXPECT_LE(g_liveAllocations.load() - before, 8);
}

}  // namespace
