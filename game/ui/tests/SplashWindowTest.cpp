/*
 * Runs the splash window through its timeline of logos and checks what it shows and when it asks
 * for the next scene. A test writes the configuration file, opens the splash as a modal window
 * over the root, advances time with Frame and reads the splash's clock, state, logo index and logo
 * alpha. The configuration has to be written before the splash is opened. A scene switch is
 * recognised by a line in the app's debug output, so tests count those lines. The flag that marks
 * the splash as shown is global, so the fixture saves it and puts it back.
 */
#include "UiTestSupport.h"

#include "engine/gui/WidgetManager.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/SceneManager.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/ui/Image.h"
#include "game/ui/SceneWindows.h"
#include "game/ui/SplashWindow.h"

#include <algorithm>
#include <string>

namespace game::ui::test {
namespace {

using SplashPtr = zj::misc::CRefPtr<CSplashWindow>;

// Written without alpha, as it is compared with pixels of a rendered frame; the ground picture
// itself is opaque.
constexpr uint32_t kGround = 0x00FF00;
using namespace game::ui::test::rgb;
// Each logo lasts 500 + 1000 + 500 = 2000 ms, the length the timeline tests count on.
const char* const kTwoLogos =
    R"({"config": {"fade_in": 500, "show": 1000, "fade_out": 500}, "list": ["logo_red", "logo_blue"]})";
// Lines are compared whole, so a change to the wording of the trace makes the switch count drop to
// 0.
const char* const kSplashSwitchLine = "CSceneManager::SwitchToScene SceneType 2";

// Builds the same two-logo configuration with other times, in milliseconds.
std::string Times(int fadeIn, int show, int fadeOut)
{
    return R"({"config": {"fade_in": )" + std::to_string(fadeIn) + R"(, "show": )" + std::to_string(show) +
        R"(, "fade_out": )" + std::to_string(fadeOut) + R"(}, "list": ["logo_red", "logo_blue"]})";
}

// A 200 x 150 splash layout over a green ground; the logos are a red 40 x 20 and a blue
// 30 x 30 picture.
class SplashWindowTest : public CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        // Destroying a splash sets this global flag, so its value is kept before a test can create
        // one.
        m_splashShown = g_splash_shown_flag;
        AddImage("ground", 8, 8, [](int, int) { return 0xFF00FF00u; });
        AddImage("logo_red", 40, 20, [](int, int) { return 0xFFFF0000u; });
        AddImage("logo_blue", 30, 30, [](int, int) { return 0xFF0000FFu; });
        // The layout makes the logo 1 x 1, so a later size of 40 x 20 can only have come from the
        // picture. The withLogo field is read here and must be set before SetUp runs.
        AddGuiAsset("splash_kit", "<GUI><window id='splash_window' width='200' height='150'>"
                                  "<image id='ground' image='ground' width='200' height='150'/>" +
                std::string(withLogo ? "<image id='logo' width='1' height='1'/>" : "") + "</window></GUI>");
        WriteProjectFile("splash.config", kTwoLogos);
        Start(200, 150);
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(zj::res::MakeKey("splash_kit")), zj::core::kResultOk);
    }
    // The modal window and the test's own pointer are both released, so the splash is gone before
    // the base class takes the app down. The flag is restored last, because destroying the splash
    // sets it.
    void TearDown() override
    {
        if (root)
            root->CloseModal();
        splash.reset();
        CUiTest::TearDown();
        g_splash_shown_flag = m_splashShown;
    }

    // A new splash over the root, its configuration read now.
    void Open()
    {
        // The test keeps its own reference, so a splash closed by the root can still be read until
        // the pointer is reset.
        splash = new CSplashWindow();
        root->ShowModal(zj::gui::CWindowPtr(splash.get()));
    }
    int Alpha() const { return splash->GetLogo()->GetColor().a; }
    size_t Switches() const { return static_cast<size_t>(std::count(app->debugLines.begin(), app->debugLines.end(), kSplashSwitchLine)); }
    bool HasLine(const std::string& line) const
    {
        return std::find(app->debugLines.begin(), app->debugLines.end(), line) != app->debugLines.end();
    }

    bool withLogo = true;
    CWidgetRegistryGuard registry;
    SplashPtr splash;

private:
    bool m_splashShown = false;
};

// With a step of 50 the clock is 50 times the frames since the logo started. The alpha is cut to a
// whole number: 300 / 500 * 255 = 153 on the way in, and at 1550, 50 ms into the fade out, 0.9 *
// 255 = 229.5 becomes 229.
TEST_F(SplashWindowTest, TwoLogosRunTheirTimelineOnTheCappedClock)
{
    Open();
    Frame(100); // the first logo starts: every later frame of 100 ms counts 50
    ASSERT_EQ(splash->GetState(), CSplashWindow::kFadingIn);
    // State 1 is fading in, 3 holding and 2 fading out. A phase includes its end: 500 is still
    // fading in, 1500 still holding and 2000 still fading out, and the next 50 ms bring the
    // change. The index is that of the next logo, so it is 1 while the first is shown.
    const struct {
        int frame; // frames of 100 ms after the first logo started
        int clock;
        int index;
        int state;
        int alpha;
    } moments[] = {
        {6, 300, 1, 1, 153},
        {10, 500, 1, 1, 255},
        {11, 550, 1, 3, 255},
        {30, 1500, 1, 3, 255},
        {31, 1550, 1, 2, 229},
        {34, 1700, 1, 2, 153},
        {40, 2000, 1, 2, 0},
        // At 2,050 the first logo is done and the second starts in the same frame.
        {41, 0, 2, 1, 0},
        {47, 300, 2, 1, 153},
        {81, 2000, 2, 2, 0},
    };
    int frame = 0;
    for (const auto& m : moments) {
        SCOPED_TRACE(m.frame);
        while (frame < m.frame) {
            Frame(100);
            ++frame;
        }
        EXPECT_EQ(splash->GetSplashClock(), m.clock);
        EXPECT_EQ(splash->GetNextIndex(), m.index);
        EXPECT_EQ(splash->GetState(), m.state);
        EXPECT_EQ(Alpha(), m.alpha);
    }
    EXPECT_EQ(Switches(), 0u);
    // The colour at the end of the last fade is kept to show that the finished splash no longer
    // touches its logo.
    const zj::graphics::CColor before = splash->GetLogo()->GetColor();
    Frame(100);
    EXPECT_EQ(splash->GetState(), CSplashWindow::kFinished);
    EXPECT_EQ(Switches(), 1u);
    EXPECT_EQ(GetSceneManager()->GetRequestedScene(), CSceneManager::kSceneStart);
    EXPECT_EQ(GetSceneManager()->GetSceneParams().GetType(), Value::ValueTypeNull);
    // Further frames must not ask for the scene again; the switch is requested once.
    for (int i = 0; i < 20; ++i)
        Frame(100);
    EXPECT_EQ(Switches(), 1u);
    EXPECT_EQ(splash->GetState(), CSplashWindow::kFinished);
    EXPECT_EQ(splash->GetNextIndex(), 2);
    EXPECT_EQ(splash->GetLogo()->GetColor().ToArgb(), before.ToArgb());
}

// For a 200 x 150 window the 40 x 20 logo would stand at (80, 65). The test works from the
// splash's actual size, so it holds for other sizes too.
TEST_F(SplashWindowTest, EachLogoIsCentredAtItsPictureSizeInWhite)
{
    Open();
    Frame(100);
    CImage* logo = splash->GetLogo();
    ASSERT_NE(logo, nullptr);
    const zj::gui::CVector2 window = splash->GetSize();
    EXPECT_FLOAT_EQ(logo->GetPosition(false).x, (window.x - 40) * 0.5f);
    EXPECT_FLOAT_EQ(logo->GetPosition(false).y, (window.y - 20) * 0.5f);
    EXPECT_FLOAT_EQ(logo->GetSize().x, 40);
    EXPECT_FLOAT_EQ(logo->GetSize().y, 20);
    // White with alpha 0: the picture's own colours are not tinted, and the fade in starts from
    // nothing.
    EXPECT_EQ(logo->GetColor().ToArgb(), 0x00FFFFFFu);
    // After 41 frames of 50 ms the clock has passed 2000, so the same widget now carries the
    // second picture with its own size and place.
    for (int i = 0; i < 41; ++i)
        Frame(100);
    ASSERT_EQ(splash->GetNextIndex(), 2);
    EXPECT_FLOAT_EQ(logo->GetPosition(false).x, (window.x - 30) * 0.5f);
    EXPECT_FLOAT_EQ(logo->GetPosition(false).y, (window.y - 30) * 0.5f);
    EXPECT_FLOAT_EQ(logo->GetSize().x, 30);
    EXPECT_FLOAT_EQ(logo->GetSize().y, 30);
}

// A frame of 3000 ms counts as 50, so a long stall cannot skip a logo. The alpha is 50 / 500 * 255
// = 25.5, cut to 25.
TEST_F(SplashWindowTest, ALongFrameMovesTheClockBy50)
{
    Open();
    Frame(100);
    Frame(3000);
    EXPECT_EQ(splash->GetSplashClock(), 50);
    EXPECT_EQ(splash->GetState(), CSplashWindow::kFadingIn);
    EXPECT_EQ(Alpha(), 25);
}

TEST_F(SplashWindowTest, OneFramePastFadeInAndShowGoesStraightToTheFadeOut)
{
    WriteProjectFile("splash.config", Times(10, 20, 500));
    Open();
    Frame(100);
    Frame(100);
    // Elapsed 50 passes 10 + 20: 20 ms into the fade out.
    EXPECT_EQ(splash->GetState(), CSplashWindow::kFadingOut);
    // The fade out is 20 / 500 done, so the alpha is 0.96 * 255 = 244.8, cut to 244.
    EXPECT_EQ(Alpha(), 244);
}

// A fade of zero length counts as complete, so the alpha is 255 and not the result of dividing by
// 0.
TEST_F(SplashWindowTest, ZeroFadeTimesGiveAFullLogoWhileFadingIn)
{
    const struct {
        int fadeIn, show, fadeOut;
        int stateAfter50; // after one more frame of 50 ms
        int indexAfter50;
    } cases[] = {{0, 0, 0, CSplashWindow::kFadingIn, 2}, {0, 500, 0, CSplashWindow::kHolding, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fadeIn << "/" << c.show << "/" << c.fadeOut);
        WriteProjectFile("splash.config", Times(c.fadeIn, c.show, c.fadeOut));
        Open();
        // This frame only starts the logo, so the alpha is still 0. The frames of 0 ms that follow
        // leave the clock at 0, which does not pass a phase of length 0, so the state stays fading
        // in.
        Frame(0);
        EXPECT_EQ(splash->GetState(), CSplashWindow::kFadingIn);
        EXPECT_EQ(Alpha(), 0);
        Frame(0);
        Frame(0);
        EXPECT_EQ(splash->GetState(), CSplashWindow::kFadingIn);
        EXPECT_EQ(Alpha(), 255);
        // At 50 ms all three phases of 0/0/0 are over and the second logo starts, giving index 2
        // and fading in again. With 0/500/0 the first logo is in its hold.
        Frame(50);
        EXPECT_EQ(splash->GetState(), c.stateAfter50);
        EXPECT_EQ(splash->GetNextIndex(), c.indexAfter50);
        root->CloseModal();
        splash.reset();
    }
}

TEST_F(SplashWindowTest, TheConfigurationIsTraced)
{
    // Drops earlier lines, so the match must come from this opening.
    app->debugLines.clear();
    Open();
    EXPECT_TRUE(HasLine("Splash count:2, fade id:500, fade out:500 show:1000"));
}

// Times beyond 0 .. 24 h are held there on reading: the phases then add up without
// overflow and the splash still ends.
TEST_F(SplashWindowTest, HostileTimesAreHeldToADayAndTheSplashStillEnds)
{
    // A day is 24 * 60 * 60 * 1000 = 86400000 ms. The values lie outside that range on both sides,
    // and two of them do not even fit a 32-bit integer. Three full days add up to 259200000, well
    // inside one.
    const struct {
        const char* config;
        const char* traced;
        bool ends; // within the frames below
    } cases[] = {
        {R"({"config": {"fade_in": -2147483648, "show": -1, "fade_out": -2147483648}, "list": ["logo_red"]})",
            "Splash count:1, fade id:0, fade out:0 show:0", true},
        {R"({"config": {"fade_in": 2147483647, "show": 4294967296, "fade_out": 1e300}, "list": ["logo_red"]})",
            "Splash count:1, fade id:86400000, fade out:86400000 show:86400000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        app->debugLines.clear();
        WriteProjectFile("splash.config", c.config);
        Open();
        EXPECT_TRUE(HasLine(c.traced));
        // The first frame starts the logo and the other four bring the clock to at most 200 ms.
        // That is past the end when the times are 0, but still within the fade in when it lasts a
        // day.
        for (int i = 0; i < 5; ++i)
            Frame(50);
        EXPECT_EQ(Switches(), c.ends ? 1u : 0u);
        root->CloseModal();
        splash.reset();
    }
}

// With no logos to show, the switch waits for the first frame and does not happen while the window
// opens. The index stays 0 because no logo was started.
TEST_F(SplashWindowTest, WithoutAListTheFirstFrameSwitches)
{
    const struct {
        const char* name;
        const char* text; // null: no file
        const char* line;
    } cases[] = {
        {"no file", nullptr, "Can't load file: \"project/splash.config\""},
        {"not JSON", "{\"list\": [", "Splash count:0, fade id:0, fade out:0 show:0"},
        {"list not an array", R"({"config": {"show": 7}, "list": "logo_red"})", "Splash count:0, fade id:0, fade out:0 show:7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has already written a valid configuration, so the case without a file has to
        // remove it.
        if (c.text)
            WriteProjectFile("splash.config", c.text);
        else
            game::test::RemoveFile(game::test::ProgramFolder(), "project/splash.config");
        app->debugLines.clear();
        Open();
        EXPECT_TRUE(HasLine(c.line));
        EXPECT_EQ(Switches(), 0u);
        Frame(100);
        EXPECT_EQ(splash->GetState(), CSplashWindow::kFinished);
        EXPECT_EQ(Switches(), 1u);
        EXPECT_EQ(splash->GetNextIndex(), 0);
        root->CloseModal();
        splash.reset();
    }
}

TEST_F(SplashWindowTest, TheLogoIsDrawnOverTheGround)
{
    Open();
    Frame(100);
    const CFrame faded = Render();
    // In the logo's first frame its alpha is 0, so the ground shows through at the window's
    // centre.
    EXPECT_TRUE(Near(faded.At(100, 75), kGround, 2)) << std::hex << faded.At(100, 75);
    // Twenty frames of 50 ms put the clock at 1000, inside the hold that ends at 1500. The logo
    // then covers x from 80 to 120 and y from 65 to 85, so (100, 75) is on it and the other two
    // points are beside and above it.
    for (int i = 0; i < 20; ++i)
        Frame(100);
    ASSERT_EQ(splash->GetState(), CSplashWindow::kHolding);
    const CFrame held = Render();
    EXPECT_TRUE(Near(held.At(100, 75), kRed, 2)) << std::hex << held.At(100, 75);
    EXPECT_TRUE(Near(held.At(10, 75), kGround, 2)) << std::hex << held.At(10, 75);
    EXPECT_TRUE(Near(held.At(100, 10), kGround, 2)) << std::hex << held.At(100, 10);
}

// The key is reported as handled, so it goes no further, yet the splash neither closes nor skips:
// the clock moves on by its usual 50.
TEST_F(SplashWindowTest, TheBackKeyDoesNothing)
{
    Open();
    Frame(100);
    Frame(100);
    const int clock = splash->GetSplashClock();
    EXPECT_TRUE(splash->OnKeyDown(kKeyBack, 0, 0, 0));
    EXPECT_TRUE(splash->OnBackKey());
    EXPECT_FALSE(splash->IsClosing());
    Frame(100);
    EXPECT_EQ(root->GetModalWindow(), splash);
    EXPECT_EQ(splash->GetSplashClock(), clock + 50);
}

TEST_F(SplashWindowTest, DestroyingTheSplashSetsTheShownFlag)
{
    g_splash_shown_flag = false;
    Open();
    Frame(100);
    EXPECT_FALSE(g_splash_shown_flag);
    // Closing alone leaves the test's reference, so the flag is checked after the pointer is reset
    // as well, when the destructor has run.
    root->CloseModal();
    splash.reset();
    EXPECT_TRUE(g_splash_shown_flag);
}

// The window is made through the scene hooks, not by the test, and it becomes the root widget
// instead of a modal one. The app's update and the widget manager's update both run before the
// root is read.
TEST_F(SplashWindowTest, SceneOneMakesTheSplash)
{
    RegisterSceneWindows(GetGameHooks());
    GetSceneManager()->SwitchToScene(CSceneManager::kSceneSplash, Value());
    app->Update();
    app->GetWidgetManager().Update();
    EXPECT_NE(dynamic_cast<CSplashWindow*>(app->GetRootWidget().get()), nullptr);
    EXPECT_EQ(GetSceneManager()->GetCurrentScene(), CSceneManager::kSceneSplash);
}

class SplashWithoutLogoTest : public SplashWindowTest {
protected:
    // The constructor runs before SetUp, in time for the layout to be built without the logo.
    SplashWithoutLogoTest() { withLogo = false; }
};

TEST_F(SplashWithoutLogoTest, AMissingLogoIsLoggedAndTheTimelineStillSwitches)
{
    // The log has to be watched before the splash opens, as the missing widget is reported while
    // it opens.
    game::test::CLogTail log;
    Open();
    EXPECT_TRUE(log.Contains("[game][3]: CSplashWindow: widget \"logo\" is missing"));
    EXPECT_EQ(splash->GetLogo(), nullptr);
    // The two logos need 83 frames: one to start the first, 41 until the second starts and 41 more
    // to finish. The limit of 100 keeps a timeline that stalls from looping for ever.
    for (int i = 0; i < 100 && splash->GetState() != CSplashWindow::kFinished; ++i)
        Frame(100);
    EXPECT_EQ(splash->GetState(), CSplashWindow::kFinished);
    EXPECT_EQ(splash->GetNextIndex(), 2);
    EXPECT_EQ(Switches(), 1u);
}

} // namespace
} // namespace game::ui::test
