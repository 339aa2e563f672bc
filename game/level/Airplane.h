#pragma once

// The airplane that brings the level's airplane products.
#include "game/level/FarmBuilding.h"
#include "game/level/ProductStack.h"

#include <vector>

namespace game {

class CAirplane : public CFarmBuilding {
public:
    explicit CAirplane(qe::CScene& scene);
    ~CAirplane() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    int32_t GetUpgradeType() const override { return 101; }

    // The flight state (3 flying); 0 until the airplane's own rules set it.
    virtual int32_t GetState() const { return 0; }
    virtual void FinishFlightNow() {}
    // Takes off with the stacks of the order.
    virtual void Send(std::vector<ProductStack> stacks) { m_sent.push_back(std::move(stacks)); }
    const std::vector<std::vector<ProductStack>>& GetSentStacks() const { return m_sent; }

    void Setup(CGameScene* scene, int32_t level, int32_t maxLevel);

protected:
    CAirplane(const CAirplane& other);

    std::vector<std::vector<ProductStack>> m_sent;
};

} // namespace game
