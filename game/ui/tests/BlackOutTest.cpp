// The blackout's fades on stepped time, and its darkness as the host's renderer draws it.
#include "UiTestSupport.h"

#include "engine/core/tests/SteppedTime.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/BlackOut.h"
#include "game/ui/Image.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace game::ui {
namespace {

using zj::res::MakeKey;
using Widget = zj::gui::CBaseWidget;

// Used as a mask on GetFlags, so other widget flags cannot disturb the comparisons.
constexpr uint32_t kHiddenAndDisabled = Widget::kHidden | Widget::kDisabled;

class BlackOutTest : public testing::Test {
protected:
    BlackOutTest()
    {
        parent->AddChild(sibling);
        parent->AddChild(blackout);
    }
    // Time moves first and the update then reads it. Advance(0) is an update with no time passed,
    // which the tests without a duration rely on.
    void Advance(uint32_t ms)
    {
        time.Step(ms);
        blackout->Update();
    }
    uint32_t Flags() const { return blackout->GetFlags() & kHiddenAndDisabled; }

    // Declared before the widgets, so it is built first and destroyed last, and stepped time is in
    // place for as long as they live.
    zj::test::CScopedTimeManager time;
    zj::misc::CRefPtr<zj::gui::CWidget> parent{new zj::gui::CWidget(MakeKey("window"), 0, 0)};
    zj::misc::CRefPtr<zj::gui::CWidget> sibling{new zj::gui::CWidget(MakeKey("front"), 5, 0)};
    zj::misc::CRefPtr<CBlackOut> blackout{new CBlackOut(MakeKey("blackout_widget"), 0)};
};

TEST_F(BlackOutTest, FadesInThenOut)
{
    EXPECT_EQ(Flags(), kHiddenAndDisabled);
    blackout->FadeTo(true, 300);
    EXPECT_EQ(Flags(), 0u);
    // Starting the fade moves the blackout from layer 0 to -1. Lower layers are nearer the front,
    // so it passes the sibling on layer 5.
    EXPECT_EQ(blackout->GetLayer(), -1);
    Advance(150);
    // The alpha rises in a straight line to 200: 200 * 150 / 300 = 100.
    EXPECT_EQ(blackout->GetAlpha(), 100);
    Advance(150);
    EXPECT_EQ(blackout->GetAlpha(), 200);
    // While fading neither flag is set; when fully shown the blackout is disabled but no longer
    // hidden.
    EXPECT_EQ(Flags(), Widget::kDisabled);
    // Shown: asking to show again changes nothing.
    blackout->FadeTo(true, 300);
    EXPECT_EQ(Flags(), Widget::kDisabled);

    blackout->FadeTo(false, 300);
    EXPECT_EQ(Flags(), 0u);
    Advance(75);
    // Falling from 200: 200 - 200 * 75 / 300 = 150.
    EXPECT_EQ(blackout->GetAlpha(), 150);
    // A show during the fade-out is ignored.
    blackout->FadeTo(true, 300);
    Advance(75);
    // 150 of 300 ms have passed, so the alpha is 100 and still falling. Had the show been
    // accepted, the value would have gone up or started over.
    EXPECT_EQ(blackout->GetAlpha(), 100);
    Advance(150);
    EXPECT_EQ(blackout->GetAlpha(), 0);
    EXPECT_EQ(Flags(), kHiddenAndDisabled);
    // Hidden: hiding changes nothing, the first show fades in.
    blackout->FadeTo(false, 300);
    EXPECT_EQ(Flags(), kHiddenAndDisabled);
    blackout->FadeTo(true, 300);
    Advance(30);
    // 200 * 30 / 300 = 20, so the new fade starts from 0 with nothing left over from the earlier
    // ones.
    EXPECT_EQ(blackout->GetAlpha(), 20);
}

TEST_F(BlackOutTest, NoDurationEndsAtTheNextUpdate)
{
    // Zero and negative durations must not reach a division. FadeTo only starts the fade, and the
    // next update completes it even when no time has passed. Each pass ends hidden, ready for the
    // next one.
    for (int duration : {0, -5}) {
        blackout->FadeTo(true, duration);
        EXPECT_EQ(Flags(), 0u) << duration;
        Advance(0);
        EXPECT_EQ(blackout->GetAlpha(), 200) << duration;
        blackout->FadeTo(false, duration);
        Advance(0);
        EXPECT_EQ(blackout->GetAlpha(), 0) << duration;
        EXPECT_EQ(Flags(), kHiddenAndDisabled) << duration;
    }
}

TEST_F(BlackOutTest, AVeryLongFadeDoesNotWrapAround)
{
    // Adding this duration to a start time can exceed a signed 32-bit value. A wrapped end time
    // would lie in the past and the alpha would jump to 200; after 1000 ms the right value is a
    // tiny fraction that rounds down to 0.
    blackout->FadeTo(true, INT32_MAX);
    Advance(1000);
    EXPECT_EQ(blackout->GetAlpha(), 0);
    EXPECT_EQ(Flags(), 0u);
}

TEST_F(BlackOutTest, WithoutAParentNothingHappens)
{
    zj::misc::CRefPtr<CBlackOut> alone(new CBlackOut(MakeKey("blackout_widget"), 3));
    // With a parent, a duration of 0 would be complete at the next update. Here flags, layer and
    // alpha must all keep their starting values.
    alone->FadeTo(true, 0);
    time.Step(10);
    alone->Update();
    EXPECT_EQ(alone->GetFlags() & kHiddenAndDisabled, kHiddenAndDisabled);
    EXPECT_EQ(alone->GetLayer(), 3);
    EXPECT_EQ(alone->GetAlpha(), 0);
}

TEST_F(BlackOutTest, ComesInFrontOfEverySibling)
{
    blackout->FadeTo(true, 300);
    // The blackout was added after the sibling, so only its new layer can bring it to the front of
    // the list.
    parent->UpdateTree();
    // The engine keeps children front to back.
    ASSERT_EQ(parent->GetChildIterator().size(), 2u);
    EXPECT_EQ(parent->GetChildIterator().front().get(), blackout.get());
}

TEST_F(BlackOutTest, TakesItsParentsSize)
{
    // The new size must reach the blackout straight away, as no update runs before it is read.
    parent->SetSize(300, 200);
    EXPECT_EQ(blackout->GetSize().x, 300);
    EXPECT_EQ(blackout->GetSize().y, 200);
}

// On the host: a white root window of the screen's size holds a window at (100, 50), which
// holds the blackout with a red child of its own.
class BlackOutDrawTest : public test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        AddImage("white", 8, 8, [](int, int) { return 0xFFFFFFFFu; });
        AddImage("red", 8, 8, [](int, int) { return 0xFFFF0000u; });
        Start(200, 150);
        white = new CImage(MakeKey("white"), MakeKey("white"), 0, 0);
        white->SetSize(200, 150);
        zj::misc::CRefPtr<zj::gui::CWindow> window(new zj::gui::CWindow);
        // The window is small and away from the corner, so a blackout that kept to its parent's
        // place or size would leave white pixels.
        window->SetPositionXY(100, 50);
        window->SetSize(60, 40);
        window->AddChild(blackout);
        // If the blackout drew its children, this picture would show up as red pixels in the frame
        // check.
        zj::misc::CRefPtr<CImage> red(new CImage(MakeKey("red"), MakeKey("red"), 0, 0));
        red->SetSize(20, 20);
        blackout->AddChild(red);
        root->ShowModal(window);
    }
    // The pictures go before the host that made them.
    void TearDown() override
    {
        white.reset();
        blackout.reset();
        CUiTest::TearDown();
    }

    // Every pixel of the frame reads grey within 1.
    static void ExpectEverywhere(const test::CFrame& frame, uint32_t grey)
    {
        // Only the first three bad pixels are reported, since a frame that is wrong throughout has
        // 30000 of them.
        int failures = 0;
        for (int y = 0; y < 150; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (!test::Near(frame.At(x, y), grey, 1) && failures++ < 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << frame.At(x, y);
            }
        }
    }

    zj::misc::CRefPtr<CImage> white;
    zj::misc::CRefPtr<CBlackOut> blackout{new CBlackOut(MakeKey("blackout_widget"), 0)};
};

TEST_F(BlackOutDrawTest, DarkensTheWholeScreenAndDrawsNoChild)
{
    // Without the blackout the screen is white.
    ExpectEverywhere(Draw(white), 0xFFFFFFu);
    // No duration, so the single update below takes the alpha straight to 200 without stepping
    // time.
    blackout->FadeTo(true, 0);
    blackout->Update();
    ASSERT_EQ(blackout->GetAlpha(), 200);
    // Black at alpha 200 leaves 255 - 200 = 55 of the white, which is 0x37 in each channel.
    ExpectEverywhere(Draw(white), 0x373737u);
}

TEST_F(BlackOutDrawTest, HalfWayIsLighter)
{
    blackout->FadeTo(true, 200);
    time.Step(100);
    blackout->Update();
    ASSERT_EQ(blackout->GetAlpha(), 100);
    // Half of 200 is alpha 100, which leaves 255 - 100 = 155, or 0x9B.
    ExpectEverywhere(Draw(white), 0x9B9B9Bu);
}

} // namespace
} // namespace game::ui
