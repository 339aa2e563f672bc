/*
 * Offers the next level of an upgrade target for the scene's money. Setup binds the target, the
 * scene and the optional product icon, Update disables the button while the money is short, and
 * OnTouch starts the purchase. CreateUpgradePlate does the whole setup for a cloned plate and adds
 * it to the scene. Target and scene are held by plain pointer and must stay alive while the button
 * is updated or tapped.
 */
#include "game/level/UpgradeButton.h"

#include "engine/core/TextConversion.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/level/GameScene.h"
#include "game/level/Upgrade.h"
#include "qe/ImageObject.h"

namespace game {

namespace {

constexpr uint32_t kMirrorX = 1;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kWholeImage = static_cast<uint32_t>(-1);

} // namespace

zj::graphics::CRectF ReadIconRect(const Value& box)
{
    return {static_cast<float>(box["x"].AsInt()), static_cast<float>(box["y"].AsInt()),
        static_cast<float>(box["width"].AsInt()), static_cast<float>(box["height"].AsInt())};
}

CUpgradeButton::CUpgradeButton(qe::CScene& scene) : CSceneButton(scene) {}
// A copy refers to the same target and scene as its source until Setup binds others.
CUpgradeButton::CUpgradeButton(const CUpgradeButton& other) = default;
CUpgradeButton::~CUpgradeButton() = default;

std::unique_ptr<qe::CSceneObject> CUpgradeButton::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CUpgradeButton(*this));
}

void CUpgradeButton::Setup(
    const zj::core::CKeyString& id, CUpgrade* upgrade, CGameScene* scene, const std::string& iconImageId)
{
    const Value& misc = CConfigManager::GetInstance()->GetMiscSettings();
    const Value& config = misc[std::string(zj::res::KeyText(id))];
    CSceneButton::Setup(id, config);
    m_upgrade = upgrade;
    m_scene = scene;
    if (!iconImageId.empty()) {
        // The icon's boxes come from the plate's entry, whatever id the button itself was set up
        // with.
        const Value& plate = misc["upgrade_plate"];
        m_iconRect = ReadIconRect(plate["product_icon"]);
        m_flipIconRect = ReadIconRect(plate["product_icon_flip"]);
        if (zj::res::CGraphicsFactory* graphics = zj::res::GetGraphicsFactory())
            m_icon = graphics->GetImage(zj::res::MakeKey(iconImageId));
    }
    // The text holds the price at the moment of this call; running Setup again brings it up to
    // date after a level change.
    if (config.HasKey("label") && upgrade != nullptr)
        SetText(zj::core::AnsiToWide(std::to_string(upgrade->GetUpgradePrice())));
}

void CUpgradeButton::SetFlipped(bool flipped)
{
    m_flipped = flipped;
    if (qe::CImageObject* image = GetImage())
        image->SetFlipBits(flipped ? kMirrorX : 0);
}

void CUpgradeButton::Update()
{
    CSceneButton::Update();
    if (m_upgrade == nullptr || m_scene == nullptr)
        return;
    // Having exactly the price is enough: 100 in hand keeps a price of 100 enabled, and a price of
    // 101 disables the button.
    const bool short_ = m_scene->GetMoney() < m_upgrade->GetUpgradePrice();
    // SetDisabled is called only when the answer changes, not on each update.
    if (short_ != IsDisabled())
        SetDisabled(short_);
}

bool CUpgradeButton::OnTouch(const platform::POINT&)
{
    // A disabled button makes no sound and leaves the tap untaken. An enabled one in a mode other
    // than 1 or 2 clicks and takes the tap but buys nothing.
    if (IsDisabled())
        return false;
    PlayUpgradeClick();
    if ((m_mode == 1 || m_mode == 2) && m_upgrade != nullptr)
        m_upgrade->Upgrade();
    return true;
}

void CUpgradeButton::Draw(zj::graphics::CRenderer& renderer)
{
    // The base class draws first, so the icon lies on top of the plate.
    CSceneButton::Draw(renderer);
    qe::CImageObject* image = GetImage();
    if (!m_icon || image == nullptr)
        return;
    // The boxes are offsets from the plate's position, its image's centre; a flipped plate
    // moves only the icon's x.
    const zj::misc::CVector2 at = image->GetPosition();
    // With the plate at x 200 and box offsets of -30 and 10, the icon is drawn at 170, or at 210
    // when flipped.
    const float x = m_flipped ? m_flipIconRect.x : m_iconRect.x;
    renderer.DrawImageFrame(m_icon.get(), {at.x + x, at.y + m_iconRect.y, m_iconRect.width, m_iconRect.height},
        kWholeImage, zj::graphics::CColor(kWhite));
}

CUpgradeButton* CreateUpgradePlate(CGameScene* scene, CUpgrade* upgrade, const std::string& iconImageId)
{
    CUpgradeButton* plate = CloneScenePrototype<CUpgradeButton>(scene, "upgrade_plate");
    if (plate == nullptr)
        return nullptr;
    plate->Setup(zj::res::MakeKey("upgrade_plate"), upgrade, scene, iconImageId);
    // Mode 1 is one of the two in which OnTouch calls Upgrade.
    plate->SetMode(1);
    // Added last, so the scene receives a plate that is already bound and has its mode.
    scene->GetScene()->AddObject(plate);
    return plate;
}

} // namespace game
