#pragma once

// The base of the game's scene controllers: it keeps a level of the scene engine alive,
// finds one of its scenes by id, opens it when asked, and forwards drawing, the frame step
// and taps to them.
#include "engine/core/Geometry.h"
#include "engine/res/KeyStringValue.h"
#include "qe/SavableState.h"

#include <memory>

namespace zj::graphics {
class CRenderer;
}
namespace qe {
class CLevel;
class CScene;
} // namespace qe

namespace game {

class CBaseScene : public qe::CSavableState {
public:
    // No level, no scene.
    CBaseScene();
    // Finds the scene sceneId in level (which may be empty) and opens it when open is set.
    CBaseScene(std::shared_ptr<qe::CLevel> level, const zj::core::CKeyString& sceneId, bool open);
    ~CBaseScene() override;
    CBaseScene(const CBaseScene&) = delete;
    CBaseScene& operator=(const CBaseScene&) = delete;

    bool ReservedQuery() override { return false; }

    // Draws the scene, when there is one.
    virtual void Render(zj::graphics::CRenderer& renderer);
    // Steps the level, then the scene: its queued changes, its objects and its order.
    virtual void Update();
    // A tap at point (scene units); false without a scene.
    virtual bool Input(const zj::misc::CVector2& point);

    // Replaces the level by a new instance of levelId and binds the scene sceneId in it.
    // An unknown level id is logged and leaves no level and no scene.
    void LoadLevel(const zj::core::CKeyString& levelId, const zj::core::CKeyString& sceneId, bool open);

    const std::shared_ptr<qe::CLevel>& GetLevel() const { return m_level; }
    qe::CScene* GetScene() const { return m_scene; }
    const zj::core::CKeyString& GetSceneId() const { return m_sceneId; }

private:
    void BindScene(bool open);

    std::shared_ptr<qe::CLevel> m_level;
    qe::CScene* m_scene = nullptr; // owned by the level
    zj::res::CAssetKey m_sceneId;
};

} // namespace game
