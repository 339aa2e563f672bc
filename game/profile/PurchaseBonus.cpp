#include "game/profile/PurchaseBonus.h"

#include "game/app/GameAccessors.h"
#include "game/profile/ClientInfo.h"

#include <cmath>
#include <cstdint>

namespace game {

bool HasPurchaseBonus()
{
    const profile::CClientInfo* info = GetInfoClient();
    return info && info->HasActiveDiscount();
}

int GetPurchaseBonusTimeLeft()
{
    const profile::CClientInfo* info = GetInfoClient();
    return info ? info->GetDiscountTimeLeft() : 0;
}

// In single precision from the unsigned product, as the billing window shows the amounts.
int GetAmountWithPurchaseBonus(const int& amount)
{
    const profile::CClientInfo* info = GetInfoClient();
    const uint32_t percent = info && info->HasActiveDiscount() ? static_cast<uint32_t>(info->GetDiscount()) : 0u;
    if (percent == 0)
        return amount;
    const uint32_t product = static_cast<uint32_t>(amount) * percent;
    const float raised = static_cast<float>(product) * 0.01f + static_cast<float>(static_cast<uint32_t>(amount));
    const float rounded = std::ceil(raised);
    // Past the int range the conversion would be undefined.
    return rounded >= 2147483648.0f ? INT32_MAX : static_cast<int>(rounded);
}

} // namespace game
