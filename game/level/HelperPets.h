#pragma once

// The helper animals: the cat carries lying products to the depot, the dog chases enemies.
#include "game/level/Pet.h"

namespace game {

class CEnemy;
class CProduct;

class CCat : public CPet {
public:
    explicit CCat(qe::CScene& scene);
    ~CCat() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    virtual bool IsIdle();
    // True when the cat goes for the product.
    virtual bool StartCollecting(CProduct* product);
    virtual void OnProductGone(CProduct* product);
    virtual CProduct* GetTarget();

protected:
    CCat(const CCat& other);
};

class CDog : public CPet {
public:
    explicit CDog(qe::CScene& scene);
    ~CDog() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    virtual bool IsIdle();
    virtual void StartChase(CEnemy* enemy);
    virtual void OnEnemyGone(CEnemy* enemy);
    virtual CEnemy* GetTarget();

protected:
    CDog(const CDog& other);
};

} // namespace game
