// The wire format as the wrapper sees it: request bytes from the real client, replies
// read by the real client.
#include "integration/sdk/SdkMessages.h"
#include "integration/sdk/tests/ReplyPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace orvane::test {
namespace {

// The peer answers every request here: the exchange's bound only ends a hang, so it is one
// that a loaded machine never reaches.
constexpr int kAnsweredBoundMs = 20000;

// One client call and the exact bytes it must put on the wire. The method name also picks the
// request out of those the peer recorded, since the poll thread's Update may be among them.
struct RequestCase {
    const char* name;
    const char* method;
    std::function<void(SproutClientSDK&)> call; // empty: the poll thread's own request
    const char* text;                           // the bytes before the NUL
};

class RequestBytes : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestBytes, AreTheStyledTextAndOneNul)
{
    CReplyPeer peer([](const std::string&) { return Reply("{\"return_value\": 0}"); });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    {
        // The inner scope ends the client before the recorded requests are examined, so it sends
        // nothing more by then.
        SproutClientSDK client(portFile.Options(kAnsweredBoundMs, kHour));
        if (GetParam().call)
            GetParam().call(client);
        // With polls an hour apart Update goes out once, so waiting for a count of exactly 1 works
        // for the Update row as well as for the direct calls.
        ASSERT_TRUE(WaitUntil([&] { return peer.CountOf(GetParam().method) == 1; }));
    }
    const std::vector<std::string> requests = peer.Requests();
    const std::string method = GetParam().method;
    const auto request = std::find_if(requests.begin(), requests.end(),
                                      [&](const std::string& r) { return MethodOf(r) == method; });
    ASSERT_NE(request, requests.end());
    const std::string text = GetParam().text;
    // The expected text comes from a C string and so excludes its NUL. The request must be one
    // byte longer, and that byte must be the NUL.
    EXPECT_EQ(request->size(), text.size() + 1);
    EXPECT_EQ(request->back(), '\0');
    EXPECT_EQ(request->substr(0, request->size() - 1), text);
}

// These texts fix the writer's layout byte for byte: a newline before the brace, tabs for indents,
// {} for empty parameters but null for Update. Members come in alphabetical order whatever the
// order of the arguments: SellProduct takes the product first, yet developerPayLoad leads. A
// different JSON writer or style setting would show here.
INSTANTIATE_TEST_SUITE_P(
    Calls, RequestBytes,
    ::testing::Values(
        RequestCase{"FirstName", "GetFirstName", [](SproutClientSDK& c) { c.GetUserInfo().GetFirstName(); },
                    "\n{\n\t\"class\" : \"SproutClientSDKUserInfo\",\n\t\"method\" : \"GetFirstName\",\n"
                    "\t\"params\" : {}\n}\n"},
        RequestCase{"Avatar", "GetAvatar", [](SproutClientSDK& c) { c.GetUserInfo().GetAvatar("180x180"); },
                    "\n{\n\t\"class\" : \"SproutClientSDKUserInfo\",\n\t\"method\" : \"GetAvatar\",\n"
                    "\t\"params\" : \n\t{\n\t\t\"size\" : \"180x180\"\n\t}\n}\n"},
        RequestCase{"ProductDetails", "GetProductDetails",
                    [](SproutClientSDK& c) {
                        // The list only has to live through the call. Its content is not checked,
                        // since this row is about the request and the peer's reply carries no
                        // products.
                        std::vector<SproutClientSDKInAppBilling::ProductDetails> details;
                        c.GetInAppBilling().GetProductDetails("inapp", {"12"}, &details);
                    },
                    "\n{\n\t\"class\" : \"SproutClientSDKInAppBilling\",\n\t\"method\" : \"GetProductDetails\",\n"
                    "\t\"params\" : \n\t{\n\t\t\"products\" : [ \"12\" ],\n\t\t\"type\" : \"inapp\"\n\t}\n}\n"},
        RequestCase{"Sell", "SellProduct",
                    [](SproutClientSDK& c) { c.GetInAppBilling().SellProduct("12", "subs", "payload"); },
                    "\n{\n\t\"class\" : \"SproutClientSDKInAppBilling\",\n\t\"method\" : \"SellProduct\",\n"
                    "\t\"params\" : \n\t{\n\t\t\"developerPayLoad\" : \"payload\",\n\t\t\"product\" : \"12\",\n"
                    "\t\t\"type\" : \"subs\"\n\t}\n}\n"},
        RequestCase{"Consume", "ConsumePurchase",
                    [](SproutClientSDK& c) { c.GetInAppBilling().ConsumePurchase("token-1"); },
                    "\n{\n\t\"class\" : \"SproutClientSDKInAppBilling\",\n\t\"method\" : \"ConsumePurchase\",\n"
                    "\t\"params\" : \n\t{\n\t\t\"purchaseToken\" : \"token-1\"\n\t}\n}\n"},
        RequestCase{"Update", "Update", nullptr,
                    "\n{\n\t\"class\" : \"SproutClientSDKInAppBilling\",\n\t\"method\" : \"Update\",\n"
                    "\t\"params\" : null\n}\n"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// The reply is a std::string and not a C string, so that a row can hold a NUL in the middle or at
// the end.
struct ReplyCase {
    const char* name;
    std::string bytes;
    bool parsed;
    int returnValue; // when parsed
};

class Replies : public ::testing::TestWithParam<ReplyCase> {};

// Each reply travels through the real socket, so the client reads it from a buffer of
// exactly the message's size: a read past it is caught by the address checks.
TEST_P(Replies, ParseAsTheWrapperMeansThem)
{
    const std::string bytes = GetParam().bytes;
    // The poll's Update gets a good reply, so that the row's bytes reach only the call under test.
    CReplyPeer peer([bytes](const std::string& request) -> std::optional<std::string> {
        if (MethodOf(request) == "Update")
            return Reply("{}");
        return bytes;
    });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    SproutClientSDK client(portFile.Options(kAnsweredBoundMs, kHour));
    Json::Value result;
    // Call is used directly because GetUserId would give 0 both for a failed parse and for a reply
    // without a value.
    ASSERT_EQ(client.Call("SproutClientSDKUserInfo", "GetUserId", Json::Value(Json::objectValue), &result),
              GetParam().parsed);
    if (GetParam().parsed) {
        EXPECT_EQ(result["return_value"].asInt(), GetParam().returnValue);
    }
    EXPECT_TRUE(client.IsReachable()) << "an answer of any kind shows that the wrapper is there";
}

// Explicit lengths keep the bytes from the first NUL on: 20 is the 19 characters of the object and
// its NUL, and 32 adds the 12 characters of garbage. Reading ends at the first NUL, so that
// garbage does no harm. Comments are accepted, but valid JSON whose top level is not an object is
// refused. The 1100 open brackets must come back as an ordinary failed parse, not as an exception
// that leaves the client.
INSTANTIATE_TEST_SUITE_P(
    Texts, Replies,
    ::testing::Values(ReplyCase{"TrailingNul", std::string("{\"return_value\": 1}\0", 20), true, 1},
                      ReplyCase{"NoNul", "{\"return_value\": 2}", true, 2},
                      ReplyCase{"TextAfterNul", std::string("{\"return_value\": 3}\0{\"x\" garbage", 32), true, 3},
                      ReplyCase{"Comment", "/* the wrapper */ {\"return_value\": 4 // four\n}", true, 4},
                      ReplyCase{"NotJson", "return_value = 5", false, 0},
                      ReplyCase{"TopLevelArray", "[{\"return_value\": 6}]", false, 0},
                      ReplyCase{"TopLevelNumber", "7", false, 0},
                      ReplyCase{"Empty", "", false, 0},
                      ReplyCase{"OnlyNul", std::string(1, '\0'), false, 0},
                      ReplyCase{"NestedPastTheReaderLimit", std::string(1100, '['), false, 0}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(ParseReply, ReadsNothingPastTheGivenSize)
{
    // The digit after the buffer's end would make the number 12 if it were read.
    const char text[] = "{\"return_value\": 12}";
    const size_t cut = std::strlen("{\"return_value\": 1");
    // The block holds the first 18 bytes and no NUL. A reader that searched for a string's end, or
    // went one byte too far, would leave the allocation, where address checks can catch it.
    auto exact = std::make_unique<char[]>(cut);
    std::memcpy(exact.get(), text, cut);
    Json::Value result;
    EXPECT_FALSE(ParseReply(exact.get(), cut, &result)) << "the object is not closed inside the message";
}

} // namespace
} // namespace orvane::test
