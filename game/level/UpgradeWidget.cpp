/*
 * Shows the price of one building's upgrade on the HUD and passes a press on to the upgrade.
 * SetUpgrade must bind the upgrade and the scene first; until then Update leaves the colour alone
 * and OnEvent stops after the base class. The price text is written at binding, while the colour
 * is worked out again in each Update from the scene's money. Neither pointer is owned, so both
 * objects must outlive the binding.
 */
#include "game/level/UpgradeWidget.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/core/TextConversion.h"
#include "engine/gui/GuiFactory.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/level/GameScene.h"
#include "game/level/Upgrade.h"
#include "game/ui/Label.h"

#include <string_view>

namespace game {

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

} // namespace

// Shared with the upgrade plate.
void PlayUpgradeClick()
{
    using zj::sound::CBaseAudioManager;
    const std::string id = CConfigManager::GetInstance()->GetSoundSettings()["upgrade_button_click"].AsString();
    if (CBaseAudioManager* audio = zj::sound::GetAudioManager()) {
        constexpr int32_t kKeep = CBaseAudioManager::kKeepTypeValue;
        audio->Play(zj::res::MakeKey(id), kKeep, kKeep, kKeep, kKeep, kKeep);
    }
}

CUpgradeWidget::CUpgradeWidget(std::string templateName)
    : ui::CWidget(zj::res::CAssetKey(), 0, 0), m_templateName(std::move(templateName))
{
}

CUpgradeWidget::CUpgradeWidget(const CUpgradeWidget& source) = default;
CUpgradeWidget::~CUpgradeWidget() = default;

zj::gui::CBaseWidget* CUpgradeWidget::FindCostLabel() const
{
    return FindChild(zj::res::MakeKey("cost_upgrade"), true).get();
}

void CUpgradeWidget::SetUpgrade(CUpgrade* upgrade, CGameScene* scene)
{
    // Both are stored before the null check, so passing null unbinds the widget and leaves the old
    // price text standing.
    m_upgrade = upgrade;
    m_scene = scene;
    if (upgrade == nullptr)
        return;
    if (auto* label = dynamic_cast<ui::CLabel*>(FindCostLabel()))
        label->SetText(zj::core::AnsiToWide(std::to_string(upgrade->GetUpgradePrice())));
}

void CUpgradeWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    const zj::core::CSettingsGroup* element = nullptr;
    const zj::core::CSettingsGroup* elementTemplates = nullptr;
    if (zj::res::CGuiFactory* factory = zj::res::GetGuiFactory()) {
        if (factory->FindGuiElementAndTemplates(zj::res::MakeKey("game"), &element, &elementTemplates,
                zj::res::MakeKey("widget"), m_templateName, true) &&
            element != nullptr && elementTemplates != nullptr)
            ui::CWidget::Load(*element, *elementTemplates);
    }
    // Loaded second, so the node's own settings are applied after the template's; when the lookup
    // fails this is the sole load.
    ui::CWidget::Load(node, templates);
}

void CUpgradeWidget::Update()
{
    ui::CWidget::Update();
    if (m_upgrade == nullptr || m_scene == nullptr)
        return;
    if (zj::gui::CBaseWidget* label = FindCostLabel()) {
        // Strictly below: at a price of 50, money of 49 gives red and 50 gives white.
        const bool short_ = m_scene->GetMoney() < m_upgrade->GetUpgradePrice();
        label->SetColor(zj::graphics::CColor(short_ ? kRed : kWhite));
    }
}

void CUpgradeWidget::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CWidget::OnEvent(name, sender);
    // The null test must come before string_view, which may not be built from a null pointer.
    if (m_upgrade == nullptr || name == nullptr || std::string_view(name) != "pressed")
        return;
    PlayUpgradeClick();
    m_upgrade->Upgrade();
}

} // namespace game
