/*
 * Drives a table widget through layouts, added and removed items, pans and stepped frames, and
 * checks where its items end up. Most cases build a table from layout attributes, fill it with
 * recording items of known size and call OnPan directly, so a position such as -20 follows from
 * the item heights and the finger's path. Pans are offered to the children first; what they leave
 * starts a drag if the table scrolls, and the release of a drag becomes a fling that later frames
 * carry on. The last cases look at drawn pixels and at pans that come from a real gesture
 * recogniser.
 */
#include "RecordingItem.h"
#include "UiTestSupport.h"

#include "engine/gui/Gestures.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "game/ui/TableExtWidget.h"

#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using TablePtr = zj::misc::CRefPtr<CTableExtWidget>;
using ui::test::CRecordingItemPtr;
using ui::test::MakeItem;

// The pan states, passed to OnPan as its third argument. A drag is a begin, some moves and an end;
// the fourth argument is the pass, 0 for the first and 1 for the second.
constexpr int32_t kBegin = 1;
constexpr int32_t kMove = 2;
constexpr int32_t kEnd = 3;

class TableExtWidgetTest : public ui::test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        Start(200, 150);
    }

    // A table from the layout attributes, in the root window.
    TablePtr Table(const std::string& attributes)
    {
        // The table is loaded before it joins the root, and the root then shares ownership with
        // the returned pointer. Loops that build one table per case can therefore empty the root
        // without losing the table they still hold.
        TablePtr table(new CTableExtWidget);
        const zj::gui::test::CLayout layout("<table_extwidget " + attributes + "/>");
        table->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        root->AddChild(table);
        return table;
    }
    // count items of width x height added to the table.
    std::vector<CRecordingItemPtr> Fill(CTableExtWidget& table, int count, float width = 100, float height = 20)
    {
        return ui::test::AddItems(table, count, width, height);
    }
    // The scrolling table of the drag cases: 1 column, 5 visible rows, 100 x 100; rows
    // for the items to come stack them all in the column.
    TablePtr ScrollingTable(int32_t rows = 5)
    {
        // Five rows of 20 pixels fill the height of 100, so with the default items the sixth is
        // the first that gives the table something to scroll: 6 x 20 - 100 = 20 pixels.
        TablePtr table = Table("rows='5' columns='1' vertical_scroll='true' width='100' height='100'");
        // SetRows changes how many items stack in the column and leaves the visible rows at 5. A
        // column takes one item more than its rows before the next goes to the right, so the
        // default of 5 is enough for the six items of the drag cases.
        table->SetRows(rows);
        return table;
    }
    static std::vector<float> Ys(const std::vector<CRecordingItemPtr>& items)
    {
        std::vector<float> ys;
        for (const CRecordingItemPtr& item : items)
            ys.push_back(item->GetPosition(false).y);
        return ys;
    }
    // The position is relative to the table, so it reads 0 at rest wherever the table lies. The
    // table must hold at least one item, as front() on an empty list is undefined.
    static float FirstY(const CTableExtWidget& table) { return table.GetItems().front()->GetPosition(false).y; }
};

TEST_F(TableExtWidgetTest, LoadReadsTheGridAndSetRowsKeepsTheVisibleRows)
{
    // A missing attribute and one that is not a number both give 1, but an empty one gives 0. The
    // scroll flag is matched by case: 'True' leaves it off.
    const struct {
        const char* attributes;
        int32_t rows;
        int32_t columns;
        bool scroll;
    } cases[] = {
        {"", 1, 1, false},
        {"rows='4' columns='3' vertical_scroll='true'", 4, 3, true},
        {"rows='' vertical_scroll='True'", 0, 1, false},
        {"rows='x' columns='2'", 1, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        TablePtr table = Table(c.attributes);
        EXPECT_EQ(table->GetRows(), c.rows);
        EXPECT_EQ(table->GetVisibleRows(), c.rows);
        EXPECT_EQ(table->GetColumns(), c.columns);
        EXPECT_EQ(table->HasVerticalScroll(), c.scroll);
        // Nine differs from the rows of each case, so the two getters can be told apart: GetRows
        // follows the call while GetVisibleRows keeps what the layout gave.
        table->SetRows(9);
        EXPECT_EQ(table->GetRows(), 9);
        EXPECT_EQ(table->GetVisibleRows(), c.rows);
    }
}

TEST_F(TableExtWidgetTest, ItemsArePlacedInTheGridAndTheTableTakesItsSize)
{
    using Sizes = std::vector<zj::misc::CVector2>;
    using Points = std::vector<zj::misc::CVector2>;
    // In the two-column case a row is as high as its tallest item: the 40 x 15 item puts the
    // second row at y 15, and the third follows at 15 + 10 = 25. The expected sizes without
    // scrolling equal the last item's size times the grid, here 2 x 30 = 60 by 2 x 10 = 20,
    // although three rows are filled. With scrolling the size from the layout stands.
    const struct {
        const char* what;
        const char* attributes;
        Sizes items;
        Points positions;
        zj::misc::CVector2 tableSize;
    } cases[] = {
        {"one column stacks", "rows='3' columns='1'", {{50, 20}, {50, 20}, {50, 20}}, {{0, 0}, {0, 20}, {0, 40}},
            {50, 60}},
        {"one row more, then to its right", "rows='3' columns='1'",
            {{50, 20}, {50, 20}, {50, 20}, {50, 20}, {50, 20}}, {{0, 0}, {0, 20}, {0, 40}, {0, 60}, {50, 60}},
            {50, 60}},
        {"two columns", "rows='2' columns='2'", {{30, 10}, {40, 15}, {30, 10}, {30, 10}, {30, 10}, {30, 10}},
            {{0, 0}, {30, 0}, {0, 15}, {30, 15}, {0, 25}, {30, 25}}, {60, 20}},
        {"one cell", "rows='1' columns='1'", {{40, 10}, {20, 30}, {20, 30}}, {{0, 0}, {0, 0}, {0, 0}}, {20, 30}},
        {"scrolling keeps its size", "rows='3' columns='1' vertical_scroll='true' width='70' height='33'",
            {{50, 20}, {50, 20}, {50, 20}, {50, 20}}, {{0, 0}, {0, 20}, {0, 40}, {0, 60}}, {70, 33}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TablePtr table = Table(c.attributes);
        for (const zj::misc::CVector2& size : c.items)
            table->AddItem(MakeItem(size.x, size.y));
        // This has to stop the test on a mismatch, because the loop below uses the expected count
        // to index the table's items.
        ASSERT_EQ(table->GetItems().size(), c.positions.size());
        for (size_t i = 0; i < c.positions.size(); ++i) {
            const zj::misc::CVector2 at = table->GetItems()[i]->GetPosition(false);
            EXPECT_EQ(at.x, c.positions[i].x) << i;
            EXPECT_EQ(at.y, c.positions[i].y) << i;
            EXPECT_EQ(table->GetItems()[i]->GetParent(), table.get()) << i;
        }
        EXPECT_EQ(table->GetSize().x, c.tableSize.x);
        EXPECT_EQ(table->GetSize().y, c.tableSize.y);
    }
}

TEST_F(TableExtWidgetTest, DraggingScrollsTheItemsWithinTheirBounds)
{
    struct Pan {
        int32_t state;
        int y;
    };
    // Six items are 120 high in a table of 100, so the first can go no higher than -20. In the
    // case that turns back, the finger goes from 30 to 45 and the items follow by 15, from -20 to
    // -5. Three items need only 60 pixels and stay where they are.
    const struct {
        const char* what;
        int items;
        std::vector<Pan> pans;
        float firstY;
    } cases[] = {
        {"up 5: inside the dead zone", 6, {{kBegin, 50}, {kMove, 45}}, 0},
        {"up 20", 6, {{kBegin, 50}, {kMove, 30}}, -20},
        {"up 20 and on: no further", 6, {{kBegin, 50}, {kMove, 30}, {kMove, 0}, {kMove, -40}}, -20},
        {"up 20, then back down", 6, {{kBegin, 50}, {kMove, 30}, {kMove, 45}}, -5},
        {"down at the start", 6, {{kBegin, 50}, {kMove, 80}}, 0},
        {"fewer items than rows", 3, {{kBegin, 50}, {kMove, 20}}, 0},
        {"a move without a begin", 6, {{kMove, 50}, {kMove, 20}}, 0},
        {"a move after the end", 6, {{kBegin, 50}, {kEnd, 50}, {kMove, 20}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TablePtr table = ScrollingTable();
        const std::vector<CRecordingItemPtr> items = Fill(*table, c.items);
        for (const Pan& pan : c.pans)
            table->OnPan({50, pan.y}, 0, pan.state, 0);
        // The rows move as one block, so each is expected at its resting place, 20 x i, plus the
        // shift of the first.
        std::vector<float> expected;
        for (int i = 0; i < c.items; ++i)
            expected.push_back(static_cast<float>(20 * i) + c.firstY);
        EXPECT_EQ(Ys(items), expected);
        // Takes this case's table out of the root window before the next one is added.
        root->RemoveAllChildren(false);
    }
}

TEST_F(TableExtWidgetTest, OnlyAScrollingTableTakesThePansItsChildrenLeave)
{
    // Over the first item; the point at y 70 is over the fourth.
    TablePtr table = ScrollingTable();
    const std::vector<CRecordingItemPtr> items = Fill(*table, 6);
    // Only the first item takes pans. The begin at y 10 lands on it, while the moves at 70 and 40
    // fall on items that leave them to the table.
    items[0]->takesPans = true;
    EXPECT_TRUE(table->OnPan({50, 10}, 0, kBegin, 0));
    EXPECT_EQ(items[0]->pans.size(), 1u);
    // The child took the begin, so the table never started a drag of its own.
    EXPECT_FALSE(table->OnPan({50, 70}, 0, kMove, 0));
    EXPECT_FALSE(table->OnPan({50, 40}, 0, kMove, 0));
    EXPECT_EQ(FirstY(*table), 0);

    // Left by the children, the table takes it.
    EXPECT_TRUE(table->OnPan({50, 70}, 0, kBegin, 0));
    // Two pixels are still inside the dead zone, yet the pan counts as taken: once the begin was
    // the table's, its moves are too, whether or not they scroll.
    EXPECT_TRUE(table->OnPan({50, 68}, 0, kMove, 0));
    EXPECT_TRUE(table->OnPan({50, 50}, 0, kMove, 0));
    EXPECT_TRUE(table->OnPan({50, 50}, 0, kEnd, 0));
    EXPECT_EQ(FirstY(*table), -20);

    // As many items as above but no vertical_scroll, so there is content past the visible rows and
    // the table still leaves each state untaken.
    TablePtr flat = Table("rows='5' columns='1' width='100' height='100'");
    Fill(*flat, 6);
    for (int32_t state : {kBegin, kMove, kEnd})
        EXPECT_FALSE(flat->OnPan({50, 70}, 0, state, 0)) << state;
}

TEST_F(TableExtWidgetTest, TheSecondPassGoesToTheChildrenOnly)
{
    TablePtr table = ScrollingTable();
    std::vector<CRecordingItemPtr> items = Fill(*table, 5);
    // The listening item is the sixth, at 100 to 120, so neither 70 nor 40 lies over it. It gets
    // both pans all the same, because it asked for them with kEventPan and the second pass does
    // not go by the point.
    const CRecordingItemPtr listening = MakeItem(100, 20, "", zj::gui::CBaseWidget::kEventPan);
    table->AddItem(listening);
    for (bool takes : {false, true}) {
        listening->takesPans = takes;
        listening->pans.clear();
        // In this pass the table's answer is just the child's answer, which is why it is compared
        // with takes.
        EXPECT_EQ(table->OnPan({50, 70}, 0, kBegin, 1), takes);
        EXPECT_EQ(table->OnPan({50, 40}, 0, kMove, 1), takes);
        EXPECT_EQ(listening->pans, (std::vector<std::pair<int32_t, int>>{{kBegin, 1}, {kMove, 1}}));
        // No drag began: a first-pass move is not the table's.
        EXPECT_FALSE(table->OnPan({50, 20}, 0, kMove, 0));
        EXPECT_EQ(FirstY(*table), 0);
    }
}

// A drag of 40 pixels in 100 ms, released at once: 400 pixels per second upward.
void Fling(CTableExtWidget& table, zj::test::CScopedTimeManager& time)
{
    table.OnPan({50, 60}, 0, kBegin, 0);
    // The speed is the distance over the time since the previous pan, so time has to pass between
    // begin and move: 40 pixels / 0.1 s = 400. The end comes at the same time and place and leaves
    // that speed as it is.
    time.Step(100);
    table.OnPan({50, 20}, 0, kMove, 0);
    table.OnPan({50, 20}, 0, kEnd, 0);
}

TEST_F(TableExtWidgetTest, AFlingSlowsToAStopAfterTwoSecondsAndStepsAtMostFiftyTimesASecond)
{
    // Forty items are 800 high, which allows 700 pixels of scroll. The fling goes from -40 to
    // about -440 and so comes to rest by itself, not at the end of the list.
    TablePtr table = ScrollingTable(40);
    Fill(*table, 40);
    Fling(*table, time);
    EXPECT_FLOAT_EQ(table->GetSpeed(), 400);
    const float released = FirstY(*table);
    EXPECT_EQ(released, -40);

    // The first second in steps of 1 ms: moves only once more than 20 ms have passed.
    int steps = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        const float before = FirstY(*table);
        Frame(1);
        if (FirstY(*table) != before)
            ++steps;
    }
    // Moving only after more than 20 ms means about one step in 21 frames of 1 ms, some 47 in the
    // second; the bounds leave a little room around that.
    EXPECT_LE(steps, 50);
    EXPECT_GE(steps, 40);
    for (int ms = 1000; ms < 1950; ms += 10)
        Frame(10);
    EXPECT_GT(table->GetSpeed(), 0);
    for (int ms = 1950; ms < 2100; ms += 10)
        Frame(10);
    EXPECT_EQ(table->GetSpeed(), 0);
    const float stopped = FirstY(*table);
    // A speed that falls evenly from 400 to 0 over two seconds averages 200, which makes 400
    // pixels. The tolerance covers the coarse steps.
    EXPECT_NEAR(released - stopped, 400, 10);
    Frame(500);
    EXPECT_EQ(FirstY(*table), stopped);
}

TEST_F(TableExtWidgetTest, ANewDragBeginDoesNotStopAFling)
{
    TablePtr table = ScrollingTable(40);
    Fill(*table, 40);
    Fling(*table, time);
    for (int i = 0; i < 10; ++i)
        Frame(50);
    // The begin is taken, but without a move the fling runs on. Half a second into it the speed is
    // about 300, so the 200 ms that follow bring some 56 pixels, well over the 20 asked for.
    EXPECT_TRUE(table->OnPan({50, 50}, 0, kBegin, 0));
    const float touched = FirstY(*table);
    for (int i = 0; i < 4; ++i)
        Frame(50);
    EXPECT_LT(FirstY(*table), touched - 20);
    EXPECT_GT(table->GetSpeed(), 0);
}

TEST_F(TableExtWidgetTest, AFingerThatRestsBeforeLiftingFlingsFromTheRelease)
{
    TablePtr table = ScrollingTable(100);
    Fill(*table, 100);
    table->OnPan({50, 300}, 0, kBegin, 0);
    time.Step(100);
    table->OnPan({50, 200}, 0, kMove, 0);
    EXPECT_FLOAT_EQ(table->GetSpeed(), 1000);
    // Resting: the drag has started, so nothing flings meanwhile.
    for (int i = 0; i < 10; ++i)
        Frame(100);
    EXPECT_EQ(FirstY(*table), -100);
    table->OnPan({50, 200}, 0, kEnd, 0);
    // At 1000 pixels per second 40 ms give at most 40 pixels, hence the limit of -140. Were the
    // second of rest counted as part of the fling, the table would jump by hundreds of pixels
    // here.
    Frame(40);
    EXPECT_LT(FirstY(*table), -100);
    EXPECT_GE(FirstY(*table), -140);
}

TEST_F(TableExtWidgetTest, ItemsAreUpdatedOncePerFrame)
{
    TablePtr table = ScrollingTable();
    const std::vector<CRecordingItemPtr> items = Fill(*table, 2);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(items[0]->updates, 5);
    EXPECT_EQ(items[1]->updates, 5);
}

TEST_F(TableExtWidgetTest, RemovingAnItemMovesThoseBelowUpInAScrollingTable)
{
    // Each item below the removed one moves up by its own height, not by the removed item's. With
    // heights 20, 30 and 10 the others start at 20 and 50 and end at 20 - 30 = -10 and 50 - 10 =
    // 40. Equal heights simply close the gap, and without scrolling nothing moves.
    const struct {
        const char* what;
        const char* attributes;
        std::vector<float> heights;
        size_t removed;
        std::vector<float> ys;
    } cases[] = {
        {"scrolling", "rows='5' vertical_scroll='true' width='100' height='100'", {20, 20, 20}, 0, {0, 20}},
        {"scrolling, from the middle", "rows='5' vertical_scroll='true' width='100' height='100'", {20, 20, 20}, 1,
            {0, 20}},
        {"each by its own height", "rows='5' vertical_scroll='true' width='100' height='100'", {20, 30, 10}, 0,
            {-10, 40}},
        {"not scrolling", "rows='5'", {20, 20, 20}, 0, {20, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TablePtr table = Table(c.attributes);
        std::vector<CRecordingItemPtr> items;
        for (float height : c.heights) {
            items.push_back(MakeItem(100, height));
            table->AddItem(items.back());
        }
        // This reference keeps the item alive after the table and the vector let go of it, so its
        // flags and parent can still be read.
        const CRecordingItemPtr removed = items[c.removed];
        table->RemoveItem(removed);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(c.removed));
        EXPECT_EQ(table->GetItems().size(), items.size());
        EXPECT_EQ(Ys(items), c.ys);
        // Removal has two stages: the item leaves the item list at once and is marked kRemoved,
        // but it stays a child until the next frame, which also clears its parent.
        EXPECT_NE(removed->GetFlags() & zj::gui::CBaseWidget::kRemoved, 0u);
        EXPECT_EQ(table->GetChildIterator().size(), c.heights.size());
        Frame();
        EXPECT_EQ(table->GetChildIterator().size(), items.size());
        EXPECT_EQ(removed->GetParent(), nullptr);
        // Not an item any more: a second removal changes nothing.
        table->RemoveItem(removed);
        EXPECT_EQ(Ys(items), c.ys);
        root->RemoveAllChildren(false);
    }
}

TEST_F(TableExtWidgetTest, AScrollingTableDrawsInsideItsRectangleOnly)
{
    constexpr uint32_t kRed = 0xFF0000u;
    for (bool scrolling : {true, false}) {
        SCOPED_TRACE(scrolling);
        TablePtr table(new CTableExtWidget);
        // Without a size in the layout the table takes 3 rows of 20 by 100, the same rectangle as
        // the scrolling one, so the two runs differ in clipping and not in size.
        const zj::gui::test::CLayout layout(scrolling
                ? "<table_extwidget rows='3' vertical_scroll='true' x='20' y='20' width='100' height='60'/>"
                : "<table_extwidget rows='3' x='20' y='20'/>");
        table->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        for (int i = 0; i < 5; ++i) {
            CRecordingItemPtr item = MakeItem(100, 20);
            item->argb = 0xFF000000u | kRed;
            table->AddItem(item);
        }
        const ui::test::CFrame frame = Draw(table);
        EXPECT_TRUE(ui::test::Near(frame.At(60, 30), kRed, 2));
        EXPECT_TRUE(ui::test::Near(frame.At(60, 79), kRed, 2));
        // The fourth item lies at 80 to 100 on the screen, below the table.
        EXPECT_EQ(ui::test::Near(frame.At(60, 90), kRed, 2), !scrolling);
        EXPECT_EQ(frame.At(60, 110), 0u);
        EXPECT_EQ(frame.At(10, 30), 0u);
    }
}

TEST_F(TableExtWidgetTest, APanFromTheGestureRecogniserScrollsTheTable)
{
    TablePtr table = ScrollingTable(10);
    table->SetPositionXY(10, 10);
    Fill(*table, 10);
    auto recogniser = std::make_shared<zj::gui::gestures::CDragGestureRecognizer>();
    app->GetWidgetManager().AddGestureRecognizer(recogniser);
    // The table covers 10 to 110 both ways, so the press is inside it. The first 5 pixels do not
    // scroll, but they are not lost: at 60 the shift is the full 90 - 60 = 30.
    recogniser->OnMouseDown({{60, 90}}, 0);
    recogniser->OnMouseMove({{60, 85}}, 20);
    EXPECT_EQ(FirstY(*table), 0);
    recogniser->OnMouseMove({{60, 60}}, 40);
    EXPECT_EQ(FirstY(*table), -30);
    recogniser->OnMouseMove({{60, 50}}, 60);
    recogniser->OnMouseUp({{60, 50}}, 60);
    EXPECT_EQ(recogniser->GetState(), zj::gui::gestures::kStateEnded);
    EXPECT_EQ(FirstY(*table), -40);
}

} // namespace
} // namespace game
