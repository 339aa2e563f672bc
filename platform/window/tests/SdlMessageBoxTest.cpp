#include "platform/window/SdlMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SdlMessageBox, WithoutADisplayTheBoxBecomesLinesOnStandardError)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    platform::window::CSdlMessageBox box;
    testing::internal::CaptureStderr();
    const int answer = box.Show("The farm is full", "Meadow", platform::window::kMessageBoxOk);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, platform::window::kMessageBoxResultOk);
    EXPECT_NE(written.find("Meadow\nThe farm is full\n"), std::string::npos);
}

} // namespace
