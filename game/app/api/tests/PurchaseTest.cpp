/*
 * Checks that the purchase interface dispatches to an implementation and can be deleted through
 * IPlugin. The implementation keeps a list of open transactions: Buy adds one, ConsumeTransaction
 * removes it, and GetTransactionIds and IsIdle report on what is left.
 */
#include "game/app/api/Purchase.h"

#include "game/app/api/tests/DestroyedFlag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using game::Value;

class CPurchase final : public game::api::IPurchase {
public:
    explicit CPurchase(bool* destroyed) : m_flag(destroyed) {}
    void Update() override {}
    std::string GetPlatform() const override { return "store"; }
    bool IsAvailable() const override { return true; }
    void RequestPurchaseInfo(int32_t purchaseId) override { requested.push_back(purchaseId); }
    Value GetPurchaseInfo(int32_t purchaseId) const override
    {
        Value info(Value::ValueTypeObject);
        info["id"] = purchaseId;
        return info;
    }
    Value GetTransactionInfo(int32_t) const override { return Value(); }
    Value GetTransactionIds() const override
    {
        Value ids(Value::ValueTypeArray);
        // Writing at index Size() appends, so the array grows by one with each id.
        for (int32_t id : m_transactions)
            ids[ids.Size()] = id;
        return ids;
    }
    int32_t Buy(int32_t purchaseId) override
    {
        // The transaction id is derived from the purchase id but differs from it, so the test can
        // tell the two apart: Buy(3) gives 30.
        m_transactions.push_back(purchaseId * 10);
        return m_transactions.back();
    }
    void ConsumeTransaction(int32_t transactionId) override
    {
        // Removes every entry with this id, so two Buy(3) calls are both settled by consuming 30
        // once. An unknown id changes nothing.
        m_transactions.erase(std::remove(m_transactions.begin(), m_transactions.end(), transactionId),
                             m_transactions.end());
    }
    bool IsIdle() const override { return m_transactions.empty(); }

    std::vector<int32_t> requested;

private:
    std::vector<int32_t> m_transactions;
    game::test::CDestroyedFlag m_flag;
};

TEST(PurchaseInterface, DispatchesToTheImplementationAndDeletesThroughThePluginBase)
{
    bool destroyed = false;
    // The concrete pointer is kept because requested is not part of the interface.
    auto* implementation = new CPurchase(&destroyed);
    game::api::IPurchase* purchase = implementation;
    purchase->RequestPurchaseInfo(4);
    EXPECT_EQ(implementation->requested, std::vector<int32_t>{4});
    EXPECT_EQ(purchase->GetPurchaseInfo(4)["id"].AsInt(), 4);
    EXPECT_EQ(purchase->Buy(3), 30);
    EXPECT_EQ(purchase->Buy(5), 50);
    EXPECT_FALSE(purchase->IsIdle());
    purchase->ConsumeTransaction(30);
    // Of 30 and 50, only 50 is still open after the consume.
    Value ids = purchase->GetTransactionIds();
    ASSERT_EQ(ids.Size(), 1);
    EXPECT_EQ(ids[0].AsInt(), 50);

    game::api::IPlugin* plugin = purchase;
    delete plugin;
    EXPECT_TRUE(destroyed);
}

} // namespace
