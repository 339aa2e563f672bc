/*
 * Swaps a small tail button for a sliding panel of buttons. The constructor finds both widgets,
 * shows the tail, hides the buttons and loads the slide timings from the config into a table
 * shared by all helpers. ShowPanel then either jumps to the end position or starts two tweens, one
 * bringing the buttons in and one taking the tail out. The tweens advance only through Update, so
 * it has to be called regularly while they run.
 */
#include "game/map/MapButtonsPanelHelper.h"

#include "engine/core/TimeManager.h"
#include "engine/gui/BaseWidget.h"
#include "engine/gui/LayoutBox.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/Tweener.h"
#include "game/app/Value.h"
#include "game/app/api/PromoPlugin.h"
#include "game/ui/Button.h"
#include "game/ui/Widget.h"
#include "game/ui/WidgetPath.h"

#include <array>

namespace game {

namespace {

using Effects = std::array<CMapButtonsPanelHelper::SEffect, CMapButtonsPanelHelper::kEffectCount>;

Effects& SharedEffects()
{
    // One table for the whole program: each new helper reloads it, and existing helpers use the
    // new values for their next slide.
    static Effects effects{};
    return effects;
}

// A name's position here is the index its effect is stored under, so the order must match the
// constants passed to GetEffect.
const char* const kEffectNames[CMapButtonsPanelHelper::kEffectCount] = {"show_panel", "hide_panel", "show_tail",
                                                                          "hide_tail"};

CMapButtonsPanelHelper::SEffect ReadEffect(const Value& member)
{
    const Value& transition = member["transition"];
    const Value& equation = member["equation"];
    // The config gives seconds and the tweens take milliseconds: a delay of 0.25 becomes 250. The
    // type checks keep AsString away from members that are not strings.
    return {member["delay"].AsFloat() * 1000.0f, member["time"].AsFloat() * 1000.0f,
            fx::tween::EasingFromName(transition.GetType() == Value::ValueTypeString ? transition.AsString().c_str() : ""),
            fx::tween::EaseModeFromName(equation.GetType() == Value::ValueTypeString ? equation.AsString().c_str() : "")};
}

void PlaceAt(zj::gui::CBaseWidget* widget, float x)
{
    if (widget)
        widget->SetPositionXY(x, 0.0f);
}

float WidthOf(const zj::gui::CBaseWidget* widget)
{
    return widget ? widget->GetSize().x : 0.0f;
}

void MakeAbsolute(zj::gui::CBaseWidget* widget)
{
    if (widget && widget->GetLayoutBox())
        widget->GetLayoutBox()->SetAbsolutePosition(true);
}

fx::tween::TweenerParam Tween(const CMapButtonsPanelHelper::SEffect& effect, float* value, float end)
{
    fx::tween::TweenerParam param(effect.time, effect.transition, effect.equation, effect.delay);
    // The start is read from *value at this moment, so callers must store the starting x before
    // calling.
    param.properties.push_back({value, end, *value});
    param.propertyCount = 1;
    return param;
}

} // namespace

CMapButtonsPanelHelper::CMapButtonsPanelHelper(zj::gui::CBaseWidget* panel) : m_panel(panel)
{
    CGameApplication* app = GetGameApplication();
    api::IPromoPlugin* promo = app ? app->GetPromoPlugin() : nullptr;
    if (m_panel && promo && !promo->ShouldShowPromoButton()) {
        if (auto button = m_panel->FindChild(zj::res::MakeKey("vtr_promo_button"), true)) {
            // The flag only marks the button; the purge takes it out, and the layout is then
            // redone without it.
            button->AddFlags(zj::gui::CBaseWidget::kRemoved);
            m_panel->PurgeRemovedChildren();
            m_panel->UpdateLayout(true);
        }
    }
    if (m_panel) {
        const auto buttons = FindGameWidgets("buttons", m_panel);
        m_buttons = buttons.empty() ? nullptr : buttons.front();
        const auto tails = FindButtons("tail/show_panel", m_panel);
        m_tail = tails.empty() ? nullptr : tails.front();
    }
    ShowWidget(m_tail);
    HideWidget(m_buttons);
    // PlaceAt moves these two by setting x directly, so their layout boxes are switched to
    // absolute positions.
    MakeAbsolute(m_tail);
    MakeAbsolute(m_buttons);
    m_tweener = std::make_shared<fx::tween::Tweener>();
    LoadEffects();
}

CMapButtonsPanelHelper::~CMapButtonsPanelHelper() = default;

void CMapButtonsPanelHelper::LoadEffects()
{
    Effects& effects = SharedEffects();
    // Reset first, so an effect missing from the config gets zero delay and time instead of a
    // value from an earlier load.
    effects.fill({0.0f, 0.0f, 0, fx::tween::kEaseInOut});
    const Value& config = static_cast<const Value&>(GetProjectConfig("effects.config"))["map_buttons_panel"];
    if (config.GetType() != Value::ValueTypeObject)
        return;
    for (int i = 0; i < kEffectCount; ++i)
        if (config.HasKey(kEffectNames[i]))
            effects[static_cast<size_t>(i)] = ReadEffect(config[kEffectNames[i]]);
}

const CMapButtonsPanelHelper::SEffect& CMapButtonsPanelHelper::GetEffect(int index)
{
    // at() throws for an index out of range; a negative one turns into a huge size_t and throws
    // too.
    return SharedEffects().at(static_cast<size_t>(index));
}

void CMapButtonsPanelHelper::ShowPanel(bool instant)
{
    if (m_busy || !m_tweener)
        return;
    m_busy = true;
    // Sets the same end positions as the finished slides, without any tween: buttons at 0, tail
    // moved by its own width and disabled.
    if (instant) {
        ShowWidget(m_buttons);
        HideWidget(m_tail);
        DisableWidget(m_tail);
        PlaceAt(m_buttons, 0.0f);
        PlaceAt(m_tail, WidthOf(m_tail));
        return;
    }
    SlideButtons();
    SlideTail();
}

void CMapButtonsPanelHelper::SlideButtons()
{
    // The slide starts one full width to the right: buttons 300 wide go from x = 300 to 0. They
    // are placed there before being shown, so they don't appear at their old position first.
    m_buttonsX = WidthOf(m_buttons);
    PlaceAt(m_buttons, m_buttonsX);
    ShowWidget(m_buttons);
    // The tween keeps a pointer to m_buttonsX, which is why the position is a member and not a
    // local variable.
    fx::tween::TweenerParam param = Tween(GetEffect(kShowPanel), &m_buttonsX, 0.0f);
    param.onStep = [this](const fx::tween::TweenerParam&) { PlaceAt(m_buttons, m_buttonsX); };
    param.onComplete = [this](const fx::tween::TweenerParam&) { PlaceAt(m_buttons, 0.0f); };
    m_tweener->AddTween(param);
}

void CMapButtonsPanelHelper::SlideTail()
{
    m_tailX = 0.0f;
    PlaceAt(m_tail, 0.0f);
    fx::tween::TweenerParam param = Tween(GetEffect(kHideTail), &m_tailX, WidthOf(m_tail));
    param.onStep = [this](const fx::tween::TweenerParam&) { PlaceAt(m_tail, m_tailX); };
    // The width is read again here, so the tail ends fully moved out even if its size changed
    // during the slide. It is hidden and disabled only now, staying visible while it moves.
    param.onComplete = [this](const fx::tween::TweenerParam&) {
        PlaceAt(m_tail, WidthOf(m_tail));
        HideWidget(m_tail);
        DisableWidget(m_tail);
    };
    m_tweener->AddTween(param);
}

void CMapButtonsPanelHelper::Update()
{
    // Passes the time manager's current time, not the time elapsed since the last call.
    if (m_tweener)
        m_tweener->Update(zj::core::GetTimeManager().GetTime());
}

} // namespace game
