#include "game/ui/BuyLevelTimeWindow.h"

#include <cstring>
#include <utility>

namespace game {

namespace {
const zj::core::CKeyStringStorage<88> kTemplate("buy_time_dialog");
} // namespace

CBuyLevelTimeWindow::CBuyLevelTimeWindow(int32_t missionId, int32_t option1Seconds, int32_t option2Seconds,
                                         std::function<void()> onFinish, std::function<void(int)> onBought)
    : ui::CWindow(kTemplate), m_missionId(missionId), m_option1Seconds(option1Seconds),
      m_option2Seconds(option2Seconds), m_onFinish(std::move(onFinish)), m_onBought(std::move(onBought))
{
}

CBuyLevelTimeWindow::~CBuyLevelTimeWindow() = default;

void CBuyLevelTimeWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    if (name && std::strcmp(name, "finish") == 0) {
        Decline();
        return;
    }
    ui::CWindow::OnEvent(name, sender);
}

bool CBuyLevelTimeWindow::OnBackKey()
{
    Decline();
    return true;
}

void CBuyLevelTimeWindow::Decline()
{
    if (IsClosing())
        return;
    Close(true);
    // The callback may end the level and drop this window's owner.
    const std::function<void()> onFinish = std::move(m_onFinish);
    m_onFinish = nullptr;
    if (onFinish)
        onFinish();
}

} // namespace game
