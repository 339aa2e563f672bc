#pragma once

// The shop of the stand-in: what the deferred purchase commands change in the stored
// profile, at the dictionaries' prices, and the answer to a promo code.
#include <json/value.h>

namespace services {

enum ShopCommand : int {
    kPromoCode = 15,
    kBuyAndUse = 103,
    kBuyPack = 104,
    kBuyUpgrade = 105,
    kBuyLevelTime = 123,
    kItemUsed = 145,
    kBuyProducts = 147,
};

// Applies one deferred shop command of a batch to the stored profile; whether it changed.
// A short balance or an id the dictionaries do not hold changes nothing.
bool ApplyShopCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile);

// Raises the stored levels that a mission result's "upgrade_houses" names; levels never
// go down.
void ApplyUpgradeHouses(const Json::Value& upgrades, Json::Value& profile);

// The answer to command 15 from the promo codes {"<code>": {"amount": n}}: a listed code
// this user has not used credits its amount and is recorded as used.
Json::Value AnswerPromoCode(const Json::Value& promocodes, const Json::Value& data, Json::Value& profile);

} // namespace services
