#pragma once

// What every command, trigger and prerequisite of a tutorial script offers its loader
// and its runner.
namespace zj::core {
class CSettingsGroup;
}

namespace game {
class CMissionLevelModel;
}

namespace game::tutorial {

class CContext;

// One action of a step; executed each time its step starts.
class ICommand {
public:
    virtual ~ICommand() = default;
    // Reads the element's attributes; called once, right after the command is made.
    virtual void Load(const zj::core::CSettingsGroup& element) = 0;
    virtual void Execute(CContext& context) = 0;
    // Polled every frame while its step runs.
    virtual bool IsFinished() = 0;
    // Back to the state after Load.
    virtual void Reset() = 0;
};

// One thing a trigger group waits for.
class ITrigger {
public:
    virtual ~ITrigger() = default;
    virtual void Load(const zj::core::CSettingsGroup& element) = 0;
    // Arms the trigger on the context.
    virtual void Start(CContext& context) = 0;
    virtual bool IsTriggered() = 0;
    virtual void Stop() = 0;
};

// One question about the level a dynamic tutorial is offered on.
class IPrerequisite {
public:
    virtual ~IPrerequisite() = default;
    virtual void Load(const zj::core::CSettingsGroup& element) = 0;
    virtual bool Check(const CMissionLevelModel& level) = 0;
};

} // namespace game::tutorial
