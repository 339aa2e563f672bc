// The test X client against a private X server: it finds where a titled window lies and
// clicks into it through XTest, and the window sees the pointer arrive, then button 1
// pressed and released at that point.
#include "platform/window/testing/XClient.h"
#include "platform/window/testing/XvfbDisplay.h"

#include "platform/os/tests/TestFolder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <string>
#include <vector>

namespace {

namespace xtest = platform::window::test;

constexpr int kLeft = 140;
constexpr int kTop = 90;

// A plain titled window of this test's own connection, mapped at (kLeft, kTop): without a
// window manager it stays where it asked to be.
class XClient : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_server.Start(&error)) << error;
        m_display = XOpenDisplay(m_server.GetName().c_str());
        ASSERT_NE(m_display, nullptr);
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), kLeft, kTop, 320, 200, 0, 0, 0);
        XStoreName(m_display, m_window, "Meadow 1.1.0");
        XSelectInput(m_display, m_window, StructureNotifyMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask);
        XMapWindow(m_display, m_window);
        ASSERT_TRUE(WaitFor(MapNotify, nullptr));
    }

    void TearDown() override
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
        m_server.Stop();
    }

    // The next event of the type, read within a bound; events of other types are skipped.
    bool WaitFor(int type, XEvent* out)
    {
        for (int tries = 0; tries < 100; ++tries) {
            while (XPending(m_display) > 0) {
                XEvent event{};
                XNextEvent(m_display, &event);
                if (event.type == type) {
                    if (out != nullptr)
                        *out = event;
                    return true;
                }
            }
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            poll(&connection, 1, 50);
        }
        return false;
    }

    // The server's start points DISPLAY and SDL at it; both come back afterwards.
    platform::os::test::CScopedEnvironment m_environment{"DISPLAY", "SDL_VIDEODRIVER"};
    xtest::CXvfbDisplay m_server;
    Display* m_display = nullptr;
    Window m_window = 0;
};

TEST_F(XClient, FindsTheTitledWindowsOriginAndNoOtherTitle)
{
    int x = -1;
    int y = -1;
    ASSERT_TRUE(xtest::FindWindowOrigin(m_server.GetName(), "Meadow 1.1.0", &x, &y));
    EXPECT_EQ(x, kLeft);
    EXPECT_EQ(y, kTop);
    EXPECT_FALSE(xtest::FindWindowOrigin(m_server.GetName(), "Meadow", &x, &y));
}

TEST_F(XClient, AClickMovesThePointerThenPressesAndReleasesTheFirstButtonThere)
{
    int x = 0;
    int y = 0;
    ASSERT_TRUE(xtest::FindWindowOrigin(m_server.GetName(), "Meadow 1.1.0", &x, &y));
    ASSERT_TRUE(xtest::ClickAt(m_server.GetName(), x + 25, y + 40));
    XEvent motion{};
    ASSERT_TRUE(WaitFor(MotionNotify, &motion));
    EXPECT_EQ(motion.xmotion.x, 25);
    EXPECT_EQ(motion.xmotion.y, 40);
    XEvent press{};
    ASSERT_TRUE(WaitFor(ButtonPress, &press));
    EXPECT_EQ(press.xbutton.button, 1u);
    EXPECT_EQ(press.xbutton.x, 25);
    EXPECT_EQ(press.xbutton.y, 40);
    XEvent release{};
    ASSERT_TRUE(WaitFor(ButtonRelease, &release));
    EXPECT_EQ(release.xbutton.button, 1u);
    EXPECT_EQ(release.xbutton.x, 25);
    EXPECT_EQ(release.xbutton.y, 40);
}

} // namespace
