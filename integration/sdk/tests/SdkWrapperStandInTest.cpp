// The real client against the SDK wrapper stand-in.
#include "integration/sdk/SproutClientSDK.h"
#include "integration/sdk/tests/ReplyPeer.h"
#include "integration/sdk/tests/SdkWrapperProcess.h"

#include <gtest/gtest.h>
#include <zmq.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

// One product of each type. The second price holds Cyrillic letters and a comma, so its UTF-8 text
// has to pass unchanged through the command line, the wrapper's reply and the client.
const char kProducts[] = "[{\"productId\": \"coins\", \"type\": \"inapp\", \"price\": \"$0.99\", \"title\": \"Coins\","
                         " \"description\": \"A bag of coins\"},"
                         " {\"productId\": \"club\", \"type\": \"subs\", \"price\": \"4,99 руб\", \"title\": \"Club\","
                         " \"description\": \"Every week\"}]";

using BillingCall = SproutClientSDKInAppBilling;

TEST(SdkWrapperStandIn, WritesItsPortFileAndAnswersTheUser)
{
    CSdkWrapperProcess wrapper;
    ASSERT_TRUE(wrapper.Start({"{\"firstName\": \"Ann\", \"userId\": 99}", "", ""}));
    // The file holds the port in decimal and a newline, the same form that CPortFile writes for
    // the in-process peer.
    EXPECT_EQ(wrapper.Tree().Read("OrvaneSDKData.bin"), std::to_string(wrapper.Port()) + "\n");
    SproutClientSDK client(wrapper.ClientOptions(1000, kHour));
    EXPECT_EQ(client.GetUserInfo().GetFirstName(), "Ann");
    EXPECT_EQ(client.GetUserInfo().GetLastName(), "Player") << "the default";
    EXPECT_EQ(client.GetUserInfo().GetUserId(), 99u);
    EXPECT_EQ(client.GetUserInfo().GetAvatar("180x180").width, 180u);
    // The log holds the parameters as compact JSON, unlike the styled text on the wire. Comparing
    // the whole list also shows that the call was sent exactly once.
    EXPECT_EQ(wrapper.RequestsOf("GetAvatar"),
              std::vector<std::string>{"SproutClientSDKUserInfo\tGetAvatar\t{\"size\":\"180x180\"}"});
}

TEST(SdkWrapperStandIn, UnknownClassesAndMethodsAnswerSix)
{
    CSdkWrapperProcess wrapper;
    ASSERT_TRUE(wrapper.Start({}));
    SproutClientSDK client(wrapper.ClientOptions(1000, kHour));
    // Call takes any names, so it can send what the typed user and billing classes do not offer.
    // The first row puts a known method under an unknown class, the others an unknown method under
    // a known class. The exchange itself succeeds each time; the refusal is the 6 in return_value.
    for (const auto& [className, method] : std::vector<std::pair<std::string, std::string>>{
             {"SproutClientSDKFriends", "GetFirstName"}, {"SproutClientSDKUserInfo", "GetBirthday"},
             {"SproutClientSDKInAppBilling", "Refund"}}) {
        Json::Value reply;
        ASSERT_TRUE(client.Call(className, method, Json::Value(Json::objectValue), &reply));
        EXPECT_EQ(reply["return_value"].asInt(), 6) << className << " " << method;
    }
}

TEST(SdkWrapperStandIn, ASaleIsReportedUntilItIsConsumed)
{
    CSdkWrapperProcess wrapper;
    ASSERT_TRUE(wrapper.Start({"", kProducts, ""}));
    // Purchases reach the listener through Update replies, so the polls come every 10 ms to keep
    // the waits below short.
    SproutClientSDK client(wrapper.ClientOptions(1000, 10));
    std::mutex mutex;
    std::vector<SproutClientSDK::PurchaseData> seen;
    client.AddPurchaseDataListener([&](const SproutClientSDK::PurchaseData& record) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(record);
    });
    const auto count = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    };
    BillingCall& billing = client.GetInAppBilling();
    std::vector<BillingCall::ProductDetails> details;
    // The details follow the order of the ids asked for and not that of kProducts: club comes
    // first. The type "inapp" does not filter either, since club is a subscription and is still
    // returned.
    EXPECT_EQ(billing.GetProductDetails("inapp", {"club", "none", "coins"}, &details), 0);
    ASSERT_EQ(details.size(), 2u) << "unknown ids are left out";
    EXPECT_EQ(details[0].price, "4,99 руб");
    EXPECT_EQ(details[1].description, "A bag of coins");

    // The order of these sales matters: the repeat gives 7 only because the sale before it left a
    // club subscription pending. The unknown product gives 4 and leaves nothing behind to report.
    EXPECT_EQ(billing.SellProduct("none", "inapp", "p"), 4);
    EXPECT_EQ(billing.SellProduct("club", "subs", "payload"), 0);
    EXPECT_EQ(billing.SellProduct("club", "subs", "payload"), 7) << "a subscription already pending";
    ASSERT_TRUE(WaitUntil([&] { return count() >= 2; })) << "reported by every poll";
    SproutClientSDK::PurchaseData first;
    {
        // The record is copied under the lock, because further polls keep appending to the list
        // and may move its elements while the fields are checked.
        std::lock_guard<std::mutex> lock(mutex);
        first = seen.front();
    }
    EXPECT_EQ(first.productId, "club");
    EXPECT_EQ(first.purchaseState, 0);
    EXPECT_EQ(first.developerPayLoad, "payload");
    EXPECT_FALSE(first.orderId.empty());
    // The bound is in seconds since 1970, so a time left at 0 or counted from the start of the
    // process would fail.
    EXPECT_GT(first.purchaseTime, 1600000000u);

    // Purchases are consumed by token. A token never issued gives 8, and so does the second use of
    // the real one, because the first use removed the purchase.
    EXPECT_EQ(billing.ConsumePurchase("unknown"), 8);
    EXPECT_EQ(billing.ConsumePurchase(first.purchaseToken), 0);
    EXPECT_EQ(billing.ConsumePurchase(first.purchaseToken), 8);
    // An Update answered just before the purchase was consumed may still be on its way to the
    // listener. Three more requests let it arrive before the count is taken; the three after that
    // give a wrong report time to show.
    const size_t updates = wrapper.RequestsOf("Update").size();
    ASSERT_TRUE(WaitUntil([&] { return wrapper.RequestsOf("Update").size() >= updates + 3; }));
    const size_t after = count();
    ASSERT_TRUE(WaitUntil([&] { return wrapper.RequestsOf("Update").size() >= updates + 6; }));
    EXPECT_EQ(count(), after) << "a consumed purchase is no longer reported";
}

TEST(SdkWrapperStandIn, TheScriptOverridesTheFirstCalls)
{
    CSdkWrapperProcess wrapper;
    // The count is the number of calls an entry covers: SellProduct answers 1 twice and then sells
    // as usual with 0, and GetUserId stays silent once.
    ASSERT_TRUE(wrapper.Start({"", kProducts,
                               "{\"SellProduct\": {\"result\": 1, \"count\": 2}, \"GetFirstName\": {\"malformed\": true},"
                               " \"GetUserId\": {\"silent\": true, \"count\": 1}, \"GetNickName\": {\"delayMs\": 50}}"}));
    // The 300 ms bound leaves room for the scripted delay of 50 ms, yet keeps the wait for the
    // silent call short. The polls every 20 ms are what find the wrapper again afterwards.
    SproutClientSDK client(wrapper.ClientOptions(300, 20));
    BillingCall& billing = client.GetInAppBilling();
    EXPECT_EQ(billing.SellProduct("coins", "inapp", ""), 1);
    EXPECT_EQ(billing.SellProduct("coins", "inapp", ""), 1);
    EXPECT_EQ(billing.SellProduct("coins", "inapp", ""), 0);
    EXPECT_EQ(client.GetUserInfo().GetFirstName(), "") << "a malformed reply fails the call";
    EXPECT_EQ(client.GetUserInfo().GetNickName(), "meadow") << "a delay within the bound";

    EXPECT_EQ(client.GetUserInfo().GetUserId(), 0u) << "no answer";
    // The unanswered call marks the wrapper unreachable, and calls are then refused without being
    // sent. Waiting for a poll to succeed keeps the next call from giving 0 for that reason.
    ASSERT_TRUE(WaitUntil([&] { return client.IsReachable(); }));
    EXPECT_EQ(client.GetUserInfo().GetUserId(), 1u) << "answered again after the silence";
}

// Requests are read up to their NUL; one without it is still answered. Replies end in one NUL.
struct RawRequestCase {
    const char* name;
    std::string request;
    std::string reply;
};

class SdkWrapperRawRequests : public ::testing::TestWithParam<RawRequestCase> {};

// Requests the client would never send, straight on a socket of our own.
TEST_P(SdkWrapperRawRequests, AreAnswered)
{
    CSdkWrapperProcess wrapper;
    ASSERT_TRUE(wrapper.Start({}));
    void* context = zmq_ctx_new();
    void* socket = zmq_socket(context, ZMQ_REQ);
    const int timeout = 5000;
    // Without this bound an unanswered request would hang the test. With it, zmq_recv returns -1
    // after five seconds and the check on the received size fails.
    zmq_setsockopt(socket, ZMQ_RCVTIMEO, &timeout, sizeof(timeout));
    ASSERT_EQ(zmq_connect(socket, ("tcp://127.0.0.1:" + std::to_string(wrapper.Port())).c_str()), 0);
    const std::string& request = GetParam().request;
    // The size is passed explicitly, so a NUL reaches the wrapper only where the row's text
    // includes one.
    ASSERT_EQ(zmq_send(socket, request.data(), request.size(), 0), static_cast<int>(request.size()));
    char reply[64] = {};
    const int received = zmq_recv(socket, reply, sizeof(reply), 0);
    zmq_close(socket);
    zmq_ctx_destroy(context);
    ASSERT_GT(received, 0);
    EXPECT_EQ(std::string(reply, static_cast<size_t>(received)), GetParam().reply);
}

// Each expected reply is 18 characters of compact JSON and one NUL, hence the length 19. The first
// row gets 1, the user id of a wrapper started without user data; the second gets 6, the same
// answer as for an unknown class.
INSTANTIATE_TEST_SUITE_P(
    Texts, SdkWrapperRawRequests,
    ::testing::Values(
        RawRequestCase{"WithoutItsNul", "{\"class\": \"SproutClientSDKUserInfo\", \"method\": \"GetUserId\", \"params\": {}}",
                       std::string("{\"return_value\":1}\0", 19)},
        // Past the JSON reader's nesting limit: no request, so no class either.
        RawRequestCase{"NestedPastTheReaderLimit", std::string(1100, '[') + std::string(1, '\0'),
                       std::string("{\"return_value\":6}\0", 19)}),
    [](const ::testing::TestParamInfo<RawRequestCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane::test
