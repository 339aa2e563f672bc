#pragma once

// The airplane that brings the level's airplane products.
#include "game/level/FarmBuilding.h"

namespace game {

class CAirplane : public CFarmBuilding {
public:
    explicit CAirplane(qe::CScene& scene);
    ~CAirplane() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    void Setup(CGameScene* scene, int32_t level, int32_t maxLevel);

protected:
    CAirplane(const CAirplane& other);
};

} // namespace game
