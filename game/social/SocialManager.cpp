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

CSocialManager::SocialInfoList CSocialManager::GetFriendsWithSupportedDevice() const
{
    SocialInfoList found;
    for (const std::shared_ptr<SocialInfo>& friendInfo : m_friends) {
        if (friendInfo && friendInfo->HasSupportedDevice())
            found.push_back(friendInfo);
    }
    return found;
}

} // namespace game
