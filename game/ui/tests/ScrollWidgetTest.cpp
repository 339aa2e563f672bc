// The scroll widget loaded 100 x 100 at (0, 50), its viewport, grown by its rows of
// children; drags, glides, input inside and outside the visible part, and its drawing read
// back from the host's renderer (solid fills, 2 levels per channel for rounding).
#include "UiTestSupport.h"

#include "engine/gui/WidgetManager.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/ScrollWidget.h"
#include "game/ui/Widget.h"
#include "qe/actions/Action.h"

#include <algorithm>
#include <string>
#include <vector>

namespace game {
namespace {

using ScrollPtr = zj::misc::CRefPtr<CScrollWidget>;

using namespace game::ui::test::rgb;

// A filled child that records the presses, double clicks and taps it receives.
class CRecordingChild : public zj::gui::test::CTestWidget {
public:
    // Each child gets the same name, so the tests tell children apart by their index in the
    // fixture's list. The drawn size is set equal to the widget's size.
    CRecordingChild(float width, float height, uint32_t argb) : CTestWidget("child", 1)
    {
        fill = true;
        drawn = {width, height};
        SetSize(width, height);
        SetColor(zj::graphics::CColor(argb));
    }
    // Returning true consumes the press, so what the scroll widget returns shows whether a child
    // was reached. The recorded pass number also shows on which pass the event was taken.
    bool OnMouseDown(const platform::POINT&, uint32_t, uint32_t, int pass) override
    {
        events.push_back("down " + std::to_string(pass));
        return true;
    }
    bool OnDoubleClick(const platform::POINT&, uint32_t, int pass) override
    {
        events.push_back("double " + std::to_string(pass));
        return true;
    }
    bool OnTap(const platform::POINT&, int pass) override
    {
        events.push_back("tap " + std::to_string(pass));
        return true;
    }

    std::vector<std::string> events;
};

// Nothing in this action ends it: Update only counts and ApplyEnd does nothing. It stays in a list
// until the list is cleared.
class CCountingAction : public qe::actions::CAction {
public:
    void Update() override { ++updates; }
    void ApplyEnd() override {}
    int updates = 0;
};

class ScrollWidgetTest : public game::ui::test::CUiTest {
protected:
    // The 200 x 400 screen leaves room to the right of the viewport, above it and below it, so
    // points and pixels outside it can be tested too.
    void SetUp() override
    {
        CUiTest::SetUp();
        Start(200, 400);
        scroll = Load("<scroll_widget x='0' y='50' width='100' height='100'/>");
        root->AddChild(zj::gui::CWidgetPtr(scroll.get()));
    }
    // The fixture's own references go before the base tears down the host. As plain members they
    // would otherwise last until the fixture is destroyed, which comes after TearDown.
    void TearDown() override
    {
        children.clear();
        scroll.reset();
        CUiTest::TearDown();
    }

    // The widget comes back without a parent: SetUp adds its own to the root, while a test that
    // calls this directly gets a detached one.
    static ScrollPtr Load(const std::string& xml)
    {
        ScrollPtr widget(new CScrollWidget);
        const zj::gui::test::CLayout layout(xml);
        widget->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        return widget;
    }

    // count children of width x height, red and green by turns, arranged in rows of perRow.
    void Fill(int count, float width, float height, int32_t perRow)
    {
        // Colours follow the index, even red and odd green, which is what the drawing test reckons
        // with. The count starts at 0 on every call, so a second call must clear the list first if
        // index and place are to agree.
        for (int i = 0; i < count; ++i) {
            zj::misc::CRefPtr<CRecordingChild> child(
                new CRecordingChild(width, height, i % 2 == 0 ? 0xFFFF0000u : 0xFF00FF00u));
            scroll->AddChild(zj::gui::CWidgetPtr(child.get()));
            children.push_back(child);
        }
        scroll->ArrangeChildren(perRow);
    }

    // Top edge in the parent's coordinates. It is 50 when nothing is scrolled; with 15 rows of 20
    // the content is 300 high, so the lowest value is 50 + 100 - 300 = -150.
    float Y() const { return scroll->GetPosition(false).y; }

    // The drag is left open, without an end, so a test can go on with further moves and no glide
    // starts. Only the difference counts: from 100 to 60 moves the widget by -40, from 50 to 10.
    void Drag(int fromY, int toY)
    {
        scroll->OnDrag({50, fromY}, CScrollWidget::kDragBegin);
        scroll->OnDrag({50, toY}, CScrollWidget::kDragMove);
    }

    // Events are grouped by child in list order, not by time. For a single child that is also the
    // order of arrival, and an event that reached a second child would show as an extra entry.
    std::vector<std::string> AllEvents() const
    {
        std::vector<std::string> all;
        for (const auto& child : children)
            all.insert(all.end(), child->events.begin(), child->events.end());
        return all;
    }
    void ClearEvents()
    {
        for (const auto& child : children)
            child->events.clear();
    }

    ScrollPtr scroll;
    // In the order they were added, so with one child per row the index is also the row number.
    std::vector<zj::misc::CRefPtr<CRecordingChild>> children;
};

TEST_F(ScrollWidgetTest, LoadTakesTheViewportAndRowsOfOneGrowIt)
{
    EXPECT_EQ(scroll->GetViewportX(), 0);
    EXPECT_EQ(scroll->GetViewportTop(), 50);
    EXPECT_EQ(scroll->GetViewportHeight(), 100);
    Fill(15, 100, 20, 1);
    EXPECT_EQ(scroll->GetSize().x, 100);
    EXPECT_EQ(scroll->GetSize().y, 300);
    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children[i]->GetPosition(false).x, 0) << i;
        EXPECT_EQ(children[i]->GetPosition(false).y, 20.0f * static_cast<float>(i)) << i;
    }
    // The visible rectangle is in the widget's own coordinates: it starts at 0 here although the
    // viewport's top is 50 in the parent.
    const zj::graphics::CRectF visible = scroll->GetVisibleRect();
    EXPECT_EQ(visible.x, 0);
    EXPECT_EQ(visible.y, 0);
    EXPECT_EQ(visible.width, 100);
    EXPECT_EQ(visible.height, 100);
}

TEST_F(ScrollWidgetTest, DraggingMovesWithinTheBounds)
{
    Fill(15, 100, 20, 1);
    Drag(100, 60);
    EXPECT_EQ(Y(), 10);
    EXPECT_EQ(scroll->GetPosition(false).x, 0);
    // Viewport top 50 less widget top 10: the first 40 rows of the content are scrolled out above.
    EXPECT_EQ(scroll->GetVisibleRect().y, 40);
    // Followed freely, the pointer would take the widget 500 pixels up from its start, to -450; it
    // is held at -150, where the last row meets the viewport's bottom. The second, longer move
    // shows that the bound stands.
    scroll->OnDrag({50, -400}, CScrollWidget::kDragMove);
    EXPECT_EQ(Y(), -150);
    scroll->OnDrag({50, -500}, CScrollWidget::kDragMove);
    EXPECT_EQ(Y(), -150);
    scroll->OnDrag({50, 1000}, CScrollWidget::kDragMove);
    EXPECT_EQ(Y(), 50);
    scroll->OnDrag({50, 1100}, CScrollWidget::kDragMove);
    EXPECT_EQ(Y(), 50);
}

// The viewport is (0, 50) to (100, 150), edges included, in the parent's coordinates.
TEST_F(ScrollWidgetTest, ADragBeginsOnlyInsideTheViewport)
{
    Fill(15, 100, 20, 1);
    const struct {
        platform::POINT begin;
        bool moves;
    } cases[] = {
        {{50, 100}, true}, {{0, 50}, true}, {{100, 150}, true}, {{50, 49}, false}, {{50, 151}, false},
        {{101, 100}, false}, {{-1, 100}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.begin.x << "," << c.begin.y);
        // Arranging puts the widget back at the viewport's start, so each case reckons from 50
        // whatever the one before did.
        scroll->ArrangeChildren(1);
        scroll->OnDrag({50, 100}, CScrollWidget::kDragEnd);
        scroll->OnDrag(c.begin, CScrollWidget::kDragBegin);
        // The move goes 30 pixels up from where the drag began, so an accepted drag ends at 50 -
        // 30 = 20. After a refused begin the move must have no effect.
        scroll->OnDrag({c.begin.x, c.begin.y - 30}, CScrollWidget::kDragMove);
        EXPECT_EQ(Y(), c.moves ? 20 : 50);
        scroll->OnDrag({c.begin.x, c.begin.y - 30}, CScrollWidget::kDragEnd);
    }
}

TEST_F(ScrollWidgetTest, NothingMovesWhileHidden)
{
    Fill(15, 100, 20, 1);
    scroll->AddFlags(zj::gui::CBaseWidget::kHidden);
    Drag(100, 60);
    EXPECT_EQ(Y(), 50);
    // A drag begun while shown does not move on while hidden.
    scroll->SetFlags(0);
    // The flags are cleared first, so this drag is accepted and takes the widget from 50 to 30.
    Drag(100, 80);
    EXPECT_EQ(Y(), 30);
    scroll->AddFlags(zj::gui::CBaseWidget::kHidden);
    // Followed, this move would bring the widget to -10. Hiding therefore stops a drag that is
    // already under way, not just the start of one.
    scroll->OnDrag({50, 40}, CScrollWidget::kDragMove);
    EXPECT_EQ(Y(), 30);
}

TEST_F(ScrollWidgetTest, ContentShorterThanTheViewportNeverMoves)
{
    // Three rows make 60, less than the viewport's 100. Aligning the bottom edges would put the
    // top at 50 + 100 - 60 = 90, beyond the start, so the lower bound can't be used as it stands
    // for short content.
    Fill(3, 100, 20, 1);
    EXPECT_EQ(scroll->GetSize().y, 60);
    for (int to : {60, 140, -300, 500}) {
        // Every drag begins at 100, inside the viewport, so it is the short content that keeps the
        // widget still and not a refused begin.
        Drag(100, to);
        EXPECT_EQ(Y(), 50) << to;
    }
}

// A drag of 40 pixels over two frames of 16 ms glides on after the release, through the
// update of the widget tree, and stops at the bound it meets.
TEST_F(ScrollWidgetTest, TheReleaseGlidesAndStaysInsideTheBounds)
{
    Fill(15, 100, 20, 1);
    const struct {
        int from;
        int to;
        float bound;
    } cases[] = {{140, 100, -150}, {60, 100, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // Starting at -40 upwards and at -110 downwards: both glides would pass the bound.
        scroll->ArrangeChildren(1);
        scroll->SetPositionXY(0, c.bound < 0 ? -40.0f : -110.0f);
        const float start = Y();
        scroll->OnDrag({50, c.from}, CScrollWidget::kDragBegin);
        // Time must pass between the drag's points for the release to have a speed: here 20 pixels
        // in each 16 ms.
        Frame(16);
        scroll->OnDrag({50, (c.from + c.to) / 2}, CScrollWidget::kDragMove);
        Frame(16);
        // The end carries the last 20 pixels itself. In the first case the widget goes from -40 to
        // -60 with the move and to -80 with the release.
        scroll->OnDrag({50, c.to}, CScrollWidget::kDragEnd);
        const float released = Y();
        EXPECT_EQ(released, start + static_cast<float>(c.to - c.from));
        EXPECT_EQ(scroll->GetDragHandler().GetState(), CDragHandler::kGliding);
        Frame(16);
        EXPECT_NE(Y(), released);
        // Up to 60 more frames, 960 ms, to reach the bound and come to rest. The range is checked
        // after each one, so overshooting and springing back would fail too.
        for (int frame = 0; frame < 60; ++frame) {
            Frame(16);
            EXPECT_GE(Y(), -150);
            EXPECT_LE(Y(), 50);
        }
        EXPECT_EQ(Y(), c.bound);
        EXPECT_EQ(scroll->GetDragHandler().GetState(), CDragHandler::kIdle);
    }
}

// Through the widget manager, both passes: the widget at y 10 shows screen rows 50 to 150,
// which are its rows 40 to 140.
TEST_F(ScrollWidgetTest, InputOutsideTheVisiblePartDoesNotReachTheChildren)
{
    Fill(15, 100, 20, 1);
    Drag(100, 60);
    zj::gui::CWidgetManager& manager = app->GetWidgetManager();
    const struct {
        int y;
        bool reaches;
    } cases[] = {{30, false}, {49, false}, {50, true}, {100, true}, {150, true}, {151, false}, {200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        const platform::POINT point{40, c.y};
        // Each press is followed by a release, so none is left open for the next point. The
        // children don't record releases, which is why only three events are expected.
        manager.OnMouseDown(point, 0, 0);
        manager.OnMouseUp(point, 0, 0);
        manager.OnDoubleClick(point, 0);
        manager.OnMouseUp(point, 0, 0);
        manager.OnTap(point);
        const std::vector<std::string> expected =
            c.reaches ? std::vector<std::string>{"down 0", "double 0", "tap 0"} : std::vector<std::string>{};
        EXPECT_EQ(AllEvents(), expected);
        if (c.reaches) {
            // The child under the point: row (y - 10) / 20 of the widget.
            const size_t row = static_cast<size_t>((c.y - 10) / 20);
            // 50 gives child 2, 100 child 4 and 150 child 7. As there are three events in all, the
            // same child received each of them.
            EXPECT_EQ(children[row]->events.size(), 3u);
        }
        ClearEvents();
    }
}

// In the widget's own coordinates, at y 10: the visible part is rows 40 to 140 and up to the
// width, also over a child wider than the widget. Outside it nothing is consumed.
TEST_F(ScrollWidgetTest, TheVisiblePartInTheWidgetsOwnCoordinates)
{
    // One child of 150 x 300 lies under all the points, so a refusal comes from the visible part
    // and not from a gap between children.
    Fill(1, 150, 300, 1);
    Drag(100, 60);
    const struct {
        platform::POINT point;
        bool reaches;
    } cases[] = {{{0, 40}, true}, {{100, 140}, true}, {{50, 39}, false}, {{50, 141}, false}, {{101, 50}, false},
        {{140, 50}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y);
        // Called on the widget directly, past the manager, so the points need no conversion. A
        // false result leaves the event to others.
        EXPECT_EQ(scroll->OnMouseDown(c.point, 0, 0, 0), c.reaches);
        EXPECT_EQ(scroll->OnDoubleClick(c.point, 0, 0), c.reaches);
        EXPECT_EQ(scroll->OnTap(c.point, 0), c.reaches);
        EXPECT_EQ(children[0]->events.size(), c.reaches ? 3u : 0u);
        ClearEvents();
    }
}

// At y 10 the children show from screen y 50 to 150 only: child 2 (red) from 50 to 70,
// child 3 (green) from 70 to 90, and so on; the rest is black.
TEST_F(ScrollWidgetTest, TheVisibleRectangleClipsTheDrawing)
{
    Fill(15, 100, 20, 1);
    Drag(100, 60);
    const game::ui::test::CFrame frame = Render();
    int failures = 0;
    // Unclipped, the content would cover screen rows 10 to 310, so the scan takes in both strips
    // that must stay black. The columns in steps of 3 include 99 and 102, on either side of the
    // right edge.
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 110; x += 3) {
            uint32_t expected = 0;
            if (x < 100 && y >= 50 && y < 150)
                expected = ((y - 10) / 20) % 2 == 0 ? kRed : kGreen;
            const uint32_t pixel = frame.At(x, y);
            // Failures are counted only for wrong pixels, and just the first three are reported,
            // so a broken picture doesn't flood the log.
            if (!game::ui::test::Near(pixel, expected, 2) && failures++ < 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << pixel << " not " << expected;
        }
    }
}

TEST_F(ScrollWidgetTest, RowsOfTwoAndTheWayBackToTheViewportStart)
{
    // Moved off in both directions first, to show that arranging brings back x as well as y.
    scroll->SetPositionXY(30, -20);
    Fill(5, 50, 20, 2);
    EXPECT_EQ(scroll->GetPosition(false).x, 0);
    EXPECT_EQ(Y(), 50);
    EXPECT_EQ(scroll->GetSize().x, 100);
    // Five children in rows of two need three rows, the last half filled: 3 x 20 = 60. The height
    // follows the content even below the viewport's 100.
    EXPECT_EQ(scroll->GetSize().y, 60);
    const float expected[5][2] = {{0, 0}, {50, 0}, {0, 20}, {50, 20}, {0, 40}};
    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children[i]->GetPosition(false).x, expected[i][0]) << i;
        EXPECT_EQ(children[i]->GetPosition(false).y, expected[i][1]) << i;
    }
}

TEST_F(ScrollWidgetTest, NoPositiveCountMakesOneRow)
{
    // Zero and a negative count must both be caught before the count is used to divide children
    // into rows.
    for (int32_t perRow : {0, -3}) {
        SCOPED_TRACE(perRow);
        scroll->RemoveAllChildren(false);
        // Without this the second round would check the first round's children, since Fill appends
        // to the list.
        children.clear();
        Fill(3, 50, 20, perRow);
        EXPECT_EQ(scroll->GetSize().y, 20);
        for (size_t i = 0; i < children.size(); ++i) {
            EXPECT_EQ(children[i]->GetPosition(false).x, 50.0f * static_cast<float>(i)) << i;
            EXPECT_EQ(children[i]->GetPosition(false).y, 0) << i;
        }
    }
}

// Children loaded with the layout belong to its box, which would lay them out again (side by
// side, stretched) when the height changes; the rows stand.
TEST_F(ScrollWidgetTest, RowsOfChildrenFromTheLayoutStand)
{
    game::ui::test::CWidgetRegistryGuard registry;
    std::string xml = "<scroll_widget x='0' y='50' width='100' height='100'>";
    for (int i = 0; i < 5; ++i)
        xml += "<widget width='50' height='20'/>";
    const ScrollPtr loaded = Load(xml + "</scroll_widget>");
    ASSERT_EQ(loaded->GetChildIterator().size(), 5u);
    loaded->ArrangeChildren(2);
    EXPECT_EQ(loaded->GetSize().y, 60);
    std::vector<std::pair<float, float>> places;
    for (const zj::gui::CWidgetPtr& child : loaded->GetChildIterator()) {
        places.emplace_back(child->GetPosition(false).x, child->GetPosition(false).y);
        EXPECT_EQ(child->GetSize().x, 50);
        EXPECT_EQ(child->GetSize().y, 20);
    }
    // Sorted by row and then by column, so the check doesn't depend on the order in which the
    // iterator gives the children.
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    const std::vector<std::pair<float, float>> expected = {{0, 0}, {50, 0}, {0, 20}, {50, 20}, {0, 40}};
    EXPECT_EQ(places, expected);
}

TEST_F(ScrollWidgetTest, ALayoutElementMakesOne)
{
    game::ui::test::CWidgetRegistryGuard registry;
    const zj::misc::CRefPtr<game::ui::CWidget> parent(new game::ui::CWidget(zj::res::EmptyKey(), 0, 0));
    const zj::gui::test::CLayout layout(
        "<widget><scroll_widget id='text' x='5' y='7' width='40' height='30'/></widget>");
    parent->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    // The cast gives null both when no child has the id and when the element made another type, so
    // the assertion below covers both.
    const auto* text = dynamic_cast<CScrollWidget*>(parent->FindChild(zj::res::MakeKey("text"), false).get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetViewportX(), 5);
    EXPECT_EQ(text->GetViewportTop(), 7);
    EXPECT_EQ(text->GetViewportHeight(), 30);
}

TEST_F(ScrollWidgetTest, AnActionAddedToTheListRunsInUpdate)
{
    // The test keeps its own reference, so the count can be read whatever the list does with the
    // action.
    zj::misc::CRefPtr<CCountingAction> action(new CCountingAction);
    scroll->GetActionList().Add(action.get(), nullptr, nullptr);
    Frame();
    EXPECT_EQ(action->updates, 1);
    Frame();
    EXPECT_EQ(action->updates, 2);
    // The action doesn't finish by itself, so it is taken out before the test ends.
    scroll->GetActionList().Clear();
}

TEST_F(ScrollWidgetTest, ACopyKeepsTheViewportAndMovesItself)
{
    Fill(15, 100, 20, 1);
    const ScrollPtr copy(static_cast<CScrollWidget*>(scroll->Clone()));
    EXPECT_EQ(copy->GetViewportTop(), 50);
    EXPECT_EQ(copy->GetViewportHeight(), 100);
    // Sized explicitly to 300, so that the copy has room to scroll whatever its content.
    copy->SetSize(100, 300);
    copy->OnDrag({50, 100}, CScrollWidget::kDragBegin);
    copy->OnDrag({50, 60}, CScrollWidget::kDragMove);
    // The copy goes from 50 to 10 while the original stays at 50: position and drag state are
    // separate for each.
    EXPECT_EQ(copy->GetPosition(false).y, 10);
    EXPECT_EQ(Y(), 50);
}

} // namespace
} // namespace game
