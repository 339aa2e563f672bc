#pragma once

#include "game/app/api/SplunkStatistics.h"
#include "game/app/api/Statistics.h"
#include "integration/SplunkStatisticsClient.h"

#include <cstdint>
#include <string>

namespace integration {

// The host's usage statistics: every report becomes one or more events of fixed words,
// numbers and a common block of facts about the player and the build, sent by the
// statistics client at once. Nothing is stored; an event that cannot be sent is lost.
class CAppStatistics : public game::api::CSplunkStatistics, public game::api::IStatistics {
public:
    // The collector's address ("statistics_url") and key ("statistics_app_key") come from
    // the settings.
    CAppStatistics();
    ~CAppStatistics() override;
    CAppStatistics(const CAppStatistics&) = delete;
    CAppStatistics& operator=(const CAppStatistics&) = delete;

    void OnInAppPurchase(int32_t product, float price) override;
    void OnBuyLivePack(int32_t amount, int32_t real, int32_t promo) override;
    void OnExpandLiveSlots(int32_t amount, int32_t real, int32_t promo) override;
    void OnBuyPlants(int32_t plant, int32_t level, int32_t real, int32_t promo) override;
    void OnMapUnlock(int32_t map, int32_t block, int32_t real, int32_t promo) override;
    void OnStageTime(int32_t level, int32_t stars, int32_t real, int32_t promo) override;
    void OnBuyBoosterPack(int32_t kind, int32_t pack, int32_t real, int32_t promo, bool discount) override;
    void OnBuyBoosterPackAlt(int32_t kind, int32_t pack, int32_t real, int32_t promo, bool discount) override;
    void OnEventGame(int32_t real, int32_t promo) override;
    void OnEventRespin(int32_t real, int32_t promo) override;
    void OnEventUpgrade(const std::string& id, int32_t level, int32_t real, int32_t promo) override;
    void OnEventTimeStep(int32_t step, int32_t real, int32_t promo) override;
    void OnEventBooster(int32_t kind, int32_t real, int32_t promo) override;
    void OnEventBoosterAlt(int32_t kind, int32_t real, int32_t promo) override;
    void OnTutorialStep(int32_t version, int32_t step, const std::string& text) override;
    void OnStage(int32_t level, int32_t stars) override;
    void OnBoosterPackUse(int32_t level, int32_t kind, bool tournament) override;
    void OnBoosterUse(int32_t level, int32_t kind, bool tournament) override;
    void ReservedEvent1(int32_t value) override;
    void ReservedEvent2(int32_t value) override;
    void OnVideoOfferTournamentTime() override;
    void OnVideoOfferStageTime() override;
    void OnVideoOfferHeart() override;
    void OnVideoOfferBearBlocker() override;
    void OnVideoOfferAreaBlocker() override;

    virtual void SendEventMap(const game::StatEventMap& event);
    // Both texts are ignored; the amount goes on truncated toward zero.
    virtual void SendRevenue(const std::string& ignored1, const std::string& ignored2, float amount);

    // The client, for the host and the tests that set its clock.
    game::CSplunkStatisticsClient& GetClient() { return m_Client; }

private:
    // One event of up to five texts (null: absent) and the common block.
    void SendStatEvent(const char* st1, const char* st2, const char* st3, const char* name, const char* v);
    // A purchase paid with real and promo amounts: an event for each amount that is not 0.
    void SendAmounts(const char* category, const std::string& name, int32_t real, int32_t promo);
    void SendBoosterPack(const char* kindName, int32_t pack, int32_t real, int32_t promo, bool discount);
    void SendBoosterUse(int32_t level, const char* kindName, bool tournament);

    game::CSplunkStatisticsClient m_Client;
};

// The source name of the host's event files.
inline constexpr char kStatisticsSource[] = "haymazeinc_pc_xj2";

// The key of the settings ("statistics_app_key") when it is 32 lower-case hexadecimal
// characters, else the built-in one.
std::string ReadStatisticsAppKey();

// "Stage" and the level with at least three digits ("Stage007", "Stage1234").
std::string StageText(int32_t level);

} // namespace integration
