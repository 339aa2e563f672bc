/*
 * Builds the widget for one level goal from a template and redraws it from the LevelGoal it points
 * to. The constructor loads the template, looks the named children up and hides the completion
 * marks before its first Refresh, then lays the widget out and records the icon's size for the
 * pulses. After that, Refresh reads the goal anew on each call and picks the complete or the
 * incomplete look, while Update has to keep running to move the pulse on. Children the template
 * lacks are null and are skipped where they are used.
 */
#include "Aim.h"

#include "engine/core/Log.h"
#include "engine/misc/anim/Clip.h"
#include "engine/res/KeyStringValue.h"
#include "game/level/LevelGoal.h"
#include "game/level/WidgetAnimations.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/ProgressBar.h"
#include "qe/actions/ActionClock.h"
#include "qe/actions/DelayAction.h"
#include "qe/actions/ScaleAction.h"
#include "qe/actions/SequenceAction.h"

#include <cstdio>

namespace game {

namespace {

constexpr uint32_t kHidden = zj::gui::CBaseWidget::kHidden;
constexpr uint32_t kDisabled = zj::gui::CBaseWidget::kDisabled;
constexpr float kPulseFactor = 1.3f;
constexpr uint32_t kPulseScaleMs = 100;

zj::gui::CBaseWidget* Child(zj::gui::CBaseWidget& parent, const char* name)
{
    return parent.FindChild(zj::res::MakeKey(name), true).get();
}

// Changes the hidden bit alone, so a disabled widget stays disabled; a null widget is ignored.
void SetShown(zj::gui::CBaseWidget* widget, bool shown)
{
    if (widget != nullptr)
        widget->SetFlags(shown ? widget->GetFlags() & ~kHidden : widget->GetFlags() | kHidden);
}

// Shown and enabled with its clip playing on, or hidden and disabled with it stopped at 0.
void ShowPlaying(zj::gui::CBaseWidget* widget, bool show)
{
    if (widget == nullptr)
        return;
    zj::misc::anim::CClip* clip = GetWidgetClip(widget);
    if (show) {
        widget->SetFlags(widget->GetFlags() & ~(kHidden | kDisabled));
        if (clip != nullptr)
            clip->Resume();
        return;
    }
    widget->SetFlags(widget->GetFlags() | kHidden | kDisabled);
    if (clip != nullptr) {
        clip->Rewind();
        clip->Pause();
    }
}

} // namespace

CAim::CAim(const LevelGoal* goal, const zj::core::CKeyString& templateName, const std::string& backProperty)
    : ui::CWidget(zj::res::MakeKey(""), 0, 0), m_goal(goal)
{
    // Loading comes first: both the property and the children looked up below come out of the
    // template.
    LoadFromAsset(templateName);
    if (!backProperty.empty()) {
        const std::string back = GetProperty(backProperty);
        if (!back.empty())
            SetChildImage("back", zj::res::MakeKey(back), false);
    }
    m_tick = Child(*this, "tick");
    m_cross = Child(*this, "cross");
    // The cast gives null both for a missing child and for one that is no label, so one null test
    // covers the two cases.
    m_value = dynamic_cast<ui::CLabel*>(Child(*this, "value"));
    m_goalCompleted = Child(*this, "goal_completed");
    m_goalCompletedAnimation = Child(*this, "goal_completed_animation");
    m_progress = dynamic_cast<ui::CProgressBar*>(Child(*this, "progress"));
    if (auto* picture = dynamic_cast<ui::CImage*>(Child(*this, "image")); picture != nullptr && goal != nullptr)
        picture->SetImage(goal->GetIcon());
    SetShown(m_tick, false);
    ShowPlaying(m_goalCompletedAnimation, false);
    ShowPlaying(m_goalCompleted, false);
    if (m_progress != nullptr && goal != nullptr) {
        m_progress->SetMaxValue(static_cast<float>(goal->GetTarget()));
        m_progress->SetValue(0.0f);
    }
    Refresh();
    UpdateLayout(true);
    ArrangeLayout(true);
    // Read after the two layout passes, which can still change the icon's size.
    if (zj::gui::CBaseWidget* image = Child(*this, "image"))
        m_imageSize = image->GetSize();
}

CAim::~CAim() = default;

void CAim::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    // Not the widget's forwarding of every event: the level screen hears only goal clicks,
    // and hears them from the goal widget.
    zj::gui::CBaseWidget::OnEvent(name, sender);
    static const zj::res::CAssetKey kButton("button");
    if (std::string(name) == "pressed" && sender != nullptr && sender->GetName().Equals(zj::res::kNarrow, kButton)
        && GetParent() != nullptr)
        GetParent()->OnEvent(name, this);
}

void CAim::Update()
{
    ui::CWidget::Update();
    // Pulse refuses to start while the last one is unfinished, so without this step the first
    // pulse would block the rest.
    m_actions.Update();
}

void CAim::SetValueText(int shown, int target)
{
    // Two ints and the slash take at most 23 characters, as in "-2147483648/-2147483648", so
    // nothing is cut.
    char text[256];
    std::snprintf(text, sizeof(text), "%d/%d", shown, target);
    zj::core::GetLog().Write("CAim", 1, "%s", text);
    // Widening char by char is enough, since digits, sign and slash are plain ASCII.
    if (m_value != nullptr)
        m_value->SetText(std::u16string(text, text + std::char_traits<char>::length(text)));
}

void CAim::Refresh()
{
    if (m_goal == nullptr)
        return;
    const int shown = m_goal->GetShownValue();
    SetValueText(shown, m_goal->GetTarget());
    if (m_goal->IsComplete()) {
        SetShown(m_tick, true);
        // For a target of 5, a changed goal showing 5 turns the extra marks on; an unchanged one
        // leaves them as they are.
        if (shown == m_goal->GetTarget() && m_goal->IsChanged())
            ShowMoreCompleted(true);
        // Restarted just when hidden, so a clip already on show plays on undisturbed.
        if (m_goalCompletedAnimation != nullptr && (m_goalCompletedAnimation->GetFlags() & kHidden) != 0)
            RestartButtonAnimation(m_goalCompletedAnimation);
    } else {
        SetShown(m_tick, false);
        if (!m_goal->IsReachGoal())
            ShowPlaying(m_cross, true);
        ShowMoreCompleted(false);
        SetShown(m_goalCompletedAnimation, false);
    }
    if (m_goal->IsChanged())
        Pulse(1.0f);
    if (m_progress != nullptr)
        m_progress->SetValue(static_cast<float>(shown));
}

void CAim::ShowMoreCompleted(const bool& show)
{
    ShowPlaying(m_goalCompleted, show);
    ShowPlaying(Child(*this, "goal_more_completed"), show);
}

void CAim::Pulse(float holdMs)
{
    if (m_pulse && !m_pulse->IsFinished())
        return;
    zj::gui::CBaseWidget* image = Child(*this, "image");
    if (image == nullptr)
        return;
    image->SetSize(m_imageSize.x, m_imageSize.y);
    // Two 100 ms scalings with their factors swapped, around the hold: with Refresh's hold of 1
    // the pulse takes 100 + 1 + 100 = 201 ms.
    auto* sequence = new qe::actions::CSequenceAction(
        new qe::actions::CScaleAction(image, kPulseFactor, 1.0f, kPulseScaleMs),
        new qe::actions::CDelayAction(static_cast<uint32_t>(holdMs), &qe::actions::GetActionsClock()),
        new qe::actions::CScaleAction(image, 1.0f, kPulseFactor, kPulseScaleMs));
    m_actions.Add(sequence, nullptr, nullptr, true);
    // Kept so that the next call can ask whether this pulse has finished.
    m_pulse = sequence;
}

CTournamentAim::CTournamentAim(const LevelGoal* goal, const std::string& backProperty)
    : CAim(goal, zj::res::MakeKey("aim_tournament"), backProperty)
{
}

CTournamentAim::~CTournamentAim() = default;

namespace {

CAim* LaidOut(CAim* aim)
{
    aim->UpdateLayout(false);
    aim->ArrangeLayout(false);
    return aim;
}

} // namespace

CAim* CreateMissionAim(const LevelGoal* goal)
{
    // The empty property name leaves the template's own back picture in place.
    return LaidOut(new CAim(goal, zj::res::MakeKey("aim_simple"), std::string()));
}

CAim* CreateTournamentAim(const LevelGoal* goal, const std::string& backProperty)
{
    return LaidOut(new CTournamentAim(goal, backProperty));
}

} // namespace game
