// The SDK store back-end against the SDK wrapper stand-in, with a recording callback.
#include "integration/purchase/PurchaseManager.h"
#include "integration/purchase/PurchaseProperties.h"
#include "integration/purchase/XjPurchase.h"
#include "integration/purchase/tests/RecordingCallback.h"
#include "integration/sdk/tests/ReplyPeer.h"
#include "integration/sdk/tests/SdkWrapperProcess.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <string>
#include <thread>
#include <vector>

namespace purchase::test {
namespace {

using orvane::test::kHour;

using orvane::test::CSdkWrapperProcess;
using orvane::test::WaitUntil;
using PurchaseData = orvane::SproutClientSDKInAppBilling::PurchaseData;

// One product for each of the price texts the tests read, as the stand-in's JSON.
std::string Products(const std::vector<std::pair<std::string, std::string>>& prices)
{
    // Made as an array from the start, so that no products at all are written as [] and not as
    // null.
    Json::Value list(Json::arrayValue);
    for (const auto& [id, price] : prices) {
        Json::Value product(Json::objectValue);
        product["productId"] = id;
        // Each product is listed as "inapp", also for the tests that sell it as "subs".
        product["type"] = "inapp";
        product["price"] = price;
        product["title"] = "t";
        product["description"] = "d";
        list.append(product);
    }
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    return Json::writeString(builder, list);
}

// The stand-in, a client of it, a manager and its "xj_pc" back-end with a recording
// callback. The client polls rarely unless the test asks for more.
class XjPurchase : public ::testing::Test {
protected:
    void Start(const orvane::test::SdkWrapperSetup& setup, int pollPeriodMs = kHour)
    {
        ASSERT_TRUE(m_wrapper.Start(setup));
        m_client = std::make_unique<orvane::SproutClientSDK>(m_wrapper.ClientOptions(1000, pollPeriodMs));
        m_manager = std::make_unique<CPurchaseManager>(m_client.get());
        ASSERT_TRUE(m_manager->Init(&m_callback, "xj_pc", ""));
        // Borrowed from the manager, which owns the back-end. The pointer is good until the store
        // is replaced or the manager ends.
        m_backEnd = dynamic_cast<CXjPurchase*>(m_manager->GetBackEnd());
        ASSERT_NE(m_backEnd, nullptr);
    }
    void TearDown() override
    {
        m_manager.reset();
        m_client.reset();
    }

    CSdkWrapperProcess m_wrapper;
    std::unique_ptr<orvane::SproutClientSDK> m_client;
    std::unique_ptr<CPurchaseManager> m_manager;
    CXjPurchase* m_backEnd = nullptr;
    CRecordingCallback m_callback;
};

// The comparison is exact, so "True" with a capital, an empty text and a missing property all give
// "inapp".
TEST(XjPurchaseType, OnlyTheTextTrueMakesASubscription)
{
    EXPECT_EQ(CXjPurchase::GetProductType({{"xjPurchaseType", "true"}}), "subs");
    EXPECT_EQ(CXjPurchase::GetProductType({{"xjPurchaseType", "True"}}), "inapp");
    EXPECT_EQ(CXjPurchase::GetProductType({{"xjPurchaseType", ""}}), "inapp");
    EXPECT_EQ(CXjPurchase::GetProductType({}), "inapp");
}

struct SaleCase {
    int code;
    std::vector<std::string> events;
};

class XjPurchaseSale : public XjPurchase, public ::testing::WithParamInterface<SaleCase> {};

TEST_P(XjPurchaseSale, ReportsTheWrappersCode)
{
    Start({"", Products({{"coins", "$1"}}),
           "{\"SellProduct\": {\"result\": " + std::to_string(GetParam().code) + "}}"});
    m_manager->CreateItem("1", {{kPurchaseId, "coins"}, {"xjPurchaseType", "true"}});
    EXPECT_TRUE(m_manager->Buy("1"));
    EXPECT_EQ(m_callback.Texts(), GetParam().events);
    EXPECT_EQ(m_wrapper.RequestsOf("SellProduct"),
              std::vector<std::string>{
                  "SproutClientSDKInAppBilling\tSellProduct\t{\"developerPayLoad\":\"\",\"product\":\"coins\",\"type\":\"subs\"}"});
}

// The wrapper's codes are not the callback's error numbers: 1 becomes error 5, 3 becomes 4, 4
// becomes 3, and 5, 6 and 9 all become 1. Code 7 is told as already purchased. 0 stays silent
// because the purchase data completes the sale later; 2, 8 and 12 report nothing either.
INSTANTIATE_TEST_SUITE_P(Codes, XjPurchaseSale,
                         ::testing::Values(SaleCase{0, {}}, SaleCase{1, {"fail 1 5"}}, SaleCase{2, {}},
                                           SaleCase{3, {"fail 1 4"}}, SaleCase{4, {"fail 1 3"}},
                                           SaleCase{5, {"fail 1 1"}}, SaleCase{6, {"fail 1 1"}},
                                           SaleCase{7, {"already 1"}}, SaleCase{8, {}}, SaleCase{9, {"fail 1 1"}},
                                           SaleCase{12, {}}),
                         [](const ::testing::TestParamInfo<SaleCase>& info) {
                             // A test name may hold only letters, digits and underscores, so the
                             // number is joined to a plain word.
                             return "Code" + std::to_string(info.param.code);
                         });

// A reply that cannot be used carries no code, and the sale is reported as error 1, the same as
// codes 5, 6 and 9.
TEST_F(XjPurchase, AFailedSaleIsAStoreError)
{
    Start({"", Products({{"coins", "$1"}}), "{\"SellProduct\": {\"malformed\": true}}"});
    m_manager->CreateItem("1", {{kPurchaseId, "coins"}});
    m_manager->Buy("1");
    EXPECT_EQ(m_callback.Texts(), std::vector<std::string>{"fail 1 1"});
}

// Three calls that have no product to ask for: an item without a purchase id, a name that is not
// known, and a details request for the first item. None sends a request and none reports a
// failure.
TEST_F(XjPurchase, AnItemWithoutPurchaseIdIsNotSold)
{
    Start({"", Products({{"coins", "$1"}}), ""});
    m_manager->CreateItem("1", {{kPrice, "$1"}});
    m_manager->Buy("1");
    m_manager->Buy("unknown");
    m_manager->RequestInfo("1");
    EXPECT_TRUE(m_wrapper.RequestsOf("SellProduct").empty());
    EXPECT_TRUE(m_wrapper.RequestsOf("GetProductDetails").empty());
    EXPECT_TRUE(m_callback.Texts().empty());
}

TEST_F(XjPurchase, ConsumeSendsTheBillingData)
{
    Start({"", Products({{"coins", "$1"}}), ""});
    m_manager->CreateItem("1", {{kPurchaseId, "coins"}});
    m_manager->Consume("1");
    EXPECT_TRUE(m_wrapper.RequestsOf("ConsumePurchase").empty()) << "no billing data, nothing to consume";

    // Creating "1" again replaces the item, now with a token. The request carries the token alone,
    // without the product id, and the list below holds it as its only entry.
    m_manager->CreateItem("1", {{kPurchaseId, "coins"}, {kBillingData, "tok-7"}});
    m_manager->Consume("1");
    EXPECT_EQ(m_wrapper.RequestsOf("ConsumePurchase"),
              std::vector<std::string>{"SproutClientSDKInAppBilling\tConsumePurchase\t{\"purchaseToken\":\"tok-7\"}"});
    EXPECT_TRUE(m_callback.Texts().empty()) << "the unknown token's 8 reports nothing";
}

// A price text from the store and the currency expected to be split from it.
struct PriceCase {
    const char* name;
    std::string price;
    std::string currency; // after the details; "old" is the currency before them
};

class XjPurchasePrice : public XjPurchase, public ::testing::WithParamInterface<PriceCase> {};

// The price property keeps the store's text whole, including blanks; only the currency is split
// off. The item starts with the currency "old", so a price without one can be seen to leave the
// property alone.
TEST_P(XjPurchasePrice, SplitsTheCurrencyFromTheAmount)
{
    Start({"", Products({{"coins", GetParam().price}}), ""});
    m_manager->CreateItem("1", {{kPurchaseId, "coins"}, {kCurrency, "old"}});
    EXPECT_TRUE(m_manager->RequestInfo("1"));
    EXPECT_EQ(m_callback.Texts(), std::vector<std::string>{"info 1"});
    EXPECT_EQ(m_manager->GetItem("1")->GetProperty(kPrice), GetParam().price);
    EXPECT_EQ(m_manager->GetItem("1")->GetProperty(kCurrency), GetParam().currency);
}

// 306 bytes: 150 + 2 + 145 of text, 6 for " 1.99 " and 3 for the last character. The characters of
// more than one byte show that a long text is neither cut nor split inside a character.
const std::string kLongText = std::string(150, 'a') + "\xc3\xbc" + std::string(145, 'b') + " 1.99 " + "\xe2\x82\xac";

// The currency may stand before the amount ("$4.99") or after it ("5 USD"), and blanks around it
// are dropped. In the long case the text on both sides of 1.99 is joined, giving 300 bytes. "free"
// has no amount, so "old" stays.
INSTANTIATE_TEST_SUITE_P(
    Texts, XjPurchasePrice,
    ::testing::Values(PriceCase{"Dollar", "$4.99", "$"},
                      PriceCase{"Rouble", "4,99 \xd1\x80\xd1\x83\xd0\xb1", "\xd1\x80\xd1\x83\xd0\xb1"},
                      PriceCase{"LeadingDigit", "5 USD", "USD"}, PriceCase{"Free", "free", "old"},
                      PriceCase{"Spaces", " \t12 \xe2\x82\xac\r\n", "\xe2\x82\xac"},
                      PriceCase{"Long", kLongText,
                                std::string(150, 'a') + "\xc3\xbc" + std::string(145, 'b') + "\xe2\x82\xac"}),
    [](const ::testing::TestParamInfo<PriceCase>& info) { return std::string(info.param.name); });

TEST_F(XjPurchase, MissingDetailsAreReportedAfterTheOnesFound)
{
    Start({"", Products({{"A", "$1"}}), ""});
    m_manager->CreateItem("1", {{kPurchaseId, "A"}});
    m_manager->CreateItem("2", {{kPurchaseId, "B"}});
    // Called on the back-end itself, since the manager's RequestInfo asks for one item at a time.
    // Both ids travel in one request; "B" is not among the products and ends as error 3 for item
    // "2".
    m_backEnd->RequestProductDetails({"A", "B"}, "inapp");
    EXPECT_EQ(m_callback.Texts(), (std::vector<std::string>{"info 1", "fail 2 3"}));
    EXPECT_EQ(m_wrapper.RequestsOf("GetProductDetails"),
              std::vector<std::string>{
                  "SproutClientSDKInAppBilling\tGetProductDetails\t{\"products\":[\"A\",\"B\"],\"type\":\"inapp\"}"});
}

// The failed call is reported for no item in particular, never for an item that merely
// lacks a purchase id.
TEST_F(XjPurchase, AFailedDetailsCallFailsEveryIdToo)
{
    Start({"", Products({{"A", "$1"}}), "{\"GetProductDetails\": {\"malformed\": true}}"});
    // Item "0" comes first by name and has no purchase id. A lookup that took a missing id for an
    // empty one would blame it for the failed call.
    m_manager->CreateItem("0", {{kPrice, "no purchase id"}});
    m_manager->CreateItem("1", {{kPurchaseId, "A"}});
    m_manager->RequestInfo("1");
    // Two reports in a fixed order: error 1 for a nameless item, hence the two spaces, then error
    // 3 for the id that was asked for.
    EXPECT_EQ(m_callback.Texts(), (std::vector<std::string>{"fail  1", "fail 1 3"}));
}

TEST_F(XjPurchase, NoDetailsAtAllFailEveryId)
{
    Start({"", Products({}), ""});
    m_manager->CreateItem("1", {{kPurchaseId, "A"}});
    m_manager->CreateItem("2", {{kPurchaseId, "B"}});
    // The ids are given in the opposite order to the item names. The failures follow the request,
    // so item "2" is reported before item "1".
    m_backEnd->RequestProductDetails({"B", "A"}, "inapp");
    EXPECT_EQ(m_callback.Texts(), (std::vector<std::string>{"fail 2 3", "fail 1 3"}));
    m_callback.Clear();
    m_backEnd->RequestProductDetails({}, "inapp");
    EXPECT_TRUE(m_callback.Texts().empty());
    EXPECT_EQ(m_wrapper.RequestsOf("GetProductDetails").size(), 1u) << "an empty list asks nothing";
}

// Builds a record as the poll thread would hand it over. Order id and token share one text, so
// records made with different tokens can be told apart.
PurchaseData Record(const std::string& productId, int state, const std::string& token)
{
    PurchaseData record;
    record.orderId = "o-" + token;
    record.productId = productId;
    record.purchaseState = state;
    record.purchaseToken = token;
    return record;
}

TEST_F(XjPurchase, PurchaseDataStates)
{
    Start({});
    const auto item = m_manager->CreateItem("1", {{kPurchaseId, "coins"}});
    m_manager->CreateItem("2", {{kPurchaseId, "gems"}});

    // The listener is called directly, in place of the poll thread. Two records are queued and one
    // delivery handles both: state 1 fails with error 5, state 3 reports nothing, and neither
    // changes the item.
    m_backEnd->OnPurchaseData(Record("coins", 1, "t1"));
    m_backEnd->OnPurchaseData(Record("coins", 3, "t3"));
    m_manager->DeliverPurchaseData();
    EXPECT_EQ(m_callback.Texts(), std::vector<std::string>{"fail 1 5"});
    EXPECT_EQ(item->GetProperties(), (CPurchaseItem::Properties{{kPurchaseId, "coins"}}));

    // States 0 and 2 both count as bought. Each round has its own token, so the second shows that
    // newer billing data replaces the older.
    for (int state : {0, 2}) {
        m_callback.Clear();
        const std::string token = "tok" + std::to_string(state);
        m_backEnd->OnPurchaseData(Record("coins", state, token));
        m_manager->DeliverPurchaseData();
        EXPECT_EQ(m_callback.Texts(), std::vector<std::string>{"success 1"}) << state;
        EXPECT_EQ(item->GetProperties(), (CPurchaseItem::Properties{{kPurchaseId, "coins"},
                                                                     {kBillingData, token},
                                                                     {kPurchased, "true"},
                                                                     {"purchaseSignature", "sig"},
                                                                     {"purchaseData", "placehold"}}));
    }

    m_callback.Clear();
    // A purchase of an unknown product is still reported as a success, but with a nameless item,
    // so the text ends in a blank. The checks below make sure that neither known item was handed
    // out in its place.
    m_backEnd->OnPurchaseData(Record("unknown", 0, "t9"));
    m_manager->DeliverPurchaseData();
    const auto events = m_callback.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "success ");
    EXPECT_NE(events[0].item, m_manager->GetItem("1"));
    EXPECT_NE(events[0].item, m_manager->GetItem("2"));
}

// Records arrive on the poll thread; only the game thread's delivery acts on them.
TEST_F(XjPurchase, PurchaseDataWaitsForTheMainThread)
{
    ASSERT_TRUE(m_wrapper.Start({"", Products({{"coins", "$1"}, {"gems", "$2"}}), ""}));
    // Two purchases pending before the client starts, reported by every poll.
    {
        orvane::SproutClientSDK seller(m_wrapper.ClientOptions(1000, kHour));
        // Gems are sold before coins, which fixes both the tokens (token-1, token-2) and the order
        // in which each poll lists them. The seller ends with this block, before the polling
        // client is made.
        ASSERT_EQ(seller.GetInAppBilling().SellProduct("gems", "inapp", ""), 0);
        ASSERT_EQ(seller.GetInAppBilling().SellProduct("coins", "inapp", ""), 0);
    }
    m_client = std::make_unique<orvane::SproutClientSDK>(m_wrapper.ClientOptions(1000, 5));
    m_manager = std::make_unique<CPurchaseManager>(m_client.get());
    const auto coins = m_manager->CreateItem("1", {{kPurchaseId, "coins"}});
    const auto gems = m_manager->CreateItem("2", {{kPurchaseId, "gems"}});
    ASSERT_TRUE(m_manager->Init(&m_callback, "xj_pc", ""));

    const size_t updates = m_wrapper.RequestsOf("Update").size();
    // Three more Update requests mean that at least two polls have been answered and queued in
    // full. With two records in each, the delivery has four events or more.
    ASSERT_TRUE(WaitUntil([&] { return m_wrapper.RequestsOf("Update").size() >= updates + 3; }));
    // The records have been received by now, yet neither the callback nor the items show it until
    // the game thread asks for the delivery.
    EXPECT_TRUE(m_callback.Texts().empty());
    EXPECT_FALSE(coins->HasProperty(kBillingData));

    m_manager->DeliverPurchaseData();
    const auto events = m_callback.Events();
    ASSERT_GE(events.size(), 4u) << "each poll reports both";
    for (size_t i = 0; i < events.size(); ++i) {
        // Gems, sold first, belong to item "2", so even places hold "success 2" and odd ones
        // "success 1".
        EXPECT_EQ(events[i].text, i % 2 == 0 ? "success 2" : "success 1") << "in arrival order";
        EXPECT_EQ(events[i].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(gems->GetProperty(kBillingData), "token-1");
    EXPECT_EQ(coins->GetProperty(kBillingData), "token-2");

    // From here on the back-end has no callback, while the client goes on polling and the
    // purchases are still pending. Clearing the recorder lets anything that still came through be
    // seen.
    m_manager->ResetCallback();
    m_callback.Clear();
    const size_t later = m_wrapper.RequestsOf("Update").size();
    ASSERT_TRUE(WaitUntil([&] { return m_wrapper.RequestsOf("Update").size() >= later + 2; }));
    m_manager->DeliverPurchaseData();
    EXPECT_TRUE(m_callback.Texts().empty()) << "no callback after the reset";
    // A sale made after the reset has nobody to report to either.
    m_manager->Buy("1");
    EXPECT_TRUE(m_callback.Texts().empty());
}

// The whole road with the real client and the stand-in.
TEST_F(XjPurchase, EndToEnd)
{
    Start({"", Products({{"coins", "$0.99"}}), ""}, 5);
    const auto coins = m_manager->CreateItem("1", {{kPurchaseId, "coins"}});

    EXPECT_TRUE(m_manager->RequestInfo("1"));
    EXPECT_EQ(m_callback.Texts(), std::vector<std::string>{"info 1"});
    EXPECT_EQ(coins->GetProperty(kPrice), "$0.99");
    EXPECT_EQ(coins->GetProperty(kCurrency), "$");

    m_callback.Clear();
    EXPECT_TRUE(m_manager->Buy("1"));
    EXPECT_TRUE(m_callback.Texts().empty()) << "a sale answered 0 completes with its purchase data";
    // The delivery is part of the condition, because waiting alone would never fill the callback.
    // Each try hands over whatever the poll thread has queued so far.
    ASSERT_TRUE(WaitUntil([&] {
        m_manager->DeliverPurchaseData();
        return !m_callback.Texts().empty();
    }));
    // Only the first event is checked: until the purchase is consumed, later polls report it
    // again, so there may be several.
    EXPECT_EQ(m_callback.Texts().front(), "success 1");
    EXPECT_EQ(m_callback.Events().front().thread, std::this_thread::get_id());
    EXPECT_EQ(coins->GetProperty(kBillingData), "token-1");
    EXPECT_EQ(coins->GetProperty(kPurchased), "true");

    // Needs the billing data that the delivery has just stored in the item; without a token no
    // request would go out.
    EXPECT_TRUE(m_manager->Consume("1"));
    EXPECT_EQ(m_wrapper.RequestsOf("ConsumePurchase").size(), 1u);
    // What was queued before the consumption goes first; later polls report nothing.
    size_t updates = m_wrapper.RequestsOf("Update").size();
    // Two more requests make sure that an answer given before the consumption has reached the
    // queue. The delivery and Clear below then take it out of the way.
    ASSERT_TRUE(WaitUntil([&] { return m_wrapper.RequestsOf("Update").size() >= updates + 2; }));
    m_manager->DeliverPurchaseData();
    m_callback.Clear();
    updates = m_wrapper.RequestsOf("Update").size();
    // Polls that started after the consumption get time to finish, so an empty recorder now means
    // that the purchase is really gone from the answers.
    ASSERT_TRUE(WaitUntil([&] { return m_wrapper.RequestsOf("Update").size() >= updates + 3; }));
    m_manager->DeliverPurchaseData();
    EXPECT_TRUE(m_callback.Texts().empty());
}

} // namespace
} // namespace purchase::test
