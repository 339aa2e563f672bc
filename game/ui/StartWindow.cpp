#include "game/ui/StartWindow.h"

#include "game/app/ApplicationLink.h"
#include "game/app/GameAccessors.h"
#include "game/app/SceneManager.h"
#include "game/level/LevelModel.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/LevelInfo.h"
#include "game/ui/LevelStartSnapshot.h"

#include <memory>

namespace game {

bool CStartWindow::OpenMapOrTutorial()
{
    CSceneManager* scenes = GetSceneManager();
    if (!scenes)
        return false;
    const profile::CClientLevels* levels = GetLevelsClient();
    const profile::LevelInfo* first = levels ? levels->FindLevel(1) : nullptr;
    if (first && first->stars > 0) {
        DebugPrint("StartWindow  %s", "OpenMap");
        scenes->SwitchToScene(CSceneManager::kSceneMap, Value());
        return true;
    }
    GetLevelStartSnapshot().SetTutorialStartedFromStart(true);
    DebugPrint("StartWindow  %s", "OpenTutorialLevel");
    const auto model = std::make_shared<CMissionLevelModel>(1);
    profile::CClientInfo* info = GetInfoClient();
    if (!info || !info->SpendLife(*model, false))
        return false;
    model->Start();
    model->SetShowBriefing(false);
    model->SetFirstLevel(true);
    scenes->AddSceneData(CSceneManager::kSceneLevel, model);
    scenes->SwitchToScene(CSceneManager::kSceneLevel, Value());
    return true;
}

} // namespace game
