#pragma once

// The texts the purchase library knows: item property names, flag values and the
// suffix of item files.
namespace purchase {

inline constexpr const char kPurchaseId[] = "purchaseId";
inline constexpr const char kIsCurrency[] = "isCurrency";
inline constexpr const char kPrice[] = "price";
inline constexpr const char kCurrency[] = "currency";
inline constexpr const char kRestored[] = "restored";
inline constexpr const char kPurchased[] = "purchased";
inline constexpr const char kSaveDate[] = "saveDate";
inline constexpr const char kRecentlyValidated[] = "recentlyValidated";
inline constexpr const char kBillingData[] = "billingData";

// The nine names above, in this order.
inline constexpr const char* kKnownProperties[] = {kPurchaseId, kIsCurrency, kPrice,
                                                   kCurrency,   kRestored,    kPurchased,
                                                   kSaveDate,   kRecentlyValidated, kBillingData};

inline constexpr const char kTrue[] = "true";
inline constexpr const char kFalse[] = "false";
inline constexpr const char kEmpty[] = "";
inline constexpr const char kItemFileSuffix[] = ".purchase_save";

} // namespace purchase
