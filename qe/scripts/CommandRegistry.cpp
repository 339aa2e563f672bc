/*
 * Turns command records into running commands. Create decides by record type first: parallel and
 * sequence records become group commands, which call Create again for their own children, so trees
 * nest to the depth of the records. Other records are looked up by name among the creators that
 * the constructor and later Register calls have stored.
 */
#include "qe/scripts/CommandRegistry.h"

#include "engine/diag/MessageBox.h"
#include "engine/res/KeyStringValue.h"
#include "qe/scripts/FadeCommands.h"
#include "qe/scripts/GroupCommands.h"
#include "qe/scripts/MediaCommands.h"
#include "qe/scripts/RegistryEntry.h"
#include "qe/scripts/ScriptDumpFormat.h"

#include <utility>

namespace qe::scripts {

namespace {

template <class T>
CommandCreator CreatorOf()
{
    return [](const uint8_t* record, CScene* scene, uint32_t user) {
        return std::make_unique<T>(record, scene, user);
    };
}

} // namespace

CCommandRegistry::CCommandRegistry()
{
    Register("hide", CreatorOf<CHideCommand>());
    Register("show", CreatorOf<CShowCommand>());
    Register("sleep", CreatorOf<CSleepCommand>());
    Register("play_sound", CreatorOf<CPlaySoundCommand>());
    Register("play_animation", CreatorOf<CPlayAnimationCommand>());
    Register("stop_video", CreatorOf<CStopVideoCommand>());
}

CCommandRegistry& CCommandRegistry::GetInstance()
{
    // Kept to the end of the process, as the engine's other singletons are.
    static CCommandRegistry* registry = new CCommandRegistry();
    return *registry;
}

CommandCreator CCommandRegistry::Register(const std::string& name, CommandCreator creator)
{
    return ReplaceEntry(m_creators, name, std::move(creator));
}

std::unique_ptr<CCommandBase> CCommandRegistry::Create(const uint8_t* record, CScene* scene, uint32_t user) const
{
    const dump::CCommandRecordView command(record);
    // Group types are tested before the name is read, so no registered name can take their place.
    if (command.Type() == dump::kParallel)
        return std::make_unique<CParallelCommand>(record, scene, user);
    if (command.Type() == dump::kSequence)
        return std::make_unique<CSequenceCommand>(record, scene, user);
    // Copied because the map is keyed by std::string and the report needs a terminated text.
    const std::string name(zj::res::KeyText(command.Name()));
    const auto found = m_creators.find(name);
    // The group commands pass over a null child, so an unknown name does not keep its siblings
    // from running.
    if (found == m_creators.end()) {
        zj::core::ShowMessageBox(1, "Error", "Command is not registered: '%s'", name.c_str());
        return nullptr;
    }
    return found->second(record, scene, user);
}

} // namespace qe::scripts
