/*
 * Checks the Base64, hex and URL escaping functions on byte buffers, converting strings to
 * NetworkData and back with the Buffer and Bytes helpers. Tables of known pairs cover the short
 * and odd inputs, and a pseudo-random buffer covers size. Cases with a zero byte give their length
 * explicitly, because a plain literal would end there.
 */
#include "netlib/src/Encoding.h"
#include "netlib/tests/BufferBytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using netlib::NetworkData;
using netlib::testing::Buffer;
using netlib::testing::Bytes;

struct SBase64Case {
    std::string bytes;
    std::string text;
};

class Base64Vectors : public testing::TestWithParam<SBase64Case> {};

// Checks each direction against the known text, so matching errors in encoder and decoder cannot
// cancel out.
TEST_P(Base64Vectors, EncodeAndDecode)
{
    EXPECT_EQ(Bytes(netlib::ToBase64(Buffer(GetParam().bytes))), GetParam().text);
    EXPECT_EQ(Bytes(netlib::FromBase64(Buffer(GetParam().text))), GetParam().bytes);
}

// Lengths 0 to 6 pass through each remainder of 3: one byte over gives "==", two give "=", none
// gives no padding. The bytes 00 FF split into the six-bit values 0, 15 and 60, hence "AP8=".
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors,
    testing::Values(SBase64Case{"", ""}, SBase64Case{"f", "Zg=="}, SBase64Case{"fo", "Zm8="},
        SBase64Case{"foo", "Zm9v"}, SBase64Case{"foob", "Zm9vYg=="}, SBase64Case{"fooba", "Zm9vYmE="},
        SBase64Case{"foobar", "Zm9vYmFy"}, SBase64Case{std::string("\0\xFF", 2), "AP8="}));

TEST(Base64, LargeBufferRoundTripsOnOneLine)
{
    // The fixed seed gives the same bytes on each run.
    std::mt19937 random(7);
    std::string bytes(100 * 1024, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    const NetworkData text = netlib::ToBase64(Buffer(bytes));
    const std::string encoded = Bytes(text);
    // Four characters for each group of three bytes begun: 102400 bytes make 34134 groups and
    // 136536 characters.
    EXPECT_EQ(encoded.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    EXPECT_EQ(encoded.find('\r'), std::string::npos);
    EXPECT_EQ(Bytes(netlib::FromBase64(text)), bytes);
}

class NotBase64 : public testing::TestWithParam<std::string> {};

// Bad input gives null data and size 0, not the part decoded so far. The cases include texts whose
// length is a multiple of four, so a length check alone would not pass them all.
TEST_P(NotBase64, DecodesToEmpty)
{
    const NetworkData decoded = netlib::FromBase64(Buffer(GetParam()));
    EXPECT_FALSE(decoded.data);
    EXPECT_EQ(decoded.size, 0u);
}

INSTANTIATE_TEST_SUITE_P(Texts, NotBase64, testing::Values("@@@@", "!!!!!!!!", "*", "#not base64#"));

TEST(Hex, LowerCaseTwoDigitsPerByte)
{
    // 1 needs its leading zero, and 171 = 10 * 16 + 11 shows the lower-case letters.
    const uint8_t bytes[] = {1, 171};
    const NetworkData hex = netlib::ToHex(NetworkData(bytes, 2));
    EXPECT_EQ(hex.size, 4u);
    EXPECT_EQ(Bytes(hex), "01ab");
    EXPECT_EQ(netlib::ToHex(NetworkData()).size, 0u);
}

struct SEscapeCase {
    std::string bytes;
    std::string escaped;
};

class UrlEscape : public testing::TestWithParam<SEscapeCase> {};

TEST_P(UrlEscape, PercentEncodesAllButUnreserved)
{
    EXPECT_EQ(Bytes(netlib::UrlEscape(Buffer(GetParam().bytes))), GetParam().escaped);
}

// Escapes use upper-case digits, unlike ToHex. A two-byte UTF-8 character is escaped byte by byte,
// and a zero byte does not end the input.
INSTANTIATE_TEST_SUITE_P(Bytes, UrlEscape,
    testing::Values(SEscapeCase{" ", "%20"}, SEscapeCase{"-._~", "-._~"}, SEscapeCase{"aZ09", "aZ09"},
        SEscapeCase{"&", "%26"}, SEscapeCase{"=", "%3D"}, SEscapeCase{"/", "%2F"},
        SEscapeCase{std::string("a\0b", 3), "a%00b"}, SEscapeCase{"\xC3\xBC", "%C3%BC"},
        SEscapeCase{"", ""}));

} // namespace
