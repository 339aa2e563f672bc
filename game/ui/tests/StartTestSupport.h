#pragma once

// What the tests of the start road share: the popup host with its real profile and
// protocol on the recording command server, which holds two missions in its dictionaries
// and answers the profile's requests on the frames the test picks; recording creators for
// the map and level scenes; the debug output; and the process-wide state these screens
// touch (the hook table, the level-start snapshot), put back at the end.
#include "PopupTestSupport.h"

#include "game/app/GameHooks.h"
#include "game/ui/LevelStartSnapshot.h"

#include <memory>
#include <string>
#include <vector>

namespace game {
class CSceneDataModel;
class CSceneManager;
}

namespace game::ui::test {

class CStartRoadTest : public CPopupTest {
protected:
    // A scene window made by a recording creator.
    struct CMadeScene {
        int sceneType = 0;
        Value params;
        std::shared_ptr<CSceneDataModel> model;
    };

    void SetUp() override;
    void TearDown() override;

    // The hook table emptied but for the recorders of scenes 4 and 5.
    void InstallRecorders();
    // Answers the login (command 0) that the profile sent last with user id 8, lets a frame
    // pass and answers the profile request (command 2) with levels, a "levels" member of
    // the profile answer ("" for none) and the rest with {}; then one more frame.
    void AnswerLogin(const std::string& levels);
    // Logs in through the profile and answers as AnswerLogin does.
    void LoadProfile(const std::string& levels);
    // The commands of the deferred list as the next batch carries them, "<cmd> <data>".
    std::vector<std::string> Queued();
    // The deferred commands of every batch sent since the last call, the list flushed
    // first, in the same form.
    std::vector<std::string> Deferred();
    // Index of the last command of that number the server got; -1 for none.
    int LastCommand(int command) const;
    // Debug lines written since the last call.
    std::vector<std::string> TakeLines();
    size_t CountLine(const std::string& line) const;
    CSceneManager& Scenes();

    std::vector<CMadeScene> madeScenes;

private:
    std::unique_ptr<CGameHooks> m_savedHooks;
    LevelStartSnapshot m_savedSnapshot;
    size_t m_linesRead = 0;
    size_t m_batchesRead = 0;
};

} // namespace game::ui::test
