/*
 * Checks that the whole version banner matches a fixed pattern and that repeated calls return the
 * same pointer.
 */
#include "gemkplatform/src/common/Version.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

TEST(Version, BannerHasItsFixedShape)
{
    const std::regex shape(
        R"(OrvanePlatformLibs v2\.3\.4\.45 \(tovarin @ [0-9a-f]{7}\)\. Built on: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2})");
    EXPECT_TRUE(std::regex_match(std::string(gemk::GetVersionString()), shape)) << gemk::GetVersionString();
}

TEST(Version, EveryCallGivesTheSameText)
{
    const char* first = gemk::GetVersionString();
    // This compares addresses, not characters, so a call that built the text in a new buffer would
    // fail.
    EXPECT_EQ(gemk::GetVersionString(), first);
    EXPECT_STREQ(gemk::GetVersionString(), first);
}

} // namespace
