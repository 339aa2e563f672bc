/*
 * Asks the profile, the start-up state and the translation plug-in in turn, stopping at the first
 * that is busy; with no application, nothing counts as busy.
 */
#include "game/app/ApplicationBusy.h"

#include "game/app/GameApplication.h"
#include "game/app/api/Translate.h"
#include "game/profile/Profile.h"

namespace game {

bool IsApplicationBusy()
{
    CGameApplication* application = CGameApplication::GetInstance();
    if (!application)
        return false;
    if (const CProfile* profile = application->GetProfile(); profile && profile->IsWaitingForServer())
        return true;
    if (!application->HasNoProgressPlugin())
        return true;
    const api::ITranslate* translate = application->GetTranslate();
    return translate && translate->IsLoading();
}

} // namespace game
