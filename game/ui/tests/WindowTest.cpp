/*
 * Drives game windows through the test application and checks what comes out: their state, drawn
 * pixels, recorded audio calls and debug lines. A test usually loads a window from layout text,
 * shows it modally on `root` or on another window, and steps time with Frame. Order matters,
 * because Close only begins a close: the window is hidden, flagged for removal and released by its
 * owner over the following frames. The later tests follow the player HUD, one widget that is
 * handed from window to window and must have one parent at a time.
 */
#include "UiTestSupport.h"

#include "engine/graphics/Renderer.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/misc/anim/tests/RecordingAudioManager.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/app/TestResolutions.h"
#include "game/ui/BlackOut.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/Window.h"

#include <algorithm>
#include <set>

namespace game::ui {
namespace {

using zj::res::MakeKey;
using WindowPtr = zj::misc::CRefPtr<CWindow>;

// A game window that counts its Hide calls and says when it goes.
class CCountingWindow : public CWindow {
public:
    // With an owner, the base constructor already shows the window modally, so the owner takes a
    // reference before the name is set here.
    explicit CCountingWindow(const char* name, CWindow* owner = nullptr, bool* destroyed = nullptr)
        : CWindow(zj::res::EmptyKey(), owner), m_destroyed(destroyed)
    {
        SetName(MakeKey(name));
    }
    ~CCountingWindow() override
    {
        // Written from the destructor, so the flag has to outlive the last reference to the
        // window, including those held by an owner.
        if (m_destroyed)
            *m_destroyed = true;
    }
    bool Hide() override
    {
        // Counts the calls, whatever the base class then returns.
        ++hides;
        return CWindow::Hide();
    }
    int hides = 0;

private:
    bool* m_destroyed;
};

class WindowTest : public test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        AddImage("red", 8, 8, [](int, int) { return 0xFFFF0000u; });
        AddImage("green", 8, 8, [](int, int) { return 0xFF00FF00u; });
        AddImage("white", 8, 8, [](int, int) { return 0xFFFFFFFFu; });
        AddImage("blue", 8, 8, [](int, int) { return 0xFF0000FFu; });
        AddGuiAsset("windows", "<GUI><window id='dialog' animateshow='true' width='200' height='100'>"
                               "<properties kind='dialog'/></window></GUI>");
        // Full-screen windows are expected to take this 400 x 300 as their minimum size.
        Start(400, 300);
        // Over the application's own audio manager.
        audio.emplace();
    }
    void TearDown() override
    {
        // Reverse of SetUp: the recorder was put over the application's audio manager, so it has
        // to go while the application is still there.
        audio.reset();
        CUiTest::TearDown();
    }

    // A window loaded from the layout text (a "window" element).
    static WindowPtr Loaded(const std::string& xml, CWindow* into = nullptr)
    {
        WindowPtr window(into ? into : new CWindow(zj::res::EmptyKey()));
        const zj::gui::test::CLayout layout(xml);
        window->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        return window;
    }
    static zj::misc::CRefPtr<CImage> Picture(const char* image, float x, float y, float w, float h)
    {
        zj::misc::CRefPtr<CImage> picture(new CImage(MakeKey(image), MakeKey(image), 1, 0));
        picture->SetPositionXY(x, y);
        picture->SetSize(w, h);
        return picture;
    }
    // The sounds playing now: a stopped instance stops playing.
    std::set<std::string> Playing()
    {
        // Take hands over the recorded calls and empties the record, so calls consumed here are no
        // longer there for a later PlayCount. sscanf returns 1 only for a line that begins with
        // "Stop(" and a number; other calls are skipped.
        for (const std::string& call : audio->Take()) {
            int handle = 0;
            if (std::sscanf(call.c_str(), "Stop(%d", &handle) == 1)
                audio->playing.erase(handle);
        }
        std::set<std::string> names;
        // Turns handles into sound names. Two instances of one sound become a single entry, so the
        // set tells which sounds play and not how often.
        for (int32_t handle : audio->playing)
            names.insert(audio->soundOf[handle]);
        return names;
    }
    size_t PlayCount(const std::vector<std::string>& calls, const std::string& sound)
    {
        // rfind from position 0 tests only the start of the line. The comma ends the name, so
        // counting "a" does not count a sound whose name merely begins with it.
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
            [&](const std::string& call) { return call.rfind("Play(" + sound + ",", 0) == 0; }));
    }

    // Optional so that it can be made after Start and destroyed before the base TearDown, and not
    // along with the fixture.
    std::optional<zj::misc::anim::test::CRecordingAudioManager> audio;
    // Constructed with the fixture, before SetUp, so the game's widget types are registered before
    // a layout is loaded.
    test::CWidgetRegistryGuard registry;
};

// What one update must leave behind. In `flags`, 1 is hidden and 8 is removed, so 9 means both.
struct LifeStep {
    uint32_t flags; // hidden and removed bits after the update
    // 0 is at rest, 1 an animated show, 2 a plain show, 3 an animated hide and 4 a plain hide.
    int32_t state;
    float scale;
};

TEST_F(WindowTest, ShowAndCloseGoFrameByFrame)
{
    struct Case {
        bool animate;
        std::vector<LifeStep> shown;  // after ShowModal, update by update
        std::vector<LifeStep> closed; // after Close, update by update
    };
    // A plain show is over after one update. A plain close hides the window in the first update
    // (1) and marks it removed in the second (9). The animated show begins at scale 0.5 and ends
    // at 1, and the hide runs back to 0.5.
    const Case cases[] = {
        {false, {{0, 0, 1}}, {{1, 0, 1}, {9, 0, 1}}},
        // The hide's end and the removal come in one update: the tween ends it first.
        {true, {{0, 1, 0.5f}, {0, 0, 1}}, {{0, 3, 1}, {9, 0, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animate);
        WindowPtr window = Loaded(std::string("<window animateshow='") + (c.animate ? "true" : "false") + "'/>");
        window->SetName(MakeKey("grown"));
        // Both cases use the same window name, so lines left from the first would spoil the count
        // in the second.
        app->debugLines.clear();
        root->ShowModal(window);
        EXPECT_EQ(window->GetAnimationState(), c.animate ? 1 : 2);
        EXPECT_TRUE(window->IsAnimating());
        // The trace says once, at the end of the show, that the window takes input.
        const auto shownLines = [&] { return std::count(app->debugLines.begin(), app->debugLines.end(), "CWindow::Shown grown"); };
        // The first update is a short one of 16 ms and still finds the animation at its start
        // value; the following one of 500 ms carries it past the end. While closing, the line
        // logged by the show is still counted, so the expected number stays 1.
        const auto check = [&](const std::vector<LifeStep>& steps, uint32_t ms, bool closing) {
            for (size_t i = 0; i < steps.size(); ++i) {
                Frame(i == 0 ? 16 : ms);
                EXPECT_EQ(window->GetFlags() & 9u, steps[i].flags) << i;
                EXPECT_EQ(window->GetAnimationState(), steps[i].state) << i;
                EXPECT_FLOAT_EQ(window->GetAnimationScale(), steps[i].scale) << i;
                EXPECT_EQ(window->IsAnimating(), steps[i].state != 0) << i;
                EXPECT_EQ(shownLines(), closing || steps[i].state == 0 ? 1 : 0) << i;
            }
        };
        check(c.shown, 500, false);
        window->Close(c.animate);
        window->Close(!c.animate); // closes once: the first hide stands
        EXPECT_EQ(window->GetAnimationState(), c.animate ? 3 : 4);
        check(c.closed, 500, true);
        // The removed flag alone does not detach the window. The root lets go of it one frame
        // later, and then `window` is the only reference left.
        EXPECT_EQ(root->GetModalWindow(), window);
        Frame();
        EXPECT_EQ(root->GetModalWindow(), nullptr);
        EXPECT_EQ(window->GetRefCount(), 1u);
    }
}

TEST_F(WindowTest, WhileItAnimatesPressesAreSwallowedAndTheBackKeyRefuses)
{
    WindowPtr window = Loaded("<window animateshow='true'/>");
    root->ShowModal(window);
    // The first update only starts the animation, so the window is still showing for the checks
    // below.
    Frame();
    // True means the press was handled here and goes no further; once the show has ended, the same
    // press returns false. The back key works the other way round: false while animating, with no
    // close begun, and true when it does close.
    EXPECT_TRUE(window->OnMouseDown({5, 5}, 0, 0, 0));
    EXPECT_FALSE(window->OnBackKey());
    EXPECT_FALSE(window->IsClosing());
    Frame(500);
    EXPECT_FALSE(window->OnMouseDown({5, 5}, 0, 0, 0));
    EXPECT_TRUE(window->OnBackKey());
    EXPECT_TRUE(window->IsClosing());
}

TEST_F(WindowTest, TheAnimationScalesTheWindowAndItsModalChildAboutTheCentre)
{
    WindowPtr window = Loaded("<window animateshow='true'/>");
    window->SetPositionXY(100, 100);
    window->SetSize(200, 100);
    window->AddChild(Picture("red", 0, 0, 200, 100));
    root->ShowModal(window);
    WindowPtr child = Loaded("<window/>");
    child->SetSize(40, 20);
    child->AddChild(Picture("green", 0, 0, 40, 20));
    window->ShowModal(child);
    // One update in, the scale is 0.5 for the window and for the modal child drawn with it.
    Frame();
    test::CFrame first = Render();
    // 100 x 50 centred on (200, 150); the child at the scaled window's corner, halved.
    EXPECT_EQ(first.At(240, 170), 0xFF0000u);
    // The window covers 150 to 250 by 125 to 175. Its child, 40 x 20 at full size, covers 150 to
    // 170 by 125 to 135, so (155, 128) is green and (175, 132) is already red again.
    EXPECT_EQ(first.At(155, 128), 0x00FF00u);
    EXPECT_EQ(first.At(175, 132), 0xFF0000u);
    EXPECT_EQ(first.At(145, 150), 0x000000u);
    EXPECT_EQ(first.At(200, 120), 0x000000u);
    Frame(500);
    test::CFrame last = Render();
    // Full size, and dimmed by now behind its modal child.
    EXPECT_TRUE(test::Near(last.At(295, 195), 0x370000u, 2)) << std::hex << last.At(295, 195);
    EXPECT_TRUE(test::Near(last.At(105, 135), 0x370000u, 2));
    EXPECT_EQ(last.At(135, 115), 0x00FF00u);
    EXPECT_EQ(last.At(305, 150), 0x000000u);
}

TEST_F(WindowTest, ConstructionWithAnOwnerShowsItModallyAtOnce)
{
    WindowPtr owner = Loaded("<window/>");
    root->ShowModal(owner);
    zj::misc::CRefPtr<CCountingWindow> previous(new CCountingWindow("previous", owner.get()));
    EXPECT_EQ(owner->GetModalWindow(), previous);
    // An owner has one modal window at a time, so showing the second hides the first, and does so
    // once.
    zj::misc::CRefPtr<CCountingWindow> next(new CCountingWindow("next", owner.get()));
    EXPECT_EQ(owner->GetModalWindow(), next);
    EXPECT_EQ(previous->hides, 1);
    EXPECT_EQ(next->GetOwnerWindow(), owner.get());
    // No animation was asked for, so the window is in the plain show.
    EXPECT_EQ(next->GetAnimationState(), 2);
}

TEST_F(WindowTest, DestructionRunsTheCloseCallbacksInOrderOnceAndClosesTheModalChild)
{
    std::vector<std::string> calls;
    bool childDestroyed = false;
    // Declared outside the block so that the child outlives the window that owns it and can be
    // examined afterwards.
    zj::misc::CRefPtr<CCountingWindow> child;
    {
        WindowPtr window = Loaded("<window/>");
        root->ShowModal(window);
        child = new CCountingWindow("child", window.get(), &childDestroyed);
        for (const char* name : {"one", "two", "three"}) {
            // `name` is captured by value because it changes with the loop, and `calls` by
            // reference because it outlives the window. The callbacks run when the window is
            // destroyed, with the window already marked as closing and its owner link cleared.
            window->AddCloseCallback([&calls, name](const CWindow* closed) {
                calls.emplace_back(std::string(name) + (closed->IsClosing() ? " closing" : ""));
                auto* mutable_window = const_cast<CWindow*>(closed);
                calls.emplace_back(mutable_window->GetOwnerWindow() ? "owner" : "no owner");
                // Added while the callbacks are running. It must not be run in the same pass,
                // which is why no "late" appears in the expected list.
                mutable_window->AddCloseCallback([&calls](const CWindow*) { calls.emplace_back("late"); });
            });
        }
        root->CloseModal();
        // The root has let go, so the end of this block destroys the window and runs the
        // callbacks.
        EXPECT_EQ(window->GetRefCount(), 1u);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "one closing", "no owner", "two closing", "no owner", "three closing", "no owner"}));
    EXPECT_EQ(child->hides, 1);
    // The destroyed window has given up its reference, so only the one held here remains.
    EXPECT_EQ(child->GetRefCount(), 1u);
    child.reset();
    EXPECT_TRUE(childDestroyed);
}

TEST_F(WindowTest, OnBackClosesTheStackFromTheTopEachAfterTheOneAboveIsGone)
{
    bool destroyed[3] = {false, false, false};
    WindowPtr bottom(new CCountingWindow("bottom", nullptr, &destroyed[0]));
    root->ShowModal(bottom);
    WindowPtr middle(new CCountingWindow("middle", bottom.get(), &destroyed[1]));
    WindowPtr top(new CCountingWindow("top", middle.get(), &destroyed[2]));
    // Plain pointers, since the test's own references to the middle and top windows are dropped
    // next and would otherwise keep them alive. From then on `destroyed` has to be checked before
    // one of these is used.
    CWindow* windows[3] = {bottom.get(), middle.get(), top.get()};
    middle.reset();
    top.reset();
    Frame();
    Frame(400);
    // 200 is the full dimming of a window that has a modal child above it.
    EXPECT_EQ(windows[0]->GetBlackOut()->GetAlpha(), 200);
    EXPECT_EQ(windows[1]->GetBlackOut()->GetAlpha(), 200);
    // Called on the bottom window, yet the close starts at the top, and the middle one waits for
    // its turn.
    windows[0]->OnBack();
    EXPECT_TRUE(windows[2]->IsClosing());
    EXPECT_FALSE(windows[1]->IsClosing());
    std::vector<std::string> order;
    int below = -1; // the window whose upper neighbour went in the last frame
    for (int frame = 0; frame < 12 && !destroyed[0]; ++frame) {
        Frame();
        // Looks at the window found in the previous frame: one frame after its upper neighbour
        // went, its blackout must be at 0 with no fade.
        if (below >= 0 && !destroyed[below]) {
            // Its blackout went at once.
            EXPECT_EQ(windows[below]->GetBlackOut()->GetAlpha(), 0) << below;
            below = -1;
        }
        for (int i = 2; i >= 1; --i) {
            // Records each destruction once, in the frame where it is first seen.
            if (destroyed[i] && std::find(order.begin(), order.end(), std::to_string(i)) == order.end()) {
                order.push_back(std::to_string(i));
                // Has to stop the test on failure, because the next check goes through the pointer
                // to that window.
                ASSERT_FALSE(destroyed[i - 1]);
                // The window below closes only once this one has gone.
                EXPECT_TRUE(windows[i - 1]->IsClosing());
                below = i - 1;
            } else if (!destroyed[i] && !destroyed[i + 1 > 2 ? 2 : i + 1] && i < 2) {
                // Only the middle window gets here, while the top one is still alive. The index in
                // the condition is clamped to 2 because i < 2 is tested last, and for i = 2 the
                // plain i + 1 would read past the array.
                EXPECT_FALSE(windows[i]->IsClosing()) << i;
            }
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"2", "1"}));
    EXPECT_TRUE(windows[0]->IsClosing());
    EXPECT_EQ(windows[0]->GetBlackOut()->GetAlpha(), 0);
}

// A child kept alive past its owner does not call into the freed owner.
TEST_F(WindowTest, AChildHeldPastItsOwnerCallsNothingInIt)
{
    zj::misc::CRefPtr<CCountingWindow> child;
    {
        WindowPtr owner = Loaded("<window/>");
        root->ShowModal(owner);
        child = new CCountingWindow("child", owner.get());
        // Leaves the owner's own close waiting for the child to go, so the child's end has
        // something to report to an owner that no longer exists by then.
        owner->OnBack();
        root->CloseModal();
    }
    // Runs the child's destructor after the owner has been freed. The test passes if this call
    // returns normally.
    child.reset();
    SUCCEED();
}

TEST_F(WindowTest, LoadReadsTheWindowAttributes)
{
    const struct {
        const char* xml;
        std::function<void(CWindow&)> check;
    } cases[] = {
        {"<window x='30' y='40' fullscreen='true'/>",
            [](CWindow& w) {
                // Full screen overrides the position in the layout and takes the application's 400
                // x 300 as the minimum size, even where minwidth and minheight are given as well.
                EXPECT_TRUE(w.IsFullscreen());
                EXPECT_EQ(w.GetPosition(false).x, 0.0f);
                EXPECT_EQ(w.GetPosition(false).y, 0.0f);
                EXPECT_EQ(w.GetLayoutBox()->GetMinSize().x, 400.0f);
                EXPECT_EQ(w.GetLayoutBox()->GetMinSize().y, 300.0f);
            }},
        {"<window x='30' fullscreen='TRUE'/>",
            [](CWindow& w) {
                // Only the exact text "true" counts, so the window stays an ordinary one and keeps
                // its x.
                EXPECT_FALSE(w.IsFullscreen());
                EXPECT_EQ(w.GetPosition(false).x, 30.0f);
            }},
        {"<window minwidth='50'/>", [](CWindow& w) { EXPECT_EQ(w.GetLayoutBox()->GetMinSize().x, 0.0f); }},
        {"<window minwidth='50' minheight='60'/>",
            [](CWindow& w) {
                EXPECT_EQ(w.GetLayoutBox()->GetMinSize().x, 50.0f);
                EXPECT_EQ(w.GetLayoutBox()->GetMinSize().y, 60.0f);
            }},
        {"<window minwidth='50' minheight='60' fullscreen='true'/>",
            [](CWindow& w) { EXPECT_EQ(w.GetLayoutBox()->GetMinSize().x, 400.0f); }},
        {"<window><properties kind='shop' title=''/></window>",
            [](CWindow& w) {
                EXPECT_EQ(w.GetProperty("kind"), "shop");
                EXPECT_EQ(w.GetProperty("title"), "");
                EXPECT_EQ(w.GetProperty("missing"), "");
            }},
        {"<window top_offset='' hud_offset='12.5'/>",
            [](CWindow& w) {
                // An empty number attribute reads as 0.
                EXPECT_EQ(w.GetTopOffset(), 0.0f);
                EXPECT_EQ(w.GetHudOffset(), 12.5f);
            }},
        {"<window autocenter='true' animateshow='1' music='m' sound_show='s'/>",
            [](CWindow& w) {
                EXPECT_TRUE(w.IsAutoCenter());
                // '1' is not "true", so the animation stays off.
                EXPECT_FALSE(w.IsAnimateShow());
                EXPECT_STREQ(w.GetMusic().GetSoundId().GetText(), "m");
                EXPECT_STREQ(w.GetShowSound().GetSoundId().GetText(), "s");
            }},
        {"<window/>",
            [](CWindow& w) {
                // Both HUD flags are true when their attribute is absent, but an attribute that is
                // present must say "true": 'yes' gives false.
                EXPECT_TRUE(w.IsHudAvailable());
                EXPECT_TRUE(w.IsHudEnabled());
                EXPECT_FALSE(w.GetMusic().HasSound());
                EXPECT_EQ(w.GetPlayerHud(), nullptr);
            }},
        {"<window hud_available='false' hud_enabled='yes'/>",
            [](CWindow& w) {
                EXPECT_FALSE(w.IsHudAvailable());
                EXPECT_FALSE(w.IsHudEnabled());
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // The temporary pointer lives until the end of this statement, so the window is still
        // alive while the check runs.
        c.check(*Loaded(c.xml));
    }
}

TEST_F(WindowTest, LoadFindsThePlayerHudTwoLevelsDownAndSaysSo)
{
    // Cleared first so that the line found below must come from this load.
    app->debugLines.clear();
    WindowPtr window = Loaded("<window><widget id='panel'><widget id='player_hud'/></widget></widget></window>");
    ASSERT_NE(window->GetPlayerHud(), nullptr);
    EXPECT_STREQ(window->GetPlayerHud()->GetName().GetText(), "player_hud");
    EXPECT_NE(std::find(app->debugLines.begin(), app->debugLines.end(), "CMapWindow::CMapWindow HUD is getted."),
        app->debugLines.end());
}

TEST_F(WindowTest, AnAssetLoadsThroughTheFactoryWithThisClassesLoad)
{
    // The asset has to be loaded first, because the constructor in the next line finds the
    // "dialog" layout by its key and loads it without a separate call to Load.
    ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(MakeKey("windows")), zj::core::kResultOk);
    WindowPtr window(new CWindow(MakeKey("dialog")));
    EXPECT_TRUE(window->IsLayoutLoaded());
    EXPECT_TRUE(window->IsAnimateShow());
    EXPECT_EQ(window->GetProperty("kind"), "dialog");
    EXPECT_STREQ(window->GetName().GetText(), "dialog");
    // The blackout begins hidden and is an ordinary direct child, so it can be found by name
    // without a deep search.
    EXPECT_EQ(window->GetBlackOut()->GetFlags() & 1u, 1u);
    EXPECT_EQ(window->FindChild(MakeKey("blackout_widget"), false).get(), window->GetBlackOut());
}

TEST_F(WindowTest, CenterInOwner)
{
    const struct {
        const char* owner;
        const char* window;
        float x;
        float y;
    } cases[] = {
        {"<window/>", "<window top_offset='10'/>", 300, 260},
        {"<window fullscreen='true'/>", "<window hud_offset='300'/>", 300, 300},
        {"<window/>", "<window hud_offset='300'/>", 300, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        WindowPtr owner = Loaded(c.owner);
        owner->SetSize(800, 600);
        WindowPtr window = Loaded(c.window);
        window->SetSize(200, 100);
        owner->ShowModal(window);
        // Horizontally (800 - 200) / 2 = 300, vertically (600 - 100) / 2 = 250. A top_offset of 10
        // moves that to 260. A hud_offset of 300 changes y to 300 under a full-screen owner and
        // has no effect under an ordinary one.
        window->CenterInOwner();
        EXPECT_EQ(window->GetPosition(false).x, c.x);
        EXPECT_EQ(window->GetPosition(false).y, c.y);
    }
}

TEST_F(WindowTest, EscClosesTheTopmostGameWindowOnlyAfterTheAnimation)
{
    WindowPtr bottom = Loaded("<window animateshow='true'/>");
    root->ShowModal(bottom);
    WindowPtr top = Loaded("<window animateshow='true'/>");
    Frame(500);
    bottom->ShowModal(top);
    Frame();
    // Sent through the widget manager, not to a window, so this also checks which window receives
    // the key. The first press falls into the top window's animation and is refused.
    app->GetWidgetManager().OnKeyDown(10014, 0, 0);
    EXPECT_FALSE(top->IsClosing());
    Frame(500);
    app->GetWidgetManager().OnKeyDown(10014, 0, 0);
    EXPECT_TRUE(top->IsClosing());
    // The key is used up by the topmost window and does not go on to the one below.
    EXPECT_FALSE(bottom->IsClosing());
}

TEST_F(WindowTest, KeyNOnTheRootWindowSwitchesTheResolution)
{
    TestResolutionList& list = TestResolutionList::GetInstance();
    const size_t before = list.GetIndex();
    // The list is circular: after its last entry comes the first.
    const zj::misc::CVector2 expected = list.GetEntries()[(before + 1) % list.GetEntries().size()];
    WindowPtr dialog = Loaded("<window/>");
    WindowPtr window = Loaded("<window/>");
    window->ShowModal(dialog);
    // A window that is not the root window leaves the key unhandled and the resolution unchanged.
    EXPECT_FALSE(dialog->OnKeyDown(78, 0, 0, 0));
    EXPECT_EQ(list.GetIndex(), before);
    app->SetRootWindow(window);
    app->GetWidgetManager().Update();
    window->CloseModal();
    EXPECT_TRUE(window->OnKeyDown(78, 0, 0, 0));
    const std::string size =
        std::to_string(static_cast<int>(expected.x)) + "x" + std::to_string(static_cast<int>(expected.y));
    ASSERT_FALSE(app->screenModes.empty());
    EXPECT_NE(app->screenModes.back().find(size), std::string::npos) << app->screenModes.back();
    // The list is shared by the whole process, so it is switched on until it is back where it
    // began, which the wrap-around guarantees. The renderer's source size is then put back to what
    // SetUp started with.
    while (list.GetIndex() != before)
        list.SwitchToNext();
    app->GetRenderer().SetSourceSize(400, 300);
}

TEST_F(WindowTest, TheCloseButtonClosesAndNoEventGoesUp)
{
    struct CParent : zj::gui::CWindow {
        void OnEvent(const char* name, zj::gui::CBaseWidget*) override { events.emplace_back(name); }
        std::vector<std::string> events;
    };
    zj::misc::CRefPtr<CParent> parent(new CParent);
    WindowPtr window = Loaded("<window><widget id='close_button'/><widget id='other'/></window>");
    parent->AddChild(zj::gui::CWidgetPtr(nullptr));
    // The same event from another child does nothing: the sender's name decides, and a plain
    // widget with the id "close_button" is enough.
    window->OnEvent("pressed", window->FindChild(MakeKey("other"), false).get());
    EXPECT_FALSE(window->IsClosing());
    window->OnEvent("pressed", window->FindChild(MakeKey("close_button"), false).get());
    EXPECT_TRUE(window->IsClosing());
    EXPECT_TRUE(parent->events.empty());
}

TEST_F(WindowTest, TitleGoesThroughTheTitleLabelOnly)
{
    AddTestFont();
    WindowPtr labelled = Loaded("<window><label id='title_label' text='Old'/></window>");
    EXPECT_EQ(labelled->GetTitle(), u"Old");
    labelled->SetTitle(u"New");
    EXPECT_EQ(labelled->GetTitle(), u"New");
    // The title needs a label with this id. With no such child, or with one that is not a label,
    // SetTitle is ignored and GetTitle gives an empty string.
    for (const char* xml : {"<window/>", "<window><widget id='title_label'/></window>"}) {
        WindowPtr window = Loaded(xml);
        window->SetTitle(u"New");
        EXPECT_EQ(window->GetTitle(), u"") << xml;
    }
}

TEST_F(WindowTest, MemberFormsReachAChildThreeLevelsDown)
{
    WindowPtr window = Loaded("<window><widget id='a'><widget id='b'><label id='caption' text=''/>"
                              "<image id='picture'/><widget id='deep'/></widget></widget></window>");
    auto* deep = window->FindChild(MakeKey("deep"), true).get();
    // These calls take no search flag, unlike the game widget's helpers, and still reach a widget
    // under a/b. Flag 2 is the disabled bit.
    window->DisableChild("deep");
    EXPECT_EQ(deep->GetFlags() & 2u, 2u);
    window->EnableChild("deep");
    EXPECT_EQ(deep->GetFlags() & 2u, 0u);
    auto* caption = static_cast<CLabel*>(window->FindChild(MakeKey("caption"), true).get());
    window->SetChildTextUtf8("caption", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    EXPECT_EQ(caption->GetText(), u"\u041F\u0440\u0438\u0432\u0435\u0442");
    window->SetChildText("caption", u"text");
    EXPECT_EQ(caption->GetText(), u"text");
    // The number is written as plain decimal text.
    window->SetChildNumber("caption", 42);
    EXPECT_EQ(caption->GetText(), u"42");
    window->SetChildImage("picture", MakeKey("red"));
    // The layout names no picture for this image, so its texture must come from the call above.
    EXPECT_NE(static_cast<CImage*>(window->FindChild(MakeKey("picture"), true).get())->GetImage().GetTexture(), nullptr);
}

TEST_F(WindowTest, AModalChildDimsItsOwnerUnlessItSaysNot)
{
    for (bool dim : {true, false}) {
        SCOPED_TRACE(dim);
        WindowPtr owner = Loaded("<window/>");
        owner->SetSize(400, 300);
        owner->AddChild(Picture("white", 0, 0, 400, 300));
        root->ShowModal(owner);
        WindowPtr child = Loaded("<window/>");
        child->SetSize(50, 50);
        child->SetDimOwner(dim);
        owner->ShowModal(child);
        Frame();
        Frame(300);
        Frame();
        test::CFrame frame = Render();
        // White under a blackout of alpha 200 keeps 255 - 200 = 55, or 0x37, in each channel.
        // Without dimming it stays white.
        EXPECT_TRUE(test::Near(frame.At(300, 200), dim ? 0x373737u : 0xFFFFFFu, 2)) << std::hex << frame.At(300, 200);
        child->Close(false);
        // A plain close takes three frames: hidden, marked removed, released by the owner.
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(owner->GetModalWindow(), nullptr);
        // Time for the blackout to fade out again after the child has gone.
        for (int i = 0; i < 3; ++i)
            Frame(300);
        EXPECT_EQ(owner->GetBlackOut()->GetAlpha(), 0);
        // The root is shared by both rounds, so the owner is taken off before the next one is
        // shown.
        root->CloseModal();
    }
}

TEST_F(WindowTest, TheShowSoundPlaysOncePerVisibility)
{
    // The subscript inserts an entry, which makes the sound known to the recorder.
    audio->types["show"];
    WindowPtr window = Loaded("<window sound_show='show'/>");
    root->ShowModal(window);
    Frame();
    Frame();
    // Two frames and one sound: it is tied to becoming visible, not to each update. Taking the
    // calls here also empties the record, so the count at the end covers the second show alone.
    EXPECT_EQ(PlayCount(audio->Take(), "show"), 1u);
    window->AddFlags(1);
    Frame();
    audio->playing.clear(); // the first instance has ended
    // Only the hidden bit is cleared; other flags stay as they are.
    window->SetFlags(window->GetFlags() & ~1u);
    Frame();
    EXPECT_EQ(PlayCount(audio->Take(), "show"), 1u);
}

TEST_F(WindowTest, SetMusicReplacesAPlayingTrackAndOtherwiseTakesTheId)
{
    audio->types["a"];
    audio->types[" "];
    WindowPtr window = Loaded("<window music='a'/>");
    root->ShowModal(window);
    EXPECT_EQ(Playing(), std::set<std::string>{"a"});
    // The old track is playing, so it is stopped and the new one starts at once.
    window->SetMusic(MakeKey(" "));
    EXPECT_EQ(Playing(), std::set<std::string>{" "});
    window->SetMusicActive(false);
    EXPECT_TRUE(Playing().empty());
    // With the music inactive only the id is stored and nothing starts.
    window->SetMusic(MakeKey("a"));
    EXPECT_TRUE(Playing().empty());
    EXPECT_STREQ(window->GetMusic().GetSoundId().GetText(), "a");
}

TEST_F(WindowTest, OnlyTheTopmostWindowWithMusicPlays)
{
    for (const char* name : {"a", "b", "c"})
        audio->types[name];
    using Playing_ = std::set<std::string>;
    // Builds three windows with music "a", `second` and "c". An empty `second` leaves the
    // attribute out, which gives a middle window without music.
    const auto stack = [&](const char* second) {
        std::vector<WindowPtr> windows{Loaded("<window music='a'/>"),
            Loaded(std::string("<window") + (*second ? std::string(" music='") + second + "'" : "") + "/>"),
            Loaded("<window music='c'/>")};
        return windows;
    };
    const auto closeTop = [&](CWindow& owner) {
        // Marks the top window as removed and detaches it directly, so no frames are needed to get
        // through a close.
        owner.GetModalWindow()->AddFlags(8);
        owner.CloseModal();
    };
    {
        auto w = stack("b");
        root->ShowModal(w[0]);
        w[0]->ShowModal(w[1]);
        EXPECT_EQ(Playing(), Playing_{"b"});
        w[1]->ShowModal(w[2]);
        EXPECT_EQ(Playing(), Playing_{"c"});
        closeTop(*w[1]);
        EXPECT_EQ(Playing(), Playing_{"b"});
        closeTop(*w[0]);
        EXPECT_EQ(Playing(), Playing_{"a"});
        root->CloseModal();
    }
    {
        auto w = stack("");
        root->ShowModal(w[0]);
        w[0]->ShowModal(w[1]);
        // A window without music of its own leaves the one below playing, and its closing later
        // does not interrupt it either.
        EXPECT_EQ(Playing(), Playing_{"a"});
        w[1]->ShowModal(w[2]);
        EXPECT_EQ(Playing(), Playing_{"c"});
        closeTop(*w[1]);
        EXPECT_EQ(Playing(), Playing_{"a"});
        root->CloseModal();
    }
    {
        auto w = stack("b");
        root->ShowModal(w[0]);
        w[0]->ShowModal(w[1]);
        w[1]->ShowModal(w[2]);
        // Called for its side effect: it takes the calls made so far and drops the stopped
        // instances before the part under test.
        Playing();
        // Closes the middle window while "c" is still open above it.
        w[1]->Close(false);
        CWindow* middle = w[1].get();
        // Drops the test's references to the middle and top windows, so that only the tree keeps
        // them alive.
        w.erase(w.begin() + 1, w.end());
        for (int i = 0; i < 4 && w[0]->GetModalWindow(); ++i)
            Frame();
        EXPECT_EQ(w[0]->GetModalWindow(), nullptr);
        (void)middle;
        // Both upper windows went together, so the music returns straight to "a" and "b" is not
        // left playing.
        EXPECT_EQ(Playing(), Playing_{"a"});
        root->CloseModal();
    }
}

// The HUD is in exactly one child list of the tree, and its parent link names that list.
void ExpectHudOnce(zj::gui::CBaseWidget& top, zj::gui::CBaseWidget* hud)
{
    int lists = 0;
    // A std::function and not a plain lambda, because it has to call itself.
    std::function<void(zj::gui::CBaseWidget&)> walk = [&](zj::gui::CBaseWidget& widget) {
        for (const zj::gui::CWidgetPtr& child : widget.GetChildIterator()) {
            if (child.get() == hud) {
                ++lists;
                // The parent link is checked where the HUD is found, so a stale link fails even if
                // the HUD is in only one list.
                EXPECT_EQ(hud->GetParent(), &widget);
            }
            walk(*child);
        }
        // A modal window is not among its owner's children, so it has to be followed separately or
        // a HUD held by it would be missed.
        if (auto* window = dynamic_cast<zj::gui::CBaseWindow*>(&widget); window && window->GetModalWindow())
            walk(*window->GetModalWindow());
    };
    walk(top);
    // Zero would mean the HUD was lost, two that a window kept it after handing it on.
    EXPECT_EQ(lists, 1);
}

class HudTest : public WindowTest {
protected:
    // The owner at (40, 30), full screen, holding the HUD (blue, at 10, 20 in it).
    WindowPtr Owner(const char* attributes = "")
    {
        WindowPtr owner = Loaded(std::string("<window ") + attributes +
            "><image id='player_hud' image='blue' x='10' y='20' width='30' height='20'/></window>");
        owner->SetPositionXY(40, 30);
        owner->SetSize(300, 200);
        owner->GetPlayerHud()->SetPositionXY(10, 20);
        root->ShowModal(owner);
        // One update ends the owner's plain show, so the HUD is at rest in the owner before a test
        // goes on.
        Frame();
        return owner;
    }
};

TEST_F(HudTest, AWindowTakesTheHudAtTheEndOfItsShowAndGivesItBackWhenItCloses)
{
    WindowPtr owner = Owner();
    zj::gui::CBaseWidget* hud = owner->GetPlayerHud();
    ASSERT_NE(hud, nullptr);
    WindowPtr child = Loaded("<window animateshow='true'/>");
    child->SetPositionXY(25, 15);
    child->SetSize(200, 150);
    owner->ShowModal(child);
    // Showing the child is not enough: the HUD stays with the owner until the child's show
    // animation has ended.
    EXPECT_EQ(hud->GetParent(), owner.get());
    Frame();
    Frame(500);
    EXPECT_EQ(hud->GetParent(), child.get());
    // The child lies at (25, 15) in its owner, so the HUD's place in it is (10 - 25, 20 - 15) =
    // (-15, 5). On the screen that is still 40 + 25 - 15 = 50 and 30 + 15 + 5 = 50.
    EXPECT_EQ(hud->GetPosition(false).x, 10.0f - 25);
    EXPECT_EQ(hud->GetPosition(false).y, 20.0f - 15);
    ExpectHudOnce(*root, hud);
    // On the screen where it was, (50, 50) to (80, 70), and above the owner's dimming now.
    const test::CFrame taken = Render();
    EXPECT_TRUE(test::Near(taken.At(51, 51), 0x0000FFu, 2)) << std::hex << taken.At(51, 51);
    EXPECT_TRUE(test::Near(taken.At(78, 68), 0x0000FFu, 2));
    EXPECT_FALSE(test::Near(taken.At(82, 60), 0x0000FFu, 60));
    // No frame follows: the HUD goes back, at its old position, as soon as the close begins and
    // before the hide animation has run.
    child->Close(true);
    EXPECT_EQ(hud->GetParent(), owner.get());
    EXPECT_EQ(hud->GetPosition(false).x, 10.0f);
    EXPECT_EQ(hud->GetPosition(false).y, 20.0f);
    ExpectHudOnce(*root, hud);
    const test::CFrame returned = Render();
    // The owner's blackout is still up, so only some blue is asked for here; just to the right of
    // the HUD there must be none.
    EXPECT_NE(returned.At(51, 51) & 0xFFu, 0u);
    EXPECT_EQ(returned.At(82, 60) & 0xFFu, 0u);
}

TEST_F(HudTest, AWindowWithoutTheHudPutsTheOwnersBlackoutInFrontOfIt)
{
    WindowPtr owner = Owner();
    zj::gui::CBaseWidget* hud = owner->GetPlayerHud();
    WindowPtr child = Loaded("<window hud_available='false' hud_enabled='false'/>");
    child->SetSize(10, 10);
    owner->ShowModal(child);
    Frame();
    EXPECT_EQ(hud->GetParent(), owner.get());
    // The child neither takes the HUD nor allows its use, so it stays with the owner and gets the
    // disabled bit.
    EXPECT_EQ(hud->GetFlags() & 2u, 2u);
    const auto& children = owner->GetChildIterator();
    const auto at = [&](const zj::gui::CBaseWidget* w) {
        return std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == w; }) -
            children.begin();
    };
    // Front to back: the blackout right before the HUD.
    EXPECT_EQ(at(owner->GetBlackOut()) + 1, at(hud));
    Frame(300);
    Frame();
    test::CFrame frame = Render();
    // The point lies inside the HUD, which covers 50 to 80 by 50 to 70 on the screen. Blue at 255
    // - 200 = 55, or 0x37, proves that the blackout is drawn over it.
    EXPECT_TRUE(test::Near(frame.At(40 + 20, 30 + 30), 0x000037u, 2)) << std::hex << frame.At(60, 60);
    child->Close(false);
    // Closing swaps the two back at once, with the HUD directly in front of the blackout, and
    // enables it again.
    EXPECT_EQ(at(hud) + 1, at(owner->GetBlackOut()));
    EXPECT_EQ(hud->GetFlags() & 2u, 0u);
    ExpectHudOnce(*root, hud);
}

TEST_F(HudTest, HudEnabledIsCopiedFromTheOwnerWithoutTheAttribute)
{
    WindowPtr owner = Owner("hud_enabled='false'");
    zj::gui::CBaseWidget* hud = owner->GetPlayerHud();
    WindowPtr child = Loaded("<window/>");
    owner->ShowModal(child);
    Frame();
    EXPECT_EQ(hud->GetParent(), child.get());
    // The layout says nothing about the HUD, so this false can only be the owner's value.
    EXPECT_FALSE(child->IsHudEnabled());
    EXPECT_EQ(hud->GetFlags() & 2u, 0u);
    child->Close(false);
    // Back in the owner, the owner's own hud_enabled='false' applies again and sets the disabled
    // bit.
    EXPECT_EQ(hud->GetFlags() & 2u, 2u);
}

// The HUD stays in one list however the windows go: through a window that does not take
// it, a middle window closed under the holder, a holder replaced, and a holder whose owner
// is destroyed.
TEST_F(HudTest, TheHudIsAlwaysInExactlyOneListAndAlive)
{
    {
        WindowPtr owner = Owner();
        // A reference of the test's own, so the HUD can still be examined safely if the windows
        // were to drop it.
        zj::misc::CRefPtr<zj::gui::CBaseWidget> hud(owner->GetPlayerHud());
        WindowPtr middle = Loaded("<window hud_available='false'/>");
        owner->ShowModal(middle);
        Frame();
        // The top window wants the HUD, but the window between it and the owner does not take it.
        // The HUD must be in one list both while the top window is open and after it closes.
        WindowPtr top = Loaded("<window hud_available='true'/>");
        middle->ShowModal(top);
        Frame();
        ExpectHudOnce(*root, hud.get());
        top->Close(false);
        ExpectHudOnce(*root, hud.get());
        root->CloseModal();
    }
    {
        WindowPtr owner = Owner();
        zj::misc::CRefPtr<zj::gui::CBaseWidget> hud(owner->GetPlayerHud());
        WindowPtr middle = Loaded("<window/>");
        owner->ShowModal(middle);
        Frame();
        WindowPtr top = Loaded("<window/>");
        middle->ShowModal(top);
        Frame();
        EXPECT_EQ(hud->GetParent(), top.get());
        // The window being closed does not hold the HUD; the one above it does. The HUD must not
        // end up in two lists, or in none, while both go.
        middle->Close(false);
        ExpectHudOnce(*root, hud.get());
        // Without these references the windows are destroyed as the tree lets go of them, so the
        // HUD has to be back with the owner before its holder is gone.
        top.reset();
        middle.reset();
        for (int i = 0; i < 4; ++i)
            Frame();
        EXPECT_EQ(owner->GetModalWindow(), nullptr);
        EXPECT_EQ(hud->GetParent(), owner.get());
        ExpectHudOnce(*root, hud.get());
        root->CloseModal();
    }
    {
        WindowPtr owner = Owner();
        zj::misc::CRefPtr<zj::gui::CBaseWidget> hud(owner->GetPlayerHud());
        WindowPtr holder = Loaded("<window/>");
        owner->ShowModal(holder);
        Frame();
        EXPECT_EQ(hud->GetParent(), holder.get());
        // Replacing the holder takes the HUD from it, and as the new window does not want it, it
        // is with the owner again without a frame in between.
        owner->ShowModal(Loaded("<window hud_available='false'/>"));
        EXPECT_EQ(hud->GetParent(), owner.get());
        ExpectHudOnce(*root, hud.get());
        root->CloseModal();
    }
    {
        WindowPtr base = Owner();
        zj::misc::CRefPtr<zj::gui::CBaseWidget> hud(base->GetPlayerHud());
        WindowPtr owner = Loaded("<window/>");
        base->ShowModal(owner);
        Frame();
        WindowPtr holder = Loaded("<window/>");
        owner->ShowModal(holder);
        Frame();
        EXPECT_EQ(hud->GetParent(), holder.get());
        holder.reset();
        owner.reset();
        // Detaches the owner together with the holder above it, with no close and no frames. The
        // HUD has to come down two levels, past the destroyed owner, to the base window.
        base->CloseModal();
        EXPECT_EQ(hud->GetParent(), base.get());
        ExpectHudOnce(*root, hud.get());
        root->CloseModal();
    }
}

} // namespace
} // namespace game::ui
