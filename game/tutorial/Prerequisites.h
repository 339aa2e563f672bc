#pragma once

// When a dynamic tutorial is offered on a mission (its prerequisites) and when it starts
// there (its start conditions).
#include "game/tutorial/Step.h"
#include "game/tutorial/TutorialInterfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace game::tutorial {

class CTutorialPrerequisites {
public:
    void Load(const zj::core::CSettingsGroup& element);
    // Every prerequisite holds; an empty list always does.
    bool Check(const CMissionLevelModel& level) const;

private:
    std::vector<std::shared_ptr<IPrerequisite>> m_prerequisites;
};

// Trigger groups that watch the running level, armed by the first Check.
class CTutorialStartContitions final {
public:
    void Load(const zj::core::CSettingsGroup& element);
    bool Check(CContext& context);
    void Reset();

private:
    TriggerGroups m_groups;
    bool m_started = false;
};

namespace prq {

// One thing of the game named by the first of "house", "booster", "transport".
class CSubjectPrerequisite : public IPrerequisite {
public:
    enum Kind : int32_t { kNone = 0, kHouse = 1, kBooster = 2, kTransport = 3 };

    void Load(const zj::core::CSettingsGroup& element) override;

protected:
    int32_t m_kind = kNone;
    int32_t m_houseId = 0;
    int32_t m_boosterId = 0;
    int32_t m_boosterPetId = 0;
    int32_t m_transportId = 0;
};

// The level's mission is the one where the player first meets the subject.
class CMeetFirstTime final : public CSubjectPrerequisite {
public:
    bool Check(const CMissionLevelModel& level) override;
};

// The level starts with a building of the subject house.
class CContains final : public CSubjectPrerequisite {
public:
    bool Check(const CMissionLevelModel& level) override;
};

// "grass_tutorial_allowed": whether the mission is within the grass tutorial's missions.
class CFlag final : public IPrerequisite {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    bool Check(const CMissionLevelModel& level) override;

private:
    std::string m_id;
    bool m_value = false;
};

class CLevelUncompleted final : public IPrerequisite {
public:
    void Load(const zj::core::CSettingsGroup&) override {}
    bool Check(const CMissionLevelModel& level) override;
};

} // namespace prq

} // namespace game::tutorial
