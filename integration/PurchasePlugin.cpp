/*
 * Turns store purchases into numbered transactions that count as successful only after the server
 * has accepted their receipt. The constructor fills the purchase manager with the items of the
 * billing file. Buy opens a transaction, and the store's reports come back through
 * CPurchaseCallback, which passes them to the plug-in. PurchaseSuccessfull then sends the receipt,
 * and ValidationCallback settles the transaction and consumes the item if it was accepted. A
 * property on the item links it to its transaction, and each change of status is sent to the game
 * as an event.
 */
#include "integration/PurchasePlugin.h"

#include "engine/core/AppSettings.h"
#include "engine/core/KeyString.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/api/Social.h"
#include "game/profile/ClientPurchase.h"
#include "integration/purchase/PurchaseItem.h"
#include "integration/purchase/PurchaseManager.h"
#include "integration/purchase/PurchaseProperties.h"
#include "qe/AttributeNumbers.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace integration {

using game::Value;
using zj::core::CKeyStringStorage;
using zj::core::CSettingsGroup;

namespace {

const char kLogChannel[] = "PURCHASE_PLUGIN";
constexpr int kLogLevel = 1;
const char16_t kBillingFile[] = u"properties/billing.xml";

// Written on the item by OpenTransaction and read back by FindTransactionId: the link from a store
// report to its transaction.
const char kTransactionIdProperty[] = "internal_transaction_id";
const char kPurchaseSignature[] = "purchaseSignature";
const char kPurchaseData[] = "purchaseData";
const char kPriceValue[] = "priceValue";
const char kCurrencyCode[] = "currencyCode";
const char kPriceRounded[] = "priceRounded";
const char kPriceCents[] = "priceCents";
const char kCustomPrice[] = "custom_price";

#define PURCHASE_LOG(...) zj::core::GetLog().Write(kLogChannel, kLogLevel, __VA_ARGS__)

CKeyStringStorage<256> Key(const std::string& text)
{
    CKeyStringStorage<256> key;
    key.Assign(1, text.c_str());
    return key;
}

// An item's name is the game's purchase id in decimal; anything else reads 0.
int32_t NameToInt(const std::string& name)
{
    // The whole text must be used up: "42" gives 42, while "42a", the empty text and a number too
    // large for 32 bits all give 0.
    int32_t value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    return error == std::errc() && end == name.data() + name.size() ? value : 0;
}

// A price text as a number whatever the C locale; a text that is not one number gives 0.
float ReadDecimal(const std::string& text)
{
    float value = 0.0f;
    // Infinity and NaN are refused as well, so neither can get into the validation request or the
    // cost given to the game.
    if (!qe::dump::ParseFloat(text, &value) || !std::isfinite(value))
        return 0.0f;
    return value;
}

// "name" of the group "billing" of "settings"; empty when missing.
std::string ReadBillingName()
{
    // Either group may be missing. The plug-in then runs with an empty billing name, for which
    // CreateItems makes no items.
    const CSettingsGroup* settings = zj::core::GetAppSettings()->GetRoot().FindChild(Key("settings"), false);
    const CSettingsGroup* billing = settings ? settings->FindChild(Key("billing"), false) : nullptr;
    return billing ? billing->GetAttribute(Key("name")) : std::string();
}

// {"isCurrency": the entry's attribute} and then every attribute of the store's child.
purchase::CPurchaseItem::Properties ItemProperties(const CSettingsGroup& entry, const CSettingsGroup& store)
{
    purchase::CPurchaseItem::Properties properties;
    // Set before the loop, so a store attribute of the same name replaces it.
    properties[purchase::kIsCurrency] = entry.GetAttribute(Key(purchase::kIsCurrency));
    for (size_t index = 0; index < store.GetAttributeCount(); ++index) {
        const zj::core::CKeyString& key = store.GetAttributeKey(index);
        properties[key.GetText()] = store.GetAttribute(key);
    }
    return properties;
}

} // namespace

void CPurchasePlugin::CPurchaseCallback::OnSuccessfull(const Item& item)
{
    PURCHASE_LOG("PurchaseDebugLog. We are in CPurchaseCallback::OnSuccessfull!");
    m_plugin->PurchaseSuccessfull(item);
}

// The kind of error is dropped: the plug-in handles all failures alike.
void CPurchasePlugin::CPurchaseCallback::OnFail(const Item& item, purchase::PurchaseError)
{
    PURCHASE_LOG("PurchaseDebugLog. We are in CPurchaseCallback::OnFail!");
    m_plugin->OnFail(item);
}

// Counts as a success, so a purchase the player already owns goes through the same server
// validation as a new one.
void CPurchasePlugin::CPurchaseCallback::OnAlreadyPurchased(const Item& item)
{
    PURCHASE_LOG("PurchaseDebugLog. We are in CPurchaseCallback::OnAlreadyPurchased! ItemId: %s",
                 item->GetName().c_str());
    m_plugin->PurchaseSuccessfull(item);
}

void CPurchasePlugin::CPurchaseCallback::OnReceiveInfo(const Item& item)
{
    PURCHASE_LOG("PurchaseDebugLog. We are in CPurchaseCallback::OnReceiveInfo!");
    m_plugin->OnReceiveInfo(item);
}

CPurchasePlugin::CPurchasePlugin() : CPurchasePlugin(purchase::CPurchaseManager::GetInstance()) {}

// m_self holds the plug-in's own address. Validation requests keep only weak references to it,
// which can no longer be locked once the plug-in is gone.
CPurchasePlugin::CPurchasePlugin(purchase::CPurchaseManager& manager)
    : m_callback(std::make_unique<CPurchaseCallback>(this)), m_manager(manager),
      m_self(std::make_shared<CPurchasePlugin*>(this))
{
    PURCHASE_LOG("CPurchasePlugin::CPurchasePlugin()");
    // Must be read before InitStore, which opens the store under this name and picks the items by
    // it.
    m_billingName = ReadBillingName();
    PURCHASE_LOG("Billing: %s", m_billingName.c_str());
    InitStore(m_billingName);
}

CPurchasePlugin::~CPurchasePlugin()
{
    // The manager and its back-end live on; nothing of theirs may call the callback later.
    m_manager.ResetCallback();
    m_callback.reset();
}

void CPurchasePlugin::Update()
{
    m_manager.DeliverPurchaseData();
}

std::string CPurchasePlugin::GetPlatform() const
{
    // Only these two names are known, compared exactly; any other, the empty one included, gives
    // "unknown".
    if (m_billingName == "pqm_pc")
        return "pqm";
    if (m_billingName == "xj_pc")
        return "xj";
    return "unknown";
}

void CPurchasePlugin::InitStore(const std::string& billingName)
{
    // The manager is set up before CreateItems puts the items into it.
    m_manager.Init(m_callback.get(), billingName, std::string());
    CreateItems(billingName);
}

// Walks from "billing" to the group named after the social network and then over its entries. An
// entry becomes an item only if it has a child named like the current store: with the billing name
// "xj_pc", an entry with the id "7" and a child "xj_pc" becomes item "7", and one without that
// child is passed over.
void CPurchasePlugin::CreateItems(const std::string& billingName)
{
    CSettingsGroup root;
    if (!zj::core::CSettings::LoadXml(root, zj::fs::CPath(kBillingFile))) {
        PURCHASE_LOG("InitStore: properties/billing.xml cannot be read; no purchase items");
        return;
    }
    // Runs inside the constructor, so the social plug-in has to be reachable before this one is
    // made.
    const game::api::ISocial* social = game::GetSocial();
    if (!social) {
        PURCHASE_LOG("InitStore: no social plug-in names the network; no purchase items");
        return;
    }
    const CSettingsGroup* billing = root.FindChild(Key("billing"), false);
    const CSettingsGroup* network = billing ? billing->FindChild(Key(social->GetNetworkName()), false) : nullptr;
    if (!network)
        return;
    const CKeyStringStorage<256> storeKey = Key(billingName);
    for (const CSettingsGroup* entry = network->GetFirstChild(); entry; entry = entry->GetNextSibling()) {
        // Without a billing name no entry is searched, and each one is skipped.
        const CSettingsGroup* store = billingName.empty() ? nullptr : entry->FindChild(storeKey, false);
        if (!store)
            continue;
        m_manager.CreateItem(entry->GetAttribute(Key("id")), ItemProperties(*entry, *store));
    }
}

// Gives the new transaction's id, or 0 when there is no such item. The id says nothing about
// success: the outcome arrives later as status events.
int32_t CPurchasePlugin::Buy(int32_t purchaseId)
{
    const std::string name = std::to_string(purchaseId);
    const Item item = m_manager.GetItem(name);
    const bool owned = m_manager.IsOwned(name);
    // An unknown item shows itself by its empty name, and no transaction is opened for it.
    if (item->GetName().empty())
        return 0;
    const int32_t transactionId = OpenTransaction(item);
    PURCHASE_LOG("PurchaseDebugLog. Before item->Buy. Purchase: %s Transaction: %i Is Owned %s", name.c_str(),
                 transactionId, owned ? "TRUE" : "FALSE");
    // An owned item is not bought a second time; the receipt it already carries goes straight to
    // validation.
    if (owned)
        PurchaseSuccessfull(item);
    else
        m_manager.Buy(name);
    return transactionId;
}

int32_t CPurchasePlugin::OpenTransaction(const Item& item)
{
    // Raised before use, so each transaction gets an id of its own, one above the last. Callers
    // read 0 as "no transaction".
    const int32_t transactionId = ++m_lastTransactionId;
    Transaction& transaction = m_transactions[transactionId];
    // Replaces the id of an earlier purchase, so an item bought twice leads to its newest
    // transaction.
    item->SetProperty(kTransactionIdProperty, std::to_string(transactionId));
    // Must be set before ChangeStatus, which reads the item's name for its event.
    transaction.item = item;
    ChangeStatus(transactionId, PURCHASE_STATUS_IN_PROGRESS);
    return transactionId;
}

// The one place where a status changes, and so where the game hears of it. An unknown id or an
// unchanged status sends no event.
void CPurchasePlugin::ChangeStatus(int32_t transactionId, int32_t status)
{
    const auto found = m_transactions.find(transactionId);
    if (found == m_transactions.end())
        return;
    Transaction& transaction = found->second;
    PURCHASE_LOG("ChangeStatus. Old %i  New %i", transaction.status, status);
    if (transaction.status == status)
        return;
    const int32_t oldStatus = transaction.status;
    // Stored before the event goes out, so a handler that calls GetTransactionInfo sees the new
    // status.
    transaction.status = status;
    Value event = game::MakeEvent("purchase_status_updated");
    game::EventParam(event, "purchase_id") = NameToInt(transaction.item->GetName());
    game::EventParam(event, "transaction_id") = transactionId;
    game::EventParam(event, "old_status") = oldStatus;
    game::EventParam(event, "status") = status;
    game::SendEvent(event);
}

// Gives 0 when the item carries no id or one that matches no transaction. Ids are compared as
// text, so a damaged property needs no parsing: "3" finds transaction 3, "03" finds none.
int32_t CPurchasePlugin::FindTransactionId(const Item& item)
{
    const std::string text = item->GetProperty(kTransactionIdProperty);
    PURCHASE_LOG("GetTransactionInfo. PurchaseId: %s. Count: %i. Transaction id: %s", item->GetName().c_str(),
                 static_cast<int>(m_transactions.size()), text.c_str());
    if (!item->HasProperty(kTransactionIdProperty))
        return 0;
    for (const auto& [id, transaction] : m_transactions) {
        if (std::to_string(id) == text)
            return id;
    }
    return 0;
}

// Reached from a store success, from an "already purchased" report and from Buy for an owned item.
// A transaction in progress goes on to validation, and so does a failed one: a new report gives it
// another try.
void CPurchasePlugin::PurchaseSuccessfull(const Item& item)
{
    PURCHASE_LOG("PurchaseDebugLog. We are in CPurchaseCallback::PurchaseSuccessfull! ItemId: %s",
                 item->GetName().c_str());
    int32_t transactionId = FindTransactionId(item);
    if (transactionId == 0) {
        // Paid for in an earlier run (or outside this one): the player gets it once the
        // server accepts it, like any other purchase.
        if (item->GetName().empty()) {
            PURCHASE_LOG("PurchaseSuccessfull: no item carries the purchase; it is left to the store");
            return;
        }
        transactionId = OpenTransaction(item);
    }
    // The id was either found in the map or just opened, so this access never adds an empty
    // transaction.
    Transaction& transaction = m_transactions[transactionId];
    // The store reports a purchase until it is consumed: a repeated report must neither
    // validate it again nor credit it again.
    if (transaction.status == PURCHASE_STATUS_VALIDATING)
        return;
    if (transaction.status == PURCHASE_STATUS_SUCCESSFUL) {
        PURCHASE_LOG("PurchaseSuccessfull: transaction %i is validated; consuming it again", transactionId);
        m_manager.Consume(transaction.item->GetName());
        return;
    }
    // The receipt is taken from the item the transaction holds, which need not be the same object
    // as the one reported.
    const Item& bought = transaction.item;
    // Without both parts there is nothing the server could check. The status stays as it is, and a
    // later report of the item comes through here again.
    if (!bought->HasProperty(kPurchaseSignature) || !bought->HasProperty(kPurchaseData))
        return;
    // Set before the request leaves. The other way round, an answer that came at once would have
    // its final status overwritten, and a repeated report could start a second validation.
    ChangeStatus(transactionId, PURCHASE_STATUS_VALIDATING);
    SendValidationRequest(transactionId, bought->GetProperty(purchase::kPurchaseId),
                          bought->GetProperty(kPurchaseSignature), bought->GetProperty(kPurchaseData));
}

void CPurchasePlugin::SendValidationRequest(int32_t transactionId, const std::string& productId,
                                            const std::string& signature, const std::string& purchaseData)
{
    PURCHASE_LOG("CPurchasePlugin::SendValidationRequest");
    const auto found = m_transactions.find(transactionId);
    if (found == m_transactions.end())
        return;
    const Item& item = found->second.item;
    const game::profile::CClientInfo::UserProfileInfo* info = game::GetUserProfileInfo();
    // Without profile information the request carries the user id 0.
    const int32_t userId = info ? info->userId : 0;

    Value data(Value::ValueTypeObject);
    data["user_id"] = userId;
    data["dict_id"] = item->GetName();
    data["key"] = signature;
    data["product_id"] = productId;
    // A reference to the element inside data, filled completely before further keys are added to
    // data.
    Value& receipt = data["purchase"] = Value(Value::ValueTypeObject);
    receipt["response"] = purchaseData;
    receipt["signature"] = signature;
    data["action"] = 0;
    data["actionType"] = -2;
    // The key is left out when the item has no price, while a price that cannot be read is sent as
    // 0.
    if (item->HasProperty(kPriceValue))
        data["price"] = ReadDecimal(item->GetProperty(kPriceValue));
    data["currency"] = item->GetProperty(kCurrencyCode);

    game::profile::CClientPurchase* section = game::GetPurchaseClient();
    if (!section) {
        PURCHASE_LOG("CPurchasePlugin::SendValidationRequest without a purchase section; transaction %i waits",
                     transactionId);
        return;
    }
    // The answer may come after the plug-in has been deleted; the lock then fails and the answer
    // is dropped. The handler also keeps the id and not the transaction itself, which
    // ValidationCallback looks up anew.
    const std::weak_ptr<CPurchasePlugin*> self = m_self;
    const bool sent = section->SendValidation(data, [self, transactionId](const Value& request, const Value& answer) {
        if (const std::shared_ptr<CPurchasePlugin*> plugin = self.lock())
            (*plugin)->ValidationCallback(request, answer, transactionId);
    });
    if (!sent) {
        PURCHASE_LOG("CPurchasePlugin::SendValidationRequest not sent; transaction %i waits", transactionId);
        return;
    }
    PURCHASE_LOG("CPurchasePlugin::SendValidationRequest Send request. UserId: %i", userId);
}

// Settles a transaction by the server's answer: {"success": 1} accepts, while {"success": 0} and
// an answer without the key refuse.
void CPurchasePlugin::ValidationCallback(const Value&, const Value& answer, int32_t transactionId)
{
    PURCHASE_LOG("CPurchasePlugin::ValidationCallback");
    const auto found = m_transactions.find(transactionId);
    if (found == m_transactions.end())
        return;
    // A JSON true is no integer and reads 0: only a number other than 0 accepts.
    const bool valid = answer.HasKey("success") && answer["success"].AsInt() != 0;
    if (valid) {
        PURCHASE_LOG("CPurchasePlugin::ServerCallback PURCHASE_STATUS_SUCCESSFUL");
        // Paid for from here on: a consume the store refuses keeps the status and is
        // tried again with the store's next report.
        ChangeStatus(transactionId, PURCHASE_STATUS_SUCCESSFUL);
        // Comes after the status change, because a failure the store reports during this call goes
        // to OnFail, which spares only a transaction already marked successful.
        m_manager.Consume(found->second.item->GetName());
    } else {
        PURCHASE_LOG("CPurchasePlugin::ServerCallback PURCHASE_STATUS_FAIL");
        // The item is not consumed here, so the purchase stays with the store and a new report can
        // have it validated again.
        ChangeStatus(transactionId, PURCHASE_STATUS_FAIL);
    }
}

void CPurchasePlugin::OnFail(const Item& item)
{
    const int32_t transactionId = FindTransactionId(item);
    // A failure that belongs to no transaction still reaches the game, as a general error that
    // names no purchase.
    if (transactionId < 1) {
        game::SendEvent(game::MakeEvent("purchase_error"));
        return;
    }
    // A validated purchase stays paid for whatever the store says afterwards (a refused
    // consume): its next report consumes it again.
    if (m_transactions[transactionId].status == PURCHASE_STATUS_SUCCESSFUL) {
        PURCHASE_LOG("OnFail: transaction %i is validated and keeps its status", transactionId);
        return;
    }
    ChangeStatus(transactionId, PURCHASE_STATUS_FAIL);
}

void CPurchasePlugin::OnReceiveInfo(const Item& item)
{
    // Taken off the list before the event, so a handler that calls GetPurchaseInfo gets the full
    // data and not the waiting state.
    m_pendingInfo.erase(item->GetName());
    Value event = game::MakeEvent("purchase_info_updated");
    game::EventParam(event, "purchase_id") = NameToInt(item->GetName());
    game::SendEvent(event);
}

// Asks the store once per item at a time: an unknown item and one whose answer is still awaited
// are ignored.
void CPurchasePlugin::RequestPurchaseInfo(int32_t purchaseId)
{
    const std::string name = std::to_string(purchaseId);
    const Item item = m_manager.FindItem(name, true);
    if (!item || IsPending(name))
        return;
    // Marked before the request, since OnReceiveInfo removes the mark. If the answer came during
    // the call and the mark were set afterwards, the item would go on counting as waiting.
    m_pendingInfo.insert(name);
    m_manager.RequestInfo(name);
    PURCHASE_LOG("RequestPurchaseInfo %s", name.c_str());
}

Value CPurchasePlugin::GetPurchaseInfo(int32_t purchaseId) const
{
    const std::string name = std::to_string(purchaseId);
    const bool pending = IsPending(name);
    Value info(Value::ValueTypeObject);
    info["purchase_id"] = purchaseId;
    // 1 while the store's answer is awaited, otherwise 2. An unknown item also reads 2 and is told
    // apart by the missing price keys.
    info["data_status"] = pending ? 1 : 2;
    // A waiting item is not looked up at all, so prices about to be replaced are not given out.
    const Item item = pending ? nullptr : m_manager.FindItem(name, true);
    if (!item)
        return info;
    info["custom_price"] = item->GetProperty(kCustomPrice) == purchase::kTrue;
    // The rounded price wins over the plain one: with "2" and "1.99" on the item the cost is "2".
    // With neither, the key is missing.
    if (item->HasProperty(kPriceRounded))
        info["local_cost"] = item->GetProperty(kPriceRounded);
    else if (item->HasProperty(purchase::kPrice))
        info["local_cost"] = item->GetProperty(purchase::kPrice);
    if (item->HasProperty(kPriceCents))
        info["statistic_cost"] = ReadDecimal(item->GetProperty(kPriceCents));
    return info;
}

Value CPurchasePlugin::GetTransactionInfo(int32_t transactionId) const
{
    const auto found = m_transactions.find(transactionId);
    // An unknown id gives an empty value and not an object.
    if (found == m_transactions.end())
        return Value();
    const Transaction& transaction = found->second;
    Value info(Value::ValueTypeObject);
    info["id"] = NameToInt(transaction.item->GetName());
    info["transaction_id"] = transactionId;
    info["status"] = transaction.status;
    // The receipt's key and order id are given only once the transaction is settled, either way;
    // until then the answer ends here.
    if (transaction.status != PURCHASE_STATUS_SUCCESSFUL && transaction.status != PURCHASE_STATUS_FAIL)
        return info;
    if (transaction.item->HasProperty(kPurchaseSignature))
        info["key"] = transaction.item->GetProperty(kPurchaseSignature);
    if (transaction.item->HasProperty(kPurchaseData)) {
        // The purchase data is itself JSON text, parsed here just to take out the order id, which
        // is passed on only if present.
        const Value data = Value::FromJson(transaction.item->GetProperty(kPurchaseData));
        if (data.HasKey("orderId"))
            info["feature_id"] = data["orderId"];
    }
    return info;
}

Value CPurchasePlugin::GetTransactionIds() const
{
    Value ids(Value::ValueTypeArray);
    // Writing at the index equal to the size appends. Transactions of every status are listed, the
    // settled ones too.
    for (const auto& entry : m_transactions)
        ids[ids.Size()] = entry.first;
    return ids;
}

void CPurchasePlugin::ConsumeTransaction(int32_t transactionId)
{
    // An unknown id is ignored. The transaction's status is neither checked nor set here, so the
    // choice of the moment lies with the caller.
    const auto found = m_transactions.find(transactionId);
    if (found != m_transactions.end())
        m_manager.Consume(found->second.item->GetName());
}

// True when no transaction waits for the store or the server, so also when there are none. Price
// requests still under way do not count.
bool CPurchasePlugin::IsIdle() const
{
    for (const auto& entry : m_transactions) {
        if (entry.second.status == PURCHASE_STATUS_IN_PROGRESS || entry.second.status == PURCHASE_STATUS_VALIDATING)
            return false;
    }
    return true;
}

} // namespace integration
