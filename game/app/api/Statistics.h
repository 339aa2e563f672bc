/*
 * Gives game code one interface for reporting purchases, event spending, tutorial steps, stage
 * results, booster use and video offers. Every report is a pure virtual call that returns nothing,
 * so an implementation must define them all and a caller gets no sign of delivery.
 */
#pragma once

#include <cstdint>
#include <string>

namespace game::api {

// The usage-statistics plug-in. It is not updated per frame, so it has no plug-in base.
// Purchase reports carry the crystals paid as a bought part (real) and a part won in the
// game (promo).
class IStatistics {
public:
    // Allows deletion through an IStatistics pointer; there is no IPlugin base here to supply a
    // virtual destructor.
    virtual ~IStatistics() = default;
    // Carries a price in place of the real and promo pair. A float cannot hold most decimal prices
    // exactly, so 19.99 arrives as a nearby value and should not be tested for equality.
    virtual void OnInAppPurchase(int32_t product, float price) = 0;
    virtual void OnBuyLivePack(int32_t amount, int32_t real, int32_t promo) = 0;
    virtual void OnExpandLiveSlots(int32_t amount, int32_t real, int32_t promo) = 0;
    virtual void OnBuyPlants(int32_t plant, int32_t level, int32_t real, int32_t promo) = 0;
    virtual void OnMapUnlock(int32_t map, int32_t block, int32_t real, int32_t promo) = 0;
    virtual void OnStageTime(int32_t level, int32_t stars, int32_t real, int32_t promo) = 0;
    // Both crystal parts are plain int32_t, here as in the other purchase reports, so swapped
    // arguments still compile.
    virtual void OnBuyBoosterPack(int32_t kind, int32_t pack, int32_t real, int32_t promo, bool discount) = 0;
    virtual void OnBuyBoosterPackAlt(int32_t kind, int32_t pack, int32_t real, int32_t promo, bool discount) = 0;
    virtual void OnEventGame(int32_t real, int32_t promo) = 0;
    virtual void OnEventRespin(int32_t real, int32_t promo) = 0;
    virtual void OnEventUpgrade(const std::string& id, int32_t level, int32_t real, int32_t promo) = 0;
    virtual void OnEventTimeStep(int32_t step, int32_t real, int32_t promo) = 0;
    virtual void OnEventBooster(int32_t kind, int32_t real, int32_t promo) = 0;
    virtual void OnEventBoosterAlt(int32_t kind, int32_t real, int32_t promo) = 0;
    virtual void OnTutorialStep(int32_t version, int32_t step, const std::string& text) = 0;
    virtual void OnStage(int32_t level, int32_t stars) = 0;
    virtual void OnBoosterPackUse(int32_t level, int32_t kind, bool tournament) = 0;
    virtual void OnBoosterUse(int32_t level, int32_t kind, bool tournament) = 0;
    // Pure like the rest, so even an implementation with nothing to report must define it.
    virtual void ReservedEvent1(int32_t value) = 0;
    virtual void ReservedEvent2(int32_t value) = 0;
    virtual void OnVideoOfferTournamentTime() = 0;
    virtual void OnVideoOfferStageTime() = 0;
    virtual void OnVideoOfferHeart() = 0;
    virtual void OnVideoOfferBearBlocker() = 0;
    virtual void OnVideoOfferAreaBlocker() = 0;
};

} // namespace game::api
