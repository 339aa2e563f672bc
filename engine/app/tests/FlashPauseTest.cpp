/*
 * Drives a Flash host through a minimise and a restore by sending window messages, then compares
 * the host's state with the calls its recording control received. Losing the window and losing
 * activation must together count as one pause.
 */
#include "AppTestSupport.h"

#include "engine/graphics/Flash.h"
#include "platform/com/testing/FakeFlashControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace apptest;
using namespace platform;

// The application with the engine's own pause hook, over hosts of the recording control.
class ApplicationFlashPause : public CAppTest {
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        OpenWindow();
        // A freshly made hook set carries the default function, which replaces the one in force
        // after the base set-up.
        zj::core::GetAppHooks().pauseAllFlash = zj::core::CAppHooks().pauseAllFlash;
    }

    long Count(const std::string& call)
    {
        const std::vector<std::string>& calls = provider.Calls();
        return std::count(calls.begin(), calls.end(), call);
    }

    // As a fixture member it outlives the host, which is local to the test.
    comtest::CFakeFlashProvider provider;
};

TEST_F(ApplicationFlashPause, MinimisingPausesRealHostsOnceAndRestoringResumesThem)
{
    const zj::core::CKeyStringStorage<88> sound("music");
    zj::graphics::CFlash host(zj::fs::CPath(u"C:/intro.swf"), 8, 4, sound);
    ASSERT_EQ(host.GetState(), zj::graphics::CFlash::StatePlaying);
    // Calls made while the host was built are taken away, so the single "Play" counted later is
    // the resume.
    provider.TakeCalls();

    Send(WM_SIZE, SIZE_MINIMIZED, 0);
    // The second message finds the host already paused and must not nest it again.
    Send(WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(host.GetState(), zj::graphics::CFlash::StatePaused);
    EXPECT_EQ(host.GetPauseNesting(), 1);
    EXPECT_EQ(Count("StopPlay"), 1);
    EXPECT_EQ(host.GetVariable(u"pause_count"), u"1");

    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    EXPECT_EQ(host.GetState(), zj::graphics::CFlash::StatePlaying);
    EXPECT_EQ(host.GetPauseNesting(), 0);
    EXPECT_EQ(Count("Play"), 1);
    EXPECT_EQ(host.GetVariable(u"pause_count"), u"0");
}

} // namespace
