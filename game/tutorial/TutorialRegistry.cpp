#include "game/tutorial/TutorialRegistry.h"

#include "game/tutorial/Tutorial.h"

namespace game::tutorial {

CTutorialRegistry& CTutorialRegistry::GetInstance()
{
    static CTutorialRegistry registry;
    return registry;
}

std::list<std::shared_ptr<CTutorial>> CTutorialRegistry::GetAvailableTutorials(const CMissionLevelModel&) const
{
    return {};
}

} // namespace game::tutorial
