/*
 * Checks the helpers that time, repaint, restart and reroute the clips shown by dialog widgets,
 * and effects such as the flight of a booster icon and the dust of a landing house. Clips are
 * written as small XML documents by ClipDoc and ImageObject, registered in SetUp and wrapped by
 * Widget as children of a dialog, from where the helpers find them by key. Time moves when a test
 * steps the clock and updates the clip. The landing tests use a fixture of their own that loads a
 * scene with one registered object.
 */
#include "FarmTestSupport.h"

#include "engine/gui/ClipWidget.h"
#include "engine/misc/anim/Clip.h"
#include "engine/misc/anim/ClipViewObject.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "engine/res/ResourceManager.h"
#include "game/app/BaseScene.h"
#include "game/level/GameObject.h"
#include "game/level/LevelModel.h"
#include "game/level/WidgetAnimations.h"
#include "game/ui/GameWindow.h"
#include "qe/ClipObject.h"
#include "qe/Level.h"
#include "qe/LevelRegistry.h"
#include "qe/Scene.h"
#include "qe/SceneObjectRegistry.h"
#include "qe/actions/PlayClipAction.h"

#include <string>

namespace game {
namespace {

using zj::misc::anim::CClip;
using zj::misc::anim::CClipObject;
using zj::misc::anim::ClipKeypoint;
using zj::misc::anim::test::Corners;
using zj::misc::anim::test::Kp;
using zj::misc::anim::test::Text;
using zj::res::MakeKey;

std::string ClipDoc(const std::string& body, float w, float h)
{
    return "<Clip x=\"0\" y=\"0\" w=\"" + Text(w) + "\" h=\"" + Text(h) + "\">" + body + "</Clip>";
}

// An image object of image with keypoints at the times, a w x h box at (x, y).
std::string ImageObject(const std::string& id, const std::string& image, float x, float y, float w, float h,
    std::initializer_list<int> times, const std::string& attributes = "vis=\"true\"")
{
    std::string body = "<image id=\"" + id + "\" i_id=\"" + image + "\" " + attributes + " p=\"" + Text(x) + " " +
        Text(y) + "\" py=\"" + Corners(w, h) + "\">";
    // Each keypoint lies one unit to the right of the one before, so a test can tell them apart:
    // times {0, 100, 200} from x 0 give x 0, 1 and 2.
    float at = x;
    for (int t : times)
        body += Kp(t, at++, y, w, h);
    return body + "</image>";
}

class WidgetAnimationsTest : public test::CFarmTest {
protected:
    void SetUp() override
    {
        // The base comes first; images and clips are added before Start, and the GUI asset is
        // loaded after it, because that goes through the resource manager.
        CFarmTest::SetUp();
        AddImage("px", 2, 2, [](int, int) { return 0xFFFFFFFFu; });
        AddImage("big", 200, 200, [](int, int) { return 0xFF00FF00u; });
        AddImage("booster_icon", 4, 4, [](int, int) { return 0xFF0000FFu; });
        AddTestFont();
        // The hidden object c has the longest run, 5000 ms, so a duration that counted it would
        // stand out against 1200.
        AddClip("timed", ClipDoc(ImageObject("a", "px", 10, 10, 4, 4, {0, 1200}) + ImageObject("b", "px", 10, 10, 4, 4, {0, 800}) +
                                     ImageObject("c", "px", 10, 10, 4, 4, {0, 5000}, "vis=\"false\""),
                                 40, 40));
        AddClip("inner", ClipDoc(ImageObject("object", "px", 10, 10, 20, 20, {0, 100}), 40, 40));
        AddClip("refit",
            ClipDoc(ImageObject("object", "px", 50, 25, 100, 50, {0, 300}) +
                        "<clip id=\"nest\" clip_id=\"timed\" vis=\"true\" p=\"20 20\">" + Kp(0, 20, 20, 40, 40) + "</clip>" +
                        "<text id=\"label\" ft=\"test_font\" tx=\"AB\" vis=\"true\" p=\"20 20\" py=\"" + Corners(30, 10) +
                        "\">" + Kp(0, 20, 20, 30, 10) + "</text>",
                100, 50));
        // Both this clip and the one nested in it hold an object called "object", which lets a
        // test follow the id through two levels.
        AddClip("outer", ClipDoc("<clip id=\"object\" clip_id=\"inner\" vis=\"true\" p=\"20 20\">" + Kp(0, 20, 20, 40, 40) +
                                     "</clip>",
                             40, 40));
        AddClip("path3", ClipDoc(ImageObject("path", "px", 0, 0, 4, 4, {0, 100, 200}), 40, 40));
        // The path ends at 400 ms and the flying picture at 700, so the effect as a whole takes
        // 700.
        AddClip("effect", ClipDoc(ImageObject("path", "px", 0, 0, 4, 4, {0, 400}) +
                                      ImageObject("object", "px", 0, 0, 4, 4, {0, 700}),
                              40, 40));
        AddGuiAsset("farm_kit", "<GUI><window id='game_window' width='200' height='80'/></GUI>");
        Start(200, 80);
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(MakeKey("farm_kit")), zj::core::kResultOk);
        dialog = new ui::CWidget(MakeKey("dialog"), 0, 0);
    }
    void TearDown() override
    {
        dialog.reset();
        CFarmTest::TearDown();
    }

    // A clip widget of the clip, a child of the dialog when named.
    zj::gui::CClipWidget* Widget(const char* clip, const char* name = "")
    {
        zj::misc::CRefPtr<zj::gui::CClipWidget> widget(new zj::gui::CClipWidget(MakeKey(name), 0, 0));
        widget->SetClip(MakeKey(clip));
        dialog->AddChild(widget);
        // The dialog holds the reference, so the plain pointer stays valid until TearDown.
        return widget.get();
    }

    static CClipObject& Object(CClip& clip, const char* id)
    {
        // The id has to exist in the clip, because the result is dereferenced after the check.
        CClipObject* object = clip.FindObject(MakeKey(id));
        EXPECT_NE(object, nullptr) << id;
        return *object;
    }

    zj::misc::CRefPtr<ui::CWidget> dialog;
};

TEST_F(WidgetAnimationsTest, DurationIsTheLongestVisibleObjectOverItsSpeed)
{
    CClip& clip = Widget("timed")->GetClip();
    clip.Pause(); // every object then runs on a timer of its own
    const struct {
        // Object a ends at 1200 ms and b at 800. At speed 2 they take 600 and 400, so 600 wins. A
        // speed below one does not lengthen the result: b at 0.5 counts as 800, not 1600, and a at
        // 0.5 as 1200, not 2400.
        float speedA, speedB;
        int32_t expected;
    } cases[] = {{2, 2, 600}, {1, 0.5f, 1200}, {0.5f, 4, 1200}};
    for (const auto& c : cases) {
        Object(clip, "a").GetTimer()->speed = c.speedA;
        Object(clip, "b").GetTimer()->speed = c.speedB;
        EXPECT_EQ(GetAnimDuration(clip), c.expected) << c.speedA << " " << c.speedB;
    }
    EXPECT_EQ(GetAnimDuration(CClip()), 0);
    EXPECT_EQ(GetButtonAnimDuration(dialog.get()), 0); // no clip widget
    EXPECT_EQ(GetWidgetClip(dialog.get()), nullptr);
    EXPECT_EQ(GetWidgetClip(nullptr), nullptr);
}

TEST_F(WidgetAnimationsTest, RefittingScalesTheImageIntoTheOldBox)
{
    CClip& clip = Widget("refit")->GetClip();
    CClipObject& object = Object(clip, "object");
    ASSERT_EQ(object.GetKeypointCount(), 2);
    // The object's box is 100 x 50 and the picture 200 x 200. The scale that fits both sides is
    // min(100 / 200, 50 / 200) = 0.25, giving 50 x 50 around the centre, or corners at 25 each
    // way.
    SetAnimObjectImage(clip, MakeKey("big"), MakeKey("object"), true);
    const auto corners = object.GetCorners();
    for (const auto& p : corners.points) {
        EXPECT_FLOAT_EQ(std::abs(p.x), 25.0f);
        EXPECT_FLOAT_EQ(std::abs(p.y), 25.0f);
    }
    // The keypoints carry corners of their own and have to shrink with the object, or playing the
    // clip would bring back the old shape.
    for (int k = 0; k < 2; ++k) {
        const ClipKeypoint& kp = object.GetKeypoints()[k];
        EXPECT_FLOAT_EQ(std::abs(kp.corners[0]), 25.0f); // 50 x 0.5
        EXPECT_FLOAT_EQ(std::abs(kp.corners[1]), 25.0f); // 25 x 1.0
        EXPECT_FLOAT_EQ(std::abs(kp.corners[4]), 25.0f);
        EXPECT_FLOAT_EQ(std::abs(kp.corners[5]), 25.0f);
    }
    EXPECT_STREQ(object.GetAssetId().GetText(), "big");
}

TEST_F(WidgetAnimationsTest, WithoutRefitOnlyThePictureChanges)
{
    zj::gui::CClipWidget* widget = Widget("refit");
    CClip& clip = widget->GetClip();
    CClipObject& object = Object(clip, "object");
    const auto before = object.GetCorners();
    const ClipKeypoint first = object.GetKeypoints()[0];
    SetButtonAnimImage(widget, MakeKey("big"), MakeKey("object"), false);
    EXPECT_STREQ(object.GetAssetId().GetText(), "big");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(object.GetCorners().points[i].x, before.points[i].x);
        EXPECT_EQ(object.GetCorners().points[i].y, before.points[i].y);
    }
    EXPECT_EQ(object.GetKeypoints()[0].corners[0], first.corners[0]);

    // A clip object takes a clip id; a text object and a missing one are left alone.
    SetAnimObjectImage(clip, MakeKey("inner"), MakeKey("nest"), false);
    EXPECT_STREQ(static_cast<zj::misc::anim::CClipViewObject&>(Object(clip, "nest")).GetClip().GetId().GetText(), "inner");
    CClipObject& label = Object(clip, "label");
    const auto labelCorners = label.GetCorners();
    // Refit is asked for, yet a text has no picture to fit, so its corners stay.
    SetAnimObjectImage(clip, MakeKey("big"), MakeKey("label"), true);
    EXPECT_EQ(label.GetCorners().points[2].x, labelCorners.points[2].x);
    SetAnimObjectImage(clip, MakeKey("big"), MakeKey("none"), true);
}

TEST_F(WidgetAnimationsTest, TheNestedObjectOfAChildGetsTheImage)
{
    zj::gui::CClipWidget* widget = Widget("outer", "goal");
    // The key goal names the child widget. The picture goes to the image in the nested clip, not
    // to the clip object of the same id above it.
    SetChildAnimObjectImage(dialog.get(), MakeKey("goal"), MakeKey("big"));
    auto& nested = static_cast<zj::misc::anim::CClipViewObject&>(Object(widget->GetClip(), "object"));
    CClipObject& inner = Object(nested.GetClip(), "object");
    EXPECT_STREQ(inner.GetAssetId().GetText(), "big");
    // 20 x 20 refitted: the picture keeps the box.
    EXPECT_FLOAT_EQ(inner.GetCorners().points[2].x, 10.0f);
    SetChildAnimObjectImage(dialog.get(), MakeKey("none"), MakeKey("big"));
}

TEST_F(WidgetAnimationsTest, RestartingShowsEnablesAndPlaysFromTheStart)
{
    zj::gui::CClipWidget* widget = Widget("timed", "tick");
    // Half a second passes first, so that a restart has progress to undo.
    time.Step(500);
    widget->GetClip().Update();
    widget->SetFlags(3);
    RestartButtonAnimation(widget);
    EXPECT_EQ(widget->GetFlags(), 0u);
    // The hidden object c is restarted too, though it does not count for the duration.
    for (const auto& object : widget->GetClip().GetObjects()) {
        EXPECT_EQ(object->GetCurrentTime(), 0);
        EXPECT_EQ(object->GetState(), CClipObject::kPlaying);
    }
    widget->SetFlags(3);
    RestartChildAnimation(dialog.get(), MakeKey("tick"));
    EXPECT_EQ(widget->GetFlags(), 0u);
    RestartChildAnimation(dialog.get(), MakeKey("none"));
    RestartButtonAnimation(nullptr);
}

TEST_F(WidgetAnimationsTest, AChildIsShownAtItsStartOrItsEnd)
{
    zj::gui::CClipWidget* widget = Widget("timed", "star");
    widget->SetFlags(3);
    ShowChildAnimationAtEnd(dialog.get(), MakeKey("star"));
    EXPECT_EQ(widget->GetFlags(), 2u); // shown, still disabled
    CClip& clip = widget->GetClip();
    // The clip is held at 1200, the end of a, and the 300 ms stepped below do not move it.
    EXPECT_EQ(Object(clip, "a").GetCurrentTime(), 1200);
    EXPECT_EQ(Object(clip, "a").GetState(), CClipObject::kPaused);
    time.Step(300);
    clip.Update();
    EXPECT_EQ(Object(clip, "a").GetCurrentTime(), 1200);

    widget->SetFlags(1);
    ShowChildAnimationAtStart(dialog.get(), MakeKey("star"));
    EXPECT_EQ(widget->GetFlags(), 0u);
    EXPECT_EQ(Object(clip, "a").GetCurrentTime(), 0);
    EXPECT_EQ(Object(clip, "a").GetState(), CClipObject::kPaused);
    ShowChildAnimationAtEnd(dialog.get(), MakeKey("none"));
    ShowChildAnimationAtStart(dialog.get(), MakeKey("none"));
}

TEST_F(WidgetAnimationsTest, PathKeypointsAreReplaced)
{
    CClip& clip = Widget("path3")->GetClip();
    CClipObject& path = Object(clip, "path");
    ASSERT_EQ(path.GetKeypointCount(), 3);
    ClipKeypoint k = path.GetKeypoints()[1];
    k.x = 77;
    SetAnimPathPoint(clip, 1, k, MakeKey("path"));
    ASSERT_EQ(path.GetKeypointCount(), 3);
    EXPECT_EQ(path.GetKeypoints()[0].x, 0.0f);
    EXPECT_EQ(path.GetKeypoints()[1].x, 77.0f);
    EXPECT_EQ(path.GetKeypoints()[2].x, 2.0f);
    // With three keypoints the valid indices are 0 to 2. 3 is the first one past the end and must
    // not append, and -1 must not reach before the list.
    for (int index : {5, 3, -1}) {
        k.x = 99;
        SetAnimPathPoint(clip, index, k, MakeKey("path"));
        EXPECT_EQ(path.GetKeypointCount(), 3);
        EXPECT_EQ(path.GetKeypoints()[1].x, 77.0f);
    }

    // Copies are needed because the call replaces the list they are read from. The middle keypoint
    // goes, and b keeps its own time, so the path still ends at 200 ms.
    ClipKeypoint a = path.GetKeypoints()[0];
    ClipKeypoint b = path.GetKeypoints()[2];
    a.x = -5;
    b.x = 50;
    SetPathEndpoints(clip, a, b, MakeKey("path"));
    ASSERT_EQ(path.GetKeypointCount(), 2);
    EXPECT_EQ(path.GetKeypoints()[0].x, -5.0f);
    EXPECT_EQ(path.GetKeypoints()[1].x, 50.0f);
    EXPECT_EQ(path.GetEndTime(), 200);
    SetPathEndpoints(clip, a, b, MakeKey("none"));
}

// The level screen's window over a scene 400 x 40 whose safe rectangle is 100 wide from
// x 10: a view of 200 x 80 scales it by 2 from (10, -20).
TEST_F(WidgetAnimationsTest, TheUseEffectFliesFromThePointToTheCentre)
{
    // A model of no described level plays the scene "Game_00".
    WriteLevel("GameLevel", "Game_00", "size=\"400 40\" work_area=\"10 0 100 20\"", "");
    zj::misc::CRefPtr<CGameWindow> hud(new CGameWindow(std::make_shared<CMissionLevelModel>(999)));
    CGameScene& base = *hud->GetGameScene();
    ASSERT_NE(base.GetScene(), nullptr);
    hud->GetSceneView().SetTargetSize(200, 80);
    hud->GetSceneView().SetFitMode(1);
    ASSERT_EQ(hud->GetSceneView().GetScaleX(), 2.0f);
    ASSERT_EQ(hud->GetSceneView().GetScaleY(), 2.0f);
    ASSERT_EQ(hud->GetSceneView().GetOffsetX(), 10);
    ASSERT_EQ(hud->GetSceneView().GetOffsetY(), -20);
    // ConvertPoint subtracts the offset and then scales: (20 - 10) * 2 = 20. The way back is 40 /
    // 2 - 20 = 0, and the integer form drops the fraction, so 21 gives 21 / 2 + 10 = 20.5, then
    // 20.
    EXPECT_EQ(hud->ConvertPoint({20, 0}).x, 20.0f);
    EXPECT_EQ(hud->ConvertPointBack({20, 40}).y, 0.0f);
    const platform::POINT back = hud->ConvertPointBackInt({21, 41});
    EXPECT_EQ(back.x, 20);
    EXPECT_EQ(back.y, 0);

    zj::misc::CRefPtr<zj::gui::CClipWidget> effect(new zj::gui::CClipWidget(MakeKey("use_booster_ef"), 0, 0));
    effect->SetClip(MakeKey("effect"));
    effect->SetPositionXY(30, 5);
    effect->SetFlags(1);
    hud->AddChild(effect);
    const float point[2] = {60, 40};
    const int32_t duration = PlayUseBoosterEffect(*hud, *base.GetScene(), 2, point);
    EXPECT_EQ(duration, 700);
    EXPECT_EQ(effect->GetFlags() & 1u, 0u);
    CClip& clip = effect->GetClip();
    CClipObject& path = Object(clip, "path");
    ASSERT_EQ(path.GetKeypointCount(), 2);
    // ConvertPoint(ConvertPointBack(60, 40) - (30, 5)) = ConvertPoint((40, 0) - (30, 5)) = (0, 30).
    EXPECT_FLOAT_EQ(path.GetKeypoints()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(path.GetKeypoints()[0].y, 30.0f);
    // ConvertPoint(200, 20) - (30, 5) = (380, 80) - (30, 5).
    EXPECT_FLOAT_EQ(path.GetKeypoints()[1].x, 350.0f);
    // The widget's position is taken off before the scaling at the start point but after it at the
    // end, which is why 30 and 5 weigh twice as much in the first keypoint.
    EXPECT_FLOAT_EQ(path.GetKeypoints()[1].y, 75.0f);
    EXPECT_EQ(path.GetKeypoints()[0].time, 0);
    // The new endpoints keep the clip's own times, so the flight still takes 400 of the 700 ms.
    EXPECT_EQ(path.GetKeypoints()[1].time, 400);
    EXPECT_STREQ(Object(clip, "object").GetAssetId().GetText(), "booster_icon");
    for (const auto& object : clip.GetObjects()) {
        EXPECT_EQ(object->GetCurrentTime(), 0);
        EXPECT_EQ(object->GetState(), CClipObject::kPlaying);
    }
    // The pet's effect widget is missing: nothing, 0 ms.
    EXPECT_EQ(PlayUsePetEffect(*hud, *base.GetScene(), 6, point), 0);
}

class LandingEffectTest : public test::CFarmTest {
protected:
    void SetUp() override
    {
        CFarmTest::SetUp();
        // Registered before a level is loaded, since the loader makes the house from the ctype
        // test_game. TearDown removes it again, because the registry outlives the test.
        qe::SceneObjectRegistry()["test_game"] = [](qe::CScene& s) { return std::make_unique<CGameObject>(s); };
        AddImage("px", 2, 2, [](int, int) { return 0xFFFFFFFFu; });
        AddClip("dust", ClipDoc(ImageObject("d", "px", 10, 10, 4, 4, {0, 900}), 20, 20));
        Start();
    }
    void TearDown() override
    {
        CFarmTest::TearDown();
        qe::SceneObjectRegistry().erase("test_game");
    }
    CGameObject* Open(const std::string& effects)
    {
        WriteLevel("farm", "field", "size=\"800 600\"",
            effects + "<group id=\"house\" ctype=\"test_game\"><image id=\"body\" image_id=\"px\" offset=\"300 200\" "
                      "size=\"20 20\"/></group>");
        EXPECT_NE(OpenScene("farm", "field"), nullptr);
        return dynamic_cast<CGameObject*>(scene->FindObject(MakeKey("house")));
    }
};

TEST_F(LandingEffectTest, AClonePlaysOverTheObject)
{
    // The prototype sits at (0, 0) with flags of its own; the clone has to move to the house at
    // (300, 200), be visible and lie one z step above it.
    CGameObject* house = Open("<clip id=\"landing_effect_house\" clip_id=\"dust\" offset=\"0 0\" object_flags=\"2\"/>");
    ASSERT_NE(house, nullptr);
    house->Update();
    const size_t before = scene->GetObjectCount();
    qe::actions::CActionPtr action;
    qe::CClipObject* effect = nullptr;
    // action and effect are filled by the call and start empty, so both show whether a clone was
    // made.
    PlayHouseLandingEffect(action, *house, effect);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(action);
    EXPECT_NE(effect, scene->FindObject(MakeKey("landing_effect_house")));
    EXPECT_EQ(effect->GetPosition().x, 300.0f);
    EXPECT_EQ(effect->GetPosition().y, 200.0f);
    EXPECT_EQ(effect->GetZ(), house->GetZ() + 1.0f);
    EXPECT_FALSE(effect->HasFlag(qe::CSceneObject::kFlagHidden));
    // The action runs 500 ms, shorter than the clip's 900.
    EXPECT_EQ(action->GetDuration(), 500u);
    EXPECT_NE(dynamic_cast<qe::actions::CPlayClipAction*>(action.get()), nullptr);
    // The clone joins the scene's objects with the next frame, so the count is taken after it.
    Frame();
    EXPECT_EQ(scene->GetObjectCount(), before + 1);
}

TEST_F(LandingEffectTest, WithoutThePrototypeNothingIsAdded)
{
    CGameObject* house = Open("");
    ASSERT_NE(house, nullptr);
    const size_t before = scene->GetObjectCount();
    qe::actions::CActionPtr action;
    qe::CClipObject* effect = nullptr;
    PlayPetLandingEffect(action, *house, effect);
    PlayHouseLandingEffect(action, *house, effect);
    EXPECT_EQ(effect, nullptr);
    EXPECT_FALSE(action);
    // A frame is run first so that an addition still pending would be counted.
    Frame();
    EXPECT_EQ(scene->GetObjectCount(), before);
}

} // namespace
} // namespace game
