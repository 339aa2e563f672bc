#include "engine/gui/CursorManager.h"
#include "engine/gui/GuiHost.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/tests/RecordingGuiHost.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "platform/window/WinUser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform;
using zj::gui::CBaseWindow;
using zj::gui::CWidgetManager;

class CLoggingWindow : public CBaseWindow {
public:
    CLoggingWindow(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~CLoggingWindow() override { m_log->push_back(m_name + " deleted"); }
    void Show() override { m_log->push_back(m_name + " shown"); }
    bool Hide() override { return m_log->push_back(m_name + " hidden"), true; }
    void Update() override { m_log->push_back(m_name + " updated"); }
    bool OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass) override
    {
        m_log->push_back(m_name + " key " + std::to_string(key) + " " + std::to_string(modifiers) + " " +
            std::to_string(data) + " " + std::to_string(pass));
        return true;
    }
    bool OnChar(uint32_t character, uint32_t, int64_t, int) override
    {
        return m_log->push_back(m_name + " char " + std::to_string(character)), true;
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class WidgetManager : public testing::Test {
protected:
    void SetUp() override
    {
        window::SetWindowBackend(&backend);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = u"Main";
        RegisterClassW(&windowClass);
        host.window = CreateWindowExW(0, u"Main", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    }

    void TearDown() override
    {
        zj::gui::CCursorManager::Destroy();
        window::SetWindowBackend(nullptr);
    }

    zj::gui::CWindowPtr Window(const std::string& name) { return new CLoggingWindow(&log, name); }

    window::CScriptedWindowBackend backend;
    zj::gui::test::CRecordingGuiHost host;
    zj::gui::test::CScopedGuiHost installed{host};
    std::vector<std::string> log; // outlives the manager, whose windows write to it
    CWidgetManager manager;
};

TEST_F(WidgetManager, ThePendingRootReplacesTheRootAtTheNextUpdate)
{
    manager.SetRootWindow(Window("first"));
    manager.SetRootWindow(Window("second")); // only the last one counts
    EXPECT_EQ(log, std::vector<std::string>{"first deleted"});
    EXPECT_FALSE(manager.GetRootWindow());
    manager.Update();
    manager.SetRootWindow(Window("third"));
    manager.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"first deleted", "second shown", "second updated", "second hidden",
                       "second deleted", "third shown", "third updated"}));
}

TEST_F(WidgetManager, ARemovedRootIsDroppedWithoutHidingAndADisabledOneIsLeftAlone)
{
    manager.SetRootWindow(Window("root"));
    manager.Update();
    manager.GetRootWindow()->SetFlags(CBaseWindow::kDisabled);
    log.clear();
    manager.Update();
    EXPECT_FALSE(manager.OnKeyDown(1, 0, 0));
    EXPECT_TRUE(log.empty());
    manager.GetRootWindow()->SetFlags(CBaseWindow::kRemoved);
    manager.Update();
    EXPECT_EQ(log, std::vector<std::string>{"root deleted"});
    EXPECT_FALSE(manager.GetRootWindow());
}

TEST_F(WidgetManager, ClearReleasesBothRoots)
{
    manager.SetRootWindow(Window("root"));
    manager.Update();
    manager.SetRootWindow(Window("pending"));
    log.clear();
    manager.Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"root deleted", "pending deleted"}));
}

TEST_F(WidgetManager, KeysAndCharactersReachTheRootWithTheModifierKeys)
{
    manager.SetRootWindow(Window("root"));
    manager.Update();
    window::CWindowEvent shift;
    shift.kind = window::EWindowEventKind::KeyDown;
    shift.key = window::EKey::LeftShift;
    backend.QueueEvent(shift);
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    log.clear();
    manager.OnWindowMessage(WM_KEYDOWN, VK_LEFT, 77);
    manager.OnWindowMessage(WM_SYSKEYDOWN, 'Q', 5);
    manager.OnWindowMessage(WM_CHAR, 'q', 5);
    manager.OnWindowMessage(WM_DEADCHAR, '^', 5);
    EXPECT_EQ(log, (std::vector<std::string>{"root key 10000 1 77 0", "root key 81 1 5 0", "root char 113"}));
}

TEST_F(WidgetManager, ButtonsKeepTheMouseCapturedWhileAnyIsHeld)
{
    manager.OnWindowMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(GetCapture(), host.window);
    manager.OnWindowMessage(WM_RBUTTONDOWN, MK_RBUTTON, 0);
    manager.OnWindowMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(GetCapture(), host.window);
    manager.OnWindowMessage(WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // A release whose press happened elsewhere: the next press releases instead of capturing.
    manager.OnWindowMessage(WM_MBUTTONUP, 0, 0);
    EXPECT_EQ(manager.GetCaptureCount(), -1);
    manager.OnWindowMessage(WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    manager.OnWindowMessage(WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(GetCapture(), host.window);
    manager.ReleaseMouseCapture();
    EXPECT_EQ(manager.GetCaptureCount(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WidgetManager, TheScreenTransformIsStored)
{
    manager.SetScreenTransform(zj::graphics::CRectF{128, 0, 1024, 768}, zj::misc::CVector2{1.25f, 1.25f});
    EXPECT_EQ(manager.GetScreenRect().x, 128);
    EXPECT_EQ(manager.GetScreenScale().y, 1.25f);
}

TEST_F(WidgetManager, TheCursorManagerShowsTheArrowThroughTheShell)
{
    zj::gui::CCursorManager::Instance().ApplyCursor();
    EXPECT_EQ(host.shapes, std::vector<int>{IDC_ARROW});
}

} // namespace
