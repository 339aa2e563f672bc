// The purchase plug-in on the real store back-end and SDK client against the SDK wrapper
// stand-in, which reports every purchase on each poll until it is consumed; the real
// profile's purchase section and the recording command server carry the validations.
#include "integration/tests/PurchasePluginFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace integration::test {
namespace {

using Ints = std::vector<int>;

constexpr int kHour = 3600 * 1000;

class PurchasePluginStoreTest : public PurchasePluginFixture {
protected:
    // The stand-in with that script, the plug-in on it, the profile loaded.
    void Start(const std::string& script = "", int pollPeriodMs = 5)
    {
        ASSERT_NO_FATAL_FAILURE(StartWrapper(script));
        MakePlugin(pollPeriodMs);
        LoadProfile();
    }
    // A purchase of the product made by another client before the plug-in starts.
    void SellBeforeStart(const char* productId)
    {
        ASSERT_NO_FATAL_FAILURE(StartWrapper());
        orvane::SproutClientSDK seller(m_wrapper.ClientOptions(1000, kHour));
        ASSERT_EQ(seller.GetInAppBilling().SellProduct(productId, "inapp", ""), 0);
    }
    // Plug-in updates over count more polls.
    void UpdateOverPolls(size_t count)
    {
        ASSERT_TRUE(WaitForPolls(count));
        plugin->Update();
    }
    bool HasStatus(int status) const
    {
        const Ints statuses = Statuses();
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }
};

struct SaleCase {
    const char* name;
    int result;
    Ints statuses;
    size_t validations;
};

class PurchasePluginSaleTest : public PurchasePluginStoreTest, public ::testing::WithParamInterface<SaleCase> {};

// A refused sale fails the transaction; an owned product goes on as bought.
TEST_P(PurchasePluginSaleTest, TheStoresAnswerDecides)
{
    ASSERT_NO_FATAL_FAILURE(Start("{\"SellProduct\": {\"result\": " + std::to_string(GetParam().result) + "}}", kHour));
    MarkBought("101");
    ASSERT_EQ(plugin->Buy(101), 1);
    EXPECT_EQ(WrapperCount("SellProduct"), 1u);
    EXPECT_EQ(Statuses(), GetParam().statuses);
    EXPECT_EQ(Validations().size(), GetParam().validations);
}

INSTANTIATE_TEST_SUITE_P(Results, PurchasePluginSaleTest,
                         ::testing::Values(SaleCase{"Refused", 1, {3, 2}, 0}, SaleCase{"Owned", 7, {3, 4}, 1}),
                         [](const ::testing::TestParamInfo<SaleCase>& info) { return info.param.name; });

TEST_F(PurchasePluginStoreTest, OneValidationHoweverManyPollsReportThePurchase)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(plugin->Buy(101), 1);
    ASSERT_TRUE(UpdatesUntil([&] { return HasStatus(4); }));
    for (int round = 0; round < 3; ++round)
        UpdateOverPolls(3);
    EXPECT_EQ(Validations().size(), 1u);
    EXPECT_EQ(Statuses(), (Ints{3, 4}));
    EXPECT_EQ(WrapperCount("ConsumePurchase"), 0u) << "not before the server's answer";
}

// The first consume is refused: the purchase stays paid for, the next report consumes it
// again, and the pack is credited once.
TEST_F(PurchasePluginStoreTest, ARefusedConsumeIsRetriedAndCreditedOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"({"ConsumePurchase": {"result": 1, "count": 1}})"));
    const int32_t before = Block().diamonds;
    ASSERT_EQ(plugin->Buy(101), 1);
    ASSERT_TRUE(UpdatesUntil([&] { return HasStatus(4); }));
    AnswerValidation(R"({"success": 1})");
    EXPECT_EQ(WrapperCount("ConsumePurchase"), 1u);
    ASSERT_TRUE(UpdatesUntil([&] { return WrapperCount("ConsumePurchase") >= 2; }));
    // Consumed: later polls report nothing more.
    UpdateOverPolls(3);
    const size_t consumes = WrapperCount("ConsumePurchase");
    UpdateOverPolls(3);
    EXPECT_EQ(WrapperCount("ConsumePurchase"), consumes);
    EXPECT_EQ(Statuses(), (Ints{3, 4, 1}));
    EXPECT_EQ(Validations().size(), 1u);
    EXPECT_EQ(log->Named("client_purchase_success").size(), 1u);
    EXPECT_TRUE(log->Named("client_purchase_error").empty());
    EXPECT_EQ(Block().diamonds, before + Credit(100));
}

// Paid before this run: validated like a purchase of its own, consumed after the answer.
TEST_F(PurchasePluginStoreTest, APurchasePendingBeforeTheStartIsValidatedThenConsumed)
{
    ASSERT_NO_FATAL_FAILURE(SellBeforeStart("coins"));
    MakePlugin();
    LoadProfile();
    ASSERT_TRUE(UpdatesUntil([&] { return !Validations().empty(); }));
    UpdateOverPolls(3);
    EXPECT_EQ(plugin->GetTransactionIds().ToString(), "[1]");
    EXPECT_EQ(Statuses(), (Ints{3, 4}));
    EXPECT_EQ(Validations().size(), 1u);
    EXPECT_EQ(ValidationData()["dict_id"].AsString(), "101");
    EXPECT_EQ(WrapperCount("ConsumePurchase"), 0u);

    AnswerValidation(R"({"success": 1})");
    EXPECT_EQ(WrapperCount("ConsumePurchase"), 1u);
    EXPECT_EQ(Statuses(), (Ints{3, 4, 1}));
}

// A product that no item carries: nothing opens and nothing is consumed.
TEST_F(PurchasePluginStoreTest, APendingPurchaseOfNoItemIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(SellBeforeStart("other"));
    MakePlugin();
    ASSERT_TRUE(UpdatesUntil([&] { return engineLog.Count("no item carries the purchase") > 0; }));
    UpdateOverPolls(2);
    EXPECT_EQ(plugin->GetTransactionIds().ToString(), "[]");
    EXPECT_EQ(PurchaseEventCount(), 0u);
    EXPECT_EQ(WrapperCount("ConsumePurchase"), 0u);
}

// Purchase data waits for the plug-in's update: events and commands leave the main
// thread only, and once the plug-in is gone nothing reaches it.
TEST_F(PurchasePluginStoreTest, PurchaseDataActsOnTheMainThreadInUpdateOnly)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(plugin->Buy(101), 1);
    ASSERT_TRUE(WaitForPolls(3));
    EXPECT_EQ(Statuses(), Ints{3});
    EXPECT_TRUE(Validations().empty());
    plugin->Update();
    EXPECT_EQ(Statuses(), (Ints{3, 4}));
    ASSERT_EQ(Validations().size(), 1u);
    ASSERT_FALSE(m_server.threads.empty());
    for (const std::thread::id& thread : m_server.threads)
        EXPECT_EQ(thread, m_mainThread);

    const size_t seen = PurchaseEventCount();
    DestroyPlugin();
    ASSERT_TRUE(WaitForPolls(3));
    m_manager->DeliverPurchaseData();
    AnswerValidation(R"({"success": 1})");
    EXPECT_EQ(PurchaseEventCount(), seen);
    EXPECT_EQ(WrapperCount("ConsumePurchase"), 0u);
}

} // namespace
} // namespace integration::test
