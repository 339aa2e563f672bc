// Windows under the real application on the scripted window back end: queued pointer
// messages reach a widget inside the root window's modal child, the cursor it asks for is
// applied at WM_SETCURSOR, and the presented frame shows the modal child over its owner.
#include "AppTestSupport.h"

#include "engine/gui/CursorManager.h"
#include "engine/gui/Window.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/gui/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace apptest;
using namespace platform;
using zj::gui::test::CLog;

constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kRed = 0xFFFF0000u;

// Logs what reaches it and asks for the hand cursor while the pointer moves over it (the
// hit-tested pass; it sees every move in pass 1).
class CHandWidget : public zj::gui::test::CLoggingWidget {
public:
    explicit CHandWidget(CLog* log)
        : CLoggingWidget("button", log, kEventMouseMove | kEventMouseDown | kEventMouseUp)
    {
    }
    bool OnMouseMove(const POINT& point, uint32_t modifiers, int pass) override
    {
        if (pass == 0)
            zj::gui::CCursorManager::Instance().SetCursor(zj::gui::kCursorHand);
        return CLoggingWidget::OnMouseMove(point, modifiers, pass);
    }
    void Render(zj::graphics::CRenderer& renderer) override
    {
        const zj::misc::CVector2 size = GetSize();
        const zj::misc::CVector2 corners[4] = {{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}};
        renderer.FillQuad(corners, zj::graphics::CColor(kRed));
    }
};

// A 640 x 480 window over the 1024 x 768 design: a logical unit is 0.625 pixels. The root
// window is blue all over; its modal child at (300, 150) is a red 200 x 150 button.
class WindowEndToEnd : public CAppTest {
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        OpenWindow();
        m_root->SetSize(1024, 768);
        zj::gui::test::CTestWidgetPtr fill = zj::gui::test::Make("fill", 1);
        fill->SetSize(1024, 768);
        fill->fill = true;
        fill->drawn = {1024, 768};
        fill->SetColor(zj::graphics::CColor(kBlue));
        m_root->AddChild(fill);
        m_modal->SetPositionXY(300, 150);
        m_modal->SetSize(200, 150);
        m_button->SetSize(200, 150);
        m_modal->AddChild(m_button);
        m_root->ShowModal(m_modal);
        app->SetRootWindow(m_root);
        app->UpdateFrame();
    }
    void TearDown() override
    {
        app->SetRootWindow(nullptr);
        CAppTest::TearDown();
    }

    void Queue(UINT message, WPARAM wParam, int x, int y)
    {
        backend.QueueMessage(MSG{Window(), message, wParam, MAKELPARAM(x, y), 0, POINT{x, y}});
    }

    CLog m_log;
    zj::misc::CRefPtr<zj::gui::CWindow> m_root{new zj::gui::CWindow};
    zj::misc::CRefPtr<zj::gui::CWindow> m_modal{new zj::gui::CWindow};
    zj::misc::CRefPtr<CHandWidget> m_button{new CHandWidget(&m_log)};
};

TEST_F(WindowEndToEnd, QueuedPointerMessagesReachTheWidgetInTheModalChild)
{
    // Pixel (250, 125) is logical (400, 200), the button's (100, 50).
    Queue(WM_MOUSEMOVE, 0, 250, 125);
    Queue(WM_LBUTTONDOWN, MK_LBUTTON, 251, 126);
    Queue(WM_LBUTTONUP, 0, 252, 127);
    Drain();
    EXPECT_EQ(m_log, (CLog{"button move 100,50 0", "button move 100,50 1", "button down 101,51 0",
                         "button down 101,51 1", "button up 103,53 0", "button up 103,53 1"}));
    EXPECT_FALSE(backend.IsMouseCaptured()) << "the capture taken at the press is released";
}

TEST_F(WindowEndToEnd, SetCursorAppliesTheHandTheWidgetAskedFor)
{
    Queue(WM_MOUSEMOVE, 0, 250, 125);
    Drain();
    EXPECT_EQ(zj::gui::CCursorManager::Instance().GetCursorId(), zj::gui::kCursorHand);
    Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(Window()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(backend.GetCursorId(), IDC_HAND);

    // Off the button the pointer comes back.
    Queue(WM_MOUSEMOVE, 0, 20, 20);
    Drain();
    Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(Window()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(backend.GetCursorId(), IDC_ARROW);
}

TEST_F(WindowEndToEnd, TheFrameShowsTheModalChildOverItsOwner)
{
    app->RenderFrame();
    const CHeadlessWindowBridge& frame = backend.GetPresented();
    ASSERT_EQ(frame.GetLastFrameWidth(), 640u);
    const auto at = [&](int x, int y) { return frame.GetLastFrame()[static_cast<size_t>(y) * 640 + x]; };
    EXPECT_EQ(at(100, 50), kBlue) << "the owner";
    // The modal child covers logical (300, 150) to (500, 300): pixels (187.5, 93.75) to (312.5, 187.5).
    EXPECT_EQ(at(250, 125), kRed);
    EXPECT_EQ(at(190, 96), kRed);
    EXPECT_EQ(at(310, 185), kRed);
    EXPECT_EQ(at(185, 125), kBlue);
    EXPECT_EQ(at(315, 125), kBlue);
    EXPECT_EQ(at(250, 90), kBlue);
    EXPECT_EQ(at(250, 190), kBlue);
}

} // namespace
