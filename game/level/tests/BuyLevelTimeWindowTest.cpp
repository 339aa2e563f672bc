// The buy-level-time window over the real profile: its options and prices from the shop's
// offers, the countdown frame by frame, freezing under a window shown over it, purchases
// with and without enough crystals, the video offer, and each close calling one callback
// once.
#include "BriefingTestSupport.h"

#include "game/app/GameHooks.h"
#include "game/app/WindowsManager.h"
#include "game/map/VideoOfferWidget.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/Profile.h"
#include "game/profile/tests/SectionTestHost.h"
#include "game/ui/Button.h"
#include "game/ui/BuyLevelTimeWindow.h"
#include "game/ui/ProgressBar.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::IsHiddenWidget;
using test::Part;
using test::TextOf;
using Strings = std::vector<std::string>;
using BuyTimePtr = zj::misc::CRefPtr<CBuyLevelTimeWindow>;

// Sells extra level time through a window that a test opens, drives and closes one simulated frame
// at a time. SetUp loads the shop text, the recording hooks and 100 crystals, and Open shows the
// window modally on the root. The test then runs frames, presses buttons or reports video results,
// and reads the outcome from finished, bought, statistics, hookCalls and the queued commands. A
// test that needs another balance or video setting changes it before Open.
const char* const kBuyTimeLayout =
    "<window id='buy_time_dialog' width='200' height='150'>"
    "<time_progressbar id='progress' width='100' height='10'/>"
    "<label id='progress_label' text='' width='30' height='10'/>"
    "<button id='button_1_star' width='60' height='30'>"
    "<label id='time' text='' width='40' height='10'/><label id='cost' text='' width='40' height='10'/></button>"
    "<button id='button_2_star' width='60' height='30'>"
    "<label id='time' text='' width='40' height='10'/><label id='cost' text='' width='40' height='10'/></button>"
    "<button id='finish' width='20' height='20'/><button id='close_button' width='20' height='20'/>"
    "<video_offer_widget id='video_offer' width='40' height='20'/></window>";

// The star ties an offer to its button, and the id is what a purchase sends. With 100 crystals the
// offer at 30 can be paid and the one at 1500 cannot. A duration of 5 makes the countdown last
// five frames of 1000 ms.
const char* const kBuyTimeDictionaries = R"({"buy_time": [{"id": 7, "star": 1, "price": 30},
    {"id": 8, "star": 2, "price": 1500}], "constants": [{"key": "buy_level_time_duration", "value": 5}]})";

class BuyLevelTimeWindowTest : public test::CBriefingTest {
protected:
    BuyLevelTimeWindowTest() { popupLayouts["buy_time_dialog"] = kBuyTimeLayout; }
    void SetUp() override
    {
        CBriefingTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ReadShop(kBuyTimeDictionaries);
        RecordWindowEntries();
        Host().statistics = &statistics;
        SetCrystals(100);
    }
    // The window goes while its host still stands. The host holds a plain pointer to the
    // statistics member, so that is cleared before the base takes over.
    void TearDown() override
    {
        window.reset();
        Host().statistics = nullptr;
        CBriefingTest::TearDown();
    }
    // Reaches an absolute balance through the difference to the present one: from 100 to 20 it
    // spends 80. The ASSERT leaves only this helper, not the calling test.
    void SetCrystals(int32_t crystals)
    {
        profile::CClientInfo* info = GetInfoClient();
        ASSERT_NE(info, nullptr);
        const int32_t now = info->GetUserProfileInfo().diamonds;
        if (now > crystals)
            info->SpendCurrency(profile::CClientInfo::kDiamonds, now - crystals, false);
        else
            info->AddCurrency(profile::CClientInfo::kDiamonds, crystals - now, false);
    }
    int32_t Crystals() { return GetInfoClient()->GetUserProfileInfo().diamonds; }
    void SetShowOffers(bool on)
    {
        ASSERT_TRUE(GetInfoClient()->ReadConstants(Value::FromJson(
            std::string(R"({"constants": [{"key": "show_offers", "value": )") + (on ? "1" : "0") + "}]}")));
    }
    // Mission 3 with 50 s and 100 s, shown modally on the root.
    CBuyLevelTimeWindow& Open()
    {
        // The fixture's reference keeps the window alive after it closes, so a test can still ask
        // IsClosing or press a button a second time.
        window = BuyTimePtr(new CBuyLevelTimeWindow(3, 50, 100, [this] { ++finished; },
            [this](int seconds) { bought.push_back(seconds); }));
        root->ShowModal(zj::gui::CWindowPtr(window.get()));
        return *window;
    }
    float Bar() const { return window->GetCountdownBar()->GetValue(); }
    // Uses the button's own Press, which is how an option buys. The event that Press(w,
    // "button_1_star") sends leaves the window open, as OtherEventsStopAtTheWindow checks.
    void PressOption(const char* name)
    {
        auto* button = dynamic_cast<ui::CButton*>(Part(*window, name));
        ASSERT_NE(button, nullptr) << name;
        button->Press();
    }
    // Taking empties the queue, so a call before the tested action discards older commands and the
    // next call sees just the new ones.
    Strings Commands() { return test::TakeQueuedCommands(server, *Profile().GetProtocol()); }

    test::CTestStatistics statistics;
    BuyTimePtr window;
    int finished = 0;
    std::vector<int> bought;
};

TEST_F(BuyLevelTimeWindowTest, ConstructionShowsTheOptionsPricesAndTheCountdown)
{
    CBuyLevelTimeWindow& w = Open();
    zj::gui::CBaseWidget* one = Part(w, "button_1_star");
    zj::gui::CBaseWidget* two = Part(w, "button_2_star");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(TextOf(Part(*one, "time")), "00:50");
    EXPECT_EQ(TextOf(Part(*two, "time")), "01:40");
    EXPECT_EQ(TextOf(Part(*one, "cost")), "30");
    EXPECT_EQ(TextOf(Part(*two, "cost")), "1 500");
    zj::gui::CBaseWidget* close = Part(w, "close_button");
    EXPECT_EQ(close->GetFlags() & 3u, 3u) << "hidden and disabled";
    EXPECT_FLOAT_EQ(Bar(), 5.f);
    EXPECT_FLOAT_EQ(w.GetCountdownBar()->GetMaxValue(), 5.f);
    EXPECT_EQ(TextOf(Part(w, "progress_label")), "5");
}

// Five frames bring the bar from 5 to 0, but the callback comes in the sixth, so the zero is shown
// for a frame. The seventh checks that a closing window does not report again.
TEST_F(BuyLevelTimeWindowTest, TheCountdownRunsOutAndFinishesOnce)
{
    CBuyLevelTimeWindow& w = Open();
    std::vector<float> bars;
    std::vector<int> finishes;
    for (int frame = 1; frame <= 7; ++frame) {
        RunFrame(1000);
        bars.push_back(Bar());
        finishes.push_back(finished);
    }
    EXPECT_EQ(bars, (std::vector<float>{4, 3, 2, 1, 0, 0, 0}));
    EXPECT_EQ(finishes, (std::vector<int>{0, 0, 0, 0, 0, 1, 1}));
    EXPECT_TRUE(w.IsClosing());
    EXPECT_TRUE(bought.empty());
}

// Two frames take the bar from 5 to 3, where it stays for the three covered frames. The first
// frame after CloseModal gives 2, so the covered time is not caught up.
TEST_F(BuyLevelTimeWindowTest, AWindowShownOverItHoldsTheCountdownUntilItCloses)
{
    CBuyLevelTimeWindow& w = Open();
    RunFrame(1000);
    RunFrame(1000);
    const zj::misc::CRefPtr<test::CRecordingWindow> child(new test::CRecordingWindow("child", windowLog));
    w.ShowModal(zj::gui::CWindowPtr(child.get()));
    std::vector<float> bars;
    for (int frame = 3; frame <= 5; ++frame) {
        RunFrame(1000);
        bars.push_back(Bar());
    }
    w.CloseModal();
    std::vector<int> finishes;
    for (int frame = 6; frame <= 9; ++frame) {
        RunFrame(1000);
        bars.push_back(Bar());
        finishes.push_back(finished);
    }
    EXPECT_EQ(bars, (std::vector<float>{3, 3, 3, 2, 1, 0, 0}));
    EXPECT_EQ(finishes, (std::vector<int>{0, 0, 0, 1}));
}

// No frame runs here, so the label needs the explicit update call. 3.5 and 3.49 lie on either side
// of the rounding step; cutting off the fraction would show 3 for both.
TEST_F(BuyLevelTimeWindowTest, TheLabelRoundsTheBarToWholeSeconds)
{
    CBuyLevelTimeWindow& w = Open();
    const struct {
        float bar;
        const char* shown;
    } cases[] = {{3.5f, "4"}, {3.49f, "3"}, {0.f, "0"}};
    for (const auto& c : cases) {
        w.GetCountdownBar()->SetValue(c.bar);
        w.UpdateCountdownLabel();
        EXPECT_EQ(TextOf(Part(w, "progress_label")), c.shown) << c.bar;
    }
}

TEST_F(BuyLevelTimeWindowTest, BuyingOptionOneSpendsQueuesTheCommandAndHandsTheSecondsOnce)
{
    CBuyLevelTimeWindow& w = Open();
    Commands();
    PressOption("button_1_star");
    EXPECT_EQ(Commands(), Strings{R"(123 {"id":7})"});
    EXPECT_EQ(Crystals(), 70);
    EXPECT_TRUE(w.IsClosing());
    EXPECT_EQ(bought, std::vector<int>{50});
    // The window is closing by now. A second press, the back key and eight frames, more than the
    // whole countdown, must bring neither another sale nor a finish.
    PressOption("button_1_star");
    w.OnBackKey();
    for (int frame = 0; frame < 8; ++frame)
        RunFrame(1000);
    EXPECT_EQ(bought, std::vector<int>{50});
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(statistics.calls, Strings{"stage_time 3 1 30 0"}) << "bought crystals counted as bought";
}

TEST_F(BuyLevelTimeWindowTest, ShortOfCrystalsTheShortagePopupOpensOverItAndItsCloseRestartsTheCountdown)
{
    SetCrystals(20);
    CBuyLevelTimeWindow& w = Open();
    RunFrame(1000);
    Commands();
    PressOption("button_1_star");
    // The popup is asked for the missing part alone: the price 30 less the 20 in hand is 10.
    EXPECT_EQ(hookCalls, Strings{"makeNoDiamondsPopup(10)"});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(w.GetModalWindow().get(), made[0]);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Crystals(), 20);
    EXPECT_FALSE(w.IsClosing());
    RunFrame(1000);
    RunFrame(1000);
    EXPECT_FLOAT_EQ(Bar(), 4.f) << "frozen";
    w.CloseModal();
    RunFrame(1000);
    EXPECT_FLOAT_EQ(Bar(), 3.f);
    EXPECT_TRUE(bought.empty());
}

// With no popup to cover the window the bar still stops, so the failed purchase itself sets the
// hold. Eight frames would outlast the 4 seconds left, and the finish button remains as a way out.
TEST_F(BuyLevelTimeWindowTest, ShortOfCrystalsWithoutAPopupTheBarStaysFrozenAndFinishStillCloses)
{
    SetCrystals(20);
    GetGameHooks().makeNoDiamondsPopup = nullptr;
    CBuyLevelTimeWindow& w = Open();
    RunFrame(1000);
    PressOption("button_2_star");
    for (int frame = 0; frame < 8; ++frame)
        RunFrame(1000);
    EXPECT_FLOAT_EQ(Bar(), 4.f);
    EXPECT_EQ(finished, 0);
    Press(w, "finish");
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(w.IsClosing());
    Press(w, "finish");
    EXPECT_EQ(finished, 1);
}

// Result 0 means watched to the end; 1 leaves the window open and adds no statistics entry. The
// reward is option one's 50 seconds, counted as a video and not as a sale, and a repeated 0
// changes nothing.
TEST_F(BuyLevelTimeWindowTest, AWatchedVideoCountsAndHandsOptionOnesSeconds)
{
    SetShowOffers(true);
    CBuyLevelTimeWindow& w = Open();
    std::vector<CVideoOfferWidget*> offers = FindVideoOfferWidgets("/video_offer", &w);
    ASSERT_EQ(offers.size(), 1u);
    offers[0]->OnVideoResult(1);
    EXPECT_TRUE(bought.empty()) << "not watched to the end";
    offers[0]->OnVideoResult(0);
    EXPECT_EQ(statistics.calls, Strings{"video_stage_time"});
    EXPECT_TRUE(w.IsClosing());
    EXPECT_EQ(bought, std::vector<int>{50});
    offers[0]->OnVideoResult(0);
    EXPECT_EQ(bought, std::vector<int>{50});
    EXPECT_EQ(statistics.calls, Strings{"video_stage_time"});
}

TEST_F(BuyLevelTimeWindowTest, WithoutVideoOffersTheOfferIsRemoved)
{
    SetShowOffers(false);
    CBuyLevelTimeWindow& w = Open();
    zj::gui::CBaseWidget* offer = Part(w, "video_offer");
    ASSERT_NE(offer, nullptr);
    // Flag 8 marks the widget for removal: it is still found in the tree now and is gone after the
    // next frame, so offer must not be used past RunFrame.
    EXPECT_EQ(offer->GetFlags() & 8u, 8u);
    RunFrame(16);
    EXPECT_EQ(Part(w, "video_offer"), nullptr);
}

TEST_F(BuyLevelTimeWindowTest, TheBackKeyFinishesOnceAndIsHandled)
{
    CBuyLevelTimeWindow& w = Open();
    EXPECT_TRUE(w.OnBackKey());
    Press(w, "finish");
    Press(w, "close_button");
    for (int frame = 0; frame < 8; ++frame)
        RunFrame(1000);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(bought.empty());
}

// The event's name and its sender both have to match: finish is ignored when the event is
// "released", and a press from an option button or an unknown name does not close the window.
TEST_F(BuyLevelTimeWindowTest, OtherEventsStopAtTheWindow)
{
    CBuyLevelTimeWindow& w = Open();
    Press(w, "button_1_star");
    Press(w, "elsewhere");
    w.OnEvent("released", Part(w, "finish"));
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(w.IsClosing());
}

// The owner drops its reference from inside the callback; nothing of the window is read
// after it goes.
TEST_F(BuyLevelTimeWindowTest, ACallbackThatDropsTheOwnersReferenceRunsOnce)
{
    int calls = 0;
    // Both callbacks raise the same counter, so one call of each would show as 2. Open's callbacks
    // do not drop the reference, hence the window is built by hand.
    window = BuyTimePtr(new CBuyLevelTimeWindow(3, 50, 100, [this, &calls] {
        ++calls;
        window.reset();
    }, [this, &calls](int) {
        ++calls;
        window.reset();
    }));
    root->ShowModal(zj::gui::CWindowPtr(window.get()));
    PressOption("button_1_star");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(window, nullptr);
    for (int frame = 0; frame < 8; ++frame)
        RunFrame(1000);
    EXPECT_EQ(calls, 1);
}

TEST_F(BuyLevelTimeWindowTest, AWindowQueuedWhileShownOpensOverItAndHoldsTheCountdown)
{
    CBuyLevelTimeWindow& w = Open();
    RunFrame(1000);
    const zj::misc::CRefPtr<test::CRecordingWindow> queued(new test::CRecordingWindow("queued", windowLog));
    app->GetWindowsManager()->EnqueueWindow(queued.get());
    RunFrame(1000);
    // The queued window lands on the topmost window and not on the root, and being covered is what
    // stops the countdown.
    ASSERT_EQ(w.GetModalWindow(), queued);
    EXPECT_EQ(root->GetModalWindow(), window);
    const float frozen = Bar();
    RunFrame(1000);
    RunFrame(1000);
    EXPECT_FLOAT_EQ(Bar(), frozen);
    queued->Close(false);
    int frames = 0;
    // The limit of 20 ends the loop if the finish does not come. Going on from 3 takes the frames
    // for 2, 1 and 0 and one more, four in all; a countdown that had run while covered would end
    // sooner.
    while (finished == 0 && frames < 20) {
        RunFrame(1000);
        ++frames;
    }
    EXPECT_EQ(finished, 1);
    EXPECT_GT(frames, 3) << "ran on from the frozen value";
    for (int frame = 0; frame < 4; ++frame)
        RunFrame(1000);
    EXPECT_EQ(finished, 1);
}

} // namespace
} // namespace game
