#pragma once

// What the tests of the tournament windows share: the message lists' host (the real
// profile logged in as user 8 over the recording server, the real social manager with its
// five friends on the scripted social double, avatars served by the download double) with
// the windows' layouts, the tournament section fed with tournament 31 (checkpoints 100,
// 300 and 500, place rewards and a friends reward) and run 7 by a command 7 answer, the
// real leaderboard store, a recording audio manager and a counter plug-in double.
#include "engine/misc/anim/tests/RecordingAudioManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/api/CounterPlugin.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/social/tests/MessageListTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace game::test {

constexpr int32_t kRunId = 7;
constexpr int32_t kTournamentId = 31;
constexpr int32_t kPlayerId = 8;
// Checkpoint backs, 0x00RRGGBB as read back.
constexpr uint32_t kOpenBack = 0xC00000;
constexpr uint32_t kCompletedBack = 0x00C000;

// "Count <kind> <amount>" of every report.
class CCountingPlugin : public api::ICounterPlugin {
public:
    void Update() override {}
    void Count(int32_t kind, int32_t amount) override
    {
        counts.push_back("Count " + std::to_string(kind) + " " + std::to_string(amount));
    }
    void Login() override {}
    void Logout() override {}
    bool IsLoggedIn() override { return false; }
    void ShowAchievements() override {}

    std::vector<std::string> counts;
};

class CTournamentWindowTest : public CMessageListTest {
protected:
    CTournamentWindowTest();
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<CTestGameApplication> MakeApplication() override;

    profile::CClientTournament& Section() { return *GetTournamentClient(); }
    CTournamentLeaderboards& Store() { return GetTournamentLeaderboards(); }
    // Run 7 of tournament 31 with that best score, as a command 7 answer gives it; more
    // holds further members of the answer.
    void LoadRun(int32_t bestScore, const std::string& more = "{}");
    // The store's answer for (7, kind): the player at position, the list's entries.
    void StoreLeaderboard(int32_t kind, int32_t position, const std::string& list);
    // The window shown as the root's modal child, held by the test.
    template <class Window>
    zj::misc::CRefPtr<Window> Open(Window* window)
    {
        zj::misc::CRefPtr<Window> held(window);
        root->ShowModal(zj::gui::CWindowPtr(window));
        return held;
    }
    // Immediate commands sent since index, as "<cmd> <data>".
    std::vector<std::string> SentSince(size_t index) const;

    std::unique_ptr<zj::misc::anim::test::CRecordingAudioManager> audio;
    CCountingPlugin counter;
};

// The text of the first label of that name below root, as UTF-8; "<none>" without one.
std::string LabelText(zj::gui::CBaseWidget& root, const std::string& name);
// Whether the first widget of that name below root is there and not hidden.
bool PartShown(zj::gui::CBaseWidget& root, const std::string& name);
// Whether it carries the removed flag.
bool PartRemoved(const zj::gui::CBaseWidget* widget);

} // namespace game::test
