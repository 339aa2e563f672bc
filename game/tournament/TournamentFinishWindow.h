#pragma once

// The reward of an earlier tournament run (a place or friends reward), shown on the map;
// the reward is claimed once, when the window closes.
#include "game/ui/Window.h"

#include <memory>

namespace game {

namespace tournament {
class CRewardBunch;
struct PrizeRecord;
}

class CTournamentFinishWindow : public ui::CWindow {
public:
    // One slot per prize of the reward's first set, as far as there are slots.
    explicit CTournamentFinishWindow(std::shared_ptr<tournament::CRewardBunch> reward);

    // The base closes on "close_button"; the reward is then claimed.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // Closes and claims as "close_button" does.
    bool OnBackKey() override;

    bool IsClaimed() const { return m_claimed; }

private:
    static void SetupSlot(zj::gui::CBaseWidget& slot, const tournament::PrizeRecord& record);
    void Claim();

    std::shared_ptr<tournament::CRewardBunch> m_reward;
    bool m_claimed = false;
};

} // namespace game
