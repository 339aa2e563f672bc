#pragma once

// The profile's purchase section: the diamond packs (money packs) and life packages of
// the server dictionaries, their display prices from the purchase plug-in, the plug-in's
// purchase results turned into diamonds, notices, statistics and events, life packages
// bought with diamonds, and the plug-in's validation requests carried to the command
// server as command 4, each answer matched to its request by a sequence number.
// Main thread only: the purchase plug-in delivers its events from its per-frame update.
#include "game/app/api/Event.h"
#include "game/profile/ClientBase.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game::profile {

struct LifePackage {
    int32_t id = 0;
    int32_t count = 0; // lives
    int32_t real = 0;  // price in diamonds
    bool permanent = false; // also raises the maximum of lives
};

struct MoneyPack {
    enum Mode : int32_t { kBest = 0, kTop = 1, kOther = 2 };

    int32_t id = 0;   // the purchase id of the pack's purchase item
    int32_t real = 0; // diamonds granted
    int32_t sum = 0;  // the price in money, whole
    int32_t days = 0;
    bool infoPending = false;
    std::string localCost; // the price to display
    std::string profit;
    int32_t mode = kOther;

    bool HasDays() const { return days != 0; }
};

// A pack that stands for the money pack it belongs to.
struct LinkedPack : MoneyPack {
    int32_t parentId = 0;
};

class CClientPurchase : public CClientBase, public api::IEvent {
public:
    static constexpr int kValidationCommand = 4;
    static constexpr int kBuyLifePackageCommand = 111;

    // Called with the validation's data (without "sq") and the command server's answer.
    using Completion = std::function<void(const Value& requestData, const Value& answer)>;

    // Registers as an application event receiver.
    explicit CClientPurchase(CProtocol* protocol);
    ~CClientPurchase() override;

    // Reads the packs once the dictionaries are there.
    void Update() override;
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    // The packs are read again; the validations in flight stay.
    void Reset() override;
    void ReceiveEvent(const Value& event) override;

    // False when command 4 was not accepted; the completion is then never called.
    bool SendValidation(const Value& data, Completion completion);
    // The purchase plug-in's transaction id (or 0); without a plug-in the pack is granted
    // at once, and 0.
    int32_t BuyMoneyPack(int32_t packId);
    // Pays the package's price in diamonds; false (and nothing changed) when short.
    bool BuyLifePackage(int32_t packageId);

    std::shared_ptr<LifePackage> FindLifePackage(int32_t id) const;
    // The first money pack, then the first linked pack, of that id.
    std::shared_ptr<MoneyPack> FindMoneyPack(int32_t id) const;
    std::shared_ptr<MoneyPack> GetMoneyPack(int index) const;
    // The position among the money packs of the pack, or of the pack a linked pack of
    // that id belongs to; -1 when none.
    int GetPackIndex(int32_t id) const;

    const std::vector<std::shared_ptr<LifePackage>>& GetLifePackages() const { return m_lifePackages; }
    const std::vector<std::shared_ptr<MoneyPack>>& GetMoneyPacks() const { return m_moneyPacks; }
    std::vector<std::shared_ptr<LinkedPack>>& GetLinkedPacks() { return m_linkedPacks; }
    bool ArePacksNeeded() const { return m_packsNeeded; }
    // Appends the life packages and money packs of the server dictionaries.
    void ReadPacks(const Value& dictionaries);

private:
    void RequestPackPrices();
    void OnPackInfoUpdated(int32_t packId);
    void OnPurchaseStatus(const Value& event);
    void GrantMoneyPack(const MoneyPack& pack, int index);
    void FinishPurchase(int32_t packId, int index, bool success);

    std::vector<std::shared_ptr<LifePackage>> m_lifePackages;
    std::vector<std::shared_ptr<MoneyPack>> m_moneyPacks;
    std::vector<std::shared_ptr<LinkedPack>> m_linkedPacks;
    std::map<int32_t, Completion> m_validations;
    int32_t m_lastSequence = 0;
    bool m_packsNeeded = true;
    // Paid purchases reported before the packs were read: credited once they are.
    std::list<Value> m_heldPurchases;
};

} // namespace game::profile
