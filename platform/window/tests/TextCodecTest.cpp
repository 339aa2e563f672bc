/*
 * Checks conversion between UTF-8 and UTF-16, where broken input yields U+FFFD instead of
 * stopping.
 */
#include "platform/window/TextCodec.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::window;

TEST(TextCodec, RoundTripsEveryPlane)
{
    const std::u16string text = u"a\u00e9\u4e2d\U0001F600";
    EXPECT_EQ(Utf16ToUtf8(text), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

TEST(TextCodec, BrokenInputBecomesReplacementCharacters)
{
    EXPECT_EQ(Utf8ToUtf16("a\xC0\xAF" "b"), u"a\uFFFD\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xE4\xB8"), u"\uFFFD");
    // An encoded surrogate half gives one replacement for three bytes; C0 AF above gives two.
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

} // namespace
