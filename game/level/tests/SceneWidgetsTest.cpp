/*
 * Loads a small level with progress bars, a button, an arrow, a balance and a movable image, and
 * checks them by the pixels drawn and by their state as the level clock runs. The fixture
 * registers the game's classes, writes the level and opens it, in that order, so that the elements
 * are made as the classes under test. The tests find the objects by id, change them, then draw the
 * scene or step frames. The object registry is shared by the whole program, so the fixture puts it
 * back at the end.
 */
#include "FarmTestSupport.h"

#include "engine/graphics/tests/TextContentTest.h"
#include "game/level/SceneWidgets.h"
#include "game/level/SinusMoveAction.h"
#include "game/ui/TypeRegistration.h"
#include "qe/Level.h"
#include "qe/Scene.h"
#include "qe/SceneObjectRegistry.h"

#include <cmath>
#include <string>

namespace game {
namespace {

using zj::res::MakeKey;
namespace testfont = zj::graphics::test::testfont;

// As read back from a drawn frame, without alpha; the images made in SetUp carry the same colours
// with alpha FF on top.
constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kBlue = 0x0000FFu;
constexpr uint32_t kGreen = 0x00FF00u;
constexpr uint32_t kYellow = 0xFFFF00u;

// An opaque image element; hidden ones are drawn only where their owner draws them.
std::string Image(const std::string& id, const std::string& image, float x, float y, float w, float h,
    bool hidden = false)
{
    return "<image id=\"" + id + "\" image_id=\"" + image + "\" color=\"#255 255 255 255\" offset=\"" +
        std::to_string(x) + " " + std::to_string(y) + "\" size=\"" + std::to_string(w) + " " + std::to_string(h) +
        "\"" + (hidden ? " object_flags=\"2\"" : "") + "/>";
}

// A red bar over a blue background, 40 x 40 centred on (x, 20).
std::string Bar(const std::string& id, const std::string& ctype, float x, const std::string& more)
{
    // The red element is hidden so that the scene does not draw it whole; the progress bar draws
    // its share of it. What comes in more is added last and so lies over the bar.
    return "<group id=\"" + id + "\" ctype=\"" + ctype + "\">" + Image("background", "blue", x, 20, 40, 40) +
        Image("bar", "red", x, 20, 40, 40, true) + more + "</group>";
}

// The game's farm classes registered as the game does; the registry is put back after.
class SceneWidgetsTest : public test::CFarmTest {
protected:
    void SetUp() override
    {
        CFarmTest::SetUp();
        // Taken before the game's classes are registered, or their rows would be saved too.
        m_savedRegistry = qe::SceneObjectRegistry();
        RegisterGameObjects();
        qe::SceneObjectRegistry()["test_button"] = CreateSceneObject<CSceneButton>;
        for (const auto& [id, colour] : std::vector<std::pair<const char*, uint32_t>>{{"red", 0xFFFF0000u},
                 {"blue", 0xFF0000FFu}, {"green", 0xFF00FF00u}, {"yellow", 0xFFFFFF00u}, {"white", 0xFFFFFFFFu}})
            AddImage(id, 4, 4, [colour = colour](int, int) { return colour; });
        // Four frames of 100 ms for the button's image.
        AddImage("strip", 40, 10, [](int, int) { return 0xFFFF0000u; });
        AddAnimatedImage("button_frames", "strip",
            "<AnimationData><frames width=\"10\" height=\"10\"><frame/><frame x=\"10\"/><frame x=\"20\"/>"
            "<frame x=\"30\"/></frames><sequence type=\"loop\"><frame number=\"0\" delay=\"100\"/>"
            "<frame number=\"1\" delay=\"100\"/><frame number=\"2\" delay=\"100\"/><frame number=\"3\" delay=\"100\"/>"
            "</sequence></AnimationData>");
        AddTestFont();
        Start(200, 150);
        // The bars cover x 0 to 39, 60 to 99 and 120 to 159 in the rows 0 to 39; the glosses cover
        // the rows 0 to 9. The pixel checks in the tests count on these places.
        WriteLevel("farm", "field", "size=\"200 150\"",
            Bar("plain", "progress_bar", 20, "") + Bar("house", "house_progress_bar", 80, Image("gloss", "green", 80, 5, 40, 10, true)) +
                Bar("well", "well_progress_bar", 140,
                    Image("money_back", "yellow", 140, 50, 10, 10) + Image("gamescreen_icons_water", "white", 160, 50, 10, 10) +
                        Image("gloss", "green", 140, 5, 40, 10)) +
                "<group id=\"btn\" ctype=\"test_button\">" + Image("btn_image", "button_frames", 50, 110, 100, 20) + "</group>" +
                "<image id=\"arrow\" ctype=\"arrow_pointer\" image_id=\"white\" offset=\"190 140\" size=\"4 4\"/>" +
                "<group id=\"coins\" ctype=\"balance\">" + Image("c", "white", 190, 100, 4, 4) + "</group>" +
                Image("mover", "white", 0, 0, 2, 2));
        ASSERT_NE(OpenScene("farm", "field"), nullptr);
    }
    void TearDown() override
    {
        // The level goes first, while the classes it was made from are still registered.
        CFarmTest::TearDown();
        qe::SceneObjectRegistry() = m_savedRegistry;
    }

    template <class T>
    T* Find(const char* id) const
    {
        // Null both for an unknown id and for an object of another class, so finding one also
        // proves its class.
        return dynamic_cast<T*>(scene->FindObject(MakeKey(id)));
    }

    // Every bar at value of maximum.
    void SetBars(uint32_t value, uint32_t maximum)
    {
        for (const char* id : {"plain", "house", "well"}) {
            // The maximum goes first, because SetValue cuts the value down to the maximum of that
            // moment.
            Find<CSceneProgressBar>(id)->SetMaximum(maximum);
            Find<CSceneProgressBar>(id)->SetValue(value);
        }
    }

private:
    qe::CSceneObjectRegistry m_savedRegistry;
};

TEST_F(SceneWidgetsTest, TheRowsMakeTheirClassesOnTheirElements)
{
    EXPECT_NE(Find<CSceneProgressBar>("plain"), nullptr);
    EXPECT_NE(Find<CHouseProgressBar>("house"), nullptr);
    EXPECT_NE(Find<CWellProgressBar>("well"), nullptr);
    EXPECT_NE(Find<CArrowPointer>("arrow"), nullptr);
    EXPECT_NE(Find<CBalance>("coins"), nullptr);
    EXPECT_EQ(Find<CSceneProgressBar>("plain")->GetDirection(), 0);
    EXPECT_EQ(Find<CSceneProgressBar>("house")->GetDirection(), 1);
    EXPECT_EQ(Find<CSceneProgressBar>("well")->GetDirection(), 1);
    // Copies keep their class.
    EXPECT_NE(dynamic_cast<CBalance*>(Find<CBalance>("coins")->Clone().get()), nullptr);
    EXPECT_NE(dynamic_cast<CArrowPointer*>(Find<CArrowPointer>("arrow")->Clone().get()), nullptr);
}

TEST_F(SceneWidgetsTest, BarsFillTheirShareFromTheLeftOrTheBottom)
{
    // 30 of 120 is a quarter, so 10 of the 40 pixels are red.
    SetBars(30, 120);
    const ui::test::CFrame frame = DrawScene();
    // The plain bar: the left 10 columns.
    EXPECT_EQ(frame.At(0, 20), kRed);
    EXPECT_EQ(frame.At(9, 39), kRed);
    EXPECT_EQ(frame.At(10, 20), kBlue);
    EXPECT_EQ(frame.At(39, 0), kBlue);
    // House and well: the bottom 10 rows (the glosses over the top rows).
    for (int x : {80, 140}) {
        EXPECT_EQ(frame.At(x - 20, 39), kRed) << x;
        EXPECT_EQ(frame.At(x + 19, 30), kRed) << x;
        EXPECT_EQ(frame.At(x, 29), kBlue) << x;
        EXPECT_EQ(frame.At(x, 15), kBlue) << x;
    }
}

TEST_F(SceneWidgetsTest, TheValueStopsAtTheMaximum)
{
    CSceneProgressBar* bar = Find<CSceneProgressBar>("plain");
    bar->SetMaximum(120);
    bar->SetValue(200);
    EXPECT_EQ(bar->GetValue(), 120u);
    bar->SetMaximum(50);
    EXPECT_EQ(bar->GetValue(), 120u); // not clamped again
    bar->SetLevel(3);
    EXPECT_EQ(bar->GetLevel(), 3);
}

TEST_F(SceneWidgetsTest, WithoutAMaximumOnlyTheBackgroundShows)
{
    SetBars(0, 0);
    // A value over a maximum of 0 has no share. The pixels read below lie near the left and bottom
    // edges, where a fill in either direction would start.
    Find<CSceneProgressBar>("plain")->SetValue(5);
    const ui::test::CFrame frame = DrawScene();
    for (int x : {5, 65, 125})
        EXPECT_EQ(frame.At(x, 35), kBlue) << x;
}

TEST_F(SceneWidgetsTest, MovingABarPutsTheBackgroundOnTheTarget)
{
    CHouseProgressBar* house = Find<CHouseProgressBar>("house");
    // The whole group moves as far as the background does from (80, 20) to (100, 100), 20 right
    // and 80 down, so the gloss goes from (80, 5) to (100, 85).
    house->SetPosition(100, 100);
    EXPECT_EQ(house->GetPosition().x, 100.0f);
    EXPECT_EQ(house->GetPosition().y, 100.0f);
    const qe::CSceneObject* gloss = house->FindChild(MakeKey("gloss"));
    const qe::CSceneObject* bar = house->FindChild(MakeKey("bar"));
    EXPECT_EQ(gloss->GetPosition().x, 100.0f);
    EXPECT_EQ(gloss->GetPosition().y, 85.0f);
    EXPECT_EQ(bar->GetPosition().x, 100.0f);
    EXPECT_EQ(bar->GetPosition().y, 100.0f);
}

TEST_F(SceneWidgetsTest, TheHouseGlossCoversTheBarOnceItFills)
{
    SetBars(30, 120);
    ui::test::CFrame frame = DrawScene();
    EXPECT_EQ(frame.At(61, 5), kGreen);
    EXPECT_EQ(frame.At(99, 5), kGreen);
    // The level hides this gloss and the bar shows it by its value, so at 0 the top rows are plain
    // background.
    SetBars(0, 120);
    frame = DrawScene();
    EXPECT_EQ(frame.At(61, 5), kBlue);
    EXPECT_EQ(frame.At(80, 5), kBlue);
}

TEST_F(SceneWidgetsTest, TheWellShowsItsIconsAndAShownGloss)
{
    SetBars(30, 120);
    CWellProgressBar* well = Find<CWellProgressBar>("well");
    ui::test::CFrame frame = DrawScene();
    EXPECT_EQ(frame.At(140, 50), kYellow);
    EXPECT_EQ(frame.At(160, 50), 0xFFFFFFu);
    EXPECT_EQ(frame.At(140, 5), kGreen);
    // One call governs both the money background and the water icon. The well's gloss goes by its
    // own hidden flag instead, which the test sets itself.
    well->ShowMoneyIcon(false);
    well->FindChild(MakeKey("gloss"))->AddFlags(qe::CSceneObject::kFlagHidden);
    EXPECT_TRUE(well->FindChild(MakeKey("money_back"))->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_TRUE(well->FindChild(MakeKey("gamescreen_icons_water"))->HasFlag(qe::CSceneObject::kFlagHidden));
    frame = DrawScene();
    EXPECT_NE(frame.At(140, 50), kYellow);
    EXPECT_NE(frame.At(160, 50), 0xFFFFFFu);
    EXPECT_EQ(frame.At(140, 5), kBlue);
    well->ShowMoneyIcon(true);
    EXPECT_FALSE(well->FindChild(MakeKey("money_back"))->HasFlag(qe::CSceneObject::kFlagHidden));
}

TEST_F(SceneWidgetsTest, AButtonBindsItsImageAndLaysOutItsLabel)
{
    CSceneButton* button = Find<CSceneButton>("btn");
    ASSERT_NE(button, nullptr);
    // The label's own width of 7 loses to the image, which is 100 by 20 around (50, 110) and so
    // covers x 0 to 99 and y 100 to 119.
    button->Setup(MakeKey("btn"),
        Value::FromJson(R"({"label": {"text": "AB", "font": "test_font", "justification": "right", "width": 7}})"));
    qe::CImageObject* image = button->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->GetId().GetText(), "btn_image");
    EXPECT_TRUE(image->IsAnimationHeld());
    EXPECT_EQ(image->GetAnimationTime(), 0);
    EXPECT_FALSE(image->HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_EQ(button->GetPosition().x, 50.0f);
    const SceneButtonText& text = button->GetText();
    EXPECT_EQ(text.width, 100.0f); // the image's box, not the label's own
    EXPECT_EQ(text.height, 20.0f);
    ASSERT_GT(text.textWidth, 0.0f);
    EXPECT_EQ(text.textX, 100.0f - text.textWidth);
    EXPECT_EQ(text.textY, 0.0f);
    EXPECT_TRUE(button->OnTouch({50, 110}));

    // The glyphs are white boxes over the red image, right-aligned in its box.
    const ui::test::CFrame frame = DrawScene();
    // The image starts at x 0, so positions within it are also frame positions; the pixel read
    // lies just inside the last glyph.
    const int right = static_cast<int>(text.textX + text.textWidth);
    EXPECT_EQ(frame.At(right - testfont::kAdvance + 1, 105), 0xFFFFFFu);
    EXPECT_EQ(frame.At(5, 105), kRed);

    // Disabling puts the image on its last frame, which starts at 300 ms after three frames of
    // 100, and enabling goes back to time 0. The image and the button are both closed to touches,
    // so neither can catch the tap.
    button->SetDisabled(true);
    EXPECT_TRUE(button->IsDisabled());
    EXPECT_EQ(image->GetAnimationTime(), 300);
    EXPECT_TRUE(image->HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_TRUE(button->HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_FALSE(button->OnTouch({50, 110}));
    button->SetDisabled(false);
    EXPECT_EQ(image->GetAnimationTime(), 0);
    EXPECT_FALSE(button->HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_TRUE(button->OnTouch({50, 110}));
    // Moves are anchored on the image.
    button->SetPosition(60, 120);
    EXPECT_EQ(image->GetPosition().x, 60.0f);
    EXPECT_EQ(image->GetPosition().y, 120.0f);
}

TEST_F(SceneWidgetsTest, JustificationTextsGiveTheirBits)
{
    // Horizontally 2 is the centre and 8 the right, vertically 4 is the centre and 32 the bottom.
    // A direction the text leaves out falls back to 1 or 16: center_y alone gives 1 | 4, right
    // alone 8 | 16.
    const struct {
        const char* text;
        int32_t bits;
    } cases[] = {{"center_x bottom", 2 | 32}, {"center_y", 1 | 4}, {"", 1 | 16}, {"right", 8 | 16},
        {"center_x center_y", 2 | 4}};
    for (const auto& c : cases)
        EXPECT_EQ(SceneButtonText::ParseJustification(c.text), c.bits) << c.text;

    SceneButtonText text;
    // Loaded without a button, the text uses its own box. A text 20 wide and 10 high would sit at
    // x (100 - 20) / 2 + 3 = 43 and y 4 + 30 - 10 = 24.
    text.Load(Value::FromJson(R"({"text": "AB", "font": "test_font", "justification": "center_x bottom",
        "x": 3, "y": 4, "width": 100, "height": 30})"));
    ASSERT_GT(text.textWidth, 0.0f);
    EXPECT_EQ(text.textX, (100 - text.textWidth) / 2 + 3);
    EXPECT_EQ(text.textY, 4 + 30 - text.textHeight);
}

TEST_F(SceneWidgetsTest, ALabelWithoutAKnownFontIsNeitherLaidOutNorDrawn)
{
    CSceneButton* button = Find<CSceneButton>("btn");
    button->Setup(MakeKey("btn"), Value::FromJson(R"({"label": {"text": "AB", "font": "nofont", "justification": "right"}})"));
    EXPECT_EQ(button->GetText().font, nullptr);
    EXPECT_EQ(button->GetText().textWidth, 0.0f);
    const ui::test::CFrame frame = DrawScene();
    for (int x = 0; x < 100; x += 4)
        EXPECT_EQ(frame.At(x, 105), kRed) << x;
}

TEST_F(SceneWidgetsTest, TheArrowStaysThenFades)
{
    CArrowPointer* arrow = Find<CArrowPointer>("arrow");
    ASSERT_NE(arrow, nullptr);
    // The fade runs as an action of the level, so the arrow has to be bound to it first.
    arrow->SetScene(owner.get());
    arrow->Hide();
    arrow->Show(true);
    EXPECT_FALSE(arrow->HasFlag(qe::CSceneObject::kFlagHidden));
    ASSERT_TRUE(arrow->GetFadeAction());
    // The arrow waits 200 ms before it fades; until then its alpha stays -1, the value Show gives
    // it.
    for (int t = 10; t < 200; t += 10) {
        Frame(10);
        EXPECT_EQ(arrow->GetAlpha(), -1.0f) << t;
    }
    Frame(10);
    for (int t = 210; t < 250; t += 10)
        Frame(10);
    Frame(10); // 250
    // Half way through the 100 ms fade. The tolerance is about one 10 ms frame, a tenth of the
    // fade.
    EXPECT_NEAR(arrow->GetAlpha(), 0.5f, 0.11f);
    for (int t = 260; t <= 340; t += 10)
        Frame(10);
    EXPECT_EQ(arrow->GetAlpha(), 0.0f);
    EXPECT_FALSE(arrow->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_FALSE(arrow->GetFadeAction());
}

TEST_F(SceneWidgetsTest, ShowingAgainRestartsTheWait)
{
    CArrowPointer* arrow = Find<CArrowPointer>("arrow");
    arrow->SetScene(owner.get());
    arrow->Show(true);
    for (int t = 10; t <= 150; t += 10)
        Frame(10);
    // The second Show comes at 150, so the wait now ends at 350 and the fade at 450.
    arrow->Show(true);
    for (int t = 160; t < 350; t += 10) {
        Frame(10);
        EXPECT_EQ(arrow->GetAlpha(), -1.0f) << t;
    }
    for (int t = 350; t <= 450; t += 10)
        Frame(10);
    EXPECT_LT(arrow->GetAlpha(), 0.2f);
    // Without the lower bound the unfaded value -1 would pass as well.
    EXPECT_GE(arrow->GetAlpha(), 0.0f);
}

TEST_F(SceneWidgetsTest, HidingDropsTheFade)
{
    CArrowPointer* arrow = Find<CArrowPointer>("arrow");
    arrow->SetScene(owner.get());
    arrow->Show(true);
    for (int t = 10; t <= 250; t += 10)
        Frame(10);
    // This falls in the middle of the fade; the alpha must stay where it stopped, with no action
    // left to move it.
    arrow->Hide();
    EXPECT_TRUE(arrow->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_FALSE(arrow->GetFadeAction());
    const float alpha = arrow->GetAlpha();
    for (int t = 260; t <= 400; t += 10)
        Frame(10);
    EXPECT_EQ(arrow->GetAlpha(), alpha);
    EXPECT_EQ(arrow->GetRunningCount(), 0u);
}

TEST_F(SceneWidgetsTest, ACopyLeavesTheOriginalsFadeAlone)
{
    CArrowPointer* arrow = Find<CArrowPointer>("arrow");
    arrow->SetScene(owner.get());
    arrow->Show(true);
    {
        std::unique_ptr<qe::CSceneObject> copy = arrow->Clone();
        auto* twin = static_cast<CArrowPointer*>(copy.get());
        EXPECT_FALSE(twin->GetFadeAction());
        // A copy that shared the fade would stop the original's here, or when it is destroyed at
        // the end of the block.
        twin->Hide();
    }
    for (int t = 10; t <= 350; t += 10)
        Frame(10);
    EXPECT_EQ(arrow->GetAlpha(), 0.0f);
    EXPECT_FALSE(arrow->GetFadeAction());
}

TEST_F(SceneWidgetsTest, AnUnboundArrowIsOnlyShown)
{
    std::unique_ptr<qe::CSceneObject> copy = scene->ClonePrototype(MakeKey("arrow"));
    auto* arrow = dynamic_cast<CArrowPointer*>(copy.get());
    ASSERT_NE(arrow, nullptr);
    arrow->AddFlags(qe::CSceneObject::kFlagHidden);
    arrow->SetAlpha(0.3f);
    // The copy has no level to run a fade in, so Show only clears the hidden flag and puts the
    // alpha back to -1.
    arrow->Show(true);
    EXPECT_FALSE(arrow->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_EQ(arrow->GetAlpha(), -1.0f);
    EXPECT_FALSE(arrow->GetFadeAction());
}

// A move of the image "mover" on the level clock, started now.
class SinusMoveTest : public SceneWidgetsTest {
protected:
    qe::CSceneObject* Mover() const { return scene->FindObject(MakeKey("mover")); }
    void Run(CSinusMoveAction* action)
    {
        qe::actions::CActionPtr out;
        // out is dropped on return. The tests hold their own counted pointer, so they can still
        // ask the action after it has ended.
        owner->AddAction(out, action, nullptr, nullptr, true);
    }
};

TEST_F(SinusMoveTest, TheObjectZigzagsAlongTheLineAndEndsOnTheEnd)
{
    qe::CSceneObject* mover = Mover();
    mover->AddFlags(qe::CSceneObject::kFlagHidden);
    qe::actions::CActionPtr action(new CSinusMoveAction(mover, {0, 0}, {300, 0}, 10, 100, 300, owner->GetClock()));
    Run(static_cast<CSinusMoveAction*>(action.get()));
    EXPECT_FALSE(mover->HasFlag(qe::CSceneObject::kFlagHidden));
    // A quarter of the 100 ms wave: x has gone 25 of 300 and y is at the full swing of 10. At 75
    // ms, three quarters, the swing is full on the other side.
    Frame(25);
    EXPECT_FLOAT_EQ(mover->GetPosition().x, 25.0f);
    EXPECT_FLOAT_EQ(mover->GetPosition().y, 10.0f);
    Frame(50);
    EXPECT_FLOAT_EQ(mover->GetPosition().x, 75.0f);
    EXPECT_FLOAT_EQ(mover->GetPosition().y, -10.0f);
    Frame(25);
    EXPECT_FLOAT_EQ(mover->GetPosition().y, 0.0f); // 100: a new wave
    Frame(201);
    EXPECT_TRUE(action->IsFinished());
    EXPECT_EQ(mover->GetPosition().x, 300.0f);
    EXPECT_EQ(mover->GetPosition().y, 0.0f);
}

TEST_F(SinusMoveTest, DegenerateMovesStayFinite)
{
    qe::CSceneObject* mover = Mover();
    // The next constructor is given no start, so the move begins where the object stands; the
    // position has to be set before.
    mover->SetPosition(5, 5);
    // No period: no side motion; no length: no direction; no duration: 1 ms.
    qe::actions::CActionPtr flat(new CSinusMoveAction(mover, {300, 5}, 10, 0, 300, owner->GetClock()));
    Run(static_cast<CSinusMoveAction*>(flat.get()));
    Frame(25);
    EXPECT_FLOAT_EQ(mover->GetPosition().x, 29.0f); // 5 + (int)(25 / 300 x 295)
    EXPECT_FLOAT_EQ(mover->GetPosition().y, 5.0f);
    Frame(300);
    EXPECT_EQ(mover->GetPosition().x, 300.0f);

    // Start and end are the same, so dividing by the length to get a direction would give no
    // finite number.
    qe::actions::CActionPtr still(new CSinusMoveAction(mover, {7, 7}, {7, 7}, 10, 100, 0, owner->GetClock()));
    EXPECT_EQ(still->GetDuration(), 1u);
    Run(static_cast<CSinusMoveAction*>(still.get()));
    Frame(1);
    EXPECT_TRUE(std::isfinite(mover->GetPosition().x));
    Frame(1);
    EXPECT_TRUE(still->IsFinished());
    EXPECT_EQ(mover->GetPosition().x, 7.0f);
    EXPECT_EQ(mover->GetPosition().y, 7.0f);
}

} // namespace
} // namespace game
