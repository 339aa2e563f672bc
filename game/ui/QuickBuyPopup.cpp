#include "game/ui/QuickBuyPopup.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/WindowsManager.h"

namespace game {

namespace {

constexpr char kQuickBuyName[] = "confirm_quick_buy_popup";

void Enqueue(std::function<void()> onBuy)
{
    if (CWindowsManager* windows = GetWindowsManager())
        windows->EnqueueWindow(new CConfirmQuickBuyPopup(std::move(onBuy)));
}

} // namespace

CConfirmQuickBuyPopup::CConfirmQuickBuyPopup(std::function<void()> onBuy)
    : ui::CCommonDialog(zj::res::MakeKey(kQuickBuyName)), m_onBuy(std::move(onBuy))
{
    Setup(kQuickBuyName);
}

void CConfirmQuickBuyPopup::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    const std::string_view pressed = ui::PressedName(name, sender);
    if (pressed == "buy") {
        // Kept for the call: the purchase may close windows.
        const std::function<void()> onBuy = m_onBuy;
        if (onBuy)
            onBuy();
        OnBack();
    } else if (pressed == "cancel") {
        OnBack();
    }
}

// What is offered (the id, count and price) is shown by the popup's own setup.
void ShowQuickBuyBooster(ui::CWindow*, int32_t, int32_t, int32_t, std::function<void()> onBuy)
{
    Enqueue(std::move(onBuy));
}

void ShowQuickBuyPet(ui::CWindow*, int32_t, int32_t, int32_t, std::function<void()> onBuy)
{
    Enqueue(std::move(onBuy));
}

} // namespace game
