#pragma once

// A grass tuft on the field: seven stage pictures "grass_1".."grass_7", of which the one
// of its amount is shown; animals eat it down to nothing.
#include "game/level/GameObject.h"

#include <cstdint>

namespace game {

class CAreaProduce;

class CPetFood : public CGameZObject {
public:
    explicit CPetFood(qe::CScene& scene);
    ~CPetFood() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // Below animals and products at the same y, by the tuft's lower half.
    float GetDepthOffset() override;

    // Mirrored or not by one draw, hidden stages, then the amount's stage.
    void Init(CAreaProduce* field, float x, float y, int32_t amount);
    // Nothing left: the field forgets the tuft and it leaves the scene.
    void SetAmount(int32_t amount);

    int32_t GetAmount() const { return m_amount; }
    int32_t GetStage() const { return m_stage; }

protected:
    CPetFood(const CPetFood& other);

private:
    CAreaProduce* m_field = nullptr;
    int32_t m_amount = 0;
    int32_t m_stage = 0;
};

// A tuft of one of the prototypes "grass1".."grass3", by one draw, on the scene; null
// without that prototype.
CPetFood* CreateGrass(CAreaProduce* field, qe::CScene* scene, float x, float y, int32_t amount);

} // namespace game
