#pragma once

// The depot where collected products and caged enemies are kept.
#include "game/level/FarmBuilding.h"
#include "game/level/ProductStack.h"

#include <vector>

namespace game {

class CDepot : public CFarmBuilding {
public:
    explicit CDepot(qe::CScene& scene);
    ~CDepot() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    int32_t GetUpgradeType() const override { return 102; }

    // The stored stacks; empty until the depot's own rules fill it.
    virtual std::vector<ProductStack> GetStorage() const { return {}; }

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
