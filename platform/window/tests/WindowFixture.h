/*
 * Gives a test a window whose incoming messages can be inspected and answered. RecordingProcedure
 * appends each message to one shared list, then passes it to the function a test put into
 * Handler(), or else to DefWindowProcW. CWindowTest resets that shared state and installs its own
 * back end around each test. A test registers the class, then creates the window, and drains the
 * queue when it wants queued messages delivered.
 */
#pragma once

// A scripted back end installed for one test, a window class whose procedure records
// what it receives, and helpers that build neutral events.
#include "platform/window/ScriptedWindowBackend.h"
#include "platform/window/WinUser.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace windowtest {

struct CReceived {
    platform::HWND window;
    platform::UINT message;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
};

// What the test procedure received, and what it does beyond recording.
inline std::vector<CReceived>& Received()
{
    // A local static of an inline function is one object for the whole program, so all test files
    // including this header share one list.
    static std::vector<CReceived> received;
    return received;
}

inline std::function<platform::LRESULT(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM)>& Handler()
{
    static std::function<platform::LRESULT(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM)> handler;
    return handler;
}

inline platform::LRESULT RecordingProcedure(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
    platform::LPARAM lParam)
{
    // Recorded before the handler runs, so a handler finds its own message already in the list,
    // ahead of those it causes in turn.
    Received().push_back({window, message, wParam, lParam});
    // A set handler replaces the default processing and has to call DefWindowProcW itself where
    // that is wanted.
    if (Handler())
        return Handler()(window, message, wParam, lParam);
    return platform::DefWindowProcW(window, message, wParam, lParam);
}

inline platform::window::CWindowEvent Event(platform::window::EWindowEventKind kind, std::uint32_t time = 0)
{
    platform::window::CWindowEvent event;
    event.kind = kind;
    event.time = time;
    return event;
}

inline platform::window::CWindowEvent Key(platform::window::EKey key, bool down, std::uint32_t time = 0)
{
    auto event = Event(down ? platform::window::EWindowEventKind::KeyDown : platform::window::EWindowEventKind::KeyUp, time);
    event.key = key;
    return event;
}

inline platform::window::CWindowEvent Mouse(platform::window::EWindowEventKind kind, int x, int y, std::uint32_t time = 0,
    platform::window::EMouseButton button = platform::window::EMouseButton::Left)
{
    auto event = Event(kind, time);
    event.x = x;
    event.y = y;
    event.button = button;
    return event;
}

class CWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        Received().clear();
        Handler() = nullptr;
        platform::window::SetWindowBackend(&backend);
    }

    void TearDown() override
    {
        // The back end is a member of this fixture and dies with it, so the global pointer is
        // withdrawn first.
        platform::window::SetWindowBackend(nullptr);
        Handler() = nullptr;
    }

    void RegisterTestClass(platform::UINT style = platform::CS_DBLCLKS)
    {
        platform::WNDCLASSW windowClass{};
        windowClass.style = style;
        windowClass.lpfnWndProc = &RecordingProcedure;
        windowClass.lpszClassName = u"TestClass";
        ASSERT_NE(platform::RegisterClassW(&windowClass), 0);
    }

    // A popup window whose client area is the given rectangle on the screen.
    platform::HWND CreateTestWindow(int x = 100, int y = 50, int width = 640, int height = 480,
        platform::DWORD style = platform::WS_POPUP | platform::WS_VISIBLE)
    {
        platform::HWND window = platform::CreateWindowExW(0, u"TestClass", u"", style, x, y, width, height, nullptr,
            nullptr, nullptr, nullptr);
        // Non-fatal, because the ASSERT macros need a function that returns void.
        EXPECT_NE(window, nullptr);
        // Drops what creation recorded, so a test sees only later messages.
        Received().clear();
        return window;
    }

    // Every message the queue hands out now, dispatched.
    std::vector<platform::MSG> DrainQueue()
    {
        std::vector<platform::MSG> taken;
        platform::MSG message{};
        // Dispatching may queue further messages; the same loop takes them too and ends only when
        // the queue is empty.
        while (platform::PeekMessageW(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
            taken.push_back(message);
            platform::DispatchMessageW(&message);
        }
        return taken;
    }

    platform::window::CScriptedWindowBackend backend;
};

} // namespace windowtest
