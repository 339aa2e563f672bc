// Frames presented through the SDL back end reach the screen of a private X server pixel
// for pixel: a frame of the window's size (tightly packed, or with a longer pitch than its
// rows) is copied as it is, and one of another size is scaled to the window.
#include "platform/window/SdlWindowBackend.h"
#include "platform/window/testing/XClient.h"
#include "platform/window/testing/XvfbDisplay.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace window = platform::window;
namespace xtest = platform::window::test;

constexpr int kShownLeft = 120;
constexpr int kShownTop = 70;
constexpr int kShownWidth = 67;
constexpr int kShownHeight = 33;

class SdlPresent : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_server.Start(&error)) << error;
        m_backend = window::CreateSdlWindowBackend();
        window::CNativeWindowSpec spec;
        spec.style = WS_POPUP;
        spec.client = RECT{kShownLeft, kShownTop, kShownLeft + kShownWidth, kShownTop + kShownHeight};
        spec.visible = true;
        spec.title = "Present";
        m_window = m_backend->CreateNativeWindow(spec);
        ASSERT_NE(m_window, 0u);
    }

    // What the screen shows of the window, colours only.
    std::vector<std::uint32_t> Shown() const
    {
        std::vector<std::uint32_t> shown = xtest::ReadScreen(m_server.GetName(), kShownLeft, kShownTop, kShownWidth, kShownHeight);
        for (std::uint32_t& pixel : shown)
            pixel &= 0xFFFFFFu;
        return shown;
    }

    platform::os::test::CScopedEnvironment m_environment{"DISPLAY", "SDL_VIDEODRIVER"};
    xtest::CXvfbDisplay m_server;
    std::unique_ptr<window::IWindowBackend> m_backend;
    window::NativeWindow m_window = 0;
};

// Every pixel its own colour and an alpha that is not opaque, which the screen ignores.
std::uint32_t Pattern(int x, int y)
{
    return 0x40000000u | static_cast<std::uint32_t>(x * 3) << 16 | static_cast<std::uint32_t>(y * 7) << 8 |
        static_cast<std::uint32_t>((x + y) & 0xFF);
}

TEST_F(SdlPresent, AFrameOfTheWindowsSizeIsShownAsItIsWhateverItsPitch)
{
    for (const int pitchPixels : {kShownWidth, kShownWidth + 5}) {
        SCOPED_TRACE(pitchPixels);
        std::vector<std::uint32_t> frame(static_cast<size_t>(pitchPixels) * kShownHeight, 0xFFFFFFFFu);
        std::vector<std::uint32_t> expected;
        for (int y = 0; y < kShownHeight; ++y) {
            for (int x = 0; x < kShownWidth; ++x) {
                frame[static_cast<size_t>(y) * pitchPixels + x] = Pattern(x, y) + static_cast<std::uint32_t>(pitchPixels);
                expected.push_back((Pattern(x, y) + static_cast<std::uint32_t>(pitchPixels)) & 0xFFFFFFu);
            }
        }
        ASSERT_TRUE(m_backend->PresentFrame(m_window, reinterpret_cast<const BYTE*>(frame.data()), kShownWidth, kShownHeight,
            static_cast<UINT>(pitchPixels * 4)));
        EXPECT_EQ(Shown(), expected);
    }
}

TEST_F(SdlPresent, AFrameOfAnotherSizeIsScaledToTheWindow)
{
    const std::vector<std::uint32_t> frame(static_cast<size_t>(kShownWidth / 2) * (kShownHeight / 2), 0xFF336699u);
    ASSERT_TRUE(m_backend->PresentFrame(
        m_window, reinterpret_cast<const BYTE*>(frame.data()), kShownWidth / 2, kShownHeight / 2, (kShownWidth / 2) * 4));
    EXPECT_EQ(Shown(), std::vector<std::uint32_t>(static_cast<size_t>(kShownWidth) * kShownHeight, 0x336699u));
}

} // namespace
