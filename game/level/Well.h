#pragma once

// The well whose water the grass field is planted with.
#include "game/level/FarmBuilding.h"

namespace game {

class CWell : public CFarmBuilding {
public:
    explicit CWell(qe::CScene& scene);
    ~CWell() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    int32_t GetUpgradeType() const override { return 103; }

    void LoadConfig(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel);

protected:
    CWell(const CWell& other);
};

} // namespace game
