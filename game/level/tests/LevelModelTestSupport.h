#pragma once

// The level models' tests: the farm test host with the profile's sections over the
// recording server (missions, shop records and the player's results), goals.config,
// sound.config and the title string, the layouts the model's windows load, and doubles of
// the statistics and promotion plug-ins.
#include "FarmTestSupport.h"
#include "game/app/api/PromoPlugin.h"
#include "game/app/api/testing/ScriptedSocial.h"
#include "game/level/LevelModel.h"
#include "game/profile/tests/SectionTestHost.h"
#include "game/ui/Window.h"

#include <string>
#include <utility>
#include <vector>

namespace game::test {

// Every Notify as "<kind> <value as JSON>".
class CRecordingPromo : public api::IPromoPlugin {
public:
    void Update() override {}
    void OnActivated() override {}
    void OnMapEntered() override {}
    void OnSocialLogin() override {}
    void Notify(int32_t kind, const Value& value) override
    {
        notes.push_back(std::to_string(kind) + " " + value.ToString());
    }
    std::vector<std::string> notes;
};

// A level screen stand-in: records its music switches.
class CMusicWindow : public ui::CWindow {
public:
    CMusicWindow();
    void SetMusicActive(bool on) override
    {
        music.push_back(on);
        ui::CWindow::SetMusicActive(on);
    }
    std::vector<bool> music;
};

// A key's text.
std::string Text(const zj::core::CKeyString& key);

// Missions 1 to 4 (the stars of 1 to 3 stored) with star times 120/90/60 s; mission 4
// with start money, goals, start buildings, a transport multiplier of 150 and the
// airplane; mission 5 in area 12; missions 6 to 9 for the discount. Blocker ranges 1..5
// and 6..8.
extern const char* const kModelMissions;
extern const char* const kModelRanges;
// The car (levels 1 and 2, speeds 4 and 5), the airplane (level 1 from mission 4), the
// level-1 record of animal 2 (allowed from mission 3), boosters 2 and 4.
extern const char* const kModelShops;

class CLevelModelTest : public CFarmTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The host started with the title text, the dictionaries served, the player logged in
    // and the profile answer read: three lives of five, with the members of answerJson
    // ("levels", "purchased_items", "levels_blocker_info").
    void Load(const std::string& answerJson = kStoredLevels);
    // The server's answers due now, then one profile frame.
    void ProfileFrame();
    // The deferred commands queued since the last call, as the next batch carries them.
    std::vector<std::string> Queued();
    // The debug lines since the last call.
    std::vector<std::string> TakeLines();
    std::shared_ptr<CMissionLevelModel> Started(int32_t missionId);
    // The level screen stand-in shown as the root's modal child.
    CMusicWindow& Owner();

    // Missions 1 to 3 played: 4 is the last unlocked.
    static constexpr const char* kStoredLevels =
        R"({"levels": {"ids": [1, 2, 3], "stars": [3, 3, 2], "bestTime": [40, 50, 60]}})";

    // Changed by a test before Load.
    std::string titleText = "Level %d";
    std::string missions = kModelMissions;
    std::string ranges = kModelRanges;
    std::string shops = kModelShops;

    CTestStatistics statistics;
    CRecordingPromo promo;
    // Not installed by Load.
    CScriptedSocial social;

private:
    zj::misc::CRefPtr<CMusicWindow> m_owner;
    size_t m_linesRead = 0;
};

} // namespace game::test
