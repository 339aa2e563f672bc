#pragma once

// The parachute that carries an airplane's product down onto the field.
#include "game/level/GameObject.h"

namespace game {

class CParachute : public CGameObject {
public:
    explicit CParachute(qe::CScene& scene);
    ~CParachute() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

protected:
    CParachute(const CParachute& other);
};

// A clone of the prototype "parachute" on the scene; null without it.
CParachute* CreateParachute(qe::CScene* scene);

} // namespace game
