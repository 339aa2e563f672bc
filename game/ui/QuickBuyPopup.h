#pragma once

// The confirmation offered when the player uses a booster or a service pet that they
// have neither free nor in stock but can afford: "buy" buys it on the spot. Its upgrade
// form shows a building upgrade with its level bullets, icon, count and price; the shop's
// own confirmations derive from it and read its kind.
#include "game/ui/CommonDialog.h"

#include <cstdint>
#include <functional>
#include <string>

namespace game {

namespace ui {
class CLabel;
}

class CConfirmQuickBuyPopup : public ui::CCommonDialog {
public:
    // What the popup was set up for.
    enum Kind : int32_t {
        kNone = 0,
        kPet = 1,
        kBooster = 2,
        kUpgrade = 4,
        kIcon = 5,
    };

    // The common dialog from templateName with the description setupName, then the count
    // label "/count" and its text as the count template.
    CConfirmQuickBuyPopup(const std::string& templateName, const std::string& setupName);
    // Both from name.
    explicit CConfirmQuickBuyPopup(const std::string& name);

    // "buy" runs the purchase (when there is one), then closes; "cancel" closes.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    virtual void SetupIcon(const std::string& icon);
    // The upgrade's crystal price as the amount, then the upgrade form.
    virtual void SetupUpgradePurchase(int32_t buildingType, int32_t level);
    virtual void SetupBooster(int32_t boosterId);
    virtual void SetupPet(int32_t petId);
    // The building's name, level bullets, icon of the level, product or box icon, and the
    // level's count.
    virtual void SetupUpgrade(int32_t buildingType, int32_t level, int32_t extra);
    // "%s" of the label "/text" becomes the text.
    virtual void SetText(const std::u16string& text);
    virtual void SetIcon(const zj::core::CKeyString& imageId);

    // A count of 0 hides the count label, another fills its template; "/amount" shows the
    // price.
    void SetAmount(int32_t count, int32_t price);

    void SetOnBuy(std::function<void()> onBuy) { m_onBuy = std::move(onBuy); }
    int32_t GetKind() const { return m_kind; }
    int32_t GetItemId() const { return m_itemId; }

private:
    // A count other than 0 shown in the count template, 0 hides the count label.
    void ShowCount(int32_t count);

    int32_t m_kind = kNone;
    int32_t m_itemId = 0;
    std::function<void()> m_onBuy;
    ui::CLabel* m_countLabel = nullptr;
    std::u16string m_countTemplate;
};

// The popup for that booster or pet with its count and price, laid out and queued on the
// windows manager; null, with nothing made, without one.
CConfirmQuickBuyPopup* ShowQuickBuyBooster(ui::CWindow* owner, int32_t boosterId, int32_t count, int32_t price,
    std::function<void()> onBuy);
CConfirmQuickBuyPopup* ShowQuickBuyPet(ui::CWindow* owner, int32_t petId, int32_t count, int32_t price,
    std::function<void()> onBuy);

} // namespace game
