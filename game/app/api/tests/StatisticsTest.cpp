/*
 * Calls the reports of the statistics interface through a base pointer and checks that the
 * implementation receives each one with its arguments in order. The stub turns a call into one
 * line of text, a tag followed by the arguments as whole numbers, and appends it to a vector that
 * belongs to the test. The vector is compared in one go after the last call, so a lost call, a
 * call that lands in the wrong method or two swapped arguments change the text. The object is then
 * deleted through the same interface pointer, and only after that is the destroyed flag read.
 */
#include "game/app/api/Statistics.h"

#include "game/app/api/Plugin.h"
#include "game/app/api/tests/DestroyedFlag.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

using game::api::IStatistics;

// Checked at compile time: if the interface were derived from the plug-in base, the build would
// stop here. It is also why the test below deletes through IStatistics and not through IPlugin.
static_assert(!std::is_base_of_v<game::api::IPlugin, IStatistics>, "statistics are not updated per frame");

// Writes each report as its name and arguments, so that the test sees the positions.
class CStatistics final : public IStatistics {
public:
    // The log is kept by pointer and written on each report, so the vector must outlive this
    // object.
    CStatistics(bool* destroyed, std::vector<std::string>* log) : m_flag(destroyed), m_log(log) {}
    // The price is logged in hundredths because the list holds integers only: 1.5f * 100 gives
    // 150. The cast truncates, so a test price should be exact in binary, as 1.5 is. Without the
    // cast the braces would reject the float as a narrowing conversion.
    void OnInAppPurchase(int32_t product, float price) override { Log("iap", {product, static_cast<int32_t>(price * 100)}); }
    void OnBuyLivePack(int32_t a, int32_t r, int32_t p) override { Log("live_pack", {a, r, p}); }
    void OnExpandLiveSlots(int32_t a, int32_t r, int32_t p) override { Log("live_slots", {a, r, p}); }
    void OnBuyPlants(int32_t t, int32_t u, int32_t r, int32_t p) override { Log("plants", {t, u, r, p}); }
    void OnMapUnlock(int32_t m, int32_t b, int32_t r, int32_t p) override { Log("map", {m, b, r, p}); }
    void OnStageTime(int32_t l, int32_t s, int32_t r, int32_t p) override { Log("stage_time", {l, s, r, p}); }
    // The bool is widened to an integer in the list, so true is logged as 1 and false as 0.
    void OnBuyBoosterPack(int32_t k, int32_t a, int32_t r, int32_t p, bool d) override { Log("pack", {k, a, r, p, d}); }
    void OnBuyBoosterPackAlt(int32_t k, int32_t a, int32_t r, int32_t p, bool d) override { Log("pack_alt", {k, a, r, p, d}); }
    void OnEventGame(int32_t r, int32_t p) override { Log("game", {r, p}); }
    void OnEventRespin(int32_t r, int32_t p) override { Log("respin", {r, p}); }
    // The text cannot go into the integer list, so it becomes part of the tag: ("slot", 2, 15, 16)
    // is logged as "upgrade_slot 2 15 16".
    void OnEventUpgrade(const std::string& w, int32_t u, int32_t r, int32_t p) override { Log("upgrade_" + w, {u, r, p}); }
    void OnEventTimeStep(int32_t a, int32_t r, int32_t p) override { Log("time_step", {a, r, p}); }
    void OnEventBooster(int32_t k, int32_t r, int32_t p) override { Log("booster", {k, r, p}); }
    void OnEventBoosterAlt(int32_t k, int32_t r, int32_t p) override { Log("booster_alt", {k, r, p}); }
    void OnTutorialStep(int32_t v, int32_t s, const std::string& t) override { Log("tutorial_" + t, {v, s}); }
    void OnStage(int32_t l, int32_t s) override { Log("stage", {l, s}); }
    void OnBoosterPackUse(int32_t l, int32_t k, bool t) override { Log("pack_use", {l, k, t}); }
    void OnBoosterUse(int32_t l, int32_t k, bool t) override { Log("booster_use", {l, k, t}); }
    void ReservedEvent1(int32_t v) override { Log("reserved1", {v}); }
    void ReservedEvent2(int32_t v) override { Log("reserved2", {v}); }
    // With an empty list the line is the tag alone, with no trailing space.
    void OnVideoOfferTournamentTime() override { Log("video_tournament", {}); }
    void OnVideoOfferStageTime() override { Log("video_stage", {}); }
    void OnVideoOfferHeart() override { Log("video_heart", {}); }
    void OnVideoOfferBearBlocker() override { Log("video_bear", {}); }
    void OnVideoOfferAreaBlocker() override { Log("video_area", {}); }

private:
    // Puts one space before each argument: "map" with {5, 6, 7, 8} becomes "map 5 6 7 8". A
    // negative value keeps its sign.
    void Log(const std::string& name, std::vector<int32_t> arguments)
    {
        std::string line = name;
        for (int32_t argument : arguments)
            line += " " + std::to_string(argument);
        m_log->push_back(line);
    }

    // As a member of the derived class it goes only when the derived destructor runs, which is
    // what the test's last check relies on.
    game::test::CDestroyedFlag m_flag;
    std::vector<std::string>* m_log;
};

TEST(StatisticsInterface, DispatchesEveryReportAndDeletesThroughItsOwnBase)
{
    bool destroyed = false;
    std::vector<std::string> log;
    IStatistics* statistics = new CStatistics(&destroyed, &log);
    statistics->OnInAppPurchase(7, 1.5f);
    statistics->OnBuyLivePack(1, 2, 3);
    statistics->OnExpandLiveSlots(4, 5, 6);
    statistics->OnBuyPlants(1, 2, 3, 4);
    statistics->OnMapUnlock(5, 6, 7, 8);
    statistics->OnStageTime(9, 3, 10, 0);
    statistics->OnBuyBoosterPack(2, 1, 30, 0, true);
    statistics->OnBuyBoosterPackAlt(3, 0, 0, 40, false);
    statistics->OnEventGame(11, 12);
    statistics->OnEventRespin(13, 14);
    statistics->OnEventUpgrade("slot", 2, 15, 16);
    statistics->OnEventTimeStep(3, 17, 18);
    statistics->OnEventBooster(4, 19, 20);
    statistics->OnEventBoosterAlt(5, 21, 22);
    statistics->OnTutorialStep(2, 6, "intro");
    statistics->OnStage(12, 2);
    statistics->OnBoosterPackUse(12, 1, true);
    statistics->OnBoosterUse(13, 2, false);
    statistics->ReservedEvent1(-1);
    statistics->ReservedEvent2(-2);
    statistics->OnVideoOfferTournamentTime();
    statistics->OnVideoOfferStageTime();
    statistics->OnVideoOfferHeart();
    statistics->OnVideoOfferBearBlocker();
    statistics->OnVideoOfferAreaBlocker();
    // An EXPECT and not an ASSERT, so that a mismatch does not leave the test before the delete
    // below.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "iap 7 150", "live_pack 1 2 3", "live_slots 4 5 6", "plants 1 2 3 4", "map 5 6 7 8",
                       "stage_time 9 3 10 0", "pack 2 1 30 0 1", "pack_alt 3 0 0 40 0", "game 11 12",
                       "respin 13 14", "upgrade_slot 2 15 16", "time_step 3 17 18", "booster 4 19 20",
                       "booster_alt 5 21 22", "tutorial_intro 2 6", "stage 12 2", "pack_use 12 1 1",
                       "booster_use 13 2 0", "reserved1 -1", "reserved2 -2", "video_tournament",
                       "video_stage", "video_heart", "video_bear", "video_area"}));

    delete statistics;
    EXPECT_TRUE(destroyed);
}

} // namespace
