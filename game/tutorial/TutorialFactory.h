#pragma once

// Element names of a tutorial script to new commands, triggers and prerequisites.
#include "game/tutorial/TutorialInterfaces.h"

#include <map>
#include <memory>
#include <string>

namespace game::tutorial {

template <typename T>
class TutorialFactory {
public:
    using Creator = std::unique_ptr<T> (*)();

    // A new object of the name's class; null (silently) for a name not in the table.
    std::unique_ptr<T> Create(const std::string& name) const
    {
        auto found = m_creators.find(name);
        return found == m_creators.end() ? nullptr : found->second();
    }

    // A null creator is not entered: its class is not built yet.
    void Register(const std::string& name, Creator creator)
    {
        if (creator)
            m_creators[name] = creator;
    }
    void Unregister(const std::string& name) { m_creators.erase(name); }
    bool Has(const std::string& name) const { return m_creators.count(name) != 0; }

private:
    std::map<std::string, Creator> m_creators;
};

template <typename T>
struct TutorialFactoryRow {
    const char* name;
    typename TutorialFactory<T>::Creator creator;
};

TutorialFactory<ICommand>& GetCommandFactory();
TutorialFactory<ITrigger>& GetTriggerFactory();
TutorialFactory<IPrerequisite>& GetPrerequisiteFactory();

// The fill tables, in fill order (every name of the script language).
const TutorialFactoryRow<ICommand>* GetCommandRows(size_t* count);
const TutorialFactoryRow<ITrigger>* GetTriggerRows(size_t* count);
const TutorialFactoryRow<IPrerequisite>* GetPrerequisiteRows(size_t* count);

// Makes the element's object through factory, loads it from the element; null with a
// debug line (kind "command", "trigger" or "prerequisite") for a name it does not make.
template <typename T>
std::unique_ptr<T> CreateAndLoad(const TutorialFactory<T>& factory, const char* kind,
                                 const zj::core::CSettingsGroup& element);

} // namespace game::tutorial
