/*
 * A step sorts its script children into waits, commands and the "next_step" mark. Its owner asks
 * CanStart until it is true, calls Start once, then asks IsDone. The group helpers are shared with
 * the start conditions of a tutorial, so the caller owns both the groups and the flag that says
 * they are armed.
 */
#include "game/tutorial/Step.h"

#include "engine/core/SettingsGroup.h"
#include "engine/res/KeyStringValue.h"
#include "game/tutorial/TutorialFactory.h"

namespace game::tutorial {

void CTriggerGroup::AddTrigger(std::unique_ptr<ITrigger> trigger)
{
    // Null is dropped here, so the loops over m_triggers need no test.
    if (trigger)
        m_triggers.push_back(std::move(trigger));
}

void CTriggerGroup::Start(CContext& context)
{
    for (const auto& trigger : m_triggers)
        trigger->Start(context);
    m_started = true;
}

bool CTriggerGroup::IsTriggered()
{
    for (const auto& trigger : m_triggers) {
        if (trigger->IsTriggered())
            return true;
    }
    return false;
}

void CTriggerGroup::Stop()
{
    for (const auto& trigger : m_triggers)
        trigger->Stop();
    m_started = false;
}

void LoadTriggerGroup(const zj::core::CSettingsGroup& element, CTriggerGroup& group)
{
    for (const zj::core::CSettingsGroup* child = element.GetFirstChild(); child; child = child->GetNextSibling())
        group.AddTrigger(CreateAndLoad(GetTriggerFactory(), "trigger", *child));
}

bool CheckTriggerGroups(TriggerGroups& groups, bool& started, CContext& context)
{
    // Nothing to wait for: true at once, with the flag left unset.
    if (groups.empty())
        return true;
    if (!started) {
        // Armed by the first question, not before: earlier events are not seen.
        for (const auto& group : groups) {
            if (!group->IsStarted())
                group->Start(context);
        }
        started = true;
    }
    // Groups are asked afresh on each call and their answers are not kept, so all of them have to
    // report true within the same call.
    for (const auto& group : groups) {
        if (!group->IsTriggered())
            return false;
    }
    return true;
}

void StopTriggerGroups(TriggerGroups& groups, bool& started)
{
    for (const auto& group : groups)
        group->Stop();
    started = false;
}

CStep::~CStep()
{
    // The explicit order matters: members are destroyed in reverse order of declaration, which
    // would take the groups before the commands.
    m_commands.clear();
    m_groups.clear();
}

void CStep::Load(const zj::core::CSettingsGroup& element)
{
    for (const zj::core::CSettingsGroup* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (zj::res::KeyText(child->GetName()) == "wait_for") {
            m_groups.push_back(std::make_unique<CTriggerGroup>());
            LoadTriggerGroup(*child, *m_groups.back());
        } else if (zj::res::KeyText(child->GetName()) == "next_step") {
            m_nextStep = true;
        } else if (auto command = CreateAndLoad(GetCommandFactory(), "command", *child)) {
            m_commands.push_back(std::move(command));
        }
    }
}

void CStep::Start(CContext& context)
{
    // All commands run in script order within this one call; none waits for an earlier one to
    // finish.
    for (const auto& command : m_commands)
        command->Execute(context);
}

bool CStep::CanStart(CContext& context) { return CheckTriggerGroups(m_groups, m_groupsStarted, context); }

bool CStep::IsDone()
{
    // With "next_step" the script moves on while commands may still be unfinished. Without it, a
    // step that has no commands is done at once.
    if (m_nextStep)
        return true;
    for (const auto& command : m_commands) {
        if (!command->IsFinished())
            return false;
    }
    return true;
}

void CStep::Reset()
{
    for (const auto& command : m_commands)
        command->Reset();
    // Disarms the groups, so a repeated step waits for new events.
    StopTriggerGroups(m_groups, m_groupsStarted);
}

} // namespace game::tutorial
