// The progress bar's revealed part as the host draws it, the time bar's countdown over
// stepped game time, and the finders that keep bars.
#include "UiTestSupport.h"

#include "engine/core/SettingsGroup.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/Label.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/WidgetPath.h"

#include <memory>
#include <string>
#include <vector>

namespace game::ui {
namespace {

using zj::res::MakeKey;

using namespace game::ui::test::rgb;

// The bar is drawn at (20, 30), 100 x 40.
constexpr int kBarX = 20;
constexpr int kBarY = 30;
constexpr int kBarWidth = 100;
constexpr int kBarHeight = 40;

// "halves": left half red, right half blue.
uint32_t HalvesColour(int x, int)
{
    return x < kBarWidth / 2 ? kRed : kBlue;
}

class ProgressBarDrawTest : public test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        AddImage("halves", kBarWidth, kBarHeight, [](int x, int y) { return 0xFF000000u | HalvesColour(x, y); });
        AddImage("green", kBarWidth, kBarHeight, [](int, int) { return 0xFF00FF00u; });
        Start();
    }

    static zj::misc::CRefPtr<CProgressBar> Loaded(const std::string& attributes)
    {
        zj::misc::CRefPtr<CProgressBar> bar(new CProgressBar);
        const zj::gui::test::CLayout layout("<progressbar image='halves' width='100' height='40' " + attributes + "/>");
        bar->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        bar->SetPositionXY(kBarX, kBarY);
        return bar;
    }

    // Inside the rectangle (relative to the bar) colourAt, outside it (and in a margin of
    // 2 around the bar) nothing; 2 levels per channel.
    static void ExpectRevealed(const test::CFrame& frame, int x0, int y0, int x1, int y1,
        uint32_t (*colourAt)(int, int))
    {
        int failures = 0;
        for (int y = -2; y < kBarHeight + 2; ++y) {
            for (int x = -2; x < kBarWidth + 2; ++x) {
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                const uint32_t expected = inside ? colourAt(x, y) : 0u;
                const uint32_t pixel = frame.At(kBarX + x, kBarY + y);
                if (!test::Near(pixel, expected, 2) && failures++ < 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << pixel << " not " << expected;
            }
        }
    }
};

TEST_F(ProgressBarDrawTest, TheFractionRevealsItsPartOfThePictureAtFullSize)
{
    const struct {
        const char* attributes;
        int x0, y0, x1, y1; // the revealed rectangle, right and bottom exclusive
    } cases[] = {
        {"direction='up' value='0.25' max='1'", 0, 30, 100, 40},
        {"direction='down' value='0.25' max='1'", 0, 0, 100, 10},
        // The picture is cut, not squeezed: the right quarter is blue only.
        {"direction='left' value='0.25' max='1'", 75, 0, 100, 40},
        {"direction='right' value='0.25' max='1'", 0, 0, 25, 40},
        {"value='0.25' max='1'", 0, 0, 25, 40},
        {"direction='up' value='5' max='20'", 0, 30, 100, 40},
        // Nothing at a maximum of 0, whatever the value, and nothing for a negative value.
        {"direction='up' value='5' max='0'", 0, 0, 0, 0},
        {"value='0' max='0'", 0, 0, 0, 0},
        {"direction='left' value='-0.5' max='1'", 0, 0, 0, 0},
        {"value='0' max='1'", 0, 0, 0, 0},
        // Above the maximum: the whole picture, not more of it.
        {"direction='left' value='3' max='1'", 0, 0, 100, 40},
        {"direction='up' value='2' max='1'", 0, 0, 100, 40},
        // Directions are compared exactly; others keep the default.
        {"direction='sideways' value='0.25' max='1'", 0, 0, 25, 40},
        {"direction='Up' value='0.25' max='1'", 0, 0, 25, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const test::CFrame frame = Draw(zj::gui::CWidgetPtr(Loaded(c.attributes).get()));
        ExpectRevealed(frame, c.x0, c.y0, c.x1, c.y1, HalvesColour);
    }
}

TEST_F(ProgressBarDrawTest, SettersRecomputeTheFraction)
{
    zj::misc::CRefPtr<CProgressBar> bar = Loaded("direction='down'");
    EXPECT_EQ(bar->GetDirection(), CProgressBar::kDown);
    EXPECT_EQ(bar->GetFraction(), 0.0f);
    bar->SetMaxValue(8);
    EXPECT_EQ(bar->GetFraction(), 0.0f);
    bar->SetValue(2);
    EXPECT_EQ(bar->GetFraction(), 0.25f);
    ExpectRevealed(Draw(zj::gui::CWidgetPtr(bar.get())), 0, 0, 100, 10, HalvesColour);
    bar->SetMaxValue(4);
    EXPECT_EQ(bar->GetFraction(), 0.5f);
    ExpectRevealed(Draw(zj::gui::CWidgetPtr(bar.get())), 0, 0, 100, 20, HalvesColour);
    bar->SetMaxValue(0);
    EXPECT_EQ(bar->GetFraction(), 0.0f);
    EXPECT_EQ(bar->GetValue(), 2.0f);
}

// The children are drawn as the game image draws them, inside the same part.
TEST_F(ProgressBarDrawTest, ChildrenAreCutWithThePicture)
{
    zj::misc::CRefPtr<CProgressBar> bar = Loaded("direction='left' value='1' max='2'");
    zj::misc::CRefPtr<CImage> child(new CImage(MakeKey("green"), MakeKey("cover"), 1, 0));
    child->SetSize(kBarWidth, kBarHeight);
    bar->AddChild(child);
    ExpectRevealed(Draw(zj::gui::CWidgetPtr(bar.get())), 50, 0, 100, 40, [](int, int) { return kGreen; });
    // With nothing revealed the children are not drawn either.
    bar->SetValue(0);
    ExpectRevealed(Draw(zj::gui::CWidgetPtr(bar.get())), 0, 0, 0, 0, HalvesColour);
}

TEST_F(ProgressBarDrawTest, ACopyKeepsTheBarsState)
{
    zj::misc::CRefPtr<CProgressBar> bar = Loaded("direction='up' value='1' max='4'");
    const zj::misc::CRefPtr<zj::gui::CBaseWidget> copy(bar->Clone());
    auto* copied = dynamic_cast<CProgressBar*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetFraction(), 0.25f);
    EXPECT_EQ(copied->GetDirection(), CProgressBar::kUp);
    const zj::misc::CRefPtr<zj::gui::CBaseWidget> timeCopy(zj::misc::CRefPtr<CTimeProgressBar>(new CTimeProgressBar)->Clone());
    EXPECT_NE(dynamic_cast<CTimeProgressBar*>(timeCopy.get()), nullptr);
}

// The time bar as a child of the root window, updated by the host's frames of 100 ms.
class TimeProgressBarTest : public test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        Start();
        bar = zj::misc::CRefPtr<CTimeProgressBar>(new CTimeProgressBar);
        root->AddChild(bar);
    }

    // The number of frames (1-based) at which each callback ran.
    CTimeProgressBar::CCallback Recorder()
    {
        return [this] { calls.push_back(frames); };
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            ++frames;
            Frame(100);
        }
    }

    zj::misc::CRefPtr<CTimeProgressBar> bar;
    std::vector<int> calls;
    int frames = 0;
};

TEST_F(TimeProgressBarTest, CountsDownInGameTimeAndCallsBackOnceAtTheTarget)
{
    bar->SetMaxValue(10);
    bar->SetValue(10);
    bar->Start(0, Recorder());
    EXPECT_TRUE(bar->IsRunning());
    Frames(50);
    // One unit per second of game time.
    EXPECT_NEAR(bar->GetValue(), 5.0f, 1e-3f);
    EXPECT_NEAR(bar->GetFraction(), 0.5f, 1e-4f);
    EXPECT_TRUE(calls.empty());
    Frames(70);
    ASSERT_EQ(calls.size(), 1u);
    // About ten seconds: the hundredth step reaches the target, give or take float error
    // and the update that sees it reached.
    EXPECT_GE(calls[0], 100);
    EXPECT_LE(calls[0], 102);
    EXPECT_EQ(bar->GetValue(), 0.0f);
    EXPECT_FALSE(bar->IsRunning());
}

TEST_F(TimeProgressBarTest, ATargetAboveTheValueIsTakenAtTheNextUpdate)
{
    bar->SetMaxValue(10);
    bar->SetValue(3);
    bar->Start(7, Recorder());
    Frames(1);
    EXPECT_EQ(bar->GetValue(), 7.0f);
    EXPECT_EQ(calls, std::vector<int>{1});
    Frames(10);
    EXPECT_EQ(bar->GetValue(), 7.0f);
    EXPECT_EQ(calls, std::vector<int>{1});
}

TEST_F(TimeProgressBarTest, StartingAtTheCurrentValueStopsAtTheNextUpdate)
{
    bar->SetMaxValue(10);
    bar->SetValue(5);
    bar->Start(5, Recorder());
    Frames(1);
    EXPECT_FALSE(bar->IsRunning());
    EXPECT_EQ(bar->GetValue(), 5.0f);
    EXPECT_EQ(calls, std::vector<int>{1});
    Frames(5);
    EXPECT_EQ(bar->GetValue(), 5.0f);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TimeProgressBarTest, AnEmptyCallbackClearsTheOldOne)
{
    bar->SetValue(1);
    bar->Start(0, Recorder());
    bar->Start(0, nullptr);
    Frames(12);
    EXPECT_EQ(bar->GetValue(), 0.0f);
    EXPECT_FALSE(bar->IsRunning());
    EXPECT_TRUE(calls.empty());
    // Without Start nothing moves.
    bar->SetValue(4);
    Frames(5);
    EXPECT_EQ(bar->GetValue(), 4.0f);
}

// A callback that chains the next countdown replaces itself while it runs; its own
// captures are used after that (ASan sees a callback run from the replaced function).
TEST_F(TimeProgressBarTest, ACallbackMayStartTheBarAgainWithANewCallback)
{
    std::vector<std::string> log;
    bar->SetMaxValue(2);
    bar->SetValue(1);
    CTimeProgressBar* raw = bar.get();
    const std::string first(64, 'a');
    bar->Start(0.5f, [raw, first, &log] {
        raw->Start(0, [&log] { log.push_back("second"); });
        log.push_back(first);
    });
    Frames(6);
    EXPECT_EQ(log, std::vector<std::string>{first});
    EXPECT_TRUE(bar->IsRunning());
    // Half a unit more, and the update that sees it reached.
    Frames(8);
    EXPECT_EQ(log, (std::vector<std::string>{first, "second"}));
    EXPECT_EQ(bar->GetValue(), 0.0f);
    Frames(3);
    EXPECT_EQ(log.size(), 2u);
}

// The last reference goes inside the callback; the callback's captures are used after.
TEST(TimeProgressBarAloneTest, ACallbackMayDestroyTheBar)
{
    zj::test::CScopedTimeManager time;
    zj::misc::CRefPtr<CTimeProgressBar> bar(new CTimeProgressBar);
    CTimeProgressBar* raw = bar.get();
    std::vector<std::string> log;
    const std::string tag(64, 'b');
    bar->Start(0, [&bar, tag, &log] {
        bar.reset();
        log.push_back(tag);
    });
    time.Step(100);
    raw->Update();
    EXPECT_EQ(bar, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{tag});
}

TEST(ProgressBarFinderTest, ProgressBarsAndTimeBarsAreFoundAsBarsAndAsImages)
{
    zj::gui::test::CTestWidgetPtr root = zj::gui::test::Make("root", 1);
    const zj::misc::CRefPtr<CImage> image(new CImage(MakeKey("x"), MakeKey("bar"), 0, 0));
    const zj::misc::CRefPtr<CProgressBar> plain(new CProgressBar);
    plain->SetName(MakeKey("bar"));
    const zj::misc::CRefPtr<CTimeProgressBar> timed(new CTimeProgressBar);
    timed->SetName(MakeKey("bar"));
    const zj::gui::CWidgetPtr label(new CLabel(nullptr, u"", MakeKey("bar"), 0, 0));
    // Added in drawing order: one layer, so the order of adding.
    for (const zj::gui::CWidgetPtr& widget :
        {zj::gui::CWidgetPtr(image.get()), zj::gui::CWidgetPtr(plain.get()), zj::gui::CWidgetPtr(timed.get()), label})
        root->AddChild(widget);
    const std::vector<CProgressBar*> bars = FindProgressBars("bar", root.get());
    EXPECT_EQ(bars, (std::vector<CProgressBar*>{plain.get(), timed.get()}));
    const std::vector<CImage*> images = FindImages("bar", root.get());
    EXPECT_EQ(images, (std::vector<CImage*>{image.get(), plain.get(), timed.get()}));
    EXPECT_TRUE(FindProgressBars("none", root.get()).empty());
}

} // namespace
} // namespace game::ui
