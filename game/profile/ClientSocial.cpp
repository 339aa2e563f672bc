#include "game/profile/ClientSocial.h"

#include "game/app/GameAccessors.h"
#include "game/profile/ClientInfo.h"

#include <algorithm>

namespace game::profile {

bool CClientSocial::ClaimInviteReward(int32_t type)
{
    const auto award = std::find_if(m_socialAwards.begin(), m_socialAwards.end(),
        [type](const AwardEntry& entry) { return entry.type == type; });
    if (award == m_socialAwards.end())
        return false;
    // Taken before the send: a second call in the same frame must not pay twice.
    if (!m_takenAwardTypes.insert(type).second)
        return false;
    Value data(Value::ValueTypeObject);
    data["id"] = award->id;
    if (!SendDeferred(kClaimAwardCommand, data, 0))
        return false;
    if (CClientInfo* info = GetInfoClient())
        info->AddCurrency(CClientInfo::kDiamonds, award->real, true);
    return true;
}

} // namespace game::profile
