#pragma once

// The offer of more level time when the timer runs out: two options of seconds for the
// mission; closing it any way lets the level end.
#include "game/ui/Window.h"

#include <cstdint>
#include <functional>

namespace game {

class CBuyLevelTimeWindow : public ui::CWindow {
public:
    // onBought gets the seconds bought; onFinish runs when the player declines.
    CBuyLevelTimeWindow(int32_t missionId, int32_t option1Seconds, int32_t option2Seconds,
                        std::function<void()> onFinish, std::function<void(int)> onBought);
    ~CBuyLevelTimeWindow() override;

    // "finish" declines; the rest goes to the base.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // The back key declines too.
    bool OnBackKey() override;

    int32_t GetMissionId() const { return m_missionId; }
    int32_t GetOption1Seconds() const { return m_option1Seconds; }
    int32_t GetOption2Seconds() const { return m_option2Seconds; }

private:
    // Closes and runs onFinish, once.
    void Decline();

    int32_t m_missionId;
    int32_t m_option1Seconds;
    int32_t m_option2Seconds;
    std::function<void()> m_onFinish;
    std::function<void(int)> m_onBought;
};

} // namespace game
