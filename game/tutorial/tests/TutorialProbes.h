/*
 * Lets a test watch a tutorial from outside: the probes report into one shared journal, which the
 * test drains to compare the order of calls. CProbes must exist before a tutorial loads, because
 * it registers the creators that turn elements into probes, and should outlive it, so that the
 * last lines of dying probes are emptied too. Loaded commands are also listed by name, so a test
 * can finish one by hand.
 */
#pragma once

// Probe commands and triggers for tutorial tests: "probe" journals its calls and finishes
// when its "finished" attribute is "true" or the test sets it; "probe_trigger" fires on
// the context's event named by its "name".
#include "engine/core/KeyString.h"
#include "engine/core/SettingsGroup.h"
#include "game/app/EventDispatcher.h"
#include "game/tutorial/Context.h"
#include "game/tutorial/TutorialFactory.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game::tutorial::test {

struct ProbeJournal {
    // One entry per call, as "name what", for example "a load" or "go start".
    std::vector<std::string> lines;
    // Command probes by "name", to let a test finish them.
    std::map<std::string, class CProbeCommand*> commands;
    static ProbeJournal& Get()
    {
        static ProbeJournal journal;
        return journal;
    }
    // Swaps the lines out, so the next call returns only what was journaled since; the command
    // pointers stay.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
};

inline const std::string& ProbeName(const zj::core::CSettingsGroup& element)
{
    static const zj::core::CKeyStringStorage<88> kName("name");
    return element.GetAttribute(kName);
}

class CProbeCommand : public ICommand {
public:
    ~CProbeCommand() override
    {
        Journal("destroy");
        ProbeJournal::Get().commands.erase(m_name);
    }
    void Load(const zj::core::CSettingsGroup& element) override
    {
        static const zj::core::CKeyStringStorage<88> kFinished("finished");
        m_name = ProbeName(element);
        m_finishAtOnce = element.GetAttribute(kFinished) == "true";
        // The map does not own the probe. Names must differ among living commands: a second load
        // under one name replaces this entry, and either destructor removes it.
        ProbeJournal::Get().commands[m_name] = this;
        Journal("load");
    }
    void Execute(CContext&) override
    {
        // Overwrites an earlier SetFinished, so a test has to call that after the step has
        // started.
        m_finished = m_finishAtOnce;
        Journal("execute");
    }
    bool IsFinished() override { return m_finished; }
    // Keeps m_finishAtOnce, which comes from the element, so a tutorial run again behaves as it
    // did the first time.
    void Reset() override
    {
        m_finished = false;
        Journal("reset");
    }
    void SetFinished() { m_finished = true; }

private:
    void Journal(const char* what) { ProbeJournal::Get().lines.push_back(m_name + " " + what); }

    std::string m_name;
    bool m_finishAtOnce = false;
    bool m_finished = false;
};

class CProbeTrigger : public ITrigger {
public:
    ~CProbeTrigger() override { ProbeJournal::Get().lines.push_back(m_name + " destroy"); }
    void Load(const zj::core::CSettingsGroup& element) override { m_name = ProbeName(element); }
    void Start(CContext& context) override
    {
        // The handler only raises a flag, which the tutorial sees when it next asks IsTriggered.
        // It captures this, so the handle is released in Stop or with the trigger.
        m_handle = context.Subscribe(m_name, [this](const EventObject&) { m_triggered = true; }, true);
        ProbeJournal::Get().lines.push_back(m_name + " start");
    }
    bool IsTriggered() override { return m_triggered; }
    void Stop() override
    {
        m_handle.reset();
        m_triggered = false;
        ProbeJournal::Get().lines.push_back(m_name + " stop");
    }

private:
    std::string m_name;
    std::shared_ptr<EventHandler> m_handle;
    bool m_triggered = false;
};

// Enters one creator for the test's lifetime.
template <typename T>
class CScopedFactoryEntry {
public:
    CScopedFactoryEntry(TutorialFactory<T>& factory, std::string name, typename TutorialFactory<T>::Creator creator)
        : m_factory(factory), m_name(std::move(name))
    {
        // Uses the member, since name has been moved from.
        m_factory.Register(m_name, creator);
    }
    ~CScopedFactoryEntry() { m_factory.Unregister(m_name); }
    // A copy would unregister the same name twice.
    CScopedFactoryEntry(const CScopedFactoryEntry&) = delete;
    CScopedFactoryEntry& operator=(const CScopedFactoryEntry&) = delete;

private:
    TutorialFactory<T>& m_factory;
    std::string m_name;
};

// Both probes entered, the journal emptied before and after.
class CProbes {
public:
    CProbes() { ProbeJournal::Get().Take(); }
    ~CProbes() { ProbeJournal::Get().Take(); }
    // A name that is not loaded makes at throw std::out_of_range.
    CProbeCommand& Command(const std::string& name) { return *ProbeJournal::Get().commands.at(name); }

private:
    CScopedFactoryEntry<ICommand> m_command{GetCommandFactory(), "probe",
                                            [] { return std::unique_ptr<ICommand>(new CProbeCommand); }};
    CScopedFactoryEntry<ITrigger> m_trigger{GetTriggerFactory(), "probe_trigger",
                                            [] { return std::unique_ptr<ITrigger>(new CProbeTrigger); }};
};

} // namespace game::tutorial::test
