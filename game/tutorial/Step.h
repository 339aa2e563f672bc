#pragma once

// A step of a tutorial script: it waits for its trigger groups, then executes its
// commands and is done when they have finished.
#include "game/tutorial/TutorialInterfaces.h"

#include <memory>
#include <vector>

namespace game::tutorial {

// Fires when any one of its triggers has fired; a group without triggers never fires.
class CTriggerGroup {
public:
    CTriggerGroup() = default;
    virtual ~CTriggerGroup() = default;
    CTriggerGroup(const CTriggerGroup&) = delete;
    CTriggerGroup& operator=(const CTriggerGroup&) = delete;

    virtual void AddTrigger(std::unique_ptr<ITrigger> trigger);
    virtual void Start(CContext& context);
    virtual bool IsStarted() const { return m_started; }
    virtual bool IsTriggered();
    virtual void Stop();

private:
    std::vector<std::unique_ptr<ITrigger>> m_triggers;
    bool m_started = false;
};

using TriggerGroups = std::vector<std::unique_ptr<CTriggerGroup>>;

// Fills group with the triggers made from element's children (a "wait_for" or a
// "condition").
void LoadTriggerGroup(const zj::core::CSettingsGroup& element, CTriggerGroup& group);
// Arms every unstarted group on the first call, then whether every group has fired.
bool CheckTriggerGroups(TriggerGroups& groups, bool& started, CContext& context);
void StopTriggerGroups(TriggerGroups& groups, bool& started);

class CStep {
public:
    CStep() = default;
    // Commands first, then the groups (each with its triggers).
    virtual ~CStep();
    CStep(const CStep&) = delete;
    CStep& operator=(const CStep&) = delete;

    virtual void Load(const zj::core::CSettingsGroup& element);
    virtual void Start(CContext& context);
    virtual bool CanStart(CContext& context);
    virtual bool IsDone();
    virtual void Reset();

private:
    std::vector<std::unique_ptr<ICommand>> m_commands;
    TriggerGroups m_groups;
    bool m_nextStep = false;
    bool m_groupsStarted = false;
};

} // namespace game::tutorial
