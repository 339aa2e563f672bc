// How reply members of every JSON type are read.
#include "integration/sdk/SdkJsonRead.h"
#include "integration/sdk/SdkMessages.h"
#include "integration/sdk/SproutClientSDKInAppBilling.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {
namespace {

// The object {"m": <member>}, or {} for an empty member text.
Json::Value WithMember(const std::string& member)
{
    // An empty member text leaves "m" out altogether, which is a different case from "m" being
    // null.
    const std::string text = member.empty() ? "{}" : "{\"m\": " + member + "}";
    Json::Value value;
    // The parse is checked here, so that a slip in a row's JSON shows up as such and not as a
    // wrong reading. The text's own size is passed, without a NUL.
    EXPECT_TRUE(ParseReply(text.data(), text.size(), &value)) << text;
    return value;
}

struct TextCase {
    const char* member;
    const char* text;
};

class ReadText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadText, FollowsTheMembersType)
{
    EXPECT_EQ(json::ReadText(WithMember(GetParam().member), "m"), GetParam().text);
}

// Scalars come out as their JSON text, so 2.5 gives "2.5" and true gives "true". A missing member,
// null, an object and an array all give empty text.
INSTANTIATE_TEST_SUITE_P(Types, ReadText,
                         ::testing::Values(TextCase{"\"Ann\"", "Ann"}, TextCase{"", ""}, TextCase{"null", ""},
                                           TextCase{"true", "true"}, TextCase{"false", "false"},
                                           TextCase{"42", "42"}, TextCase{"-3", "-3"}, TextCase{"2.5", "2.5"},
                                           TextCase{"{\"a\": 1}", ""}, TextCase{"[\"a\"]", ""}));

// Each member is read both ways, because the two readers part at negative numbers and above the
// int32_t range.
struct IntegerCase {
    const char* member;
    int32_t signedValue;
    uint32_t unsignedValue;
};

class ReadInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ReadInteger, FollowsTheMembersType)
{
    const Json::Value object = WithMember(GetParam().member);
    EXPECT_EQ(json::ReadInt(object, "m"), GetParam().signedValue);
    EXPECT_EQ(json::ReadUInt(object, "m"), GetParam().unsignedValue);
}

// Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2. A value outside the target type
// gives 0 and is neither wrapped nor clamped: 4294967295 fits uint32_t but not int32_t, and
// 4294967296 fits neither. The string "7" is not converted.
INSTANTIATE_TEST_SUITE_P(Types, ReadInteger,
                         ::testing::Values(IntegerCase{"123456", 123456, 123456u}, IntegerCase{"", 0, 0u},
                                           IntegerCase{"null", 0, 0u}, IntegerCase{"true", 1, 1u},
                                           IntegerCase{"false", 0, 0u}, IntegerCase{"2.9", 2, 2u},
                                           IntegerCase{"-5", -5, 0u}, IntegerCase{"-2.9", -2, 0u},
                                           IntegerCase{"\"7\"", 0, 0u}, IntegerCase{"{}", 0, 0u},
                                           IntegerCase{"[1]", 0, 0u}, IntegerCase{"4294967295", 0, 4294967295u},
                                           IntegerCase{"4294967296", 0, 0u}, IntegerCase{"1e300", 0, 0u}));

TEST(ReadList, TakesArraysElementByElement)
{
    // A full record, a bare number and an object with one numeric member stand side by side, to
    // show that an odd element neither ends the list nor shifts those after it.
    const std::string reply = "{\"return_params\": {\"purchaseData\": ["
                              "{\"orderId\": \"o1\", \"productId\": \"p1\", \"purchaseTime\": 1700000000,"
                              " \"purchaseState\": 2, \"developerPayLoad\": \"d\", \"purchaseToken\": \"t1\"},"
                              " 5, {\"orderId\": 9}]}}";
    Json::Value value;
    ASSERT_TRUE(ParseReply(reply.data(), reply.size(), &value));
    const auto records = SproutClientSDKInAppBilling::ReadPurchaseData(value);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].orderId, "o1");
    EXPECT_EQ(records[0].productId, "p1");
    EXPECT_EQ(records[0].purchaseTime, 1700000000u);
    EXPECT_EQ(records[0].purchaseState, 2);
    EXPECT_EQ(records[0].developerPayLoad, "d");
    EXPECT_EQ(records[0].purchaseToken, "t1");
    EXPECT_EQ(records[1].orderId, "") << "an element that is no object is a default record";
    EXPECT_EQ(records[1].purchaseState, 0);
    // The number 9 becomes its digits, as other numbers read as text do.
    EXPECT_EQ(records[2].orderId, "9");
}

TEST(ReadList, AnythingButAnArrayIsEmpty)
{
    // In the fourth reply return_params is itself a number. JsonCpp treats a member lookup on a
    // number as an error, so the type has to be checked before purchaseData is looked up.
    for (const char* reply : {"{\"return_params\": {}}", "{\"return_params\": {\"purchaseData\": {\"a\": {}}}}",
                              "{\"return_params\": {\"purchaseData\": null}}", "{\"return_params\": 3}", "{}"}) {
        Json::Value value;
        ASSERT_TRUE(ParseReply(reply, std::strlen(reply), &value)) << reply;
        EXPECT_TRUE(SproutClientSDKInAppBilling::ReadPurchaseData(value).empty()) << reply;
    }
}

} // namespace
} // namespace orvane::test
