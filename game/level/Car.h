#pragma once

// The car that sells the depot's goods.
#include "game/level/FarmBuilding.h"

namespace game {

class CCar : public CFarmBuilding {
public:
    explicit CCar(qe::CScene& scene);
    ~CCar() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    void Setup(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel);

protected:
    CCar(const CCar& other);
};

} // namespace game
