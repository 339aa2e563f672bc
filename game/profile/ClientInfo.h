#pragma once

// The profile's section of the player's own account: diamonds (purchased and game
// balances), stars, lives with their restore timer, the daily bonus, a timed purchase
// bonus, and the server's numeric constants and feature flags. Changes apply locally at
// once, are announced as application events, and reach the server as deferred commands.
// Main thread only.
#include "game/profile/ClientBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {
class CMissionLevelModel;
}

namespace game::profile {

// a + b limited to the 32-bit range: counts from the server may be anything.
int32_t SaturatedSum(int64_t a, int64_t b);

class CClientInfo : public CClientBase {
public:
    static constexpr int kProfileCommand = 2;
    static constexpr int kAcceptDailyBonusCommand = 124;
    static constexpr int kUserDetailsCommand = 125;
    static constexpr int kGrantLivesCommand = 142;
    static constexpr int kExchangeStarsCommand = 153;
    static constexpr int kMissionDiamondsCommand = 154;

    // The currency kinds of AddCurrency, SpendCurrency and CanAfford.
    enum Currency : int32_t { kStars = 0, kDiamonds = 1 };
    // The daily bonus reward types.
    enum Reward : int32_t { kRewardDiamonds = 1, kRewardLives = 2, kRewardBooster = 3, kRewardServicePet = 4 };

    // What the HUD, the windows and the other sections read directly.
    struct UserProfileInfo {
        int32_t userId = 0;
        int64_t serverTime = 0; // seconds
        int32_t diamonds = 0;   // purchased + game
        int32_t stars = 0;
        int32_t lives = 0;
        int32_t maxLives = 0;
        int32_t maxUpgradeLives = 0;
        int64_t timeToNextLife = 0; // seconds; 0 while lives are full
    };

    // The two diamond balances; the block's total is kept equal to their sum.
    class Balance {
    public:
        explicit Balance(UserProfileInfo* info) : m_info(info) {}
        int32_t purchased = 0; // "real_money"
        int32_t game = 0;      // "real_game"
        // The game balance pays first, the purchased one the rest (never below 0).
        void Spend(int32_t amount);
        void UpdateTotal() { m_info->diamonds = SaturatedSum(purchased, game); }

    private:
        UserProfileInfo* m_info;
    };

    struct DailyBonus {
        int32_t type = 0;
        int32_t day = 0;
        int32_t data = 0; // a booster id (type 3) or a booster-pet id (type 4)
        int32_t count = 0;
    };

    struct DailyBonusState {
        int32_t lastDay = 0; // the day whose bonus is due
        bool accepted = false;
    };

    explicit CClientInfo(CProtocol* protocol);
    ~CClientInfo() override;

    void Update() override;
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    void Reset() override;
    // The constants and daily bonuses of the server dictionaries; false (and nothing
    // read) when they are not an object.
    bool ReadConstants(const Value& dictionaries);

    UserProfileInfo& GetUserProfileInfo() { return m_info; }
    const UserProfileInfo& GetUserProfileInfo() const { return m_info; }
    const Balance& GetBalance() const { return m_balance; }
    // The purchase bonus percentage; 0 for none.
    int32_t GetDiscount() const { return m_discount; }
    const DailyBonusState& GetDailyBonusState() const { return m_dailyBonusState; }
    const std::vector<DailyBonus>& GetDailyBonuses() const { return m_dailyBonuses; }
    const DailyBonus* FindDailyBonus(int32_t day) const;
    bool HasActiveDiscount() const;
    int32_t GetDiscountTimeLeft() const;
    int64_t GetTimeToNextLife() const;
    int64_t GetLifeRestoreTime() const { return m_lifeRestoreTime; }
    bool CanExpandLives() const { return m_info.maxLives < m_info.maxUpgradeLives; }
    bool& IsCheatsEnabled() { return m_withCheats; }
    bool IsShowPromoCodes() const { return m_showPromoCodes; }
    bool IsShowOffers() const { return m_showOffers; }
    int32_t GetMaxGrassTutorialLevel() const { return m_maxGrassTutorialLevel; }
    bool IsProfileLoaded() const { return m_profileLoaded; }
    int32_t GetCrystalDropAmount() const { return m_crystalDropAmount; }
    float GetCrystalDropProbability() const { return m_crystalDropProbability; }

    // False when the two balances together fall short of cost; else the game balance's
    // share (at most cost) and the purchased rest.
    bool SplitDiamondCost(int32_t cost, int32_t& purchasedPart, int32_t& gamePart) const;
    // With notify, a shortfall is announced ("no_diamonds" or "no_stars").
    bool CanAfford(int32_t kind, int32_t amount, bool notify) const;
    bool RollCrystalDrop() const;

    bool AddCurrency(int32_t kind, int32_t count, bool toGameBalance);
    bool SpendCurrency(int32_t kind, int32_t amount, bool notify);
    // No cap at max lives.
    void AddLives(int32_t count);
    void AddMaxLives(int32_t count);
    // AddLives, told to the server.
    void GrantLives(int32_t count);
    void GrantOneLife() { GrantLives(1); }
    bool CanStartLevel(const CMissionLevelModel& level, bool quiet) const;
    bool HasLives() const;
    // Mission 1 never costs a life.
    bool SpendLife(const CMissionLevelModel& level, bool quiet);
    void AcceptDailyBonus();
    void GiveReward(int32_t type, int32_t data, int32_t count);
    void CollectMissionDiamonds(int32_t missionId);
    // Pays the shop's diamonds per star; false (and nothing changes) while that rate is
    // unknown or the count is not positive.
    bool ExchangeDiamondsForStars(int32_t stars);
    void RequestDiscount();
    void UpdateLivesFullFlag();

private:
    void LoadConstants();
    void RequestProfile();
    void SendUserDetails();
    void RestoreLives();
    void ClearData();

    const std::string m_partName = "cash";
    UserProfileInfo m_info;
    Balance m_balance{&m_info};
    int32_t m_discount = 0;
    int64_t m_discountEnd = 0;
    int64_t m_lastLifeTime = 0;
    int64_t m_lifeRestoreTime = 0;
    bool m_withCheats = false;
    bool m_profileLoaded = false;
    bool m_showPromoCodes = false;
    bool m_constantsNeeded = false;
    bool m_profileRequestNeeded = false;
    DailyBonusState m_dailyBonusState;
    std::vector<DailyBonus> m_dailyBonuses;
    int32_t m_crystalDropAmount = 0;
    float m_crystalDropProbability = 0.0f;
    int32_t m_maxGrassTutorialLevel = 0;
    bool m_showOffers = false;
};

} // namespace game::profile
