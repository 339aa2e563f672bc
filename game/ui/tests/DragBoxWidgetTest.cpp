// The paged window over the engine's drag box: its pages set up by number, page changes
// by arrows, page buttons and drags fed as pans, and the marker and arrows that follow.
#include "UiTestSupport.h"

#include "engine/gui/DragBoxWidget.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/DragBoxWidget.h"

#include <string>
#include <utility>
#include <vector>

namespace game {
namespace {

using zj::res::MakeKey;

// A null widget reads as "-", so a missing page shows up in a record instead of crashing the test.
std::string NameOf(const zj::gui::CBaseWidget* widget)
{
    return widget ? std::string(zj::res::KeyText(widget->GetName())) : std::string("-");
}

// Records the pages it sets up and every page it hears of, with the content's position
// at that moment.
class CRecordingPagedWindow : public CDragBoxWidget {
public:
    // The callback is installed in the constructor, so pages reported during InitPages are
    // recorded too.
    CRecordingPagedWindow() : CDragBoxWidget(zj::res::EmptyKey()) { m_pageCallback = &CRecordingPagedWindow::Heard; }

    void SetupPage(int32_t number, zj::gui::CWidget* page) override { setups.emplace_back(number, NameOf(page)); }

    std::vector<std::pair<int32_t, std::string>> setups;
    std::vector<std::pair<std::string, float>> heard;

private:
    static void Heard(CDragBoxWidget* window, zj::gui::CWidget* page)
    {
        // The cast down holds because the constructor above sets this callback on a
        // CRecordingPagedWindow, and the window passed in is the one that reports the page.
        auto* self = static_cast<CRecordingPagedWindow*>(window);
        self->heard.emplace_back(NameOf(page), self->GetContent()->GetPosition(false).x);
    }
};

using CWindowPtr = zj::misc::CRefPtr<CRecordingPagedWindow>;
using CHeard = std::vector<std::pair<std::string, float>>;

// Page names count from 1 while page indexes in the window count from 0. Pages(3) lays window_1,
// window_2 and window_3 side by side at x 0, 300 and 600 inside the content.
std::string Pages(int count)
{
    std::string pages;
    for (int i = 1; i <= count; ++i)
        pages += "<box_widget id=\"window_" + std::to_string(i) + "\" width=\"300\" height=\"200\"/>";
    return pages;
}

// The buttons differ in both x and y, so the marker's position alone tells which button it was
// moved to: (80, 6) can only be page2.
const char* const kButtons = "<widget abs_pos=\"true\" id=\"page1\" x=\"10\" y=\"4\" width=\"20\" height=\"20\"/>"
                             "<widget abs_pos=\"true\" id=\"page2\" x=\"80\" y=\"6\" width=\"20\" height=\"20\"/>"
                             "<widget abs_pos=\"true\" id=\"page3\" x=\"150\" y=\"8\" width=\"20\" height=\"20\"/>";

// The window: the drag box "table" over the pages, the page buttons and the marker in
// "dots", and the two arrows.
std::string Layout(const std::string& pages, const std::string& buttons = kButtons, const std::string& table = "")
{
    // The table argument adds attributes to the drag box's own tag. The marker "active" starts at
    // (50, 50), which is neither a button's place nor the origin, so a marker that was never moved
    // can be told from one that was.
    return "<window width=\"300\" height=\"260\"><drag_box_widget id=\"table\" width=\"300\" height=\"200\" " + table +
        ">"
           "<inner_box><box_widget orient=\"horizontal\">" +
        pages +
        "</box_widget></inner_box></drag_box_widget>"
        "<box_widget id=\"dots\" abs_pos=\"true\" x=\"60\" y=\"220\" width=\"180\" height=\"30\">" +
        buttons +
        "<widget abs_pos=\"true\" id=\"active\" x=\"50\" y=\"50\" width=\"20\" height=\"20\"/></box_widget>"
        "<widget abs_pos=\"true\" id=\"slide_left\" x=\"0\" y=\"220\" width=\"40\" height=\"40\"/>"
        "<widget abs_pos=\"true\" id=\"slide_right\" x=\"260\" y=\"220\" width=\"40\" height=\"40\"/></window>";
}

class PagedWindowTest : public ui::test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        Start(400, 300);
    }

    // Loads the layout, shows the window as a modal and runs one frame. InitPages is left to the
    // test, so the state before it can be checked as well.
    CWindowPtr Open(const std::string& xml = Layout(Pages(3)))
    {
        CWindowPtr window(new CRecordingPagedWindow);
        const zj::gui::test::CLayout layout(xml);
        window->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        root->ShowModal(window);
        Frame();
        return window;
    }

    // Opened on page 0 and updated once, with nothing heard yet.
    CWindowPtr OpenOnFirstPage(const std::string& xml = Layout(Pages(3)))
    {
        CWindowPtr window = Open(xml);
        window->InitPages(3, 0);
        Frame();
        // InitPages reports the page it opens. Clearing the record here leaves only what the test
        // itself causes.
        window->heard.clear();
        return window;
    }

    static zj::gui::CWidgetPtr Child(const CWindowPtr& window, const char* name)
    {
        return window->FindChildWidget(MakeKey(name), true);
    }
    static float ContentX(const CWindowPtr& window) { return window->GetContent()->GetPosition(false).x; }
    static zj::misc::CVector2 At(const zj::gui::CWidgetPtr& widget) { return widget->GetPosition(false); }
    // Hidden and disabled both.
    static bool Blocked(const CWindowPtr& window, const char* arrow)
    {
        // Both bits must be set here and both clear in Free, so the two aren't opposites: an arrow
        // that is hidden but still enabled is neither Blocked nor Free.
        return (Child(window, arrow)->GetFlags() & 3u) == 3u;
    }
    static bool Free(const CWindowPtr& window, const char* arrow) { return (Child(window, arrow)->GetFlags() & 3u) == 0; }

    // Calls the window's handler directly, without a pan or a hit test, so even a hidden and
    // disabled arrow can send "pressed".
    void Press(const CWindowPtr& window, const char* name) { window->OnEvent("pressed", Child(window, name).get()); }

    // Both passes of a pan, as the manager delivers them to the window.
    static void PanAt(const CWindowPtr& window, int x, int32_t state)
    {
        // The last argument is the pass, 0 and then 1. The state argument is 1 for the touch, 2
        // for a move and 3 for the release.
        window->OnPan({x, 100}, 0, state, 0);
        window->OnPan({x, 100}, 0, state, 1);
    }
    // A drag from x by the distance, released at once; frames until the drag box has
    // carried the content all the way and stopped.
    void Glide(const CWindowPtr& window, int x, int by)
    {
        PanAt(window, x, 1);
        PanAt(window, x + by, 2);
        PanAt(window, x + by, 3);
        // The frame limit turns a glide that never ends into a failed assert instead of an endless
        // loop. That assert leaves only Glide, so the test goes on after it.
        for (int frame = 0; frame < 2000 && window->GetTable()->GetState() != zj::gui::CDragBoxWidget::kIdle; ++frame)
            Frame();
        ASSERT_EQ(window->GetTable()->GetState(), zj::gui::CDragBoxWidget::kIdle);
    }

    ui::test::CWidgetRegistryGuard registry;
};

TEST_F(PagedWindowTest, InitPagesSetsUpEveryPageAndOpensTheFirstAtOnce)
{
    const CWindowPtr window = Open();
    EXPECT_EQ(window->GetTable(), nullptr);
    // The second argument is an index from 0: 1 opens window_2, which puts the content at -1 * 300
    // = -300.
    window->InitPages(3, 1);
    ASSERT_NE(window->GetTable(), nullptr);
    EXPECT_EQ(window->GetContent(), window->GetTable()->GetChildIterator().front().get());
    // In layout order, whatever order the engine keeps its children in.
    const std::vector<std::pair<int32_t, std::string>> setups = {{1, "window_1"}, {2, "window_2"}, {3, "window_3"}};
    EXPECT_EQ(window->setups, setups);
    EXPECT_EQ(ContentX(window), -300.0f);
    EXPECT_EQ(window->heard, (CHeard{{"window_2", -300.0f}}));
    EXPECT_EQ(window->GetActivePage(), 1);
    EXPECT_EQ(window->GetPageCount(), 3);
    EXPECT_EQ(window->GetPageSize().x, 300.0f);
    EXPECT_EQ(window->GetPageSize().y, 200.0f);
    EXPECT_EQ(At(Child(window, "active")).x, 80.0f);
    EXPECT_EQ(At(Child(window, "active")).y, 6.0f);
}

// One row of the press table. The pages first and page are indexes from 0, content is the x
// expected after the presses, and the two flags describe the arrows after one more update.
struct PressCase {
    const char* name;
    int32_t first;
    std::vector<const char*> presses;
    int32_t page;
    float content;
    CHeard heard; // after InitPages
    bool leftBlocked;
    bool rightBlocked;
};

class PagedWindowPressTest : public PagedWindowTest, public testing::WithParamInterface<PressCase> {};

TEST_P(PagedWindowPressTest, PressesChangeThePageAndTheArrowsFollowOnTheNextUpdate)
{
    const PressCase& c = GetParam();
    const CWindowPtr window = Open();
    window->InitPages(3, c.first);
    Frame();
    window->heard.clear();
    // Left off a page boundary, as a drag may leave it: a press snaps onto a page.
    window->GetContent()->SetPositionXY(ContentX(window) - 40, 0);
    const bool leftBefore = Blocked(window, "slide_left");
    const bool rightBefore = Blocked(window, "slide_right");
    for (const char* press : c.presses)
        Press(window, press);
    EXPECT_EQ(window->GetActivePage(), c.page);
    EXPECT_EQ(ContentX(window), c.content);
    EXPECT_EQ(window->heard, c.heard);
    // Buttons are named from 1, so page index 2 belongs to "page3".
    const zj::gui::CWidgetPtr button = Child(window, ("page" + std::to_string(c.page + 1)).c_str());
    EXPECT_EQ(At(Child(window, "active")).x, At(button).x);
    EXPECT_EQ(At(Child(window, "active")).y, At(button).y);
    // The arrows are as the first page left them until the next update.
    EXPECT_EQ(Blocked(window, "slide_left"), leftBefore);
    EXPECT_EQ(Blocked(window, "slide_right"), rightBefore);
    Frame();
    EXPECT_EQ(Blocked(window, "slide_left"), c.leftBlocked);
    // Checked besides Blocked because an arrow with just one of the two flags set would fail both
    // helpers.
    EXPECT_EQ(Free(window, "slide_left"), !c.leftBlocked);
    EXPECT_EQ(Blocked(window, "slide_right"), c.rightBlocked);
    EXPECT_EQ(Free(window, "slide_right"), !c.rightBlocked);
}

// In the first row the content goes from -40 to -300 and then to -600, and each press reports its
// page. At either end the page index stays put, but the press still snaps: on the last page -640
// goes back to -600 and window_3 is reported again. Other senders leave the content at -340 and
// report nothing.
INSTANTIATE_TEST_SUITE_P(Table, PagedWindowPressTest,
    testing::Values(PressCase{"RightTwiceFromTheFirst", 0, {"slide_right", "slide_right"}, 2, -600,
                        {{"window_2", -300}, {"window_3", -600}}, false, true},
        PressCase{"RightOnTheLastStaysAndSnaps", 2, {"slide_right"}, 2, -600, {{"window_3", -600}}, false, true},
        PressCase{"LeftOnTheFirstSnapsBackAndTellsOfIt", 0, {"slide_left"}, 0, 0, {{"window_1", 0}}, true, false},
        PressCase{"LeftFromTheMiddle", 1, {"slide_left"}, 0, 0, {{"window_1", 0}}, true, false},
        PressCase{"PageButton", 0, {"page3"}, 2, -600, {{"window_3", -600}}, false, true},
        PressCase{"PageButtonOfTheActivePage", 1, {"page2"}, 1, -300, {{"window_2", -300}}, false, false},
        PressCase{"OtherSendersChangeNothing", 1, {"dots", "window_1", "active"}, 1, -340, {}, false, false}),
    [](const testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

TEST_F(PagedWindowTest, OnPage0TheLeftArrowIsHiddenAndDisabledAndTheRightShown)
{
    const CWindowPtr window = Open();
    window->InitPages(3, 0);
    Frame();
    EXPECT_TRUE(Blocked(window, "slide_left"));
    EXPECT_TRUE(Free(window, "slide_right"));
}

TEST_F(PagedWindowTest, OnlyPressedFromASenderIsHandled)
{
    const CWindowPtr window = OpenOnFirstPage();
    // Three ways to miss: another event name, no sender, and no event name. The last two also show
    // that null in either place is accepted.
    window->OnEvent("released", Child(window, "slide_right").get());
    window->OnEvent("pressed", nullptr);
    window->OnEvent(nullptr, Child(window, "slide_right").get());
    EXPECT_EQ(window->GetActivePage(), 0);
    EXPECT_TRUE(window->heard.empty());
}

TEST_F(PagedWindowTest, ADragReleasedOnAPageBoundaryChangesThePageWithoutMovingTheContent)
{
    // The controller's many small steps leave the content a few float steps off where the
    // finger was, which is off the boundary; a controller that settles at its first step
    // lands exactly.
    const CWindowPtr window = OpenOnFirstPage(Layout(Pages(3), kButtons, "error=\"1000\""));
    // Two drags of 150 in a row: the box is 300 wide, so one pan moves at most 299.
    Glide(window, 250, -150);
    Glide(window, 250, -150);
    // Glide returns as soon as the drag box is idle. The window takes the new page one update
    // later, so page 0 is still active here.
    EXPECT_EQ(window->GetActivePage(), 0);
    EXPECT_TRUE(window->heard.empty());
    Frame(); // the content has come to rest
    EXPECT_EQ(ContentX(window), -300.0f);
    EXPECT_EQ(window->GetActivePage(), 1);
    EXPECT_EQ(window->heard, (CHeard{{"window_2", -300.0f}}));
    EXPECT_EQ(At(Child(window, "active")).x, 80.0f);
    // Set up again after the drag.
    EXPECT_EQ(window->setups.size(), 6u);
    // Further frames at rest must not settle again: a repeat would add to heard.
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(ContentX(window), -300.0f);
    EXPECT_EQ(window->heard.size(), 1u);
    EXPECT_TRUE(Free(window, "slide_left"));
    EXPECT_TRUE(Free(window, "slide_right"));
}

TEST_F(PagedWindowTest, ADragReleasedBetweenPagesSnapsOntoThePageTheDragBoxReports)
{
    const CWindowPtr window = OpenOnFirstPage();
    // Together the two drags move the content by -420. That puts window_2 at 300 - 420 = -120,
    // left of the box, and window_3 at 600 - 420 = 180, inside it.
    Glide(window, 280, -210);
    Glide(window, 250, -210);
    EXPECT_NEAR(ContentX(window), -420.0f, 1e-3);
    EXPECT_TRUE(window->heard.empty());
    Frame();
    // The drag box reports the page whose start lies in it: window_3 at 180. The page
    // is heard of first where the drag left it, then snapped, in the same update.
    EXPECT_EQ(window->GetActivePage(), 2);
    EXPECT_EQ(ContentX(window), -600.0f);
    // An assert and not an expectation, since the lines below index both entries.
    ASSERT_EQ(window->heard.size(), 2u);
    EXPECT_EQ(window->heard[0].first, "window_3");
    EXPECT_NEAR(window->heard[0].second, -420.0f, 1e-3);
    EXPECT_EQ(window->heard[1], (std::pair<std::string, float>{"window_3", -600.0f}));
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(ContentX(window), -600.0f);
    EXPECT_EQ(window->GetActivePage(), 2);
    EXPECT_TRUE(Blocked(window, "slide_right"));
}

TEST_F(PagedWindowTest, WhileTheContentMovesNothingIsSettled)
{
    const CWindowPtr window = OpenOnFirstPage();
    // A drag of 150 released at once, without Glide, because the checks have to run while the
    // content is still on its way.
    PanAt(window, 250, 1);
    PanAt(window, 100, 2);
    PanAt(window, 100, 3);
    for (int frame = 0; frame < 3; ++frame) {
        const float before = ContentX(window);
        Frame();
        // Shows that each of these frames really moved the content. Without it, the checks after
        // the loop could pass on content that never started gliding.
        EXPECT_NE(ContentX(window), before);
    }
    EXPECT_TRUE(window->heard.empty());
    EXPECT_EQ(window->GetActivePage(), 0);
}

TEST_F(PagedWindowTest, GetPageNumberReadsTheNumberAfterTheLastUnderscore)
{
    // Digits are read up to the first other character, so "12a" gives 12. A name without an
    // underscore is read from its start: "12" gives 12 but "page3" gives 0. An empty tail and a
    // number too large for int32_t give 0 as well.
    const std::pair<const char*, int32_t> cases[] = {{"window_3", 3}, {"window_12a", 12}, {"a_b_7", 7}, {"extra", 0},
        {"page3", 0}, {"window_", 0}, {"window_99999999999", 0}, {"12", 12}};
    for (const auto& [name, number] : cases) {
        const zj::gui::CWidgetPtr widget(new zj::gui::CWidget(MakeKey(name), 0, 0));
        EXPECT_EQ(CDragBoxWidget::GetPageNumber(widget.get()), number) << name;
    }
    EXPECT_EQ(CDragBoxWidget::GetPageNumber(nullptr), 0);
}

TEST_F(PagedWindowTest, ThePageCountLimitsTheSetUpAndNamesWithoutANumberGive0)
{
    struct Case {
        int32_t count;
        std::string pages;
        std::vector<std::pair<int32_t, std::string>> setups;
    };
    // A count of 2 leaves out window_3, and a count of 4 adds nothing beyond the three pages there
    // are. In the last row window_3 comes first and still gets 3, so the number is taken from the
    // name and not from the position.
    const Case cases[] = {
        {2, Pages(3), {{1, "window_1"}, {2, "window_2"}}},
        {4, Pages(3), {{1, "window_1"}, {2, "window_2"}, {3, "window_3"}}},
        {3, "<box_widget id=\"window_3\" width=\"300\" height=\"200\"/><box_widget id=\"cover\" width=\"300\" height=\"200\"/>",
            {{3, "window_3"}, {0, "cover"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const CWindowPtr window = Open(Layout(c.pages));
        window->InitPages(c.count, 0);
        EXPECT_EQ(window->setups, c.setups);
    }
}

TEST_F(PagedWindowTest, WithoutPageButtonsTheMarkerGoesToTheOrigin)
{
    const CWindowPtr window = Open(Layout(Pages(3), ""));
    // The marker's place in the layout, checked first so that the zeros below prove a move.
    EXPECT_EQ(At(Child(window, "active")).x, 50.0f);
    window->InitPages(3, 1);
    EXPECT_EQ(At(Child(window, "active")).x, 0.0f);
    EXPECT_EQ(At(Child(window, "active")).y, 0.0f);
    EXPECT_EQ(ContentX(window), -300.0f);
}

TEST_F(PagedWindowTest, BeforeInitPagesTheWindowIsInertAndBothArrowsStayHidden)
{
    const CWindowPtr window = Open();
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_TRUE(Blocked(window, "slide_left"));
    EXPECT_TRUE(Blocked(window, "slide_right"));
    EXPECT_EQ(window->GetTable(), nullptr);
    // Without InitPages there is no table to page through, so presses from an arrow and from a
    // page button must both be harmless.
    Press(window, "slide_right");
    Press(window, "page2");
    EXPECT_EQ(window->GetActivePage(), 0);
    EXPECT_TRUE(window->heard.empty());
    EXPECT_TRUE(window->setups.empty());
}

TEST_F(PagedWindowTest, WithoutACurrentPageAtInitPagesNoDragEverSnaps)
{
    const CWindowPtr window = Open();
    // No page starts inside the box: the drag box reports none.
    auto* table = dynamic_cast<zj::gui::CDragBoxWidget*>(Child(window, "table").get());
    ASSERT_NE(table, nullptr);
    // At -700 the pages start at -700, -400 and -100, all left of the box, which is why
    // GetCurrentPage is empty in the next line.
    table->GetChildIterator().front()->SetPositionXY(-700, 0);
    ASSERT_FALSE(table->GetCurrentPage());
    window->InitPages(3, 0);
    // With no current page to measure, the page size stays 0. Page offsets are then 0 too, so
    // InitPages moves the content from -700 to 0.
    EXPECT_EQ(window->GetPageSize().x, 0.0f);
    EXPECT_EQ(ContentX(window), 0.0f);
    Frame();
    window->heard.clear();
    // The drag puts window_2's start at 300 - 150 = 150, inside the box, so the drag box now has a
    // page to report.
    Glide(window, 250, -150);
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    // The page is taken, but the content stays where the drag left it.
    EXPECT_EQ(ContentX(window), -150.0f);
    EXPECT_EQ(window->GetActivePage(), 1);
    EXPECT_EQ(window->heard, (CHeard{{"window_2", -150.0f}}));
}

TEST_F(PagedWindowTest, WithoutATableOrContentNothingIsBound)
{
    // The first layout has a widget called "table" that is a plain box and not a drag box. The
    // second has no such widget at all.
    const char* const layouts[] = {
        "<window width=\"300\" height=\"260\"><box_widget id=\"table\"/><widget id=\"slide_left\"/></window>",
        "<window width=\"300\" height=\"260\"><widget id=\"slide_left\"/></window>",
    };
    for (const char* xml : layouts) {
        SCOPED_TRACE(xml);
        const CWindowPtr window = Open(xml);
        window->InitPages(3, 1);
        EXPECT_EQ(window->GetTable(), nullptr);
        EXPECT_EQ(window->GetContent(), nullptr);
        EXPECT_TRUE(window->setups.empty());
        EXPECT_TRUE(window->heard.empty());
        Frame();
        // The count of 3 passed to InitPages isn't kept when there is no table to bind.
        EXPECT_EQ(window->GetPageCount(), 0);
        // Updates still handle the arrows without a table, and the layout's single arrow ends up
        // hidden and disabled.
        EXPECT_TRUE(Blocked(window, "slide_left"));
    }
}

TEST_F(PagedWindowTest, PansReachTheDragBoxThroughTheWindow)
{
    const CWindowPtr window = Open();
    window->InitPages(3, 0);
    // The first pan only touches the box. It takes the move of 50 to the left to turn the touch
    // into a drag.
    PanAt(window, 250, 1);
    EXPECT_EQ(window->GetTable()->GetState(), zj::gui::CDragBoxWidget::kTouched);
    PanAt(window, 200, 2);
    EXPECT_EQ(window->GetTable()->GetState(), zj::gui::CDragBoxWidget::kDragging);
}

} // namespace
} // namespace game
