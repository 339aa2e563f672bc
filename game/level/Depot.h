#pragma once

// The depot where collected products and caged enemies are kept.
#include "game/level/FarmBuilding.h"

namespace game {

class CDepot : public CFarmBuilding {
public:
    explicit CDepot(qe::CScene& scene);
    ~CDepot() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    void Setup(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel);
    // Whether count more of the product fit.
    virtual bool CanStore(int32_t productId, int32_t count);
    // A collected product arrived.
    virtual void OnProductArrived(int32_t productId);
    // Takes count goods of the type out.
    virtual void TakeGoods(int32_t type, int32_t count);

protected:
    CDepot(const CDepot& other);
};

} // namespace game
