// The user agreement window on the popups' host (real profile, live layouts): its text
// pieces, the presses of its buttons through the scripted window back end, the close two
// clock seconds after both acceptances, the culling of the pieces to each pane's visible
// part, the pans, the back key, and the once-per-run reading of whether it is shown.
#include "PopupTestSupport.h"

#include "engine/gui/WidgetManager.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/profile/Profile.h"
#include "game/ui/Button.h"
#include "game/ui/Image.h"
#include "game/ui/ScrollWidget.h"
#include "game/ui/UserAgreementWindow.h"
#include "platform/window/WinUser.h"

#include <string>
#include <vector>

namespace game::ui::test {
namespace {

using zj::gui::CBaseWidget;
using zj::res::MakeKey;
using AgreementPtr = zj::misc::CRefPtr<CUserAgreementWindow>;

constexpr int32_t kPanBegin = 1;
constexpr int32_t kPanMove = 2;
constexpr int32_t kPanEnd = 3;
constexpr uint32_t kEscape = 10014;

// The pieces of a pane's text holder, by their y in it. After construction the holder
// lies at the top of its scroll widget, whose visible part is y 0 to 100, 150 wide.
struct CPiece {
    int y;
    std::string xml;
};
const CPiece kPieces[] = {
    {0, "<widget id='text' x='0' y='0' width='150' height='50' abs_pos='true'/>"},
    {90, "<widget id='text' x='0' y='90' width='150' height='20' abs_pos='true'/>"},
    // Touching the bottom edge.
    {100, "<widget id='text' x='0' y='100' width='150' height='20' abs_pos='true'/>"},
    {150, "<widget id='text' x='0' y='150' width='150' height='20' abs_pos='true'/>"},
    // Touching the right edge.
    {10, "<widget id='text' x='150' y='10' width='20' height='20' abs_pos='true'/>"},
    // No width, outside: stays shown; a height cut to 0, inside and hidden: stays hidden.
    {300, "<widget id='text' x='0' y='300' width='0' height='20' abs_pos='true'/>"},
    {20, "<widget id='text' x='0' y='20' width='150' height='0.9' abs_pos='true' hidden='true'/>"},
    // Not a text piece, and a text piece that is no direct child.
    {200, "<widget id='note' x='0' y='200' width='150' height='20' abs_pos='true'/>"},
    {250, "<widget id='group' x='0' y='250' width='150' height='20' abs_pos='true'>"
          "<widget id='text' width='150' height='20'/></widget>"},
};

// A layout of the window; `missing` names a required widget left out, `plain` one made a
// plain widget.
struct CLayoutOptions {
    std::string missing;
    std::string plain;
};

std::string Pane(const std::string& side, int x, const CLayoutOptions& options)
{
    const std::string scrollId = side + "_scroll";
    const std::string containerId = side + "_container";
    std::string texts = "<widget id='text_" + side + "' x='0' y='0' width='150' height='300' abs_pos='true'>";
    for (const CPiece& piece : kPieces)
        texts += piece.xml;
    texts += "</widget><widget id='footer' width='150' height='10' abs_pos='true'/>";
    const std::string tag = options.plain == scrollId ? "widget" : "scroll_widget";
    // Without its container the scroll widget takes the container's place in the window.
    const bool inWindow = options.missing == containerId;
    const std::string scroll = options.missing == scrollId ? texts
        : "<" + tag + " id='" + scrollId + "' x='" + std::to_string(inWindow ? x : 0) + "' y='" +
            (inWindow ? "50" : "20") + "' width='150' height='100' abs_pos='true'>" + texts + "</" + tag + ">";
    if (inWindow)
        return scroll;
    return "<widget id='" + containerId + "' x='" + std::to_string(x) +
        "' y='30' width='150' height='200' abs_pos='true'>" + scroll + "</widget>";
}

std::string Button(const std::string& id, int x)
{
    return "<button id='" + id + "' x='" + std::to_string(x) +
        "' y='250' background='kit_green' abs_pos='true'><properties diasable_state='kit_blue'/></button>";
}

std::string Layout(const CLayoutOptions& options)
{
    return "<window id='user_agreement_window' width='400' height='300'>" + Pane("left", 20, options) +
        Pane("right", 220, options) + Button("agreement_1", 20) + Button("agreement_2", 220) + "</window>";
}

bool Hidden(const CBaseWidget& widget)
{
    return (widget.GetFlags() & CBaseWidget::kHidden) != 0;
}

class UserAgreementWindowTest : public CPopupTest {
protected:
    explicit UserAgreementWindowTest(const CLayoutOptions& options = {})
    {
        popupLayouts["user_agreement_window"] = Layout(options);
    }
    void SetUp() override
    {
        CPopupTest::SetUp();
        ResetUserAgreementSetting();
    }
    void TearDown() override
    {
        ResetUserAgreementSetting();
        window.reset();
        CPopupTest::TearDown();
    }

    // The window shown over the root, one frame run, and the profile saved.
    void Open()
    {
        window = new CUserAgreementWindow();
        root->ShowModal(zj::gui::CWindowPtr(window.get()));
        RunFrame();
    }
    // Frames until the application clock reads ms.
    void RunTo(int32_t ms)
    {
        const int32_t now = time.Get().GetTime();
        ASSERT_LE(now, ms);
        RunFrame(static_cast<uint32_t>(ms - now));
        ASSERT_EQ(time.Get().GetTime(), ms);
    }

    // Each message is dispatched before the next is queued.
    void Post(platform::UINT message, platform::WPARAM wParam, int x, int y)
    {
        backend.QueueMessage(platform::MSG{
            app->GetShell().GetMainWindow(), message, wParam, platform::MAKELPARAM(x, y), 0, platform::POINT{x, y}});
        platform::MSG queued{};
        while (platform::PeekMessageW(&queued, nullptr, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessageW(&queued);
    }
    // The left button down and up at the centre of the window's widget of that name.
    void Click(const std::string& name)
    {
        const zj::misc::CRefPtr<CBaseWidget> widget = window->FindChild(MakeKey(name), true);
        ASSERT_TRUE(widget) << name;
        const zj::misc::CVector2 at = widget->GetScreenPosition(true);
        const zj::misc::CVector2 size = widget->GetSize();
        const int x = static_cast<int>(at.x + size.x / 2);
        const int y = static_cast<int>(at.y + size.y / 2);
        Post(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, x, y);
        Post(platform::WM_LBUTTONUP, 0, x, y);
    }
    // A pan from one window point to another through the widget manager, both passes;
    // within one frame, so that nothing glides after it.
    void Pan(platform::POINT from, platform::POINT to)
    {
        zj::gui::CWidgetManager& manager = app->GetWidgetManager();
        manager.OnPan(from, 0, kPanBegin);
        manager.OnPan(to, 0, kPanMove);
        manager.OnPan(to, 0, kPanEnd);
    }

    CButton* ButtonNamed(const std::string& name) const
    {
        return dynamic_cast<CButton*>(window->FindChild(MakeKey(name), true).get());
    }
    CScrollWidget* Scroll(const std::string& side) const
    {
        return dynamic_cast<CScrollWidget*>(window->FindChild(MakeKey(side + "_scroll"), true).get());
    }
    // The pane's pieces named "text" or not, as the layout has them, by their y.
    CBaseWidget* Piece(const std::string& side, int y) const
    {
        const zj::misc::CRefPtr<CBaseWidget> holder = window->FindChild(MakeKey("text_" + side), true);
        for (const zj::gui::CWidgetPtr& child : holder->GetChildIterator()) {
            if (static_cast<int>(child->GetPosition(false).y) == y)
                return child.get();
        }
        ADD_FAILURE() << side << " " << y;
        return nullptr;
    }
    static std::vector<int> Ys(const CUserAgreementWindow::CTexts& texts)
    {
        std::vector<int> ys;
        for (const auto& piece : texts)
            ys.push_back(static_cast<int>(piece->GetPosition(false).y));
        return ys;
    }
    bool StoredAgreement() const
    {
        const std::string text = LocalProfileText();
        return !text.empty() && Value::FromJson(text)["settings"]["user_agreement"].AsBool();
    }

    // The parsed "user_agreement_settings" of "misc.config" from now to the end of the test.
    Value& AgreementSettings() { return MiscSection(kSettings); }

    AgreementPtr window;

private:
    static constexpr const char* kSettings = "user_agreement_settings";
};

TEST_F(UserAgreementWindowTest, ConstructionKeepsTheDirectTextChildrenWithAnAreaAndStacksEachPane)
{
    Open();
    // In the engine's child order: front to back, so the layout's last piece comes first.
    const std::vector<int> pieces = {10, 150, 100, 90, 0};
    EXPECT_EQ(Ys(window->GetLeftTexts()), pieces);
    EXPECT_EQ(Ys(window->GetRightTexts()), pieces);
    for (const std::string side : {"left", "right"}) {
        SCOPED_TRACE(side);
        CScrollWidget* scroll = Scroll(side);
        ASSERT_NE(scroll, nullptr);
        // The holder and the footer in one column from the viewport's top.
        EXPECT_EQ(scroll->GetPosition(false).y, 20);
        EXPECT_EQ(window->FindChild(MakeKey("text_" + side), true)->GetPosition(false).y, 0);
        EXPECT_EQ(scroll->FindChild(MakeKey("footer"), false)->GetPosition(false).y, 300);
        EXPECT_EQ(scroll->GetSize().y, 310);
    }
}

TEST_F(UserAgreementWindowTest, OnlyThePiecesOverlappingTheVisiblePartAreShownAndTheyFollowADrag)
{
    Open();
    const struct {
        int y;
        bool hidden;
        bool hiddenAfterDrag;
    } cases[] = {
        {0, false, true}, {90, false, false}, {100, true, false}, {150, true, true}, {10, true, true},
        // Not culled: the layout's visibility stays.
        {300, false, false}, {20, true, true}, {200, false, false}, {250, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hidden(*Piece("left", c.y)), c.hidden) << c.y;
        EXPECT_EQ(Hidden(*Piece("right", c.y)), c.hidden) << c.y;
    }

    // Up by 50 inside the left viewport (window x 20 to 170, y 50 to 150).
    Pan({60, 100}, {60, 50});
    RunFrame();
    EXPECT_EQ(Scroll("left")->GetPosition(false).y, -30);
    EXPECT_EQ(Scroll("right")->GetPosition(false).y, 20);
    for (const auto& c : cases) {
        EXPECT_EQ(Hidden(*Piece("left", c.y)), c.hiddenAfterDrag) << c.y;
        EXPECT_EQ(Hidden(*Piece("right", c.y)), c.hidden) << c.y;
    }
}

TEST_F(UserAgreementWindowTest, APieceRemovedMeanwhileIsHiddenAndStaysSafe)
{
    Open();
    CBaseWidget* piece = Piece("left", 90);
    ASSERT_FALSE(Hidden(*piece));
    piece->AddFlags(CBaseWidget::kRemoved);
    RunFrame();
    RunFrame();
    EXPECT_TRUE(Hidden(*piece));
    EXPECT_EQ(window->GetLeftTexts().size(), 5u);
}

TEST_F(UserAgreementWindowTest, APanStartingInOnePaneScrollsThatPaneOnly)
{
    Open();
    const struct {
        platform::POINT from;
        platform::POINT to;
        float left;
        float right;
    } cases[] = {
        {{60, 100}, {60, 70}, -10, 20},
        {{260, 100}, {260, 60}, -10, -20},
        // Outside both viewports.
        {{200, 100}, {200, 40}, -10, -20},
    };
    for (const auto& c : cases) {
        Pan(c.from, c.to);
        RunFrame();
        EXPECT_EQ(Scroll("left")->GetPosition(false).y, c.left) << c.from.x;
        EXPECT_EQ(Scroll("right")->GetPosition(false).y, c.right) << c.from.x;
    }
}

TEST_F(UserAgreementWindowTest, ThePassFlagAndAModalChildLeaveThePanesAlone)
{
    Open();
    EXPECT_FALSE(window->OnPan({60, 100}, 0, kPanBegin, 1));
    EXPECT_FALSE(window->OnPan({60, 50}, 0, kPanMove, 1));
    EXPECT_EQ(Scroll("left")->GetPosition(false).y, 20);

    window->ShowModal(zj::gui::CWindowPtr(new CWindow(zj::res::EmptyKey())));
    EXPECT_TRUE(window->OnPan({60, 100}, 0, kPanBegin, 0));
    EXPECT_TRUE(window->OnPan({60, 50}, 0, kPanMove, 0));
    EXPECT_EQ(Scroll("left")->GetPosition(false).y, 20);
    window->CloseModal();
}

TEST_F(UserAgreementWindowTest, TheSameAgreementTwiceIsNotBoth)
{
    Open();
    Click("agreement_1");
    Click("agreement_1");
    EXPECT_TRUE(window->IsFirstAccepted());
    EXPECT_FALSE(window->IsSecondAccepted());
    EXPECT_FALSE(window->IsClosePending());
    EXPECT_EQ(ButtonNamed("agreement_1")->GetState(), CButton::kStateDisabled);
    EXPECT_NE(ButtonNamed("agreement_2")->GetState(), CButton::kStateDisabled);
    EXPECT_FALSE(Profile().GetUserAgreement());
    RunTo(5000);
    EXPECT_FALSE(window->IsClosing());
}

TEST_F(UserAgreementWindowTest, BothAgreementsInEitherOrderAreStoredBeforeTheClose)
{
    const std::vector<std::string> orders[] = {{"agreement_1", "agreement_2"}, {"agreement_2", "agreement_1"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.front());
        Profile().RevokeUserAgreement();
        Open();
        EXPECT_FALSE(Profile().IsModified());
        EXPECT_FALSE(StoredAgreement());
        for (const std::string& name : order) {
            Click(name);
            CButton* button = ButtonNamed(name);
            EXPECT_EQ(button->GetState(), CButton::kStateDisabled);
            EXPECT_EQ(PictureOf(button->GetBackground()), "kit_blue");
        }
        EXPECT_TRUE(window->IsClosePending());
        EXPECT_TRUE(Profile().GetUserAgreement());
        EXPECT_TRUE(Profile().IsModified());
        EXPECT_FALSE(window->IsClosing());
        RunFrame();
        EXPECT_TRUE(StoredAgreement());
        root->CloseModal();
    }
}

// Accepted at a clock time: still open one frame before the close time, closing at it.
struct CCloseCase {
    int32_t accepted;
    int32_t stillOpen;
    int32_t closes;
};

class UserAgreementCloseTest : public UserAgreementWindowTest, public testing::WithParamInterface<CCloseCase> {};

TEST_P(UserAgreementCloseTest, TheWindowClosesWhenTheClocksWholeSecondsHaveMovedOnByTwo)
{
    const CCloseCase& c = GetParam();
    Open();
    RunTo(c.accepted);
    Click("agreement_1");
    Click("agreement_2");
    RunTo(c.stillOpen);
    EXPECT_FALSE(window->IsClosing());
    EXPECT_TRUE(window->IsClosePending());
    RunTo(c.closes);
    EXPECT_TRUE(window->IsClosing());
    EXPECT_FALSE(window->IsClosePending());
    // Hidden, flagged removed, then released by the root.
    for (int frame = 0; frame < 3; ++frame)
        RunFrame();
    EXPECT_EQ(RootModal(), nullptr);
}

// The second acceptance within the first second of the clock closes too.
INSTANTIATE_TEST_SUITE_P(Times, UserAgreementCloseTest,
    testing::Values(CCloseCase{10900, 11900, 12000}, CCloseCase{500, 1900, 2000}),
    [](const testing::TestParamInfo<CCloseCase>& info) { return "At" + std::to_string(info.param.accepted); });

TEST_F(UserAgreementWindowTest, TheBackKeyLeavesTheWindowOpen)
{
    Open();
    EXPECT_TRUE(window->OnKeyDown(kEscape, 0, 0, 0));
    RunFrame();
    RunFrame();
    EXPECT_FALSE(window->IsClosing());
    EXPECT_EQ(RootModal(), window.get());
}

TEST_F(UserAgreementWindowTest, WhetherToShowIsReadForTheNetworkOncePerRun)
{
    AgreementSettings() = Value::FromJson(R"({"xj": {"show_window": true}, "ok": {"show_window": false}})");
    const struct {
        const char* network;
        bool shown;
    } cases[] = {{"xj", true}, {"ok", false}, {"other", false}, {"", false}};
    for (const auto& c : cases) {
        social.network = c.network;
        ResetUserAgreementSetting();
        EXPECT_EQ(ShouldShowUserAgreement(), c.shown) << c.network;
    }

    AgreementSettings()["default"] = Value::FromJson(R"({"show_window": true})");
    social.network = "other";
    ResetUserAgreementSetting();
    EXPECT_TRUE(ShouldShowUserAgreement());
    AgreementSettings()["default"] = Value::FromJson(R"({"show_window": false})");
    EXPECT_TRUE(ShouldShowUserAgreement());
    ResetUserAgreementSetting();
    EXPECT_FALSE(ShouldShowUserAgreement());
}

// A layout lacking one required widget, or with a plain widget in place of a scroll widget.
struct CMissingCase {
    const char* name;
    CLayoutOptions options;
    const char* line;
    // The side whose pane is neither culled nor dragged.
    const char* side;
    // Whether that side still has a scroll widget that a pan could move.
    bool hasScroll;
};

class UserAgreementMissingWidgetTest : public UserAgreementWindowTest,
                                       public testing::WithParamInterface<CMissingCase> {
protected:
    UserAgreementMissingWidgetTest() : UserAgreementWindowTest(GetParam().options) {}
};

TEST_P(UserAgreementMissingWidgetTest, IsReportedAndItsPaneIsNeitherCulledNorDragged)
{
    const CMissingCase& c = GetParam();
    const std::string other = std::string(c.side) == "left" ? "right" : "left";
    game::test::CLogTail log;
    Open();
    EXPECT_TRUE(log.Contains(std::string("[game][3]: CUserAgreementWindow: ") + c.line)) << log.Text();
    EXPECT_FALSE(Hidden(*Piece(c.side, 150)));
    EXPECT_TRUE(Hidden(*Piece(other, 150)));

    // Inside the viewport whether the scroll widget lies in its container or in the window.
    const int x = std::string(c.side) == "left" ? 60 : 260;
    const float before = c.hasScroll ? Scroll(c.side)->GetPosition(false).y : 0;
    Pan({x, 100}, {x, 50});
    RunFrame();
    if (c.hasScroll) {
        EXPECT_EQ(Scroll(c.side)->GetPosition(false).y, before);
    }
    EXPECT_FALSE(Hidden(*Piece(c.side, 150)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, UserAgreementMissingWidgetTest,
    testing::Values(
        CMissingCase{"LeftScroll", {"left_scroll", ""}, "required widget 'left_scroll' is missing", "left", false},
        CMissingCase{"RightScroll", {"right_scroll", ""}, "required widget 'right_scroll' is missing", "right", false},
        CMissingCase{
            "LeftContainer", {"left_container", ""}, "required widget 'left_container' is missing", "left", true},
        CMissingCase{
            "RightContainer", {"right_container", ""}, "required widget 'right_container' is missing", "right", true},
        CMissingCase{"PlainLeftScroll", {"", "left_scroll"}, "widget 'left_scroll' is no scroll widget", "left", false}),
    [](const testing::TestParamInfo<CMissingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace game::ui::test
