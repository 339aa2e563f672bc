#pragma once

// The level HUD's upgrade control of one building: its price, red while the level money
// is short, and a press that buys the upgrade.
#include "game/ui/Widget.h"

#include <string>

namespace game {

class CGameScene;
class CUpgrade;

class CUpgradeWidget : public ui::CWidget {
public:
    explicit CUpgradeWidget(std::string templateName);
    CUpgradeWidget(const CUpgradeWidget& source);
    ~CUpgradeWidget() override;
    zj::gui::CBaseWidget* Clone() override { return new CUpgradeWidget(*this); }

    // Binds the upgrade and writes its price into "cost_upgrade".
    void SetUpgrade(CUpgrade* upgrade, CGameScene* scene);
    // The template's element "widget" of the GUI asset "game" first, then the node.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void Update() override;
    // The parent hears the event first; a "pressed" then buys the bound upgrade.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    CUpgrade* GetUpgrade() const { return m_upgrade; }
    const std::string& GetTemplateName() const { return m_templateName; }

private:
    zj::gui::CBaseWidget* FindCostLabel() const;

    std::string m_templateName;
    CUpgrade* m_upgrade = nullptr;
    CGameScene* m_scene = nullptr;
};

class CUpgradeWidgetLeft : public CUpgradeWidget {
public:
    CUpgradeWidgetLeft() : CUpgradeWidget("game_upgrade_left") {}
    zj::gui::CBaseWidget* Clone() override { return new CUpgradeWidgetLeft(*this); }
};

class CUpgradeWidgetRight : public CUpgradeWidget {
public:
    CUpgradeWidgetRight() : CUpgradeWidget("game_house_upgrade_right") {}
    zj::gui::CBaseWidget* Clone() override { return new CUpgradeWidgetRight(*this); }
};

} // namespace game
