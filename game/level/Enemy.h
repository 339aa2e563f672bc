#pragma once

// The enemies: bears strike animals, ferrets steal lying products; the limited kinds may
// be denied their ability.
#include "game/level/Pet.h"

namespace game {

class CProduct;

class CEnemy : public CPet {
public:
    explicit CEnemy(qe::CScene& scene);
    ~CEnemy() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Caught in a cage at once.
    virtual void Cage() {}
    // Let out of a cage that fell apart.
    virtual void ReleaseFromCage() {}
    virtual bool IsCageable() { return false; }

    // A dog may chase it.
    virtual bool IsCatchable();
    // Animals nearer than this are struck.
    virtual int GetSafeRadius();

protected:
    CEnemy(const CEnemy& other);
};

class CBear : public CEnemy {
public:
    explicit CBear(qe::CScene& scene);
    ~CBear() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    virtual bool CanAttack();
    virtual void Attack();
    virtual void SetAttackCooldown(int ms);

protected:
    CBear(const CBear& other);
};

class CFerret : public CEnemy {
public:
    explicit CFerret(qe::CScene& scene);
    ~CFerret() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    virtual bool CanSteal();
    // True when the ferret goes for the product.
    virtual bool StartStealing(CProduct* product);
    virtual void OnProductGone(CProduct* product);
    virtual void DropTarget();
    virtual CProduct* GetTarget();

protected:
    CFerret(const CFerret& other);
};

class CLimitedBear : public CBear {
public:
    explicit CLimitedBear(qe::CScene& scene);
    ~CLimitedBear() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Whether this bear may attack at all.
    void SetAbility(bool able) { m_ability = able; }
    bool GetAbility() const { return m_ability; }

protected:
    CLimitedBear(const CLimitedBear& other);

    bool m_ability = true;
};

class CLimitedFerret : public CFerret {
public:
    explicit CLimitedFerret(qe::CScene& scene);
    ~CLimitedFerret() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Whether this ferret may steal at all.
    void SetAbility(bool able) { m_ability = able; }
    bool GetAbility() const { return m_ability; }

protected:
    CLimitedFerret(const CLimitedFerret& other);

    bool m_ability = true;
};

} // namespace game
