/*
 * Loads the dynamic tutorials once, when the registry is constructed, and then answers from
 * memory. Each mission query filters the same shared objects by id and prerequisites and rewinds
 * those it returns, so a tutorial handed out earlier is rewound too. The shop question uses the
 * shop client alone and not the loaded tutorials.
 */
#include "game/tutorial/TutorialRegistry.h"

#include "engine/core/SettingsGroup.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/profile/ClientShop.h"
#include "game/tutorial/Prerequisites.h"
#include "game/tutorial/Tutorial.h"
#include "game/tutorial/TutorialFile.h"

namespace game::tutorial {

namespace {

const zj::core::CKeyStringStorage<88> kRootKey("root");
const zj::core::CKeyStringStorage<88> kDynamicKey("dynamic");
const zj::core::CKeyStringStorage<88> kIdKey("id");

// Leaked on purpose: tutorials outlive every scene that holds them.
CTutorialRegistry*& Instance()
{
    static CTutorialRegistry* instance = nullptr;
    return instance;
}

} // namespace

CTutorialRegistry& CTutorialRegistry::GetInstance()
{
    if (!Instance())
        Instance() = new CTutorialRegistry;
    return *Instance();
}

bool CTutorialRegistry::HasInstance() { return Instance() != nullptr; }

void CTutorialRegistry::ForgetInstanceForTests()
{
    delete Instance();
    Instance() = nullptr;
}

CTutorialRegistry::CTutorialRegistry()
{
    // Owns the nodes that root and child point into, so it has to live until the loop ends.
    std::unique_ptr<zj::core::CSettingsGroup> file = LoadTutorialFile();
    const zj::core::CSettingsGroup* root = file->FindChild(kRootKey, false);
    for (const zj::core::CSettingsGroup* child = root ? root->GetFirstChild() : nullptr; child;
         child = child->GetNextSibling()) {
        if (zj::res::KeyText(child->GetName()) != "tutorial" || child->GetAttribute(kDynamicKey) != "true")
            continue;
        const std::string& id = child->GetAttribute(kIdKey);
        if (id.empty())
            continue;
        std::shared_ptr<CTutorial> tutorial = CreateTutorial();
        tutorial->LoadFromNode(*child);
        m_tutorials[id] = tutorial;
    }
}

std::list<std::shared_ptr<CTutorial>> CTutorialRegistry::GetAvailableTutorials(const CMissionLevelModel& level) const
{
    std::list<std::shared_ptr<CTutorial>> available;
    for (const auto& [id, tutorial] : m_tutorials) {
        if (!IsTutorialEnabled(id))
            continue;
        // A tutorial without prerequisites is offered on every level, provided its id is enabled.
        if (tutorial->GetPrerequisites() && !tutorial->GetPrerequisites()->Check(level))
            continue;
        // The object may still hold the context and step of an earlier mission; Reset drops both
        // before it is offered again.
        tutorial->Reset();
        available.push_back(tutorial);
    }
    return available;
}

bool CTutorialRegistry::IsShopUpgradeTutorialLevel(int32_t missionId) const
{
    profile::CClientShop* shop = GetShopClient();
    if (!shop)
        return false;
    const profile::ShopBuilding* car = shop->GetUpgradeLevels(profile::CClientShop::kCar);
    const profile::TransportLevel* second = shop->FindCarLevel(2);
    // With the car at level 1 and an allowLevel of 12 on the level-2 record, only mission 12 gives
    // true. A missing record gives false.
    return car && car->level == 1 && second && second->allowLevel == missionId;
}

} // namespace game::tutorial
