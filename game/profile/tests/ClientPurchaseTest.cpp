/*
 * Checks the purchase section: reading life packages and diamond packs from the dictionaries,
 * pricing the packs, crediting paid ones, selling life packages and matching validation answers to
 * their completions. The usual path is to load a profile, let a frame read the packs, then call
 * the section or transmit a store event, and compare balances, notices, statistics and the logged
 * events. The store plug-in is optional, and its absence changes prices, buying and the handling
 * of paid events. It has to be in place before the frame that reads the packs, because the price
 * requests go out with that reading.
 */
#include "SectionTestHost.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/WindowsManager.h"
#include "game/profile/ClientPurchase.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;
using profile::CClientPurchase;

// The entries differ where the reading branches. "permanent" comes as 0, 1 and true. Pack 101 has
// both platform prices, 102 has empty ones and 103 has none. The mode "bests" resembles "best" but
// must not match it.
const char kPurchaseDictionaries[] = R"({
  "packages": {"lifes": [{"id": 1, "count": 5, "real": 10, "permanent": 0},
                         {"id": 2, "count": 1, "real": 20, "permanent": 1},
                         {"id": 3, "count": 2, "real": 1, "permanent": true}]},
  "reals": [
    {"id": 101, "real": 100, "sum": 199, "days": 0, "profit": "+10%", "mode": "best",
     "sum_android": "1.99 EUR", "sum_ios": "1.49 USD"},
    {"id": 102, "real": 500, "sum": 499, "mode": "top", "sum_android": "", "sum_ios": ""},
    {"id": 103, "real": 50, "sum": 99, "days": 7, "mode": "bests"}]
})";

// "purchase_status_updated" of the pack, with a transaction unless told otherwise.
Value Status(int status, int32_t packId, bool withTransaction = true)
{
    // The section takes status 1 as paid and 2 as failed; the failure cases below show that 4 is
    // passed over.
    Value event = MakeEvent("purchase_status_updated");
    event["status"] = status;
    event["purchase_id"] = packId;
    if (withTransaction)
        event["transaction_id"] = 5;
    return event;
}

// The store plug-in double: it records the price requests (with the pack's pending flag
// as the section set it) and the purchases, and answers the price information set.
class CRecordingPurchase : public test::CTestPurchase {
public:
    explicit CRecordingPurchase(std::string platform) : test::CTestPurchase(std::move(platform)) {}
    void RequestPurchaseInfo(int32_t purchaseId) override
    {
        // Looks the pack up while the request is being made, so the text also proves that the pack
        // was stored and flagged before the plug-in was asked.
        const auto pack = GetPurchaseClient()->FindMoneyPack(purchaseId);
        requests.push_back(std::to_string(purchaseId) + (pack && pack->infoPending ? " pending" : ""));
    }
    Value GetPurchaseInfo(int32_t purchaseId) const override
    {
        const auto found = info.find(purchaseId);
        // A pack without an entry gives a null value, which the section treats as no information.
        return found == info.end() ? Value() : found->second;
    }
    int32_t Buy(int32_t purchaseId) override
    {
        bought.push_back(purchaseId);
        // A recognisable result, so that a test can see BuyMoneyPack pass it through.
        return 77;
    }

    Strings requests;
    std::vector<int32_t> bought;
    std::map<int32_t, Value> info;
};

// Records the purchase reports.
class CPurchaseStatistics : public test::CTestStatistics {
public:
    void OnInAppPurchase(int32_t product, float price) override
    {
        // to_string writes a float with six decimals, so a price of 199 is expected as
        // "199.000000".
        calls.push_back("purchase " + std::to_string(product) + " " + std::to_string(price));
    }
    void OnBuyLivePack(int32_t amount, int32_t real, int32_t promo) override
    {
        // The last two numbers are the purchased and the game diamonds spent, as the life package
        // tests show: a price of 20 paid from both gives "10 10".
        calls.push_back("lives " + std::to_string(amount) + " " + std::to_string(real) + " " + std::to_string(promo));
    }
    void OnExpandLiveSlots(int32_t amount, int32_t real, int32_t promo) override
    {
        calls.push_back("slots " + std::to_string(amount) + " " + std::to_string(real) + " " + std::to_string(promo));
    }
};

class ClientPurchaseTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        app->statistics = &purchaseStatistics;
        // No frame is run here, so a test can still choose a plug-in or other dictionaries before
        // the packs are read.
        server.SetDictionaries(DictionariesPlus(kPurchaseDictionaries));
        // Records the pack's index and the diamonds credited. The window it returns is what the
        // credit test later finds in the windows manager.
        GetGameHooks().makeBuyDiamondsNotice = [this](int32_t index, int32_t amount) -> ui::CWindow* {
            notices.push_back("diamonds " + std::to_string(index) + " " + std::to_string(amount));
            return new test::CRecordingWindow("diamonds_notice", windowRecord, nullptr);
        };
        // Returns no window, which the purchase has to accept. It keeps the shared package so that
        // a test can look at it after a reset.
        GetGameHooks().makeBuyLivesNotice = [this](const std::shared_ptr<profile::LifePackage>& package) {
            notices.push_back("lives " + std::to_string(package->id));
            heldPackage = package;
            return static_cast<ui::CWindow*>(nullptr);
        };
    }
    void TearDown() override
    {
        // Both lambdas capture the fixture, so they must leave the global hooks before it is
        // destroyed.
        GetGameHooks().makeBuyDiamondsNotice = nullptr;
        GetGameHooks().makeBuyLivesNotice = nullptr;
        heldPackage.reset();
        SectionTest::TearDown();
    }

    CClientPurchase& Purchase() { return *Profile().GetPurchaseClient(); }
    // Loading a profile can already have had the packs read without a plug-in. The reset makes the
    // next frame read them again and ask this plug-in for prices, so callers have to run a frame
    // afterwards.
    void UsePlugin(CRecordingPurchase& plugin)
    {
        app->purchase = &plugin;
        Purchase().Reset();
    }
    Strings PurchaseEvents() const
    {
        Strings found;
        for (const std::string& event : log->events) {
            // Keeps the section's own events only. The store event "purchase_status_updated" goes
            // through the same log but does not contain this text.
            if (event.find("client_purchase") != std::string::npos)
                found.push_back(event);
        }
        return found;
    }

    // Inactive until a test points app->purchase at it or calls UsePlugin; otherwise the section
    // runs without a plug-in.
    CRecordingPurchase plugin{"xj"};
    CPurchaseStatistics purchaseStatistics;
    Strings notices;
    Strings windowRecord;
    std::shared_ptr<profile::LifePackage> heldPackage;
};

// ---- packs ----

TEST_F(ClientPurchaseTest, PacksAreReadOnceTheDictionariesAreThere)
{
    server.SetDictionaries(Value());
    Frame();
    // A frame without dictionaries leaves the packs wanted, so a later frame tries again.
    EXPECT_TRUE(Purchase().ArePacksNeeded());
    server.SetDictionaries(DictionariesPlus(kPurchaseDictionaries));
    Frame();
    ASSERT_FALSE(Purchase().ArePacksNeeded());
    ASSERT_EQ(Purchase().GetLifePackages().size(), 3u);
    const auto permanent = Purchase().FindLifePackage(2);
    ASSERT_NE(permanent, nullptr);
    EXPECT_EQ(permanent->count, 1);
    EXPECT_EQ(permanent->real, 20);
    // Package 2 has the number 1 and package 3 has true; both read as permanent, while the 0 of
    // package 1 does not.
    EXPECT_TRUE(permanent->permanent);
    EXPECT_FALSE(Purchase().FindLifePackage(1)->permanent);
    EXPECT_TRUE(Purchase().FindLifePackage(3)->permanent);
    EXPECT_EQ(Purchase().FindLifePackage(4), nullptr);

    ASSERT_EQ(Purchase().GetMoneyPacks().size(), 3u);
    const auto best = Purchase().GetMoneyPack(0);
    EXPECT_EQ(best->id, 101);
    EXPECT_EQ(best->real, 100);
    EXPECT_EQ(best->sum, 199);
    EXPECT_EQ(best->profit, "+10%");
    EXPECT_EQ(best->mode, profile::MoneyPack::kBest);
    // A "days" of 0 counts as having none, unlike the 7 of the pack at index 2.
    EXPECT_FALSE(best->HasDays());
    EXPECT_EQ(Purchase().GetMoneyPack(1)->mode, profile::MoneyPack::kTop);
    // "bests" falls to kOther, so the mode is compared as a whole word and not by its beginning.
    EXPECT_EQ(Purchase().GetMoneyPack(2)->mode, profile::MoneyPack::kOther);
    EXPECT_TRUE(Purchase().GetMoneyPack(2)->HasDays());
    // The valid indices are 0 to 2; one past the end and a negative index both give null.
    EXPECT_EQ(Purchase().GetMoneyPack(3), nullptr);
    EXPECT_EQ(Purchase().GetMoneyPack(-1), nullptr);
}

TEST_F(ClientPurchaseTest, DictionariesWithoutPacksGiveNone)
{
    // With a plug-in set, the empty request list below means that there were no packs to ask
    // about, not that there was nobody to ask.
    app->purchase = &plugin;
    server.SetDictionaries(Value::FromJson(R"({"packages": {"other": []}})"));
    Frame();
    // Dictionaries that are present but hold no packs count as read, so the section does not go on
    // waiting for them.
    EXPECT_FALSE(Purchase().ArePacksNeeded());
    EXPECT_TRUE(Purchase().GetLifePackages().empty());
    EXPECT_TRUE(Purchase().GetMoneyPacks().empty());
    EXPECT_TRUE(plugin.requests.empty());
}

// A plug-in platform and the local costs expected for the three packs in order, each followed by a
// bar.
struct CostCase {
    const char* platform; // null: no purchase plug-in
    const char* costs;
};

class PurchaseCostTest : public ClientPurchaseTest, public testing::WithParamInterface<CostCase> {};

TEST_P(PurchaseCostTest, LocalCostComesFromThePlatformsPrice)
{
    // A string cannot be built from a null pointer, so the case without a plug-in gets an empty
    // name and the store is simply not installed.
    CRecordingPurchase store(GetParam().platform ? GetParam().platform : "");
    if (GetParam().platform)
        app->purchase = &store;
    Frame();
    std::string costs;
    for (const auto& pack : Purchase().GetMoneyPacks())
        costs += pack->localCost + "|";
    EXPECT_EQ(costs, GetParam().costs);
    // The store is a local of this test, so the app must let go of it before it is destroyed.
    app->purchase = nullptr;
}

// "appstore" takes sum_ios, and the other platforms take sum_android, even an unfamiliar name. An
// empty or missing platform price falls back to "sum", which gives 499 and 99 everywhere. Without
// a plug-in, pack 101 falls back too and shows 199.
INSTANTIATE_TEST_SUITE_P(Platforms, PurchaseCostTest,
                         testing::Values(CostCase{"xj", "1.99 EUR|499|99|"}, CostCase{"appstore", "1.49 USD|499|99|"},
                                         CostCase{"other", "1.99 EUR|499|99|"}, CostCase{nullptr, "199|499|99|"}));

TEST_F(ClientPurchaseTest, PricesAreAskedForTheMoneyPacksThenTheLinkedOnes)
{
    app->purchase = &plugin;
    auto linked = std::make_shared<profile::LinkedPack>();
    linked->id = 201;
    linked->parentId = 102;
    // Added before the frame, since the requests go out when the packs are read. Reading them
    // leaves the linked packs in place.
    Purchase().GetLinkedPacks().push_back(linked);
    Frame();
    EXPECT_EQ(plugin.requests, (Strings{"101 pending", "102 pending", "103 pending", "201 pending"}));
}

TEST_F(ClientPurchaseTest, NoPriceRequestsWithoutAPlugin)
{
    Frame();
    ASSERT_EQ(Purchase().GetMoneyPacks().size(), 3u);
    for (const auto& pack : Purchase().GetMoneyPacks())
        EXPECT_FALSE(pack->infoPending);
}

TEST_F(ClientPurchaseTest, LookupsSearchTheLinkedPacksToo)
{
    Frame();
    auto first = std::make_shared<profile::LinkedPack>();
    first->id = 201;
    first->parentId = 103;
    auto second = std::make_shared<profile::LinkedPack>();
    second->id = 202;
    second->parentId = 103;
    auto shadow = std::make_shared<profile::LinkedPack>();
    // Has the same id as the first money pack, to show that the money packs are searched before
    // the linked ones.
    shadow->id = 101;
    Purchase().GetLinkedPacks() = {first, second, shadow};
    EXPECT_EQ(Purchase().FindMoneyPack(201), first);
    EXPECT_EQ(Purchase().FindMoneyPack(101), Purchase().GetMoneyPack(0));
    EXPECT_EQ(Purchase().FindMoneyPack(300), nullptr);
    EXPECT_EQ(Purchase().GetPackIndex(102), 1);
    // A linked pack has no index of its own and gives that of its parent: 201 belongs to 103,
    // which stands at index 2.
    EXPECT_EQ(Purchase().GetPackIndex(201), 2);
    EXPECT_EQ(Purchase().GetPackIndex(202), -1); // only the first linked pack names it
    EXPECT_EQ(Purchase().GetPackIndex(300), -1);
}

// The plug-in's information, the local cost expected afterwards, and whether the update is
// announced.
struct InfoCase {
    const char* info;
    const char* cost;
    bool event;
};

class PackInfoTest : public ClientPurchaseTest, public testing::WithParamInterface<InfoCase> {};

TEST_P(PackInfoTest, UpdatesThePriceUnlessCustomOrAbsent)
{
    app->purchase = &plugin;
    Frame();
    // Set after the frame, so the pack starts with its dictionary price of 499 and a pending
    // request.
    plugin.info[102] = Value::FromJson(GetParam().info);
    Value event = MakeEvent("purchase_info_updated");
    event["purchase_id"] = 102;
    app->Transmit(event);
    EXPECT_EQ(Purchase().GetMoneyPack(1)->localCost, GetParam().cost);
    // The flag and the event go together: information that is accepted clears the one and sends
    // the other, even if the price stays the same.
    EXPECT_EQ(Purchase().GetMoneyPack(1)->infoPending, !GetParam().event);
    EXPECT_EQ(PurchaseEvents(),
              GetParam().event ? Strings{R"({"id":"client_purchase_info_updated","pack_id":102,"pack_index":1})"}
                               : Strings{});
}

// A custom price, a missing cost and an empty cost all keep 499 but still complete the request. An
// array or null is no information at all, so the pack stays pending and no event is sent. The cost
// is copied as text, comma included.
INSTANTIATE_TEST_SUITE_P(Cases, PackInfoTest,
                         testing::Values(InfoCase{R"({"local_cost": "4,99 EUR"})", "4,99 EUR", true},
                                         InfoCase{R"({"custom_price": true, "local_cost": "4,99 EUR"})", "499", true},
                                         InfoCase{R"({"title": "x"})", "499", true},
                                         InfoCase{R"({"local_cost": ""})", "499", true},
                                         InfoCase{R"([1])", "499", false}, InfoCase{R"(null)", "499", false}));

TEST_F(ClientPurchaseTest, PackInfoForAnUnknownPackIsIgnored)
{
    app->purchase = &plugin;
    Frame();
    // The plug-in does know this id, so it is the missing pack that stops the update and not
    // missing information.
    plugin.info[300] = Value::FromJson(R"({"local_cost": "1"})");
    Value event = MakeEvent("purchase_info_updated");
    event["purchase_id"] = 300;
    app->Transmit(event);
    app->Transmit(MakeEvent("purchase_info_updated")); // no purchase id
    EXPECT_TRUE(PurchaseEvents().empty());
}

// ---- purchase events ----

struct CreditCase {
    // The bonus in percent, taken from the profile's cash data.
    int discount;
    // The diamonds expected for pack 101, which holds 100 before the bonus.
    int credited;
};

class PurchaseCreditTest : public ClientPurchaseTest, public testing::WithParamInterface<CreditCase> {};

TEST_P(PurchaseCreditTest, APaidPackIsCreditedWithTheBonus)
{
    LoadProfile(AnswerWithCash(R"({"discount": )" + std::to_string(GetParam().discount) + "}"));
    UsePlugin(plugin);
    Frame();
    // The two parts of the balance are compared apart, because paid diamonds must go to the
    // purchased part and leave the game part alone.
    const int32_t before = Info().GetBalance().purchased;
    const int32_t gameBefore = Info().GetBalance().game;
    app->Transmit(Status(1, 101));
    EXPECT_EQ(Info().GetBalance().purchased, before + GetParam().credited);
    EXPECT_EQ(Info().GetBalance().game, gameBefore);
    // The notice shows the amount with the bonus, while the statistics below report the pack's
    // "sum" of 199 and not its local price.
    EXPECT_EQ(notices, Strings{"diamonds 0 " + std::to_string(GetParam().credited)});
    EXPECT_EQ(purchaseStatistics.calls, Strings{"purchase 101 199.000000"});
    EXPECT_EQ(PurchaseEvents(), Strings{R"({"id":"client_purchase_success","pack_id":101,"pack_index":0})"});
    EXPECT_FALSE(app->GetWindowsManager()->IsEmpty());
}

// With a discount of 25 the pack gives 100 + 100 * 25 / 100 = 125 diamonds.
INSTANTIATE_TEST_SUITE_P(Bonuses, PurchaseCreditTest,
                         testing::Values(CreditCase{0, 100}, CreditCase{25, 125}, CreditCase{20, 120}));

// A store event that must not credit anything, with the exact event the section sends in reply.
struct FailureCase {
    const char* name;
    Value event;
    const char* sent; // null: nothing
};

class PurchaseFailureTest : public ClientPurchaseTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(PurchaseFailureTest, CreditsNothing)
{
    LoadProfile();
    UsePlugin(plugin);
    Frame();
    const int32_t before = Info().GetUserProfileInfo().diamonds;
    app->Transmit(GetParam().event);
    EXPECT_EQ(Info().GetUserProfileInfo().diamonds, before);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(purchaseStatistics.calls.empty());
    EXPECT_EQ(PurchaseEvents(), GetParam().sent ? Strings{GetParam().sent} : Strings{});
}

// Works on its own parameter and returns it, so it can be wrapped around Status inside the list of
// cases.
Value WithoutKey(Value event, const char* key)
{
    event.RemoveKey(key);
    return event;
}

// A paid status needs both a transaction and a known pack; lacking either, it is answered with an
// error, and an unknown pack gets index -1. Another status, or an event without a status or
// purchase id, gets no answer at all. "purchase_error" names no pack, so both numbers are -1.
INSTANTIATE_TEST_SUITE_P(
    Events, PurchaseFailureTest,
    testing::Values(
        FailureCase{"NoTransaction", WithoutKey(Status(1, 101), "transaction_id"),
                    R"({"id":"client_purchase_error","pack_id":101,"pack_index":0})"},
        FailureCase{"UnknownPack", Status(1, 300),
                    R"({"id":"client_purchase_error","pack_id":300,"pack_index":-1})"},
        FailureCase{"Failed", Status(2, 102),
                    R"({"id":"client_purchase_error","pack_id":102,"pack_index":1})"},
        FailureCase{"OtherStatus", Status(4, 102), nullptr},
        FailureCase{"NoStatus", WithoutKey(Status(1, 102), "status"), nullptr},
        FailureCase{"NoPurchaseId", WithoutKey(Status(1, 102), "purchase_id"), nullptr},
        FailureCase{"PurchaseError", MakeEvent("purchase_error"),
                    R"({"id":"client_purchase_error","pack_id":-1,"pack_index":-1})"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(ClientPurchaseTest, APaidPurchaseWithoutAPluginIsAnError)
{
    LoadProfile();
    Frame();
    // The pack is known, as its index 0 shows, and the event has a transaction, so only the
    // missing plug-in makes this an error.
    app->Transmit(Status(1, 101));
    EXPECT_EQ(PurchaseEvents(), Strings{R"({"id":"client_purchase_error","pack_id":101,"pack_index":0})"});
}

TEST_F(ClientPurchaseTest, APaidPurchaseBeforeThePacksIsCreditedOnceTheyAreRead)
{
    LoadProfile(AnswerWithCash(R"({"discount": 0})"));
    app->purchase = &plugin;
    server.SetDictionaries(Value());
    // With the dictionaries gone, the reset leaves the section without packs and unable to read
    // them again yet.
    Purchase().Reset();
    const int32_t before = Info().GetBalance().purchased;
    app->Transmit(Status(1, 103));
    app->Transmit(Status(2, 102)); // a failure is answered at once
    Frame();
    // The index is -1 because the packs are not read, although 102 will stand at index 1 later.
    // The paid event for 103 has no answer so far; it is held back and not refused.
    EXPECT_EQ(PurchaseEvents(), Strings{R"({"id":"client_purchase_error","pack_id":102,"pack_index":-1})"});
    EXPECT_EQ(Info().GetBalance().purchased, before);
    server.SetDictionaries(DictionariesPlus(kPurchaseDictionaries));
    Frame();
    // Pack 103 holds 50 diamonds, and with a discount of 0 nothing is added.
    EXPECT_EQ(Info().GetBalance().purchased, before + 50);
    EXPECT_EQ(PurchaseEvents(), (Strings{R"({"id":"client_purchase_error","pack_id":102,"pack_index":-1})",
                                         R"({"id":"client_purchase_success","pack_id":103,"pack_index":2})"}));
    // Another frame must not credit the held purchase again, so it has to leave the waiting list
    // once it is handled.
    Frame();
    EXPECT_EQ(Info().GetBalance().purchased, before + 50);
}

TEST_F(ClientPurchaseTest, BuyMoneyPackWithoutAPluginGrantsAtOnce)
{
    LoadProfile(AnswerWithCash(R"({"discount": 0})"));
    const int32_t before = Info().GetBalance().purchased;
    // Without a plug-in the result is 0 although the pack is granted.
    EXPECT_EQ(Purchase().BuyMoneyPack(102), 0);
    EXPECT_EQ(Info().GetBalance().purchased, before + 500);
    EXPECT_EQ(notices, Strings{"diamonds 1 500"});
    EXPECT_EQ(purchaseStatistics.calls, Strings{"purchase 102 499.000000"});
    EXPECT_EQ(PurchaseEvents(), Strings{R"({"id":"client_purchase_success","pack_id":102,"pack_index":1})"});
    // An unknown pack gives 0 as well, so the result cannot tell success from failure. The event
    // count shows that no error is sent either.
    EXPECT_EQ(Purchase().BuyMoneyPack(300), 0);
    EXPECT_EQ(PurchaseEvents().size(), 1u);
}

TEST_F(ClientPurchaseTest, BuyMoneyPackWithAPluginReturnsItsBuy)
{
    LoadProfile();
    UsePlugin(plugin);
    Frame();
    const int32_t before = Info().GetUserProfileInfo().diamonds;
    // With a plug-in, buying only starts the purchase. The diamonds wait for the paid status
    // event, so the balance and the events stay as they were.
    EXPECT_EQ(Purchase().BuyMoneyPack(101), 77);
    EXPECT_EQ(plugin.bought, std::vector<int32_t>{101});
    EXPECT_EQ(Info().GetUserProfileInfo().diamonds, before);
    EXPECT_TRUE(PurchaseEvents().empty());
}

TEST_F(ClientPurchaseTest, AnEmptyNoticeHookIsSkipped)
{
    LoadProfile();
    GetGameHooks().makeBuyDiamondsNotice = nullptr;
    Purchase().BuyMoneyPack(101);
    // No window is opened, but the pack is still granted and its success event sent.
    EXPECT_TRUE(app->GetWindowsManager()->IsEmpty());
    EXPECT_EQ(PurchaseEvents().size(), 1u);
}

// ---- life packages ----

TEST_F(ClientPurchaseTest, BuyingAPermanentLifePackage)
{
    LoadProfile(); // 10 game and 50 purchased diamonds, at most 5 lives
    Queued();
    const int32_t lives = Block().lives;
    ASSERT_TRUE(Purchase().BuyLifePackage(2));
    // The package costs 20. The 10 game diamonds go first and the other 10 come from the purchased
    // ones, leaving 0 and 40. The first report names package 2, the second the new maximum of 6
    // lives.
    EXPECT_EQ(purchaseStatistics.calls, (Strings{"lives 2 10 10", "slots 6 10 10"}));
    EXPECT_EQ(Info().GetBalance().game, 0);
    EXPECT_EQ(Info().GetBalance().purchased, 40);
    EXPECT_EQ(Block().maxLives, 6);
    // A permanent package raises both the maximum and the current lives by its count of 1.
    EXPECT_EQ(Block().lives, lives + 1);
    EXPECT_EQ(Queued(), Strings{R"(111 {"dict_id":2})"});
    EXPECT_EQ(notices, Strings{"lives 2"});
    // The notice keeps its record across a reset.
    Purchase().Reset();
    ASSERT_NE(heldPackage, nullptr);
    EXPECT_EQ(heldPackage->count, 1);
}

TEST_F(ClientPurchaseTest, BuyingALifePackage)
{
    LoadProfile();
    Queued();
    const int32_t lives = Block().lives;
    ASSERT_TRUE(Purchase().BuyLifePackage(1));
    // The price of 10 is covered by the game diamonds alone, so no purchased ones are spent and no
    // slot report follows.
    EXPECT_EQ(purchaseStatistics.calls, Strings{"lives 1 0 10"});
    EXPECT_EQ(Info().GetBalance().game, 0);
    EXPECT_EQ(Block().maxLives, 5);
    EXPECT_EQ(Block().lives, lives + 5); // no cap at the maximum
    EXPECT_EQ(Queued(), Strings{R"(111 {"dict_id":1})"});
}

TEST_F(ClientPurchaseTest, ALifePackageTooDearChangesNothing)
{
    // 5 and 10 diamonds make 15, short of the 20 that package 2 costs. The purchase is refused as
    // a whole, without taking what is there.
    LoadProfile(AnswerWithCash(R"({"real_game": 5, "real_money": 10})"));
    Queued();
    const int32_t lives = Block().lives;
    EXPECT_FALSE(Purchase().BuyLifePackage(2));
    // Package 9 does not exist and is refused in the same way.
    EXPECT_FALSE(Purchase().BuyLifePackage(9));
    EXPECT_EQ(Info().GetUserProfileInfo().diamonds, 15);
    EXPECT_EQ(Block().lives, lives);
    EXPECT_EQ(Block().maxLives, 5);
    EXPECT_TRUE(purchaseStatistics.calls.empty());
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(Queued(), Strings{});
}

// ---- validation ----

TEST_F(ClientPurchaseTest, ValidationAnswersReachOnlyTheirCompletion)
{
    LoadProfile();
    Strings calls;
    const Value data = Value::FromJson(R"({"key": "k", "transaction": 3})");
    ASSERT_TRUE(Purchase().SendValidation(data, [&calls](const Value& request, const Value& answer) {
        calls.push_back("first " + request.ToString() + " " + answer.ToString());
    }));
    const size_t first = server.GetSentCount() - 1;
    ASSERT_TRUE(Purchase().SendValidation(data, [&calls](const Value& request, const Value& answer) {
        calls.push_back("second " + request.ToString() + " " + answer.ToString());
    }));
    const size_t second = server.GetSentCount() - 1;
    EXPECT_EQ(server.GetSent(first).data["cmd"].AsInt(), 4);
    // The section adds "sq" to what it sends and counts it up with each request. The completions
    // below get the request back without it.
    EXPECT_EQ(server.GetSent(first).data["data"].ToString(), R"({"key":"k","sq":1,"transaction":3})");
    EXPECT_EQ(server.GetSent(second).data["data"].ToString(), R"({"key":"k","sq":2,"transaction":3})");

    // Answered in reverse order, to show that the number picks the completion and not the order of
    // sending.
    server.Answer(second, Value::FromJson(R"({"success": 1})"));
    Frame();
    EXPECT_EQ(calls, Strings{R"(second {"key":"k","transaction":3} {"success":1})"});
    // Reset keeps the first completion; a repeated answer finds nothing.
    Purchase().Reset();
    // Repeats the answer already handled. Its completion was removed when it ran, so a second
    // entry for it must not appear in the calls.
    Purchase().ProcessResponse(4, server.GetSent(second).data["data"], Value());
    server.Answer(first, Value::FromJson(R"({"success": 0})"));
    Frame();
    EXPECT_EQ(calls, (Strings{R"(second {"key":"k","transaction":3} {"success":1})",
                              R"(first {"key":"k","transaction":3} {"success":0})"}));
}

TEST_F(ClientPurchaseTest, ARefusedValidationIsNeverCompleted)
{
    LoadProfile();
    server.SetRefuseCommands(true);
    int called = 0;
    // A refused send returns false and drops its completion, but has already used up number 1.
    EXPECT_FALSE(Purchase().SendValidation(Value(Value::ValueTypeObject), [&called](const Value&, const Value&) {
        ++called;
    }));
    server.SetRefuseCommands(false);
    // Its number is not reused, and an answer naming it finds nothing.
    Purchase().ProcessResponse(4, Value::FromJson(R"({"sq": 1})"), Value());
    ASSERT_TRUE(Purchase().SendValidation(Value(Value::ValueTypeObject), [](const Value&, const Value&) {}));
    // The next request carries 2, so a late answer to number 1 cannot reach a completion that
    // belongs to another request.
    EXPECT_EQ(server.GetSent(server.GetSentCount() - 1).data["data"].ToString(), R"({"sq":2})");
    EXPECT_EQ(called, 0);
}

TEST_F(ClientPurchaseTest, AnswersWithoutAUsableSequenceNumberDoNothing)
{
    LoadProfile();
    int called = 0;
    ASSERT_TRUE(Purchase().SendValidation(Value(Value::ValueTypeObject), [&called](const Value&, const Value&) {
        ++called;
    }));
    // Only the integer 1 would match the waiting request. The text "1", the float 1.0 and true are
    // not accepted in its place, and 2 was never given out.
    for (const char* request : {R"({})", R"({"sq": 0})", R"({"sq": "1"})", R"({"sq": 1.0})", R"({"sq": -1})",
                                R"({"sq": true})", R"({"sq": 2})"})
        Purchase().ProcessResponse(4, Value::FromJson(request), Value());
    // The number is right here but the command is 5, and only answers to command 4 are looked up.
    Purchase().ProcessResponse(5, Value::FromJson(R"({"sq": 1})"), Value());
    EXPECT_EQ(called, 0);
    // The answers passed over above did not use up the completion, so the right one still runs it,
    // exactly once.
    Purchase().ProcessResponse(4, Value::FromJson(R"({"sq": 1})"), Value());
    EXPECT_EQ(called, 1);
}

} // namespace
} // namespace game
