#pragma once

// The game's dynamic tutorials, and which of them a mission offers.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace game {
class CMissionLevelModel;
}

namespace game::tutorial {

class CTutorial;

class CTutorialRegistry {
public:
    // One made on first use (reading the script file), never destroyed.
    static CTutorialRegistry& GetInstance();
    static bool HasInstance();
    // Drops the instance so the next GetInstance reads the file again (tests only).
    static void ForgetInstanceForTests();

    // Reads the script file and keeps every "tutorial" under "root" marked dynamic with
    // an id; a later one of the same id replaces the earlier.
    CTutorialRegistry();

    // The switched-on tutorials whose prerequisites hold on level, in id order, each reset.
    std::list<std::shared_ptr<CTutorial>> GetAvailableTutorials(const CMissionLevelModel& level) const;
    // The car is at upgrade level 1 and its level-2 record opens at that mission.
    bool IsShopUpgradeTutorialLevel(int32_t missionId) const;

    const std::map<std::string, std::shared_ptr<CTutorial>>& GetTutorialsForTests() const { return m_tutorials; }

private:
    std::map<std::string, std::shared_ptr<CTutorial>> m_tutorials;
};

} // namespace game::tutorial
