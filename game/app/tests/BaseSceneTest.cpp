/*
 * Drives the base scene and its view against level files that the fixture writes to the program
 * folder. A tap enters at the view, which converts it to scene units, passes through the base
 * scene and ends at a probe object that records it in a global list. The fit depends on a scene's
 * size and work area, so a table of scenes supplies the geometries that the cases need. One test
 * draws the probe and reads the back buffer, to show that drawing and conversion agree. The last
 * test needs no level: it makes its own application and steps once round the list of test
 * resolutions.
 */
#include "SceneHostSupport.h"

#include "engine/app/tests/BackBufferReader.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/Window.h"
#include "game/app/BaseScene.h"
#include "game/app/BaseSceneView.h"
#include "game/app/TestResolutions.h"
#include "platform/window/WinUser.h"
#include "qe/GroupObject.h"
#include "qe/Level.h"
#include "qe/LevelRegistry.h"
#include "qe/Scene.h"
#include "qe/SceneObjectRegistry.h"

#include <climits>
#include <sstream>

namespace game {
namespace {

namespace fs = std::filesystem;
using zj::misc::CVector2;

// Taps that reached a probe, in order and in whole scene units. It is global because the probes
// are made through the object registry, where a test has no chance to hand them a list. The
// fixture clears it before and after each test.
std::vector<platform::POINT> g_touches;

// Fills the rectangle of its property "rect" ("x y w h") in red and takes every tap.
class CViewProbe : public qe::CGroupObject {
public:
    explicit CViewProbe(qe::CScene& scene) : qe::CGroupObject(scene) {}
    // The copy constructor is private, so std::make_unique could not call it.
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::unique_ptr<CSceneObject>(new CViewProbe(*this)); }
    // Claims a tap at any position, so a test must check the recorded point to learn whether the
    // conversion was right.
    bool HitTest(const platform::POINT&) override { return true; }
    bool OnTouch(const platform::POINT& point) override
    {
        g_touches.push_back(point);
        return true;
    }
    bool FinishLoading() override { return true; }
    void Draw(zj::graphics::CRenderer& renderer) override
    {
        // Read at each draw. Without the property the four numbers stay 0 and the quad has no
        // area. "180 130 40 40" gives the corners (180, 130), (220, 130), (220, 170) and (180,
        // 170).
        const zj::core::CKeyString* rect = FindProperty("rect");
        float x = 0, y = 0, w = 0, h = 0;
        if (rect)
            std::istringstream(rect->GetText()) >> x >> y >> w >> h;
        const CVector2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        renderer.FillQuad(corners, zj::graphics::CColor(0xFFFF0000u));
    }

private:
    CViewProbe(const CViewProbe& other) = default;
};

// Scenes take taps only while they have a script; this one takes none itself.
class CPassingScript : public qe::ISceneScript {
public:
    bool OnInput(qe::CSceneObject*, const zj::core::CKeyString&) override { return false; }
    void OnSceneEvent(bool) override {}
    void DrawDebugOverlay(zj::graphics::CRenderer&) override {}
};

std::string Xml(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body;
}

// The probe's square is the same in each scene. Its centre is (200, 150), which in "wide" is the
// centre of both the scene and its work area; the input and drawing tests build on that.
std::string SceneXml(const std::string& id, const std::string& size, const std::string& workArea)
{
    return Xml("<scene id=\"" + id + "\" size=\"" + size + "\" work_area=\"" + workArea +
        "\"><objects><group id=\"probe\" ctype=\"view_probe\"><properties><property key=\"rect\" value=\"180 130 40 "
        "40\"/></properties></group></objects></scene>");
}

// Each entry is an id, the size and the work area as x, y, width and height. "wide" has 100 spare
// units on either side of its work area, and "exact" has none, its width being that of the work
// area. "flat", "nosafeh" and "nosafew" each have one zero dimension, for which no scale can be
// worked out. "far" has a work area so far to the right that the fitted offset leaves the int
// range.
const std::pair<const char*, std::pair<const char*, const char*>> kScenes[] = {
    {"wide", {"400 300", "100 0 200 300"}},
    {"exact", {"200 300", "30 0 200 300"}},
    {"flat", {"400 0", "100 0 200 300"}},
    {"nosafeh", {"400 300", "100 0 200 0"}},
    {"nosafew", {"400 300", "100 0 0 300"}},
    {"far", {"3 1", "2000000000 0 2 1"}},
};

// Game-3's host with a level "view" of the scenes above, each holding one probe.
class BaseSceneTest : public test::CSceneHostTest {
protected:
    void SetUp() override
    {
        test::CSceneHostTest::SetUp();
        // The class has to be registered before a level is made, since the scene files name it as
        // the ctype of their probe.
        qe::SceneObjectRegistry()["view_probe"] = [](qe::CScene& scene) { return std::make_unique<CViewProbe>(scene); };
        std::string scenes;
        for (const auto& [id, geometry] : kScenes) {
            test::WriteFile(test::ProgramFolder(), std::string("levels/view/") + id + ".xml",
                SceneXml(id, geometry.first, geometry.second));
            // Collects the ids while the files are written, so level.xml names exactly the scenes
            // that exist on disk.
            scenes += std::string("<scene id=\"") + id + "\"/>";
        }
        test::WriteFile(test::ProgramFolder(), "levels/view/level.xml",
            Xml("<level id=\"view\" packages=\"\"><scenes>" + scenes + "</scenes></level>"));
        Create();
        // Comes after the files are written, because the registry learns of the level "view" from
        // the folder.
        qe::GetLevelRegistry().ReloadLevels(true);
        // Stops here if the level was not found or another one was left behind, instead of failing
        // later on a null level.
        ASSERT_EQ(qe::GetLevelRegistry().GetLevelCount(), 1u);
        g_touches.clear();
    }

    // The registry is left empty and the object class unregistered.
    void TearDown() override
    {
        test::CSceneHostTest::TearDown();
        std::error_code ignored;
        // The files must go before the reload, or the registry would find "view" again. With the
        // error code, a failed removal does not throw out of the teardown.
        fs::remove_all(test::ProgramFolder() / "levels", ignored);
        qe::GetLevelRegistry().ReloadLevels(true);
        qe::SceneObjectRegistry().erase("view_probe");
        g_touches.clear();
    }

    // Makes a new level on each call, so scenes opened or changed by one caller do not show in
    // another's level.
    static std::shared_ptr<qe::CLevel> NewLevel()
    {
        return std::shared_ptr<qe::CLevel>(qe::GetLevelRegistry().CreateLevel("view"));
    }
};

TEST_F(BaseSceneTest, AnEmptyBaseHasNothingToForward)
{
    CBaseScene base;
    EXPECT_EQ(base.GetLevel(), nullptr);
    EXPECT_EQ(base.GetScene(), nullptr);
    EXPECT_EQ(base.GetSceneId().GetLength(), 0u);
    EXPECT_FALSE(base.ReservedQuery());
    EXPECT_FALSE(base.Input({1, 1}));
    base.Update();
    // Asks for a scene to be opened although there is no level; the request must simply be passed
    // over.
    CBaseScene noLevel(nullptr, zj::res::MakeKey("wide"), true);
    EXPECT_EQ(noLevel.GetScene(), nullptr);
}

TEST_F(BaseSceneTest, TheSceneIsFoundAndOpenedOnlyWhenAsked)
{
    const std::shared_ptr<qe::CLevel> level = NewLevel();
    ASSERT_NE(level, nullptr);
    // Both bases share one level, so they use different scenes: opening "exact" cannot disturb
    // what is checked on "wide".
    CBaseScene closed(level, zj::res::MakeKey("wide"), false);
    ASSERT_NE(closed.GetScene(), nullptr);
    // Compares pointers: the base refers to the level's own scene and not to a copy.
    EXPECT_EQ(closed.GetScene(), level->FindScene(zj::res::MakeKey("wide")));
    EXPECT_FALSE(closed.GetScene()->IsOpen());
    EXPECT_STREQ(closed.GetSceneId().GetText(), "wide");
    CBaseScene opened(level, zj::res::MakeKey("exact"), true);
    ASSERT_NE(opened.GetScene(), nullptr);
    EXPECT_TRUE(opened.GetScene()->IsOpen());
}

TEST_F(BaseSceneTest, AnUnknownSceneTakesNoInputAndUpdateStepsTheLevelOnly)
{
    const std::shared_ptr<qe::CLevel> level = NewLevel();
    CBaseScene base(level, zj::res::MakeKey("missing"), true);
    EXPECT_EQ(base.GetScene(), nullptr);
    EXPECT_FALSE(base.Input({10, 10}));
    EXPECT_TRUE(g_touches.empty());
    // The level's step drops an opened scene from its loading queue.
    qe::CScene* other = level->FindScene(zj::res::MakeKey("wide"));
    // Activating the scene puts it in the queue, as the assertion confirms. Without that step the
    // last check would hold even if Update did nothing.
    other->SetActive(true);
    ASSERT_TRUE(level->IsSceneQueued(other));
    other->Open();
    base.Update();
    EXPECT_FALSE(level->IsSceneQueued(other));
}

TEST_F(BaseSceneTest, UpdateAppliesTheScenesQueuedChangesAndInputReachesIt)
{
    CBaseScene base(NewLevel(), zj::res::MakeKey("wide"), true);
    qe::CScene* scene = base.GetScene();
    ASSERT_NE(scene, nullptr);
    CPassingScript script;
    scene->SetScript(&script);
    // The count is taken before the clone is added, so the checks below show both halves of the
    // rule: AddObject only queues the object, and the next Update puts it in.
    const size_t before = scene->GetObjectCount();
    std::unique_ptr<qe::CSceneObject> added = scene->ClonePrototype(zj::res::MakeKey("probe"));
    ASSERT_NE(added, nullptr);
    // Ownership passes to the scene here, so the unique_ptr must let go of the object.
    scene->AddObject(added.release());
    EXPECT_EQ(scene->GetObjectCount(), before);
    base.Update();
    EXPECT_EQ(scene->GetObjectCount(), before + 1);
    // The fractions are dropped, not rounded: 12.7 arrives as 12, where rounding would give 13.
    EXPECT_TRUE(base.Input({12.7f, 30.2f}));
    ASSERT_EQ(g_touches.size(), 1u);
    EXPECT_EQ(g_touches[0].x, 12);
    EXPECT_EQ(g_touches[0].y, 30);
}

TEST_F(BaseSceneTest, LoadLevelReplacesTheLevelAndReportsAnUnknownId)
{
    CBaseScene base;
    base.LoadLevel(zj::res::MakeKey("view"), zj::res::MakeKey("exact"), false);
    // A weak pointer watches the first level without keeping it alive, so that its end can be seen
    // below.
    std::weak_ptr<qe::CLevel> first = base.GetLevel();
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(first.lock()->GetOwner(), &base);
    ASSERT_NE(base.GetScene(), nullptr);
    EXPECT_FALSE(base.GetScene()->IsOpen());
    // Keeps the first level alive across the second load. The new level therefore cannot be placed
    // at the same address, and comparing the two pointers means something.
    std::shared_ptr<qe::CLevel> held = base.GetLevel();
    base.LoadLevel(zj::res::MakeKey("view"), zj::res::MakeKey("wide"), true);
    EXPECT_NE(base.GetLevel(), held);
    EXPECT_FALSE(first.expired());
    // This was the last owner: that the level now expires shows that the base had already given it
    // up.
    held.reset();
    EXPECT_TRUE(first.expired());
    ASSERT_NE(base.GetScene(), nullptr);
    EXPECT_TRUE(base.GetScene()->IsOpen());
    EXPECT_STREQ(base.GetSceneId().GetText(), "wide");

    test::CLogTail log;
    // A failed load does not fall back to the level that was there: the base is left without a
    // level and without a scene.
    base.LoadLevel(zj::res::MakeKey("nope"), zj::res::MakeKey("wide"), true);
    EXPECT_TRUE(log.Contains("[game][3]: Can't create level 'nope'"));
    EXPECT_EQ(base.GetLevel(), nullptr);
    EXPECT_EQ(base.GetScene(), nullptr);
    EXPECT_FALSE(base.Input({1, 1}));
}

// One row of the fit table: the scene to use, the target size, and the scales and offsets expected
// for it.
struct SRefitCase {
    const char* name;
    const char* scene;
    int width, height;
    float scaleX, scaleY;
    int offsetX, offsetY;
};

class RefitTest : public BaseSceneTest, public testing::WithParamInterface<SRefitCase> {};

// Each case starts from a fit of (150, 150) where it can, so "unchanged" shows.
TEST_P(RefitTest, FitsTheSafeRectangle)
{
    const SRefitCase& param = GetParam();
    CBaseScene base(NewLevel(), zj::res::MakeKey(param.scene), true);
    CBaseSceneView view(&base);
    EXPECT_EQ(view.GetScaleX(), 1.0f);
    EXPECT_EQ(view.GetOffsetX(), 0);
    view.SetTargetSize(150, 150);
    // A new target size has no effect by itself; the scale changes only when the fit mode is set.
    EXPECT_EQ(view.GetScaleX(), 1.0f);
    view.SetFitMode(1);
    // For "wide" this start is a scale of 150 / 300 = 0.5 and, with k = 0.5, an x offset of 100 *
    // 0.5 = 50. As that differs from the identity, a fit that resets the view where it should
    // leave it alone is noticed.
    const float startX = view.GetScaleX(), startY = view.GetScaleY();
    const int startOffsetX = view.GetOffsetX(), startOffsetY = view.GetOffsetY();
    view.SetTargetSize(param.width, param.height);
    // The mode is already 1, yet setting it again must work out the fit anew for the changed size.
    view.SetFitMode(1);
    EXPECT_EQ(view.GetFitMode(), 1);
    // Only scaleX is looked at to tell the "unchanged" rows; their offsets are not used.
    if (param.scaleX < 0) {
        EXPECT_EQ(view.GetScaleX(), startX);
        EXPECT_EQ(view.GetScaleY(), startY);
        EXPECT_EQ(view.GetOffsetX(), startOffsetX);
        EXPECT_EQ(view.GetOffsetY(), startOffsetY);
        return;
    }
    // In the narrow row the height gives 151 / 300, about 0.503. At that scale the work area, 200
    // wide, needs about 101 pixels and the target has 90, so x gets its own scale of 90 / 200 =
    // 0.45.
    EXPECT_FLOAT_EQ(view.GetScaleX(), param.scaleX);
    EXPECT_FLOAT_EQ(view.GetScaleY(), param.scaleY);
    EXPECT_EQ(view.GetOffsetX(), param.offsetX);
    EXPECT_EQ(view.GetOffsetY(), param.offsetY);
    // Floats keep the conversions inverse only for offsets of a usual size.
    if (param.offsetX < -100000)
        return;
    // The points include one above the scene, at y = -40, because the conversions do not stop at
    // the scene's edges.
    for (const CVector2 point : {CVector2{0, 0}, CVector2{123.5f, -40}, CVector2{400, 300}}) {
        const CVector2 back = view.ScreenToScene(view.SceneToScreen(point));
        EXPECT_NEAR(back.x, point.x, 1e-3f);
        EXPECT_NEAR(back.y, point.y, 1e-3f);
    }
}

// A negative scale stands for "unchanged".
INSTANTIATE_TEST_SUITE_P(Table, RefitTest,
    testing::Values(SRefitCase{"TargetEqualToTheSizeIsTheIdentity", "wide", 400, 300, 1, 1, 0, 0},
        // k = 1 - (150 / 0.5 - 200) / (400 - 200) = 0.5.
        SRefitCase{"WideMovesTheOffsetByK", "wide", 150, 150, 0.5f, 0.5f, 50, 0},
        // k = 1 - (200 / 0.5 - 200) / 200 = 0: the scene's left edge.
        SRefitCase{"WiderReachesTheScenesEdge", "wide", 200, 150, 0.5f, 0.5f, 0, 0},
        SRefitCase{"WidthEqualToTheSafeWidthKeepsKOne", "exact", 600, 150, 0.5f, 0.5f, 30, 0},
        // -((151 - 300) / 2) with the division truncating: 74.
        SRefitCase{"NarrowHasUnequalScales", "wide", 90, 151, 0.45f, 151.0f / 300.0f, 100, 74},
        SRefitCase{"ZeroTarget", "wide", 0, 0, -1, -1, 0, 0}, SRefitCase{"ZeroWidthTarget", "wide", 0, 150, -1, -1, 0, 0},
        SRefitCase{"ZeroSceneHeight", "flat", 90, 151, -1, -1, 0, 0},
        SRefitCase{"ZeroSafeHeight", "nosafeh", 90, 151, -1, -1, 0, 0},
        SRefitCase{"ZeroSafeWidth", "nosafew", 90, 151, -1, -1, 0, 0},
        // k = 1 - (3000 - 2) / (3 - 2): the offset far below the int range is held to it.
        SRefitCase{"FarOffsetIsHeldToTheIntRange", "far", 3000, 1, 1, 1, INT_MIN, 0}),
    [](const testing::TestParamInfo<SRefitCase>& info) { return std::string(info.param.name); });

TEST_F(BaseSceneTest, WithoutASceneRefitChangesNothing)
{
    // The level exists but the scene does not, so there is no size to fit to and the view keeps
    // the scale and offset it was made with.
    CBaseScene base(NewLevel(), zj::res::MakeKey("missing"), true);
    CBaseSceneView view(&base);
    view.SetTargetSize(90, 151);
    view.SetFitMode(1);
    EXPECT_EQ(view.GetScaleX(), 1.0f);
    EXPECT_EQ(view.GetOffsetY(), 0);
    EXPECT_FALSE(view.Input({5, 5}));
}

TEST_F(BaseSceneTest, InputIsConvertedToSceneUnitsAndForwarded)
{
    CBaseScene base(NewLevel(), zj::res::MakeKey("wide"), true);
    CBaseSceneView view(&base);
    CPassingScript script;
    base.GetScene()->SetScript(&script);
    // For this target the x scale is 90 / 200 = 0.45 with an offset of 100, and the y scale is 150
    // / 300 = 0.5 with an offset of -((150 - 300) / 2) = 75. Unequal scales and offsets would
    // expose x and y being mixed up.
    view.SetTargetSize(90, 150);
    view.SetFitMode(1);
    // (45 / 0.45 + 100, 37.5 / 0.5 + 75) = (200, 150).
    EXPECT_TRUE(view.Input({45, 37.5f}));
    ASSERT_EQ(g_touches.size(), 1u);
    EXPECT_EQ(g_touches[0].x, 200);
    EXPECT_EQ(g_touches[0].y, 150);
    // The way back: (200 - 100) * 0.45 = 45 and (150 - 75) * 0.5 = 37.5.
    const CVector2 screen = view.SceneToScreen({200, 150});
    EXPECT_FLOAT_EQ(screen.x, 45);
    EXPECT_FLOAT_EQ(screen.y, 37.5f);
}

// A root window that draws the view.
class CViewWindow : public zj::gui::CWindow {
public:
    // The view is held by reference, so it must be alive whenever the window is rendered.
    explicit CViewWindow(CBaseSceneView& view) : m_view(view) {}
    // The base class's Render is not called, so this window draws nothing besides the view, and
    // the pixels around the probe can be expected to be black.
    void Render(zj::graphics::CRenderer& renderer) override { m_view.Render(renderer); }

private:
    CBaseSceneView& m_view;
};

// The probe's square (180, 130)-(220, 170) lands around SceneToScreen of its centre:
// (36, 27.5)-(54, 47.5) at a narrow target, where the old drawing put it off screen.
TEST_F(BaseSceneTest, TheDrawingLandsWhereTheConversionsSay)
{
    ASSERT_TRUE(app->ChangeScreenMode(false, true, 200, 150));
    platform::MSG message{};
    // Handles the messages left by the mode change now. Their handlers could otherwise run later
    // and alter the design size that is set next.
    while (platform::PeekMessageW(&message, nullptr, 0, 0, platform::PM_REMOVE))
        platform::DispatchMessageW(&message);
    // The design size equals the window's, so one design unit is one pixel and the results of
    // SceneToScreen can be used directly as frame coordinates.
    app->GetRenderer().SetSourceSize(200, 150);
    CBaseScene base(NewLevel(), zj::res::MakeKey("wide"), true);
    CBaseSceneView view(&base);
    view.SetTargetSize(90, 150);
    view.SetFitMode(1);
    const zj::gui::CWindowPtr root(new CViewWindow(view));
    root->SetSize(200, 150);
    app->SetRootWindow(root);
    app->GetWidgetManager().Update();
    app->RenderFrame();
    apptest::CBackBufferReader frame;
    ASSERT_TRUE(frame.Read());
    ASSERT_EQ(frame.width, 200u);
    const CVector2 centre = view.SceneToScreen({200, 150});
    const CVector2 topLeft = view.SceneToScreen({180, 130});
    const CVector2 bottomRight = view.SceneToScreen({220, 170});
    EXPECT_EQ(frame.At(static_cast<int>(centre.x), static_cast<int>(centre.y)), 0xFF0000u);
    // One pixel inside the corners, about (37, 28) here and (53, 46) below, so that the rounding
    // of an edge at y = 27.5 or 47.5 does not decide the result.
    EXPECT_EQ(frame.At(static_cast<int>(topLeft.x) + 1, static_cast<int>(topLeft.y) + 1), 0xFF0000u);
    EXPECT_EQ(frame.At(static_cast<int>(bottomRight.x) - 1, static_cast<int>(bottomRight.y) - 1), 0xFF0000u);
    // Two pixels outside each side in turn, at about x = 34 and x = 56, then y = 49 and y = 25.
    // Together with the inner points this pins both the position and the size of the square.
    EXPECT_EQ(frame.At(static_cast<int>(topLeft.x) - 2, static_cast<int>(centre.y)), 0u);
    EXPECT_EQ(frame.At(static_cast<int>(bottomRight.x) + 2, static_cast<int>(centre.y)), 0u);
    EXPECT_EQ(frame.At(static_cast<int>(centre.x), static_cast<int>(bottomRight.y) + 2), 0u);
    EXPECT_EQ(frame.At(static_cast<int>(centre.x), static_cast<int>(topLeft.y) - 2), 0u);
}

// Records the renderer's design size and letterboxing as the screen mode changes; the
// game's own handler then fits the design height to the window again.
class CResolutionApp : public test::CTestGameApplication {
public:
    CResolutionApp() : test::CTestGameApplication(zj::core::CKeyStringStorage<88>("xj"), false) {}
    bool ChangeScreenMode(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height) override
    {
        // Read before the call is passed on, so the record shows what the renderer was set to at
        // the moment the mode change was requested.
        const zj::graphics::CRenderer& renderer = GetRenderer();
        sources.push_back(std::to_string(renderer.IsKeepAspect()) + " " + std::to_string(renderer.GetSourceWidth()) +
            "x" + std::to_string(renderer.GetSourceHeight()));
        return test::CTestGameApplication::ChangeScreenMode(fullscreen, colorFlag, width, height);
    }
    std::vector<std::string> sources;
};

// Adds nothing to the host fixture: the test needs neither levels nor probes, only a suite name of
// its own.
class TestResolutionsTest : public test::CSceneHostTest {};

// The list is the process's, built here on its first use with this design size.
TEST_F(TestResolutionsTest, CycleAndApply)
{
    auto owned = std::make_unique<CResolutionApp>();
    // The fixture's pointer does not give access to sources, so a second pointer of the exact type
    // is kept; ownership moves to app.
    CResolutionApp* host = owned.get();
    app = std::move(owned);
    ASSERT_TRUE(app->Init());
    app->GetRenderer().SetSourceSize(640, 360);
    TestResolutionList& list = TestResolutionList::GetInstance();
    ASSERT_EQ(list.GetEntries().size(), 7u);
    EXPECT_EQ(list.GetEntries()[0].x, 640.0f);
    EXPECT_EQ(list.GetEntries()[0].y, 360.0f);
    // In the order in which they are reached. The list starts at index 0 and steps before it
    // applies, so the design size, entry 0, comes last.
    const std::vector<std::pair<int, int>> sizes = {{1280, 800}, {1024, 768}, {800, 480}, {960, 640}, {1136, 640},
        {1920, 1080}, {640, 360}};
    ASSERT_EQ(list.GetIndex(), 0u);
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Switched off before each step, so that the leading "1" expected in sources can only come
        // from the switch itself.
        app->GetRenderer().SetKeepAspect(false);
        app->screenModes.clear();
        host->sources.clear();
        list.SwitchToNext();
        const std::string size = std::to_string(sizes[i].first) + "x" + std::to_string(sizes[i].second);
        // Wraps at the end: with i = 6 the index is 7 % 7 = 0.
        EXPECT_EQ(list.GetIndex(), (i + 1) % 7);
        // A single entry, so one step makes one mode change, and by then the design size is
        // already the new one: "1 1280x800" at the first step.
        EXPECT_EQ(host->sources, std::vector<std::string>{"1 " + size});
        EXPECT_EQ(app->screenModes, std::vector<std::string>{"0 0 " + size});
        EXPECT_TRUE(HasLine("Switched to resolution: " + std::to_string(sizes[i].first) + " x " +
            std::to_string(sizes[i].second)));
    }
    // One full round leaves the list as it was found, which matters because it outlives this test.
    EXPECT_EQ(list.GetIndex(), 0u);
}

} // namespace
} // namespace game
