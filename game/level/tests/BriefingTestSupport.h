#pragma once

// What the tests of the level's briefing pieces share: the popups' host (the real profile
// over the recording command server, the scripted social network, the social manager) with
// the cells' templates in the GUI asset "game_briefing", a window of goal cells, booster
// cells and buttons, the friends panel and the quick-buy popup's layouts, the strings, the
// configuration of goals, boosters, pets and buildings, the pictures they name, a recording
// audio manager, friends' pictures served by the social tests' download double, and hook
// entries that log their calls and hand out recording windows.
#include "engine/misc/anim/tests/RecordingAudioManager.h"
#include "game/level/GameBriefingBase.h"
#include "game/app/GameAccessors.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/social/SocialManager.h"
#include "game/social/tests/ServedDownload.h"
#include "game/ui/tests/PopupTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game::test {

// The briefing base over one of the test layouts, counting its caption updates.
class CTestBriefing : public CGameBriefingBase {
public:
    explicit CTestBriefing(const std::string& layout) { LoadFromAsset(zj::res::MakeKey(layout)); }
    void UpdateCaption() override { ++captions; }
    int captions = 0;
};

class CBriefingTest : public ui::test::CPopupTest {
protected:
    CBriefingTest();
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<CTestGameApplication> MakeApplication() override;

    // Every window entry of the hooks logs "<entry>(<arguments>)" into hookCalls and gives a
    // new recording window (logging into windowLog), remembered in made.
    void RecordWindowEntries();
    // A game window of that layout id, held by the test.
    zj::misc::CRefPtr<ui::CWindow> OpenLayout(const std::string& id);
    // The shop catalogue read from that dictionaries text.
    void ReadShop(const std::string& dictionariesJson);

    CSocialManager& Social() { return *GetSocialManager(); }
    // The player's record as user id "P" with that nickname, and friends F1.. as given
    // (user id = nickname), before the friend list is first read.
    void SetPlayerAndFriends(const std::vector<std::string>& friendNames, const std::string& avatarOfFirst = "");
    // The level's leaderboard as the plug-in delivers it: "<user id>:<value>" entries.
    void DeliverLeaderboard(int level, const std::vector<std::string>& entries);

    // The template of the player cells in "game_briefing"; a fixture may change it in its
    // constructor.
    std::string playerSlotTemplate;
    // The booster cell template's counter text, the same way.
    std::string boosterCounterText = "x%d";
    std::vector<std::string> hookCalls;
    std::vector<ui::CWindow*> made;
    std::vector<std::string> windowLog;
    std::unique_ptr<zj::misc::anim::test::CRecordingAudioManager> audio;
    // The host's download plug-in; pictures answer on its next update.
    CServedDownload served{1};

private:
    std::string m_cache;
};

// The picture file the social tests serve.
std::string SocialTestPicture(const std::string& name);
// The first widget of that name at any depth below root, or null.
zj::gui::CBaseWidget* Part(zj::gui::CBaseWidget& root, const std::string& name);
// The picture the image of that name shows, or "".
std::string PictureOfPart(zj::gui::CBaseWidget& root, const std::string& name);
// The text of a label, as UTF-8.
std::string TextOf(const zj::gui::CBaseWidget* label);
// Whether the widget is flagged hidden.
bool IsHiddenWidget(const zj::gui::CBaseWidget* widget);

} // namespace game::test
