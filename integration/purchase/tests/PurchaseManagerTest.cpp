// The purchase manager: stores, items and forwarding.
#include "integration/purchase/PurchaseManager.h"
#include "integration/purchase/PurchaseProperties.h"
#include "integration/purchase/XjPurchase.h"
#include "integration/purchase/tests/RecordingCallback.h"
#include "integration/sdk/tests/ReplyPeer.h"

#include <gtest/gtest.h>

#include <string>

namespace purchase::test {
namespace {

using orvane::test::kHour;

using orvane::test::CPortFile;
using orvane::test::CReplyPeer;
using orvane::test::MethodOf;
using orvane::test::Reply;

// A manager whose store back-ends talk to a peer in the test; SellProduct answers 7.
class PurchaseManager : public ::testing::Test {
protected:
    // The port file must hold the peer's port before the client is made from its options. The long
    // poll period keeps the client's own polling out of the tests that count requests.
    PurchaseManager()
    {
        m_portFile.WritePort(m_peer.Port());
        m_client = std::make_unique<orvane::SproutClientSDK>(m_portFile.Options(1000, kHour));
        m_manager = std::make_unique<CPurchaseManager>(m_client.get());
    }
    // m_callback is declared last and so would be destroyed before the manager. Ending the manager
    // here, while the callback and the client still exist, keeps its back-end from outliving
    // either.
    ~PurchaseManager() override { m_manager.reset(); }

    // Only SellProduct gets a result code. Other methods get an empty object, so a poll brings no
    // purchase data.
    CReplyPeer m_peer{[](const std::string& request) {
        return Reply(MethodOf(request) == "SellProduct" ? "{\"return_value\": 7}" : "{}");
    }};
    CPortFile m_portFile;
    std::unique_ptr<orvane::SproutClientSDK> m_client;
    std::unique_ptr<CPurchaseManager> m_manager;
    CRecordingCallback m_callback;
};

// Follows one sale through the manager, the back-end and the client. The peer's 7 comes back as
// "already 1", which shows that the callback given to Init is the one in use.
TEST_F(PurchaseManager, TheStoreXjPcMakesAnInitialisedBackEnd)
{
    ASSERT_TRUE(m_manager->Init(&m_callback, "xj_pc", "init"));
    EXPECT_NE(dynamic_cast<CXjPurchase*>(m_manager->GetBackEnd()), nullptr);
    EXPECT_EQ(m_manager->GetStoreName(), "xj_pc");
    m_manager->CreateItem("1", {{kPurchaseId, "coins"}});
    // Init kept the callback and reached the client's billing: the sale goes out and its
    // result comes back.
    EXPECT_TRUE(m_manager->Buy("1"));
    EXPECT_EQ(m_peer.CountOf("SellProduct"), 1u);
    EXPECT_EQ(m_callback.Texts(), std::vector<std::string>{"already 1"});
}

TEST_F(PurchaseManager, AnUnknownStoreKeepsTheOldBackEnd)
{
    // A manager with no store yet: a failed selection must leave it without a back-end, not with a
    // half-made one.
    CPurchaseManager fresh(m_client.get());
    EXPECT_FALSE(fresh.SelectStore(&m_callback, "steam", "", "", ""));
    EXPECT_EQ(fresh.GetBackEnd(), nullptr);

    ASSERT_TRUE(m_manager->Init(&m_callback, "xj_pc", ""));
    // The pointer is kept to show that the same object stays in place, and not a new back-end of
    // the same store.
    CPurchaseBase* const backEnd = m_manager->GetBackEnd();
    EXPECT_FALSE(m_manager->SelectStore(&m_callback, "unknown", "", "", ""));
    EXPECT_EQ(m_manager->GetBackEnd(), backEnd);
    EXPECT_EQ(m_manager->GetStoreName(), "xj_pc");
}

// The first back-end's listener goes with it, so purchase data never reaches a deleted
// one (the address checks would catch that) and is not handled twice.
TEST(PurchaseManagerStores, ASecondSelectionReplacesTheBackEndAndItsListener)
{
    // Each Update is answered with the same purchase of "coins", so records keep arriving for as
    // long as the client polls.
    CReplyPeer peer([](const std::string& request) {
        return Reply(MethodOf(request) == "Update"
                         ? "{\"return_params\": {\"purchaseData\": [{\"productId\": \"coins\", \"purchaseState\": 0}]}}"
                         : "{}");
    });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    orvane::SproutClientSDK client(portFile.Options(1000, 1));
    CPurchaseManager manager(&client);
    CRecordingCallback callback;
    ASSERT_TRUE(manager.Init(&callback, "xj_pc", ""));
    manager.CreateItem("1", {{kPurchaseId, "coins"}});
    ASSERT_TRUE(manager.SelectStore(&callback, "xj_pc", "", "", ""));
    // Polls after the replacement: one turn has been delivered whole before the next asks.
    const size_t updates = peer.CountOf("Update");
    ASSERT_TRUE(orvane::test::WaitUntil([&] { return peer.CountOf("Update") >= updates + 3; }));
    manager.DeliverPurchaseData();
    const size_t delivered = callback.Texts().size();
    // How many polls fit in before the delivery depends on timing, so only a lower limit is
    // checked. The loop then checks that each text is the expected one.
    EXPECT_GE(delivered, 1u);
    for (const std::string& text : callback.Texts())
        EXPECT_EQ(text, "success 1");
    // The callback is declared after the manager and is destroyed first. The reset makes the
    // back-end let go of it while it still exists.
    manager.ResetCallback();
}

// A test back-end that says every item is owned and notes what it is asked.
class COwningStore : public CPurchaseBase {
public:
    // The list is borrowed and must outlive the store. That way a test can read the calls after
    // the manager and its back-end are gone.
    explicit COwningStore(std::vector<std::string>& calls) : m_calls(calls) {}
    bool IsOwned(const Properties&) override { return true; }
    // at() throws when the item has no purchase id, so this store is only for items that have one.
    void Buy(const Properties& item) override { m_calls.push_back("buy " + item.at(kPurchaseId)); }
    void ReservedHook1(const Properties&) override {}
    void ReservedHook2(const Properties&) override {}
    void Consume(const Properties&) override {}
    void RequestInfo(const Properties&) override {}

private:
    std::vector<std::string>& m_calls;
};

// A test's creator serves a store of its own and replaces a built-in one, also when
// set before the first selection.
TEST_F(PurchaseManager, ATestCreatorMakesTheBackEndsOfItsStore)
{
    // Declared outside the loop, as the back-end of each round holds a reference to it.
    std::vector<std::string> calls;
    for (const char* store : {"test_pc", "xj_pc"}) {
        CPurchaseManager manager(m_client.get());
        // The creator is set before Init, because Init is what makes the back-end.
        manager.SetStoreCreatorForTesting(store, [&calls] { return std::make_unique<COwningStore>(calls); });
        ASSERT_TRUE(manager.Init(&m_callback, store, "")) << store;
        EXPECT_NE(dynamic_cast<COwningStore*>(manager.GetBackEnd()), nullptr) << store;
        manager.CreateItem("1", {{kPurchaseId, "coins"}});
        EXPECT_TRUE(manager.IsOwned("1"));
        // The sale goes out although the store has just said the item is owned: the manager does
        // not use ownership to hold a purchase back.
        EXPECT_TRUE(manager.Buy("1"));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"buy coins", "buy coins"}));
    // The second round used the name "xj_pc", so a count of zero shows that the built-in back-end
    // was replaced and not merely joined.
    EXPECT_EQ(m_peer.CountOf("SellProduct"), 0u);
}

TEST_F(PurchaseManager, CreateItemReplacesAnItemOfTheSameName)
{
    const auto first = m_manager->CreateItem("1", {{kPurchaseId, "a"}});
    const auto second = m_manager->CreateItem("1", {{kPurchaseId, "b"}});
    EXPECT_NE(first, second);
    EXPECT_EQ(m_manager->GetItem("1"), second);
    EXPECT_EQ(m_manager->GetItem("1")->GetName(), "1");
    EXPECT_EQ(m_manager->GetItem("1")->GetPurchaseId(), "b");
}

// A lookup by an unknown name gives a fresh item without name or properties, so callers need no
// null check. Changes made to such an item are lost, as the next lookup gives another one.
TEST_F(PurchaseManager, UnknownNamesGiveItemsThatAreNotKept)
{
    m_manager->CreateItem("1", {{kPurchaseId, "a"}});
    const auto made = m_manager->GetItem("2");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), "");
    EXPECT_TRUE(made->GetProperties().empty());
    EXPECT_NE(m_manager->GetItem("2"), made) << "not kept";

    // The flag chooses what a miss gives: null when true, a nameless item when false. For a name
    // that exists it makes no difference.
    EXPECT_EQ(m_manager->FindItem("2", true), nullptr);
    const auto found = m_manager->FindItem("2", false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetName(), "");
    EXPECT_EQ(m_manager->FindItem("1", true), m_manager->GetItem("1"));
    EXPECT_EQ(m_manager->FindItem("1", false), m_manager->GetItem("1"));
}

// Names are compared as text, so "10" comes before "9" because '1' is below '9'. Item "9" is
// created first, which rules out creation order as well as number order.
TEST_F(PurchaseManager, FindItemByPurchaseIdTakesTheFirstNameInByteOrder)
{
    m_manager->CreateItem("9", {{kPurchaseId, "shared"}});
    m_manager->CreateItem("10", {{kPurchaseId, "shared"}});
    m_manager->CreateItem("2", {{kPurchaseId, "other"}});
    EXPECT_EQ(m_manager->FindItemByPurchaseId("shared")->GetName(), "10");
    EXPECT_EQ(m_manager->FindItemByPurchaseId("other")->GetName(), "2");
    const auto none = m_manager->FindItemByPurchaseId("none");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetName(), "");
}

TEST_F(PurchaseManager, WithoutABackEndForwardingDoesNothing)
{
    // The item has both a purchase id and billing data, so the missing back-end is the only thing
    // that can stop these calls.
    m_manager->CreateItem("1", {{kPurchaseId, "coins"}, {kBillingData, "token"}});
    EXPECT_FALSE(m_manager->Buy("1"));
    EXPECT_FALSE(m_manager->Consume("1"));
    EXPECT_FALSE(m_manager->RequestInfo("1"));
    EXPECT_FALSE(m_manager->IsOwned("1"));
    m_manager->DeliverPurchaseData();
    m_manager->ResetCallback();
    EXPECT_EQ(m_peer.CountOf("SellProduct") + m_peer.CountOf("ConsumePurchase") + m_peer.CountOf("GetProductDetails"),
              0u);
}

// The process's manager has no store selected in this binary.
TEST(PurchaseManagerInstance, ItemsHandTheirNameToIt)
{
    // Equal addresses show that one manager serves the whole process.
    EXPECT_EQ(&CPurchaseManager::GetInstance(), &CPurchaseManager::GetInstance());
    // This item was made directly and never given to a manager. Its calls still return false
    // without trouble, since no store has been selected there.
    CPurchaseItem item("1", {{kPurchaseId, "coins"}});
    EXPECT_FALSE(item.Buy());
    EXPECT_FALSE(item.RequestInfo());
}

TEST_F(PurchaseManager, TheBackEndCreatesTheItems)
{
    ASSERT_TRUE(m_manager->Init(&m_callback, "xj_pc", ""));
    // An entry with an empty key is dropped on this path too, so the purchase id is all that
    // remains.
    const auto item = m_manager->CreateItem("3", {{kPurchaseId, "gems"}, {"", "dropped"}});
    EXPECT_EQ(item->GetName(), "3");
    EXPECT_EQ(item->GetProperties(), (CPurchaseItem::Properties{{kPurchaseId, "gems"}}));
    EXPECT_FALSE(m_manager->IsOwned("3")) << "the store never reports ownership";
}

} // namespace
} // namespace purchase::test
