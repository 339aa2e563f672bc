/*
 * Routes requests made by item name to the back-end of the selected store. SelectStore looks up a
 * creator and makes the back-end, after which Buy, Consume, RequestInfo and IsOwned find the item
 * and hand over its properties. The back-end in turn uses FindItemByPurchaseId to get from a
 * product id in the store's answer to the item for the callback. Items belong to the manager, not
 * the back-end, so they survive a change of store.
 */
#include "integration/purchase/PurchaseManager.h"

#include "integration/purchase/PurchaseProperties.h"
#include "integration/purchase/XjPurchase.h"

#include <utility>

namespace purchase {

CPurchaseManager& CPurchaseManager::GetInstance()
{
    // Never destroyed: the back-end's listener must outlive nothing it talks to at exit.
    static CPurchaseManager* const s_manager = new CPurchaseManager();
    return *s_manager;
}

CPurchaseManager::CPurchaseManager(orvane::SproutClientSDK* sdkClient) : m_sdkClient(sdkClient) {}

CPurchaseManager::~CPurchaseManager() = default;

void CPurchaseManager::RegisterCreators()
{
    // The creator captures this, so it must not be called after the manager is gone; m_sdkClient
    // is read when a back-end is made.
    m_creators[CXjPurchase::kStoreName] = [this] { return std::make_unique<CXjPurchase>(*this, m_sdkClient); };
    m_creatorsRegistered = true;
}

void CPurchaseManager::SetStoreCreatorForTesting(const std::string& storeName, Creator creator)
{
    // The built-in creators first, so that they never replace the test's.
    if (!m_creatorsRegistered)
        RegisterCreators();
    m_creators[storeName] = std::move(creator);
}

bool CPurchaseManager::Init(IPurchaseCallback* callback, const std::string& storeName, const std::string& initText)
{
    return SelectStore(callback, storeName, initText, std::string(), std::string());
}

bool CPurchaseManager::SelectStore(IPurchaseCallback* callback, const std::string& storeName,
                                   const std::string& initText, const std::string& text,
                                   const std::string& developerPayload)
{
    if (!m_creatorsRegistered)
        RegisterCreators();
    const auto creator = m_creators.find(storeName);
    if (creator == m_creators.end())
        return false;
    m_storeName = storeName;
    // The old back-end goes before the new one is made, so its destructor has removed its SDK
    // listener before another is added. Items made earlier stay as they are.
    m_backEnd.reset();
    m_backEnd = creator->second();
    m_backEnd->Init(callback, text, developerPayload);
    m_initText = initText;
    return true;
}

CPurchaseManager::Item CPurchaseManager::CreateItem(const std::string& name, const Properties& properties)
{
    // The back-end comes first because it may override CreateItem to return an item type of its
    // own.
    Item item = m_backEnd ? m_backEnd->CreateItem(name, properties) : std::make_shared<CPurchaseItem>(name, properties);
    m_items[name] = item;
    return item;
}

CPurchaseManager::Item CPurchaseManager::GetItem(const std::string& name) const
{
    const auto found = m_items.find(name);
    return found != m_items.end() ? found->second : std::make_shared<CPurchaseItem>();
}

CPurchaseManager::Item CPurchaseManager::FindItem(const std::string& name, bool noCreation) const
{
    const auto found = m_items.find(name);
    if (found != m_items.end())
        return found->second;
    return noCreation ? nullptr : std::make_shared<CPurchaseItem>();
}

CPurchaseManager::Item CPurchaseManager::FindItemByPurchaseId(const std::string& productId) const
{
    // An item without the property has no purchase id, not an empty one: the empty id of
    // a report about no item in particular must not find it.
    for (const auto& [name, item] : m_items) {
        // With two items "a" and "b" that both have the id "p1", "a" is returned, since the map is
        // walked in name order.
        if (item->HasProperty(kPurchaseId) && item->GetProperty(kPurchaseId) == productId)
            return item;
    }
    return std::make_shared<CPurchaseItem>();
}

bool CPurchaseManager::Buy(const std::string& name)
{
    if (!m_backEnd)
        return false;
    // The shared pointer from GetItem lives until the call returns, so the properties stay valid
    // even if a callback replaces the item under that name. An unknown name hands over an empty
    // map, and the result is still true: it tells that the request was passed on, not that
    // anything was bought.
    m_backEnd->Buy(GetItem(name)->GetProperties());
    return true;
}

bool CPurchaseManager::Consume(const std::string& name)
{
    if (!m_backEnd)
        return false;
    m_backEnd->Consume(GetItem(name)->GetProperties());
    return true;
}

bool CPurchaseManager::RequestInfo(const std::string& name)
{
    if (!m_backEnd)
        return false;
    m_backEnd->RequestInfo(GetItem(name)->GetProperties());
    return true;
}

bool CPurchaseManager::IsOwned(const std::string& name)
{
    return m_backEnd && m_backEnd->IsOwned(GetItem(name)->GetProperties());
}

void CPurchaseManager::DeliverPurchaseData()
{
    if (m_backEnd)
        m_backEnd->DeliverPurchaseData();
}

void CPurchaseManager::ResetCallback()
{
    if (m_backEnd)
        m_backEnd->ResetCallback();
}

} // namespace purchase
