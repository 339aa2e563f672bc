#pragma once

// The upgrade plate on a house's glade: the next level's price on a scene button that
// greys itself while the level money is short, the product's icon over it, and a tap that
// buys the upgrade.
#include "engine/graphics/RenderTypes.h"
#include "game/app/Value.h"
#include "game/level/SceneWidgets.h"

#include <memory>
#include <string>

namespace zj::graphics {
class CTexture;
}

namespace game {

class CGameScene;
class CUpgrade;

class CUpgradeButton : public CSceneButton {
public:
    explicit CUpgradeButton(qe::CScene& scene);
    ~CUpgradeButton() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // misc.config's member id as the button's setup, the upgrade and scene kept, the icon
    // and its boxes from "upgrade_plate" when iconImageId is not empty, the price as text
    // when the config has a "label".
    void Setup(const zj::core::CKeyString& id, CUpgrade* upgrade, CGameScene* scene, const std::string& iconImageId);
    using CSceneButton::Setup;
    // The plate image mirrored, and the icon at the flipped box's x.
    void SetFlipped(bool flipped);
    // Disabled while the money is below the price.
    void Update() override;
    // Not taken while disabled; the click, then in modes 1 and 2 the purchase.
    bool OnTouch(const platform::POINT& point) override;
    void Draw(zj::graphics::CRenderer& renderer) override;

    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t GetMode() const { return m_mode; }
    bool IsFlipped() const { return m_flipped; }
    CUpgrade* GetUpgrade() const { return m_upgrade; }

protected:
    CUpgradeButton(const CUpgradeButton& other);

private:
    CUpgrade* m_upgrade = nullptr;
    bool m_flipped = false;
    std::shared_ptr<zj::graphics::CTexture> m_icon;
    zj::graphics::CRectF m_iconRect{0, 0, 0, 0};
    zj::graphics::CRectF m_flipIconRect{0, 0, 0, 0};
    int32_t m_mode = 0;
    CGameScene* m_scene = nullptr;
};

// The box "x", "y", "width", "height" of a settings member, read as integers.
zj::graphics::CRectF ReadIconRect(const Value& box);

// A clone of the scene's "upgrade_plate" set up as "upgrade_plate" in mode 1, on the
// scene; null without the prototype.
CUpgradeButton* CreateUpgradePlate(CGameScene* scene, CUpgrade* upgrade, const std::string& iconImageId);

} // namespace game
