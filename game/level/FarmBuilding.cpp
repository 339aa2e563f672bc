/*
 * Carries out the upgrade and landing steps that the farm buildings have in common. Keep supplies
 * the window and scene that the other methods use, so it must come before BindUpgradeWidget. A
 * purchase goes through the scene and comes back as SetLevel, while ShowLevel swaps the level
 * image and refreshes the widget. A landing runs from StartFall through its action to OnLanded,
 * and FinishFall holds the closing steps.
 */
#include "game/level/FarmBuilding.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/gui/BaseWidget.h"
#include "engine/res/KeyStringValue.h"
#include "game/level/GameScene.h"
#include "game/level/UpgradeWidget.h"
#include "game/ui/GameWindow.h"
#include "qe/ImageObject.h"
#include "qe/actions/MoveAction2.h"

#include <string>

namespace game {

namespace {

constexpr float kFallAcceleration = 0.005f;
constexpr uint32_t kWidgetHiddenAndDisabled = zj::gui::CBaseWidget::kHidden | zj::gui::CBaseWidget::kDisabled;

} // namespace

void PlayFarmSound(const std::string& id)
{
    using zj::sound::CBaseAudioManager;
    CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (audio == nullptr || id.empty())
        return;
    constexpr int32_t kKeep = CBaseAudioManager::kKeepTypeValue;
    audio->Play(zj::res::MakeKey(id), kKeep, kKeep, kKeep, kKeep, kKeep);
}

CFarmBuilding::CFarmBuilding(qe::CScene& scene) : CGameObject(scene)
{
}

// The copy is bound to nothing of the original's: its children are copies, and the HUD
// binding is the original's.
CFarmBuilding::CFarmBuilding(const CFarmBuilding& other)
    : CGameObject(other), CUpgrade(other), m_window(other.m_window), m_gameScene(other.m_gameScene),
      m_level(other.m_level), m_maxLevel(other.m_maxLevel)
{
}

CFarmBuilding::~CFarmBuilding() = default;

void CFarmBuilding::StartLanding()
{
    CGameObject::StartLanding();
    OnLanded();
    if (m_gameScene != nullptr)
        m_gameScene->OnObjectLanded();
}

void CFarmBuilding::Keep(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel)
{
    m_window = window;
    m_gameScene = scene;
    m_level = level;
    m_maxLevel = maxLevel;
    SetOwner(scene);
}

void CFarmBuilding::Upgrade()
{
    if (m_gameScene != nullptr)
        UpgradeThroughScene(*this, *m_gameScene, GetPosition());
}

void CFarmBuilding::ApplyUpgrade()
{
    // SetLevel is virtual, so a building that overrides it updates its looks as well as the
    // number.
    if (m_gameScene != nullptr)
        ApplyUpgradeThroughScene(*this, *m_gameScene, [this](int level) { SetLevel(level); });
}

int32_t CFarmBuilding::GetUpgradePrice() const { return GetShopUpgradePrice(GetUpgradeType(), m_level, m_maxLevel); }

void CFarmBuilding::ShowLevel(int32_t level)
{
    m_level = level;
    // The old image is hidden before the pointer moves on, or both levels would be visible. If the
    // new child is missing, no level image is shown.
    if (m_levelImage != nullptr)
        m_levelImage->AddFlags(kFlagNoTouch | kFlagHidden);
    // The text of the id, "_0" and the level: "barn" at level 2 gives "barn_02".
    const std::string id = std::string(zj::res::KeyText(GetId())) + "_0" + std::to_string(level);
    m_levelImage = GetImageChild(zj::res::MakeKey(id));
    if (m_levelImage != nullptr)
        m_levelImage->ClearFlags(kFlagNoTouch | kFlagHidden);
    // Bound again below the maximum level, else hidden and disabled.
    if (m_upgradeWidget == nullptr)
        return;
    if (m_level < m_maxLevel)
        m_upgradeWidget->SetUpgrade(this, m_gameScene);
    else
        ShowUpgradeWidget(false);
}

void CFarmBuilding::BindUpgradeWidget(const char* name)
{
    // Cleared first, so that without a window, or with a child of another type, the pointer is
    // null and the widget steps are skipped.
    m_upgradeWidget = nullptr;
    if (m_window != nullptr)
        m_upgradeWidget = dynamic_cast<CUpgradeWidget*>(m_window->FindTypedChild(zj::res::MakeKey(name), true));
    if (m_upgradeWidget != nullptr)
        m_upgradeWidget->SetUpgrade(this, m_gameScene);
}

void CFarmBuilding::ShowUpgradeWidget(bool shown)
{
    if (m_upgradeWidget == nullptr)
        return;
    const uint32_t flags = m_upgradeWidget->GetFlags();
    // Just these two bits change; the widget's other flags are kept.
    m_upgradeWidget->SetFlags(shown ? flags & ~kWidgetHiddenAndDisabled : flags | kWidgetHiddenAndDisabled);
}

void CFarmBuilding::StartFall(const zj::misc::CVector2& to)
{
    // The start lies one building height above y = 0: a height of 120 gives -120. The position is
    // set at once, so the building is not seen at its old place before the action's first step.
    const zj::misc::CVector2 from{GetPosition().x, -GetSize().y};
    SetPosition(from.x, from.y);
    RunAction(new qe::actions::CMoveAction2(this, from, to, m_fallingSpeed, kFallAcceleration), &OnFallFinished);
}

void CFarmBuilding::OnFallFinished(CActionClient* client) { static_cast<CFarmBuilding*>(client)->OnLanded(); }

void CFarmBuilding::FinishFall()
{
    if (m_gameScene != nullptr)
        m_gameScene->OnObjectLanded();
    ShowUpgradeWidget(m_level < m_maxLevel);
    // The height is added to the current offset, so a second call for the same landing would add
    // it again: 0, 120, then 240.
    SetDepthOffset(GetDepthOffset() + GetSize().y);
    SetDepthFromY(true);
    Unlock();
}

void CFarmBuilding::FireLanded()
{
    if (m_gameScene != nullptr)
        m_gameScene->FireSceneEvent("house landed", Value(static_cast<int>(GetUpgradeType())));
}

float CFarmBuilding::GetWindowHeight() const
{
    if (m_window == nullptr || m_window->GetFlags() & zj::gui::CBaseWidget::kRemoved)
        return 0.0f;
    return m_window->GetSize().y;
}

} // namespace game
