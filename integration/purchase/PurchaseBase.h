#pragma once

#include "integration/purchase/PurchaseCallback.h"
#include "integration/purchase/PurchaseItem.h"

#include <memory>
#include <string>

namespace purchase {

// A store back-end: turns the manager's requests about an item into the store's calls
// and reports through the callback.
class CPurchaseBase {
public:
    using Properties = CPurchaseItem::Properties;

    virtual ~CPurchaseBase() = default;
    // Keeps the callback (not owned).
    virtual void Init(IPurchaseCallback* callback, const std::string& text, const std::string& developerPayload);
    virtual bool IsOwned(const Properties& item) = 0;
    virtual void Buy(const Properties& item) = 0;
    virtual void ReservedHook1(const Properties& item) = 0;
    virtual void ReservedHook2(const Properties& item) = 0;
    virtual void Consume(const Properties& item) = 0;
    virtual void RequestInfo(const Properties& item) = 0;
    virtual bool ReservedQuery1() { return false; }
    virtual bool ReservedQuery2(const std::string&, const std::string&) { return true; }
    // A new item with that name and those properties.
    virtual std::shared_ptr<CPurchaseItem> CreateItem(const std::string& name, const Properties& properties);
    // Handles, on the calling thread, what the store reported on its own threads.
    virtual void DeliverPurchaseData() {}

    // Forgets the callback; from then on nothing is called back.
    virtual void ResetCallback() { m_callback = nullptr; }

protected:
    IPurchaseCallback* m_callback = nullptr;
};

} // namespace purchase
