/*
 * Checks that a message box with no display to open writes its title and then its text to standard
 * error, and answers OK.
 */
#include "platform/window/SdlMessageBox.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SdlMessageBox, WithoutADisplayTheBoxBecomesLinesOnStandardError)
{
    const platform::os::test::CScopedEnvironment environment{"DISPLAY", "WAYLAND_DISPLAY"};
    platform::window::CSdlMessageBox box;
    // Capture must begin before Show, which writes the lines.
    testing::internal::CaptureStderr();
    const int answer = box.Show("The farm is full", "Meadow", platform::msgbox::kMessageBoxOk);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, platform::msgbox::kMessageBoxResultOk);
    EXPECT_NE(written.find("Meadow\nThe farm is full\n"), std::string::npos);
}

} // namespace
