/*
 * Exercises the application's shell on the scripted window back end: the window class, styles and
 * placement, the message loop, the answers to window messages, and the cursor. Tests send or post
 * messages and then read the back end's record of the window, the application's recorded calls,
 * and the list of messages the shell handed to default processing. That list also fills while a
 * window is being created, so several tests empty it just before the message they examine.
 */
#include "AppTestSupport.h"

#include "engine/app/TaskbarThumbnail.h"
#include "engine/graphics/Renderer.h"

#include <gtest/gtest.h>

namespace {

using namespace apptest;
using namespace platform;

class Shell : public CAppTest {};

TEST_F(Shell, InitRegistersTheDoubleClickClassAndClearsThePlatformGestures)
{
    Create();
    EXPECT_EQ(shell->gestures, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    WNDCLASSW again{};
    again.lpfnWndProc = &DefWindowProcW;
    again.lpszClassName = u"ZJMainWindow";
    // Registering a class name twice fails with 0, which proves that Init has already registered
    // this one.
    EXPECT_EQ(RegisterClassW(&again), 0);
    EXPECT_TRUE(shell->Init()); // once only
    // Still seven: the second Init succeeded without clearing the gestures again.
    EXPECT_EQ(shell->gestures.size(), 7u);

    app->GetRenderer().SetSourceSize(1024, 768);
    app->ChangeScreenMode(false, true, 640, 480);
    Drain();
    zj::misc::CRefPtr<CRecordingWindow> root(new CRecordingWindow);
    window::CWindowEvent press;
    press.kind = window::EWindowEventKind::ButtonDown;
    press.time = 100;
    window::CWindowEvent release = press;
    release.kind = window::EWindowEventKind::ButtonUp;
    backend.QueueEvent(press);
    backend.QueueEvent(release);
    // The second press follows 100 ms after the first at the same place. Windows turns it into a
    // double click only for a class registered with CS_DBLCLKS; otherwise a plain WM_LBUTTONDOWN
    // would arrive.
    press.time = 200;
    backend.QueueEvent(press);
    std::vector<UINT> taken;
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        taken.push_back(message.message);
    EXPECT_EQ(taken, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}));
}

// One row of the style table: the mode asked for and the exact window style expected.
struct CStyleCase {
    const char* name;
    bool fullscreen;
    bool resizable;
    DWORD style;
};

class ShellStyles : public CAppTest, public testing::WithParamInterface<CStyleCase> {};

TEST_P(ShellStyles, FollowTheModeAndTheFrame)
{
    // Whether the frame may be resized is settled when the application is made, the mode only when
    // the window is created.
    Create(true, GetParam().resizable);
    ASSERT_TRUE(shell->CreateWindow(GetParam().fullscreen, true, 640, 480));
    EXPECT_EQ(backend.GetWindow(backend.GetLastWindow())->style, GetParam().style);
    // Fullscreen also keeps the window topmost and holds the screen saver off; windowed mode does
    // neither.
    EXPECT_EQ(backend.GetWindow(backend.GetLastWindow())->topmost, GetParam().fullscreen);
    EXPECT_EQ(backend.IsScreenSaverAllowed(), !GetParam().fullscreen);
}

// The fullscreen row is resizable too, yet expects no caption or sizing border: the mode wins over
// the frame.
INSTANTIATE_TEST_SUITE_P(Table, ShellStyles,
    testing::Values(CStyleCase{"Fullscreen", true, true, WS_POPUP | WS_VISIBLE | WS_SYSMENU},
        CStyleCase{"Windowed", false, false, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX},
        CStyleCase{"Resizable", false, true,
            WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_MAXIMIZEBOX}),
    [](const testing::TestParamInfo<CStyleCase>& info) { return info.param.name; });

TEST_F(Shell, AWindowIsCentredInTheWorkAreaWithIntegerDivisions)
{
    // The work area is 1001 x 701 and does not start at the origin, so its corner has to be added
    // as well.
    backend.SetWorkArea(RECT{10, 20, 1011, 721});
    backend.SetFrameExtents(RECT{3, 21, 3, 3});
    Create();
    // The size given is the client area; the frame adds 3 + 3 across and 21 + 3 down.
    ASSERT_TRUE(shell->CreateWindow(false, true, 641, 481));
    RECT outer{};
    GetWindowRect(Window(), &outer);
    // Outer 647 x 505: 10 + 1001 / 2 - 647 / 2 = 187, 20 + 701 / 2 - 505 / 2 = 118.
    EXPECT_EQ(outer.left, 187);
    EXPECT_EQ(outer.top, 118);
    EXPECT_EQ(outer.right - outer.left, 647);
    const auto* native = backend.GetWindow(backend.GetLastWindow());
    EXPECT_EQ(native->title, "Product 2.3");
    EXPECT_TRUE(native->sessionNotifications);
}

TEST_F(Shell, AWindowKeepsItsCornerUnlessItComesFromFullscreen)
{
    backend.SetWorkArea(RECT{0, 0, 1280, 1024});
    Create();
    app->GetRenderer().SetSourceSize(1024, 768);
    app->ChangeScreenMode(false, true, 640, 480);
    // The window is moved off its centred place, so a later mode change that centred it again
    // would show.
    SetWindowPos(Window(), nullptr, 33, 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    app->ChangeScreenMode(false, true, 800, 600);
    RECT outer{};
    GetWindowRect(Window(), &outer);
    EXPECT_EQ(outer.left, 33);
    EXPECT_EQ(outer.top, 44);
    EXPECT_EQ(outer.right - outer.left, 800);

    // Going fullscreen gives up the corner (33, 44), and the return to a window does not bring it
    // back.
    app->ChangeScreenMode(true, true, 1280, 1024);
    GetWindowRect(Window(), &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_TRUE(backend.GetWindow(backend.GetLastWindow())->topmost);
    app->ChangeScreenMode(false, true, 800, 600);
    GetWindowRect(Window(), &outer);
    // Centred anew: (1280 - 800) / 2 = 240 and (1024 - 600) / 2 = 212.
    EXPECT_EQ(outer.left, 240);
    EXPECT_EQ(outer.top, 212);
    EXPECT_FALSE(backend.GetWindow(backend.GetLastWindow())->topmost);
}

TEST_F(Shell, ARestyleFailureSeenThroughTheLastErrorReturnsFalse)
{
    Create();
    ASSERT_TRUE(shell->CreateWindow(false, true, 640, 480));
    // The failure is switched on once a window exists, so the next call has a window to restyle
    // rather than one to create.
    backend.SetFailures(false, true, false);
    EXPECT_FALSE(shell->CreateWindow(true, true, 1280, 1024));
}

TEST_F(Shell, RunTakesOneMessagePerTurnAndChecksQuitBeforeAndAfterIt)
{
    OpenWindow();
    // WM_NULL goes to default processing, so the length of the defaults list counts the messages
    // handled so far.
    for (WPARAM i = 0; i < 3; ++i)
        PostMessageW(Window(), WM_NULL, i, 0);
    std::vector<size_t> handledAtFrame;
    // The count is noted at each frame, and the second frame asks the loop to end.
    app->onUpdate = [&] {
        handledAtFrame.push_back(shell->defaults.size());
        if (app->updates == 2)
            shell->RequestLoopExit();
    };
    shell->Run();
    // One message before the first frame and two before the second: the loop does not drain the
    // queue before it updates.
    EXPECT_EQ(handledAtFrame, (std::vector<size_t>{1, 2}));
    shell->defaults.clear();
    app->updates = 0;
    shell->Run(); // the loop exit was cleared
    // One posted message was left for the first turn. The second turn had an empty queue and still
    // ran a frame, so the loop does not wait for messages.
    EXPECT_EQ(app->updates, 2);

    // Unlike a loop exit, a close request stays set after Run returns.
    PostMessageW(Window(), WM_CLOSE, 0, 0);
    app->updates = 0;
    shell->Run();
    EXPECT_TRUE(shell->IsQuitRequested());
    EXPECT_EQ(app->updates, 0); // quit came with the message: no frame after it
    // Posted to the thread, not to a window; it only has to be still in the queue afterwards.
    PostMessageW(nullptr, WM_NULL, 0, 0);
    shell->Run();
    MSG message{};
    EXPECT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)); // quit before taking anything
}

TEST_F(Shell, MessagesOfOtherWindowsGetDefaultProcessingOnly)
{
    OpenWindow();
    // The same window class means the same window procedure, so the shell must tell its own window
    // from this one by the handle.
    const HWND other = CreateWindowExW(0, u"ZJMainWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    shell->defaults.clear();
    // A zero wParam says that the application is being deactivated; sent to the main window it
    // would have changed the active state.
    SendMessageW(other, WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(app->IsActive());
    EXPECT_EQ(shell->defaults, std::vector<UINT>{WM_ACTIVATEAPP});
    DestroyWindow(other);
}

TEST_F(Shell, PaintRendersAndTheBackgroundIsNeverErased)
{
    OpenWindow();
    // Frames may have been presented while the window opened, so the test compares with the count
    // at this point.
    const UINT before = backend.GetPresented().GetPresentCount();
    EXPECT_EQ(Send(WM_PAINT), 0);
    EXPECT_EQ(backend.GetPresented().GetPresentCount(), before + 1);
    // A nonzero answer tells Windows that the background is dealt with, so nothing is painted over
    // between frames.
    EXPECT_EQ(Send(WM_ERASEBKGND), 1);
    EXPECT_TRUE(shell->defaults.empty());
}

// Default processing would put 0 in place of the shell's own answer.
TEST_F(Shell, WithoutAnApplicationTheShellsAnswersStand)
{
    CTestShell bare; // made while no application exists
    ASSERT_EQ(bare.GetApplication(), nullptr);
    ASSERT_TRUE(bare.Init());
    ASSERT_TRUE(bare.CreateWindow(false, true, 640, 480));
    // Creating the window sends messages of its own, which must not count below.
    bare.defaults.clear();
    EXPECT_EQ(SendMessageW(bare.GetMainWindow(), WM_ERASEBKGND, 0, 0), 1);
    MINMAXINFO info{};
    EXPECT_EQ(SendMessageW(bare.GetMainWindow(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 1);
    // With no application to ask, the size is still that of the window just created.
    EXPECT_EQ(info.ptMaxSize.x, 640);
    EXPECT_TRUE(bare.defaults.empty());
    SendMessageW(bare.GetMainWindow(), WM_NULL, 0, 0);
    EXPECT_EQ(bare.defaults, std::vector<UINT>{WM_NULL}); // an unanswered one still gets it
}

TEST_F(Shell, ASettingChangeWhileWindowedAsksForTheModeAgain)
{
    OpenWindow();
    // The message only marks a switch as pending; the mode is applied by the next rendered frame.
    EXPECT_EQ(Send(WM_SETTINGCHANGE), 1);
    EXPECT_TRUE(app->GetRenderer().IsSwitchPending());
    app->RenderFrame();
    // The record reads fullscreen flag, colour flag, size: windowed, true, 640 x 480.
    EXPECT_EQ(app->calls.front(), "changing 0 1 640x480");

    app->ChangeScreenMode(true, true, 1024, 768);
    shell->defaults.clear();
    Send(WM_SETTINGCHANGE);
    EXPECT_FALSE(app->GetRenderer().IsSwitchPending());
    EXPECT_EQ(shell->defaults, std::vector<UINT>{WM_SETTINGCHANGE}); // fullscreen: the application's path
}

TEST_F(Shell, TheMaximisedRectangleIsTheCurrentOne)
{
    OpenWindow();
    // The structure starts zeroed, so a corner away from the origin shows that the shell really
    // filled in the position.
    SetWindowPos(Window(), nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    MINMAXINFO info{};
    EXPECT_EQ(Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(info.ptMaxPosition.x, 50);
    EXPECT_EQ(info.ptMaxPosition.y, 60);
    EXPECT_EQ(info.ptMaxSize.x, 640);
    EXPECT_EQ(info.ptMaxSize.y, 480);
}

// One display change: the new colour depth and screen size, whether a mode switch must follow, and
// the mode it asks for.
struct CDisplayCase {
    const char* name;
    WPARAM bits;
    int width;
    int height;
    bool pending;
    std::string mode;
};

class ShellDisplayChange : public CAppTest, public testing::WithParamInterface<CDisplayCase> {};

TEST_P(ShellDisplayChange, AnotherModeIsAppliedAgainWithItsColourFlag)
{
    OpenWindow();
    // WM_DISPLAYCHANGE carries the bits per pixel in wParam and the size in the two halves of
    // lParam.
    EXPECT_EQ(Send(WM_DISPLAYCHANGE, GetParam().bits, MAKELPARAM(GetParam().width, GetParam().height)), 1);
    EXPECT_EQ(app->GetRenderer().IsSwitchPending(), GetParam().pending);
    app->RenderFrame();
    if (GetParam().pending)
        EXPECT_EQ(app->calls.front(), "changing " + GetParam().mode);
    else
        EXPECT_TRUE(app->calls.empty());
}

// A change to the mode already in use asks for nothing. After 1920 x 1080 the window's own 640 x
// 480 is asked for again, not the screen's size, and a depth of 16 bits turns the colour flag to
// 0.
INSTANTIATE_TEST_SUITE_P(Table, ShellDisplayChange,
    testing::Values(CDisplayCase{"OwnMode", 32, 640, 480, false, ""},
        CDisplayCase{"OtherSize", 32, 1920, 1080, true, "0 1 640x480"},
        CDisplayCase{"OtherDepth", 16, 640, 480, true, "0 0 640x480"}),
    [](const testing::TestParamInfo<CDisplayCase>& info) { return info.param.name; });

TEST_F(Shell, TheCursorNameWinsOverTheIdAndHidingRemovesTheCursor)
{
    Create();
    shell->SetCursorShape(IDC_HAND, zj::gui::CCursorName(), true);
    EXPECT_EQ(backend.GetCursorId(), IDC_HAND);
    // A name of the form "#number" stands for a numeric resource, and 32513 is IDC_IBEAM.
    shell->SetCursorShape(IDC_HAND, zj::gui::CCursorName(u"#32513"), false);
    EXPECT_EQ(backend.GetCursorId(), IDC_HAND); // stored only
    // Showing the cursor applies what was stored, and the name is preferred to the hand id given
    // with it.
    shell->ShowSystemCursor(true);
    EXPECT_EQ(backend.GetCursorId(), IDC_IBEAM);
    shell->SetCursorShape(IDC_HAND, zj::gui::CCursorName(u"cursor.png"), true);
    EXPECT_EQ(backend.GetCursorId(), 0); // an unknown name shows no cursor
    shell->ShowSystemCursor(false);
    EXPECT_FALSE(shell->IsSystemCursorShown());
    EXPECT_EQ(backend.GetCursorId(), 0);
    zj::core::CCursorShape shape;
    shell->GetCursorShape(shape);
    // The id is kept beside the name, even though the name decided what was shown.
    EXPECT_EQ(shape.cursorId, IDC_HAND);
    // A name of 28 UTF-16 units is kept whole.
    const std::u16string longest = u"abcdefghijklmnopqrstuvwxyz01";
    zj::gui::CCursorName name;
    // The length is passed explicitly, 26 letters and 2 digits, and the comparison below uses the
    // stored length too.
    name.AssignN(zj::core::CKeyString::kWide, longest.data(), longest.size());
    shell->SetCursorShape(IDC_HAND, name, false);
    shell->GetCursorShape(shape);
    EXPECT_EQ(std::u16string(shape.name.GetWideText(), shape.name.GetLength()), longest);
}

TEST(TaskbarThumbnail, TheIconSquareIsCentredAtTheTop)
{
    // The side is the shorter edge, 120, and the 80 pixels left over are split: x = 40.
    const zj::core::CThumbnailSquare wide = zj::core::PlaceThumbnailSquare(200, 120);
    EXPECT_EQ(wide.side, 120);
    EXPECT_EQ(wide.x, 40);
    EXPECT_EQ(wide.y, 0);
    // In a tall area the square fills the width and y does not depend on the spare height: it sits
    // at the top.
    const zj::core::CThumbnailSquare tall = zj::core::PlaceThumbnailSquare(90, 160);
    EXPECT_EQ(tall.side, 90);
    EXPECT_EQ(tall.x, 0);
    zj::core::CTaskbarThumbnail thumbnail;
    EXPECT_FALSE(thumbnail.IsAvailable()); // no compositor library here
}

} // namespace
