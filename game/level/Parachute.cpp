/*
 * Makes parachutes by cloning the scene's prototype and putting the clone on the scene.
 */
#include "game/level/Parachute.h"

#include "game/level/GameScene.h"

namespace game {

CParachute::CParachute(qe::CScene& scene) : CGameObject(scene) {}
CParachute::CParachute(const CParachute& other) = default;
CParachute::~CParachute() = default;

std::unique_ptr<qe::CSceneObject> CParachute::Clone() const
{
    // Plain new is needed: std::make_unique could not reach the protected copy constructor.
    return std::unique_ptr<qe::CSceneObject>(new CParachute(*this));
}

CParachute* CreateParachute(qe::CScene* scene)
{
    CParachute* parachute = CloneScenePrototype<CParachute>(scene, "parachute");
    if (parachute != nullptr)
        scene->AddObject(parachute);
    return parachute;
}

} // namespace game
