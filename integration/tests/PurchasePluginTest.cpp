// The purchase plug-in with the real purchase library on a recording store back-end, the
// real profile's purchase section and the recording command server.
#include "integration/tests/PurchasePluginFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace integration::test {
namespace {

using game::Value;
using Strings = std::vector<std::string>;
using Ints = std::vector<int>;

// The numbers behind these names appear as they are in the JSON texts below: 2 for failed, 1 for
// paid, 3 for in progress and 4 for validating.
constexpr int kFail = CPurchasePlugin::PURCHASE_STATUS_FAIL;
constexpr int kPaid = CPurchasePlugin::PURCHASE_STATUS_SUCCESSFUL;
constexpr int kInProgress = CPurchasePlugin::PURCHASE_STATUS_IN_PROGRESS;
constexpr int kValidating = CPurchasePlugin::PURCHASE_STATUS_VALIDATING;

// Base of the tests that need items 101 (coins) and 102 (gems). A test plays the store itself: it
// calls Buy, sets the item's properties and reports the result through Callback(), then answers
// the recorded validation command as the server would. What the plug-in did is read from
// store.calls, the recorded events and the recorded commands.
class PurchasePluginTest : public PurchasePluginFixture {
protected:
    void SetUp() override
    {
        // The base makes the test's folder the current one; the billing file is written after
        // that, and before a test makes the plug-in, which reads it at that moment.
        PurchasePluginFixture::SetUp();
        WriteBilling(BillingXml(kTestStore));
    }
    // The profile loaded (user 8) and its packs read, the plug-in made before.
    void Start()
    {
        MakePlugin();
        LoadProfile();
        // Calls made while the plug-in and the profile were starting are forgotten, so a test can
        // compare the whole list with what it caused itself.
        store.calls.clear();
    }
    // Bought at the store with its signature and purchase data: the plug-in validates it.
    int32_t BuyAndReport(const char* name, const std::string& purchaseData = "placehold")
    {
        // Items are named by their number as text, so "101" gives Buy(101).
        const int32_t transaction = plugin->Buy(std::atoi(name));
        // The properties must be set before the report: a success without signature and purchase
        // data leaves the transaction in progress.
        MarkBought(name, purchaseData);
        Callback().OnSuccessfull(Item(name));
        return transaction;
    }
    // For a known transaction only; an unknown number gives a null value with no status in it.
    int32_t Status(int32_t transaction) const { return plugin->GetTransactionInfo(transaction)["status"].AsInt(); }
};

// ---- the billing description ----

struct BillingCase {
    // Becomes part of the test's name, for which GoogleTest takes letters and digits and wants no
    // duplicates. The same holds for the name in the other case tables.
    const char* name;
    const char* xml; // null: no file
    // When false, app->social is cleared and there is no network name to choose an element by.
    bool social;
    Strings created; // "<name> <properties>" in the order made
};

// Built on the plain fixture rather than on PurchasePluginTest, whose SetUp writes a billing file
// and would spoil the case without one.
class PurchasePluginBillingTest : public PurchasePluginFixture, public ::testing::WithParamInterface<BillingCase> {};

TEST_P(PurchasePluginBillingTest, MakesTheItemsOfTheNetworkAndStore)
{
    if (GetParam().xml)
        WriteBilling(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + GetParam().xml);
    // This has to happen before MakePlugin, because the items are made during the plug-in's
    // construction.
    if (!GetParam().social)
        app->social = nullptr;
    MakePlugin();
    // The exact list is compared, so a skipped entry, an extra item or a changed order each fail.
    EXPECT_EQ(store.created, GetParam().created);
    if (store.created.empty()) {
        EXPECT_EQ(plugin->Buy(1), 0);
        EXPECT_EQ(plugin->Buy(101), 0);
        // Even for an unknown number the store is asked about ownership, with an item that has no
        // purchaseId; hence the empty text after "owned". Two calls to Buy give two such lines and
        // no "buy".
        EXPECT_EQ(store.calls, (Strings{"owned ", "owned "})) << "nothing is sold";
        EXPECT_EQ(PurchaseEventCount(), 0u);
    }
}

// In the first case item 1 has only another store's child and item 3 has none, so just item 2 is
// made; its isCurrency is empty as the attribute is missing. The order case uses 30, 4, 100 to
// tell document order from sorting, and shows that the entry's element name does not matter and
// that a child without attributes is enough. In the malformed case a quote is left open, and the
// whole file yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, PurchasePluginBillingTest,
    ::testing::Values(
        BillingCase{"AnEntryWithoutTheStoresChildIsSkipped",
                    "<billing><xj><item id=\"1\"><other_pc purchaseId=\"a\"/></item>"
                    "<item id=\"2\"><test_pc purchaseId=\"b\"/></item><item id=\"3\"/></xj></billing>",
                    true, {"2 isCurrency= purchaseId=b"}},
        BillingCase{"TheChildOverwritesIsCurrency",
                    "<billing><xj><item id=\"1\" isCurrency=\"true\"><test_pc isCurrency=\"false\" purchaseId=\"a\" "
                    "xjPurchaseType=\"true\"/></item></xj></billing>",
                    true, {"1 isCurrency=false purchaseId=a xjPurchaseType=true"}},
        BillingCase{"InDocumentOrderUnderTheirId",
                    "<billing><xj><item id=\"30\" isCurrency=\"true\"><test_pc purchaseId=\"c\"/></item>"
                    "<pack id=\"4\"><test_pc purchaseId=\"d\"/></pack><item id=\"100\"><test_pc/></item></xj></billing>",
                    true, {"30 isCurrency=true purchaseId=c", "4 isCurrency= purchaseId=d", "100 isCurrency="}},
        BillingCase{"OnlyTheSocialNetworksElement",
                    "<billing><vk><item id=\"9\"><test_pc purchaseId=\"v\"/></item></vk>"
                    "<xj><item id=\"1\"><test_pc purchaseId=\"x\"/></item></xj></billing>",
                    true, {"1 isCurrency= purchaseId=x"}},
        BillingCase{"NoFileNoItems", nullptr, true, {}},
        BillingCase{"AMalformedFileNoItems", "<billing><xj><item id=\"1\"><test_pc purchaseId=\"a/></item></xj></billing>",
                    true, {}},
        BillingCase{"NoSocialPluginNoItems", "<billing><xj><item id=\"1\"><test_pc/></item></xj></billing>", false,
                    {}}),
    [](const ::testing::TestParamInfo<BillingCase>& info) { return info.param.name; });

// ---- the platform ----

struct PlatformCase {
    const char* name;
    // A missing group and an empty name are separate cases, though both are expected to read as an
    // empty billing name.
    const char* billing; // null: no "billing" group
    const char* platform;
};

class PurchasePluginPlatformTest : public PurchasePluginFixture, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PurchasePluginPlatformTest, FollowsTheBillingName)
{
    const std::string billing = GetParam().billing ? GetParam().billing : "";
    // Replaces the file that SetUp wrote and drops the settings already read, so the plug-in sees
    // this case's name.
    WriteSettings(GetParam().billing ? &billing : nullptr);
    // MakePlugin registers the recording store under m_billingName, so it must agree with the name
    // in the settings.
    m_billingName = billing;
    MakePlugin();
    EXPECT_EQ(plugin->GetBillingName(), billing);
    EXPECT_EQ(plugin->GetPlatform(), GetParam().platform);
    EXPECT_TRUE(plugin->IsAvailable());
    // The newline is part of the searched text, so the name must end there; for the empty name
    // this proves that nothing follows "Billing: ".
    EXPECT_EQ(engineLog.Count("[PURCHASE_PLUGIN][1]: Billing: " + billing + "\n"), 1u);
}

// Two names map to a platform, "xj_pc" to "xj" and "pqm_pc" to "pqm". The other cases give
// "unknown", yet the plug-in still counts as available.
INSTANTIATE_TEST_SUITE_P(Names, PurchasePluginPlatformTest,
                         ::testing::Values(PlatformCase{"Xj", "xj_pc", "xj"}, PlatformCase{"Pqm", "pqm_pc", "pqm"},
                                           PlatformCase{"Other", "steam_pc", "unknown"},
                                           PlatformCase{"Empty", "", "unknown"},
                                           PlatformCase{"NoBillingGroup", nullptr, "unknown"}),
                         [](const ::testing::TestParamInfo<PlatformCase>& info) { return info.param.name; });

// ---- buying ----

TEST_F(PurchasePluginTest, TransactionsAreNumberedFromOneAndUnknownItemsGetNone)
{
    Start();
    // A refused item uses up no number: the next purchase still gets 1.
    EXPECT_EQ(plugin->Buy(999), 0);
    EXPECT_EQ(PurchaseEventCount(), 0u);
    EXPECT_EQ(store.calls, Strings{"owned "}) << "nothing is sold";
    EXPECT_EQ(plugin->Buy(101), 1);
    EXPECT_EQ(plugin->Buy(102), 2);
    // Buying 101 again while transaction 1 is still open is allowed and opens a third transaction.
    EXPECT_EQ(plugin->Buy(101), 3);
    EXPECT_EQ(store.calls, (Strings{"owned ", "owned coins", "buy coins", "owned gems", "buy gems", "owned coins", "buy coins"}));
    EXPECT_EQ(plugin->GetTransactionIds().ToString(), "[1,2,3]");
    // The item keeps one transaction number, the latest: 1 was overwritten by 3.
    EXPECT_EQ(Item("101")->GetProperty("internal_transaction_id"), "3");
}

TEST_F(PurchasePluginTest, TheInProgressStatusIsSentBeforeTheStoreIsAsked)
{
    Start();
    std::vector<std::string> seen;
    // The hook runs inside Buy, at the moment the store is called, so it sees just the events sent
    // up to then. Checking after Buy returned could not tell the order.
    store.onCall = [&](const std::string& call) {
        if (call == "buy coins") {
            const std::vector<Value> statuses = events->Of("purchase_status_updated");
            seen.push_back(std::to_string(statuses.size()) + " " + statuses.back().ToString());
        }
    };
    ASSERT_EQ(plugin->Buy(101), 1);
    // The leading 1 is the number of status events sent by then. The old status of a new
    // transaction is 0.
    EXPECT_EQ(seen, Strings{R"(1 {"id":"purchase_status_updated","old_status":0,"purchase_id":101,"status":3,)"
                            R"("transaction_id":1})"});
    EXPECT_EQ(engineLog.Count("[PURCHASE_PLUGIN][1]: PurchaseDebugLog. Before item->Buy. Purchase: 101 Transaction: 1 "
                              "Is Owned FALSE\n"),
              1u);
}

// An owned item goes on as bought at once: it is validated, and the store sells nothing.
TEST_F(PurchasePluginTest, AnOwnedItemIsValidatedBeforeBuyReturns)
{
    Start();
    store.owned = true;
    // The signature and data are set beforehand because the owned item is handled as bought inside
    // Buy itself.
    MarkBought("101");
    ASSERT_EQ(plugin->Buy(101), 1);
    EXPECT_EQ(Statuses(), (Ints{kInProgress, kValidating}));
    EXPECT_EQ(store.calls, Strings{"owned coins"});
    EXPECT_EQ(Validations().size(), 1u);
    EXPECT_FALSE(plugin->IsIdle());
}

TEST_F(PurchasePluginTest, AStoreFailureFailsTheTransactionOrIsAnError)
{
    Start();
    ASSERT_EQ(plugin->Buy(101), 1);
    // Item 101 carries transaction 1, so the failure becomes that transaction's status and no
    // general error is sent.
    Callback().OnFail(Item("101"), purchase::PurchaseError::Cancelled);
    EXPECT_EQ(Statuses(), (Ints{kInProgress, kFail}));
    EXPECT_TRUE(events->Of("purchase_error").empty());
    // An item of no transaction: the game hears of an error.
    Callback().OnFail(Item("102"), purchase::PurchaseError::StoreError);
    // An item without a name or properties must be coped with as well; it counts as the second
    // error.
    Callback().OnFail(std::make_shared<purchase::CPurchaseItem>(), purchase::PurchaseError::NoSuchProduct);
    EXPECT_EQ(events->Of("purchase_error").size(), 2u);
    EXPECT_EQ(events->Of("purchase_error").front().ToString(), R"({"id":"purchase_error"})");
    EXPECT_EQ(Statuses().size(), 2u);
}

// A bought item without the store's signature and purchase data waits as it is.
TEST_F(PurchasePluginTest, APurchaseWithoutSignatureOrDataStaysInProgress)
{
    Start();
    ASSERT_EQ(plugin->Buy(101), 1);
    // Only one of the two properties is set. Both callbacks that report a bought item must then
    // leave the transaction alone, and no validation may go out.
    Item("101")->SetProperty("purchaseSignature", "sig");
    Callback().OnSuccessfull(Item("101"));
    Callback().OnAlreadyPurchased(Item("101"));
    EXPECT_EQ(Statuses(), Ints{kInProgress});
    EXPECT_TRUE(Validations().empty());
    EXPECT_EQ(engineLog.Count("OnAlreadyPurchased! ItemId: 101\n"), 1u);
}

TEST_F(PurchasePluginTest, ConsumeTransactionConsumesTheItemOfAKnownTransaction)
{
    Start();
    ASSERT_EQ(plugin->Buy(102), 1);
    // The argument is a transaction number, not an item number. Only transaction 1 exists, so 2
    // and 0 lie just outside the range on either side.
    plugin->ConsumeTransaction(2);
    plugin->ConsumeTransaction(0);
    EXPECT_EQ(store.CountOf("consume gems"), 0u);
    // The transaction is still in progress here; the call does not require a validated one.
    plugin->ConsumeTransaction(1);
    EXPECT_EQ(store.CountOf("consume gems"), 1u);
}

// ---- validation ----

// Restores the C locale of the process.
class CScopedLocale {
public:
    // A null locale only asks for the current name. The text is copied because a later setlocale
    // call may overwrite the returned buffer.
    CScopedLocale() : m_saved(std::setlocale(LC_ALL, nullptr)) {}
    ~CScopedLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    // A copy would restore the locale a second time, at the end of its own life.
    CScopedLocale(const CScopedLocale&) = delete;
    CScopedLocale& operator=(const CScopedLocale&) = delete;

private:
    std::string m_saved;
};

// The price reads the same under a locale whose decimal separator is a comma.
TEST_F(PurchasePluginTest, TheValidationCarriesTheItemsDataWhateverTheLocale)
{
    Start();
    // Made before the locale is changed, so that the old one comes back even when an assertion
    // leaves the test early.
    CScopedLocale locale;
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/install-deps generates de_DE.UTF-8";
    // Proves that the switch took effect: under the C locale strtod would stop at the comma and
    // give 0, and the test would show nothing.
    ASSERT_EQ(std::strtod("0,5", nullptr), 0.5) << "the locale reads a comma";
    ASSERT_EQ(BuyAndReport("101"), 1);
    EXPECT_EQ(Statuses(), (Ints{kInProgress, kValidating}));
    ASSERT_EQ(Validations().size(), 1u);
    // A copy, since the price is taken out below. It is compared as a float, and the remaining
    // members can then be compared as one exact text.
    Value data = ValidationData();
    EXPECT_EQ(data["price"].GetType(), Value::ValueTypeFloat);
    EXPECT_EQ(data["price"].AsFloat(), 0.99f);
    data.RemoveKey("price");
    // Here "sq" is 1 for the first transaction, user_id is the loaded profile's 8, and the
    // signature appears twice, as "key" and within "purchase".
    EXPECT_EQ(data.ToString(), R"({"action":0,"actionType":-2,"currency":"USD","dict_id":"101","key":"sig",)"
                               R"("product_id":"coins","purchase":{"response":"placehold","signature":"sig"},)"
                               R"("sq":1,"user_id":8})");
    EXPECT_EQ(engineLog.Count("[PURCHASE_PLUGIN][1]: CPurchasePlugin::SendValidationRequest Send request. UserId: 8\n"),
              1u);
}

struct PriceCase {
    const char* name;
    const char* priceValue; // null: none
    // "absent" is kept apart from zero: a missing price leaves the member out, while an unreadable
    // one is sent as 0.
    const char* priceMember; // the member's JSON, or "absent"
};

class PurchasePluginPriceTest : public PurchasePluginTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(PurchasePluginPriceTest, IsADecimalNumberOrZero)
{
    Start();
    purchase::CPurchaseItem::Properties properties = Item("101")->GetProperties();
    properties.erase("currencyCode");
    properties.erase("priceValue");
    if (GetParam().priceValue)
        properties["priceValue"] = GetParam().priceValue;
    // The item is made again under its name so that the two properties are really missing, not
    // merely empty. This must precede BuyAndReport, which looks the item up by name.
    m_manager->CreateItem("101", properties);
    ASSERT_EQ(BuyAndReport("101"), 1);
    ASSERT_EQ(Validations().size(), 1u);
    const Value& data = ValidationData();
    EXPECT_EQ(data.HasKey("price") ? data["price"].ToString() : "absent", GetParam().priceMember);
    EXPECT_EQ(data["currency"].ToString(), R"("")");
}

// The text must be a plain number with a decimal point. "0,99" gives zero rather than a price, and
// "inf" gives zero although strtod would read it, as JSON has no way to write infinity.
INSTANTIATE_TEST_SUITE_P(Texts, PurchasePluginPriceTest,
                         ::testing::Values(PriceCase{"Whole", "2", "2.000000"}, PriceCase{"NotANumber", "abc", "0.000000"},
                                           PriceCase{"Comma", "0,99", "0.000000"},
                                           PriceCase{"Infinite", "inf", "0.000000"},
                                           PriceCase{"Absent", nullptr, "absent"}),
                         [](const ::testing::TestParamInfo<PriceCase>& info) { return info.param.name; });

struct AnswerCase {
    const char* name;
    const char* answer;
    int status;
};

class PurchasePluginAnswerTest : public PurchasePluginTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PurchasePluginAnswerTest, DecidesTheStatus)
{
    Start();
    ASSERT_EQ(BuyAndReport("101"), 1);
    AnswerValidation(GetParam().answer);
    // The first two statuses are the same for every answer; only the third depends on it.
    EXPECT_EQ(Statuses(), (Ints{kInProgress, kValidating, GetParam().status}));
    // Consuming tells the store that the purchase is settled, so a refused validation must not do
    // it.
    EXPECT_EQ(store.CountOf("consume coins"), GetParam().status == kPaid ? 1u : 0u);
    EXPECT_TRUE(plugin->IsIdle());
    // The purchase section credits a validated pack only.
    EXPECT_EQ(log->Named("client_purchase_success").size(), GetParam().status == kPaid ? 1u : 0u);
    // The section reports each answer exactly once, either as a success or as an error.
    EXPECT_EQ(log->Named("client_purchase_error").size(), GetParam().status == kPaid ? 0u : 1u);
}

// Success must be a number other than zero: 7 counts like 1. The boolean true and the text "1"
// have the wrong type and fail the purchase, as does an answer without the member.
INSTANTIATE_TEST_SUITE_P(Answers, PurchasePluginAnswerTest,
                         ::testing::Values(AnswerCase{"One", R"({"success": 1})", kPaid},
                                           AnswerCase{"Seven", R"({"success": 7})", kPaid},
                                           AnswerCase{"Zero", R"({"success": 0})", kFail},
                                           AnswerCase{"Missing", R"({"error": false})", kFail},
                                           AnswerCase{"True", R"({"success": true})", kFail},
                                           AnswerCase{"Text", R"({"success": "1"})", kFail}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(PurchasePluginTest, AValidatedPackIsCreditedWithItsDiamonds)
{
    Start();
    // Read after the profile is loaded, so the difference comes from this purchase alone. Credit
    // adds the profile's purchase bonus to the pack's 100.
    const int32_t before = Block().diamonds;
    ASSERT_EQ(BuyAndReport("101"), 1);
    AnswerValidation(R"({"success": 1})");
    EXPECT_EQ(Block().diamonds, before + Credit(100));
}

TEST_F(PurchasePluginTest, AnAnswerForAnUnknownTransactionChangesNothing)
{
    Start();
    ASSERT_EQ(BuyAndReport("101"), 1);
    const size_t seen = PurchaseEventCount();
    // The callback is called directly with transactions 7 and 0, which do not exist. Neither a
    // success nor a refusal may fall on transaction 1, which is still waiting.
    plugin->ValidationCallback(Value(), Value::FromJson(R"({"success": 1})"), 7);
    plugin->ValidationCallback(Value(), Value::FromJson(R"({"success": 0})"), 0);
    EXPECT_EQ(PurchaseEventCount(), seen);
    EXPECT_EQ(store.CountOf("consume coins"), 0u);
    EXPECT_EQ(Status(1), kValidating);
}

// Without the purchase section's command the transaction waits in validation.
TEST_F(PurchasePluginTest, ARefusedValidationCommandLeavesTheTransactionValidating)
{
    Start();
    // Refused only around the purchase: the profile is already loaded, and nothing but the
    // validation command is meant to fail.
    server.SetRefuseCommands(true);
    ASSERT_EQ(BuyAndReport("101"), 1);
    server.SetRefuseCommands(false);
    // The status changes to validating even though no command was recorded, and the plug-in
    // therefore stays busy.
    EXPECT_EQ(Status(1), kValidating);
    EXPECT_TRUE(Validations().empty());
    EXPECT_FALSE(plugin->IsIdle());
    EXPECT_EQ(engineLog.Count("SendValidationRequest not sent; transaction 1 waits\n"), 1u);
}

// A validated purchase stays paid for: a repeated report only consumes again, and a
// failure the store reports afterwards (a refused consume) changes nothing.
TEST_F(PurchasePluginTest, AValidatedTransactionIsNeitherValidatedNorCreditedAgain)
{
    Start();
    const int32_t before = Block().diamonds;
    ASSERT_EQ(BuyAndReport("101"), 1);
    // The store repeats its report before the server has answered; the transaction is already
    // validating, so nothing new is sent.
    Callback().OnSuccessfull(Item("101"));
    EXPECT_EQ(Validations().size(), 1u) << "one validation while validating";
    AnswerValidation(R"({"success": 1})");
    // A failure after the answer neither turns the paid status back nor becomes a general error,
    // although the item still carries the transaction.
    Callback().OnFail(Item("101"), purchase::PurchaseError::StoreError);
    Callback().OnSuccessfull(Item("101"));
    // One more frame gives a second credit the chance to show up before the balance is checked.
    Frame();
    EXPECT_EQ(Statuses(), (Ints{kInProgress, kValidating, kPaid}));
    EXPECT_EQ(Validations().size(), 1u);
    // One consume follows the server's answer and one the repeated report; the failure in between
    // adds none.
    EXPECT_EQ(store.CountOf("consume coins"), 2u);
    EXPECT_EQ(Block().diamonds, before + Credit(100));
    EXPECT_TRUE(events->Of("purchase_error").empty());
}

// A purchase this run did not start (paid before the game stopped) is validated like
// any other and consumed only once the server accepted it.
TEST_F(PurchasePluginTest, APurchaseOfNoTransactionOpensOne)
{
    Start();
    // The item is marked as bought without a call to Buy, so it belongs to no transaction when the
    // report comes.
    MarkBought("102");
    Callback().OnSuccessfull(Item("102"));
    EXPECT_EQ(plugin->GetTransactionIds().ToString(), "[1]");
    // The opened transaction passes through in progress like a bought one, so listeners see the
    // same sequence of statuses.
    EXPECT_EQ(Statuses(), (Ints{kInProgress, kValidating}));
    EXPECT_EQ(events->Of("purchase_status_updated").front()["purchase_id"].AsInt(), 102);
    ASSERT_EQ(Validations().size(), 1u);
    EXPECT_EQ(ValidationData()["dict_id"].AsString(), "102");
    // Checked before the answer on purpose: consuming now would lose the purchase if the server
    // never accepted it.
    EXPECT_EQ(store.CountOf("consume gems"), 0u);
    AnswerValidation(R"({"success": 1})");
    EXPECT_EQ(store.CountOf("consume gems"), 1u);
    EXPECT_EQ(Status(1), kPaid);
}

// Purchase data for a product no item carries comes with an item of no name: nothing to
// open, and nothing consumed.
TEST_F(PurchasePluginTest, APurchaseOfNoItemOpensNothing)
{
    Start();
    const auto stray = std::make_shared<purchase::CPurchaseItem>();
    // Signature and data are present, so it is the missing name alone that stops the purchase.
    stray->SetProperty("purchaseSignature", "sig");
    stray->SetProperty("purchaseData", "placehold");
    Callback().OnSuccessfull(stray);
    EXPECT_EQ(plugin->GetTransactionIds().ToString(), "[]");
    EXPECT_EQ(PurchaseEventCount(), 0u);
    EXPECT_TRUE(store.calls.empty());
    EXPECT_EQ(engineLog.Count("no item carries the purchase; it is left to the store\n"), 1u);
}

// ---- product details ----

TEST_F(PurchasePluginTest, DetailsAreAskedForOnceUntilTheyArrive)
{
    // No profile is loaded: asking for product details works without one.
    MakePlugin();
    plugin->RequestPurchaseInfo(101);
    plugin->RequestPurchaseInfo(101);
    plugin->RequestPurchaseInfo(999);
    // The second request for 101 is swallowed while the first is pending, and 999 has no item to
    // ask about.
    EXPECT_EQ(store.calls, Strings{"info coins"});
    // Data status 1 means that the details are awaited; it becomes 2 when they arrive.
    EXPECT_EQ(plugin->GetPurchaseInfo(101).ToString(), R"({"data_status":1,"purchase_id":101})");

    Callback().OnReceiveInfo(Item("101"));
    EXPECT_EQ(plugin->GetPurchaseInfo(101)["data_status"].AsInt(), 2);
    ASSERT_EQ(events->Of("purchase_info_updated").size(), 1u);
    EXPECT_EQ(events->Of("purchase_info_updated").front().ToString(), R"({"id":"purchase_info_updated","purchase_id":101})");
    // The arrival clears the pending mark, so the same item can be asked for again.
    plugin->RequestPurchaseInfo(101);
    EXPECT_EQ(store.calls, (Strings{"info coins", "info coins"}));
}

struct InfoCase {
    const char* name;
    purchase::CPurchaseItem::Properties properties;
    const char* info;
};

class PurchasePluginInfoTest : public PurchasePluginTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(PurchasePluginInfoTest, ReadsThePriceProperties)
{
    MakePlugin();
    // The item is made after the plug-in, which finds it all the same because it looks items up in
    // the manager when asked.
    m_manager->CreateItem("7", GetParam().properties);
    EXPECT_EQ(plugin->GetPurchaseInfo(7).ToString(), GetParam().info);
}

// The rounded price wins over the exact one, so "$1" is shown and not "$0.99"; without either,
// local_cost is left out. The cents become a number, with 0 for a text such as "ninety", and are
// left out when missing. Only the exact text "true" sets custom_price, so "True" reads as false.
INSTANTIATE_TEST_SUITE_P(
    Items, PurchasePluginInfoTest,
    ::testing::Values(
        InfoCase{"RoundedOverPrice",
                 {{"priceRounded", "$1"}, {"price", "$0.99"}, {"priceCents", "99"}, {"custom_price", "true"}},
                 R"({"custom_price":true,"data_status":2,"local_cost":"$1","purchase_id":7,"statistic_cost":99.000000})"},
        InfoCase{"PriceAlone", {{"price", "$0.99"}, {"custom_price", "True"}},
                 R"({"custom_price":false,"data_status":2,"local_cost":"$0.99","purchase_id":7})"},
        InfoCase{"NoPrice", {{"priceCents", "12.5"}},
                 R"({"custom_price":false,"data_status":2,"purchase_id":7,"statistic_cost":12.500000})"},
        InfoCase{"CentsNotANumber", {{"priceCents", "ninety"}},
                 R"({"custom_price":false,"data_status":2,"purchase_id":7,"statistic_cost":0.000000})"}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return info.param.name; });

TEST_F(PurchasePluginTest, AnUnknownItemHasOnlyItsIdAndDataStatus)
{
    MakePlugin();
    // Status 2 here only says that nothing is awaited. The price members and custom_price are left
    // out, as there is no item to read them from.
    EXPECT_EQ(plugin->GetPurchaseInfo(555).ToString(), R"({"data_status":2,"purchase_id":555})");
}

// ---- transactions ----

TEST_F(PurchasePluginTest, TransactionInfoShowsTheReceiptOnceDecided)
{
    Start();
    EXPECT_EQ(plugin->GetTransactionInfo(1).GetType(), Value::ValueTypeNull);
    ASSERT_EQ(plugin->Buy(101), 1);
    EXPECT_EQ(plugin->GetTransactionInfo(1).ToString(), R"({"id":101,"status":3,"transaction_id":1})");
    MarkBought("101", R"({"orderId": "GPA.17", "other": 1})");
    Callback().OnSuccessfull(Item("101"));
    // The signature and data are already known to the item, but key and feature_id stay hidden
    // until the server has decided.
    EXPECT_EQ(plugin->GetTransactionInfo(1).ToString(), R"({"id":101,"status":4,"transaction_id":1})");
    AnswerValidation(R"({"success": 1})");
    // feature_id is the orderId found in the purchase data, and key is the signature.
    EXPECT_EQ(plugin->GetTransactionInfo(1).ToString(),
              R"({"feature_id":"GPA.17","id":101,"key":"sig","status":1,"transaction_id":1})");

    // Refused, with purchase data that is no JSON: the key alone.
    ASSERT_EQ(BuyAndReport("102"), 2);
    // The index counts validations from zero, so 1 is the one for transaction 2.
    AnswerValidation(R"({"success": 0})", 1);
    // "placehold" does not parse as JSON, so there is no orderId and feature_id is left out, while
    // the key is shown for a refused purchase too.
    EXPECT_EQ(plugin->GetTransactionInfo(2).ToString(), R"({"id":102,"key":"sig","status":2,"transaction_id":2})");
    EXPECT_EQ(plugin->GetTransactionIds().ToString(), "[1,2]");
}

// Two transactions are followed to both possible ends, paid and failed, since either must make the
// plug-in idle again.
TEST_F(PurchasePluginTest, IdleExactlyWhileNoTransactionIsInProgressOrValidating)
{
    Start();
    EXPECT_TRUE(plugin->IsIdle());
    ASSERT_EQ(plugin->Buy(101), 1);
    EXPECT_FALSE(plugin->IsIdle());
    MarkBought("101");
    Callback().OnSuccessfull(Item("101"));
    EXPECT_FALSE(plugin->IsIdle());
    AnswerValidation(R"({"success": 1})");
    EXPECT_TRUE(plugin->IsIdle());
    ASSERT_EQ(plugin->Buy(102), 2);
    EXPECT_FALSE(plugin->IsIdle());
    Callback().OnFail(Item("102"), purchase::PurchaseError::Cancelled);
    EXPECT_TRUE(plugin->IsIdle());
}

// ---- lifetime ----

// The store back-end and the purchase section outlive the plug-in: neither reaches it
// once it is gone.
TEST_F(PurchasePluginTest, NothingReachesTheDestroyedPlugin)
{
    Start();
    ASSERT_EQ(BuyAndReport("101"), 1);
    // The manager belongs to the fixture and survives DestroyPlugin, so this pointer stays valid
    // and can be asked afterwards.
    purchase::CPurchaseBase* const backEnd = m_manager->GetBackEnd();
    DestroyPlugin();
    // The plug-in takes its callback out of the back-end as it goes; a pointer left there would
    // dangle.
    EXPECT_EQ(static_cast<CTestStore*>(backEnd)->Callback(), nullptr);
    const size_t seen = PurchaseEventCount();
    // The validation was still open when the plug-in went, so the answer reaches the purchase
    // section with its caller gone. No purchase event and no consume may follow.
    AnswerValidation(R"({"success": 1})");
    EXPECT_EQ(PurchaseEventCount(), seen);
    EXPECT_EQ(store.CountOf("consume coins"), 0u);
}

} // namespace
} // namespace integration::test
