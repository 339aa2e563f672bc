/*
 * Fills goal cells from goal records and booster cells from the shop's counts. A goal cell looks
 * up its children at each call and stores nothing itself. A booster cell keeps state: Load finds
 * and stores the counter and image, SetBooster or SetPet then stores the item, and Refresh turns
 * its count into back image, text and alpha. Load therefore has to come before the setters, which
 * otherwise have no stored widgets to fill.
 */
#include "game/level/LevelCells.h"

#include "engine/res/KeyStringValue.h"
#include "engine/res/StringsFactory.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/TextHelpers.h"
#include "game/level/LevelGoal.h"
#include "game/profile/ClientShop.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"

namespace game {

namespace {

using zj::res::MakeKey;

constexpr char kTemplateAsset[] = "game_briefing";
// The counter never grows past this many characters, whatever the layout's format.
constexpr size_t kCounterLength = 40;

// Shown when on, hidden when not.
void ShowIf(zj::gui::CBaseWidget* widget, bool on)
{
    if (on)
        ShowWidget(widget);
    else
        HideWidget(widget);
}

template <class T>
void ShowAllIf(const std::vector<T*>& widgets, bool on)
{
    for (T* widget : widgets)
        ShowIf(widget, on);
}

// The image "back" anywhere in the cell shows the property's image, when the layout names one.
void ShowBackProperty(ui::CWidget& cell, const char* property)
{
    // An empty property leaves the back image as it was instead of clearing it.
    if (const std::string image = cell.GetProperty(property); !image.empty())
        cell.SetChildImage("back", MakeKey(image), true);
}

} // namespace

std::u16string GoalText(const Value& goalConfig, int32_t target)
{
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    const char16_t* text = strings ? strings->GetString(goalConfig["text"].AsInt()) : nullptr;
    return text ? ReplaceNumber(text, u"%d", target, 0) : std::u16string();
}

// ---- Goal cell ---------------------------------------------------------------------------

CGoalCell::CGoalCell(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : ui::CWidget(name, layer, eventMask)
{
    SetTemplateSource(kTemplateAsset, "game_level_target_item_template", "widget");
}

void CGoalCell::SetGoal(int32_t goalType, int32_t target)
{
    if (!zj::res::GetStringsFactory())
        return;
    ShowBackProperty(*this, "start_back");
    HideChild("cross", true);
    HideChild("tick", true);
    // Icon and text come straight from the type's configuration, so no LevelGoal has to exist yet.
    const Value& config = CConfigManager::GetInstance()->GetGoal(goalType);
    SetChildImage("goal_image", MakeKey(config["icon"].AsString()), true);
    SetChildText("value", GoalText(config, target), true);
}

void CGoalCell::Clear()
{
    HideChild("white_goal_circle", true);
    HideChild("value", true);
}

const char* CGoalCell::GetBackPropertyName(const LevelGoal* goal, const char* text) const
{
    // The missing goal is tested first, so a text passed along with it still yields the locked
    // back. After that a text outranks the result: a completed goal with a text gets "start_back".
    if (!goal)
        return "locked_back";
    if (text && *text)
        return "start_back";
    return goal->IsComplete() ? "complete_back" : "incomplete_back";
}

void CGoalCell::SetLevelGoal(const LevelGoal* goal, const char* text)
{
    if (!zj::res::GetStringsFactory())
        return;
    ShowBackProperty(*this, GetBackPropertyName(goal, text));
    // A mark needs a goal and no text. Because marked is tested before IsComplete below, a null
    // goal is not dereferenced. An unfinished goal shows the cross, a finished one the tick.
    const bool marked = goal && !(text && *text);
    ShowAllIf(FindWidgetsUnique("back/white_goal_circle/cross", this), marked && !goal->IsComplete());
    ShowAllIf(FindWidgetsUnique("back/white_goal_circle/tick", this), marked && goal->IsComplete());
    ShowAllIf(FindImages("back/white_goal_circle", this), goal != nullptr);
    for (ui::CImage* icon : FindImages("back/white_goal_circle/goal_image", this)) {
        ShowIf(icon, goal != nullptr);
        if (goal)
            icon->SetImage(goal->GetIcon());
    }
    for (ui::CLabel* label : FindLabels("back/value", this)) {
        ShowIf(label, goal != nullptr);
        if (!goal)
            continue;
        label->SetText(GoalText(goal->config, goal->GetTarget()));
        label->UpdateAutoScale();
    }
}

// ---- Booster cell ------------------------------------------------------------------------

CBoosterPetCell::CBoosterPetCell(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : ui::CButton(name, layer, eventMask)
{
    SetTemplateSource(kTemplateAsset, "briefing_buf_pet_item_template", "button");
}

void CBoosterPetCell::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    ui::CButton::Load(node, templates);
    // Reset before the lookup, so that a cell loaded again without a counter does not keep the
    // pointer from its earlier load.
    m_counter = nullptr;
    FindLabel(this, "/counter", m_counter);
    m_counterFormat.clear();
    // A counter text without "%d" leaves the format empty, and SetCount then hands the bare number
    // to the label.
    if (m_counter && m_counter->GetText().find(u"%d") != std::u16string::npos)
        m_counterFormat = m_counter->GetText();
    const std::vector<ui::CImage*> images = FindImages("/booster_animal_image", this);
    m_image = images.empty() ? nullptr : images.front();
}

void CBoosterPetCell::SetItem(int32_t kind, int32_t id, const std::string& icon)
{
    // Refresh picks the shop record by kind and id, so both are stored before it runs.
    m_kind = kind;
    m_id = id;
    if (m_image)
        m_image->SetImage(MakeKey(icon));
    Refresh();
}

void CBoosterPetCell::SetBooster(int32_t boosterId)
{
    SetItem(kBooster, boosterId, CConfigManager::GetInstance()->GetBooster(boosterId)["icon_image"].AsString());
}

void CBoosterPetCell::SetPet(int32_t petId)
{
    SetItem(kPet, petId, CConfigManager::GetInstance()->GetPet(petId)["icon"].AsString());
}

// With kind kNone, as before an item is set or after SetLocked, neither branch runs and the look
// stays. An absent shop or record counts as 0 owned.
void CBoosterPetCell::Refresh()
{
    profile::CClientShop* shop = GetShopClient();
    if (m_kind == kBooster) {
        const profile::ShopBooster* booster = shop ? shop->FindBooster(m_id) : nullptr;
        SetCount(booster ? booster->count : 0);
    } else if (m_kind == kPet) {
        const profile::ShopAnimal* pet = shop ? shop->FindAnimal(m_id) : nullptr;
        SetCount(pet ? pet->count : 0);
    }
}

void CBoosterPetCell::SetBackState(bool normal)
{
    ShowBackProperty(*this, normal ? "normal_back" : "empty_back");
    if (normal)
        ShowChild("button_light", true);
}

// A count of 0 gives the empty back and the image at half alpha; other counts give the normal back
// at full alpha.
void CBoosterPetCell::SetCount(int32_t count)
{
    SetBackState(count != 0);
    if (m_counter) {
        if (!m_counterFormat.empty()) {
            // The layout's text is no format: only its first "%d" is filled, literally.
            std::u16string text = ReplaceNumber(m_counterFormat, u"%d", count, 0);
            if (text.size() > kCounterLength) {
                // Cut at a character boundary, never inside a surrogate pair.
                const bool splitsPair = text[kCounterLength - 1] >= 0xD800 && text[kCounterLength - 1] <= 0xDBFF;
                // A text of 45 characters is cut after index 39. If that unit is a high surrogate,
                // its other half would be lost, so the text ends at 39 characters instead of 40.
                text.resize(splitsPair ? kCounterLength - 1 : kCounterLength);
            }
            m_counter->SetTextIfChanged(text);
        } else {
            m_counter->SetNumber(count, 0);
        }
    }
    SetWidgetAlpha(m_image, count != 0 ? 1.0f : 0.5f);
}

void CBoosterPetCell::SetLocked()
{
    // The kind is dropped so that a later Refresh does not replace the locked back; the id stays
    // as it was.
    m_kind = kNone;
    ShowBackProperty(*this, "locked_back");
    HideChild("plus_btn", true);
    HideChild("counter", true);
    DisableWidget(this);
}

} // namespace game
