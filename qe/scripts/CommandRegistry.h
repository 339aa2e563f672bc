#pragma once

#include "qe/scripts/CommandBase.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qe::scripts {

// Makes the named command of a command record, for the tree's scene and user value.
using CommandCreator =
    std::function<std::unique_ptr<CCommandBase>(const uint8_t* record, CScene* scene, uint32_t user)>;

// The process-wide map from command names to creators, which builds command trees:
// parallel and sequence records are its own, every other record goes to the creator of
// its name. Main thread only.
class CCommandRegistry {
public:
    // Made on first use with "hide", "show", "sleep", "play_sound", "play_animation" and
    // "stop_video"; kept to the end of the process.
    static CCommandRegistry& GetInstance();

    // Stores creator under name, replacing an earlier one, and returns that one (empty
    // when there was none); an empty creator removes the name.
    CommandCreator Register(const std::string& name, CommandCreator creator);
    // The command of the record; null, and a report, when its name is not registered.
    std::unique_ptr<CCommandBase> Create(const uint8_t* record, CScene* scene, uint32_t user) const;

private:
    CCommandRegistry();

    std::map<std::string, CommandCreator> m_creators;
};

} // namespace qe::scripts
