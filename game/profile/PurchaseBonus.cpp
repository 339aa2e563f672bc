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

// In single precision, as the billing window shows the amounts; the product is taken in
// 64 bits so that large amounts do not wrap, and nothing is raised below one.
int GetAmountWithPurchaseBonus(const int& amount)
{
    const profile::CClientInfo* info = GetInfoClient();
    const int64_t percent = info && info->HasActiveDiscount() ? info->GetDiscount() : 0;
    if (percent <= 0 || amount <= 0)
        return amount;
    const int64_t product = static_cast<int64_t>(amount) * percent;
    const float raised = static_cast<float>(product) * 0.01f + static_cast<float>(amount);
    const float rounded = std::ceil(raised);
    // Past the int range the conversion would be undefined.
    return rounded >= 2147483648.0f ? INT32_MAX : static_cast<int>(rounded);
}

} // namespace game
