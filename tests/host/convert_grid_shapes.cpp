// Plain grids of shapes that end blocks of the copy between host order
// (column after column) and .NET order (row after row) part-way, or have one
// row or column only: every cell lands where it belongs, into .NET, back
// through the argument list, and as a result.
#include <algorithm>

#include "reflection_common.h"

using namespace reflection_test;

namespace {

int32_t Cell(uint32_t r, uint32_t c) { return static_cast<int32_t>(r * 65536 + c); }

// The first cell, in host order, that does not hold want(r, c), or "".
template <typename T, typename Want>
std::string FirstMisplaced(const std::vector<T>& cells, uint32_t rows, uint32_t cols, Want want) {
    if (cells.size() != static_cast<size_t>(rows) * cols) return "size " + std::to_string(cells.size());
    for (uint32_t c = 0; c < cols; ++c)
        for (uint32_t r = 0; r < rows; ++r)
            if (cells[static_cast<size_t>(c) * rows + r] != want(r, c))
                return "cell " + std::to_string(r) + "," + std::to_string(c);
    return "";
}

class GridShapes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_assembly = LoadAssembly(FixturePath("GridShapes.dll")); }
    static void TearDownTestSuite() { Invoker()->DotNetAssembly_Destroy(s_assembly); }
    void SetUp() override {
        m_obj = NewObject(s_assembly, "GridShapesFixtures.Grids");
        ASSERT_NE(m_obj, 0u);
    }
    void TearDown() override { Invoker()->DotNetObject_Destroy(m_obj); }

    static uint64_t s_assembly;
    uint64_t m_obj = 0;
};

uint64_t GridShapes::s_assembly = 0;

const struct Shape {
    uint32_t rows, cols;
} kShapes[] = {{1, 1}, {1, 2000}, {2000, 1}, {9, 17}, {17, 9}, {64, 64}, {3, 1000}, {1000, 3}, {301, 299}, {20000, 2}};

TEST_F(GridShapes, CellsKeepTheirPlaceBothWays) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.cols));
        std::vector<double> cells(static_cast<size_t>(s.rows) * s.cols);
        for (uint32_t c = 0; c < s.cols; ++c)
            for (uint32_t r = 0; r < s.rows; ++r) cells[static_cast<size_t>(c) * s.rows + r] = Cell(r, c);
        auto* grid = new CQelValue();
        grid->InitWithDoubleTwoDimensionalArray(cells, s.rows, s.cols, 0);
        Args args;
        args.Add(grid).Long(static_cast<int32_t>(s.rows)).Long(static_cast<int32_t>(s.cols));
        CallResult r = Call(m_obj, "CheckAndNegate", args);
        ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(m_obj);
        int32_t misplaced = -2;
        ASSERT_TRUE(r.ret->GetLong(&misplaced));
        EXPECT_EQ(misplaced, 0);

        IQelValue* back = r.out->GetArgument(0);
        const std::vector<double>* got = nullptr;
        uint32_t rows = 0, cols = 0;
        ASSERT_TRUE(back->GetDoubleTwoDimensionalArray(&got, rows, cols) && got);
        EXPECT_EQ(rows, s.rows);
        EXPECT_EQ(cols, s.cols);
        EXPECT_EQ(FirstMisplaced(*got, rows, cols, [](uint32_t r, uint32_t c) { return -double(Cell(r, c)); }), "");
        const std::vector<int32_t>* flags = nullptr;
        ASSERT_TRUE(back->GetElementNullFlags(&flags) && flags);
        EXPECT_EQ(std::count(flags->begin(), flags->end(), 0), static_cast<long>(cells.size()));
    }
}

TEST_F(GridShapes, ResultCellsKeepTheirPlace) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.cols));
        Args args;
        args.Long(static_cast<int32_t>(s.rows)).Long(static_cast<int32_t>(s.cols));
        CallResult r = Call(m_obj, "Make", args);
        ASSERT_EQ(r.code, DotNetSuccess) << ObjectError(m_obj);
        const std::vector<int32_t>* got = nullptr;
        uint32_t rows = 0, cols = 0;
        ASSERT_TRUE(r.ret->GetLongTwoDimensionalArray(&got, rows, cols) && got);
        EXPECT_EQ(rows, s.rows);
        EXPECT_EQ(cols, s.cols);
        EXPECT_EQ(FirstMisplaced(*got, rows, cols, Cell), "");
    }
}

}  // namespace
