// What the widgets ask of the application through the GUI host, answered by the
// application's bridge over its shell.
#include "AppTestSupport.h"

#include "engine/gui/GuiHost.h"
#include "platform/window/WinUser.h"

#include <gtest/gtest.h>

namespace {

using namespace apptest;
using namespace platform;

class GuiHostBridge : public CAppTest {
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        OpenWindow();
        // Fetched after the window is open and not owned by the test.
        host = zj::gui::GetGuiHost();
        ASSERT_NE(host, nullptr);
    }

    zj::gui::IGuiHost* host = nullptr;
};

TEST_F(GuiHostBridge, TheCursorPositionAndItsWindowPixelsComeFromTheShell)
{
    backend.SetCursorPosition(POINT{321, 234});
    POINT cursor{0, 0};
    host->GetCursorPos(cursor);
    EXPECT_EQ(cursor.x, 321);
    EXPECT_EQ(cursor.y, 234);

    POINT point{10, 20};
    // The point starts in client coordinates and is mapped to the screen first, so the round trip
    // must give (10, 20) back wherever the window stands.
    ASSERT_TRUE(ClientToScreen(Window(), &point));
    host->ScreenToClient(point);
    EXPECT_EQ(point.x, 10);
    EXPECT_EQ(point.y, 20);
}

TEST_F(GuiHostBridge, TheTopmostWindowIsTheInnermostModalChild)
{
    // With no root window set there is no topmost window, and the answer is null.
    EXPECT_EQ(host->GetTopmostWindow(), nullptr);
    zj::misc::CRefPtr<CRecordingWindow> root(new CRecordingWindow);
    zj::misc::CRefPtr<CRecordingWindow> dialog(new CRecordingWindow);
    zj::misc::CRefPtr<CRecordingWindow> question(new CRecordingWindow);
    app->SetRootWindow(root);
    app->UpdateFrame();
    EXPECT_EQ(host->GetTopmostWindow(), root);
    root->ShowModal(dialog);
    // The dialog is modal over the root and the question over the dialog, so the search has to
    // follow the chain to its end and not stop at the first modal child.
    dialog->ShowModal(question);
    EXPECT_EQ(host->GetTopmostWindow(), question);
}

TEST_F(GuiHostBridge, AGestureTypeIsPassedOnWithoutARecogniser)
{
    // Gesture calls recorded while the application started are dropped, leaving just the one the
    // host forwards.
    shell->gestures.clear();
    host->SetPlatformGesture(3);
    EXPECT_EQ(shell->gestures, std::vector<int32_t>{3});
}

} // namespace
