#include "game/level/HelperPets.h"

namespace game {

CCat::CCat(qe::CScene& scene) : CPet(scene)
{
}

CCat::CCat(const CCat& other) = default;
CCat::~CCat() = default;

std::unique_ptr<qe::CSceneObject> CCat::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CCat(*this));
}

bool CCat::IsIdle() { return false; }
bool CCat::StartCollecting(CProduct*) { return false; }
void CCat::OnProductGone(CProduct*) {}
CProduct* CCat::GetTarget() { return nullptr; }

CDog::CDog(qe::CScene& scene) : CPet(scene)
{
}

CDog::CDog(const CDog& other) = default;
CDog::~CDog() = default;

std::unique_ptr<qe::CSceneObject> CDog::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CDog(*this));
}

bool CDog::IsIdle() { return false; }
void CDog::StartChase(CEnemy*) {}
void CDog::OnEnemyGone(CEnemy*) {}
CEnemy* CDog::GetTarget() { return nullptr; }

} // namespace game
