#pragma once

// The confirmation offered when the player uses a booster or a service pet that they
// have neither free nor in stock but can afford: "buy" buys it on the spot.
#include "game/ui/CommonDialog.h"

#include <cstdint>
#include <functional>

namespace game {

class CConfirmQuickBuyPopup : public ui::CCommonDialog {
public:
    explicit CConfirmQuickBuyPopup(std::function<void()> onBuy);

    // "buy" runs the purchase, then closes; "cancel" closes.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

private:
    std::function<void()> m_onBuy;
};

// The popup for that booster or pet, queued on the windows manager; nothing without one.
void ShowQuickBuyBooster(ui::CWindow* owner, int32_t boosterId, int32_t count, int32_t price,
    std::function<void()> onBuy);
void ShowQuickBuyPet(ui::CWindow* owner, int32_t petId, int32_t count, int32_t price, std::function<void()> onBuy);

} // namespace game
