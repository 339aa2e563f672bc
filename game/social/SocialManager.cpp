#include "game/social/SocialManager.h"

#include "game/app/ApplicationLink.h"
#include "game/app/EventReceiverList.h"

namespace game {

CSocialManager::CSocialManager()
{
    if (const CApplicationLink* link = GetApplicationLink(); link && link->receivers)
        link->receivers->Add(this);
}

CSocialManager::~CSocialManager()
{
    if (const CApplicationLink* link = GetApplicationLink(); link && link->receivers)
        link->receivers->Remove(this);
}

} // namespace game
