#include "game/level/Pet.h"

#include "game/app/ConfigManager.h"
#include "game/level/Enemy.h"
#include "game/level/GameScene.h"
#include "game/level/HelperPets.h"
#include "game/level/ProductionPet.h"
#include "qe/Scene.h"

namespace game {

CPet::CPet(qe::CScene& scene) : CGameObject(scene)
{
}

CPet::CPet(const CPet& other) = default;

CPet::~CPet() = default;

std::unique_ptr<qe::CSceneObject> CPet::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CPet(*this));
}

int32_t CPet::GetId() const { return ReadConfigId(); }

void CPet::LoadConfig(const Value& config) { m_config = config; }

void CPet::SetScene(CGameScene* scene)
{
    m_gameScene = scene;
    SetOwner(scene);
}

bool CPet::IsAttackable() { return m_config["attack"].AsBool(); }

void CPet::FlyAway() { RemoveFromScene(); }

void CPet::LandFast() { StartLanding(); }

void CPet::StartLanding()
{
    CGameObject::StartLanding();
    if (m_gameScene != nullptr)
        m_gameScene->OnPetLandingStarted(this);
    OnLanded();
    if (m_gameScene != nullptr) {
        m_gameScene->OnPetLandingDone(this);
        m_gameScene->OnPetLanded(this);
    }
}

void CPet::RemoveFromScene()
{
    if (m_gameScene != nullptr)
        m_gameScene->OnPetRemoved(this);
    CGameObject::RemoveFromScene();
}

namespace {

// The four steps every factory shares; the hook runs between SetScene and LoadConfig.
template <class T, class Hook>
T* CreatePet(CGameScene* scene, int id, Hook hook)
{
    const Value& config = CConfigManager::GetInstance()->GetPet(id);
    T* pet = CloneScenePrototype<T>(scene, config["game"].AsString());
    if (pet == nullptr)
        return nullptr;
    pet->SetScene(scene);
    hook(*pet);
    pet->LoadConfig(config);
    scene->GetScene()->AddObject(pet);
    return pet;
}

template <class T>
T* CreatePet(CGameScene* scene, int id)
{
    return CreatePet<T>(scene, id, [](T&) {});
}

} // namespace

CProductionPet* CreateProductionAnimal(CGameScene* scene, int id) { return CreatePet<CProductionPet>(scene, id); }
CBeeProductionPet* CreateBees(CGameScene* scene, int id) { return CreatePet<CBeeProductionPet>(scene, id); }
CCat* CreateCat(CGameScene* scene) { return CreatePet<CCat>(scene, 5); }
CDog* CreateDog(CGameScene* scene) { return CreatePet<CDog>(scene, 6); }
CBear* CreateBear(CGameScene* scene) { return CreatePet<CBear>(scene, 7); }
CFerret* CreateFerret(CGameScene* scene) { return CreatePet<CFerret>(scene, 8); }

CLimitedBear* CreateLimitedBear(CGameScene* scene)
{
    return CreatePet<CLimitedBear>(scene, 9, [](CLimitedBear& bear) { bear.SetAbility(true); });
}

CLimitedBear* CreatePassiveLimitedBear(CGameScene* scene)
{
    return CreatePet<CLimitedBear>(scene, 10, [](CLimitedBear& bear) { bear.SetAbility(false); });
}

CLimitedFerret* CreateLimitedFerret(CGameScene* scene)
{
    return CreatePet<CLimitedFerret>(scene, 11, [](CLimitedFerret& ferret) { ferret.SetAbility(true); });
}

CLimitedFerret* CreatePassiveLimitedFerret(CGameScene* scene)
{
    return CreatePet<CLimitedFerret>(scene, 12, [](CLimitedFerret& ferret) { ferret.SetAbility(false); });
}

} // namespace game
