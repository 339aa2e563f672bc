/*
 * Loads the packs in Update, asks the plug-in for their prices and then handles the paid purchases
 * that came too early. ReceiveEvent sorts the plug-in's events into price updates, status changes
 * and errors. A paid status runs through GrantMoneyPack and then FinishPurchase, the same pair
 * BuyMoneyPack calls directly when there is no plug-in. Validations are separate from the packs:
 * SendValidation files a completion under a sequence number, and ProcessResponse takes it out by
 * that number.
 */
#include "game/profile/ClientPurchase.h"

#include "engine/core/Log.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/GameHooks.h"
#include "game/app/WindowsManager.h"
#include "game/app/api/Purchase.h"
#include "game/app/api/Server.h"
#include "game/app/api/Statistics.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/PurchaseBonus.h"
#include "game/ui/Window.h"

#include <utility>

namespace game::profile {
namespace {

const char kLogChannel[] = "PURCHASE_CLIENT";
constexpr int kLogLevel = 1;
constexpr int kStatusPaid = 1;
constexpr int kStatusFailed = 2;

api::IPurchase* GetPurchasePlugin()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetPurchase() : nullptr;
}

// Takes over the window in both branches, so a caller must not use the pointer afterwards: without
// a manager it may already be freed.
void QueueWindow(ui::CWindow* window)
{
    CWindowsManager* windows = GetWindowsManager();
    if (windows)
        windows->EnqueueWindow(window);
    else if (window) // nobody takes it over: its count frees it
        const zj::misc::CRefPtr<ui::CWindow> release(window);
}

bool IsInteger(const Value& value)
{
    return value.GetType() == Value::ValueTypeInt || value.GetType() == Value::ValueTypeInt64;
}

int32_t ReadMode(const std::string& mode)
{
    if (mode == "best")
        return MoneyPack::kBest;
    if (mode == "top")
        return MoneyPack::kTop;
    return MoneyPack::kOther;
}

// Listeners may get -1 for both numbers, when the failure names no pack.
void SendPackEvent(const char* name, int32_t packId, int index)
{
    Value event = MakeEvent(name);
    EventParam(event, "pack_id") = packId;
    EventParam(event, "pack_index") = index;
    SendEvent(event);
}

} // namespace

CClientPurchase::CClientPurchase(CProtocol* protocol) : CClientBase(protocol)
{
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->AddEventReceiver(this);
    Reset();
}

// The application holds a plain pointer to this receiver, so it has to be taken off the list
// before the object goes.
CClientPurchase::~CClientPurchase()
{
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->RemoveEventReceiver(this);
}

// The held purchases are left alone on purpose of the flow: they are already paid and are credited
// once the packs have been read again.
void CClientPurchase::Reset()
{
    m_packsNeeded = true;
    m_moneyPacks.clear();
    m_lifePackages.clear();
    m_linkedPacks.clear();
}

void CClientPurchase::Update()
{
    if (!m_packsNeeded)
        return;
    const Value* dictionaries = GetDictionaryObject();
    if (!dictionaries)
        return;
    // Cleared before the held purchases are handled, so a paid event that arrives from here on is
    // no longer put aside.
    m_packsNeeded = false;
    ReadPacks(*dictionaries);
    RequestPackPrices();
    // The packs must be read by now, or FindMoneyPack would miss them and the paid purchase would
    // end as an error. Swapping into a local list empties the member and keeps the loop apart from
    // any event added to it meanwhile.
    std::list<Value> held;
    held.swap(m_heldPurchases);
    for (const Value& event : held)
        OnPurchaseStatus(event);
}

// Does not clear the lists first; a second call without Reset would add the same packs again, and
// the searches by id would still find the earlier ones.
void CClientPurchase::ReadPacks(const Value& dictionaries)
{
    for (const Value& entry : dictionaries["packages"]["lifes"].AsList()) {
        auto package = std::make_shared<LifePackage>();
        package->id = entry["id"].AsInt();
        package->count = entry["count"].AsInt();
        package->real = entry["real"].AsInt();
        package->permanent = entry["permanent"].AsBool();
        m_lifePackages.push_back(std::move(package));
    }
    // Stays empty without a plug-in, and then the price falls back to the plain sum: a sum of 99
    // is shown as "99".
    std::string priceKey;
    if (api::IPurchase* purchase = GetPurchasePlugin())
        priceKey = purchase->GetPlatform() == "appstore" ? "sum_ios" : "sum_android";
    for (const Value& entry : dictionaries["reals"].AsList()) {
        auto pack = std::make_shared<MoneyPack>();
        pack->id = entry["id"].AsInt();
        pack->real = entry["real"].AsInt();
        pack->sum = entry["sum"].AsInt();
        pack->days = entry["days"].AsInt();
        pack->profit = entry["profit"].AsString();
        pack->mode = ReadMode(entry["mode"].AsString());
        // Both arms become one temporary string, which the reference keeps alive to the end of
        // this pass.
        const std::string& price = priceKey.empty() ? std::string() : entry[priceKey].AsString();
        pack->localCost = price.empty() ? std::to_string(pack->sum) : price;
        m_moneyPacks.push_back(std::move(pack));
    }
}

// infoPending stays set until OnPackInfoUpdated gets an object for the pack, so an answer without
// details leaves the pack pending.
void CClientPurchase::RequestPackPrices()
{
    api::IPurchase* purchase = GetPurchasePlugin();
    if (!purchase)
        return;
    for (const std::shared_ptr<MoneyPack>& pack : m_moneyPacks) {
        pack->infoPending = true;
        purchase->RequestPurchaseInfo(pack->id);
    }
    // ReadPacks does not fill this list; it holds what was put in through GetLinkedPacks since the
    // last Reset.
    for (const std::shared_ptr<LinkedPack>& pack : m_linkedPacks) {
        pack->infoPending = true;
        purchase->RequestPurchaseInfo(pack->id);
    }
}

// An event that lacks a needed member is dropped. Of the status events only paid ones are held
// back; a failure can be reported without knowing the pack.
void CClientPurchase::ReceiveEvent(const Value& event)
{
    if (!event.HasKey("id"))
        return;
    const std::string& id = event["id"].AsString();
    if (id == "purchase_info_updated" && event.HasKey("purchase_id")) {
        OnPackInfoUpdated(event["purchase_id"].AsInt());
    } else if (id == "purchase_status_updated" && event.HasKey("status") && event.HasKey("purchase_id")) {
        // The plug-in has consumed a paid purchase already: it must wait for the packs.
        if (m_packsNeeded && event["status"].AsInt() == kStatusPaid)
            m_heldPurchases.push_back(event);
        else
            OnPurchaseStatus(event);
    } else if (id == "purchase_error") {
        // This event is not tied to a pack here, so -1 stands for both the id and the index.
        FinishPurchase(-1, -1, false);
    }
}

// A paid purchase is credited only with a plug-in, a transaction id and a known pack, else it is
// reported as an error. A status other than paid or failed changes nothing.
void CClientPurchase::OnPurchaseStatus(const Value& event)
{
    const int32_t packId = event["purchase_id"].AsInt();
    const int index = GetPackIndex(packId);
    switch (event["status"].AsInt()) {
    case kStatusPaid: {
        // Holding the shared pointer keeps the pack alive through GrantMoneyPack, which takes a
        // plain reference, even if the lists are cleared in the meantime.
        const std::shared_ptr<MoneyPack> pack = FindMoneyPack(packId);
        if (GetPurchasePlugin() && event.HasKey("transaction_id") && pack) {
            zj::core::GetLog().Write(kLogChannel, kLogLevel, "CClientPurchase::BuyMoneyPack PackId: %i", packId);
            GrantMoneyPack(*pack, index);
            FinishPurchase(packId, index, true);
        } else {
            FinishPurchase(packId, index, false);
        }
        break;
    }
    case kStatusFailed: FinishPurchase(packId, index, false); break;
    default: break;
    }
}

// The bonus is worked out once, so the balance and the notice are given the same amount.
void CClientPurchase::GrantMoneyPack(const MoneyPack& pack, int index)
{
    const int amount = GetAmountWithPurchaseBonus(pack.real);
    if (CClientInfo* info = GetInfoClient())
        info->AddCurrency(CClientInfo::kDiamonds, amount, false);
    if (const auto& make = GetGameHooks().makeBuyDiamondsNotice)
        QueueWindow(make(index, amount));
}

// Comes after the grant, so those who receive the success event find the diamonds already added.
// Statistics get the dictionary's sum, not the localCost shown to the player.
void CClientPurchase::FinishPurchase(int32_t packId, int index, bool success)
{
    if (success) {
        const std::shared_ptr<MoneyPack> pack = FindMoneyPack(packId);
        api::IStatistics* statistics = GetStatistics();
        if (pack && statistics)
            statistics->OnInAppPurchase(pack->id, static_cast<float>(pack->sum));
    }
    SendPackEvent(success ? "client_purchase_success" : "client_purchase_error", packId, index);
}

void CClientPurchase::OnPackInfoUpdated(int32_t packId)
{
    api::IPurchase* purchase = GetPurchasePlugin();
    const std::shared_ptr<MoneyPack> pack = purchase ? FindMoneyPack(packId) : nullptr;
    if (!pack)
        return;
    const Value info = purchase->GetPurchaseInfo(packId);
    if (info.GetType() != Value::ValueTypeObject)
        return;
    pack->infoPending = false;
    // An item without a price leaves "local_cost" out: the shown price stays.
    const std::string& localCost = info["local_cost"].AsString();
    if (!info["custom_price"].AsBool() && !localCost.empty())
        pack->localCost = localCost;
    // Sent even when the displayed price stayed the same, since infoPending has changed.
    SendPackEvent("client_purchase_info_updated", packId, GetPackIndex(packId));
}

// With a plug-in this only starts the purchase; the diamonds follow when its paid status reaches
// ReceiveEvent. An unknown id matters only without a plug-in, where it returns 0 and grants
// nothing.
int32_t CClientPurchase::BuyMoneyPack(int32_t packId)
{
    if (api::IPurchase* purchase = GetPurchasePlugin())
        return purchase->Buy(packId);
    const std::shared_ptr<MoneyPack> pack = FindMoneyPack(packId);
    if (!pack)
        return 0;
    zj::core::GetLog().Write(kLogChannel, kLogLevel, "CClientPurchase::BuyMoneyPack PackId: %i", packId);
    const int index = GetPackIndex(packId);
    GrantMoneyPack(*pack, index);
    FinishPurchase(packId, index, true);
    return 0;
}

bool CClientPurchase::BuyLifePackage(int32_t packageId)
{
    const std::shared_ptr<LifePackage> package = FindLifePackage(packageId);
    CClientInfo* info = GetInfoClient();
    if (!package || !info)
        return false;
    int32_t purchasedPart = 0;
    int32_t gamePart = 0;
    api::IStatistics* statistics = GetStatistics();
    // Asked before SpendCurrency, while the price is still part of the balance. The two parts are
    // reported again below for a permanent package.
    const bool split = info->SplitDiamondCost(package->real, purchasedPart, gamePart);
    if (split && statistics)
        statistics->OnBuyLivePack(package->id, purchasedPart, gamePart);
    // The payment decides: until it succeeds, no lives are given and no command goes out.
    if (!info->SpendCurrency(CClientInfo::kDiamonds, package->real, true))
        return false;
    // The maximum goes up before the lives are added, so they count against the new limit. A
    // permanent package with count 2 raises the maximum by 2 and also gives 2 lives.
    if (package->permanent) {
        info->AddMaxLives(package->count);
        if (statistics)
            statistics->OnExpandLiveSlots(info->GetUserProfileInfo().maxLives, purchasedPart, gamePart);
    }
    info->AddLives(package->count);
    Value data(Value::ValueTypeObject);
    data["dict_id"] = package->id;
    SendDeferred(kBuyLifePackageCommand, data, 0);
    if (const auto& make = GetGameHooks().makeBuyLivesNotice)
        QueueWindow(make(package));
    return true;
}

bool CClientPurchase::SendValidation(const Value& data, Completion completion)
{
    // Numbers start at 1 and one is used up even when the sending fails, so a later request does
    // not share it.
    const int32_t sequence = ++m_lastSequence;
    Value request(data);
    request["sq"] = sequence;
    if (!SendCommand(kValidationCommand, request))
        return false;
    // Stored only after the command was accepted, so a refused request leaves no entry behind.
    m_validations[sequence] = std::move(completion);
    return true;
}

// Only a "sq" from 1 to INT32_MAX can match, which keeps the AsInt below within 32 bits:
// 2147483648 is ignored. The number is erased on its first answer, so a repeated answer finds
// nothing.
void CClientPurchase::ProcessResponse(int command, const Value& requestData, const Value& answer)
{
    if (command != kValidationCommand || !IsInteger(requestData["sq"]) || requestData["sq"].AsInt64() <= 0
        || requestData["sq"].AsInt64() > INT32_MAX)
        return;
    const auto found = m_validations.find(requestData["sq"].AsInt());
    if (found == m_validations.end())
        return;
    // Taken out first, so that the completion may start another validation.
    const Completion completion = std::move(found->second);
    m_validations.erase(found);
    // The completion gets the data as it was given to SendValidation, without the number added
    // there.
    Value data(requestData);
    data.RemoveKey("sq");
    if (completion)
        completion(data, answer);
}

std::shared_ptr<LifePackage> CClientPurchase::FindLifePackage(int32_t id) const
{
    for (const std::shared_ptr<LifePackage>& package : m_lifePackages) {
        if (package->id == id)
            return package;
    }
    return nullptr;
}

std::shared_ptr<MoneyPack> CClientPurchase::FindMoneyPack(int32_t id) const
{
    for (const std::shared_ptr<MoneyPack>& pack : m_moneyPacks) {
        if (pack->id == id)
            return pack;
    }
    for (const std::shared_ptr<LinkedPack>& pack : m_linkedPacks) {
        if (pack->id == id)
            return pack;
    }
    return nullptr;
}

std::shared_ptr<MoneyPack> CClientPurchase::GetMoneyPack(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_moneyPacks.size())
        return nullptr;
    return m_moneyPacks[static_cast<size_t>(index)];
}

// With money packs 10 and 20 and a linked pack 25 whose parent is 20, id 25 gives 1, the position
// of pack 20. If a second linked pack 26 also names 20, id 26 gives -1.
int CClientPurchase::GetPackIndex(int32_t id) const
{
    for (size_t position = 0; position < m_moneyPacks.size(); ++position) {
        const int32_t packId = m_moneyPacks[position]->id;
        if (packId == id)
            return static_cast<int>(position);
        for (const std::shared_ptr<LinkedPack>& linked : m_linkedPacks) {
            if (linked->parentId == packId) {
                if (linked->id == id)
                    return static_cast<int>(position);
                break; // only the first linked pack that names it
            }
        }
    }
    return -1;
}

} // namespace game::profile
