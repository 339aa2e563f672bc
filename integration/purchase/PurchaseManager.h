#pragma once

#include "integration/purchase/PurchaseBase.h"
#include "integration/purchase/PurchaseCallback.h"
#include "integration/purchase/PurchaseItem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace orvane {
class SproutClientSDK;
}

namespace purchase {

// The registry between the purchase plug-in and the store: it creates the back-end of
// the edition's store, keeps the items by name and forwards each request about an item
// to the back-end with the item's properties. Used on the game thread only.
class CPurchaseManager {
public:
    using Item = std::shared_ptr<CPurchaseItem>;
    using Properties = CPurchaseItem::Properties;
    using Creator = std::function<std::unique_ptr<CPurchaseBase>()>;

    // The process's manager, made on first use and kept to the end.
    static CPurchaseManager& GetInstance();

    // sdkClient: the SDK client that the store back-ends talk to; null for the
    // process's own (SproutClientSDK::Instance).
    explicit CPurchaseManager(orvane::SproutClientSDK* sdkClient = nullptr);
    ~CPurchaseManager();
    CPurchaseManager(const CPurchaseManager&) = delete;
    CPurchaseManager& operator=(const CPurchaseManager&) = delete;

    bool Init(IPurchaseCallback* callback, const std::string& storeName, const std::string& initText);
    // Replaces the back-end by a new one of the store; false, changing nothing, for an
    // unknown store.
    bool SelectStore(IPurchaseCallback* callback, const std::string& storeName, const std::string& initText,
                     const std::string& text, const std::string& developerPayload);

    // Made by the back-end (or, without one, a plain item) and kept under the name,
    // replacing an earlier item of that name.
    Item CreateItem(const std::string& name, const Properties& properties);
    // The kept item, else a new empty one that is not kept.
    Item GetItem(const std::string& name) const;
    // The kept item, else null when noCreation is set, else a new empty one.
    Item FindItem(const std::string& name, bool noCreation) const;
    // The first kept item in name order that has the "purchaseId" productId, else a new
    // empty one that is not kept.
    Item FindItemByPurchaseId(const std::string& productId) const;

    // False, doing nothing, without a back-end.
    bool Buy(const std::string& name);
    bool Consume(const std::string& name);
    bool RequestInfo(const std::string& name);
    bool IsOwned(const std::string& name);

    // Hands what the store reported on its own threads to the callback, on this thread.
    void DeliverPurchaseData();
    // The back-end calls nothing back from now on (its callback is about to go).
    void ResetCallback();

    // For tests: the back-ends of the store storeName are made by creator from now on (a
    // test back-end, or one of a known store replaced).
    void SetStoreCreatorForTesting(const std::string& storeName, Creator creator);

    CPurchaseBase* GetBackEnd() const { return m_backEnd.get(); }
    const std::string& GetStoreName() const { return m_storeName; }

private:
    void RegisterCreators();

    orvane::SproutClientSDK* m_sdkClient;
    std::map<std::string, Creator> m_creators;
    std::unique_ptr<CPurchaseBase> m_backEnd;
    std::string m_storeName;
    std::map<std::string, Item> m_items;
    std::string m_initText;
    bool m_creatorsRegistered = false;
};

} // namespace purchase
