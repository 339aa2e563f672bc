// The start comics window over a generated clip: the clip follows the frame time, a tap
// after its end leaves for the scene the start road picks, and nothing else does.
#include "StartTestSupport.h"

#include "engine/gui/ClipWidget.h"
#include "engine/gui/WidgetManager.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "game/app/SceneManager.h"
#include "game/ui/StartComicsWindow.h"

#include <string>

namespace game::ui::test {
namespace {

using zj::misc::anim::test::Corners;
using zj::misc::anim::test::Kp;
using ComicsPtr = zj::misc::CRefPtr<CStartComicsWindow>;

// One 8 x 8 object moving from x 0 at 0 ms to x 200 at 2,000 ms; "at" 1 makes it loop.
std::string ComicsClip(bool looping)
{
    std::string keypoints;
    for (const auto& [ms, x] : {std::pair{0, 0}, std::pair{2000, 200}})
        keypoints += Kp(ms, static_cast<float>(x), 0, 8, 8, 0, 0xFFFFFFFFu, "itpl=\"true\"");
    return "<Clip x=\"0\" y=\"0\" w=\"200\" h=\"8\"><image id=\"o\" i_id=\"kit_white\" vis=\"true\" p=\"0 0\" py=\"" +
        Corners(8, 8) + "\"" + (looping ? " at=\"1\"" : "") + ">" + keypoints + "</image></Clip>";
}

std::string ComicsLayout(const std::string& clip)
{
    return "<window id='start_comics_window' width='200' height='150'>" +
        (clip.empty() ? std::string()
                      : "<clip_widget id='clip' clip='" + clip + "' autoplay='false' width='200' height='8'/>") +
        "</window>";
}

class ComicsTest : public CStartRoadTest {
protected:
    explicit ComicsTest(const std::string& clip = "comics") { popupLayouts["start_comics_window"] = ComicsLayout(clip); }

    void SetUp() override
    {
        AddClip("comics", ComicsClip(false));
        AddClip("comics_loop", ComicsClip(true));
        CStartRoadTest::SetUp();
        // A returning player: leaving the comics opens the map.
        LoadProfile(R"({"ids": [1], "stars": [2]})");
        Queued();
        comics = ComicsPtr(new CStartComicsWindow);
        app->SetRootWindow(comics);
        // Taken in without a frame's time.
        time.Step(0);
        app->GetWidgetManager().Update();
    }
    void TearDown() override
    {
        if (app)
            app->GetWidgetManager().Clear();
        comics.reset();
        CStartRoadTest::TearDown();
    }

    float ObjectX() { return comics->GetClipWidget()->GetClip().GetObjects().at(0)->GetPosition().x; }
    bool Removed() const { return (comics->GetFlags() & 8) != 0; }
    bool Tap() { return app->GetWidgetManager().OnTap(platform::POINT{100, 75}); }

    ComicsPtr comics;
};

TEST_F(ComicsTest, TheClipFollowsTheFrameTime)
{
    ASSERT_NE(comics->GetClipWidget(), nullptr);
    EXPECT_EQ(comics->GetDuration(), 2000);
    EXPECT_EQ(comics->GetElapsed(), 0);
    for (int frame = 0; frame < 10; ++frame)
        RunFrame(100);
    EXPECT_EQ(comics->GetElapsed(), 1000);
    EXPECT_NEAR(ObjectX(), 100, 0.5);
    // A long frame jumps the clip by all of it.
    RunFrame(1500);
    EXPECT_EQ(comics->GetElapsed(), 2500);
    EXPECT_NEAR(ObjectX(), 200, 0.5);
}

TEST_F(ComicsTest, ATapBeforeTheEndIsTakenAndDoesNothing)
{
    RunFrame(1900);
    EXPECT_TRUE(Tap());
    EXPECT_FALSE(Removed());
    EXPECT_EQ(Scenes().GetRequestedScene(), 0);
    // The end itself is not past the end yet.
    RunFrame(100);
    EXPECT_TRUE(Tap());
    EXPECT_FALSE(Removed());
    EXPECT_TRUE(madeScenes.empty());
}

TEST_F(ComicsTest, ATapAfterTheEndRemovesTheWindowAndAsksForTheNextSceneAtOnce)
{
    RunFrame(2001);
    TakeLines();
    EXPECT_TRUE(Tap());
    EXPECT_TRUE(Removed());
    EXPECT_EQ(Scenes().GetRequestedScene(), CSceneManager::kSceneMap);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"StartWindow  OpenMap", "CSceneManager::SwitchToScene SceneType 4"}));
    // A second tap before the window is gone asks for nothing more.
    Tap();
    EXPECT_TRUE(TakeLines().empty());
    RunFrame();
    ASSERT_EQ(madeScenes.size(), 1u);
    EXPECT_EQ(madeScenes[0].sceneType, CSceneManager::kSceneMap);
}

// The second pass of the routing is the base window's: with nothing to take the tap it is
// not taken, and the window stays.
TEST_F(ComicsTest, TheSecondPassGoesToTheBaseRouting)
{
    RunFrame(2500);
    EXPECT_FALSE(comics->OnTap(platform::POINT{100, 75}, 1));
    EXPECT_FALSE(Removed());
    EXPECT_EQ(Scenes().GetRequestedScene(), 0);
}

// The game shutting down while the comics show: no scene and no life.
TEST_F(ComicsTest, DestroyingTheWindowWithoutTheTapAsksForNothing)
{
    RunFrame(2500);
    bool destroyed = false;
    comics->AddCloseCallback([&destroyed](const CWindow*) { destroyed = true; });
    app->GetWidgetManager().Clear();
    comics.reset();
    ASSERT_TRUE(destroyed);
    EXPECT_EQ(Scenes().GetRequestedScene(), 0);
    EXPECT_EQ(CountLine("StartWindow  OpenMap"), 0u);
    EXPECT_TRUE(Queued().empty());
}

// Without an end to wait for, the first tap leaves.
class ComicsWithoutEndTest : public ComicsTest, public testing::WithParamInterface<const char*> {
protected:
    ComicsWithoutEndTest() : ComicsTest(GetParam()) {}
};

TEST_P(ComicsWithoutEndTest, TheFirstTapEndsTheComics)
{
    EXPECT_EQ(comics->GetDuration(), -1);
    // A frame plays, with or without a clip to set.
    RunFrame(100);
    EXPECT_EQ(comics->GetElapsed(), 100);
    EXPECT_TRUE(Tap());
    EXPECT_TRUE(Removed());
    EXPECT_EQ(Scenes().GetRequestedScene(), CSceneManager::kSceneMap);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ComicsWithoutEndTest, testing::Values("comics_loop", ""),
    [](const testing::TestParamInfo<const char*>& info) {
        return std::string(info.param).empty() ? std::string("NoClip") : std::string("OnlyLoopingObjects");
    });

} // namespace
} // namespace game::ui::test
