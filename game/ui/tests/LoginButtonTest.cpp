// The start screen's login panel on a layout from the live content tree: its states, the
// guest switch, binding, the hint cycle over the seeded generator, the progress it shows,
// and layouts that lack a widget it needs.
#include "UiTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ConfigManager.h"
#include "game/app/Value.h"
#include "game/app/api/testing/FakeProgressPlugin.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/ui/Label.h"
#include "game/ui/LoginButton.h"
#include "game/ui/Progress.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/WidgetPath.h"
#include "platform/crt/Rand.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using zj::res::MakeKey;

constexpr int kPrepareId = 2100;
const char* const kHints = R"({"download_labels": [2001, 2002, 2003], "change_time": 1, "prepare_label": 2100})";

// A progress that reads what the test sets.
class CSetProgress : public CProgress {
public:
    CSetProgress(float raw, float endValue) : CProgress(endValue), raw(raw) {}
    void Update() override { ++updates; }
    float GetRawProgress() override { return raw; }
    float raw;
    int updates = 0;
};

// The panel's window: the progress group holds the bar, the percent label and the hint
// label; the start button holds "count_money"; the guest button stands beside it. The
// part named by without is left out; "progress_download" leaves its children in place, and
// "progress:widget" makes "progress" a plain widget.
std::string PanelWindow(const std::string& id, const std::string& without)
{
    const auto part = [&](const std::string& name, const std::string& xml) { return name == without ? "" : xml; };
    const std::string bar = without == "progress:widget"
        ? "<widget id='progress' width='100' height='10'/>"
        : part("progress", "<progressbar id='progress' image='bar' width='100' height='10' value='0.5' max='4'/>");
    const std::string inner = bar +
        part("progress_label", "<label id='progress_label' text='percent' width='40' height='10'/>") +
        part("text_download", "<label id='text_download' text='layout hint' width='100' height='10'/>");
    const std::string group =
        without == "progress_download" ? inner : "<widget id='progress_download'>" + inner + "</widget>";
    return "<window id='" + id + "' width='200' height='150'><widget id='panel'>" + group +
        part("map", "<widget id='map' width='60' height='20'><label id='count_money' text='+%d' width='40' "
                    "height='10'/></widget>") +
        "<widget id='guest' width='60' height='20'/></widget></window>";
}

const char* const kWithout[] = {"progress", "progress:widget", "progress_download", "map", "text_download",
    "progress_label"};

class LoginButtonTest : public ui::test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        platform::crt::srand(1);
    }

    void TearDown() override
    {
        panel.reset();
        if (window) {
            root->CloseModal();
            window.reset();
        }
        if (app)
            app->progress = nullptr;
        // The generator is per thread; an unseeded one starts at seed 1.
        platform::crt::srand(1);
        CUiTest::TearDown();
    }

    // The bar's picture, the hint texts and the panel's layouts, then the host, with the
    // download settings given (null: none).
    void StartHost(const char* settings = kHints)
    {
        AddImage("bar", 100, 10, [](int, int) { return 0xFF00FF00u; });
        AddStrings({{2001, "tip one"}, {2002, "tip two"}, {2003, "tip three"}, {kPrepareId, "preparing"}});
        std::string gui = "<GUI>" + PanelWindow("login_panel", "");
        for (const char* without : kWithout)
            gui += PanelWindow(std::string("login_without_") + without, without);
        AddGuiAsset("login", gui + "</GUI>");
        Start();
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(MakeKey("login")), zj::core::kResultOk);
        SetDownloadSettings(settings);
    }

    // The section "start_sceen_download_settings" of "misc.config" until the end of the test;
    // null leaves it out.
    void SetDownloadSettings(const char* json)
    {
        if (json)
            MiscSection(kSection) = Value::FromJson(json);
        else
            RemoveMiscSection(kSection);
    }

    // A window of the layout over the root, and a panel made and bound to it.
    CLoginButton& Bind(const std::string& layout = "login_panel")
    {
        window = zj::misc::CRefPtr<ui::CWindow>(new ui::CWindow(MakeKey(layout)));
        EXPECT_TRUE(window->IsLayoutLoaded()) << layout;
        root->ShowModal(zj::gui::CWindowPtr(window.get()));
        panel = std::make_unique<CLoginButton>();
        panel->Bind(window.get());
        return *panel;
    }

    zj::gui::CBaseWidget* Named(const std::string& name) const
    {
        const std::vector<zj::gui::CBaseWidget*> found = FindWidgetsUnique("/" + name, window.get());
        return found.empty() ? nullptr : found.front();
    }
    // The hidden and disabled flags of the widget.
    uint32_t Flags(const std::string& name) const { return Named(name)->GetFlags() & 3u; }
    std::u16string Text(const std::string& name) const
    {
        return dynamic_cast<ui::CLabel&>(*Named(name)).GetText();
    }
    ui::CProgressBar& Bar() const { return *FindProgressBars("/progress", window.get()).front(); }

    // A frame of ms, then the panel's update.
    void Step(uint32_t ms)
    {
        Frame(ms);
        panel->Update();
    }

    ui::test::CWidgetRegistryGuard registry;
    std::unique_ptr<CLoginButton> panel;
    zj::misc::CRefPtr<ui::CWindow> window;

private:
    static constexpr const char* kSection = "start_sceen_download_settings";
};

TEST_F(LoginButtonTest, BindFillsTheMoneyResetsTheBarAndHidesThePanel)
{
    StartHost();
    CLoginButton& login = Bind();
    EXPECT_EQ(Text("count_money"), u"+50");
    EXPECT_EQ(Bar().GetValue(), 0.0f);
    EXPECT_EQ(Bar().GetMaxValue(), 1.0f);
    EXPECT_EQ(login.GetState(), CLoginButton::kHidden);
    EXPECT_FALSE(login.GetHintTimer().IsStopped());
    EXPECT_EQ(Flags("progress_download"), 1u);
    EXPECT_EQ(Flags("map"), 3u);
    // A first hint replaces the layout's text.
    EXPECT_NE(Text("text_download"), u"layout hint");
}

TEST_F(LoginButtonTest, EachStateSetsItsRowOfTheTable)
{
    SetSettings("guest_allowed='true'");
    StartHost();
    const struct {
        int state;
        uint32_t group, buttons;
        bool timerStopped, prepareText;
    } cases[] = {
        {0, 1, 0, false, false},
        {1, 0, 3, false, false},
        {2, 0, 3, true, true},
        {3, 1, 3, false, false},
        // Only stored: the buttons keep the flags of state 0.
        {7, 1, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        CLoginButton& login = Bind();
        // From the buttons, so that every row changes something.
        login.SetState(0);
        const std::u16string hint = Text("text_download");
        login.SetState(c.state);
        EXPECT_EQ(login.GetState(), c.state);
        EXPECT_EQ(Flags("progress_download"), c.group);
        EXPECT_EQ(Flags("map"), c.buttons);
        EXPECT_EQ(Flags("guest"), c.buttons);
        EXPECT_EQ(login.GetHintTimer().IsStopped(), c.timerStopped);
        EXPECT_EQ(Text("text_download"), c.prepareText ? u"preparing" : hint);
        root->CloseModal();
    }
}

TEST_F(LoginButtonTest, PreparingTwiceChangesNothingAndLeavingItShowsAHintAtOnce)
{
    StartHost();
    CLoginButton& login = Bind();
    login.SetState(2);
    ASSERT_EQ(Text("text_download"), u"preparing");
    dynamic_cast<ui::CLabel&>(*Named("text_download")).SetText(u"marked");
    login.SetState(2);
    EXPECT_EQ(Text("text_download"), u"marked");
    EXPECT_TRUE(login.GetHintTimer().IsStopped());

    login.SetState(1);
    const std::u16string shown = Text("text_download");
    EXPECT_TRUE(shown == u"tip one" || shown == u"tip two" || shown == u"tip three") << zj::core::ToUtf8(shown);
    EXPECT_FALSE(login.GetHintTimer().IsStopped());
}

class LoginButtonGuestTest : public LoginButtonTest, public testing::WithParamInterface<const char*> {};

// Only the exact text "true" lets the panel look the guest button up and touch it.
TEST_P(LoginButtonGuestTest, TheGuestButtonFollowsTheTableOnlyWhenAllowed)
{
    const std::string setting = GetParam();
    SetSettings(setting.empty() ? "" : "guest_allowed='" + setting + "'");
    StartHost();
    const bool allowed = setting == "true";
    CLoginButton& login = Bind();
    EXPECT_EQ(Flags("guest"), allowed ? 3u : 0u);
    Named("guest")->SetFlags(1);
    login.SetState(0);
    EXPECT_EQ(Flags("guest"), allowed ? 0u : 1u);
    login.SetState(1);
    EXPECT_EQ(Flags("guest"), allowed ? 3u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Settings, LoginButtonGuestTest, testing::Values("true", "TRUE", ""));

// Seed 1 gives 41, 18467, 6334, 26500, 19169, 15724: index 2 of three, 1 of two, 0 of
// one, then 1 of three, 1 of two, 0 of one.
TEST_F(LoginButtonTest, EachHintCycleShowsEveryHintOnceInTheGeneratorsOrder)
{
    StartHost();
    platform::crt::srand(1);
    Bind();
    std::vector<std::u16string> shown{Text("text_download")};
    for (int frame = 0; frame < 5; ++frame) {
        // Hints change every 1,000 ms.
        Step(600);
        EXPECT_EQ(Text("text_download"), shown.back());
        Step(400);
        shown.push_back(Text("text_download"));
    }
    const std::vector<std::u16string> expected{u"tip three", u"tip two", u"tip one", u"tip two", u"tip three",
        u"tip one"};
    EXPECT_EQ(shown, expected);
}

TEST_F(LoginButtonTest, AZeroIntervalShowsANewHintEveryFrame)
{
    StartHost(R"({"download_labels": [2001, 2002, 2003], "change_time": 0})");
    Bind();
    std::vector<std::u16string> cycle{Text("text_download")};
    for (int frame = 0; frame < 2; ++frame) {
        Step(16);
        cycle.push_back(Text("text_download"));
    }
    std::sort(cycle.begin(), cycle.end());
    EXPECT_EQ(cycle, (std::vector<std::u16string>{u"tip one", u"tip three", u"tip two"}));
}

TEST_F(LoginButtonTest, WithoutHintsTheLayoutTextStays)
{
    const char* const cases[] = {R"({"change_time": 0})", R"({"change_time": 1})", nullptr};
    for (const char* settings : cases) {
        SCOPED_TRACE(settings ? settings : "no section");
        if (!app)
            StartHost(settings);
        else
            SetDownloadSettings(settings);
        CLoginButton& login = Bind();
        for (int frame = 0; frame < 3; ++frame)
            Step(1000);
        login.SetState(0);
        EXPECT_EQ(Text("text_download"), u"layout hint");
        // Without "prepare_label" the prepare text is the one of id 0: empty.
        login.SetState(2);
        EXPECT_EQ(Text("text_download"), u"");
        root->CloseModal();
    }
}

TEST_F(LoginButtonTest, ThePercentageShowsTheValueAndNeverGoesBack)
{
    StartHost();
    CLoginButton& login = Bind();
    login.SetState(1);
    auto first = std::make_shared<CSetProgress>(0.37f, 1.0f);
    login.ResetProgress(first);
    Step(16);
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(Text("progress_label"), u"37%");
    EXPECT_FLOAT_EQ(Bar().GetValue(), 0.37f);
    EXPECT_EQ(login.GetLastPercent(), 37);

    // Starts at 0.37 and falls to its end 0.2: neither the bar nor the text moves.
    auto lower = std::make_shared<CSetProgress>(1.0f, 0.2f);
    login.SetProgress(lower);
    EXPECT_FLOAT_EQ(lower->GetStartValue(), 0.37f);
    Step(16);
    EXPECT_EQ(lower->updates, 1);
    EXPECT_EQ(Text("progress_label"), u"37%");
    EXPECT_FLOAT_EQ(Bar().GetValue(), 0.37f);

    // Reset, the percentage counts from 0 again.
    login.ResetProgress(std::make_shared<CSetProgress>(0.25f, 1.0f));
    EXPECT_EQ(login.GetLastPercent(), 0);
    Step(16);
    EXPECT_EQ(Text("progress_label"), u"25%");
}

TEST_F(LoginButtonTest, OnlyTheProgressAndPreparingStatesAdvanceTheProgress)
{
    StartHost();
    CLoginButton& login = Bind();
    auto progress = std::make_shared<CSetProgress>(0.5f, 1.0f);
    login.ResetProgress(progress);
    const struct {
        int state;
        int updates;
    } cases[] = {{3, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        login.SetState(c.state);
        Step(16);
        EXPECT_EQ(progress->updates, c.updates);
    }
}

TEST_F(LoginButtonTest, ANewProgressOverOneNotStartedCarriesItsEndValue)
{
    StartHost();
    CLoginButton& login = Bind();
    login.ResetProgress(std::make_shared<CFakeProgress>(nullptr, 5, 0.1f));
    auto next = std::make_shared<CSetProgress>(0.0f, 1.0f);
    login.SetProgress(next);
    EXPECT_FLOAT_EQ(next->GetStartValue(), 0.1f);
    EXPECT_EQ(login.GetProgress(), next);
    EXPECT_EQ(app->debugLines.back(), "CProgress::SetStartValue 0.100000");
}

// A callback that replaces the panel's progress releases the one that called it only after
// its update has finished (ASan).
TEST_F(LoginButtonTest, AProgressMayBeReplacedFromItsOwnCallback)
{
    StartHost();
    CLoginButton& login = Bind();
    login.SetState(1);
    int calls = 0;
    login.ResetProgress(std::make_shared<CFakeProgress>(
        [&] {
            ++calls;
            login.SetProgress(std::make_shared<CSetProgress>(0.0f, 1.0f));
        },
        0, 0.5f));
    Step(16);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Text("progress_label"), u"50%");
    EXPECT_FLOAT_EQ(login.GetProgress()->GetStartValue(), 0.5f);
}

TEST_F(LoginButtonTest, ARealProgressShowsThePluginsFigure)
{
    StartHost();
    test::CFakeProgressPlugin plugin;
    plugin.progress = 0.25f;
    app->progress = &plugin;
    CLoginButton& login = Bind();
    login.SetState(1);
    login.ResetProgress(std::make_shared<CRealProgress>(1.0f));
    Step(16);
    EXPECT_EQ(plugin.updates, 1);
    EXPECT_EQ(Text("progress_label"), u"25%");
    plugin.progress = 0.5f;
    Step(16);
    EXPECT_EQ(plugin.updates, 2);
    EXPECT_EQ(Text("progress_label"), u"50%");
}

TEST_F(LoginButtonTest, WithoutAPercentLabelTheProgressRunsAndNothingIsWritten)
{
    StartHost();
    CLoginButton& login = Bind("login_without_progress_label");
    login.SetState(1);
    int calls = 0;
    auto progress = std::make_shared<CFakeProgress>([&] { ++calls; }, 1, 1.0f);
    login.ResetProgress(progress);
    Step(500);
    EXPECT_FLOAT_EQ(progress->GetRawProgress(), 0.5f);
    Step(500);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Bar().GetValue(), 0.0f);
    EXPECT_EQ(login.GetLastPercent(), 0);
}

// A widget the panel needs, missing, is named once on "game" at level 3 and what needs it
// is skipped; the rest of the panel goes on working.
TEST_F(LoginButtonTest, ALayoutLackingARequiredWidgetIsReportedAndSkipped)
{
    StartHost();
    const struct {
        const char* without;
        const char* reported;
    } cases[] = {{"progress", "/progress"}, {"progress:widget", "/progress"},
        {"progress_download", "/progress_download"}, {"map", "/map"}, {"text_download", "text_download"}};
    const char* const required[] = {"/progress", "/progress_download", "/map", "text_download"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.without);
        game::test::CLogTail log;
        CLoginButton& login = Bind(std::string("login_without_") + c.without);
        for (const char* widget : required) {
            const std::string line = std::string("[game][3]: CLoginButton: widget \"") + widget + "\" not found\n";
            EXPECT_EQ(log.Contains(line), widget == std::string(c.reported)) << log.Text();
        }
        login.ResetProgress(std::make_shared<CSetProgress>(0.5f, 1.0f));
        for (int state : {0, 1, 2, 3, 1}) {
            login.SetState(state);
            Step(1000);
        }
        const std::string reported = c.reported;
        EXPECT_EQ(Text("progress_label"), reported != "/progress" ? u"50%" : u"percent");
        if (reported != "/progress_download") {
            EXPECT_EQ(Flags("progress_download"), 0u);
        }
        if (reported != "/map") {
            EXPECT_EQ(Flags("map"), 3u);
        }
        root->CloseModal();
    }
}

} // namespace
} // namespace game
