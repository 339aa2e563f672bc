#pragma once

// A quest item dropped on the field at the end of a level for the player to pick up.
#include "engine/core/Geometry.h"
#include "engine/core/KeyString.h"
#include "game/level/GameObject.h"

namespace qe {
class CImageObject;
}

namespace game {

class CGameScene;

class CQuestItem : public CGameObject {
public:
    explicit CQuestItem(qe::CScene& scene);
    ~CQuestItem() override;
    // The square of misc.config's "game_scene" "product_tap_radius".
    bool HitTest(const platform::POINT& point) override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    bool OnTouch(const platform::POINT&) override { return Take(); }
    // Drawn over the products at the same y.
    float GetDepthOffset() override;
    // Unregistered from the scene once, then gone.
    void RemoveFromScene() override;

    // Nothing without a scene or without the image child "quest_item".
    void Init(const zj::misc::CVector2& point, const zj::core::CKeyString& picture, CGameScene* scene);
    // Picked up; false without a scene or its game window.
    bool Take();

    qe::CImageObject* GetImage() const { return m_image; }

protected:
    CQuestItem(const CQuestItem& other);

private:
    CGameScene* m_gameScene = nullptr;
    qe::CImageObject* m_image = nullptr;
    bool m_removed = false;
};

// A clone of the scene's "quest_item" showing the picture at the point, on the scene and in
// its quest-items set; null without the scene or the prototype.
CQuestItem* CreateQuestItem(CGameScene* scene, const zj::core::CKeyString& picture, const zj::misc::CVector2& at);

} // namespace game
