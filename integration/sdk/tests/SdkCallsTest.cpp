// The user-information and billing operations against replies from a peer in the test.
#include "integration/sdk/SproutClientSDK.h"
#include "integration/sdk/tests/ReplyPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>

namespace orvane::test {
namespace {

// Bound of each exchange: only a call left unanswered waits it out, and an answered one
// must fit in it on a loaded machine.
constexpr int kExchangeBoundMs = 2000;

// A peer answering each method with a fixed text; Update gets {} unless named.
class SdkCalls : public ::testing::Test {
protected:
    // Replaces the whole table, so a method left out of a later call goes back to answering {}.
    // The handler holds its own copy of the table, because it runs on the peer's thread after this
    // method has returned.
    void Answer(std::map<std::string, std::optional<std::string>> replies)
    {
        m_peer.SetHandler([replies](const std::string& request) -> std::optional<std::string> {
            // A method mapped to nullopt is found and stays unanswered; only a missing one falls
            // back to {}.
            const auto found = replies.find(MethodOf(request));
            return found != replies.end() ? found->second : Reply("{}");
        });
    }
    // Creates the client on first use, so a test can set its replies before the client sends
    // anything. Polls are an hour apart, which leaves the first probe as the only background
    // request a test has to reckon with.
    SproutClientSDK& Client()
    {
        if (!m_client) {
            m_portFile.WritePort(m_peer.Port());
            m_client = std::make_unique<SproutClientSDK>(m_portFile.Options(kExchangeBoundMs, kHour));
        }
        return *m_client;
    }

    // The order of these members matters: the client is destroyed first, while the peer can still
    // answer it and the port file still exists.
    CReplyPeer m_peer{[](const std::string&) { return Reply("{}"); }};
    CPortFile m_portFile;
    std::unique_ptr<SproutClientSDK> m_client;
};

TEST_F(SdkCalls, UserInformation)
{
    // The unknown member "extra" must not disturb the nickname. The avatar's size comes from the
    // reply and not from the request: 180x180 is asked for, but the height read is 90.
    Answer({{"GetFirstName", Reply("{\"return_value\": \"Ann\"}")},
            {"GetLastName", Reply("{\"return_value\": \"Lee\"}")},
            {"GetNickName", Reply("{\"return_value\": \"annie\", \"extra\": [1]}")},
            {"GetUserId", Reply("{\"return_value\": 123456}")},
            {"GetAvatar", Reply("{\"return_value\": {\"width\": 180, \"height\": 90, \"url\": \"http://a/b.png\"}}")}});
    SproutClientSDKUserInfo& user = Client().GetUserInfo();
    EXPECT_EQ(user.GetFirstName(), "Ann");
    EXPECT_EQ(user.GetLastName(), "Lee");
    EXPECT_EQ(user.GetNickName(), "annie");
    EXPECT_EQ(user.GetUserId(), 123456u);
    const SproutClientSDKUserInfo::Avatar avatar = user.GetAvatar("180x180");
    EXPECT_EQ(avatar.width, 180u);
    EXPECT_EQ(avatar.height, 90u);
    EXPECT_EQ(avatar.url, "http://a/b.png");
}

TEST_F(SdkCalls, AnAvatarWithoutUrlKeepsItsSize)
{
    Answer({{"GetAvatar", Reply("{\"return_value\": {\"width\": 50, \"height\": 60}}")}});
    const SproutClientSDKUserInfo::Avatar avatar = Client().GetUserInfo().GetAvatar("50x60");
    EXPECT_EQ(avatar.width, 50u);
    EXPECT_EQ(avatar.height, 60u);
    EXPECT_EQ(avatar.url, "");
}

TEST_F(SdkCalls, AReplyWithoutReturnValueGivesZeroOrEmpty)
{
    // Each reply parses as an object, so the calls succeed and the absent return_value reads as 0
    // or empty text. The billing calls therefore give 0 here and not the 9 of a failed call.
    Answer({{"GetFirstName", Reply("{}")}, {"GetUserId", Reply("{}")}, {"SellProduct", Reply("{}")},
            {"ConsumePurchase", Reply("{\"other\": 5}")}});
    EXPECT_EQ(Client().GetUserInfo().GetFirstName(), "");
    EXPECT_EQ(Client().GetUserInfo().GetUserId(), 0u);
    EXPECT_EQ(Client().GetInAppBilling().SellProduct("1", "inapp", ""), 0);
    EXPECT_EQ(Client().GetInAppBilling().ConsumePurchase("t"), 0);
}

TEST_F(SdkCalls, AFailedCallGivesTheEmptyResults)
{
    // The replies fail in different ways: no JSON at all, an array or a bare number at the top
    // level, or an object that is never closed. The product details text lacks its last two
    // braces, so the return_value 0 at its start must not be taken as success.
    Answer({{"GetFirstName", Reply("not json")}, {"GetUserId", Reply("[]")}, {"GetAvatar", Reply("nope")},
            {"GetProductDetails", Reply("{\"return_value\": 0, \"return_params\": {\"productsDetails\": [{}]")},
            {"SellProduct", Reply("{ unparsable")}, {"ConsumePurchase", Reply("1")}});
    EXPECT_EQ(Client().GetUserInfo().GetFirstName(), "");
    EXPECT_EQ(Client().GetUserInfo().GetUserId(), 0u);
    const SproutClientSDKUserInfo::Avatar avatar = Client().GetUserInfo().GetAvatar("180x180");
    EXPECT_EQ(avatar.width, 0u);
    EXPECT_EQ(avatar.height, 0u);
    EXPECT_EQ(avatar.url, "");
    // One marked entry is there beforehand, to show that a failed call neither clears the caller's
    // list nor adds to it.
    std::vector<SproutClientSDKInAppBilling::ProductDetails> details(1);
    details[0].productId = "kept";
    EXPECT_EQ(Client().GetInAppBilling().GetProductDetails("inapp", {"1"}, &details), 9);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].productId, "kept");
    EXPECT_EQ(Client().GetInAppBilling().SellProduct("1", "inapp", ""), 9);
    EXPECT_EQ(Client().GetInAppBilling().ConsumePurchase("t"), 9);
}

TEST_F(SdkCalls, AFailedExchangeGivesTheEmptyResults)
{
    // With nullopt the request arrives but gets no answer, so GetFirstName waits out its 2000 ms
    // bound and fails in the exchange, not in parsing.
    Answer({{"GetFirstName", std::nullopt}, {"GetLastName", Reply("{\"return_value\": \"Lee\"}")}});
    // The poll thread's first probe is answered and marks the wrapper reachable: it must be
    // over before the failing exchange. A call answered after it arrived took the lock the
    // probe held; one refused at the lock is tried again.
    Client();
    ASSERT_TRUE(WaitUntil([&] { return m_peer.CountOf("Update") >= 1; }));
    ASSERT_TRUE(WaitUntil([&] { return Client().GetUserInfo().GetLastName() == "Lee"; }));
    EXPECT_EQ(Client().GetUserInfo().GetFirstName(), "");
    EXPECT_FALSE(Client().IsReachable());
    // An unreachable wrapper makes the call fail at once with 9, without a request, as the peer's
    // count of 0 shows. Polls an hour apart keep a new probe from marking the wrapper reachable
    // before this line.
    EXPECT_EQ(Client().GetInAppBilling().SellProduct("1", "inapp", ""), 9) << "the wrapper is now unreachable";
    EXPECT_EQ(m_peer.CountOf("SellProduct"), 0u);
}

TEST_F(SdkCalls, ProductDetailsAreAppended)
{
    Answer({{"GetProductDetails",
             Reply("{\"return_value\": 0, \"return_params\": {\"productsDetails\": ["
                   "{\"productId\": \"12\", \"type\": \"inapp\", \"price\": \"$4.99\", \"title\": \"Coins\","
                   " \"description\": \"A bag\"}]}}")}});
    // A default entry already sits at index 0, so finding the product at index 1 tells appending
    // from replacing.
    std::vector<SproutClientSDKInAppBilling::ProductDetails> details(1);
    EXPECT_EQ(Client().GetInAppBilling().GetProductDetails("inapp", {"12"}, &details), 0);
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[1].productId, "12");
    EXPECT_EQ(details[1].type, "inapp");
    EXPECT_EQ(details[1].price, "$4.99");
    EXPECT_EQ(details[1].title, "Coins");
    EXPECT_EQ(details[1].description, "A bag");
}

TEST_F(SdkCalls, AnEmptyDetailsListReturnsZeroAndAddsNothing)
{
    // A list that is present but empty counts as success and gives 0, unlike the unclosed reply
    // above, which gives 9.
    Answer({{"GetProductDetails", Reply("{\"return_value\": 0, \"return_params\": {\"productsDetails\": []}}")}});
    std::vector<SproutClientSDKInAppBilling::ProductDetails> details;
    EXPECT_EQ(Client().GetInAppBilling().GetProductDetails("inapp", {"12"}, &details), 0);
    EXPECT_TRUE(details.empty());
}

TEST_F(SdkCalls, BillingCodesPassThrough)
{
    // The codes include 12 and the negative -3, so that clamping or mapping to a fixed set would
    // show. One client serves all rounds, while Answer swaps the replies between them.
    for (int code : {0, 1, 4, 7, 8, 12, -3}) {
        Answer({{"SellProduct", Reply("{\"return_value\": " + std::to_string(code) + "}")},
                {"ConsumePurchase", Reply("{\"return_value\": " + std::to_string(code) + "}")}});
        EXPECT_EQ(Client().GetInAppBilling().SellProduct("1", "subs", "payload"), code);
        EXPECT_EQ(Client().GetInAppBilling().ConsumePurchase("t"), code);
    }
}

} // namespace
} // namespace orvane::test
