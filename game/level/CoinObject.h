#pragma once

// A coin that flies between the farm and the HUD's balance when level money changes.
#include "engine/core/Geometry.h"
#include "qe/ImageObject.h"

#include <functional>
#include <memory>

namespace game {

class CGameScene;

class CCoinObject : public qe::CImageObject {
public:
    explicit CCoinObject(qe::CScene& scene);
    ~CCoinObject() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

protected:
    CCoinObject(const CCoinObject& other);
};

// A clone of the scene's "coin_fx" at from, on the scene; onDone runs after durationMs on
// the scene's action list, with or without a coin (null without the prototype), so that
// what waits for the coins never hangs.
CCoinObject* CreateCoinEffect(CGameScene* scene, const zj::misc::CVector2& from, const zj::misc::CVector2& to,
    int32_t durationMs, std::function<void()> onDone);

} // namespace game
