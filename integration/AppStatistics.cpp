/*
 * Spells the host's usage events and hands them to the statistics client. The On... methods turn
 * their numbers into a category and a name, then go through SendAmounts, SendBoosterPack or
 * SendBoosterUse, or straight to SendStatEvent. SendStatEvent adds the common block, read afresh
 * from the application for each event, and passes the map to the virtual SendEventMap. Revenue
 * takes its own way through SendRevenue. The name tables answer "None" for numbers they don't
 * know, so such a report is still sent.
 */
#include "integration/AppStatistics.h"

#include "engine/core/Format.h"
#include "game/app/GameApplication.h"
#include "game/app/Version.h"
#include "game/app/api/ProgressPlugin.h"
#include "game/app/api/Purchase.h"
#include "game/app/api/Server.h"
#include "game/social/SocialManager.h"
#include "integration/HostSettings.h"
#include "integration/StatisticsAppKey.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace integration {

namespace {

using zj::core::IntToString;

// Kinds count from 1: 1 is "Battery", 6 is "Immunity", and 0 or anything else outside gives
// "None".
const char* BoosterName(int32_t kind)
{
    static const char* const kNames[] = {"Battery", "Jerrycan", "Candy", "Tambourine", "Hammer", "Immunity"};
    return kind >= 1 && kind <= 6 ? kNames[kind - 1] : "None";
}

// A second numbering beside BoosterName: kind 5 is "Cat" here but "Hammer" there, so a report has
// to use the table its kind belongs to.
const char* PetName(int32_t kind)
{
    return kind == 5 ? "Cat" : kind == 6 ? "Dog" : "None";
}

// Two ranges share one number: 1 to 12 index kPlants, 100 to 103 index kBuildings, so 101 gives
// "Airplane". A new table entry is reached only when its range check is widened too.
const char* PlantName(int32_t plant)
{
    static const char* const kPlants[] = {"Drill", "Pasta",      "Lasagna", "Steak", "Sausage", "Hotdog",
                                          "Yogurt", "Cheese",   "Cheesecake", "Honey", "Candy", "Cake"};
    static const char* const kBuildings[] = {"Car", "Airplane", "Storage", "Well"};
    if (plant >= 1 && plant <= 12)
        return kPlants[plant - 1];
    if (plant >= 100 && plant <= 103)
        return kBuildings[plant - 100];
    return "None";
}

std::string VersionText(const game::Version& version)
{
    std::string text;
    return version.ToString(text);
}

// The client version, the progress plug-in's (zeros without one) and the dictionaries' tag
// from after its first "-".
std::string BuildVersion(game::CGameApplication& application)
{
    game::api::IProgressPlugin* progress = application.GetProgressPlugin();
    const game::api::IServer* server = application.GetServer();
    std::string tag = server ? server->GetDictionariesVersion() : std::string();
    const size_t dash = tag.find('-');
    // Cuts through the first dash only: "a-b-c" leaves "b-c", while a tag without a dash stays
    // whole.
    if (dash != std::string::npos)
        tag.erase(0, dash + 1);
    return VersionText(application.GetClientVersion()) + "-"
           + VersionText(progress ? progress->GetVersion("") : game::Version()) + "-" + tag;
}

// Empty text passes, since it holds no wrong character; ReadStatisticsAppKey checks the length as
// well.
bool IsLowerHex(const std::string& text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Truncated toward zero, held to the 32-bit range; NaN gives 0.
int32_t TruncateAmount(float amount)
{
    if (std::isnan(amount))
        return 0;
    // 2147483648 is exact as a float but the largest int32_t is not, so the bound is tested with
    // >=. Casting a float beyond the integer's range is undefined, which is why the checks come
    // before the cast.
    if (amount >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (amount <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(amount);
}

} // namespace

std::string ReadStatisticsAppKey()
{
    const std::string& key = ReadHostSetting("statistics_app_key");
    return key.size() == kStatisticsAppKeyLength && IsLowerHex(key) ? key : std::string(kDefaultStatisticsAppKey);
}

std::string StageText(int32_t level)
{
    char digits[16];
    // The precision pads with zeros and never shortens: 7 gives "007", 1234 stays "1234", -7 gives
    // "-007". The longest 32-bit value, "-2147483648", needs 12 bytes with its terminator, so it
    // fits.
    std::snprintf(digits, sizeof(digits), "%3.3d", static_cast<int>(level));
    return std::string("Stage") + digits;
}

CAppStatistics::CAppStatistics()
{
    m_Client.SetCollectorUrl(ReadHostSetting("statistics_url"));
    m_Client.Init(ReadStatisticsAppKey().c_str(), kStatisticsSource);
}

CAppStatistics::~CAppStatistics() = default;

// Many callers pass c_str() of a temporary string, which lives until this call returns; the
// pointers must not be kept beyond it.
void CAppStatistics::SendStatEvent(const char* st1, const char* st2, const char* st3, const char* name,
                                   const char* v)
{
    game::StatEventMap event;
    const std::pair<const char*, const char*> given[] = {{"name", name}, {"st1", st1}, {"st2", st2}, {"st3", st3},
                                                         {"v", v}};
    for (const auto& [key, value] : given) {
        // A null part leaves its key out of the event, while an empty text is still entered under
        // its key.
        if (value)
            event[key] = value;
    }
    if (game::CGameApplication* application = game::CGameApplication::GetInstance()) {
        event["ver"] = BuildVersion(*application);
        event["gameId"] = IntToString(game::GetStatisticsUserId());
        const game::CSocialManager* social = application->GetSocialManager();
        const std::string socialId = social ? social->GetNetworkUserId() : std::string();
        if (!socialId.empty())
            event["socialId"] = socialId;
        const game::api::IPurchase* purchase = application->GetPurchase();
        event["store"] = purchase ? purchase->GetPlatform() : std::string("debug");
        event["DeviceID"] = application->GetUserNamePrefix();
        const game::api::IServer* server = application->GetServer();
        event["balance"] = server ? server->GetDictionariesTime() : std::string();
    }
    SendEventMap(event);
}

// Real 50 and promo 20 give two events that differ only in st2 and v; 0 and 0 give none. A
// negative amount counts as not 0 and is sent.
void CAppStatistics::SendAmounts(const char* category, const std::string& name, int32_t real, int32_t promo)
{
    if (real != 0)
        SendStatEvent("Buying", "Real", category, name.c_str(), IntToString(real).c_str());
    if (promo != 0)
        SendStatEvent("Buying", "Promo", category, name.c_str(), IntToString(promo).c_str());
}

// Every event built by SendStatEvent passes here, so an override sees the finished map, common
// block included.
void CAppStatistics::SendEventMap(const game::StatEventMap& event)
{
    m_Client.SendEventMap(event);
}

void CAppStatistics::SendRevenue(const std::string& /*ignored1*/, const std::string& /*ignored2*/, float amount)
{
    m_Client.SendRevenue(TruncateAmount(amount));
}

// Products above 6 are the discounted ones: 7 is reported as "IAP_7_discount" under "Discount", 6
// as "IAP_6" under "Custom". The event carries the price with its fraction, whereas the revenue
// that follows is truncated, so 4.99 goes on as 4.
void CAppStatistics::OnInAppPurchase(int32_t product, float price)
{
    const bool discount = product > 6;
    const std::string name = "IAP_" + IntToString(product) + (discount ? "_discount" : "");
    SendStatEvent("Billing", discount ? "Discount" : "Custom", nullptr, name.c_str(),
                  zj::core::FloatToString(price).c_str());
    SendRevenue(name, std::string(), price);
}

void CAppStatistics::OnBuyLivePack(int32_t amount, int32_t real, int32_t promo)
{
    SendAmounts("Lives", "Live_pack" + IntToString(amount), real, promo);
}

void CAppStatistics::OnExpandLiveSlots(int32_t amount, int32_t real, int32_t promo)
{
    SendAmounts("Lives", "Live_slot_expand_to" + IntToString(amount), real, promo);
}

void CAppStatistics::OnBuyPlants(int32_t plant, int32_t level, int32_t real, int32_t promo)
{
    SendAmounts("Plants", std::string(PlantName(plant)) + "_up" + IntToString(level), real, promo);
}

// A block other than 0 takes the place of the map in the name: map 2 with block 3 gives "Block_3"
// and the map is not reported; block 0 gives "Map_2".
void CAppStatistics::OnMapUnlock(int32_t map, int32_t block, int32_t real, int32_t promo)
{
    SendAmounts("Map_unlock", block != 0 ? "Block_" + IntToString(block) : "Map_" + IntToString(map), real, promo);
}

// The "Time" event goes out even when both amounts are 0. For level 7 and 2 stars the purchase is
// named "2starstime" and the time event "Stage007_2star".
void CAppStatistics::OnStageTime(int32_t level, int32_t stars, int32_t real, int32_t promo)
{
    SendAmounts("Stage_time", IntToString(stars) + "starstime", real, promo);
    const std::string stage = StageText(level);
    SendStatEvent("Time", stage.c_str(), nullptr, (stage + "_" + IntToString(stars) + "star").c_str(), nullptr);
}

// Pack 0 adds no pack part, and the discount word follows without an underscore: "Hammer", pack 3,
// discounted, gives "Hammer_pack3discount".
void CAppStatistics::SendBoosterPack(const char* kindName, int32_t pack, int32_t real, int32_t promo, bool discount)
{
    std::string name = kindName;
    if (pack != 0)
        name += "_pack" + IntToString(pack);
    if (discount)
        name += "discount";
    SendAmounts("Boosters", name, real, promo);
}

void CAppStatistics::OnBuyBoosterPack(int32_t kind, int32_t pack, int32_t real, int32_t promo, bool discount)
{
    SendBoosterPack(PetName(kind), pack, real, promo, discount);
}

void CAppStatistics::OnBuyBoosterPackAlt(int32_t kind, int32_t pack, int32_t real, int32_t promo, bool discount)
{
    SendBoosterPack(BoosterName(kind), pack, real, promo, discount);
}

void CAppStatistics::OnEventGame(int32_t real, int32_t promo)
{
    SendAmounts("Event_game", "Event_game", real, promo);
}

void CAppStatistics::OnEventRespin(int32_t real, int32_t promo)
{
    SendAmounts("Event_respin", "Event_respin", real, promo);
}

// Id "farm" at level 2 gives the name "Event_farm_2".
void CAppStatistics::OnEventUpgrade(const std::string& id, int32_t level, int32_t real, int32_t promo)
{
    SendAmounts("Event_upgrade", "Event_" + id + "_" + IntToString(level), real, promo);
}

void CAppStatistics::OnEventTimeStep(int32_t step, int32_t real, int32_t promo)
{
    SendAmounts("Event_time", "Event_time_step" + IntToString(step), real, promo);
}

void CAppStatistics::OnEventBooster(int32_t kind, int32_t real, int32_t promo)
{
    SendAmounts("Event_boosters", std::string("Event_booster_") + PetName(kind), real, promo);
}

void CAppStatistics::OnEventBoosterAlt(int32_t kind, int32_t real, int32_t promo)
{
    SendAmounts("Event_boosters", std::string("Event_booster_") + BoosterName(kind), real, promo);
}

// Version 2, step 5 and text "Shop" give st2 "Tutorial_v2" and the name "Step5_Shop".
void CAppStatistics::OnTutorialStep(int32_t version, int32_t step, const std::string& text)
{
    SendStatEvent("Tutorial", ("Tutorial_v" + IntToString(version)).c_str(), nullptr,
                  ("Step" + IntToString(step) + "_" + text).c_str(), nullptr);
}

// Zero stars mean a lost stage. Level 7 with 3 stars sends four events, named "Stage007_play",
// "Stage007", "Stage007_star3" and "Stage007_win_3"; with 0 stars it sends "Stage007_play" and
// "Stage007_lose".
void CAppStatistics::OnStage(int32_t level, int32_t stars)
{
    const std::string stage = StageText(level);
    // Points into stage, which must stay unchanged while t is in use.
    const char* t = stage.c_str();
    SendStatEvent("Gamebalance", t, "Play_stage", (stage + "_play").c_str(), nullptr);
    if (stars != 0) {
        const std::string count = IntToString(stars);
        SendStatEvent("Stage", "Stage_complete", t, t, nullptr);
        SendStatEvent("Stage", "Stage_complete", t, (stage + "_star" + count).c_str(), nullptr);
        SendStatEvent("Gamebalance", t, "Win_stage", (stage + "_win_" + count).c_str(), nullptr);
    } else {
        SendStatEvent("Gamebalance", t, "Lose_stage", (stage + "_lose").c_str(), nullptr);
    }
}

// Each use is sent twice, once grouped by booster and once by place. A "Candy" on level 7 gives
// "Candy_Stage007" and "Stage007_Candy"; in a tournament the level is ignored and "Tournament"
// stands in its place.
void CAppStatistics::SendBoosterUse(int32_t level, const char* kindName, bool tournament)
{
    const std::string booster = kindName;
    const std::string byType = "Booster" + booster;
    if (tournament) {
        SendStatEvent("Booster", "By_type", byType.c_str(), (booster + "_tournament").c_str(), nullptr);
        SendStatEvent("Booster", "By_stage", "Tournament", ("Tournament_" + booster).c_str(), nullptr);
        return;
    }
    const std::string stage = StageText(level);
    SendStatEvent("Booster", "By_type", byType.c_str(), (booster + "_" + stage).c_str(), nullptr);
    SendStatEvent("Booster", "By_stage", stage.c_str(), (stage + "_" + booster).c_str(), nullptr);
}

void CAppStatistics::OnBoosterPackUse(int32_t level, int32_t kind, bool tournament)
{
    SendBoosterUse(level, PetName(kind), tournament);
}

void CAppStatistics::OnBoosterUse(int32_t level, int32_t kind, bool tournament)
{
    SendBoosterUse(level, BoosterName(kind), tournament);
}

void CAppStatistics::ReservedEvent1(int32_t /*value*/) {}

void CAppStatistics::ReservedEvent2(int32_t /*value*/) {}

// The video offer reports carry only a fixed name under "Videooffers"; st2, st3 and v are absent.
void CAppStatistics::OnVideoOfferTournamentTime()
{
    SendStatEvent("Videooffers", nullptr, nullptr, "TournamentTime", nullptr);
}

void CAppStatistics::OnVideoOfferStageTime()
{
    SendStatEvent("Videooffers", nullptr, nullptr, "StageTime", nullptr);
}

void CAppStatistics::OnVideoOfferHeart()
{
    SendStatEvent("Videooffers", nullptr, nullptr, "Heart", nullptr);
}

void CAppStatistics::OnVideoOfferBearBlocker()
{
    SendStatEvent("Videooffers", nullptr, nullptr, "BearBlocker", nullptr);
}

void CAppStatistics::OnVideoOfferAreaBlocker()
{
    SendStatEvent("Videooffers", nullptr, nullptr, "AreaBlocker", nullptr);
}

} // namespace integration
