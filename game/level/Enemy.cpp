#include "game/level/Enemy.h"

namespace game {

CEnemy::CEnemy(qe::CScene& scene) : CPet(scene)
{
}

CEnemy::CEnemy(const CEnemy& other) = default;
CEnemy::~CEnemy() = default;

std::unique_ptr<qe::CSceneObject> CEnemy::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CEnemy(*this));
}

bool CEnemy::IsCatchable() { return false; }
int CEnemy::GetSafeRadius() { return 0; }

CBear::CBear(qe::CScene& scene) : CEnemy(scene)
{
}

CBear::CBear(const CBear& other) = default;
CBear::~CBear() = default;

std::unique_ptr<qe::CSceneObject> CBear::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CBear(*this));
}

bool CBear::CanAttack() { return false; }
void CBear::Attack() {}
void CBear::SetAttackCooldown(int) {}

CFerret::CFerret(qe::CScene& scene) : CEnemy(scene)
{
}

CFerret::CFerret(const CFerret& other) = default;
CFerret::~CFerret() = default;

std::unique_ptr<qe::CSceneObject> CFerret::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CFerret(*this));
}

bool CFerret::CanSteal() { return false; }
bool CFerret::StartStealing(CProduct*) { return false; }
void CFerret::OnProductGone(CProduct*) {}
void CFerret::DropTarget() {}
CProduct* CFerret::GetTarget() { return nullptr; }

CLimitedBear::CLimitedBear(qe::CScene& scene) : CBear(scene)
{
}

CLimitedBear::CLimitedBear(const CLimitedBear& other) = default;
CLimitedBear::~CLimitedBear() = default;

std::unique_ptr<qe::CSceneObject> CLimitedBear::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CLimitedBear(*this));
}

CLimitedFerret::CLimitedFerret(qe::CScene& scene) : CFerret(scene)
{
}

CLimitedFerret::CLimitedFerret(const CLimitedFerret& other) = default;
CLimitedFerret::~CLimitedFerret() = default;

std::unique_ptr<qe::CSceneObject> CLimitedFerret::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CLimitedFerret(*this));
}

} // namespace game
