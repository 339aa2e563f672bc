// The infinite and extended tables: recycling, scrolling by pans, the fling over stepped
// time, and the rows as drawn.
#include "UiTestSupport.h"

#include "engine/core/tests/SteppedTime.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/TableInfiniteWidget.h"
#include "platform/crt/Rand.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace game::ui {
namespace {

using zj::gui::CWidgetPtr;
using TablePtr = zj::misc::CRefPtr<CTableInfiniteWidget>;
using TableExPtr = zj::misc::CRefPtr<CTableInfiniteWidgetEx>;

// The table tells the phases of a drag apart by these numbers. It drags only between a begin and
// an end, so the order in which a test sends them matters.
constexpr int32_t kPanBegin = 1;
constexpr int32_t kPanMove = 2;
constexpr int32_t kPanEnd = 3;

// A row that shows the item index written into it; its type is known by its kind.
class CCell : public CWidget {
public:
    // The height counts for more than looks: the table takes its row height from the cell made for
    // item 0, so the default gives rows of 50 pixels.
    explicit CCell(int kind = 0, float height = 50) : CWidget(zj::res::EmptyKey(), 0, 0), kind(kind)
    {
        SetSize(100, height);
    }
    int kind;
    // Stays -1 until a fill function writes the item's index, so a cell that was never filled
    // cannot pass for item 0.
    int index = -1;
};

// The cast is unchecked: use it only on cells from a pool that makes CCell or a class derived from
// it, and never on a null pointer.
CCell& AsCell(const CWidgetPtr& widget) { return static_cast<CCell&>(*widget); }

// The generator seeded for the scope, back at its unseeded start afterwards.
class CSeeded {
public:
    explicit CSeeded(unsigned int seed) { platform::crt::srand(seed); }
    ~CSeeded() { platform::crt::srand(1); }
    // A copy would reset the generator when it went out of scope, in the middle of the sequence
    // the first object still stands for.
    CSeeded(const CSeeded&) = delete;
    CSeeded& operator=(const CSeeded&) = delete;
};

// The table and the fill function's records; the table is 100 x 300 with cells 100 x 50
// unless a test says otherwise. Public, for the helpers that drive both tables.
class TableFixture {
public:
    TablePtr MakeTable(int items, float height = 300)
    {
        TablePtr made(new CTableInfiniteWidget);
        // The size has to come first: the container is sized to the table when the pool is set,
        // and the height decides how many cells SetItemCount makes, 300 / 50 + 1 = 7 for a long
        // list.
        made->SetSize(100, height);
        made->SetSingleTypePool([this] { return MakeCell(0); }, Recorder());
        made->SetItemCount(items, 0, false);
        return made;
    }
    CWidgetPtr MakeCell(int kind)
    {
        ++created;
        return CWidgetPtr(new CCell(kind));
    }
    CTableInfiniteWidget::CFillFunction Recorder()
    {
        // The function keeps a pointer to the fixture, so a table that uses it must not be filled
        // after the fixture is gone. Besides keeping the record, it writes the index into the
        // cell, which Shown and the position checks read back.
        return [this](const CWidgetPtr& cell, int index) {
            fills.emplace_back(cell.get(), index);
            AsCell(cell).index = index;
        };
    }
    std::vector<int> FillIndexes(size_t from = 0) const
    {
        // With the size of fills noted before a step as from, this gives only what that step
        // filled; nothing filled since then gives an empty list.
        std::vector<int> indexes;
        for (size_t i = from; i < fills.size(); ++i)
            indexes.push_back(fills[i].second);
        return indexes;
    }
    static std::vector<int> Shown(const CTableInfiniteWidget& table)
    {
        // Reads what the fill function wrote, not what the table believes, so a cell that moved to
        // another row without being filled again shows its old index.
        std::vector<int> indexes;
        for (const CWidgetPtr& cell : table.GetCells())
            indexes.push_back(AsCell(cell).index);
        return indexes;
    }
    static std::vector<int> Range(int first, int count)
    {
        std::vector<int> indexes;
        for (int i = 0; i < count; ++i)
            indexes.push_back(first + i);
        return indexes;
    }

    // A pan at (50, y) in the table's space, first pass.
    template <typename Table>
    bool Pan(Table& table, int y, int32_t state)
    {
        return table.OnPan(platform::POINT{50, y}, 0, state, 0);
    }
    // Begin at y, one move to y + dy, end, ms before each of the move and the end.
    template <typename Table>
    void Drag(Table& table, int y, int dy, uint32_t ms = 20)
    {
        Pan(table, y, kPanBegin);
        // The table works out its speed from the time between pans, so a drag needs time to pass
        // before its move.
        time.Step(ms);
        Pan(table, y + dy, kPanMove);
        time.Step(ms);
        Pan(table, y + dy, kPanEnd);
    }

    // The clock the tables measure pans and flings by. Tests move it on with Step, which makes
    // speeds and distances come out the same in each run.
    zj::test::CScopedTimeManager time;
    std::vector<std::pair<zj::gui::CBaseWidget*, int>> fills;
    int created = 0;
};

// The helpers live in a class that is not itself a test, so this suite can add testing::Test and
// the one with parameters TestWithParam. Had the helpers derived from Test, the latter would have
// that base twice.
class InfiniteTableTest : public TableFixture, public testing::Test {};

// ---- the documented cases, one table ----

struct COp {
    // What a and b mean depends on the kind: for kCount they are the item count and the focus,
    // with flag asking to move to the focus; for the pans a is the finger's y and the rest is
    // unused.
    enum Kind { kCount, kBeginAt, kMoveTo, kEndPan } kind;
    int a = 0;
    int b = 0;
    bool flag = false;
};
// With the flag, the focus is centred: item 10 has its middle at 10 x 50 + 25 = 525, less half the
// height, 150, gives an offset of -375. Item 99 would give -4825 and is held at the minimum of
// -4700. Without the flag, or with focus 0, the offset stays.
COp Count(int n, int focus = 0, bool flag = false) { return {COp::kCount, n, focus, flag}; }
COp BeginAt(int y) { return {COp::kBeginAt, y}; }
COp MoveTo(int y) { return {COp::kMoveTo, y}; }
// The end is sent at y 0 wherever the last move was. It does not scroll: after a drag to -120 the
// offset is still -120.
COp EndPan() { return {COp::kEndPan}; }

struct CTableCase {
    const char* name;
    int items;
    std::vector<COp> ops;
    bool scrollable;
    float offset;
    // The items shown, top first, and those the last operation filled, in order.
    std::vector<int> shown;
    std::vector<int> lastFills;
};

// GoogleTest finds this by the parameter's type and prints the case's name; without it a failure
// would show the bytes of the struct.
void PrintTo(const CTableCase& c, std::ostream* out) { *out << c.name; }

class InfiniteTableCaseTest : public TableFixture, public testing::TestWithParam<CTableCase> {};

TEST_P(InfiniteTableCaseTest, ShowsTheRows)
{
    const CTableCase& c = GetParam();
    TablePtr table = MakeTable(c.items);
    size_t before = 0;
    for (const COp& op : c.ops) {
        // Marks where the fills of this operation begin, so that after the loop only those of the
        // last one are compared.
        before = fills.size();
        time.Step(20);
        switch (op.kind) {
        case COp::kCount:
            table->SetItemCount(op.a, op.b, op.flag);
            break;
        case COp::kBeginAt:
            // The pans are expected to be taken in each case, also in the one with three items,
            // where nothing can scroll.
            EXPECT_TRUE(Pan(*table, op.a, kPanBegin));
            break;
        case COp::kMoveTo:
            EXPECT_TRUE(Pan(*table, op.a, kPanMove));
            break;
        case COp::kEndPan:
            EXPECT_TRUE(Pan(*table, op.a, kPanEnd));
            break;
        }
    }
    EXPECT_EQ(table->IsScrollable(), c.scrollable);
    EXPECT_FLOAT_EQ(table->GetOffset(), c.offset);
    EXPECT_EQ(Shown(*table), c.shown);
    // Cells given back and not taken again leave the container at its next update.
    table->UpdateTree();
    EXPECT_EQ(table->GetContainer()->GetChildIterator().size(), c.shown.size());
    // Without operations the mark is still 0, and the list from there would hold the fills made by
    // MakeTable, which such a case does not describe.
    if (!c.ops.empty()) {
        EXPECT_EQ(FillIndexes(before), c.lastFills);
    }
    // Every cell sits at its item's row.
    for (const CWidgetPtr& cell : table->GetCells())
        EXPECT_FLOAT_EQ(cell->GetPosition(false).y, table->GetOffset() + 50.0f * static_cast<float>(AsCell(cell).index));
}

// A hundred rows of 50 in a height of 300 give a minimum offset of 300 - 5000 = -4700. At -120 the
// first row in view is 120 / 50 = 2, so the cells of rows 0 and 1 are filled again as 7 and 8.
// Dragging back fills 1 before 0, as rows return from the bottom up. At -4700 only 94 to 99 are in
// view, and 93 is kept above them to make seven. A new count refills the shown rows even where the
// offset stays.
INSTANTIATE_TEST_SUITE_P(Rows, InfiniteTableCaseTest,
    testing::Values(CTableCase{"HundredItemsKeepSeven", 100, {}, true, 0, {0, 1, 2, 3, 4, 5, 6}, {}},
        CTableCase{"ThreeItemsDoNotScroll", 3, {BeginAt(150), MoveTo(50), EndPan()}, false, 0, {0, 1, 2}, {}},
        CTableCase{"DragOf120BringsSevenAndEight", 100, {BeginAt(150), MoveTo(30)}, true, -120,
            {2, 3, 4, 5, 6, 7, 8}, {7, 8}},
        CTableCase{"DraggingBackBringsZeroAndOne", 100, {BeginAt(150), MoveTo(30), MoveTo(150)}, true, 0,
            {0, 1, 2, 3, 4, 5, 6}, {1, 0}},
        CTableCase{"FocusOnLastGivesMinimum", 100, {Count(100, 99, true)}, true, -4700,
            {93, 94, 95, 96, 97, 98, 99}, {93, 94, 95, 96, 97, 98, 99}},
        CTableCase{"FocusTenCentresIt", 100, {Count(100, 10, true)}, true, -375, {7, 8, 9, 10, 11, 12, 13},
            {7, 8, 9, 10, 11, 12, 13}},
        CTableCase{"FocusWithoutFlagKeepsOffset", 100, {BeginAt(150), MoveTo(30), Count(100, 10, false)}, true, -120,
            {2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 5, 6, 7, 8}},
        CTableCase{"FocusZeroKeepsOffset", 100, {BeginAt(150), MoveTo(30), Count(100, 0, true)}, true, -120,
            {2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 5, 6, 7, 8}},
        CTableCase{"SecondCountKeepsOffsetAndRefills", 100, {BeginAt(150), MoveTo(30), EndPan(), Count(100)}, true,
            -120, {2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 5, 6, 7, 8}},
        CTableCase{"EightPixelsDoNotScroll", 100, {BeginAt(150), MoveTo(142)}, true, 0, {0, 1, 2, 3, 4, 5, 6}, {}},
        CTableCase{"TwelvePixelsScrollAllTwelve", 100, {BeginAt(150), MoveTo(142), MoveTo(138)}, true, -12,
            {0, 1, 2, 3, 4, 5, 6}, {}},
        CTableCase{"FewerItemsThanRowsAfterScroll", 100, {BeginAt(150), MoveTo(30), Count(4)}, false, 0,
            {0, 1, 2, 3}, {0, 1, 2, 3}}),
    [](const testing::TestParamInfo<CTableCase>& info) { return std::string(info.param.name); });

// ---- recycling ----

TEST_F(InfiniteTableTest, FrontCellsComeBackAtTheBottom)
{
    TablePtr table = MakeTable(100);
    // These references are held to compare identities later: the same two cells must turn up again
    // at the other end of the list.
    const CWidgetPtr first = table->GetCells()[0];
    const CWidgetPtr second = table->GetCells()[1];
    Pan(*table, 150, kPanBegin);
    time.Step(20);
    Pan(*table, 30, kPanMove);
    ASSERT_EQ(table->GetCells().size(), 7u);
    // Each front cell given back is taken again at once for the next row.
    EXPECT_EQ(table->GetCells()[5], first);
    EXPECT_EQ(table->GetCells()[6], second);
    // Still the first seven, so scrolling two rows made no new cell.
    EXPECT_EQ(created, 7);
    for (const CWidgetPtr& cell : table->GetCells())
        EXPECT_EQ(cell->GetFlags(), 0u);
}

TEST_F(InfiniteTableTest, ThreeItemsConsumePanWithoutMoving)
{
    TablePtr table = MakeTable(3);
    // The limit is the smaller of the item count and the seven cells the height has room for.
    EXPECT_EQ(table->GetCellCountLimit(), 3);
    const size_t before = fills.size();
    EXPECT_TRUE(Pan(*table, 150, kPanBegin));
    EXPECT_TRUE(Pan(*table, 20, kPanMove));
    EXPECT_TRUE(Pan(*table, 20, kPanEnd));
    EXPECT_EQ(fills.size(), before);
    EXPECT_FLOAT_EQ(table->GetCells()[0]->GetPosition(false).y, 0);
}

// A move without a begin is not the table's.
TEST_F(InfiniteTableTest, MoveWithoutBeginIsNotConsumed)
{
    TablePtr table = MakeTable(100);
    EXPECT_FALSE(Pan(*table, 20, kPanMove));
    EXPECT_FLOAT_EQ(table->GetOffset(), 0);
}

// A child that takes the pan takes it for the table too, and the table does not drag.
class CPanTaker : public CCell {
public:
    // The cell only borrows the counter, which belongs to the test and is shared by the cells of
    // the pool.
    explicit CPanTaker(int* pans) : m_pans(pans) {}
    bool OnPan(const platform::POINT&, float, int32_t, int) override
    {
        ++*m_pans;
        return true;
    }

private:
    int* m_pans;
};

TEST_F(InfiniteTableTest, ChildConsumingPanStopsTheDrag)
{
    TablePtr table(new CTableInfiniteWidget);
    table->SetSize(100, 300);
    int pans = 0;
    table->SetSingleTypePool([&pans] { return CWidgetPtr(new CPanTaker(&pans)); }, Recorder());
    table->SetItemCount(100, 0, false);
    // Both points lie in the first row, 0 to 50, so the same cell is asked once for the begin and
    // once for the move, which makes the two pans counted below.
    EXPECT_TRUE(Pan(*table, 20, kPanBegin));
    time.Step(20);
    EXPECT_TRUE(Pan(*table, 45, kPanMove));
    EXPECT_FLOAT_EQ(table->GetOffset(), 0);
    EXPECT_EQ(pans, 2);
}

// In the second pass only the widget's own walk runs: no child asked for pans, so nothing
// is consumed and the table does not drag.
TEST_F(InfiniteTableTest, SecondPassDoesNotDrag)
{
    TablePtr table = MakeTable(100);
    // The last argument selects the second pass. The same points in the first pass would start a
    // drag and scroll by 130 pixels.
    EXPECT_FALSE(table->OnPan(platform::POINT{50, 150}, 0, kPanBegin, 1));
    time.Step(20);
    EXPECT_FALSE(table->OnPan(platform::POINT{50, 20}, 0, kPanMove, 1));
    EXPECT_FALSE(table->OnPan(platform::POINT{50, 20}, 0, kPanEnd, 1));
    EXPECT_FLOAT_EQ(table->GetOffset(), 0);
}

// Every recycling step takes back the cell it just gave back: it stays a child with one box.
TEST_F(InfiniteTableTest, RecycledCellsKeepOneBoxEach)
{
    TablePtr table(new CTableInfiniteWidget);
    table->SetSize(100, 300);
    table->SetSingleTypePool(
        [this] {
            ++created;
            CWidgetPtr cell(new CCell);
            // A cell loaded from a layout has a box.
            cell->Load(zj::gui::test::CLayout("<widget width=\"100\" height=\"50\"/>").Node(),
                zj::core::CSettingsGroup::GetEmptyGroup());
            return cell;
        },
        Recorder());
    table->SetItemCount(100, 0, false);
    // The box is taken once, as scrolling keeps the container and changes only its children.
    const auto containerBox = table->GetContainer()->GetLayoutBox();
    ASSERT_TRUE(containerBox);
    Pan(*table, 150, kPanBegin);
    int y = 150;
    for (int step = 0; step < 200; ++step) {
        time.Step(20);
        // A hundred steps of 25 pixels up reach -2500, 50 rows down the list, and a hundred back
        // return to 0. A row is crossed at every second step, so both ends of the list give back
        // and take cells many times.
        y += step < 100 ? -25 : 25;
        Pan(*table, y, kPanMove);
        // A cell that got a second box when taken back, or lost its own, would make the two counts
        // differ at the very step where it happened.
        EXPECT_EQ(containerBox->GetChildBoxes().size(), table->GetCells().size()) << "step " << step;
    }
    Pan(*table, y, kPanEnd);
    EXPECT_EQ(created, 7);
    // Fewer items: the cells given back go at the container's next update, with their boxes.
    table->SetItemCount(2, 0, false);
    table->UpdateTree();
    EXPECT_EQ(table->GetContainer()->GetChildIterator().size(), 2u);
    EXPECT_EQ(containerBox->GetChildBoxes().size(), 2u);
    // With no items at all the last two cells go as well, again only at the update that follows.
    table->SetItemCount(0, 0, false);
    table->UpdateTree();
    EXPECT_TRUE(table->GetContainer()->GetChildIterator().empty());
    EXPECT_TRUE(containerBox->GetChildBoxes().empty());
}

// No cell for item 0, or a cell 0 high: no row height, no cells, no scroll, no fills.
TEST_F(InfiniteTableTest, NoRowHeightMeansNoCells)
{
    for (const bool zeroHigh : {false, true}) {
        SCOPED_TRACE(zeroHigh ? "cells 0 high" : "no cells");
        // Both runs share the fixture, so the record has to start empty for the check at the end
        // to speak for this run alone.
        fills.clear();
        TablePtr table(new CTableInfiniteWidget);
        table->SetSize(100, 300);
        table->SetSingleTypePool(
            [zeroHigh] { return zeroHigh ? CWidgetPtr(new CCell(0, 0)) : CWidgetPtr(); }, Recorder());
        // A focus is asked for on purpose: without a row height there is nothing to centre on, and
        // the offset has to stay 0.
        table->SetItemCount(100, 50, true);
        EXPECT_FLOAT_EQ(table->GetRowHeight(), 0);
        EXPECT_EQ(table->GetCellCountLimit(), 0);
        EXPECT_FALSE(table->IsScrollable());
        EXPECT_TRUE(table->GetCells().empty());
        // Like a table with too few rows, one without cells still takes the pans and does not
        // move.
        EXPECT_TRUE(Pan(*table, 150, kPanBegin));
        time.Step(20);
        EXPECT_TRUE(Pan(*table, 20, kPanMove));
        EXPECT_TRUE(Pan(*table, 20, kPanEnd));
        time.Step(100);
        table->UpdateTree();
        EXPECT_FLOAT_EQ(table->GetOffset(), 0);
        EXPECT_TRUE(fills.empty());
    }
}

// A pool that gives no cell for some items: those rows are left out, never filled with null.
TEST_F(InfiniteTableTest, MissingCellsAreNeverFilled)
{
    TablePtr table(new CTableInfiniteWidget);
    table->SetSize(100, 300);
    // The second function gives each item a type of its own, so a freed cell cannot serve another
    // item and the pool is asked for each new row. With a shared type, a cell in stock could fill
    // a row for which the pool gives none.
    table->SetMultiTypePool([](int index) { return index % 3 == 1 ? CWidgetPtr() : CWidgetPtr(new CCell); },
        [](int index) { return index; },
        [this](const CWidgetPtr& cell, int index) {
            ASSERT_TRUE(cell);
            fills.emplace_back(cell.get(), index);
        });
    table->SetItemCount(100, 0, false);
    EXPECT_FLOAT_EQ(table->GetRowHeight(), 50);
    // The height has room for rows 0 to 6; 1 and 4 leave a remainder of 1 when divided by 3, get
    // no cell and are passed over without ending the fill.
    EXPECT_EQ(FillIndexes(), (std::vector<int>{0, 2, 3, 5, 6}));
    Pan(*table, 250, kPanBegin);
    // From 250 down to -1990 in steps of 20, which is 2240 pixels or nearly 45 rows.
    for (int y = 230; y > -2000; y -= 20) {
        time.Step(20);
        Pan(*table, y, kPanMove);
    }
    for (const auto& fill : fills)
        EXPECT_NE(fill.second % 3, 1);
}

TEST_F(InfiniteTableTest, MultiTypeCellsMatchTheirItems)
{
    TablePtr table(new CTableInfiniteWidget);
    table->SetSize(100, 300);
    // The kind given to a new cell and the type reported for its item use the same rule, index %
    // 2. Recycling goes by the type, so a cell freed by an even row may only come back in an even
    // row.
    table->SetMultiTypePool([this](int index) { return MakeCell(index % 2); }, [](int index) { return index % 2; },
        [this](const CWidgetPtr& cell, int index) {
            EXPECT_EQ(AsCell(cell).kind, index % 2) << "item " << index;
            fills.emplace_back(cell.get(), index);
            AsCell(cell).index = index;
        });
    table->SetItemCount(100, 0, false);
    const CSeeded seeded(7);
    Pan(*table, 0, kPanBegin);
    int y = 0;
    for (int step = 0; step < 200; ++step) {
        time.Step(20);
        // Moves of -80 to 80 pixels cross up to two rows in either direction, so cells are freed
        // and taken at both ends in a mixed order.
        y += platform::crt::rand() % 161 - 80;
        Pan(*table, y, kPanMove);
        // The kind was fixed when the cell was made and the index changes with each fill, so
        // comparing the two shows whether a cell was reused across types.
        for (const CWidgetPtr& cell : table->GetCells())
            ASSERT_EQ(AsCell(cell).kind, AsCell(cell).index % 2) << "step " << step;
    }
    // Recycling reused cells rather than making one per row.
    EXPECT_LE(created, 16);
}

TEST_F(InfiniteTableTest, OverlapIsReadAndKept)
{
    TablePtr table(new CTableInfiniteWidget);
    table->Load(zj::gui::test::CLayout("<table_infinite_widget width=\"100\" height=\"300\" overlap=\"4.5\"/>").Node(),
        zj::core::CSettingsGroup::GetEmptyGroup());
    EXPECT_FLOAT_EQ(table->GetOverlap(), 4.5f);
    table->SetSingleTypePool([this] { return MakeCell(0); }, Recorder());
    table->SetItemCount(100, 0, false);
    EXPECT_EQ(table->GetCells().size(), 7u);
    // The second cell is at 50 and not at 45.5: the overlap is read and reported but does not
    // bring the rows closer.
    EXPECT_FLOAT_EQ(table->GetCells()[1]->GetPosition(false).y, 50);

    TableExPtr extended(new CTableInfiniteWidgetEx);
    extended->Load(zj::gui::test::CLayout("<table_infinite_widget_ex overlap=\"-2\"/>").Node(),
        zj::core::CSettingsGroup::GetEmptyGroup());
    EXPECT_FLOAT_EQ(extended->GetOverlap(), -2);
}

// A second pool replaces the first: a new container is built and sized to the table.
TEST_F(InfiniteTableTest, PoolSetAgainReplacesTheOld)
{
    TablePtr table = MakeTable(100);
    // Held so that the old container outlives its removal; its reference count is read at the end.
    const zj::misc::CRefPtr<CWidget> oldContainer = table->GetContainer();
    // The old container leaves the table and the old pool's cells are dropped before the new pool
    // is set; the counts below expect one child and one remaining reference.
    table->RemoveAllChildren(true);
    table->ClearWidgetItemList();
    table->SetSingleTypePool([this] { return CWidgetPtr(new CCell(1, 100)); }, Recorder());
    table->SetItemCount(100, 0, false);
    EXPECT_NE(table->GetContainer(), oldContainer);
    EXPECT_FLOAT_EQ(table->GetRowHeight(), 100);
    // Rows of 100 in a height of 300 need 3 cells and one more for a row cut at both ends.
    EXPECT_EQ(table->GetCells().size(), 4u);
    EXPECT_EQ(table->GetChildIterator().size(), 1u);
    // The old pool let its cells go: only the test's container handle keeps them.
    EXPECT_EQ(oldContainer->GetRefCount(), 1u);
}

// ---- the seeded run ----

TEST_F(InfiniteTableTest, RandomPansKeepTheRowsTiled)
{
    TablePtr table = MakeTable(100);
    const CSeeded seeded(20240611);
    int y = 150;
    for (int step = 0; step < 500; ++step) {
        // The four actions come in any order, so moves without a begin, repeated begins and ends
        // without a drag are all part of the run.
        const int kind = platform::crt::rand() % 4;
        if (kind == 0) {
            Pan(*table, y, kPanBegin);
        } else if (kind == 1) {
            time.Step(static_cast<uint32_t>(5 + platform::crt::rand() % 36));
            // Up to 300 pixels either way, a full table height, so a single move may replace all
            // the rows shown.
            y += platform::crt::rand() % 601 - 300;
            Pan(*table, y, kPanMove);
        } else if (kind == 2) {
            Pan(*table, y, kPanEnd);
        } else {
            // From 0 to 50 ms, so some updates come too soon for a fling to move and others carry
            // it on.
            time.Step(static_cast<uint32_t>(platform::crt::rand() % 51));
            table->UpdateTree();
        }
        SCOPED_TRACE("step " + std::to_string(step));
        const auto& cells = table->GetCells();
        ASSERT_LE(cells.size(), 7u);
        ASSERT_FALSE(cells.empty());
        const float offset = table->GetOffset();
        // The offset runs from -4700, where the last row ends at the lower edge, to 0, where the
        // first begins at the upper one.
        ASSERT_GE(offset, -4700.0f);
        ASSERT_LE(offset, 0.0f);
        const int first = AsCell(cells[0]).index;
        const float top = cells[0]->GetPosition(false).y;
        for (size_t i = 0; i < cells.size(); ++i) {
            // The items must follow one another without a gap or a repeat, and each cell must lie
            // one row height below the one before.
            ASSERT_EQ(AsCell(cells[i]).index, first + static_cast<int>(i));
            ASSERT_FLOAT_EQ(cells[i]->GetPosition(false).y, top + 50.0f * static_cast<float>(i));
        }
        ASSERT_GE(first, 0);
        ASSERT_LT(first + static_cast<int>(cells.size()) - 1, 100);
        ASSERT_FLOAT_EQ(top, offset + 50.0f * static_cast<float>(first));
        // Together with the check below this says that the cells cover the table from 0 to 300. At
        // the far end it just holds: row 93 is at -4700 + 4650 = -50, and seven rows from there
        // end at 300.
        ASSERT_LE(top, 0.0f);
        ASSERT_GE(top + 50.0f * static_cast<float>(cells.size()), 300.0f);
    }
    for (const auto& fill : fills) {
        EXPECT_GE(fill.second, 0);
        EXPECT_LT(fill.second, 100);
    }
}

// ---- the fling ----

// A drag whose last move went up 8 pixels in 20 ms: released at 400 pixels per second.
template <typename Table>
void ReleaseAt400(TableFixture& fixture, Table& table)
{
    // The first move of 20 pixels leaves the dead zone, so the second, of 8, counts in full: 8 /
    // 0.02 s = 400. Together they scroll to -28. The end follows with no time between, which keeps
    // the speed of the last move.
    fixture.Pan(table, 250, kPanBegin);
    fixture.time.Step(20);
    fixture.Pan(table, 230, kPanMove);
    fixture.time.Step(20);
    fixture.Pan(table, 222, kPanMove);
    fixture.Pan(table, 222, kPanEnd);
}

struct CFlingRun {
    float distance = 0;
    int steps = 0;
    int lastChange = 0;
    // Starts above any gap a run can have, so the first one measured replaces it; it stays like
    // this when the offset changes fewer than twice.
    int shortestGap = 1 << 30;
};

// Frames of 10 ms for ms; where and when the offset changed.
template <typename Table>
CFlingRun RunFling(Table& table, zj::test::CScopedTimeManager& time, int ms)
{
    CFlingRun run;
    const float start = table.GetOffset();
    float last = start;
    int lastAt = 0;
    for (int at = 10; at <= ms; at += 10) {
        time.Step(10);
        table.UpdateTree();
        if (table.GetOffset() != last) {
            ++run.steps;
            // A gap needs two changes, so the first one only sets the time from which the next is
            // measured.
            if (run.steps > 1)
                run.shortestGap = std::min(run.shortestGap, at - lastAt);
            lastAt = at;
            run.lastChange = at;
            last = table.GetOffset();
        }
    }
    // Offsets fall as the list goes up, so taking the end from the start gives a positive distance
    // for an upward fling.
    run.distance = start - table.GetOffset();
    return run;
}

TEST_F(InfiniteTableTest, FlingDeceleratesForTwoSeconds)
{
    TablePtr table = MakeTable(100);
    ReleaseAt400(*this, *table);
    EXPECT_FLOAT_EQ(table->GetSpeed(), 400);
    EXPECT_FLOAT_EQ(table->GetOffset(), -28);
    const CFlingRun run = RunFling(*table, time, 3000);
    // An even slowdown from 400 to 0 in two seconds covers 400 x 2 / 2 = 400 pixels. The list has
    // far more room than that, so its end does not cut the fling short.
    EXPECT_NEAR(run.distance, 400, 20);
    EXPECT_NEAR(run.lastChange, 2000, 60);
    EXPECT_GT(run.shortestGap, 20);
    EXPECT_FLOAT_EQ(table->GetSpeed(), 0);
}

TEST_F(InfiniteTableTest, FlingSpeedIsLimited)
{
    TablePtr table = MakeTable(100);
    Pan(*table, 250, kPanBegin);
    time.Step(20);
    Pan(*table, 150, kPanMove);
    // The move made 100 pixels in 20 ms, which would be 5000 pixels per second; 2000 is the most
    // the table keeps.
    EXPECT_FLOAT_EQ(table->GetSpeed(), 2000);
}

TEST_F(InfiniteTableTest, BeginStopsFling)
{
    TablePtr table = MakeTable(100);
    ReleaseAt400(*this, *table);
    RunFling(*table, time, 200);
    EXPECT_GT(table->GetSpeed(), 0);
    // The begin alone stops the list, before any move. The end that follows then has no speed to
    // start a new fling from.
    Pan(*table, 100, kPanBegin);
    EXPECT_FLOAT_EQ(table->GetSpeed(), 0);
    const float offset = table->GetOffset();
    Pan(*table, 100, kPanEnd);
    EXPECT_EQ(RunFling(*table, time, 500).steps, 0);
    EXPECT_FLOAT_EQ(table->GetOffset(), offset);
}

// A finger that rests a second before lifting: the fling starts at the release.
template <typename Table>
float MovedAfterRestedRelease(TableFixture& fixture, Table& table)
{
    // Five moves of 20 pixels in 20 ms each make 1000 pixels per second. The fling is then timed
    // from the end: 40 ms allow at most 40 pixels, while counting the second of rest would add
    // hundreds. The 40 ms are also long enough for the fling to take a step.
    int y = 250;
    fixture.Pan(table, y, kPanBegin);
    for (int i = 0; i < 5; ++i) {
        fixture.time.Step(20);
        y -= 20;
        fixture.Pan(table, y, kPanMove);
    }
    fixture.time.Step(1000);
    fixture.Pan(table, y, kPanEnd);
    const float released = table.GetOffset();
    fixture.time.Step(40);
    table.UpdateTree();
    return released - table.GetOffset();
}

TEST_F(InfiniteTableTest, FlingAfterRestDoesNotJump)
{
    TablePtr table = MakeTable(100);
    const float moved = MovedAfterRestedRelease(*this, *table);
    EXPECT_GT(moved, 0);
    EXPECT_LE(moved, 40);
}

// ---- the extended table ----

class ExtendedTableTest : public TableFixture, public testing::Test {
protected:
    TableExPtr MakeExTable(const std::vector<float>& heights, bool hideThem = false)
    {
        TableExPtr made(new CTableInfiniteWidgetEx);
        made->SetSize(100, 200);
        // The heights are copied into the function, so it does not depend on the caller's vector.
        // With hideThem the items arrive hidden and disabled, which lets a test see that Setup
        // clears both flags.
        made->Setup(static_cast<int>(heights.size()), [this, heights, hideThem](int index) {
            madeIndexes.push_back(index);
            CWidgetPtr item(new CCell(0, heights[static_cast<size_t>(index)]));
            if (hideThem)
                item->SetFlags(zj::gui::CBaseWidget::kHidden | zj::gui::CBaseWidget::kDisabled);
            return item;
        });
        return made;
    }
    static std::vector<float> Tops(const CTableInfiniteWidgetEx& table)
    {
        std::vector<float> tops;
        for (const CWidgetPtr& item : table.GetItems())
            tops.push_back(item->GetPosition(false).y);
        return tops;
    }
    std::vector<int> madeIndexes;
};

TEST_F(ExtendedTableTest, SetupStacksTheItems)
{
    // The heights add up to 320 and the table is 200 high, so it scrolls by at most 120. Each top
    // is the sum of the heights above it: 0, 30, 30 + 80 = 110, 160 and 280.
    TableExPtr table = MakeExTable({30, 80, 50, 120, 40}, true);
    EXPECT_EQ(madeIndexes, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Tops(*table), (std::vector<float>{0, 30, 110, 160, 280}));
    EXPECT_EQ(table->GetItemHeights(), (std::vector<float>{30, 80, 50, 120, 40}));
    EXPECT_TRUE(table->IsScrollable());
    EXPECT_FLOAT_EQ(table->GetMinimumOffset(), -120);
    for (const CWidgetPtr& item : table->GetItems())
        EXPECT_EQ(item->GetFlags() & (zj::gui::CBaseWidget::kHidden | zj::gui::CBaseWidget::kDisabled), 0u);
    // There is no recycling in this table: the items are all children of the container, in view or
    // not.
    EXPECT_EQ(table->GetContainer()->GetChildIterator().size(), 5u);
}

TEST_F(ExtendedTableTest, DragStopsAtTheEnd)
{
    TableExPtr table = MakeExTable({30, 80, 50, 120, 40});
    // The finger goes 500 pixels up where only 120 are left. The excess is not remembered: turning
    // back by 50 moves the list at once, from -120 to -70.
    Pan(*table, 600, kPanBegin);
    time.Step(20);
    Pan(*table, 100, kPanMove);
    EXPECT_FLOAT_EQ(table->GetOffset(), -120);
    EXPECT_EQ(Tops(*table), (std::vector<float>{-120, -90, -10, 40, 160}));
    time.Step(20);
    Pan(*table, 150, kPanMove);
    EXPECT_FLOAT_EQ(table->GetOffset(), -70);
    // An item that changed its height moves the ones below it.
    table->GetItems()[0]->SetSize(100, 10);
    // The stack is built again from the current heights at the next move. Five pixels up give -75,
    // and with the first item now 10 high the second follows at -65, the third at -65 + 80 = 15.
    time.Step(20);
    Pan(*table, 145, kPanMove);
    EXPECT_EQ(Tops(*table), (std::vector<float>{-75, -65, 15, 65, 185}));
}

TEST_F(ExtendedTableTest, ShortListDoesNotScroll)
{
    // Three items of 30 take 90 of the 200 pixels, so the pans are taken and the list stays at 0.
    TableExPtr table = MakeExTable({30, 30, 30});
    EXPECT_FALSE(table->IsScrollable());
    EXPECT_TRUE(Pan(*table, 150, kPanBegin));
    EXPECT_TRUE(Pan(*table, 20, kPanMove));
    EXPECT_FLOAT_EQ(table->GetOffset(), 0);
    EXPECT_EQ(Tops(*table), (std::vector<float>{0, 30, 60}));
}

TEST_F(ExtendedTableTest, SetupAgainStartsAfresh)
{
    TableExPtr table = MakeExTable({30, 80, 50, 120, 40});
    // Leaves the list scrolled by 100, so that the offset of 0 below can only come from the second
    // Setup.
    Drag(*table, 300, -100);
    table->RemoveAllChildren(true);
    table->Setup(2, [](int) { return CWidgetPtr(new CCell(0, 60)); });
    EXPECT_EQ(table->GetItems().size(), 2u);
    EXPECT_EQ(table->GetItemHeights(), (std::vector<float>{60, 60}));
    // The offset is not carried over: two items of 60 fit in 200, and an old offset would leave
    // the first one above the table.
    EXPECT_FLOAT_EQ(table->GetOffset(), 0);
    EXPECT_FALSE(table->IsScrollable());
    EXPECT_EQ(Tops(*table), (std::vector<float>{0, 60}));
}

TEST_F(ExtendedTableTest, FlingAsTheInfiniteTable)
{
    // Forty items of 50 are 2000 high and leave 1800 pixels of scroll, more than the fling needs.
    std::vector<float> heights(40, 50);
    TableExPtr table = MakeExTable(heights);
    ReleaseAt400(*this, *table);
    EXPECT_FLOAT_EQ(table->GetSpeed(), 400);
    const CFlingRun run = RunFling(*table, time, 3000);
    EXPECT_NEAR(run.distance, 400, 20);
    EXPECT_NEAR(run.lastChange, 2000, 60);
    EXPECT_GT(run.shortestGap, 20);

    // The same table goes on: 150 pixels in 20 ms are again held at 2000, and after 100 ms of
    // fling a new begin stops it.
    Pan(*table, 250, kPanBegin);
    time.Step(20);
    Pan(*table, 100, kPanMove);
    EXPECT_FLOAT_EQ(table->GetSpeed(), 2000);
    Pan(*table, 100, kPanEnd);
    RunFling(*table, time, 100);
    Pan(*table, 100, kPanBegin);
    EXPECT_FLOAT_EQ(table->GetSpeed(), 0);
}

TEST_F(ExtendedTableTest, FlingAfterRestDoesNotJump)
{
    std::vector<float> heights(40, 50);
    TableExPtr table = MakeExTable(heights);
    const float moved = MovedAfterRestedRelease(*this, *table);
    EXPECT_GT(moved, 0);
    EXPECT_LE(moved, 40);
}

// ---- drawn ----

using namespace game::ui::test::rgb;
// The table is drawn at (20, 40).
constexpr int kTableX = 20;
constexpr int kTableY = 40;

class TableDrawTest : public test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        // Opaque images of exactly one row's size, so that the colour at a pixel tells whether an
        // even or an odd item lies there.
        AddImage("red_row", 100, 50, [](int, int) { return 0xFFFF0000u; });
        AddImage("blue_row", 100, 50, [](int, int) { return 0xFF0000FFu; });
        // Leaves room around the table, which covers 20 to 120 across and 40 to 340 down, so
        // pixels just outside it can be compared with the background.
        Start(200, 400);
        table = new CTableInfiniteWidget;
        table->SetPositionXY(kTableX, kTableY);
        table->SetSize(100, 300);
        // Even rows red, odd rows blue.
        table->SetSingleTypePool(
            [] {
                // These cells are plain widgets, not CCell, so AsCell and Shown must not be used
                // on this table.
                CWidgetPtr cell(new CWidget(zj::res::EmptyKey(), 0, 0));
                cell->SetSize(100, 50);
                return cell;
            },
            [](const CWidgetPtr& cell, int index) {
                // The background is set at each fill because a recycled cell may go from an even
                // row to an odd one and would otherwise keep the wrong colour.
                static_cast<CWidget&>(*cell).SetBackground(zj::res::MakeKey(index % 2 ? "blue_row" : "red_row"));
            });
    }
    void TearDown() override
    {
        // The fixture's members live on until after TearDown, so the table is released here,
        // before the base class takes down what it set up.
        table.reset();
        CUiTest::TearDown();
    }
    void Move(int fromY, int toY)
    {
        table->OnPan(platform::POINT{50, fromY}, 0, kPanBegin, 0);
        time.Step(20);
        table->OnPan(platform::POINT{50, toY}, 0, kPanMove, 0);
        // No time passes after the end, so the fling it starts has not moved the rows when the
        // offset is read.
        table->OnPan(platform::POINT{50, toY}, 0, kPanEnd, 0);
    }

    TablePtr table;
};

TEST_F(TableDrawTest, RowsAreClippedToTheTable)
{
    table->SetItemCount(100, 0, false);
    ASSERT_FLOAT_EQ(table->GetRowHeight(), 50);
    Move(200, 180);
    ASSERT_FLOAT_EQ(table->GetOffset(), -20);
    const test::CFrame frame = Draw(table);
    // Taken to the right of the table and above it, where no row can be drawn.
    const uint32_t background = frame.At(150, 10);
    // Item 0 shows its last 30 rows, item 1 below it; item 6 at 280-330 is cut at 299.
    EXPECT_TRUE(test::Near(frame.At(kTableX + 50, kTableY + 0), kRed, 2));
    EXPECT_TRUE(test::Near(frame.At(kTableX + 50, kTableY + 29), kRed, 2));
    EXPECT_TRUE(test::Near(frame.At(kTableX + 50, kTableY + 30), kBlue, 2));
    EXPECT_TRUE(test::Near(frame.At(kTableX + 50, kTableY + 280), kRed, 2));
    EXPECT_TRUE(test::Near(frame.At(kTableX + 99, kTableY + 299), kRed, 2));
    // From here on the pixels lie just outside the table: below it, where item 6 would go on to
    // 329, above it and to its right.
    EXPECT_EQ(frame.At(kTableX + 50, kTableY + 300), background);
    EXPECT_EQ(frame.At(kTableX + 50, kTableY + 329), background);
    EXPECT_EQ(frame.At(kTableX + 50, kTableY - 1), background);
    EXPECT_EQ(frame.At(kTableX + 100, kTableY + 100), background);

    // A further drag moves the rows with it.
    Move(200, 170);
    // Item 0 is now wholly above the table. Item 1 fills 0 to 49 in blue, item 2 starts at 50 in
    // red, and item 6 ends exactly at 299.
    ASSERT_FLOAT_EQ(table->GetOffset(), -50);
    const test::CFrame after = Render();
    EXPECT_TRUE(test::Near(after.At(kTableX + 50, kTableY + 0), kBlue, 2));
    EXPECT_TRUE(test::Near(after.At(kTableX + 50, kTableY + 49), kBlue, 2));
    EXPECT_TRUE(test::Near(after.At(kTableX + 50, kTableY + 50), kRed, 2));
    EXPECT_TRUE(test::Near(after.At(kTableX + 50, kTableY + 299), kRed, 2));
    EXPECT_EQ(after.At(kTableX + 50, kTableY + 300), background);
}

} // namespace
} // namespace game::ui
