#include "game/level/CoinObject.h"

#include "game/level/GameScene.h"
#include "qe/actions/DelayAction.h"

#include <algorithm>

namespace game {

CCoinObject::CCoinObject(qe::CScene& scene) : qe::CImageObject(scene) {}
CCoinObject::CCoinObject(const CCoinObject& other) = default;
CCoinObject::~CCoinObject() = default;

std::unique_ptr<qe::CSceneObject> CCoinObject::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CCoinObject(*this));
}

CCoinObject* CreateCoinEffect(CGameScene* scene, const zj::misc::CVector2& from, const zj::misc::CVector2&,
    int32_t durationMs, std::function<void()> onDone)
{
    if (scene == nullptr)
        return nullptr;
    CCoinObject* coin = CloneScenePrototype<CCoinObject>(scene, "coin_fx");
    if (coin != nullptr) {
        coin->SetPosition(from.x, from.y);
        scene->GetScene()->AddObject(coin);
    }
    scene->RunAfter(new qe::actions::CDelayAction(static_cast<uint32_t>(std::max(durationMs, 0)),
                        scene->GetClock()),
        std::move(onDone));
    return coin;
}

} // namespace game
