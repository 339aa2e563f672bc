#pragma once

// The player's lives shown on a counter widget: the lives in "cur_less_label" while they
// are within the maximum, in "cur_more_label" above it, the maximum in "max_label". It
// follows the profile's lives events for as long as it lives.
#include "engine/core/RefCountedObj.h"
#include "game/app/EventReceiver.h"

#include <cstdint>

namespace zj::gui {
class CBaseWidget;
}

namespace game {

namespace ui {
class CLabel;
}

class CLivesCounter {
public:
    CLivesCounter();
    CLivesCounter(const CLivesCounter&) = delete;
    CLivesCounter& operator=(const CLivesCounter&) = delete;

    // The labels are the widget's direct children; a missing one is skipped.
    void SetWidget(zj::gui::CBaseWidget* widget);
    void OnLivesChanged(const Value& event);
    void OnMaxLivesChanged(const Value& event);
    void SetMaxLives(int32_t maximum);
    void SetLives(int32_t lives);
    // Nothing without a widget.
    void Refresh();

    int32_t GetLives() const { return m_lives; }
    int32_t GetMaxLives() const { return m_maximum; }

private:
    zj::misc::CRefPtr<zj::gui::CBaseWidget> m_widget;
    ui::CLabel* m_lessLabel = nullptr;
    ui::CLabel* m_moreLabel = nullptr;
    ui::CLabel* m_maxLabel = nullptr;
    int32_t m_maximum = 0;
    int32_t m_lives = 0;
    CEventReceiver m_receiver;
};

// Whether the player may ask friends for lives on this social network: its entry of
// "can_ask_lives_from_friend" in misc.config, else the "default" one; false without either.
bool CanAskLivesFromFriend();

} // namespace game
