#pragma once

// What the purchase tests sell: the SDK wrapper stand-in's products and the billing
// description of the items that carry them.
#include <string>

namespace integration::test {

inline constexpr char kProducts[] =
    R"([{"productId": "coins", "type": "inapp", "price": "$0.99", "title": "t", "description": "d"},
        {"productId": "gems", "type": "inapp", "price": "4,99 EUR", "title": "t", "description": "d"},
        {"productId": "other", "type": "inapp", "price": "$1", "title": "t", "description": "d"}])";

// Three purchase items under the network "xj", each with a child of the store's name.
inline std::string BillingXml(const std::string& store)
{
    const auto item = [&store](const char* id, const char* attributes) {
        return std::string("<item id=\"") + id + "\" isCurrency=\"true\"><" + store + " " + attributes + "/></item>";
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<billing><xj>"
           + item("101", "purchaseId=\"coins\" priceValue=\"0.99\" currencyCode=\"USD\" priceRounded=\"$0.99\" "
                         "priceCents=\"99\"")
           + item("102", "purchaseId=\"gems\" priceValue=\"4.99\" currencyCode=\"EUR\"")
           + item("103", "purchaseId=\"stars\" custom_price=\"true\"") + "</xj></billing>\n";
}

} // namespace integration::test
