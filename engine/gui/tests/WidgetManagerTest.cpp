// The widget manager over the scripted window back end: the screen mapping, the
// window-message dispatcher, both delivery passes, gesture feeding, the mouse capture,
// the root switch, the key map and the repeated-press filter.
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/tests/GraphicsTestSupport.h"
#include "engine/gui/CursorManager.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/Window.h"
#include "engine/gui/tests/RecordingGuiHost.h"
#include "engine/gui/tests/WindowTestSupport.h"
#include "platform/d3d9/WindowBridge.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "platform/window/WinUser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;
using zj::gui::CBaseWindow;
using zj::gui::CWidgetManager;
using zj::gui::test::CRecordingGuiHost;
using Log = std::vector<std::string>;

using zj::gui::test::PointText;

// A window that writes every call that reaches it as "<name> <call> <arguments> p<pass>".
class CLoggingWindow : public CBaseWindow {
public:
    // The log is borrowed and must outlive the window, since the destructor still writes to it.
    CLoggingWindow(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~CLoggingWindow() override { Write("deleted"); }
    void Show() override { Write("shown"); }
    bool Hide() override { return Write("hidden"), true; }
    void Update() override { Write("updated"); }
    void Render(zj::graphics::CRenderer&) override { Write("drawn"); }
    bool OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass) override
    {
        return Write("key " + std::to_string(key) + " " + std::to_string(modifiers) + " " + std::to_string(data), pass);
    }
    bool OnKeyUp(uint32_t key, uint32_t modifiers, int64_t data, int pass) override
    {
        return Write("keyup " + std::to_string(key) + " " + std::to_string(modifiers) + " " + std::to_string(data), pass);
    }
    // The data argument is left out of the line, so the tests of characters do not check it.
    bool OnChar(uint32_t character, uint32_t modifiers, int64_t, int pass) override
    {
        return Write("char " + std::to_string(character) + " " + std::to_string(modifiers), pass);
    }
    bool OnMouseMove(const POINT& point, uint32_t modifiers, int pass) override
    {
        return Write("move " + PointText(point) + " " + std::to_string(modifiers), pass);
    }
    bool OnMouseDown(const POINT& point, uint32_t button, uint32_t modifiers, int pass) override
    {
        return Write("down " + PointText(point) + " " + std::to_string(button) + " " + std::to_string(modifiers), pass);
    }
    bool OnMouseUp(const POINT& point, uint32_t button, uint32_t modifiers, int pass) override
    {
        return Write("up " + PointText(point) + " " + std::to_string(button) + " " + std::to_string(modifiers), pass);
    }
    bool OnDoubleClick(const POINT& point, uint32_t modifiers, int pass) override
    {
        return Write("double " + PointText(point) + " " + std::to_string(modifiers), pass);
    }
    bool OnMouseWheel(const POINT& point, int32_t delta, uint32_t modifiers, int pass) override
    {
        return Write("wheel " + PointText(point) + " " + std::to_string(delta) + " " + std::to_string(modifiers), pass);
    }
    bool OnTap(const POINT& point, int pass) override { return Write("tap " + PointText(point), pass); }
    bool OnSwipe(const POINT& point, int32_t direction, int pass) override
    {
        return Write("swipe " + PointText(point) + " " + std::to_string(direction), pass);
    }
    bool OnPan(const POINT& point, float velocity, int32_t state, int pass) override
    {
        // std::to_string writes a float with six decimals, so a velocity of 0.5 appears as
        // 0.500000 in the expected lines.
        return Write("pan " + PointText(point) + " " + std::to_string(velocity) + " " + std::to_string(state), pass);
    }

    // Set by pass 0 of a pointer call: the window disables itself while handling it.
    bool disableInFirstPass = false;

private:
    // Adds one line and returns true, so every input call counts as handled. The default pass of
    // -1 leaves out the " p" suffix, for calls such as Show that have no pass.
    bool Write(const std::string& call, int pass = -1)
    {
        m_log->push_back(m_name + " " + call + (pass >= 0 ? " p" + std::to_string(pass) : ""));
        // The search is anchored at position 0 and so tests for a prefix. "keyup 65" starts with
        // "key" as well, which keeps both kinds of key call from disabling the window.
        if (pass == 0 && disableInFirstPass && call.rfind("key", 0) != 0)
            SetFlags(kDisabled);
        return true;
    }

    Log* m_log;
    std::string m_name;
};

// A recogniser writing what it is given; with finishOnRelease it ends at its release.
class CRecordingRecognizer : public zj::gui::gestures::CBaseGestureRecognizer {
public:
    CRecordingRecognizer(Log* log, std::string name, int32_t type, bool finishOnRelease)
        : CBaseGestureRecognizer(std::move(name), type), m_log(log), m_finishOnRelease(finishOnRelease)
    {
    }
    void OnMouseDown(const zj::gui::gestures::CPointerPositions& positions, int32_t time) override
    {
        Write("press", positions, time);
        // The press moves the recogniser out of its initial state. Without finishOnRelease it then
        // stays in the began state and goes on receiving moves and updates.
        SetState(zj::gui::gestures::kStateBegan);
    }
    void OnMouseMove(const zj::gui::gestures::CPointerPositions& positions, int32_t time) override
    {
        Write("move", positions, time);
    }
    void OnMouseUp(const zj::gui::gestures::CPointerPositions& positions, int32_t time) override
    {
        Write("release", positions, time);
        // Ending here lets a test see how the manager treats a finished recogniser: it gets no
        // further moves or updates until a new press resets it.
        if (m_finishOnRelease)
            SetState(zj::gui::gestures::kStateEnded);
    }
    void Update() override { m_log->push_back(GetName() + " update"); }
    void Reset() override
    {
        // The line is written by the override, but the state is put back by the base class.
        // Without the base call the recogniser would stay finished.
        m_log->push_back(GetName() + " reset");
        CBaseGestureRecognizer::Reset();
    }

private:
    void Write(const char* call, const zj::gui::gestures::CPointerPositions& positions, int32_t time)
    {
        std::string line = GetName() + " " + call;
        for (const POINT& point : positions)
            line += " " + PointText(point);
        m_log->push_back(line + " t" + std::to_string(time));
    }

    Log* m_log;
    bool m_finishOnRelease;
};

// The pointer line of both passes.
Log Passes(const std::string& call, const std::string& window = "root")
{
    // Pointer calls reach the window twice, first with pass 0 and then with pass 1. Passes("tap
    // 3,4") gives "root tap 3,4 p0" and "root tap 3,4 p1".
    return {window + " " + call + " p0", window + " " + call + " p1"};
}

// Strings the expected parts together in the order given, so a test can mix two-pass pointer lines
// with single lines from recognisers or updates.
Log Join(std::initializer_list<Log> parts)
{
    Log all;
    for (const Log& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class WidgetManager : public zj::graphics::test::CRendererTest {
protected:
    void SetUp() override
    {
        // The scripted back end has to be in place before the window class and the window are
        // made, because those calls go through it.
        window::SetWindowBackend(&backend);
        // The device presents into the renderer fixture's bridge; the window layer keeps
        // the windows, capture, cursor and keyboard.
        RegisterWindowBridge(&m_bridge);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = u"Main";
        RegisterClassW(&windowClass);
        host.window = CreateWindowExW(0, u"Main", u"", WS_POPUP, 0, 0, 1440, 960, nullptr, nullptr, nullptr, nullptr);
        // Making the window may leave messages and recorded calls behind. Both are dropped so that
        // a test sees only what it causes itself.
        Drain();
        backend.ClearCalls();
    }

    void TearDown() override
    {
        // The roots are released while the log and the window layer still exist. The cursor
        // manager is a singleton, so it is destroyed here to keep its position from reaching the
        // next test, and the back end is unhooked before this fixture, which owns it, goes away.
        manager.Clear();
        zj::gui::CCursorManager::Destroy();
        window::SetWindowBackend(nullptr);
        RegisterWindowBridge(&m_bridge);
    }

    // A root window in place after one update; the log starts empty.
    CLoggingWindow* StartRoot()
    {
        auto* root = new CLoggingWindow(&log, "root");
        // SetRootWindow only stores the window as pending; the update puts it in place and logs
        // "shown" and "updated", which are then cleared. The manager owns the window, so the
        // returned pointer is valid only until the root is dropped.
        manager.SetRootWindow(zj::gui::CWindowPtr(root));
        manager.Update();
        log.clear();
        return root;
    }

    zj::gui::CWindowPtr Window(const std::string& name) { return new CLoggingWindow(&log, name); }

    // The picture of a 1024 x 768 design in a 1440 x 960 window.
    void Letterbox() { manager.SetScreenTransform({80, 0, 1280, 960}, {1.25f, 1.25f}); }
    // Window pixels are logical pixels.
    void NoLetterbox() { manager.SetScreenTransform({0, 0, 1440, 960}, {1, 1}); }

    // Keys go down on the back end and reach the keyboard state.
    void HoldKeys(std::initializer_list<window::EKey> keys)
    {
        for (window::EKey key : keys) {
            window::CWindowEvent event;
            event.kind = window::EWindowEventKind::KeyDown;
            event.key = key;
            backend.QueueEvent(event);
        }
        // Pumping the queue is what makes the keys count as held. The messages themselves are
        // thrown away, so the manager never receives these presses and only finds the keys down.
        Drain();
    }

    std::vector<MSG> Drain()
    {
        std::vector<MSG> taken;
        MSG message{};
        // A null window and an empty filter range take messages of every kind for all windows of
        // the thread, until the queue is empty.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            taken.push_back(message);
        return taken;
    }

    // The capture calls the back end saw since the last look.
    std::vector<std::string> CaptureCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& call : backend.GetCalls()) {
            if (call.rfind("capture", 0) == 0)
                calls.push_back(call);
        }
        // This clears all recorded calls, not just those about capture, so a test that also wants
        // others must read them first.
        backend.ClearCalls();
        return calls;
    }

    void Message(UINT message, POINT point, WPARAM wParam = 0)
    {
        // The point is packed into two 16-bit halves as Windows does it, so negative coordinates
        // depend on the manager reading the halves as signed.
        manager.OnWindowMessage(message, wParam, MAKELPARAM(point.x, point.y));
    }

    // Keys held, a key pressed with the text the back end reports for it, all released:
    // the messages of the press, each handed to the manager.
    std::vector<UINT> Type(std::initializer_list<window::EKey> held, window::EKey key, std::u16string text)
    {
        // Queues one press or release. Nothing reaches the keyboard state before Drain runs.
        const auto queueKey = [&](window::EKey which, bool down) {
            window::CWindowEvent event;
            event.kind = down ? window::EWindowEventKind::KeyDown : window::EWindowEventKind::KeyUp;
            event.key = which;
            backend.QueueEvent(event);
        };
        for (window::EKey down : held)
            queueKey(down, true);
        queueKey(key, true);
        window::CWindowEvent typed;
        typed.kind = window::EWindowEventKind::Text;
        typed.text = std::move(text);
        backend.QueueEvent(typed);
        std::vector<UINT> ids;
        // Drain empties the queue before the first message is handed on, so the manager handles
        // each of them, even the press of the first held key, with all the keys already down.
        for (const MSG& message : Drain()) {
            ids.push_back(message.message);
            manager.OnWindowMessage(message.message, message.wParam, message.lParam);
        }
        // The releases are pumped but not handed to the manager. They leave the keyboard without
        // held keys for the next call and add nothing to the log or the returned ids.
        for (window::EKey down : held)
            queueKey(down, false);
        queueKey(key, false);
        Drain();
        return ids;
    }

    window::CScriptedWindowBackend backend;
    CRecordingGuiHost host;
    // Takes the host by reference, so the host is declared before it. Members are destroyed in
    // reverse order, which makes the manager go first, while the host, log and back end still
    // exist.
    zj::gui::test::CScopedGuiHost hostScope{host};
    Log log; // outlives the manager, whose windows write to it
    CWidgetManager manager;
};

// Mapping.

struct CMappingCase {
    const char* name;
    UINT message;
    POINT pixel;
    std::string delivered;
};

class Mapping : public WidgetManager, public testing::WithParamInterface<CMappingCase> {};

TEST_P(Mapping, LetterboxedPixelsBecomeLogicalPoints)
{
    StartRoot();
    Letterbox();
    Message(GetParam().message, GetParam().pixel);
    EXPECT_EQ(log, Passes(GetParam().delivered));
}

// With the picture at (80, 0) and a scale of 1.25, pixel (300, 100) becomes (300 - 80) / 1.25 =
// 176 and 100 / 1.25 = 80. Pixel x = 40 would be -32: a move is clamped to 0, but a press keeps
// the -32. A move to (1430, 1000) would be (1080, 800) and is clamped to the far corner, (1024,
// 768).
INSTANTIATE_TEST_SUITE_P(Table, Mapping,
    testing::Values(CMappingCase{"MoveInside", WM_MOUSEMOVE, {300, 100}, "move 176,80 0"},
        CMappingCase{"PressInside", WM_LBUTTONDOWN, {300, 100}, "down 176,80 0 0"},
        CMappingCase{"MoveOverTheMarginIsClamped", WM_MOUSEMOVE, {40, 100}, "move 0,80 0"},
        CMappingCase{"PressOverTheMarginIsNot", WM_LBUTTONDOWN, {40, 100}, "down -32,80 0 0"},
        CMappingCase{"MovePastTheRightEdge", WM_MOUSEMOVE, {1430, 1000}, "move 1024,768 0"},
        CMappingCase{"DoubleClick", WM_LBUTTONDBLCLK, {1360, 960}, "double 1024,768 0"}),
    [](const testing::TestParamInfo<CMappingCase>& info) { return info.param.name; });

TEST_F(WidgetManager, TheRootWindowsPositionAndTransformAreUndone)
{
    CLoggingWindow* root = StartRoot();
    Letterbox();
    root->SetPositionXY(10, 20);
    zj::misc::CMatrix3 scale;
    zj::misc::CMatrix3::MakeIdentity(scale);
    // Elements 0 and 4 are the scales along x and y, so the two axes get different factors and a
    // mix-up between them would show.
    scale.m[0] = 2;
    scale.m[4] = 4;
    root->SetTransform(scale);
    EXPECT_EQ(PointText(*manager.ScreenToRoot({300, 100})), "83,15"); // (176 - 10) / 2, (80 - 20) / 4
    Message(WM_RBUTTONDOWN, {300, 100});
    EXPECT_EQ(log, Passes("down 83,15 1 0"));

    root->SetTransform(zj::misc::CMatrix3{}); // all zero: scaled to nothing, never reached
    log.clear();
    Message(WM_RBUTTONUP, {300, 100});
    EXPECT_TRUE(log.empty());
}

TEST_F(WidgetManager, WithoutARootPointsStayWindowPixels)
{
    Letterbox();
    // With no root the pixel comes back untouched, without even the letterbox undone.
    // ScreenToLogical needs no root and maps it as usual.
    EXPECT_EQ(PointText(*manager.ScreenToRoot({300, 100})), "300,100");
    EXPECT_EQ(PointText(manager.ScreenToLogical({300, 100})), "176,80");
}

TEST_F(WidgetManager, InFullscreenAMoveOutsideThePictureWarpsTheCursorBackAndDeliversNothing)
{
    m_bridge.SetDisplayModes({{1440, 960, 60, D3DFMT_X8R8G8B8}});
    m_renderer.Init();
    // A 1024 x 768 picture in 1440 x 960 can grow by 1440 / 1024 = 1.406 or 960 / 768 = 1.25. The
    // smaller factor fits, the width becomes 1280, and (1440 - 1280) / 2 = 80 pixels remain on
    // each side.
    m_renderer.SetSourceSize(1024, 768);
    ASSERT_TRUE(m_renderer.SetScreenMode(true, true, 1440, 960));
    ASSERT_TRUE(m_renderer.IsFullscreen());
    // What the renderer hands the application, which passes it on.
    ASSERT_EQ(m_host.visible.x, 80);
    ASSERT_EQ(m_host.scale.x, 1.25f);
    manager.SetScreenTransform(m_host.visible, m_host.scale);
    StartRoot();

    // Pixel 40 lies left of the picture, which begins at 80. The cursor is put on the nearest
    // pixel inside, (80, 100), and the move ends there.
    Message(WM_MOUSEMOVE, {40, 100});
    EXPECT_EQ(PointText(backend.GetCursorPosition()), "80,100");
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(host.shapes.empty()); // the cursor was not applied either

    Message(WM_MOUSEMOVE, {300, 100});
    EXPECT_EQ(log, Passes("move 176,80 0"));
    EXPECT_EQ(host.shapes, std::vector<int>{IDC_ARROW});
}

TEST_F(WidgetManager, InAWindowTheMoveOverTheMarginIsDeliveredAtTheEdgeWithoutAWarp)
{
    StartRoot();
    Letterbox();
    // The cursor starts on the margin so that a warp would be visible in its position as well as
    // in the recorded calls.
    backend.SetCursorPosition({40, 100});
    Message(WM_MOUSEMOVE, {40, 100});
    EXPECT_EQ(log, Passes("move 0,80 0"));
    EXPECT_EQ(PointText(backend.GetCursorPosition()), "40,100");
    for (const std::string& call : backend.GetCalls())
        EXPECT_NE(call.rfind("warp", 0), 0u) << call;
}

TEST_F(WidgetManager, TheCursorManagerGetsTheLogicalPositionEvenWithoutARoot)
{
    Letterbox();
    Message(WM_MOUSEMOVE, {300, 100});
    // The cursor manager is served before the root is looked at, so the position and the arrow
    // shape arrive although no window can take the move.
    EXPECT_EQ(PointText(zj::gui::CCursorManager::Instance().GetCursorPosition()), "176,80");
    EXPECT_EQ(host.shapes, std::vector<int>{IDC_ARROW});
}

// Dispatcher.

struct CDispatchCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    // For keys and characters this is the data value passed on to the window; for mouse messages
    // it holds the packed point.
    LPARAM lParam;
    Log delivered;
};

class Dispatcher : public WidgetManager, public testing::WithParamInterface<CDispatchCase> {};

TEST_P(Dispatcher, MessagesBecomeRootWindowCalls)
{
    StartRoot();
    NoLetterbox();
    // Only the wheel rows depend on the origin. Their point is in screen coordinates, so (400,
    // 150) becomes (300, 100), while the other mouse messages already carry window pixels.
    host.origin = {100, 50};
    // Shift is held on the keyboard, so key and character rows report modifier 1. Presses,
    // releases and the wheel take Shift and Control from wParam instead, which is why LeftDown
    // expects 0 although the key is down.
    HoldKeys({window::EKey::LeftShift});
    manager.OnWindowMessage(GetParam().message, GetParam().wParam, GetParam().lParam);
    EXPECT_EQ(log, GetParam().delivered);
}

// Letters and digits keep their code, VK_LEFT and VK_F1 turn into 10000 and 10015, and a key
// without a mapping becomes 0. Buttons are numbered left 0, right 1, middle 2; Shift adds 1 and
// Control 2 to the modifiers. The wheel counts whole notches of 120: -240 gives -2, 360 gives 3,
// and 60 is cut to 0 but still delivered. Keys and characters are logged once, in pass 0, while
// pointer calls arrive in both passes.
INSTANTIATE_TEST_SUITE_P(Table, Dispatcher,
    testing::Values(CDispatchCase{"KeyDown", WM_KEYDOWN, VK_LEFT, 77, {"root key 10000 1 77 p0"}},
        CDispatchCase{"SystemKeyDown", WM_SYSKEYDOWN, 'Q', 5, {"root key 81 1 5 p0"}},
        CDispatchCase{"UnknownKeyIsZero", WM_KEYDOWN, 0x07, 9, {"root key 0 1 9 p0"}},
        CDispatchCase{"KeyUp", WM_KEYUP, VK_F1, 3, {"root keyup 10015 1 3 p0"}},
        CDispatchCase{"SystemKeyUp", WM_SYSKEYUP, '7', 3, {"root keyup 55 1 3 p0"}},
        CDispatchCase{"Character", WM_CHAR, 'q', 5, {"root char 113 1 p0"}},
        CDispatchCase{"LeftDown", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4), Passes("down 3,4 0 0")},
        CDispatchCase{"LeftUpWithShift", WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(3, 4), Passes("up 3,4 0 1")},
        CDispatchCase{"RightDownWithControl", WM_RBUTTONDOWN, MK_CONTROL, MAKELPARAM(5, 6), Passes("down 5,6 1 2")},
        CDispatchCase{"RightUp", WM_RBUTTONUP, 0, MAKELPARAM(5, 6), Passes("up 5,6 1 0")},
        CDispatchCase{"RightDoubleClickIsAPress", WM_RBUTTONDBLCLK, 0, MAKELPARAM(5, 6), Passes("down 5,6 1 0")},
        CDispatchCase{"MiddleDown", WM_MBUTTONDOWN, MK_SHIFT | MK_CONTROL, MAKELPARAM(7, 8), Passes("down 7,8 2 3")},
        CDispatchCase{"MiddleUp", WM_MBUTTONUP, 0, MAKELPARAM(7, 8), Passes("up 7,8 2 0")},
        CDispatchCase{"LeftDoubleClick", WM_LBUTTONDBLCLK, 0, MAKELPARAM(9, 10), Passes("double 9,10 0")},
        CDispatchCase{"NegativeHalvesAreSigned", WM_LBUTTONDOWN, 0, MAKELPARAM(-3, -4), Passes("down -3,-4 0 0")},
        CDispatchCase{"WheelTowardTheUser", WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, -240), MAKELPARAM(400, 150),
            Passes("wheel 300,100 -2 1")},
        CDispatchCase{"WheelBelowANotch", WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(400, 150),
            Passes("wheel 300,100 0 0")},
        CDispatchCase{"WheelAway", WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 360), MAKELPARAM(100, 50),
            Passes("wheel 0,0 3 2")},
        CDispatchCase{"MiddleDoubleClickDeliversNothing", WM_MBUTTONDBLCLK, 0, MAKELPARAM(7, 8), {}},
        CDispatchCase{"SystemCharacterDeliversNothing", WM_SYSCHAR, 'a', 5, {}},
        CDispatchCase{"DeadCharacterDeliversNothing", WM_DEADCHAR, '^', 5, {}},
        CDispatchCase{"OtherMessagesDeliverNothing", WM_PAINT, 0, 0, {}}),
    [](const testing::TestParamInfo<CDispatchCase>& info) { return info.param.name; });

TEST_F(WidgetManager, AltHeldDuringAMoveGivesItsModifierBit)
{
    StartRoot();
    NoLetterbox();
    HoldKeys({window::EKey::LeftAlt});
    // Mouse messages have no flag for Alt, so its bit, 4, comes from the keyboard and is added to
    // what wParam says: Shift 1 + Alt 4 = 5.
    Message(WM_MOUSEMOVE, {3, 4}, MK_SHIFT);
    Message(WM_LBUTTONDOWN, {3, 4}, MK_LBUTTON);
    EXPECT_EQ(log, Join({Passes("move 3,4 5"), Passes("down 3,4 0 4")}));
    // This asks the keyboard alone. The Shift above existed only in the message, so it is not part
    // of the answer.
    EXPECT_EQ(manager.GetModifierKeys(), zj::gui::kModifierAlt);
}

TEST_F(WidgetManager, ARootDisabledInTheFirstPassGetsNoSecondPass)
{
    CLoggingWindow* root = StartRoot();
    NoLetterbox();
    // The window handles pass 0, disables itself and still returns true, so the manager has to
    // look at the flags again before pass 1.
    root->disableInFirstPass = true;
    Message(WM_LBUTTONDOWN, {3, 4});
    EXPECT_EQ(log, Log{"root down 3,4 0 0 p0"});
}

TEST_F(WidgetManager, GesturesFromRecognisersArriveMappedInBothPasses)
{
    StartRoot();
    Letterbox();
    EXPECT_TRUE(manager.OnTap({300, 100}));
    EXPECT_TRUE(manager.OnSwipe({300, 100}, 2));
    // A gesture over the margin is mapped but not clamped, like a press: (40 - 80) / 1.25 = -32.
    EXPECT_TRUE(manager.OnPan({40, 100}, 0.5f, 1));
    EXPECT_EQ(log, Join({Passes("tap 176,80"), Passes("swipe 176,80 2"), Passes("pan -32,80 0.500000 1")}));
}

// Gesture feeding.

TEST_F(WidgetManager, RecognisersAreAddedOnceAndTheirTypesGoToTheShell)
{
    auto tap = std::make_shared<CRecordingRecognizer>(&log, "tap", zj::gui::gestures::kGestureTap, false);
    auto drag = std::make_shared<CRecordingRecognizer>(&log, "drag", zj::gui::gestures::kGestureDrag, false);
    manager.AddGestureRecognizer(tap);
    manager.AddGestureRecognizer(drag);
    // Adding the same recogniser again or a null one changes nothing: the list keeps two entries
    // and the host is told of two types, 2 and 4.
    manager.AddGestureRecognizer(tap);
    manager.AddGestureRecognizer(nullptr);
    EXPECT_EQ(manager.GetGestureRecognizers(), (std::vector<zj::gui::CGestureRecognizerPtr>{tap, drag}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"gesture 2", "gesture 4"}));
}

TEST_F(WidgetManager, LeftButtonAndMovesFeedTheRecognisersInWindowPixelsWithTheMessageTime)
{
    StartRoot();
    Letterbox();
    auto first = std::make_shared<CRecordingRecognizer>(&log, "first", 2, false);
    auto second = std::make_shared<CRecordingRecognizer>(&log, "second", 4, false);
    manager.AddGestureRecognizer(first);
    manager.AddGestureRecognizer(second);
    // The recognisers must get this time with each call, which shows that it is read from the
    // message and not from a clock.
    host.messageTime = 1234;
    Message(WM_LBUTTONDOWN, {300, 100});
    Message(WM_MOUSEMOVE, {20, 100}); // clamped in window pixels
    Message(WM_LBUTTONUP, {310, 100});
    // Right and middle buttons reach the window but no recogniser, so their lines below stand
    // without press or release lines.
    Message(WM_RBUTTONDOWN, {300, 100});
    Message(WM_MBUTTONUP, {300, 100});
    manager.Update();
    // For each message both window passes come first, then the recognisers in the order they were
    // added. In an update it is the other way round: the recognisers run before the root.
    EXPECT_EQ(log, Join({Passes("down 176,80 0 0"), {"first press 300,100 t1234", "second press 300,100 t1234"},
                       Passes("move 0,80 0"), {"first move 80,100 t1234", "second move 80,100 t1234"},
                       Passes("up 184,80 0 0"), {"first release 310,100 t1234", "second release 310,100 t1234"},
                       Passes("down 176,80 1 0"), Passes("up 176,80 2 0"),
                       {"first update", "second update", "root updated"}}));
}

TEST_F(WidgetManager, ALeftDoubleClickGivesTheRecognisersPressReleaseAndTheSecondRelease)
{
    StartRoot();
    NoLetterbox();
    // The two differ only at the release: open stays in progress, while ending is finished after
    // it. Whatever the manager does differently afterwards comes from that state.
    auto open = std::make_shared<CRecordingRecognizer>(&log, "open", 2, false);
    auto ending = std::make_shared<CRecordingRecognizer>(&log, "ending", 4, true);
    manager.AddGestureRecognizer(open);
    manager.AddGestureRecognizer(ending);
    Message(WM_LBUTTONDOWN, {3, 4});
    Message(WM_LBUTTONUP, {3, 4});
    // Takes the place of the second press. The window gets a double click, but the recognisers get
    // no press, so the release that follows is a second one for open.
    Message(WM_LBUTTONDBLCLK, {3, 4});
    Message(WM_MOUSEMOVE, {5, 4});
    manager.Update();
    Message(WM_LBUTTONUP, {5, 4});
    EXPECT_TRUE(ending->IsFinished());
    // A new press first resets a recogniser that had finished and then feeds it, so "ending reset"
    // precedes "ending press". The one still in progress is not reset.
    Message(WM_LBUTTONDOWN, {6, 4});
    EXPECT_EQ(log, Join({Passes("down 3,4 0 0"), {"open press 3,4 t0", "ending press 3,4 t0"},
                       Passes("up 3,4 0 0"), {"open release 3,4 t0", "ending release 3,4 t0"},
                       Passes("double 3,4 0"), Passes("move 5,4 0"), {"open move 5,4 t0"},
                       {"open update", "root updated"}, Passes("up 5,4 0 0"), {"open release 5,4 t0"},
                       Passes("down 6,4 0 0"), {"ending reset", "open press 6,4 t0", "ending press 6,4 t0"}}));
    EXPECT_FALSE(ending->IsFinished());
}

TEST_F(WidgetManager, ARightDoubleClickIsTwoPressesAndFeedsNoRecogniser)
{
    StartRoot();
    NoLetterbox();
    manager.AddGestureRecognizer(std::make_shared<CRecordingRecognizer>(&log, "tap", 2, false));
    Message(WM_RBUTTONDOWN, {3, 4});
    Message(WM_RBUTTONUP, {3, 4});
    // Windows sends this instead of the second press. It reaches the window as a plain press, so
    // presses and releases stay paired and the capture count ends at 0.
    Message(WM_RBUTTONDBLCLK, {3, 4});
    Message(WM_RBUTTONUP, {3, 4});
    EXPECT_EQ(log, Join({Passes("down 3,4 1 0"), Passes("up 3,4 1 0"), Passes("down 3,4 1 0"), Passes("up 3,4 1 0")}));
    EXPECT_EQ(manager.GetCaptureCount(), 0);
}

// Capture.

struct CCaptureStep {
    // The state expected after one message: the number of captures counted, and the capture calls
    // made since the step before.
    UINT message;
    int32_t count;
    std::vector<std::string> calls;
};

struct CCaptureCase {
    const char* name;
    std::vector<CCaptureStep> steps;
};

class Capture : public WidgetManager, public testing::WithParamInterface<CCaptureCase> {};

TEST_P(Capture, HeldButtonsKeepTheMouseCaptured)
{
    // No root is set, so the rows also show that buttons are counted and captured when there is no
    // window to deliver to.
    for (const CCaptureStep& step : GetParam().steps) {
        Message(step.message, {3, 4});
        EXPECT_EQ(manager.GetCaptureCount(), step.count) << std::hex << step.message;
        EXPECT_EQ(CaptureCalls(), step.calls) << std::hex << step.message;
        // The capture the window layer reports has to agree with the count: the host window while
        // a button is held, nothing at 0.
        EXPECT_EQ(GetCapture(), step.count > 0 ? host.window : nullptr) << std::hex << step.message;
    }
}

// Expected for the first press, and also for a release that leaves another button down, where the
// capture is taken again. A further press while the mouse is already captured makes no call.
const std::vector<std::string> kTaken{"capture 1"};
const std::vector<std::string> kReleased{"capture 0"};

// In TwoButtons the count runs 1, 2, 1, 0. A double-click message counts as a press for each
// button, since a release follows it; without that, the middle release during a left drag would
// take the count to 0 and end the drag's capture early. A release at 0 must not go below it, or
// the next press would only bring the count back to 0.
INSTANTIATE_TEST_SUITE_P(Table, Capture,
    testing::Values(
        CCaptureCase{"TwoButtons",
            {{WM_LBUTTONDOWN, 1, kTaken}, {WM_RBUTTONDOWN, 2, {}}, {WM_LBUTTONUP, 1, kTaken},
                {WM_RBUTTONUP, 0, kReleased}}},
        CCaptureCase{"AReleaseWithoutItsPressChangesNothing",
            {{WM_MBUTTONUP, 0, {}}, {WM_LBUTTONDOWN, 1, kTaken}, {WM_LBUTTONUP, 0, kReleased}}},
        CCaptureCase{"ALeftDoubleClick",
            {{WM_LBUTTONDOWN, 1, kTaken}, {WM_LBUTTONUP, 0, kReleased}, {WM_LBUTTONDBLCLK, 1, kTaken},
                {WM_LBUTTONUP, 0, kReleased}}},
        CCaptureCase{"AMiddleDoubleClickAlone",
            {{WM_MBUTTONDOWN, 1, kTaken}, {WM_MBUTTONUP, 0, kReleased}, {WM_MBUTTONDBLCLK, 1, kTaken},
                {WM_MBUTTONUP, 0, kReleased}, {WM_LBUTTONDOWN, 1, kTaken}}},
        CCaptureCase{"AMiddleDoubleClickDuringALeftDrag",
            {{WM_LBUTTONDOWN, 1, kTaken}, {WM_MBUTTONDOWN, 2, {}}, {WM_MBUTTONUP, 1, kTaken},
                {WM_MBUTTONDBLCLK, 2, {}}, {WM_MBUTTONUP, 1, kTaken}, {WM_LBUTTONUP, 0, kReleased}}},
        CCaptureCase{"ARightDoubleClick",
            {{WM_RBUTTONDOWN, 1, kTaken}, {WM_RBUTTONUP, 0, kReleased}, {WM_RBUTTONDBLCLK, 1, kTaken},
                {WM_RBUTTONUP, 0, kReleased}}}),
    [](const testing::TestParamInfo<CCaptureCase>& info) { return info.param.name; });

TEST_F(WidgetManager, ReleasingTheCaptureZeroesTheCount)
{
    Message(WM_LBUTTONDOWN, {3, 4});
    Message(WM_RBUTTONDOWN, {3, 4});
    // Drops the calls of the two presses, so the next look shows only what the release itself
    // does.
    CaptureCalls();
    manager.ReleaseMouseCapture();
    EXPECT_EQ(manager.GetCaptureCount(), 0);
    EXPECT_EQ(CaptureCalls(), kReleased);
    EXPECT_EQ(GetCapture(), nullptr);
    Message(WM_LBUTTONUP, {3, 4}); // the releases of the presses before stay at 0
    EXPECT_EQ(manager.GetCaptureCount(), 0);
    // A press after the forced release must capture again, which would fail if the late button
    // release had upset the count.
    Message(WM_LBUTTONDOWN, {3, 4});
    EXPECT_EQ(GetCapture(), host.window);
}

TEST_F(WidgetManager, ReleasingTheCaptureReleasesEachHeldButtonAtTheLastPoint)
{
    StartRoot();
    NoLetterbox();
    Message(WM_LBUTTONDOWN, {3, 4}, MK_LBUTTON);
    Message(WM_RBUTTONDOWN, {3, 4}, MK_LBUTTON | MK_RBUTTON);
    // The synthetic releases must use this point and not the one of the presses, so the pointer
    // moves while both buttons are held.
    Message(WM_MOUSEMOVE, {7, 8}, MK_LBUTTON | MK_RBUTTON);
    log.clear();
    manager.ReleaseMouseCapture();
    // Each held button gets its own release in both passes, left before right, so a window in the
    // middle of a press or drag can finish it.
    EXPECT_EQ(log, (Log{"root up 7,8 0 0 p0", "root up 7,8 0 0 p1", "root up 7,8 1 0 p0", "root up 7,8 1 0 p1"}));
    log.clear();
    manager.ReleaseMouseCapture(); // nothing is held any more
    EXPECT_TRUE(log.empty());
}

TEST_F(WidgetManager, ADraggedRootMovesByThePointersDistanceUntilTheCaptureIsReleased)
{
    StartWindowed(1024, 768, 1024, 768); // the design screen that holds the window
    NoLetterbox();
    // The test keeps a reference of its own beside the manager's. The count is shared, so a second
    // pointer made from the raw one below owns the same window.
    zj::misc::CRefPtr<zj::gui::CWindow> root(new zj::gui::CWindow);
    root->SetSize(200, 100);
    root->SetPositionXY(100, 100);
    manager.SetRootWindow(zj::gui::CWindowPtr(root.get()));
    manager.Update();
    // The press is 50 pixels right of and below the corner of the window at (100, 100), inside its
    // 200 x 100 area, and starts the drag.
    Message(WM_LBUTTONDOWN, {150, 150}, MK_LBUTTON);
    ASSERT_TRUE(root->IsDragging());
    Message(WM_MOUSEMOVE, {180, 170}, MK_LBUTTON);
    // The pointer went 30 right and 20 down from the press, so the window goes from (100, 100) to
    // (130, 120).
    EXPECT_EQ(root->GetPosition(false).x, 130);
    EXPECT_EQ(root->GetPosition(false).y, 120);
    Message(WM_MOUSEMOVE, {175, 190}, MK_LBUTTON);
    // Measured from the press again: 175 - 150 = 25 and 190 - 150 = 40, which gives (125, 140).
    EXPECT_EQ(root->GetPosition(false).x, 125);
    EXPECT_EQ(root->GetPosition(false).y, 140);
    // The application going inactive ends the drag as a release there would.
    manager.ReleaseMouseCapture();
    EXPECT_FALSE(root->IsDragging());
    // With the drag over, a move however far away leaves the window where it was.
    Message(WM_MOUSEMOVE, {300, 300});
    EXPECT_EQ(root->GetPosition(false).x, 125);
    EXPECT_EQ(root->GetPosition(false).y, 140);
}

// Root switching.

TEST_F(WidgetManager, ThePendingRootReplacesTheRootAtTheNextUpdate)
{
    manager.SetRootWindow(Window("first"));
    manager.SetRootWindow(Window("second")); // only the last one counts
    // A pending window that is replaced is deleted at once. It was never in place, so it is
    // neither shown nor hidden.
    EXPECT_EQ(log, Log{"first deleted"});
    EXPECT_FALSE(manager.GetRootWindow());
    manager.Update();
    manager.SetRootWindow(Window("third"));
    manager.Update();
    // One update does the whole switch: the old root is hidden and deleted before the new one is
    // shown, and the new one gets its first update in the same call.
    EXPECT_EQ(log, (Log{"first deleted", "second shown", "second updated", "second hidden", "second deleted",
                       "third shown", "third updated"}));
}

TEST_F(WidgetManager, ARemovedRootIsDroppedWithoutHidingAndItsInputIsDroppedAtOnce)
{
    StartRoot();
    NoLetterbox();
    // The flag alone shuts the window off from input. It stays the root until the next update lets
    // it go.
    manager.GetRootWindow()->SetFlags(CBaseWindow::kRemoved);
    EXPECT_FALSE(manager.OnKeyDown('A', 0, 0));
    EXPECT_FALSE(manager.OnMouseDown({3, 4}, 0, 0));
    Message(WM_MOUSEMOVE, {3, 4});
    Message(WM_MOUSEWHEEL, {3, 4});
    EXPECT_TRUE(log.empty());
    manager.Update();
    // Unlike a root replaced by another, a removed one is deleted without a "hidden" line.
    EXPECT_EQ(log, Log{"root deleted"});
    EXPECT_FALSE(manager.GetRootWindow());
}

TEST_F(WidgetManager, ADisabledRootIsNeitherUpdatedDrawnNorGivenInput)
{
    StartRoot();
    NoLetterbox();
    // Drawing works before the flag is set, so the empty log at the end is due to the flag and not
    // to a Render that does nothing here.
    manager.Render(m_renderer);
    EXPECT_EQ(log, Log{"root drawn"});
    log.clear();
    manager.GetRootWindow()->SetFlags(CBaseWindow::kDisabled);
    manager.Update();
    manager.Render(m_renderer);
    EXPECT_FALSE(manager.OnKeyDown('A', 0, 0));
    EXPECT_FALSE(manager.OnChar('a', 0, 0));
    EXPECT_FALSE(manager.OnTap({3, 4}));
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEWHEEL})
        Message(message, {3, 4});
    EXPECT_TRUE(log.empty());
}

TEST_F(WidgetManager, ClearReleasesBothRoots)
{
    manager.SetRootWindow(Window("root"));
    manager.Update();
    manager.SetRootWindow(Window("pending"));
    log.clear();
    manager.Clear();
    // The current root goes first, then the pending one, and neither is hidden or shown on the
    // way.
    EXPECT_EQ(log, (Log{"root deleted", "pending deleted"}));
}

TEST_F(WidgetManager, TheRootIsDrawnWithItsOwnPlacement)
{
    // Drawn through RenderChild: the renderer carries the root's position while it draws.
    class CPlacementWindow : public CBaseWindow {
    public:
        // Element 6 holds the translation along x, so it equals the root's x while the root is
        // drawn.
        void Render(zj::graphics::CRenderer& renderer) override { seen = renderer.GetTransform().m[6]; }
        // Starts at a value no drawing here produces, so a Render that never runs fails the check
        // too.
        float seen = -1;
    };
    auto* root = new CPlacementWindow;
    root->SetPositionXY(12, 0);
    manager.SetRootWindow(zj::gui::CWindowPtr(root));
    manager.Update();
    manager.Render(m_renderer);
    EXPECT_EQ(root->seen, 12);
}

// Key map and filter.

TEST_F(WidgetManager, AKeyMappedToMinusOnePressesTheLeftButtonAtThePointer)
{
    StartRoot();
    Letterbox();
    host.origin = {100, 50};
    // The press has no point of its own, so it is made from the screen cursor: minus the origin
    // that is (300, 100), and with the letterbox undone (176, 80).
    host.cursor = {400, 150}; // window pixel (300, 100)
    HoldKeys({window::EKey::LeftControl});
    manager.GetKeyMap()['J'] = zj::gui::kKeyLeftButton;
    manager.GetKeyMap()['K'] = 'L';
    // The key -1 acts as the left button without an entry in the map. 'J' gets there through its
    // entry.
    const uint32_t axisKey = static_cast<uint32_t>(-1);
    EXPECT_TRUE(manager.OnKeyDown(axisKey, 0, 0));
    EXPECT_TRUE(manager.OnKeyUp(axisKey, 0, 0));
    EXPECT_TRUE(manager.OnKeyDown('J', 0, 0));
    EXPECT_TRUE(manager.OnKeyUp('J', 0, 0));
    EXPECT_TRUE(manager.OnKeyDown('K', 1, 2)); // the key received, not the mapped one
    // The pointer lines carry modifier 2 from the held Control key although the calls passed 0.
    // The plain key line keeps its own arguments, 1 and 2, and shows 75, the 'K' that was
    // received, not the 'L' it maps to.
    EXPECT_EQ(log, Join({Passes("down 176,80 0 2"), Passes("up 176,80 0 2"), Passes("down 176,80 0 2"),
                       Passes("up 176,80 0 2"), {"root key 75 1 2 p0"}}));
    EXPECT_EQ(manager.MapKey('K'), static_cast<uint32_t>('L'));
    EXPECT_EQ(manager.MapKey('M'), static_cast<uint32_t>('M'));
}

TEST_F(WidgetManager, TheRepeatedPressFilterDropsASecondPressNearbyAndWhatFollowsIt)
{
    zj::test::CScopedTimeManager time;
    StartRoot();
    NoLetterbox();
    // The filter is off unless switched on, as the next test relies on.
    manager.m_filterRepeatedPresses = true;
    EXPECT_TRUE(manager.OnMouseDown({200, 200}, 0, 0));
    // One millisecond short of the limit, so the next press still counts as a repetition. After
    // 300 ms, further down, a press as close as 10 pixels is delivered.
    time.Step(299);
    EXPECT_FALSE(manager.OnMouseDown({240, 240}, 0, 0)); // 56.6 pixels away
    // About 14 pixels from the blocked press, so the move is dropped as part of it, and so is the
    // release on the same spot.
    EXPECT_FALSE(manager.OnMouseMove({250, 250}, 0));
    EXPECT_FALSE(manager.OnMouseUp({240, 240}, 0, 0));
    EXPECT_TRUE(manager.OnMouseMove({240, 301}, 0)); // 61 pixels from the blocked press
    EXPECT_TRUE(manager.OnMouseDown({500, 200}, 0, 0)); // far away: delivered, nothing blocked
    // The same release was dropped above. It passes now because the press far away was delivered
    // and ended the blocking.
    EXPECT_TRUE(manager.OnMouseUp({240, 240}, 0, 0));
    time.Step(300);
    EXPECT_TRUE(manager.OnMouseDown({510, 200}, 0, 0)); // the press near it is 300 ms old
    EXPECT_EQ(log, Join({Passes("down 200,200 0 0"), Passes("move 240,301 0"), Passes("down 500,200 0 0"),
                       Passes("up 240,240 0 0"), Passes("down 510,200 0 0")}));
}

TEST_F(WidgetManager, WithTheFilterOffNothingIsFiltered)
{
    zj::test::CScopedTimeManager time;
    StartRoot();
    NoLetterbox();
    EXPECT_TRUE(manager.OnMouseDown({200, 200}, 0, 0));
    EXPECT_TRUE(manager.OnMouseDown({201, 200}, 0, 0));
    EXPECT_TRUE(manager.OnMouseMove({201, 200}, 0));
    EXPECT_TRUE(manager.OnMouseUp({201, 200}, 0, 0));
    // Four calls, each logged in two passes.
    EXPECT_EQ(log.size(), 8u);
}

// The input road from the back end's events.

TEST_F(WidgetManager, AltLettersAreSystemKeysAndTypedTextIsACharacterWhateverIsHeld)
{
    StartRoot();
    // The letter comes as a system key because Alt is down, but its text must arrive as WM_CHAR. A
    // WM_SYSCHAR would be lost, since the manager delivers nothing for it.
    EXPECT_EQ(Type({window::EKey::LeftAlt}, window::EKey::A, u"a"),
        (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_CHAR}));
    // The data value is built as Windows does it: a repeat count of 1, the scan code from bit 16
    // and the Alt flag in bit 29. Alt itself has no key code here and arrives as key 0.
    EXPECT_EQ(log, (Log{"root key 0 4 " + std::to_string(1 | (0x38 << 16) | (1 << 29)) + " p0",
                       "root key 65 4 " + std::to_string(1 | (0x1E << 16) | (1 << 29)) + " p0", "root char 97 4 p0"}));
    log.clear();
    // Control goes down before Alt and is an ordinary key message; from the Alt press on they are
    // system keys. The character keeps both modifiers, 2 + 4 = 6, and 8364 is U+20AC.
    EXPECT_EQ(Type({window::EKey::RightControl, window::EKey::RightAlt}, window::EKey::E, u"\u20ac"),
        (std::vector<UINT>{WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_CHAR}));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3], "root char 8364 6 p0");
    log.clear();
    // AltGr as the back end reports it: the right Alt alone.
    EXPECT_EQ(Type({window::EKey::RightAlt}, window::EKey::A, u"\u0105"),
        (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_CHAR}));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "root char 261 4 p0");
}

// A root dropped from inside its own call, as the game drops one: marked removed and
// the manager updated at once. The manager holds it until the call returns.
class CDroppingWindow : public CBaseWindow {
public:
    // The flag is written through a pointer because the window no longer exists when the test
    // reads it.
    CDroppingWindow(bool* destroyed, std::function<void()> drop) : m_destroyed(destroyed), m_drop(std::move(drop)) {}
    ~CDroppingWindow() override { *m_destroyed = true; }
    bool OnKeyDown(uint32_t, uint32_t, int64_t, int) override { return m_drop(), true; }
    bool OnKeyUp(uint32_t, uint32_t, int64_t, int) override { return m_drop(), true; }
    bool OnChar(uint32_t, uint32_t, int64_t, int) override { return m_drop(), true; }
    // Frame updates run the callback as well, including the first one that puts the root in place.
    // The callback therefore has to be armed before it does anything.
    void Update() override { m_drop(); }

private:
    bool* m_destroyed;
    std::function<void()> m_drop;
};

// A manager call that leads into one method of the root, from which the root then drops itself.
struct CDropCase {
    const char* name;
    std::function<void(CWidgetManager&)> call;
};

class RootDrop : public WidgetManager, public testing::WithParamInterface<CDropCase> {};

TEST_P(RootDrop, TheRootOutlivesTheCallThatDropsIt)
{
    bool destroyed = false;
    bool armed = false;
    bool aliveAfterDrop = false;
    CDroppingWindow* root = nullptr;
    // The pointer is declared beforehand and captured by reference, because the callback needs the
    // window that is still being constructed from it.
    root = new CDroppingWindow(&destroyed, [&] {
        if (!armed)
            return;
        // Disarmed before the nested update, so the callback drops the root once even if it is
        // reached again from there.
        armed = false;
        root->AddFlags(CBaseWindow::kRemoved);
        manager.Update();
        // Read after the nested update has let the root go but while the root's own method is
        // still running. The object must exist until that method returns.
        aliveAfterDrop = !destroyed;
    });
    manager.SetRootWindow(zj::gui::CWindowPtr(root));
    manager.Update();
    // Armed only now, since the update above already ran the callback through the root's Update.
    armed = true;
    GetParam().call(manager);
    // Shows that the call really reached the window; otherwise the checks on its lifetime would
    // say nothing about it.
    EXPECT_FALSE(armed);
    EXPECT_TRUE(aliveAfterDrop);
    // The manager's temporary hold must end with the call, or the dropped root would leak.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(manager.GetRootWindow(), nullptr);
}

// FrameUpdate is the nested case: the root runs inside the manager's Update and calls that same
// Update again.
INSTANTIATE_TEST_SUITE_P(Table, RootDrop,
    testing::Values(CDropCase{"KeyDown", [](CWidgetManager& m) { m.OnKeyDown(65, 0, 0); }},
        CDropCase{"KeyUp", [](CWidgetManager& m) { m.OnKeyUp(65, 0, 0); }},
        CDropCase{"Character", [](CWidgetManager& m) { m.OnChar(97, 0, 0); }},
        CDropCase{"FrameUpdate", [](CWidgetManager& m) { m.Update(); }}),
    [](const testing::TestParamInfo<CDropCase>& info) { return info.param.name; });

} // namespace
