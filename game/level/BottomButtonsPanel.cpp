/*
 * Builds a strip of buy buttons and slides it sideways between an open and a closed point. Load
 * reads the alignment and paddings and finds the content child; the calls that add buttons end in
 * Layout, which measures the strip and stores its width. Open and Close need that width, so they
 * come after Layout: with a width of 0 they jump instead of sliding. A slide is a tween that
 * writes m_current, and Update copies that point to the content.
 */
#include "game/level/BottomButtonsPanel.h"

#include "engine/core/SettingsGroup.h"
#include "engine/core/TimeManager.h"
#include "engine/gui/LayoutBox.h"
#include "game/app/ConfigManager.h"
#include "game/app/Easing.h"
#include "game/app/Tweener.h"
#include "game/ui/Image.h"
#include "game/ui/WidgetPath.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace game {

namespace {

using zj::res::MakeKey;

constexpr zj::misc::CVector2 kOpenPoint{0, 0};

BottomPanelEffect ReadEffect(const Value& entry, const BottomPanelEffect& fallback)
{
    if (entry.GetType() != Value::ValueTypeObject)
        return fallback;
    // Inside a given effect a missing member is 0: linear, ease in, no delay, no time.
    BottomPanelEffect effect{0, 0, 0, 0};
    // The config gives seconds and the tweener's values are in ms: 0.2 becomes 200.
    effect.delay = entry["delay"].AsFloat() * 1000.0f;
    effect.time = entry["time"].AsFloat() * 1000.0f;
    if (entry.HasKey("transition"))
        effect.easing = fx::tween::EasingFromName(entry["transition"].AsString().c_str());
    if (entry.HasKey("equation"))
        effect.mode = fx::tween::EaseModeFromName(entry["equation"].AsString().c_str());
    return effect;
}

// A decimal integer; 0 when empty or not one.
int32_t ReadPadding(const zj::core::CSettingsGroup& node, const char* name, int32_t fallback)
{
    // The fallback serves only a missing attribute. Parsing stops at the first character that is
    // no digit, so "12px" gives 12, while " 12" gives 0 because leading spaces are not skipped.
    const zj::res::CAssetKey key = MakeKey(name);
    if (!node.HasAttribute(key))
        return fallback;
    const std::string& text = node.GetAttribute(key);
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

BottomPanelEffects ReadBottomPanelEffects(const Value& section)
{
    BottomPanelEffects effects;
    if (section.GetType() != Value::ValueTypeObject)
        return effects;
    effects.show = ReadEffect(section["show"], effects.show);
    effects.hide = ReadEffect(section["hide"], effects.hide);
    return effects;
}

// One pair shared by all panels and handed out by a plain reference: a change made through it
// applies to each slide started afterwards.
BottomPanelEffects& GetBottomPanelEffects()
{
    static BottomPanelEffects effects =
        ReadBottomPanelEffects(GetProjectConfig("effects.config")["level_bottom_panel"]);
    return effects;
}

CBottomButtonsPanel::CBottomButtonsPanel(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : ui::CWidget(name, layer, eventMask)
{
}

CBottomButtonsPanel::~CBottomButtonsPanel() = default;

void CBottomButtonsPanel::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    ui::CWidget::Load(node, templates);
    // Every value except "left" counts as right.
    m_rightAligned = node.GetAttribute(MakeKey("panel_align")) != "left";
    m_paddingFront = ReadPadding(node, "padding_front", m_paddingFront);
    m_paddingBack = ReadPadding(node, "padding_back", m_paddingBack);
    const std::vector<ui::CWidget*> content = FindGameWidgets("content", this);
    m_content = content.empty() ? nullptr : content.front();
    if (const auto box = GetLayoutBox()) {
        // The same corner is used on the panel and on its parent, (1, 1) for a right panel and (0,
        // 1) for a left one, which pins corner to corner.
        const zj::misc::CVector2 anchor{m_rightAligned ? 1.0f : 0.0f, 1.0f};
        box->SetAnchor(&anchor);
        box->SetParentAnchor(&anchor);
    }
    const std::string& costIcon = node.GetAttribute(MakeKey("cost_icon"));
    if (!costIcon.empty())
        m_costIcon = MakeKey(costIcon);
    // On a first load m_width is still 0, so this point is no real offset yet; Layout computes it
    // again once the buttons are in.
    m_current = GetClosedPoint();
    PlaceContent();
}

void CBottomButtonsPanel::Update()
{
    ui::CWidget::Update();
    // A completion may replace the tweener: the running one is kept alive through its update.
    // The tweener calls its step before it moves the point, so the content is placed after.
    if (const std::shared_ptr<fx::tween::Tweener> tweener = m_tweener) {
        tweener->Update(zj::core::GetTimeManager().GetTime());
        PlaceContent();
    }
}

void CBottomButtonsPanel::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    // The null test comes before the comparison, since a string_view must not be built from a null
    // pointer.
    if (name == nullptr || std::string_view(name) != "pressed" || sender == nullptr ||
        zj::res::KeyText(sender->GetName()) != "bottom_button")
        return;
    // The sender was matched by name only, so a widget of another type with that name reaches the
    // callback as null.
    if (m_onPress)
        m_onPress(dynamic_cast<const CBottomButton*>(sender));
}

// Appends one button that still has no item. The holder in the widget tree owns it, while
// m_buttons and the returned pointer are plain and stay valid only as long as it does.
CBottomButton* CBottomButtonsPanel::AddButton()
{
    zj::misc::CRefPtr<CBottomButton> button(new CBottomButton);
    m_buttons.push_back(button.get());
    // Without a content the panel itself holds the button, so that it lives as long.
    zj::gui::CBaseWidget* holder = m_content != nullptr ? static_cast<zj::gui::CBaseWidget*>(m_content) : this;
    holder->AddChild(button);
    if (const auto box = m_content != nullptr ? m_content->GetLayoutBox() : nullptr; box && button->GetLayoutBox())
        box->AddChildBox(button->GetLayoutBox());
    // Without a cost icon in the panel's settings the coins keep the picture from the button's
    // template.
    if (m_costIcon.GetLength() != 0) {
        for (zj::gui::CBaseWidget* child : FindWidgetsByPath("button", button.get())) {
            for (ui::CImage* coin : FindImages("/coin", child))
                coin->SetImage(m_costIcon);
        }
    }
    return button.get();
}

// Adds to the buttons already there and clears none. Layout runs once, after the last one, because
// the width depends on all of them.
void CBottomButtonsPanel::SetAnimalButtons(const std::vector<AnimalEntry>& entries)
{
    for (const AnimalEntry& entry : entries)
        AddButton()->SetAnimal(entry.animalId, entry.available);
    Layout();
}

void CBottomButtonsPanel::SetBoosterPetButtons(const std::vector<BoosterPetEntry>& entries,
    const LevelDiscount* discount)
{
    // Each entry takes a place in the strip: type 0 and any unknown type give an empty button, so
    // the order of the entries is the order on screen.
    for (const BoosterPetEntry& entry : entries) {
        CBottomButton* button = AddButton();
        if (entry.type == 1)
            button->SetBooster(entry.id, discount);
        else if (entry.type == 2)
            button->SetPet(entry.id, discount);
        else
            button->SetEmpty();
    }
    Layout();
}

void CBottomButtonsPanel::Layout()
{
    const auto contentBox = m_content != nullptr ? m_content->GetLayoutBox() : nullptr;
    if (contentBox) {
        using Box = zj::gui::CBaseWidget::CLayoutBox;
        contentBox->SetPack(m_rightAligned ? Box::kPackEnd : Box::kPackStart);
        const float front = static_cast<float>(m_paddingFront);
        const float back = static_cast<float>(m_paddingBack);
        // The two side insets swap with the alignment, so that left and right panels mirror each
        // other: front 10 and back 4 give (10, 4) on the right and (4, 10) on the left.
        if (m_rightAligned)
            contentBox->SetInsets(front, back, 0, 0);
        else
            contentBox->SetInsets(back, front, 0, 0);
    }
    // The first pass gives the content its size, from which the width is read; the second one
    // below applies the sizes changed in between.
    UpdateLayout(true);
    m_width = m_content != nullptr ? m_content->GetSize().x : 0;
    if (m_content != nullptr) {
        // Only the first "back" picture is stretched to the new width, and it keeps its height.
        const std::vector<ui::CImage*> backs = FindImages("back", m_content);
        if (!backs.empty())
            backs.front()->SetSize(m_width, backs.front()->GetSize().y);
    }
    SetSize(m_width, GetSize().y);
    UpdateLayout(true);
    // The closed point moves with the width, so a closed panel has to be placed anew or a wider
    // strip would show at the edge.
    m_current = m_open ? kOpenPoint : GetClosedPoint();
    PlaceContent();
}

// m_open names the state being slid to, so IsOpen is true from the start of the slide. A repeated
// call returns early and does not restart it.
void CBottomButtonsPanel::Open()
{
    if (m_open)
        return;
    Slide(kOpenPoint, GetBottomPanelEffects().show);
    m_open = true;
}

void CBottomButtonsPanel::Close()
{
    if (!m_open)
        return;
    Slide(GetClosedPoint(), GetBottomPanelEffects().hide);
    m_open = false;
}

// Starts from wherever the content is now, so a panel can be reversed halfway. The time shrinks
// with the distance: with a width of 400 and an effect of 200 ms, closing from x 100 to 400 takes
// 300 / 400 * 200 = 150 ms.
void CBottomButtonsPanel::Slide(const zj::misc::CVector2& target, const BottomPanelEffect& effect)
{
    // The old tween goes first, otherwise two of them would write m_current.x.
    m_tweener.reset();
    if (m_width <= 0) {
        // Nothing to slide across: the time would divide by the width.
        m_current = target;
        PlaceContent();
        return;
    }
    m_tweener = std::make_shared<fx::tween::Tweener>();
    fx::tween::TweenerParam param(
        std::fabs(target.x - m_current.x) / m_width * effect.time, effect.easing, effect.mode, effect.delay);
    // The tween writes into the member through this pointer; the content itself moves only when
    // PlaceContent runs.
    param.properties.push_back({&m_current.x, target.x, m_current.x});
    param.propertyCount = 1;
    // The end point is worked out again instead of taken from the target, as Layout may have
    // changed the width during the slide.
    param.onComplete = [this](const fx::tween::TweenerParam&) {
        m_current = m_open ? kOpenPoint : GetClosedPoint();
        PlaceContent();
    };
    m_tweener->AddTween(param);
}

void CBottomButtonsPanel::SetMoney(int32_t money)
{
    for (CBottomButton* button : m_buttons)
        button->SetMoney(money);
}

void CBottomButtonsPanel::RefreshFromShop()
{
    for (CBottomButton* button : m_buttons)
        button->RefreshFromShop();
}

// The buttons hold pets.config ids, so the booster pet id is converted before the search. The
// first match wins.
CBottomButton* CBottomButtonsPanel::FindPetButton(int32_t boosterPetId) const
{
    const int32_t petId = BoosterPetIdToPetId(boosterPetId);
    for (CBottomButton* button : m_buttons) {
        if (button->GetKind() == CBottomButton::kBoosterPet && button->GetPetId() == petId)
            return button;
    }
    return nullptr;
}

CBottomButton* CBottomButtonsPanel::FindBoosterButton(int32_t boosterId) const
{
    // The kind is tested too, because buttons of other kinds also have a booster id field, 0 by
    // default.
    for (CBottomButton* button : m_buttons) {
        if (button->GetKind() == CBottomButton::kBooster && button->GetBoosterId() == boosterId)
            return button;
    }
    return nullptr;
}

// One full width towards the panel's own edge: for a width of 300, x is 300 on the right and -300
// on the left.
zj::misc::CVector2 CBottomButtonsPanel::GetClosedPoint() const
{
    return {m_rightAligned ? m_width : -m_width, 0};
}

void CBottomButtonsPanel::PlaceContent()
{
    if (m_content != nullptr)
        m_content->SetPositionXY(m_current.x, m_current.y);
}

// Differs from the wide panel only in its template, which is named here so that it is known before
// Load.
CNormalBottomButtonsPanel::CNormalBottomButtonsPanel(
    const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CBottomButtonsPanel(name, layer, eventMask)
{
    SetTemplateSource("game", "bottom_buttons_panel_template", "widget");
}

CWideBottomButtonsPanel::CWideBottomButtonsPanel(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CBottomButtonsPanel(name, layer, eventMask)
{
    SetTemplateSource("game", "wide_bottom_buttons_panel_template", "widget");
}

std::vector<CNormalBottomButtonsPanel*> FindNormalBottomButtonsPanels(
    const std::string& path, zj::gui::CBaseWidget* root)
{
    return FindWidgetsOfType<CNormalBottomButtonsPanel>(path, root);
}

} // namespace game
