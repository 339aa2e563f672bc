#pragma once

// The host's store plug-in: the game's one door to in-app purchases. It selects the
// edition's store back-end in the purchase manager, makes the purchase items of
// "properties/billing.xml", runs purchases as numbered transactions, has every paid
// purchase validated by the command server through the profile's purchase section,
// consumes it once the server accepted it, and tells the game each change as an
// application event. Main thread only: what the store reports on its own threads is
// handed over by Update.
#include "game/app/Value.h"
#include "game/app/api/Purchase.h"
#include "integration/purchase/PurchaseCallback.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace purchase {
class CPurchaseItem;
class CPurchaseManager;
} // namespace purchase

namespace integration {

class CPurchasePlugin : public game::api::IPurchase {
public:
    enum Status : int32_t {
        PURCHASE_STATUS_NONE = 0,
        PURCHASE_STATUS_SUCCESSFUL = 1, // the server validated the purchase
        PURCHASE_STATUS_FAIL = 2,       // the store or the server refused it
        PURCHASE_STATUS_IN_PROGRESS = 3,
        PURCHASE_STATUS_VALIDATING = 4, // bought at the store; the server is validating it
    };

    using Item = std::shared_ptr<purchase::CPurchaseItem>;

    // The store back-end's results, passed on to the plug-in.
    class CPurchaseCallback : public purchase::IPurchaseCallback {
    public:
        explicit CPurchaseCallback(CPurchasePlugin* plugin) : m_plugin(plugin) {}

        void OnSuccessfull(const Item& item) override;
        void OnFail(const Item& item, purchase::PurchaseError error) override;
        void OnAlreadyPurchased(const Item& item) override;
        void OnReceiveInfo(const Item& item) override;

    private:
        CPurchasePlugin* m_plugin;
    };

    // On the process's purchase manager, with the billing name of the settings.
    CPurchasePlugin();
    // On the given manager (tests give one of their own).
    explicit CPurchasePlugin(purchase::CPurchaseManager& manager);
    // Detaches the callback from the store first, so that later reports reach nothing.
    ~CPurchasePlugin() override;
    CPurchasePlugin(const CPurchasePlugin&) = delete;
    CPurchasePlugin& operator=(const CPurchasePlugin&) = delete;

    // Hands over what the store reported on its own threads, in the order it came.
    void Update() override;
    // "xj" for "xj_pc", "pqm" for "pqm_pc", else "unknown".
    std::string GetPlatform() const override;
    bool IsAvailable() const override { return true; }
    // Asks the store for the item's details unless they are asked for already.
    void RequestPurchaseInfo(int32_t purchaseId) override;
    game::Value GetPurchaseInfo(int32_t purchaseId) const override;
    // Null for an unknown transaction.
    game::Value GetTransactionInfo(int32_t transactionId) const override;
    game::Value GetTransactionIds() const override;
    // The new transaction's id; 0 for an unknown item.
    int32_t Buy(int32_t purchaseId) override;
    void ConsumeTransaction(int32_t transactionId) override;
    // False while a transaction is in progress or validating.
    bool IsIdle() const override;

    // Selects the store of that name and makes the items of the billing description.
    void InitStore(const std::string& billingName);
    // Sends "purchase_status_updated" when the status changes.
    void ChangeStatus(int32_t transactionId, int32_t status);
    // The transaction the item's "internal_transaction_id" names, or 0.
    int32_t FindTransactionId(const Item& item);
    // The store reports the item bought (or owned).
    void PurchaseSuccessfull(const Item& item);
    void SendValidationRequest(int32_t transactionId, const std::string& productId, const std::string& signature,
                               const std::string& purchaseData);
    // The command server's answer to a validation.
    void ValidationCallback(const game::Value& requestData, const game::Value& answer, int32_t transactionId);

    const std::string& GetBillingName() const { return m_billingName; }

private:
    struct Transaction {
        int32_t status = PURCHASE_STATUS_NONE;
        Item item;
    };

    void OnFail(const Item& item);
    void OnReceiveInfo(const Item& item);
    // A new transaction for the item, in progress.
    int32_t OpenTransaction(const Item& item);
    void CreateItems(const std::string& billingName);
    bool IsPending(const std::string& name) const { return m_pendingInfo.count(name) != 0; }

    std::unique_ptr<CPurchaseCallback> m_callback;
    int32_t m_lastTransactionId = 0;
    std::map<int32_t, Transaction> m_transactions;
    std::set<std::string> m_pendingInfo;
    std::string m_billingName;
    purchase::CPurchaseManager& m_manager;
    // Validation answers may come after the plug-in is gone: they hold only a weak view.
    std::shared_ptr<CPurchasePlugin*> m_self;
};

} // namespace integration
