/*
 * Forwards the base class's translations request to the command server plug-in and routes the
 * answer back to OnTranslations.
 */
#include "integration/Translate.h"

#include "game/app/GameApplication.h"
#include "integration/ServerOrvane.h"

namespace integration {

bool CTranslate::RequestTranslations()
{
    game::CGameApplication* application = game::CGameApplication::GetInstance();
    auto* server = application ? dynamic_cast<game::api::extended::CServerOrvane*>(application->GetServer()) : nullptr;
    if (!server)
        return false;
    // The callback keeps a bare this, so the plug-in must still exist when the answer arrives.
    server->RequestTranslations(application->GetLocale(), [this](const std::shared_ptr<game::api::IServer::Status>& status) {
        OnTranslations(status);
    });
    return true;
}

} // namespace integration
