/*
 * Keeps the player's account in memory and changes it ahead of the server. Command 0 starts the
 * exchange: its answer sets a flag, Update then sends the profile request, and the answer to that
 * fills m_info and the balances and lets lives restore. The constants come separately from the
 * server dictionaries, which Update tries to read until they are there. Spending and granting
 * methods change the local values first or after an affordability check, announce the result as
 * events, and in several cases queue a command. m_info is shared state: Balance writes its diamond
 * total through a pointer, and Update refreshes the server time that the life timer reads.
 */
#include "game/profile/ClientInfo.h"

#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/api/Server.h"
#include "game/app/api/Social.h"
#include "game/level/LevelModel.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientShop.h"
#include "game/profile/Profile.h"
#include "platform/crt/Rand.h"

#include <algorithm>
#include <limits>

namespace game::profile {
namespace {

void SendCountEvent(const char* name, int32_t count, int32_t total)
{
    Value event = MakeEvent(name);
    EventParam(event, "count") = count;
    EventParam(event, "total_count") = total;
    SendEvent(event);
}

void SendShortEvent(const char* name, int64_t missing)
{
    Value event = MakeEvent(name);
    // The shortfall can exceed 32 bits when the balance is negative: needing 2147483647 while
    // owning -10 lacks 2147483657, which is sent as 2147483647.
    EventParam(event, "count") = static_cast<int>(std::min<int64_t>(missing, std::numeric_limits<int32_t>::max()));
    SendEvent(event);
}

} // namespace

int32_t SaturatedSum(int64_t a, int64_t b)
{
    // The parameters are 64-bit so that two 32-bit values are added without overflow before the
    // limit applies: 2147483647 + 1 stays 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void CClientInfo::Balance::Spend(int32_t amount)
{
    // A zero spend must stop here, because with a negative game balance the lines below would
    // still move diamonds: min(-5, 0) is -5.
    if (amount == 0)
        return;
    // With 30 game and 100 purchased diamonds, spending 50 takes 30 from game and 20 from
    // purchased, leaving 0 and 80. A game balance of -5 is brought to 0, and the purchased one
    // then pays 5 more than the amount.
    const int32_t fromGame = std::min(game, amount);
    game = SaturatedSum(game, -static_cast<int64_t>(fromGame));
    purchased = std::max(0, SaturatedSum(purchased, static_cast<int64_t>(fromGame) - amount));
    UpdateTotal();
}

CClientInfo::CClientInfo(CProtocol* protocol) : CClientBase(protocol)
{
    ClearData();
    m_constantsNeeded = true;
    m_profileRequestNeeded = false;
}

CClientInfo::~CClientInfo() = default;

void CClientInfo::ClearData()
{
    // Assigned in place, because m_balance keeps a pointer to this object.
    m_info = UserProfileInfo();
    m_lifeRestoreTime = 0;
    m_dailyBonusState = DailyBonusState();
    // ReadConstants appends to this list, so it has to be empty before the dictionaries are read
    // again.
    m_dailyBonuses.clear();
    m_discount = 0;
    m_discountEnd = 0;
    // Stops life restoring until the next profile answer brings real counts.
    m_profileLoaded = false;
    m_showOffers = false;
    m_constantsNeeded = true;
}

void CClientInfo::Reset()
{
    ClearData();
    m_constantsNeeded = true;
    // Drops a profile request still waiting from before the reset.
    m_profileRequestNeeded = false;
}

// The order matters: the server time is refreshed before RestoreLives, which measures elapsed time
// with it. Both flags stay set while their step cannot run, so the step is tried again on the next
// frame.
void CClientInfo::Update()
{
    if (m_constantsNeeded)
        LoadConstants();
    if (m_profileRequestNeeded)
        RequestProfile();
    if (HasUserId()) {
        m_info.userId = GetUserId();
        m_info.serverTime = GetServerTime();
    } else {
        m_info.userId = 0;
    }
    if (!m_profileLoaded)
        return;
    RestoreLives();
}

// Example with an interval of 1800, 2 of 5 lives, base 1000 and time 5000: 4000 seconds hold 2
// whole intervals, so lives become 4, the base moves to 4600 and the next life is due in 1400
// seconds.
void CClientInfo::RestoreLives()
{
    m_info.timeToNextLife = 0;
    // A negative base means that there is no starting time yet, so counting begins now.
    if (m_lastLifeTime < 0)
        m_lastLifeTime = m_info.serverTime;
    if (m_info.lives >= m_info.maxLives)
        return;
    const int64_t missing = static_cast<int64_t>(m_info.maxLives) - m_info.lives;
    int64_t restored = missing;
    // Whole intervals at once, so that a huge max lives cannot stall the frame. Without
    // an interval every missing life is back and the base stays where it is.
    if (m_lifeRestoreTime > 0) {
        const int64_t elapsed = m_info.serverTime - m_lastLifeTime;
        // A server time behind the base gives a negative elapsed time, which restores nothing. The
        // count is also capped at the missing lives, so restoring never passes the maximum.
        restored = elapsed >= m_lifeRestoreTime ? std::min(elapsed / m_lifeRestoreTime, missing) : 0;
        // The base advances by whole intervals instead of jumping to the current time, so the part
        // of an interval already waited still counts.
        m_lastLifeTime += restored * m_lifeRestoreTime;
        if (restored < missing)
            m_info.timeToNextLife = m_lastLifeTime + m_lifeRestoreTime - m_info.serverTime;
    }
    if (restored == 0)
        return;
    m_info.lives = static_cast<int32_t>(m_info.lives + restored);
    SendCountEvent("user_live_restore", static_cast<int32_t>(restored), m_info.lives);
    UpdateLivesFullFlag();
}

void CClientInfo::LoadConstants()
{
    // Leaving without a server keeps m_constantsNeeded set, so Update tries again.
    api::IServer* server = GetServer();
    if (!server)
        return;
    ReadConstants(server->GetDictionaries());
}

bool CClientInfo::ReadConstants(const Value& dictionaries)
{
    if (dictionaries.GetType() != Value::ValueTypeObject)
        return false;
    // Cleared only once the dictionaries are an object; until then, Update comes back every frame.
    // ClearData sets it again.
    m_constantsNeeded = false;
    for (const Value& constant : dictionaries["constants"].AsList()) {
        const std::string& key = constant["key"].AsString();
        const int value = constant["value"].AsInt();
        // A key that is absent keeps its earlier value, and unknown keys are ignored. The drop
        // probability arrives in ten-thousandths, so 2500 becomes 0.25.
        if (key == "life_time")
            m_lifeRestoreTime = value;
        else if (key == "max_upgrade_life")
            m_info.maxUpgradeLives = value;
        else if (key == "drop_crystal_amount")
            m_crystalDropAmount = value;
        else if (key == "drop_crystal_probability")
            m_crystalDropProbability = static_cast<float>(value) / 10000.0f;
        else if (key == "with_cheats")
            m_withCheats = value > 0;
        else if (key == "show_promo_codes")
            m_showPromoCodes = value > 0;
        else if (key == "max_grass_tutorial_level")
            m_maxGrassTutorialLevel = value;
        else if (key == "show_offers")
            m_showOffers = value > 0;
    }
    for (const Value& bonus : dictionaries["daily_bonuses"].AsList())
        m_dailyBonuses.push_back(
            {bonus["type"].AsInt(), bonus["day"].AsInt(), bonus["data"].AsInt(), bonus["count"].AsInt()});
    return true;
}

void CClientInfo::RequestProfile()
{
    // Without a user id the request flag stays set and the request waits for one.
    if (!HasUserId())
        return;
    Value data(Value::ValueTypeObject);
    data["user_id"] = GetUserId();
    SendCommand(kProfileCommand, data);
    // Not repeated when the send failed.
    m_profileRequestNeeded = false;
}

void CClientInfo::SendUserDetails()
{
    api::ISocial* social = GetSocial();
    Value data(Value::ValueTypeObject);
    // Without a social service the command still goes out, with an empty nick.
    data["nick"] = social ? social->GetUserInfo()["nickname"].AsString() : std::string();
    data["gender"] = "";
    data["birthday"] = "";
    data["email"] = "";
    data["link"] = "";
    SendDeferred(kUserDetailsCommand, data, 0);
}

void CClientInfo::ProcessResponse(int command, const Value& requestData, const Value& answer)
{
    switch (command) {
    case 0:
        // Command 2 follows on the next frame, behind the batch that carries 125.
        m_profileRequestNeeded = true;
        SendUserDetails();
        break;
    case kProfileCommand: {
        m_profileLoaded = true;
        // Fields the server sends replace the local ones outright, including the base of the life
        // timer.
        const Value& cash = answer[m_partName];
        m_info.stars = cash["stars"].AsInt();
        m_info.lives = cash["life"].AsInt();
        m_info.maxLives = cash["max_life"].AsInt();
        m_lastLifeTime = cash["time_last_life_create"].AsInt();
        m_balance.game = cash["real_game"].AsInt();
        m_balance.purchased = cash["real_money"].AsInt();
        m_discount = cash["discount"].AsInt();
        m_discountEnd = cash["discount_time"].AsInt();
        // The balances were written directly, so the total in m_info must be brought up to date by
        // hand.
        m_balance.UpdateTotal();
        const Value& daily = answer["daily_bonus"];
        m_dailyBonusState.lastDay = daily["last_day"].AsInt();
        m_dailyBonusState.accepted = daily["accepted"].AsInt() != 0;
        break;
    }
    case kProfilePartCommand:
        // Other sections' parts arrive under the same command, so the part name is checked. Only
        // the discount is taken from this answer; lives, stars and balances keep their local
        // changes.
        if (requestData["part"].AsString() == m_partName) {
            m_discount = answer[m_partName]["discount"].AsInt();
            m_discountEnd = answer[m_partName]["discount_time"].AsInt();
        }
        break;
    default:
        break;
    }
}

// Returns the first entry for the day, or null. The pointer is into m_dailyBonuses and ends with
// the next change to that list.
const CClientInfo::DailyBonus* CClientInfo::FindDailyBonus(int32_t day) const
{
    for (const DailyBonus& bonus : m_dailyBonuses) {
        if (bonus.day == day)
            return &bonus;
    }
    return nullptr;
}

bool CClientInfo::HasActiveDiscount() const
{
    return GetServerTime() < m_discountEnd && m_discount != 0;
}

// With an end of 5000 and a time of 4400 this gives 600. It looks at the end time alone, whereas
// HasActiveDiscount also wants a percentage other than 0.
int32_t CClientInfo::GetDiscountTimeLeft() const
{
    const int64_t now = GetServerTime();
    return now < m_discountEnd ? static_cast<int32_t>(m_discountEnd - now) : 0;
}

// Worked out from the timer's base on each call. A life that is due but not yet added by Update
// gives 0, not a negative time.
int64_t CClientInfo::GetTimeToNextLife() const
{
    if (m_info.lives >= m_info.maxLives)
        return 0;
    const int64_t left = m_lastLifeTime + m_lifeRestoreTime - m_info.serverTime;
    return left > 0 ? left : 0;
}

// Computes the same split as Balance::Spend without paying: a cost of 50 with 30 game and 100
// purchased diamonds gives 30 and 20. The sum is 64-bit so that two large balances cannot
// overflow, and the outputs are left untouched on false.
bool CClientInfo::SplitDiamondCost(int32_t cost, int32_t& purchasedPart, int32_t& gamePart) const
{
    if (static_cast<int64_t>(m_balance.purchased) + m_balance.game < cost)
        return false;
    gamePart = std::min(m_balance.game, cost);
    purchasedPart = cost - gamePart;
    return true;
}

// Only diamonds and stars are checked; another kind counts as affordable.
bool CClientInfo::CanAfford(int32_t kind, int32_t amount, bool notify) const
{
    if (kind == kDiamonds) {
        const int64_t owned = static_cast<int64_t>(m_balance.purchased) + m_balance.game;
        if (owned < amount) {
            if (notify)
                SendShortEvent("no_diamonds", amount - owned);
            return false;
        }
    } else if (kind == kStars && m_info.stars < amount) {
        if (notify)
            SendShortEvent("no_stars", static_cast<int64_t>(amount) - m_info.stars);
        return false;
    }
    return true;
}

bool CClientInfo::RollCrystalDrop() const
{
    const float r = static_cast<float>(platform::crt::rand() / 32767.0);
    // The strict comparison means that a probability of 0 fails even when r is 0.
    return m_crystalDropProbability > r;
}

// The target balance matters only for diamonds. An unknown kind changes nothing and still returns
// true.
bool CClientInfo::AddCurrency(int32_t kind, int32_t count, bool toGameBalance)
{
    if (kind == kStars) {
        m_info.stars = SaturatedSum(m_info.stars, count);
        Value event = MakeEvent("change_stars_count");
        EventParam(event, "total_count") = m_info.stars;
        SendEvent(event);
    } else if (kind == kDiamonds) {
        int32_t& balance = toGameBalance ? m_balance.game : m_balance.purchased;
        balance = SaturatedSum(balance, count);
        // Must come before the event, which reports the total from m_info.
        m_balance.UpdateTotal();
        Value event = MakeEvent("change_diamonds_count");
        EventParam(event, "total_count") = m_info.diamonds;
        EventParam(event, "count") = count;
        EventParam(event, "promo") = toGameBalance;
        SendEvent(event);
    }
    return true;
}

bool CClientInfo::SpendCurrency(int32_t kind, int32_t amount, bool notify)
{
    // Nothing is changed or announced as a change unless the whole amount is covered.
    if (!CanAfford(kind, amount, notify))
        return false;
    if (kind == kStars) {
        m_info.stars = SaturatedSum(m_info.stars, -static_cast<int64_t>(amount));
        Value event = MakeEvent("change_stars_count");
        EventParam(event, "total_count") = m_info.stars;
        SendEvent(event);
    } else if (kind == kDiamonds) {
        m_balance.Spend(amount);
        Value event = MakeEvent("change_diamonds_count");
        EventParam(event, "total_count") = m_info.diamonds;
        // Spending 50 is reported as -50, where AddCurrency reports its count as given.
        EventParam(event, "count") = -amount;
        SendEvent(event);
    }
    return true;
}

void CClientInfo::AddLives(int32_t count)
{
    m_info.lives = SaturatedSum(m_info.lives, count);
    SendCountEvent("user_live_added", count, m_info.lives);
    UpdateLivesFullFlag();
}

void CClientInfo::AddMaxLives(int32_t count)
{
    m_info.maxLives = SaturatedSum(m_info.maxLives, count);
    SendCountEvent("user_max_live_added", count, m_info.maxLives);
}

void CClientInfo::GrantLives(int32_t count)
{
    AddLives(count);
    Value data(Value::ValueTypeObject);
    data["keys"] = 0;
    data["life"] = count;
    data["promo_real"] = 0;
    SendDeferred(kGrantLivesCommand, data, 0);
}

// Mission 1 can start with no lives, in line with SpendLife, which does not charge for it. With
// quiet, the refusal is not announced.
bool CClientInfo::CanStartLevel(const CMissionLevelModel& level, bool quiet) const
{
    if (m_info.lives > 0 || level.GetMissionId() == 1)
        return true;
    if (!quiet)
        SendEvent(MakeEvent("no_more_lives"));
    return false;
}

// Unlike CanStartLevel, this has no exception for mission 1 and announces every refusal.
bool CClientInfo::HasLives() const
{
    if (m_info.lives > 0)
        return true;
    SendEvent(MakeEvent("no_more_lives"));
    return false;
}

bool CClientInfo::SpendLife(const CMissionLevelModel& level, bool quiet)
{
    const bool firstMission = level.GetMissionId() == 1;
    if (m_info.lives <= 0 && !firstMission) {
        if (!quiet)
            SendEvent(MakeEvent("no_more_lives"));
        return false;
    }
    CClientLevels* levels = GetLevelsClient();
    // The mission starts before the life is taken, so a failed start or an absent levels section
    // costs nothing.
    const bool started = levels && levels->StartMission(level);
    if (started && !firstMission) {
        // The restore timer starts with the first missing life.
        if (m_info.lives == m_info.maxLives)
            m_lastLifeTime = m_info.serverTime;
        m_info.lives -= 1;
        SendCountEvent("user_live_spend", 1, m_info.lives);
        UpdateLivesFullFlag();
    }
    return started;
}

void CClientInfo::AcceptDailyBonus()
{
    // If the command is not queued, the bonus stays unaccepted and no reward is given.
    if (!SendDeferred(kAcceptDailyBonusCommand, Value(Value::ValueTypeObject), 0))
        return;
    m_dailyBonusState.accepted = true;
    if (const DailyBonus* bonus = FindDailyBonus(m_dailyBonusState.lastDay)) {
        // A copy is used because bonus points into m_dailyBonuses, and granting sends events while
        // the reward is still being handled.
        const DailyBonus reward = *bonus;
        GiveReward(reward.type, reward.data, reward.count);
    }
}

// The meaning of data depends on the type: diamonds and lives ignore it, and a service pet's id is
// converted before the shop sees it. Unknown types give nothing.
void CClientInfo::GiveReward(int32_t type, int32_t data, int32_t count)
{
    switch (type) {
    case kRewardDiamonds: AddCurrency(kDiamonds, count, true); break;
    case kRewardLives: AddLives(count); break;
    case kRewardBooster:
        if (CClientShop* shop = GetShopClient())
            shop->ChangeBoosterCount(data, count);
        break;
    case kRewardServicePet:
        if (CClientShop* shop = GetShopClient())
            shop->ChangeServicePetCount(BoosterPetIdToPetId(data), count);
        break;
    default: break;
    }
}

// The amount added locally and the one reported come from the same constant, so both sides count
// the same drop.
void CClientInfo::CollectMissionDiamonds(int32_t missionId)
{
    AddCurrency(kDiamonds, m_crystalDropAmount, true);
    Value data(Value::ValueTypeObject);
    data["real"] = m_crystalDropAmount;
    data["mission_id"] = missionId;
    SendDeferred(kMissionDiamondsCommand, data, 0);
}

bool CClientInfo::ExchangeDiamondsForStars(int32_t stars)
{
    CClientShop* shop = GetShopClient();
    const int64_t rate = shop ? shop->GetStarExchangeRate() : 0;
    // Without a rate the stars would be free, and a negative count would pay the player.
    if (rate <= 0 || stars <= 0)
        return false;
    // At a rate of 10, 5 stars cost 50 diamonds, while 300000000 stars would cost 3000000000, more
    // than a 32-bit amount can hold.
    const int64_t cost = rate * stars;
    if (cost > std::numeric_limits<int32_t>::max()) {
        // Called only for its announcement: the shortfall is measured against the largest 32-bit
        // amount, and the result is not used.
        CanAfford(kDiamonds, std::numeric_limits<int32_t>::max(), true);
        return false;
    }
    // Payment comes first, so a refusal leaves the stars unchanged and sends no command.
    if (!SpendCurrency(kDiamonds, static_cast<int32_t>(cost), true))
        return false;
    AddCurrency(kStars, stars, false);
    Value data(Value::ValueTypeObject);
    data["count"] = stars;
    SendDeferred(kExchangeStarsCommand, data, 0);
    return true;
}

void CClientInfo::RequestDiscount()
{
    // The answer comes back through ProcessResponse as the "cash" part and refreshes the discount.
    RequestPart(m_partName);
}

// Stores true while lives are short, as with 4 of 5, and false at or above the maximum. AddLives,
// SpendLife and RestoreLives call it after changing the count; without a profile it does nothing.
void CClientInfo::UpdateLivesFullFlag()
{
    if (CProfile* profile = GetProfile())
        profile->SetUserData("show_lives_full_window", Value(m_info.lives < m_info.maxLives));
}

} // namespace game::profile
