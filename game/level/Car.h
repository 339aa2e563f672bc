#pragma once

// The car that sells the depot's goods.
#include "game/level/FarmBuilding.h"
#include "game/level/ProductStack.h"

#include <vector>

namespace game {

class CCar : public CFarmBuilding {
public:
    explicit CCar(qe::CScene& scene);
    ~CCar() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    int32_t GetUpgradeType() const override { return 100; }

    // The trip state (3 travelling); 0 until the car's own rules set it.
    virtual int32_t GetState() const { return 0; }
    virtual void FinishTripNow() {}
    // Sets off with the money of the sold goods.
    virtual void Send(int32_t money) { m_sentMoney.push_back(money); }
    const std::vector<int32_t>& GetSentMoney() const { return m_sentMoney; }

    void Setup(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel);

protected:
    CCar(const CCar& other);

    std::vector<int32_t> m_sentMoney;
};

} // namespace game
