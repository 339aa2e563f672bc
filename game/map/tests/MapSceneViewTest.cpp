// The world map's camera over real areas: the scroll limit in the closed area, the closed
// ratio, the layout on narrow and wide screens, the refusal to move into an area that is
// not open, the shown and hidden areas, the clipped drawing, the taps, the centring on an
// object; then the drag and move handlers that scroll it.
#include "MapTestSupport.h"

#include "engine/core/tests/SteppedTime.h"
#include "engine/gui/Widget.h"
#include "engine/res/KeyStringValue.h"
#include "game/map/MapDragHandler.h"
#include "game/map/MapMoveHandler.h"
#include "game/map/MapScene.h"
#include "game/map/MapSceneView.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ConfigManager.h"
#include "qe/Scene.h"
#include "qe/SceneObject.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace game {
namespace {

using zj::misc::IntVector;
using Strings = std::vector<std::string>;

class CQuietMapHost : public IMapSceneHost {
public:
    void OnMissionSelected(int32_t, int32_t) override {}
    void OpenBlocker(bool, int32_t) override {}
    void ShowBusy() override {}
    void HideBusy() override {}
};

std::string Effects(float maxPart, float correction)
{
    return "\"effects\": {\"closed_scene_max_part_of_screen\": " + std::to_string(maxPart) +
        ", \"closed_scene_correction_for_blocker\": " + std::to_string(correction) + "}";
}

class MapViewTest : public test::CMapTest {
protected:
    void SetUp() override
    {
        test::CMapTest::SetUp();
        MiscSection("map") = Value::FromJson(R"({"tap_offset": {"x": 0, "y": 0, "w": 0, "h": 0}})");
        MiscSection("map_blocker_settings") = Value::FromJson(R"({"default": {"enabled": false}})");
        AnswerProfile({{1, 3, true}});
    }
    void TearDown() override
    {
        view.reset();
        map.reset();
        if (m_savedMap)
            MapConfig() = *m_savedMap;
        test::CMapTest::TearDown();
    }
    // The process keeps its first parse of map.config, so the tests change the parsed
    // value and put it back. The first parse, when it is this one, reads the text the
    // map scene's tests write.
    Value& MapConfig()
    {
        if (!m_savedMap) {
            WriteProjectFile("map.config", R"({"config": {"level": "map", "scenes": ["area_0", "area_1", "area_2"]}})");
            m_savedMap = GetProjectConfig("map.config");
            EXPECT_EQ(GetProjectConfig("map.config").GetType(), Value::ValueTypeObject);
        }
        return GetProjectConfig("map.config");
    }

    // Areas of those sizes ("w h", optionally with a work area) with the objects given,
    // the map being built (areas open at once) unless constructing is false.
    void Build(const Strings& sizes, const Strings& objects = {}, float maxPart = 0.3f, float correction = 0.5f,
               bool constructing = true)
    {
        std::vector<test::SSceneFile> files;
        std::string list;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::string id = "area_" + std::to_string(i);
            files.push_back({id, sizes[i], test::MapPrototypesXml() + (i < objects.size() ? objects[i] : "")});
            list += (i ? ", \"" : "\"") + id + "\"";
        }
        WriteLevelFiles("map", files);
        MapConfig() =
            Value::FromJson("{\"config\": {\"level\": \"map\", \"scenes\": [" + list + "], " +
                            Effects(maxPart, correction) + "}}");
        map = std::make_unique<CMapScene>(&host);
        map->SetConstructing(constructing);
        view = std::make_unique<CMapSceneView>(map.get());
        view->SetSceneShownCallback([this](unsigned index) {
            events.push_back("shown " + std::to_string(index));
            map->ShowScene(index);
        });
        view->SetSceneHiddenCallback([this](unsigned index) {
            events.push_back("hidden " + std::to_string(index));
            map->HideScene(index);
        });
    }
    void TwoAreas(bool closeSecond = true, float maxPart = 0.3f)
    {
        Build({"1024 2000", "1024 2000"}, {}, maxPart);
        map->GetAreas()[1]->SetClosed(closeSecond);
        view->SetScreenSize({1024, 768});
        view->ScrollToStart();
    }
    // A frame of the areas' loading: the resource step, then the view's update.
    void Step()
    {
        if (zj::res::CResourceManager* resources = zj::res::GetResourceManager())
            resources->Update();
        view->Update();
    }
    // The top edge put at a map height.
    void SetTop(int top) { view->SetPosition({0, top - view->TopEdge() + view->GetPosition().y}); }

    CQuietMapHost host;
    std::unique_ptr<CMapScene> map;
    std::unique_ptr<CMapSceneView> view;
    Strings events;

private:
    std::optional<Value> m_savedMap;
};

// ---- Limits and layout --------------------------------------------------------------------

TEST_F(MapViewTest, TheTopEdgeStopsInsideTheClosedAreaAndTheRatioGrows)
{
    TwoAreas();
    EXPECT_EQ(view->TopEdge(), 768);
    EXPECT_EQ(view->GetClosedRatio(), 0.0f);
    view->SetPosition({0, 100000});
    EXPECT_EQ(view->TopEdge(), 2614);
    SetTop(2400);
    EXPECT_EQ(view->TopEdge(), 2400);
    EXPECT_NEAR(view->GetClosedRatio(), 16.0f / 230.4f, 0.001f);
    SetTop(2000);
    EXPECT_EQ(view->GetClosedRatio(), 0.0f);
    // Below the bottom of the map the screen stays on it.
    view->SetPosition({0, -5000});
    EXPECT_EQ(view->TopEdge(), 768);
    // The requested x is ignored.
    view->SetPosition({300, view->GetPosition().y});
    EXPECT_EQ(view->GetPosition().x, 0);
}

TEST_F(MapViewTest, NoRoomInTheClosedAreaGivesAWholeRatioPastItsStart)
{
    TwoAreas(true, 0.0f);
    // The limit is the start itself: 2000 + 0.5 x 768.
    view->SetPosition({0, 100000});
    EXPECT_EQ(view->TopEdge(), 2384);
    EXPECT_EQ(view->GetClosedRatio(), 0.0f);
    // An area closed behind the top edge: all the way in, not NaN.
    map->GetAreas()[1]->SetClosed(false);
    SetTop(3000);
    map->GetAreas()[1]->SetClosed(true);
    EXPECT_EQ(view->GetClosedRatio(), 1.0f);
    map->GetAreas()[1]->SetClosed(false);
    SetTop(2300);
    map->GetAreas()[1]->SetClosed(true);
    EXPECT_EQ(view->GetClosedRatio(), 0.0f);
    SetTop(1500);
    EXPECT_EQ(view->GetClosedRatio(), 0.0f);
}

TEST_F(MapViewTest, WithoutAClosedAreaTheWholeMapScrolls)
{
    TwoAreas(false);
    view->SetPosition({0, 100000});
    EXPECT_EQ(view->TopEdge(), 4000);
    EXPECT_EQ(view->GetClosedRatio(), 0.0f);
    EXPECT_EQ(view->GetMapSize(), (IntVector{1024, 4000}));
}

struct LayoutCase {
    const char* name;
    std::string area0;
    IntVector screen;
    int offsetX;
    float scale;
};

class MapViewLayoutTest : public MapViewTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MapViewLayoutTest, AreaZeroPlacesTheMap)
{
    const LayoutCase& c = GetParam();
    Build({c.area0, "1024 2000"});
    view->SetScreenSize(c.screen);
    view->InitLayout();
    EXPECT_EQ(view->GetPosition().x, c.offsetX);
    EXPECT_NEAR(view->GetScale(), c.scale, 0.001f);
}

INSTANTIATE_TEST_SUITE_P(Screens, MapViewLayoutTest,
    ::testing::Values(LayoutCase{"TheScreenSize", "1024 768", {1024, 768}, 0, 1.0f},
        LayoutCase{"WiderScreenCentres", "1024 2000", {1280, 768}, -128, 1.0f},
        LayoutCase{"NarrowWorkArea", "1024 2000\" work_area=\"0 0 900 768", {1000, 768}, 12, 1.0f},
        // 1000 / 1100 is below the least scale that still fills the screen's width.
        LayoutCase{"WideWorkAreaScales", "1024 2000\" work_area=\"0 0 1100 768", {1000, 768}, -38, 1000.0f / 1024.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapViewTest, AScaleOutsideTheRangeTakesTheLeast)
{
    Build({"1024 2000", "1024 2000"});
    view->SetScreenSize({1000, 768});
    view->SetScale(0.99f);
    EXPECT_FLOAT_EQ(view->GetScale(), 0.99f);
    view->SetScale(1.5f);
    EXPECT_FLOAT_EQ(view->GetScale(), 1000.0f / 1024.0f);
    // A map no larger than the screen keeps scale 1 as its least.
    view->SetScreenSize({2000, 5000});
    view->SetScale(0.5f);
    EXPECT_FLOAT_EQ(view->GetScale(), 1.0f);
}

// ---- Areas coming and going ---------------------------------------------------------------

TEST_F(MapViewTest, AMoveIntoAnAreaNotOpenIsRefusedAndAsksItToShow)
{
    TwoAreas(false);
    ASSERT_FALSE(map->GetAreas()[1]->GetScene()->IsOpen());
    map->SetConstructing(false);
    const IntVector before = view->GetPosition();
    view->SetPosition({0, before.y + 1300});
    EXPECT_EQ(view->GetPosition(), before);
    // Show started the load; once the area is open the same move goes through.
    for (int i = 0; i < 20 && !map->GetAreas()[1]->GetScene()->IsOpen(); ++i)
        Step();
    ASSERT_TRUE(map->GetAreas()[1]->GetScene()->IsOpen());
    view->SetPosition({0, before.y + 1300});
    EXPECT_EQ(view->GetPosition().y, before.y + 1300);
}

TEST_F(MapViewTest, WhileBuildingTheMoveGoesThrough)
{
    TwoAreas(false);
    const IntVector before = view->GetPosition();
    view->SetPosition({0, before.y + 1300});
    EXPECT_EQ(view->GetPosition().y, before.y + 1300);
}

TEST_F(MapViewTest, AreasAreShownWhenTheTopEdgeEntersAndHiddenWhenTheBottomLeaves)
{
    TwoAreas(false);
    EXPECT_EQ(events, Strings{"shown 0"});
    EXPECT_EQ(view->GetVisible(), std::vector<unsigned>{0});
    SetTop(2000);
    EXPECT_EQ(events, Strings{"shown 0"});
    SetTop(2001);
    EXPECT_EQ(events, (Strings{"shown 0", "shown 1"}));
    EXPECT_EQ(view->GetVisible(), (std::vector<unsigned>{0, 1}));
    SetTop(1999 + 768);
    EXPECT_EQ(events, (Strings{"shown 0", "shown 1"}));
    // The bottom edge at 2000 is area 1's.
    SetTop(2000 + 768);
    EXPECT_EQ(view->TopEdge(), 2768);
    EXPECT_EQ(view->GetVisible(), std::vector<unsigned>{1});
    EXPECT_EQ(events, (Strings{"shown 0", "shown 1", "hidden 0"}));
    EXPECT_EQ(view->GetVisible(), std::vector<unsigned>{1});
}

TEST_F(MapViewTest, AnAreaWithoutHeightDoesNotStopTheWalk)
{
    Build({"1024 0", "1024 2000"});
    view->SetScreenSize({1024, 768});
    view->ScrollToStart();
    EXPECT_EQ(view->TopEdge(), 768);
    EXPECT_EQ(view->GetVisible(), std::vector<unsigned>{1});
    EXPECT_FALSE(view->OnTap(10, 10));
}

// ---- Centring -----------------------------------------------------------------------------

TEST_F(MapViewTest, AnObjectIsCentredAtEveryScale)
{
    for (float scale : {0.8f, 1.0f}) {
        SCOPED_TRACE(scale);
        Build({"1024 2000", "1024 2000"}, {"", test::MapImageXml("target", 100, 1500)}, 0.3f, 0.5f);
        view->SetScreenSize({800, 600});
        view->SetScale(scale);
        view->ScrollToStart();
        const qe::CSceneObject* target =
            map->GetAreas()[1]->GetScene()->FindObject(zj::res::MakeKey("target"));
        ASSERT_NE(target, nullptr);
        view->SetPosition(
            {0, view->GetPosition().y + view->GetScrollDeltaTo(*target, false).y});
        // Drawn at y x scale + a - s_1 - h_1.
        const float h = static_cast<float>(static_cast<int>(2000 * view->GetScale()));
        const float drawn = target->GetPosition().y * view->GetScale() + static_cast<float>(view->TopEdge()) - 2 * h;
        EXPECT_NEAR(drawn, 300.0f, 1.0f);
    }
}

TEST_F(MapViewTest, TheLimitedDeltaStopsAtTheClosedAreasStart)
{
    Build({"1024 2000", "1024 2000"}, {"", test::MapImageXml("target", 100, 200)});
    map->GetAreas()[1]->SetClosed(true);
    view->SetScreenSize({1024, 768});
    view->ScrollToStart();
    const qe::CSceneObject* target = map->GetAreas()[1]->GetScene()->FindObject(zj::res::MakeKey("target"));
    ASSERT_NE(target, nullptr);
    // Unlimited: 4000 - 200 + 384 - 768; limited: 768 x 0.5 + 2000 - 768.
    EXPECT_EQ(view->GetScrollDeltaTo(*target, false).y, 3416);
    EXPECT_EQ(view->GetScrollDeltaTo(*target, true).y, 1616);
}

// ---- Taps ---------------------------------------------------------------------------------

TEST_F(MapViewTest, ATapInAClosedAreaIsRefused)
{
    TwoAreas();
    SetTop(2300);
    // 2300 - 100 lies in area 1.
    EXPECT_FALSE(view->OnTap(500, 100));
    CMapSceneView empty(nullptr);
    EXPECT_FALSE(empty.OnTap(1, 1));
}

// ---- Drawing ------------------------------------------------------------------------------

// Draws the view as the root's only widget.
class CViewWidget : public zj::gui::CWidget {
public:
    explicit CViewWidget(CMapSceneView* view) : zj::gui::CWidget(zj::res::EmptyKey(), 0, 0), m_view(view) {}
    void Render(zj::graphics::CRenderer& renderer) override { m_view->Render(renderer); }
    zj::gui::CBaseWidget* Clone() override { return nullptr; }

private:
    CMapSceneView* m_view;
};

constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kGreen = 0x00FF00u;
constexpr uint32_t kBlue = 0x0000FFu;
constexpr uint32_t kYellow = 0xFFFF00u;

// A solid square of the picture, centred at (x, y).
std::string Probe(const std::string& id, const std::string& picture, float x, float y, float size)
{
    return "<image id=\"" + id + "\" image_id=\"" + picture + "\" color=\"#255 255 255 255\" offset=\"" +
        std::to_string(x) + " " + std::to_string(y) + "\" size=\"" + std::to_string(size) + " " +
        std::to_string(size) + "\"/>";
}

class MapViewDrawTest : public MapViewTest, public ::testing::WithParamInterface<float> {
protected:
    void SetUp() override
    {
        for (const auto& [id, rgb] : {std::pair<const char*, uint32_t>{"probe_red", kRed}, {"probe_green", kGreen},
                 {"probe_blue", kBlue}, {"probe_yellow", kYellow}}) {
            const uint32_t colour = 0xFF000000u | rgb;
            AddImage(id, 2, 2, [colour](int, int) { return colour; });
        }
        MapViewTest::SetUp();
    }
};

// Screen 200 x 300, areas 400 map pixels high at the scale, the top edge at 500: the
// border between the areas is at screen y 100. Each probe is 20 screen pixels square
// around y 100: area 0's at x 30, area 1's at x 70, and the overlay probes of area 0 and
// area 1 at x 110 and 150.
TEST_P(MapViewDrawTest, EachAreaIsClippedToItsPartAndTheOverlaysCrossTheBorder)
{
    const float scale = GetParam();
    const float k = 1.0f / scale;
    const std::string size = std::to_string(static_cast<int>(200 * k)) + " " + std::to_string(static_cast<int>(400 * k));
    Build({size, size},
        {Probe("scene_probe", "probe_red", 30 * k, 0, 20 * k) + Probe("overlay_probe", "probe_blue", 110 * k, 0, 20 * k),
         Probe("scene_probe", "probe_green", 70 * k, 400 * k, 20 * k) +
             Probe("overlay_probe", "probe_yellow", 150 * k, 400 * k, 20 * k)});
    view->SetScreenSize({200, 300});
    view->SetScale(scale);
    ASSERT_FLOAT_EQ(view->GetScale(), scale);
    view->ScrollToStart();
    SetTop(500);
    ASSERT_EQ(view->GetVisible(), (std::vector<unsigned>{0, 1}));
    for (unsigned i = 0; i < 2; ++i) {
        CMapSceneItem& area = *map->GetAreas()[i];
        ASSERT_TRUE(area.IsShown());
        qe::CSceneObject* probe = area.GetScene()->FindObject(zj::res::MakeKey("overlay_probe"));
        ASSERT_NE(probe, nullptr);
        area.AddToOverlay(probe, false);
    }
    const ui::test::CFrame frame = Draw(zj::gui::CWidgetPtr(new CViewWidget(view.get())));
    EXPECT_EQ(frame.At(30, 105), kRed);
    EXPECT_NE(frame.At(30, 95), kRed);
    EXPECT_EQ(frame.At(70, 95), kGreen);
    EXPECT_NE(frame.At(70, 105), kGreen);
    for (int y : {92, 95, 105, 108}) {
        EXPECT_EQ(frame.At(110, y), kBlue) << y;
        EXPECT_EQ(frame.At(150, y), kYellow) << y;
    }
    // Half size at half scale: the probes end where they should.
    EXPECT_NE(frame.At(30, 112), kRed);
    EXPECT_NE(frame.At(110, 88), kBlue);
    EXPECT_NE(frame.At(118 + 4, 100), kBlue);
}

INSTANTIATE_TEST_SUITE_P(Scales, MapViewDrawTest, ::testing::Values(1.0f, 0.5f),
    [](const auto& info) { return info.param == 1.0f ? std::string("Whole") : std::string("Half"); });

// ---- Taps on the overlay ------------------------------------------------------------------

TEST_F(MapViewTest, AnOverlayObjectOfTheLowerAreaTakesATapAboveTheBorder)
{
    // Mission 1 at the top of area 0, reaching 20 pixels into area 1, which is closed.
    Build({"1024 2000", "1024 2000"}, {"<group id=\"missions\">" + test::MapImageXml("mission_1", 100, 0) + "</group>"});
    map->GetAreas()[1]->SetClosed(true);
    view->SetScreenSize({1024, 768});
    view->ScrollToStart();
    SetTop(2300);
    ASSERT_NE(map->GetAreas()[0]->FindMission(1), nullptr);
    // Screen y 290 is area 0's scene y -10, the map height 2010 of area 1.
    EXPECT_TRUE(view->OnTap(100, 290));
    EXPECT_FALSE(view->OnTap(400, 290));
}

// ---- Dragging ------------------------------------------------------------------------------

class MapDragTest : public MapViewTest {
protected:
    static constexpr uint32_t kFrame = 16;

    void Input(int x, int y, int kind, bool handled = false)
    {
        EXPECT_TRUE(drag.OnInput({x, y}, 0.0f, kind, handled)) << "kind " << kind;
    }
    void Frame(uint32_t ms = kFrame)
    {
        time.Step(ms);
        drag.Update();
    }
    // Pressed at (100, 400), past the threshold, then dy from the press point in one
    // frame, released.
    void Fling(int dy)
    {
        Input(100, 400, 1);
        Input(100, 411, 2);
        time.Step(kFrame);
        Input(100, 400 + dy, 2);
        Input(100, 400 + dy, 3);
        steps.clear();
    }

    ui::CMapDragHandler drag{nullptr};
    std::vector<IntVector> steps;
};

TEST_F(MapDragTest, APointerWithinTheThresholdNeverDragsAndTheFirstStepCoversTheWholeWay)
{
    TwoAreas(false);
    drag = ui::CMapDragHandler(view.get());
    drag.SetMoveCallback([this](const IntVector& delta) { steps.push_back(delta); });
    Input(100, 400, 1);
    Input(106, 408, 2); // exactly 10
    Input(100, 410, 2);
    EXPECT_EQ(drag.GetState(), ui::CMapDragHandler::kPressed);
    Input(100, 411, 2);
    EXPECT_EQ(drag.GetState(), ui::CMapDragHandler::kDragging);
    EXPECT_TRUE(steps.empty());
    Input(100, 430, 2);
    EXPECT_EQ(steps, (std::vector<IntVector>{IntVector{0, 30}}));
    // Taken by another widget, or in the middle of a drag: not a begin.
    EXPECT_FALSE(drag.OnInput({0, 0}, 0.0f, 1, false));
    drag.Stop();
    EXPECT_FALSE(drag.OnInput({0, 0}, 0.0f, 1, true));
    EXPECT_FALSE(drag.OnInput({0, 0}, 0.0f, 3, false));
    // A slow release ends at once.
    Input(100, 400, 1);
    Input(100, 400, 3);
    EXPECT_EQ(drag.GetState(), ui::CMapDragHandler::kIdle);
    ui::CMapDragHandler unwired(view.get());
    EXPECT_FALSE(unwired.OnInput({0, 0}, 0.0f, 1, false));
}

TEST_F(MapDragTest, InertiaLoses2000PixelsPerSecondEachSecond)
{
    TwoAreas(false);
    drag = ui::CMapDragHandler(view.get());
    drag.SetMoveCallback([this](const IntVector& delta) { steps.push_back(delta); });
    Fling(48); // 48 px in 16 ms: 3000 px/s
    ASSERT_EQ(drag.GetState(), ui::CMapDragHandler::kInertia);
    EXPECT_FLOAT_EQ(drag.GetSpeed(), 3000.0f);
    int frames = 0;
    float speed = drag.GetSpeed();
    while (drag.GetState() == ui::CMapDragHandler::kInertia && frames < 200) {
        Frame();
        ++frames;
        if (drag.GetState() != ui::CMapDragHandler::kInertia || drag.GetSpeed() <= 0.01f)
            continue;
        ASSERT_NEAR(speed - drag.GetSpeed(), 32.0f, 0.01f) << "frame " << frames;
        speed = drag.GetSpeed();
    }
    EXPECT_EQ(drag.GetState(), ui::CMapDragHandler::kIdle);
    // 3000 / 32 frames of slowing, then the frame that sees it stopped.
    EXPECT_EQ(frames, 95);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], (IntVector{0, 48}));
    EXPECT_EQ(steps[1], (IntVector{0, 47}));
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_LE(steps[i].y, steps[i - 1].y);
}

TEST_F(MapDragTest, LongFramesCountAs100MsAndAPauseDoesNotJump)
{
    TwoAreas(false);
    drag = ui::CMapDragHandler(view.get());
    drag.SetMoveCallback([this](const IntVector& delta) { steps.push_back(delta); });
    Fling(48);
    Frame(500);
    // 3000 px/s for 100 ms, truncated in single precision.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NEAR(steps[0].y, 300, 1);
    drag.SetPaused(true);
    Frame(1000);
    EXPECT_EQ(steps.size(), 1u);
    drag.SetPaused(false);
    Frame();
    ASSERT_EQ(steps.size(), 2u);
    // 2800 px/s after the capped frame, for 16 ms.
    EXPECT_EQ(steps[1].y, 44);
    drag.Stop();
    Frame();
    EXPECT_EQ(steps.size(), 2u);
    drag.ScrollByWheel({5, 5}, 2);
    EXPECT_EQ(steps.back(), (IntVector{0, 140}));
    drag.ScrollByWheel({5, 5}, -1);
    EXPECT_EQ(steps.back(), (IntVector{0, -70}));
}

TEST_F(MapDragTest, AReleaseInTheClosedAreaSpringsBack)
{
    TwoAreas();
    drag = ui::CMapDragHandler(view.get());
    drag.SetMoveCallback([this](const IntVector& delta) {
        steps.push_back(delta);
        view->SetPosition({0, view->GetPosition().y + delta.y});
    });
    SetTop(2500);
    const float ratio = view->GetClosedRatio();
    ASSERT_GT(ratio, 0.4f);
    // Inside the closed part the drag meets resistance.
    Input(100, 400, 1);
    Input(100, 420, 2);
    time.Step(kFrame);
    Input(100, 440, 2);
    EXPECT_EQ(steps.back(), (IntVector{0, static_cast<int>(40.0f * (1.0f - ratio))}));
    Input(100, 440, 3);
    ASSERT_EQ(drag.GetState(), ui::CMapDragHandler::kSpringBack);
    steps.clear();
    const float r = view->GetClosedRatio();
    Frame();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], (IntVector{0, static_cast<int>(-(r * 9990.0f + 10.0f) * 0.016f)}));
    int frames = 0;
    while (drag.GetState() != ui::CMapDragHandler::kIdle && frames++ < 200)
        Frame();
    EXPECT_EQ(drag.GetState(), ui::CMapDragHandler::kIdle);
    EXPECT_EQ(view->GetClosedRatio(), 0.0f);
    EXPECT_LE(view->TopEdge(), 2384);
}

// ---- Animated moves -----------------------------------------------------------------------

TEST_F(MapDragTest, AMoveReportsTheWholeDistanceAndCompletesOnce)
{
    CMapMoveHandler move;
    int sum = 0;
    move.SetMoveCallback([&sum](const IntVector& delta) { sum += delta.y; });
    int first = 0;
    int second = 0;
    move.MoveTo({0, 500}, 1000, [&first] { ++first; });
    EXPECT_TRUE(move.IsBusy());
    for (int i = 0; i < 200 && move.IsBusy(); ++i) {
        time.Step(kFrame);
        move.Update();
    }
    EXPECT_FALSE(move.IsBusy());
    EXPECT_EQ(sum, 500);
    EXPECT_EQ(first, 1);

    // A second move drops the first without its completion.
    first = 0;
    sum = 0;
    move.MoveTo({0, 300}, 1000, [&first] { ++first; });
    time.Step(kFrame);
    move.Update();
    move.MoveTo({0, -200}, 500, [&second] { ++second; });
    for (int i = 0; i < 200 && move.IsBusy(); ++i) {
        time.Step(kFrame);
        move.Update();
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    move.Update();
    EXPECT_EQ(second, 1);
}

} // namespace
} // namespace game
