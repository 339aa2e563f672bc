/*
 * Drives the Win32-style window, message, clipboard and display calls on top of a recording back
 * end, and checks both ends: what the window procedure received and what the back end was told.
 * Back end events are queued first and translated when a test peeks or drains. Messages that are
 * sent land in the shared Received() record, while queued ones come out as MSG values, so the two
 * are checked separately. The record grows until it is cleared, so tests drain and clear it before
 * the step they measure.
 */
#include "platform/d3d9/WindowBridge.h"
#include "platform/window/WinUser.h"

#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::window;
using windowtest::CWindowTest;
using windowtest::Event;
using windowtest::Key;
using windowtest::Mouse;
using windowtest::Received;

// Reduces the shared record to its message numbers in order of arrival. Comparing the whole list
// also proves that no extra message came.
std::vector<UINT> ReceivedIds()
{
    std::vector<UINT> ids;
    for (const auto& received : Received())
        ids.push_back(received.message);
    return ids;
}

// Registers TestClass on top of the base set-up, so each test can create windows at once and a
// further registration of that name counts as a duplicate.
class WindowCalls : public CWindowTest {
protected:
    void SetUp() override
    {
        CWindowTest::SetUp();
        RegisterTestClass();
    }
};

TEST_F(WindowCalls, ClassesAreUniqueAndCannotLeaveWhileTheyHaveWindows)
{
    // The name differs from the registered TestClass only in letter case, so the failure also
    // shows that class names are compared without regard to case.
    WNDCLASSW again{};
    again.lpfnWndProc = &windowtest::RecordingProcedure;
    again.lpszClassName = u"testclass";
    EXPECT_EQ(RegisterClassW(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    EXPECT_EQ(CreateWindowExW(0, u"Missing", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

    const HWND window = CreateTestWindow();
    // A live window keeps its class registered. After the window is destroyed the same call
    // succeeds, and repeating it fails with a different error because the class is gone.
    EXPECT_FALSE(UnregisterClassW(u"TestClass", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(u"TestClass", nullptr));
    EXPECT_FALSE(UnregisterClassW(u"TestClass", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(WindowCalls, CreationSendsTheFirstGeometryAndMakesTheNativeWindow)
{
    // The size given to CreateWindowExW is that of the outer window, and these extents are taken
    // off it: width 208 - 4 - 4 = 200 and height 134 - 30 - 4 = 100. The client origin is 100 + 4
    // = 104 and 50 + 30 = 80, so the client bottom is 180.
    backend.SetFrameExtents(RECT{4, 30, 4, 4});
    const HWND window = CreateWindowExW(0, u"TestClass", u"Title \u00e9", WS_CAPTION | WS_VISIBLE, 100, 50, 208, 134,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Size comes before move, and the checks below index the record by that order.
    ASSERT_EQ(ReceivedIds(), (std::vector<UINT>{WM_SIZE, WM_MOVE}));
    EXPECT_EQ(Received()[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(Received()[0].lParam, MAKELPARAM(200, 100));
    EXPECT_EQ(Received()[1].lParam, MAKELPARAM(104, 80));
    const auto* native = backend.GetWindow(backend.GetLastWindow());
    ASSERT_NE(native, nullptr);
    // The title is given in UTF-16 and reaches the back end in UTF-8, so the accented letter is
    // two bytes.
    EXPECT_EQ(native->title, "Title \xC3\xA9");
    EXPECT_EQ(native->client.left, 104);
    EXPECT_EQ(native->client.bottom, 180);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
}

TEST_F(WindowCalls, EachGeometryChangeIsReportedOnce)
{
    const HWND window = CreateTestWindow(0, 0, 640, 480);
    // Creating the window leaves messages of its own; they are removed so that only the
    // SetWindowPos call is measured.
    DrainQueue();
    Received().clear();
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 10, 20, 800, 600, SWP_NOACTIVATE));
    ASSERT_EQ(ReceivedIds(), (std::vector<UINT>{WM_SIZE, WM_MOVE}));
    EXPECT_EQ(Received()[0].lParam, MAKELPARAM(800, 600));
    EXPECT_EQ(Received()[1].lParam, MAKELPARAM(10, 20));
    Received().clear();

    // The back end later reports what it was told: nothing new.
    auto moved = Event(EWindowEventKind::Moved);
    moved.x = 10;
    moved.y = 20;
    auto resized = Event(EWindowEventKind::Resized);
    resized.x = 800;
    resized.y = 600;
    backend.QueueEvent(moved);
    backend.QueueEvent(resized);
    EXPECT_TRUE(DrainQueue().empty());
    EXPECT_TRUE(ReceivedIds().empty());

    // A move the user made is new.
    moved.x = 30;
    backend.QueueEvent(moved);
    const std::vector<MSG> taken = DrainQueue();
    // Only x was changed in the reused event, so y is still 20. The message carries the whole
    // position, not just the part that moved.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_MOVE));
    EXPECT_EQ(taken[0].lParam, MAKELPARAM(30, 20));
    Received().clear();

    // With moving, sizing and reordering all switched off, the zeros are ignored. Taken literally
    // they would move the window to the origin and shrink it to nothing.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_TRUE(ReceivedIds().empty());
}

TEST_F(WindowCalls, TopmostAndStyleGoToTheBackEnd)
{
    const HWND window = CreateTestWindow();
    ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_TRUE(backend.GetWindow(backend.GetLastWindow())->topmost);
    EXPECT_TRUE(ReceivedIds().empty());

    // SetWindowLongW returns the previous style, and 0 can be either a previous value or a
    // failure. The last error is cleared first so that it can tell the two apart.
    SetLastError(0);
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(WS_CAPTION | WS_VISIBLE))),
        WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(backend.GetWindow(backend.GetLastWindow())->style, WS_CAPTION | WS_VISIBLE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), WS_CAPTION | WS_VISIBLE);

    // With the second switch on the style change fails: the call returns 0 and, unlike the success
    // above, leaves an error behind.
    backend.SetFailures(false, true, false);
    SetLastError(0);
    EXPECT_EQ(SetWindowLongW(window, GWL_STYLE, 0), 0);
    EXPECT_NE(GetLastError(), 0u);
}

TEST_F(WindowCalls, AdjustWindowRectAddsTheFrameOnlyToFramedStyles)
{
    backend.SetFrameExtents(RECT{5, 25, 5, 5});
    RECT framed{0, 0, 640, 480};
    // WS_CAPTION brings the frame even when combined with WS_POPUP. The rectangle grows outward by
    // the extents: left 0 - 5, top 0 - 25, right 640 + 5, bottom 480 + 5.
    ASSERT_TRUE(AdjustWindowRect(&framed, WS_POPUP | WS_CAPTION, FALSE));
    EXPECT_EQ(framed.left, -5);
    EXPECT_EQ(framed.top, -25);
    EXPECT_EQ(framed.right, 645);
    EXPECT_EQ(framed.bottom, 485);
    RECT popup{0, 0, 640, 480};
    // WS_SYSMENU without a caption does not count as framed, so the rectangle stays as it was.
    ASSERT_TRUE(AdjustWindowRect(&popup, WS_POPUP | WS_SYSMENU, FALSE));
    EXPECT_EQ(popup.right, 640);
    EXPECT_EQ(popup.top, 0);
}

TEST_F(WindowCalls, DestroyWindowSendsDestroyAndTheHandleIsGone)
{
    const HWND window = CreateTestWindow();
    // This message is still queued when its window goes. The final drain must find nothing, since
    // a message for a dead handle would have nowhere to go.
    PostMessageW(window, WM_NULL, 0, 0);
    ASSERT_TRUE(DestroyWindow(window));
    // The record can be compared without a clear because CreateTestWindow leaves none of the
    // creation messages in it.
    EXPECT_EQ(ReceivedIds(), std::vector<UINT>{WM_DESTROY});
    EXPECT_TRUE(backend.GetWindow(backend.GetLastWindow())->destroyed);
    EXPECT_TRUE(DrainQueue().empty());
}

TEST_F(WindowCalls, DestroyWindowFromItsOwnDestroyMessageReturnsAtOnce)
{
    const HWND window = CreateTestWindow();
    Received().clear();
    BOOL nested = FALSE;
    // Destroys the window again while its own WM_DESTROY is being handled. The inner call has to
    // succeed without sending a second WM_DESTROY, or the handler would call itself without end.
    windowtest::Handler() = [&](HWND target, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_DESTROY)
            nested = DestroyWindow(target);
        return 0;
    };
    EXPECT_TRUE(DestroyWindow(window));
    // The handler is shared state and refers to the local variable nested, so it must be removed
    // before this test returns.
    windowtest::Handler() = nullptr;
    EXPECT_TRUE(nested);
    EXPECT_EQ(ReceivedIds(), std::vector<UINT>{WM_DESTROY});
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(backend.GetWindow(backend.GetLastWindow())->destroyed);
}

// Every call on a window fails the same way on a handle that is not (or no longer) a window.
TEST_F(WindowCalls, CallsOnDestroyedOrUnknownHandlesFailCleanly)
{
    const HWND destroyed = CreateTestWindow();
    DestroyWindow(destroyed);
    const HWND unknown = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5151));
    // Each entry turns one call into a BOOL, so that a single loop can expect FALSE from all of
    // them. SetCapture needs more than its result: it returns the previous holder, which is null
    // after a success too, so GetCapture is asked whether the capture was taken after all.
    const std::vector<std::function<BOOL(HWND)>> calls = {
        [](HWND w) { return DestroyWindow(w); },
        [](HWND w) { return SetWindowPos(w, nullptr, 0, 0, 1, 1, 0); },
        [](HWND w) { return ShowWindow(w, SW_SHOW); },
        [](HWND w) { return SetWindowTextW(w, u"x"); },
        [](HWND w) { RECT r; return GetClientRect(w, &r); },
        [](HWND w) { POINT p{}; return ClientToScreen(w, &p); },
        [](HWND w) { POINT p{}; return ScreenToClient(w, &p); },
        [](HWND w) { return PostMessageW(w, WM_NULL, 0, 0); },
        [](HWND w) { return WTSRegisterSessionNotification(w, NOTIFY_FOR_THIS_SESSION); },
        [](HWND w) { return SetCapture(w) != nullptr || GetCapture() != nullptr ? TRUE : FALSE; },
        [](HWND w) { return static_cast<BOOL>(SetWindowLongW(w, GWL_STYLE, 1)); },
    };
    for (HWND handle : {destroyed, unknown}) {
        for (size_t i = 0; i < calls.size(); ++i) {
            // Cleared before each call, so that an error left by the previous entry cannot make
            // this one pass.
            SetLastError(0);
            EXPECT_EQ(calls[i](handle), FALSE) << "call " << i;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << "call " << i;
        }
        // SendMessageW stands outside the table because its result is the procedure's answer
        // rather than a BOOL; for a dead handle it is 0.
        EXPECT_EQ(SendMessageW(handle, WM_CLOSE, 0, 0), 0);
    }
}

TEST_F(WindowCalls, DefaultProcessingClosesAndActsOnSystemCommands)
{
    backend.SetWorkArea(RECT{0, 0, 1000, 700});
    const HWND window = CreateTestWindow(10, 10, 300, 200);
    // The keyboard menu command is swallowed: it returns 0 and sends the window nothing.
    EXPECT_EQ(DefWindowProcW(window, WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
    EXPECT_TRUE(ReceivedIds().empty());

    DefWindowProcW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_EQ(ReceivedIds(), std::vector<UINT>{WM_SIZE});
    EXPECT_EQ(Received()[0].wParam, SIZE_MINIMIZED);
    Received().clear();

    DefWindowProcW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    // Restoring reports the size from before the minimise, 300 by 200. No move follows, as the
    // position is still 10, 10.
    ASSERT_EQ(ReceivedIds(), std::vector<UINT>{WM_SIZE});
    EXPECT_EQ(Received()[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(Received()[0].lParam, MAKELPARAM(300, 200));
    Received().clear();

    DefWindowProcW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    // Maximising fills the work area set above, 1000 by 700. The window also goes from 10, 10 to
    // the origin, so this time a move follows the size.
    ASSERT_EQ(ReceivedIds(), (std::vector<UINT>{WM_SIZE, WM_MOVE}));
    EXPECT_EQ(Received()[0].wParam, SIZE_MAXIMIZED);
    EXPECT_EQ(Received()[0].lParam, MAKELPARAM(1000, 700));
    Received().clear();

    EXPECT_EQ(DefWindowProcW(window, WM_ERASEBKGND, 0, 0), 0);
    // This has to be the last step: default processing answers WM_CLOSE by destroying the window,
    // and the handle is dead afterwards.
    EXPECT_EQ(DefWindowProcW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(ReceivedIds(), std::vector<UINT>{WM_DESTROY});
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowCalls, PaintIsOnePendingMessageDeliveredWhenNothingElseIsQueued)
{
    const HWND window = CreateTestWindow();
    DrainQueue(); // the first paint of a visible window
    // The two exposures are queued first, yet they come out last and as a single WM_PAINT. A
    // pending paint waits until the posted message and the focus change have been taken.
    backend.QueueEvent(Event(EWindowEventKind::Exposed));
    backend.QueueEvent(Event(EWindowEventKind::Exposed));
    PostMessageW(window, WM_NULL, 1, 0);
    backend.QueueEvent(Event(EWindowEventKind::FocusGained, 77));
    const std::vector<MSG> taken = DrainQueue();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_NULL));
    EXPECT_EQ(taken[1].message, static_cast<UINT>(WM_ACTIVATEAPP));
    EXPECT_EQ(taken[1].wParam, 1u);
    // The time of the back end's event is carried into the message instead of the time at which it
    // was taken.
    EXPECT_EQ(taken[1].time, 77u);
    EXPECT_EQ(taken[2].message, static_cast<UINT>(WM_PAINT));
}

TEST_F(WindowCalls, QueuedMovesMergeIntoOneAtTheLastPoint)
{
    CreateTestWindow(0, 0, 1000, 1000);
    DrainQueue();
    Received().clear();
    for (int i = 0; i < 100; ++i)
        backend.QueueEvent(Mouse(EWindowEventKind::MouseMove, i, 2 * i, 1000 + i));
    const std::vector<MSG> taken = DrainQueue();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_MOUSEMOVE));
    // The values are those of the last event, i = 99: x is 99, y is 2 * 99 = 198 and the time is
    // 1000 + 99 = 1099.
    EXPECT_EQ(taken[0].lParam, MAKELPARAM(99, 198));
    EXPECT_EQ(taken[0].time, 1099u);
    // Every move's cursor query was sent to the procedure as it is.
    size_t cursorQueries = 0;
    for (const windowtest::CReceived& received : Received())
        cursorQueries += received.message == WM_SETCURSOR;
    EXPECT_EQ(cursorQueries, 100u);
}

TEST_F(WindowCalls, APressOrReleaseKeepsTheMovesAroundItApart)
{
    CreateTestWindow(0, 0, 100, 100);
    DrainQueue();
    backend.QueueEvent(Mouse(EWindowEventKind::MouseMove, 1, 1));
    backend.QueueEvent(Mouse(EWindowEventKind::MouseMove, 2, 2));
    backend.QueueEvent(Mouse(EWindowEventKind::ButtonDown, 3, 3));
    backend.QueueEvent(Mouse(EWindowEventKind::MouseMove, 4, 4));
    backend.QueueEvent(Mouse(EWindowEventKind::MouseMove, 5, 5));
    backend.QueueEvent(Mouse(EWindowEventKind::ButtonUp, 6, 6));
    backend.QueueEvent(Mouse(EWindowEventKind::MouseMove, 7, 7));
    const std::vector<MSG> taken = DrainQueue();
    std::vector<std::pair<UINT, LPARAM>> records;
    for (const MSG& message : taken)
        records.emplace_back(message.message, message.lParam);
    // Seven events become five messages: 1, 1 is absorbed by 2, 2 and 4, 4 by 5, 5. The press and
    // the release act as barriers, because merging across them would make a drag start or end at
    // the wrong point.
    EXPECT_EQ(records, (std::vector<std::pair<UINT, LPARAM>>{{WM_MOUSEMOVE, MAKELPARAM(2, 2)},
                           {WM_LBUTTONDOWN, MAKELPARAM(3, 3)}, {WM_MOUSEMOVE, MAKELPARAM(5, 5)},
                           {WM_LBUTTONUP, MAKELPARAM(6, 6)}, {WM_MOUSEMOVE, MAKELPARAM(7, 7)}}));
    // The key state of the merged move is the latest one: the button is down.
    EXPECT_EQ(taken[2].wParam, static_cast<WPARAM>(MK_LBUTTON));
}

TEST_F(WindowCalls, MovesOfTwoWindowsAndReadyRecordsMergePerWindow)
{
    const HWND first = CreateTestWindow(0, 0, 100, 100);
    const NativeWindow firstNative = backend.GetLastWindow();
    const HWND second = CreateTestWindow(200, 0, 100, 100);
    const NativeWindow secondNative = backend.GetLastWindow();
    DrainQueue();
    // The events alternate between the windows, so merging only with the directly preceding
    // message would join nothing. Each move has to find the queued move of its own window.
    for (int i = 0; i < 3; ++i) {
        auto move = Mouse(EWindowEventKind::MouseMove, i, 0);
        move.window = firstNative;
        backend.QueueEvent(move);
        move.window = secondNative;
        move.y = 10;
        backend.QueueEvent(move);
    }
    // A finished message from the back end merges like a translated event, and its point and time
    // 77 replace those of the first window's earlier moves.
    backend.QueueMessage(MSG{first, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50), 77, POINT{}});
    MSG peeked{};
    ASSERT_TRUE(PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE)); // the back end's events are queued now
    // The peek above has already queued the translated moves, so these posted ones arrive behind
    // them and merge too. Nine moves in all, four for the first window and five for the second,
    // end as two messages.
    PostMessageW(second, WM_MOUSEMOVE, 0, MAKELPARAM(60, 60));
    PostMessageW(second, WM_MOUSEMOVE, 0, MAKELPARAM(61, 61));
    const std::vector<MSG> taken = DrainQueue();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].hwnd, first);
    EXPECT_EQ(taken[0].lParam, MAKELPARAM(50, 50));
    EXPECT_EQ(taken[0].time, 77u);
    EXPECT_EQ(taken[1].hwnd, second);
    EXPECT_EQ(taken[1].lParam, MAKELPARAM(61, 61));
}

TEST_F(WindowCalls, SentRecordsReachTheProcedureBeforeTheQueuedMoveIsHandedOut)
{
    CreateTestWindow(0, 0, 100, 100);
    DrainQueue();
    Received().clear();
    backend.QueueEvent(Mouse(EWindowEventKind::MouseMove, 5, 6, 12));
    MSG message{};
    // A single peek translates the event. The cursor query is sent during that call and is
    // therefore already recorded, while the move is only handed out and never dispatched, so it is
    // missing from the record.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(ReceivedIds(), std::vector<UINT>{WM_SETCURSOR});
    EXPECT_EQ(message.time, 12u);
}

TEST_F(WindowCalls, BackEndEventsBecomeWindowMessages)
{
    const HWND window = CreateTestWindow(0, 0, 100, 100);
    DrainQueue();
    backend.QueueEvent(Event(EWindowEventKind::FocusLost));
    backend.QueueEvent(Event(EWindowEventKind::Minimized));
    // The repeat tells the window nothing new and gives no message. That is why eight events and
    // one finished message add up to eight messages below.
    backend.QueueEvent(Event(EWindowEventKind::Minimized));
    backend.QueueEvent(Event(EWindowEventKind::Restored));
    backend.QueueEvent(Event(EWindowEventKind::Maximized));
    auto display = Event(EWindowEventKind::DisplayChanged);
    display.x = 1920;
    display.y = 1080;
    backend.QueueEvent(display);
    backend.QueueEvent(Event(EWindowEventKind::CloseRequested));
    backend.QueueEvent(Event(EWindowEventKind::Quit));
    MSG record{window, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0, 5, POINT{}};
    backend.QueueMessage(record);

    std::vector<MSG> taken;
    MSG message{};
    // The messages are taken without being dispatched, so the first WM_CLOSE is only collected and
    // cannot close the window while others are still waiting.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        taken.push_back(message);
    ASSERT_EQ(taken.size(), 8u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_ACTIVATEAPP));
    EXPECT_EQ(taken[0].wParam, 0u);
    EXPECT_EQ(taken[1].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(taken[2].wParam, SIZE_RESTORED);
    EXPECT_EQ(taken[2].lParam, MAKELPARAM(100, 100));
    EXPECT_EQ(taken[3].wParam, SIZE_MAXIMIZED);
    EXPECT_EQ(taken[4].message, static_cast<UINT>(WM_DISPLAYCHANGE));
    // wParam is the colour depth in bits per pixel, and lParam packs the new width and height.
    EXPECT_EQ(taken[4].wParam, 32u);
    EXPECT_EQ(taken[4].lParam, MAKELPARAM(1920, 1080));
    EXPECT_EQ(taken[5].message, static_cast<UINT>(WM_CLOSE));
    // A quit request from the back end arrives as a second WM_CLOSE, so the program has one path
    // for both.
    EXPECT_EQ(taken[6].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(taken[7].message, static_cast<UINT>(WM_WTSSESSION_CHANGE));
    EXPECT_EQ(taken[7].time, 5u);
}

TEST_F(WindowCalls, PeekFiltersByWindowAndIdAndCanLeaveTheRecordQueued)
{
    const HWND first = CreateTestWindow();
    const HWND second = CreateTestWindow();
    DrainQueue();
    PostMessageW(first, WM_KEYDOWN, 'A', 0);
    PostMessageW(second, WM_CHAR, 'a', 0);
    MSG message{};
    // The window filter skips the older key message of the first window. PM_NOREMOVE leaves the
    // character message queued, so the next peek, filtered by id, can find it again and remove it.
    ASSERT_TRUE(PeekMessageW(&message, second, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_CHAR));
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(message.hwnd, second);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, first);
    // Translating the key press succeeds but adds no WM_CHAR, as the empty queue on the next line
    // shows.
    EXPECT_TRUE(TranslateMessage(&message));
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowCalls, CoordinatesConvertThroughTheClientOrigin)
{
    const HWND window = CreateTestWindow(100, 50, 640, 480);
    // The client origin is 100, 50, so the screen point 110, 60 is 10, 10 inside the window, and
    // converting back adds the origin again.
    POINT point{110, 60};
    ASSERT_TRUE(ScreenToClient(window, &point));
    EXPECT_EQ(point.x, 10);
    EXPECT_EQ(point.y, 10);
    ASSERT_TRUE(ClientToScreen(window, &point));
    EXPECT_EQ(point.x, 110);
}

TEST_F(WindowCalls, DisplayQueriesReportTheBackEndsDisplay)
{
    backend.SetWorkArea(RECT{0, 0, 1920, 1040});
    backend.SetDesktopMode(D3DDISPLAYMODE{1920, 1080, 60, D3DFMT_X8R8G8B8});
    backend.SetDisplayModes({{800, 600, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 60, D3DFMT_X8R8G8B8}});
    backend.SetDpi(144);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.bottom, 1040);
    DEVMODEW mode{};
    // The current mode comes from the desktop mode, whose X8R8G8B8 format is reported as 32 bits
    // per pixel. Numbered queries read the mode list instead, so index 0 is 800 by 600.
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1920u);
    EXPECT_EQ(mode.dmPelsHeight, 1080u);
    EXPECT_EQ(mode.dmBitsPerPel, 32u);
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, 0, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 800u);
    // The list holds two modes, so index 2 is past its end. This failure is how a caller counting
    // upward knows where to stop.
    EXPECT_FALSE(EnumDisplaySettingsW(nullptr, 2, &mode));
    const HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 144);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 144);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
}

TEST_F(WindowCalls, CursorsLoadBySystemIdOrByNumberName)
{
    // A name made of # and decimal digits means the same as the numeric id, so both forms must
    // give the same handle.
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_HAND)), LoadCursorW(nullptr, u"#32649"));
    EXPECT_NE(LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_SIZEWE)), nullptr);
    // Neither a file path nor an id outside the system cursors is loaded; both give null.
    EXPECT_EQ(LoadCursorW(nullptr, u"cursors/hand.png"), nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);

    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_IBEAM)));
    EXPECT_EQ(backend.GetCursorId(), IDC_IBEAM);
    // SetCursor returns the cursor it replaces, which is the text cursor set above. A null cursor
    // reaches the back end as id 0.
    EXPECT_EQ(SetCursor(nullptr), LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_IBEAM)));
    EXPECT_EQ(backend.GetCursorId(), 0);
}

TEST_F(WindowCalls, CaptureClipAndCursorPositionGoToTheBackEnd)
{
    const HWND window = CreateTestWindow();
    // The result is the previous holder of the capture. Null here means that no window had it, not
    // that the call failed.
    EXPECT_EQ(SetCapture(window), nullptr);
    EXPECT_EQ(GetCapture(), window);
    EXPECT_TRUE(backend.IsMouseCaptured());
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(backend.IsMouseCaptured());

    const RECT clip{10, 20, 110, 220};
    ClipCursor(&clip);
    ASSERT_TRUE(backend.GetClip().has_value());
    EXPECT_EQ(backend.GetClip()->right, 110);
    ClipCursor(nullptr);
    EXPECT_FALSE(backend.GetClip().has_value());

    SetCursorPos(300, 400);
    // The reported position is deliberately set apart from the one requested. Reading 301 shows
    // that GetCursorPos asks the back end instead of repeating the last SetCursorPos, which is
    // seen only as a recorded warp.
    backend.SetCursorPosition(POINT{301, 401});
    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 301);
    EXPECT_EQ(backend.GetCalls().back(), "warp 300 400");
}

TEST_F(WindowCalls, KeyStateFollowsTheTranslatedEvents)
{
    CreateTestWindow();
    backend.QueueEvent(Key(EKey::LeftControl, true));
    // The key state changes when the event is translated, not when it is queued, so it can be read
    // only after draining.
    DrainQueue();
    // The high bit means that the key is down. The result is a signed short, and the cast keeps
    // its sign from spreading into the upper bits.
    EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_CONTROL)) & 0x8000u, 0x8000u);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    backend.QueueEvent(Key(EKey::LeftControl, false));
    DrainQueue();
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
}

TEST_F(WindowCalls, ClipboardRoundTripsUtf16ThroughTheBackEndsUtf8)
{
    const HWND window = CreateTestWindow();
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);

    const std::u16string text = u"Farm \u00e9\U0001F600";
    ASSERT_TRUE(OpenClipboard(window));
    // The clipboard can be open only once at a time, and a second attempt fails even for the
    // window that holds it.
    EXPECT_FALSE(OpenClipboard(window));
    ASSERT_TRUE(EmptyClipboard());
    // The size counts UTF-16 units plus the terminator. The text has 8 units, two of them for the
    // character outside the basic plane, so the block is (8 + 1) * 2 = 18 bytes.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    ASSERT_NE(memory, nullptr);
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(char16_t));
    // FALSE is the good result here: the last lock is released and the block is no longer locked.
    EXPECT_FALSE(GlobalUnlock(memory));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, memory), memory);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(backend.GetClipboard(), std::optional<std::string>("Farm \xC3\xA9\xF0\x9F\x98\x80"));
    // GlobalFree returns null when it frees a block and the handle itself when it refuses.
    EXPECT_EQ(GlobalFree(memory), memory); // the clipboard owns it now

    ASSERT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(GlobalSize(data), (text.size() + 1) * sizeof(char16_t));
    const auto* read = static_cast<const char16_t*>(GlobalLock(data));
    EXPECT_EQ(std::u16string(read), text);
    // The block is unlocked but not freed, because a handle from GetClipboardData still belongs to
    // the clipboard.
    GlobalUnlock(data);
    CloseClipboard();
}

TEST_F(WindowCalls, GlobalMemoryHandlesAreChecked)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 10);
    EXPECT_EQ(GlobalSize(memory), 10u);
    // Null means that the block was freed. The handle is dead from here on: locking it gives null,
    // and freeing it again hands it back as a failure.
    EXPECT_EQ(GlobalFree(memory), nullptr);
    EXPECT_EQ(GlobalLock(memory), nullptr);
    EXPECT_EQ(GlobalFree(memory), memory);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0), nullptr);
}

TEST_F(WindowCalls, AGlobalBlockTooLargeToMakeGivesNullAndNotEnoughMemory)
{
    // The first two sizes wrap round if a few bytes are added to them, for example SIZE_MAX - 6 +
    // 7 = 0, which would turn a huge request into a tiny block. The powers of two do not wrap that
    // way but are far too large to allocate.
    for (SIZE_T bytes : {SIZE_MAX, SIZE_MAX - 6, SIZE_T{1} << 63, SIZE_T{1} << 62}) {
        SetLastError(0);
        EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, bytes), nullptr) << bytes;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << bytes;
    }
}

TEST_F(WindowCalls, AwakeRequestTurnsTheScreenSaverOffAndOn)
{
    // Each call returns the state it replaces, so the second one gives back the flags set here.
    // Leaving out ES_DISPLAY_REQUIRED the second time lets the screen saver run again.
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED), ES_CONTINUOUS);
    EXPECT_FALSE(backend.IsScreenSaverAllowed());
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    EXPECT_TRUE(backend.IsScreenSaverAllowed());
}

TEST_F(WindowCalls, SessionNotificationsAreAcceptedForLiveWindows)
{
    const HWND window = CreateTestWindow();
    EXPECT_TRUE(WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION));
    // The back end keeps the registration per window, and unregistering clears it.
    EXPECT_TRUE(backend.GetWindow(backend.GetLastWindow())->sessionNotifications);
    EXPECT_TRUE(WTSUnRegisterSessionNotification(window));
    EXPECT_FALSE(backend.GetWindow(backend.GetLastWindow())->sessionNotifications);
}

TEST_F(WindowCalls, TheWindowLayerIsTheDevicesBridge)
{
    const HWND window = CreateTestWindow(0, 0, 4, 2);
    IWindowBridge* bridge = GetWindowBridge();
    ASSERT_NE(bridge, nullptr);
    UINT width = 0;
    UINT height = 0;
    ASSERT_TRUE(bridge->GetClientSize(window, &width, &height));
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 2u);
    // Four by two pixels of 4 bytes each are 32 bytes, with 4 * 4 = 16 bytes to a row. Every byte
    // is the same, so a pixel reads 0x7F7F7F7F in any byte order, and index 7 is the last of the
    // eight.
    const std::vector<BYTE> pixels(4 * 4 * 2, 0x7F);
    ASSERT_TRUE(bridge->Present(window, pixels.data(), 4, 2, 16));
    EXPECT_EQ(backend.GetPresented().GetPresentCount(), 1u);
    EXPECT_EQ(backend.GetPresented().GetLastFrame()[7], 0x7F7F7F7Fu);
    DestroyWindow(window);
    // The bridge looks the window up on each call, so a device that still holds the old handle
    // gets FALSE once the window is gone.
    EXPECT_FALSE(bridge->Present(window, pixels.data(), 4, 2, 16));
    EXPECT_FALSE(bridge->GetClientSize(window, &width, &height));
}

} // namespace
