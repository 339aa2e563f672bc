/*
 * Turns lives events and direct setter calls into what three labels show. Both routes store a
 * number first and then redraw everything through Refresh, so the labels depend only on the two
 * stored counts. Those counts are kept while no widget is set, and SetWidget draws them as soon as
 * one arrives. A separate function at the end reads a config switch and shares no state with the
 * counter.
 */
#include "game/map/LivesCounter.h"

#include "engine/gui/BaseWidget.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"

namespace game {

namespace {
constexpr uint32_t kHiddenFlag = 1;

ui::CLabel* DirectLabel(zj::gui::CBaseWidget* widget, const char* name)
{
    // The cast gives null for a child that is not a label, which callers treat like a missing one.
    return dynamic_cast<ui::CLabel*>(widget->FindChild(zj::res::MakeKey(name), false).get());
}

void ShowCount(ui::CLabel* shown, ui::CLabel* hidden, int32_t count)
{
    if (shown) {
        shown->SetFlags(shown->GetFlags() & ~kHiddenFlag);
        shown->SetNumber(count, 0);
    }
    if (hidden) {
        hidden->SetFlags(hidden->GetFlags() | kHiddenFlag);
        hidden->SetText(u"");
    }
}
} // namespace

CLivesCounter::CLivesCounter()
{
    const auto lives = [this](const Value& event) { OnLivesChanged(event); };
    m_receiver.AddEventHandler("user_live_restore", lives, false);
    m_receiver.AddEventHandler("user_live_added", lives, false);
    m_receiver.AddEventHandler("user_live_spend", lives, false);
    m_receiver.AddEventHandler("user_max_live_added", [this](const Value& event) { OnMaxLivesChanged(event); }, false);
}

void CLivesCounter::SetWidget(zj::gui::CBaseWidget* widget)
{
    m_widget = zj::misc::CRefPtr<zj::gui::CBaseWidget>(widget);
    m_lessLabel = widget ? DirectLabel(widget, "cur_less_label") : nullptr;
    m_moreLabel = widget ? DirectLabel(widget, "cur_more_label") : nullptr;
    m_maxLabel = widget ? DirectLabel(widget, "max_label") : nullptr;
    Refresh();
}

void CLivesCounter::OnLivesChanged(const Value& event)
{
    // The event carries the new total, not a change, so handling it twice leaves the same count.
    SetLives(event["total_count"].AsInt());
}

void CLivesCounter::OnMaxLivesChanged(const Value& event)
{
    SetMaxLives(event["total_count"].AsInt());
}

void CLivesCounter::SetMaxLives(int32_t maximum)
{
    m_maximum = maximum;
    Refresh();
}

void CLivesCounter::SetLives(int32_t lives)
{
    m_lives = lives;
    Refresh();
}

void CLivesCounter::Refresh()
{
    if (!m_widget)
        return;
    if (m_maxLabel)
        m_maxLabel->SetNumber(m_maximum, 0);
    // Sizes are cleared after the numbers change and before the layout passes, so no width from a
    // longer number enters them.
    for (ui::CLabel* label : {m_maxLabel, m_moreLabel, m_lessLabel}) {
        if (label)
            label->SetSize(0, 0);
    }
    // Equality counts as within the maximum: 5 of 5 uses the less label, 6 of 5 the more label.
    if (m_lives > m_maximum)
        ShowCount(m_moreLabel, m_lessLabel, m_lives);
    else
        ShowCount(m_lessLabel, m_moreLabel, m_lives);
    m_widget->UpdateLayout(true);
    m_widget->ArrangeLayout(true);
}

bool CanAskLivesFromFriend()
{
    // Read through a const reference: the lookups must not add members to the config.
    const Value& config = GetProjectConfig("misc.config");
    const Value& entries = config["config"]["can_ask_lives_from_friend"];
    const Value& own = entries[GetSocialNetworkName()];
    // Only a null entry falls back to the default; an entry that exists but lacks "enabled" does
    // not.
    const Value& entry = own.GetType() == Value::ValueTypeNull ? entries["default"] : own;
    return entry["enabled"].AsBool();
}

} // namespace game
