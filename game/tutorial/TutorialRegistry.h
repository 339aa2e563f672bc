#pragma once

// The game's tutorials, and which of them a level offers.
#include <list>
#include <memory>

namespace game {
class CMissionLevelModel;
}

namespace game::tutorial {

class CTutorial;

class CTutorialRegistry {
public:
    static CTutorialRegistry& GetInstance();

    // The tutorials that the mission runs; none are registered yet.
    std::list<std::shared_ptr<CTutorial>> GetAvailableTutorials(const CMissionLevelModel& level) const;

private:
    CTutorialRegistry() = default;
};

} // namespace game::tutorial
