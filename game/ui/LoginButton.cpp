/*
 * Switches the start screen between its buttons and a loading display, which is fed from two
 * sources: a repeating timer that swaps hint texts, and a progress object polled for the
 * percentage. The constructor reads the hint configuration; Bind has to follow before a state can
 * show anything, since it finds the widgets. After that SetState picks what is visible and Update
 * drives both sources each frame. A lookup may find nothing, so the widget pointers can stay null.
 */
#include "game/ui/LoginButton.h"

#include "engine/core/AppSettings.h"
#include "engine/core/Format.h"
#include "engine/core/KeyString.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/Value.h"
#include "game/ui/ConfiguredTime.h"
#include "game/ui/Label.h"
#include "game/ui/Progress.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/Window.h"
#include "game/ui/WidgetPath.h"
#include "platform/crt/Rand.h"

#include <cstddef>
#include <string>
#include <utility>

namespace game {

namespace {

const zj::core::CKeyStringStorage<88> kSettingsKey("settings");
const zj::core::CKeyStringStorage<88> kGuestAllowedKey("guest_allowed");

const Value& DownloadSettings()
{
    return GetProjectConfig("misc.config")["config"]["start_sceen_download_settings"];
}

// Only the exact text "true" allows guests; a missing settings group or any other text counts as
// no.
bool IsGuestAllowed()
{
    const zj::core::CSettingsGroup* settings = zj::core::GetAppSettings()->GetRoot().GetChild(kSettingsKey, false);
    return settings && settings->GetAttribute(kGuestAllowedKey) == "true";
}

// A widget the panel cannot do without, missing from a layout, is reported and whatever
// needs it is skipped.
template <class T>
T* Required(T* widget, const char* path)
{
    if (!widget)
        zj::core::GetLog().Write("game", 3, "CLoginButton: widget \"%s\" not found", path);
    return widget;
}

// Lookups give a list of matches: the first one wins, and an empty list becomes null, which
// Required can then report.
template <class T>
T* First(const std::vector<T*>& found)
{
    return found.empty() ? nullptr : found.front();
}

} // namespace

CLoginButton::CLoginButton() : m_hintTimer(0)
{
    const Value& settings = DownloadSettings();
    const Value& labels = settings["download_labels"];
    for (int i = 0; i < labels.Size(); ++i)
        m_hintIds.push_back(labels[i].AsInt());
    // The pool loses each hint as it is shown, while m_hintIds stays whole to refill it.
    m_hintPool = m_hintIds;
    m_prepareHintId = settings["prepare_label"].AsInt();
    m_hintTimer.SetDuration(SecondsToMilliseconds(ui::ConfiguredSeconds(settings["change_time"], "change_time")));
    m_hintTimer.SetRepeat(true);
    m_hintTimer.SetCallback([this] { ShowRandomLabel(); });
}

void CLoginButton::Bind(ui::CWindow* window)
{
    m_progressBar = Required(First(FindProgressBars("/progress", window)), "/progress");
    m_progressGroup = Required(First(FindWidgetsUnique("/progress_download", window)), "/progress_download");
    m_startButton = Required(First(FindWidgetsUnique("/map", window)), "/map");
    // Without guest access the pointer stays null, and ShowButtons passes over it.
    if (IsGuestAllowed())
        m_guestButton = First(FindWidgetsUnique("/guest", window));
    m_percentLabel = First(FindLabels("/progress_label", window));
    zj::misc::CRefPtr<zj::gui::CBaseWidget> hint;
    if (window)
        hint = window->FindChild(zj::res::MakeKey("text_download"), true);
    m_hintLabel = Required(dynamic_cast<ui::CLabel*>(hint.get()), "text_download");

    if (m_startButton) {
        zj::misc::CRefPtr<zj::gui::CBaseWidget> money = m_startButton->FindChild(zj::res::MakeKey("count_money"), true);
        if (auto* label = dynamic_cast<ui::CLabel*>(money.get()))
            label->ReplaceNumberInText(u"%d", 50, 0);
    }
    if (m_progressBar) {
        m_progressBar->SetValue(0);
        // Progress values run within 0..1, so a maximum of 1 lets Update turn them straight into a
        // percentage.
        m_progressBar->SetMaxValue(1);
    }
    ShowRandomLabel();
    m_hintTimer.Restart();
    // On the first call the state is still kUnset, so this is not taken for a repeat and the
    // widgets really are hidden.
    SetState(kHidden);
}

void CLoginButton::SetState(int state)
{
    if (state == m_state)
        return;
    // The prepare text gives way to a hint at once.
    if (m_state == kPreparing)
        ShowRandomLabel();
    // A hint falling due while preparing would overwrite the prepare text, so the timer stands
    // still until that state is left.
    m_hintTimer.SetStopped(state == kPreparing);
    ApplyState(state);
    m_state = state;
}

void CLoginButton::ApplyState(int state)
{
    switch (state) {
    case kButtons:
        HideWidget(m_progressGroup);
        ShowButtons(true);
        break;
    case kProgress:
        ShowWidget(m_progressGroup);
        ShowButtons(false);
        break;
    case kPreparing:
        ShowWidget(m_progressGroup);
        ShowButtons(false);
        if (m_hintLabel)
            m_hintLabel->SetTextById(m_prepareHintId);
        break;
    case kHidden:
        HideWidget(m_progressGroup);
        ShowButtons(false);
        break;
    default: break;
    }
}

void CLoginButton::ShowButtons(bool shown)
{
    for (zj::gui::CBaseWidget* button : {m_startButton, m_guestButton}) {
        if (!button)
            continue;
        if (shown) {
            ShowWidget(button);
            EnableWidget(button);
        } else {
            HideWidget(button);
            DisableWidget(button);
        }
    }
}

void CLoginButton::Update()
{
    // Ahead of the early return, so hints keep rotating without a progress and in the other states
    // too.
    m_hintTimer.Update();
    if (!m_progress || (m_state != kProgress && m_state != kPreparing))
        return;
    // A copy: the progress's callback may replace it while it runs.
    const std::shared_ptr<CProgress> progress = m_progress;
    progress->Update();
    if (!m_percentLabel || !m_progressBar || m_progressBar->GetMaxValue() == 0)
        return;
    const float value = progress->GetValue();
    // The fraction is cut off: 0.426 of a maximum of 1 gives 42.
    const int percent = static_cast<int>(value / m_progressBar->GetMaxValue() * 100.0f);
    // Bar and text move together, and only when the whole percentage rises. A lower value from a
    // new progress is held back, and frames without a change cost no layout.
    if (percent > m_lastPercent)
        ShowPercent(value, percent);
}

void CLoginButton::ShowPercent(float value, int percent)
{
    m_progressBar->SetValue(value);
    m_lastPercent = percent;
    m_percentLabel->SetText(zj::core::Utf8ToWide(zj::core::IntToString(percent)) + u"%");
    LayOutProgressGroup();
}

void CLoginButton::ResetProgress(std::shared_ptr<CProgress> progress)
{
    m_progress = std::move(progress);
    m_lastPercent = 0;
}

void CLoginButton::SetProgress(std::shared_ptr<CProgress> progress)
{
    // Read from the held progress before it is replaced. If that stands at 0.4 and the new one
    // ends at 1, the new one shows 0.7 halfway through. Unlike ResetProgress, m_lastPercent is
    // kept.
    if (m_progress && progress)
        progress->SetStartValue(m_progress->GetValue());
    m_progress = std::move(progress);
}

void CLoginButton::ShowRandomLabel()
{
    // An empty pool means every hint has had its turn. With three hints the fourth call refills
    // it, so the last hint of one cycle may also open the next.
    if (m_hintPool.empty())
        m_hintPool = m_hintIds;
    // Still empty after the refill: no hints are configured, and the modulo below would divide by
    // zero.
    if (m_hintPool.empty())
        return;
    const size_t index = static_cast<size_t>(platform::crt::rand()) % m_hintPool.size();
    if (m_hintLabel)
        m_hintLabel->SetTextById(m_hintPool[index]);
    m_hintPool.erase(m_hintPool.begin() + static_cast<std::ptrdiff_t>(index));
    LayOutProgressGroup();
}

void CLoginButton::LayOutProgressGroup()
{
    if (!m_progressGroup)
        return;
    m_progressGroup->UpdateLayout(true);
    m_progressGroup->ArrangeLayout(true);
}

} // namespace game
