// The player HUD over the real profile: its counters and their events, the nested enable
// of its buttons in restricted mode, the windows its buttons open through the hook
// entries, the anti-cheat callback handed to the platform, and the spend-a-life effect
// without its button.
#include "BriefingTestSupport.h"

#include "engine/gui/ClipWidget.h"
#include "engine/misc/anim/Clip.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"

#include "game/app/Events.h"
#include "game/app/GameHooks.h"
#include "game/app/WindowsManager.h"
#include "game/level/HudWidget.h"
#include "game/profile/ClientInfo.h"
#include "game/ui/AntiCheatWindow.h"
#include "game/ui/Button.h"
#include "game/ui/DynamicCounterWidget.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::IsHiddenWidget;
using test::Part;
using test::TextOf;
using Strings = std::vector<std::string>;

// The effect and the bonus button are left out on purpose. The fixtures further down put in
// layouts that have them, so this one also serves for the case without the effect.
const char* const kHudLayout =
    "<window id='hud_holder' width='200' height='60'>"
    "<hud_widget id='player_hud' width='200' height='60'>"
    "<dynamic_counter_widget id='stars_count' text='' width='30' height='10'/>"
    "<widget id='lives_counter' width='40' height='10'>"
    "<label id='cur_less_label' text='' width='10' height='10'/><label id='cur_more_label' text='' width='10' "
    "height='10'/><label id='max_label' text='' width='10' height='10'/></widget>"
    "<label id='billing_window_label' text='' width='30' height='10'/>"
    "<button id='add_stars' width='10' height='10'/><button id='buy_lives_window' width='10' height='10'/>"
    "<button id='billing_window' width='10' height='10'/></hud_widget></window>";

// Records the events that reach the HUD's parent.
class CHudRecordingParent : public zj::gui::CWidget {
public:
    CHudRecordingParent() : zj::gui::CWidget(zj::res::MakeKey("hud_parent"), 0, 0) {}
    // The sender's name is stored along with the event, so a test can see that the HUD passes on
    // the original sender and not itself.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override
    {
        heard.push_back(std::string(name) + " " + sender->GetName().GetText());
    }
    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    Strings heard;
};

class HudWidgetTest : public test::CBriefingTest {
protected:
    // The layout is set in the constructor so that a derived fixture, whose constructor runs
    // later, can replace it before SetUp.
    HudWidgetTest() { popupLayouts["hud_holder"] = kHudLayout; }
    void SetUp() override
    {
        CBriefingTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the code below would go on with a half-built application.
        ASSERT_FALSE(HasFatalFailure());
        RecordWindowEntries();
        CGameHooks& hooks = GetGameHooks();
        // Each entry records its call and hands out a window that logs under the same text. A test
        // can thus tell that a window was made from the fact that it was shown.
        const auto window = [this](const std::string& call) -> ui::CWindow* {
            hookCalls.push_back(call);
            made.push_back(new test::CRecordingWindow(call, windowLog));
            return made.back();
        };
        hooks.makeNoMoreStarsWindow = [window] { return window("makeNoMoreStarsWindow()"); };
        hooks.makeBuyLivesWindow = [window] { return window("makeBuyLivesWindow()"); };
        hooks.makeBillingWindow = [window] { return window("makeBillingWindow()"); };
        // Four of five lives puts the HUD below the maximum, the case in which the smaller of its
        // two life labels is used.
        SetProfile(4, 5, 120);
    }
    void TearDown() override
    {
        // The references to the HUD and its holder are dropped first, so that the widgets do not
        // outlive what the base fixture takes down.
        hud.reset();
        holder.reset();
        CBriefingTest::TearDown();
    }
    static void SetProfile(int lives, int maxLives, int crystals)
    {
        // The values go in as an answer to the profile command, the way the profile takes them
        // from outside, so its own handling of changes runs too.
        const Value answer = Value::FromJson(R"({"cash": {"life": )" + std::to_string(lives) + R"(, "max_life": )" +
            std::to_string(maxLives) + R"(, "real_money": )" + std::to_string(crystals) + "}}");
        GetInfoClient()->ProcessResponse(profile::CClientInfo::kProfileCommand, Value(), answer);
    }
    // The HUD loaded (in restricted mode when said) and made a direct child of the root.
    CHudWidget& Load(bool restricted = false)
    {
        // The mode must be set before the layout is opened, since the HUD decides while loading
        // whether it keeps its buttons.
        Host().restrictedMode = restricted;
        holder = OpenLayout("hud_holder");
        hud = zj::misc::CRefPtr<CHudWidget>(dynamic_cast<CHudWidget*>(Part(*holder, "player_hud")));
        EXPECT_NE(hud, nullptr);
        // The place matters: under a parent other than the root the HUD does not show its bonus
        // button.
        MoveHudTo(*holder, *root);
        return *hud;
    }
    // The hand-over as the windows do it.
    void MoveHudTo(zj::gui::CBaseWidget& from, zj::gui::CBaseWidget& to)
    {
        // This reference keeps the HUD alive between leaving one parent and joining the other.
        const zj::gui::CWidgetPtr widget(hud.get());
        from.RemoveChild(widget);
        // Removal is finished here, before the widget gets a new parent, so the old one has
        // nothing left to clear away later.
        from.PurgeRemovedChildren();
        // Bit 8 marks a removed widget. If it stayed set, the HUD would count as removed under its
        // new parent as well.
        widget->SetFlags(widget->GetFlags() & ~8u);
        to.AddChild(widget);
    }
    void PressOn(const char* sender)
    {
        // The HUD goes by the sender's name, so a bare widget with that name is enough. This also
        // allows names for which the layout has no button.
        zj::misc::CRefPtr<zj::gui::CBaseWidget> widget(new ui::CWidget(zj::res::MakeKey(sender), 0, 0));
        hud->OnEvent("pressed", widget.get());
    }
    Strings Queued()
    {
        Strings shown;
        // Queued windows come up during frames, and three of them are enough for the queue to act.
        for (int frame = 0; frame < 3; ++frame) {
            RunFrame(16);
        }
        for (const std::string& line : windowLog) {
            // The suffix has six characters, so "makeBuyLivesWindow() shown" yields
            // "makeBuyLivesWindow()". The log is not cleared here, so a caller who wants only new
            // windows clears it first.
            if (line.size() > 6 && line.compare(line.size() - 6, 6, " shown") == 0)
                shown.push_back(line.substr(0, line.size() - 6));
        }
        return shown;
    }
    // A missing widget counts as not disabled, so a test that expects a disabled one also fails
    // when it is not there.
    static bool IsDisabled(const zj::gui::CBaseWidget* widget) { return widget && (widget->GetFlags() & 2u) != 0; }

    zj::misc::CRefPtr<ui::CWindow> holder;
    zj::misc::CRefPtr<CHudWidget> hud;
};

TEST_F(HudWidgetTest, TheCountersShowTheProfileAndFollowItsEvents)
{
    CHudWidget& h = Load();
    EXPECT_EQ(TextOf(Part(h, "cur_less_label")), "4");
    EXPECT_EQ(TextOf(Part(h, "max_label")), "5");
    // Only one of the two labels is in use at a time. The other must be both hidden and empty, so
    // that no old number comes back when it is shown.
    EXPECT_TRUE(IsHiddenWidget(Part(h, "cur_more_label")));
    EXPECT_EQ(TextOf(Part(h, "cur_more_label")), "");
    EXPECT_EQ(TextOf(Part(h, "billing_window_label")), "120");
    auto* stars = dynamic_cast<CDynamicCounterWidget*>(Part(h, "stars_count"));
    ASSERT_NE(stars, nullptr);

    // Spending 20 of the 120 must reach the label through the profile's event, as no one tells the
    // HUD directly.
    GetInfoClient()->SpendCurrency(profile::CClientInfo::kDiamonds, 20, false);
    EXPECT_EQ(TextOf(Part(h, "billing_window_label")), "100");

    Value added = MakeEvent("user_live_added");
    // Seven is above the maximum of 5, so the number moves to the other label and the first one is
    // cleared. The HUD takes the total from the event itself.
    EventParam(added, "total_count") = 7;
    SendEvent(added);
    EXPECT_EQ(TextOf(Part(h, "cur_more_label")), "7");
    EXPECT_TRUE(IsHiddenWidget(Part(h, "cur_less_label")));
    EXPECT_EQ(TextOf(Part(h, "cur_less_label")), "");
}

TEST_F(HudWidgetTest, InRestrictedModeTheButtonsNestTheirEnableAndAddStarsGoes)
{
    CHudWidget& h = Load(true);
    EXPECT_EQ(h.GetAddStarsButton(), nullptr);
    zj::gui::CBaseWidget* addStars = Part(h, "add_stars");
    ASSERT_NE(addStars, nullptr);
    // The value 9 is bits 1 and 8 together, hidden and removed: the widget can still be found but
    // is no longer in use.
    EXPECT_EQ(addStars->GetFlags() & 9u, 9u);
    ASSERT_NE(h.GetBuyLivesButton(), nullptr);
    ASSERT_NE(h.GetBillingButton(), nullptr);
    // The steps follow a counter of disables: 1, 2, 1, 0. The fifth step enables once too often
    // and must leave it at 0. If it went to -1, the disable after it would have no effect.
    const struct {
        bool enable;
        bool disabled;
    } steps[] = {{false, true}, {false, true}, {true, true}, {true, false}, {true, false}, {false, true},
        {true, false}};
    for (const auto& step : steps) {
        h.SetButtonsEnabled(step.enable);
        EXPECT_EQ(IsDisabled(h.GetBuyLivesButton()), step.disabled);
        EXPECT_EQ(IsDisabled(h.GetBillingButton()), step.disabled);
    }
}

TEST_F(HudWidgetTest, OutsideRestrictedModeNoButtonIsKept)
{
    CHudWidget& h = Load(false);
    EXPECT_EQ(h.GetAddStarsButton(), nullptr);
    EXPECT_EQ(h.GetBuyLivesButton(), nullptr);
    EXPECT_EQ(h.GetBillingButton(), nullptr);
    // With no buttons kept, the call has nothing to act on. The widget of the layout must stay as
    // it was.
    h.SetButtonsEnabled(false);
    EXPECT_FALSE(IsDisabled(Part(h, "buy_lives_window")));
}

TEST_F(HudWidgetTest, BuyLivesOpensRegenerationAskOrBuyByTheLivesAndTheNetwork)
{
    const struct {
        const char* name;
        int lives;
        bool askEnabled;
        const char* entry;
    } cases[] = {
        {"below the maximum", 4, true, "makeMoreLivesRegenerationPopup()"},
        {"full, asking allowed", 5, true, "makeMoreLivesPopup()"},
        {"full, asking not allowed", 5, false, "makeBuyLivesWindow()"},
    };
    Load(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The maximum stays at 5 in all the cases, so the lives alone decide between the
        // regeneration window and the other two.
        SetProfile(c.lives, 5, 0);
        MiscSection("can_ask_lives_from_friend") =
            Value::FromJson(std::string(R"({"default": {"enabled": )") + (c.askEnabled ? "true" : "false") + "}}");
        hookCalls.clear();
        windowLog.clear();
        // The hook's counter runs on through the cases, so each one is compared with its own
        // starting value.
        const int before = Host().platformActions;
        PressOn("buy_lives_window");
        EXPECT_EQ(Host().platformActions, before + 1);
        EXPECT_EQ(hookCalls, Strings{c.entry});
        // The window must also come up, not just be made, which shows that it was handed to the
        // queue.
        EXPECT_EQ(Queued(), Strings{c.entry});
    }
    hookCalls.clear();
    PressOn("buy_lives_window_pqm");
    EXPECT_EQ(hookCalls, Strings{"makeBuyLivesWindow()"});
    hookCalls.clear();
    PressOn("add_stars");
    EXPECT_EQ(hookCalls, Strings{"makeNoMoreStarsWindow()"});
    // Three presses in the loop and the one after it make four. The request for stars does not
    // call the platform action.
    EXPECT_EQ(Host().platformActions, 4);
}

TEST_F(HudWidgetTest, BillingOpensOverTheTopmostWindowAtOnce)
{
    Load(true);
    const zj::misc::CRefPtr<test::CRecordingWindow> dialog(new test::CRecordingWindow("dialog", windowLog));
    // The dialog now lies over the root, so the root is no longer the topmost window.
    root->ShowModal(zj::gui::CWindowPtr(dialog.get()));
    PressOn("billing_window");
    ASSERT_EQ(made.size(), 1u);
    // No frame has run since the press, so the billing window did not wait in the queue. It hangs
    // on the dialog, not on the root.
    EXPECT_EQ(dialog->GetModalWindow().get(), made[0]);
    EXPECT_EQ(Host().platformActions, 1);
}

TEST_F(HudWidgetTest, OtherSendersGoToTheParent)
{
    Load();
    const zj::misc::CRefPtr<CHudRecordingParent> parent(new CHudRecordingParent());
    MoveHudTo(*root, *parent);
    PressOn("elsewhere");
    // Here the sender is a real part of the HUD but the event is another one. Both unknown names
    // and unhandled events must go up.
    hud->OnEvent("released", Part(*hud, "stars_count"));
    EXPECT_EQ(parent->heard, (Strings{"pressed elsewhere", "released stars_count"}));
    EXPECT_TRUE(hookCalls.empty());
}

TEST_F(HudWidgetTest, TheHandedCallbackQueuesTheAntiCheatNoticeUnlessSuppressed)
{
    Load(true);
    // This press is what hands the callback to the platform. It also queues a window of its own,
    // which has to be out of the way first.
    PressOn("buy_lives_window_pqm");
    ASSERT_TRUE(Host().platformCallback);
    CWindowsManager& manager = *app->GetWindowsManager();
    // The frames bring up the window from the press and empty the queue, so whatever is queued
    // later must be the notice.
    RunFrame(16);
    RunFrame(16);
    ASSERT_TRUE(manager.IsEmpty());
    Host().platformCallback();
    EXPECT_FALSE(manager.IsEmpty()) << "the notice queued";
    RunFrame(16);
    EXPECT_TRUE(manager.IsEmpty());
    zj::gui::CWindowPtr top = root;
    // The notice may lie over the window that is already open, so the chain of modal windows is
    // followed to its end.
    while (top->GetModalWindow())
        top = top->GetModalWindow();
    EXPECT_NE(dynamic_cast<CAntiCheatWindow*>(top.get()), nullptr);

    Host().antiCheatSuppressed = true;
    Host().platformCallback();
    EXPECT_TRUE(manager.IsEmpty());
    Host().antiCheatSuppressed = false;
    // Suppression is off again here, so it is the argument false alone that keeps the notice away.
    OfferAntiCheatWindow(false);
    EXPECT_TRUE(manager.IsEmpty());
}

TEST_F(HudWidgetTest, WithoutTheEffectButtonTheSpendLifeCallbackRunsAtOnce)
{
    CHudWidget& h = Load();
    int calls = 0;
    // The callback must run even though there is nothing to play, or the caller would wait for it
    // without end.
    h.PlaySpendLiveEffect(Part(h, "stars_count"), [&calls] { ++calls; });
    EXPECT_EQ(calls, 1);
    // Further frames show that no delayed second call was left behind.
    for (int frame = 0; frame < 5; ++frame)
        RunFrame(100);
    EXPECT_EQ(calls, 1);
}

const char* const kEffectHudLayout =
    "<window id='hud_holder' width='400' height='300'>"
    "<hud_widget id='player_hud' width='400' height='300'>"
    "<clip_widget id='spend_live_effect' clip='hud_spend_fx' autoplay='false' x='100' y='50' width='10' "
    "height='10'/></hud_widget></window>";

// The HUD with its spend-a-life effect: a 600 ms clip whose "path" has three keypoints.
class HudSpendLifeTest : public HudWidgetTest {
protected:
    // This runs after the base constructor and replaces the plain layout under the same name.
    HudSpendLifeTest() { popupLayouts["hud_holder"] = kEffectHudLayout; }
    void SetUp() override
    {
        using zj::misc::anim::test::Corners;
        using zj::misc::anim::test::Kp;
        // The clip is added before the layout that names it can be opened. The second and third
        // keypoints have odd values, so that a test can tell which of them the effect has changed.
        AddClip("hud_spend_fx", "<Clip x=\"0\" y=\"0\" w=\"40\" h=\"40\"><image id=\"path\" i_id=\"px\" vis=\"true\" "
            "p=\"0 0\" py=\"" + Corners(4, 4) + "\">" + Kp(0, 0, 0, 4, 4) + Kp(300, 5, 6, 4, 4) + Kp(600, 7, 8, 4, 4) +
            "</image></Clip>");
        HudWidgetTest::SetUp();
    }
    // A widget of the root at (300, 200), 40 x 20.
    zj::gui::CBaseWidget* Target()
    {
        target = zj::misc::CRefPtr<ui::CWidget>(new ui::CWidget(zj::res::MakeKey("hud_target"), 0, 0));
        root->AddChild(zj::gui::CWidgetPtr(target.get()));
        target->SetPositionXY(300, 200);
        target->SetSize(40, 20);
        return target.get();
    }
    // The list is empty when the effect or its path is missing, so a comparison fails cleanly
    // instead of reading through a null pointer.
    std::vector<std::pair<float, float>> PathPoints()
    {
        auto* effect = dynamic_cast<zj::gui::CClipWidget*>(Part(*hud, "spend_live_effect"));
        std::vector<std::pair<float, float>> points;
        const zj::misc::anim::CClipObject* path = effect ? effect->GetClip().FindObject(zj::res::MakeKey("path")) : nullptr;
        for (int i = 0; path && i < path->GetKeypointCount(); ++i)
            points.emplace_back(path->GetKeypoints()[i].x, path->GetKeypoints()[i].y);
        return points;
    }
    // Frames of 100 ms until the callback ran, at most 20; the time it took.
    int RunUntil(const int& calls)
    {
        int ms = 0;
        // The limit of 2000 ms ends the wait if the callback does not come. The test then fails on
        // its count.
        while (calls == 0 && ms < 2000) {
            RunFrame(100);
            ms += 100;
        }
        return ms;
    }
    zj::misc::CRefPtr<ui::CWidget> target;
};

TEST_F(HudSpendLifeTest, TheEffectFliesToTheTargetsCentreAndCallsBackOnce)
{
    CHudWidget& h = Load();
    RunFrame(16);
    zj::gui::CBaseWidget* effect = Part(h, "spend_live_effect");
    ASSERT_NE(effect, nullptr);
    const zj::misc::CVector2 from = effect->GetScreenPosition(true);
    int calls = 0;
    zj::gui::CBaseWidget* to = Target();
    const zj::misc::CVector2 at = to->GetScreenPosition(true);
    h.PlaySpendLiveEffect(to, [&calls] { ++calls; });
    // Only the middle keypoint is changed. It is the target's centre, measured from the effect:
    // half of 40 by 20 is added, so a distance of (200, 150) between the corners would give (220,
    // 160).
    EXPECT_EQ(PathPoints(), (std::vector<std::pair<float, float>>{
                                {0.f, 0.f}, {at.x + 20 - from.x, at.y + 10 - from.y}, {7.f, 8.f}}));
    EXPECT_EQ(calls, 0);
    const int ms = RunUntil(calls);
    EXPECT_EQ(calls, 1);
    // The callback waits for the whole clip of 600 ms. The 300 ms above it leave room for the
    // frames in which the end is noticed.
    EXPECT_GE(ms, 600);
    EXPECT_LE(ms, 900);
    for (int frame = 0; frame < 10; ++frame)
        RunFrame(100);
    EXPECT_EQ(calls, 1);
}

TEST_F(HudSpendLifeTest, ARemovedTargetCountsAsAPoint)
{
    CHudWidget& h = Load();
    RunFrame(16);
    const zj::misc::CVector2 from = Part(h, "spend_live_effect")->GetScreenPosition(true);
    zj::gui::CBaseWidget* to = Target();
    const zj::misc::CVector2 at = to->GetScreenPosition(true);
    // With bit 8 set the target counts as removed. Its size is then left out, and the path leads
    // to its position without the 20 and 10 of the centre.
    to->AddFlags(8);
    h.PlaySpendLiveEffect(to, [] {});
    ASSERT_EQ(PathPoints().size(), 3u);
    EXPECT_EQ(PathPoints()[1], std::make_pair(at.x - from.x, at.y - from.y));
}

// A hand-over aborts the action button's checks, never the effect's delay.
TEST_F(HudSpendLifeTest, AHandOverDuringTheEffectStillCallsBackOnce)
{
    CHudWidget& h = Load();
    int calls = 0;
    h.PlaySpendLiveEffect(Target(), [&calls] { ++calls; });
    RunFrame(100);
    // The HUD goes to a holder that is not the root while the effect is under way, and comes back
    // a frame later.
    MoveHudTo(*root, *holder);
    RunFrame(100);
    MoveHudTo(*holder, *root);
    // The time it returns is ignored, since what matters here is that the callback is neither lost
    // nor doubled by the two moves.
    RunUntil(calls);
    EXPECT_EQ(calls, 1);
}

const char* const kActionHudLayout =
    "<window id='hud_holder' width='400' height='300'>"
    "<hud_widget id='player_hud' width='400' height='300'>"
    "<clip_widget id='action' clip='hud_action_fx' autoplay='false' width='10' height='10'/></hud_widget></window>";

// The HUD with its purchase bonus button: a 1000 ms clip.
class HudActionTest : public HudWidgetTest {
protected:
    HudActionTest() { popupLayouts["hud_holder"] = kActionHudLayout; }
    void SetUp() override
    {
        using zj::misc::anim::test::Corners;
        using zj::misc::anim::test::Kp;
        // The length of 1000 ms matters to the test that ends the bonus, which runs one frame
        // longer than that.
        AddClip("hud_action_fx", "<Clip x=\"0\" y=\"0\" w=\"40\" h=\"40\"><image id=\"a\" i_id=\"px\" vis=\"true\" "
            "p=\"0 0\" py=\"" + Corners(4, 4) + "\">" + Kp(0, 0, 0, 4, 4) + Kp(1000, 5, 6, 4, 4) + "</image></Clip>");
        HudWidgetTest::SetUp();
    }
    static void SetBonus(bool running)
    {
        // The bonus is switched through a profile answer, with the discount and its time either
        // both set or both zero.
        GetInfoClient()->ProcessResponse(profile::CClientInfo::kProfileCommand, Value(),
            Value::FromJson(running ? R"({"cash": {"discount": 10, "discount_time": 2000000000}})"
                                    : R"({"cash": {"discount": 0, "discount_time": 0}})"));
    }
    // Bits 1 and 2 are hidden and disabled. The button counts as shown only when both are clear.
    bool ActionShown() { return (Part(*hud, "action")->GetFlags() & 3u) == 0; }
    // The times, in 100 ms frames up to ms, at which the action button was shown.
    std::vector<int> ShownAt(int fromMs, int toMs)
    {
        std::vector<int> shown;
        // The start only shifts the times that are reported. The number of frames follows from the
        // difference: 5600 to 9000 runs 34 of them.
        for (int at = fromMs + 100; at <= toMs; at += 100) {
            RunFrame(100);
            if (ActionShown() && (shown.empty() || shown.back() != at - 100))
                shown.push_back(at);
        }
        return shown;
    }
};

TEST_F(HudActionTest, TheBonusButtonShowsAfterTheFirstCheckAndHidesWhenTheBonusEnds)
{
    SetBonus(true);
    Load();
    ASSERT_NE(Part(*hud, "action"), nullptr);
    // The bonus already runs when the HUD is loaded, yet the button must wait for its first check.
    EXPECT_FALSE(ActionShown());
    const std::vector<int> shown = ShownAt(0, 4000);
    ASSERT_FALSE(shown.empty());
    EXPECT_GT(shown.front(), 3000) << "not before the first check";
    EXPECT_LE(shown.front(), 3300);
    SetBonus(false);
    // One frame of 1500 ms outlasts the clip, and the short frame after it leaves time for the end
    // to be reported.
    RunFrame(1500);
    RunFrame(100);
    EXPECT_FALSE(ActionShown());
    SetBonus(true);
    // By now 4000 + 1500 + 100 ms have passed. Another 3400 ms are longer than the wait before the
    // first check, so a repeated check would show up here.
    EXPECT_TRUE(ShownAt(5600, 9000).empty()) << "no later check";
}

TEST_F(HudActionTest, AHudInADialogNeverShowsTheButton)
{
    SetBonus(true);
    Load();
    const zj::misc::CRefPtr<CHudRecordingParent> dialog(new CHudRecordingParent());
    root->AddChild(zj::gui::CWidgetPtr(dialog.get()));
    // The dialog is itself a child of the root, so the HUD is still in the tree and gets its
    // frames, but it is one level too deep.
    MoveHudTo(*root, *dialog);
    // The button would come up after 3300 ms at the latest, so 5000 ms are enough to rule it out.
    EXPECT_TRUE(ShownAt(0, 5000).empty());
}

TEST_F(HudActionTest, AHandOverHidesTheButtonAndTheChecksStartAgainAfterIt)
{
    SetBonus(true);
    Load();
    ASSERT_FALSE(ShownAt(0, 3500).empty());
    MoveHudTo(*root, *holder);
    // No frame has run since the move, so it is the hand-over itself that hides the button.
    EXPECT_FALSE(ActionShown());
    RunFrame(100);
    MoveHudTo(*holder, *root);
    const std::vector<int> shown = ShownAt(0, 3500);
    ASSERT_FALSE(shown.empty());
    // The wait begins anew with the second hand-over. If the old timing went on, the button would
    // be back well before 3000 ms.
    EXPECT_GT(shown.front(), 3000);
}

} // namespace
} // namespace game
