#pragma once

// The offer of more level time when the timer runs out: two options of seconds for the
// mission bought with crystals, a video that grants option 1's seconds, and a countdown
// bar that declines for the player when it runs out. A window shown over this one stops
// the countdown until it closes. Each way of closing calls at most one callback, once.
#include "game/ui/Window.h"

#include <cstdint>
#include <functional>

namespace game {

class CTimeProgressBar;
class CVideoOfferWidget;

namespace ui {
class CLabel;
}

class CBuyLevelTimeWindow : public ui::CWindow {
public:
    // onBought gets the seconds bought; onFinish runs when the player declines or the
    // countdown ends.
    CBuyLevelTimeWindow(int32_t missionId, int32_t option1Seconds, int32_t option2Seconds,
                        std::function<void()> onFinish, std::function<void(int)> onBought);
    ~CBuyLevelTimeWindow() override;

    // "pressed" from "finish" or "close_button" declines; no event goes further.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    void Update() override;
    // The countdown starts.
    void Show() override;
    // The countdown stops while a window is over this one and runs on when it closes.
    void ShowModal(const zj::gui::CWindowPtr& window) override;
    void CloseModal() override;
    // The back key declines; it is always handled.
    bool OnBackKey() override;

    // The label shows the bar's value rounded to whole seconds.
    void UpdateCountdownLabel();

    int32_t GetMissionId() const { return m_missionId; }
    int32_t GetOption1Seconds() const { return m_option1Seconds; }
    int32_t GetOption2Seconds() const { return m_option2Seconds; }
    CTimeProgressBar* GetCountdownBar() const { return m_bar; }
    int32_t GetShownSeconds() const { return m_shownSeconds; }

protected:
    // Buys option optionId (an offer's "star") for the mission; false when it could not.
    // Short of crystals, the shortage popup opens over this window.
    virtual bool Purchase(int32_t optionId);

private:
    void SetupOption(const char* childName, int32_t seconds, int32_t optionId);
    void BuyOption(int32_t seconds, int32_t optionId);
    void OnVideoWatched(int32_t seconds);
    void OnTimeOut();
    // The countdown held at its present value.
    void FreezeCountdown();
    void RestartCountdown();
    // Closes and runs onFinish, once, unless an answer was given already.
    void Decline();
    // Closes and hands the seconds to onBought, once, unless an answer was given already.
    void Accept(int32_t seconds);

    int32_t m_missionId;
    int32_t m_option1Seconds;
    int32_t m_option2Seconds;
    std::function<void()> m_onFinish;
    std::function<void(int)> m_onBought;
    CTimeProgressBar* m_bar = nullptr;
    ui::CLabel* m_countdownLabel = nullptr;
    int32_t m_shownSeconds = 0;
    CVideoOfferWidget* m_videoOffer = nullptr;
    bool m_answered = false;
};

} // namespace game
