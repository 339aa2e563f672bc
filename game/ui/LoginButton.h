#pragma once

// The lower part of the start screen: either the start (and guest) buttons, or a progress
// bar with its percentage and rotating hints while the game logs in and gets ready. A
// plain member of its window: the widgets belong to the window's layout, so the panel keeps
// plain pointers to them.
#include "game/app/DtTimer.h"

#include <memory>
#include <vector>

namespace zj::gui {
class CBaseWidget;
}

namespace game {

class CProgress;

namespace ui {
class CLabel;
class CProgressBar;
class CWindow;
}

class CLoginButton {
public:
    // The panel states; 4 means not yet set.
    enum EState { kButtons = 0, kProgress = 1, kPreparing = 2, kHidden = 3, kUnset = 4 };

    // Reads the hints and their interval from "misc.config".
    CLoginButton();
    // The hint timer calls back into the panel.
    CLoginButton(const CLoginButton&) = delete;
    CLoginButton& operator=(const CLoginButton&) = delete;

    // Finds the panel's widgets in the window's layout, shows a first hint and hides the
    // panel (state 3).
    void Bind(ui::CWindow* window);
    // A value other than 0..3 is only stored.
    void SetState(int state);
    // Per frame: the hint timer, then the progress in states 1 and 2.
    void Update();
    // Replaces the progress; the percentage starts again from 0.
    void ResetProgress(std::shared_ptr<CProgress> progress);
    // Replaces the progress, which starts where the held one stands; the percentage never
    // goes back.
    void SetProgress(std::shared_ptr<CProgress> progress);
    // The next hint of the cycle, drawn at random.
    void ShowRandomLabel();

    int GetState() const { return m_state; }
    const helpers::CDtTimer& GetHintTimer() const { return m_hintTimer; }
    const std::shared_ptr<CProgress>& GetProgress() const { return m_progress; }
    int GetLastPercent() const { return m_lastPercent; }

private:
    void ApplyState(int state);
    void ShowButtons(bool shown);
    void ShowPercent(float value, int percent);
    void LayOutProgressGroup();

    ui::CProgressBar* m_progressBar = nullptr;
    zj::gui::CBaseWidget* m_progressGroup = nullptr;
    zj::gui::CBaseWidget* m_startButton = nullptr;
    zj::gui::CBaseWidget* m_guestButton = nullptr;
    ui::CLabel* m_percentLabel = nullptr;
    int m_lastPercent = 0;
    std::vector<int> m_hintIds;
    std::vector<int> m_hintPool;
    ui::CLabel* m_hintLabel = nullptr;
    helpers::CDtTimer m_hintTimer;
    std::shared_ptr<CProgress> m_progress;
    int m_prepareHintId = 0;
    int m_state = kUnset;
};

} // namespace game
