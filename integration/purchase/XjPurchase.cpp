/*
 * Translates item requests into in-app billing calls and the SDK's answers into purchase
 * callbacks. A call's result code goes through Report at once, whereas completed purchases arrive
 * as records through the listener added by Init. OnPurchaseData only queues those records, and
 * DeliverPurchaseData later handles them on the thread that calls it, so the manager's items are
 * not touched from the SDK's threads. One mutex guards both the queue and the callback pointer,
 * and it is released before a callback is called. Init must come before any request, since without
 * m_billing requests do nothing.
 */
#include "integration/purchase/XjPurchase.h"

#include "engine/core/TextConversion.h"
#include "integration/purchase/PurchaseManager.h"
#include "integration/purchase/PurchaseProperties.h"

#include <algorithm>

namespace purchase {

namespace {

const char kPurchaseType[] = "xjPurchaseType";
const char kPurchaseSignature[] = "purchaseSignature";
const char kPurchaseData[] = "purchaseData";
// Where the store's signature and purchase data would stand; the command server
// validates the purchase.
const char kSignaturePlaceholder[] = "sig";
const char kPurchaseDataPlaceholder[] = "placehold";

// Used in place of a store result when HasTransport is false; Report turns it into
// PurchaseError::StoreError.
constexpr int kNoTransport = 5;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

std::string Lookup(const CPurchaseItem::Properties& item, const char* key)
{
    const auto found = item.find(key);
    return found != item.end() ? found->second : std::string();
}

} // namespace

CXjPurchase::CXjPurchase(CPurchaseManager& manager, orvane::SproutClientSDK* sdkClient)
    : m_manager(manager), m_sdkClient(sdkClient)
{
}

CXjPurchase::~CXjPurchase()
{
    // The listener holds this, so it is removed before the queue and the mutex it uses are
    // destroyed.
    if (m_billing != nullptr && m_listener != 0)
        m_billing->GetClient().RemovePurchaseDataListener(m_listener);
}

void CXjPurchase::Init(IPurchaseCallback* callback, const std::string&, const std::string& developerPayload)
{
    {
        // The lock covers only the assignment: the listener takes the same mutex, so holding it
        // across the SDK calls below could block a report that arrives during them.
        std::lock_guard<std::mutex> lock(m_purchaseDataLock);
        m_callback = callback;
    }
    orvane::SproutClientSDK& client = m_sdkClient != nullptr ? *m_sdkClient : orvane::SproutClientSDK::Instance();
    // On a repeated Init the old listener is removed through the old m_billing, before that
    // pointer changes; otherwise each record would be queued twice.
    if (m_billing != nullptr && m_listener != 0)
        m_billing->GetClient().RemovePurchaseDataListener(m_listener);
    m_billing = &client.GetInAppBilling();
    m_developerPayload = developerPayload;
    m_listener = client.AddPurchaseDataListener([this](const PurchaseData& record) { OnPurchaseData(record); });
}

IPurchaseCallback* CXjPurchase::Callback()
{
    // Returns a copy of the pointer and lets go of the lock, so a callback may itself call
    // ResetCallback without blocking on this mutex.
    std::lock_guard<std::mutex> lock(m_purchaseDataLock);
    return m_callback;
}

void CXjPurchase::ResetCallback()
{
    std::lock_guard<std::mutex> lock(m_purchaseDataLock);
    m_callback = nullptr;
}

std::string CXjPurchase::GetProductType(const Properties& item)
{
    // Only the exact text "true" selects "subs"; an absent property or another value gives
    // "inapp".
    return Lookup(item, kPurchaseType) == kTrue ? "subs" : "inapp";
}

void CXjPurchase::Buy(const Properties& item)
{
    const std::string productId = Lookup(item, kPurchaseId);
    if (m_billing == nullptr || productId.empty())
        return;
    const int code =
        HasTransport() ? m_billing->SellProduct(productId, GetProductType(item), m_developerPayload) : kNoTransport;
    // A code of 0 calls nothing back here; success is told later, when the purchase record is
    // delivered.
    Report(productId, code);
}

void CXjPurchase::Consume(const Properties& item)
{
    const std::string productId = Lookup(item, kPurchaseId);
    // The token is the one HandlePurchaseData stored in the item on purchase, so an item without a
    // delivered or loaded token is left alone, with no callback.
    const std::string token = Lookup(item, kBillingData);
    if (m_billing == nullptr || productId.empty() || token.empty())
        return;
    const int code = HasTransport() ? m_billing->ConsumePurchase(token) : kNoTransport;
    Report(productId, code);
}

void CXjPurchase::RequestInfo(const Properties& item)
{
    const std::string productId = Lookup(item, kPurchaseId);
    if (m_billing == nullptr || item.empty() || productId.empty())
        return;
    RequestProductDetails({productId}, GetProductType(item));
}

void CXjPurchase::RequestProductDetails(const std::vector<std::string>& productIds, const std::string& productType)
{
    if (productIds.empty() || m_billing == nullptr)
        return;
    std::vector<orvane::SproutClientSDKInAppBilling::ProductDetails> details;
    const int code = HasTransport() ? m_billing->GetProductDetails(productType, productIds, &details) : kNoTransport;
    // The code concerns the whole request, so it is reported with an empty id and not against one
    // of the products.
    Report(std::string(), code);
    // Starts as all the requested ids and loses each one that has a record. Whatever remains ends
    // as NoSuchProduct, including every id when there was no transport and details stayed empty.
    std::vector<std::string> missing = productIds;
    for (const auto& record : details) {
        const auto found = std::find(missing.begin(), missing.end(), record.productId);
        if (found != missing.end())
            missing.erase(found);
        // For a product that no item has, this is a new empty item: it is filled and passed to the
        // callback, but the manager does not keep it.
        const std::shared_ptr<CPurchaseItem> item = m_manager.FindItemByPurchaseId(record.productId);
        FillPrice(*item, record.price);
        if (IPurchaseCallback* callback = Callback())
            callback->OnReceiveInfo(item);
    }
    if (IPurchaseCallback* callback = Callback()) {
        for (const std::string& id : missing)
            callback->OnFail(m_manager.FindItemByPurchaseId(id), PurchaseError::NoSuchProduct);
    }
}

// "price" is the display text; "currency" is what stands before the first and after the
// last digit, white space left out. A text without digits leaves "currency" alone.
void CXjPurchase::FillPrice(CPurchaseItem& item, const std::string& price) const
{
    const std::u16string text = zj::core::Utf8ToWide(price);
    const auto first = std::find_if(text.begin(), text.end(), IsDigit);
    item.SetProperty(kPrice, zj::core::WideToUtf8(text));
    if (first == text.end())
        return;
    // The base of the reverse iterator points just past the last digit, so [first, last) spans the
    // whole amount with its separators. In "1 299,00 €" that is "1 299,00", and the rest without
    // the space gives "€"; "$4.99" gives "$".
    const auto last = std::find_if(text.rbegin(), text.rend(), IsDigit).base();
    std::u16string currency;
    for (auto c = text.begin(); c != text.end(); ++c) {
        if ((c < first || c >= last) && !IsSpace(*c))
            currency += *c;
    }
    item.SetProperty(kCurrency, zj::core::WideToUtf8(currency));
}

void CXjPurchase::Report(const std::string& productId, int code)
{
    IPurchaseCallback* callback = Callback();
    if (callback == nullptr)
        return;
    switch (code) {
    case 1:
        callback->OnFail(m_manager.FindItemByPurchaseId(productId), PurchaseError::Cancelled);
        break;
    case 3:
        callback->OnFail(m_manager.FindItemByPurchaseId(productId), PurchaseError::ProductUnavailable);
        break;
    case 4:
        callback->OnFail(m_manager.FindItemByPurchaseId(productId), PurchaseError::NoSuchProduct);
        break;
    case 5:
    case 6:
    case orvane::SproutClientSDKInAppBilling::kCallFailed:
        callback->OnFail(m_manager.FindItemByPurchaseId(productId), PurchaseError::StoreError);
        break;
    case 7:
        callback->OnAlreadyPurchased(m_manager.FindItemByPurchaseId(productId));
        break;
    default: // 0: the purchase completes with its purchase data; 2, 8 and others: nothing
        break;
    }
}

void CXjPurchase::OnPurchaseData(const PurchaseData& record)
{
    std::lock_guard<std::mutex> lock(m_purchaseDataLock);
    m_pending.push_back(record);
}

void CXjPurchase::DeliverPurchaseData()
{
    std::vector<PurchaseData> records;
    {
        std::lock_guard<std::mutex> lock(m_purchaseDataLock);
        // Swapping under the lock keeps it short and lets callbacks run without it. Records that
        // arrive meanwhile wait for the next call, and the order of arrival is kept.
        records.swap(m_pending);
    }
    for (const PurchaseData& record : records)
        HandlePurchaseData(record);
}

void CXjPurchase::HandlePurchaseData(const PurchaseData& record)
{
    const std::shared_ptr<CPurchaseItem> item = m_manager.FindItemByPurchaseId(record.productId);
    switch (record.purchaseState) {
    case 0:
    case 2:
        // The properties are set before the callback so that it sees the finished item, and they
        // are set even when no callback is left. The token stored here is what Consume needs
        // later.
        item->SetProperty(kBillingData, record.purchaseToken);
        item->SetProperty(kPurchased, kTrue);
        item->SetProperty(kPurchaseSignature, kSignaturePlaceholder);
        item->SetProperty(kPurchaseData, kPurchaseDataPlaceholder);
        if (IPurchaseCallback* callback = Callback())
            callback->OnSuccessfull(item);
        break;
    case 1:
        // The item itself stays unchanged in this state; only the callback learns of it.
        if (IPurchaseCallback* callback = Callback())
            callback->OnFail(item, PurchaseError::Cancelled);
        break;
    default:
        break;
    }
}

} // namespace purchase
