// The demo in this process, on a real SDL window of a private X server: frames are
// paced and drawn, the back buffer and the window show the same letterboxed picture, and
// a close request from another X client ends the loop and the program cleanly.
#include "tools/zjdemo/DemoApplication.h"

#include "platform/window/testing/XClient.h"
#include "platform/window/testing/XvfbDisplay.h"

#include "engine/app/tests/BackBufferReader.h"
#include "engine/app/tests/TestFolder.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace xtest = platform::window::test;

using namespace platform;
namespace fs = std::filesystem;

constexpr uint32_t kRgb = 0x00FFFFFFu;

class CCountingDemo : public zjdemo::CDemoApplication {
public:
    void Update() override
    {
        if (++frames >= stopAt)
            GetShell().RequestLoopExit();
    }

    int frames = 0;
    int stopAt = 0;
};

class DemoEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = apptest::MakeTestFolder("zjdemo", "run");
        ASSERT_FALSE(m_folder.empty());
        std::ofstream(m_folder / "game.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Meadow\" product=\"Demo\" version=\"203\"/>\n";
        fs::current_path(m_folder);
        setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
        setenv("TMPDIR", (m_folder / "tmp").c_str(), 1);
        std::string error;
        ASSERT_TRUE(m_display.Start(&error)) << error;
        window::SetWindowBackend(nullptr);
    }

    void TearDown() override
    {
        window::SetWindowBackend(nullptr); // closes SDL's connection before its server goes
        m_display.Stop();
        std::error_code ignored;
        fs::current_path(m_startFolder, ignored);
        fs::remove_all(m_folder, ignored);
    }

    // What the test changes of the process comes back afterwards.
    platform::os::test::CScopedEnvironment m_environment{"XDG_DATA_HOME", "TMPDIR", "DISPLAY", "SDL_VIDEODRIVER"};
    const fs::path m_startFolder = fs::current_path();
    fs::path m_folder;
    xtest::CXvfbDisplay m_display;
};

TEST_F(DemoEndToEnd, PacedFramesShowTheLetterboxedPictureAndACloseRequestEndsTheLoop)
{
    CCountingDemo demo;
    ASSERT_TRUE(demo.Start());
    demo.stopAt = 5;
    demo.RunSystemIntegration();
    EXPECT_EQ(demo.frames, 5);
    EXPECT_FALSE(demo.GetShell().IsQuitRequested());

    apptest::CBackBufferReader back;
    ASSERT_TRUE(back.Read());
    ASSERT_EQ(back.width, zjdemo::kClientWidth);
    ASSERT_EQ(back.height, zjdemo::kClientHeight);
    // 1024 x 768 design units at 640 / 768 fill 853 pixels from x = 85.
    struct CProbe {
        int x;
        int y;
        uint32_t colour;
    };
    const std::vector<CProbe> probes = {
        {20, 320, 0x000000},                        // left bar
        {1010, 320, 0x000000},                      // right bar
        {512, 16, zjdemo::kBackground & kRgb},      // design (512, 20)
        {252, 166, zjdemo::kRed & kRgb},            // design (200, 200)
        {512, 166, zjdemo::kGreen & kRgb},          // design (512, 200)
        {772, 166, zjdemo::kBlue & kRgb},           // design (824, 200)
        {512, 450, zjdemo::kClipped & kRgb},        // design (512, 540): inside the rotated clip
        {360, 298, zjdemo::kBackground & kRgb},     // design (330, 358): cut away by the clip
    };
    for (const CProbe& probe : probes)
        EXPECT_EQ(back.At(probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;

    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(demo.GetShell().GetMainWindow(), &origin));
    const std::vector<uint32_t> screen = xtest::ReadScreen(m_display.GetName(), origin.x, origin.y,
        static_cast<int>(back.width), static_cast<int>(back.height));
    ASSERT_EQ(screen.size(), back.pixels.size());
    for (const CProbe& probe : probes)
        EXPECT_EQ(screen[static_cast<size_t>(probe.y) * back.width + static_cast<size_t>(probe.x)],
            back.At(probe.x, probe.y))
            << probe.x << "," << probe.y;

    ASSERT_TRUE(xtest::RequestClose(m_display.GetName(), "Demo 2.3"));

    demo.stopAt = demo.frames + 600; // ten seconds at the frame limit, should the request be lost
    demo.RunSystemIntegration();
    EXPECT_TRUE(demo.GetShell().IsQuitRequested());
    EXPECT_LT(demo.frames, demo.stopAt);
    EXPECT_FALSE(IsWindow(demo.GetShell().GetMainWindow()));
}

} // namespace
