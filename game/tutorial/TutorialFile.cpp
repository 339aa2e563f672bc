#include "game/tutorial/TutorialFile.h"

#include "engine/core/Log.h"
#include "engine/core/SettingsGroup.h"
#include "game/app/ConfigManager.h"

#include <string>

namespace game::tutorial {

std::unique_ptr<zj::core::CSettingsGroup> LoadTutorialFile()
{
    auto group = std::make_unique<zj::core::CSettingsGroup>();
    std::string text;
    if (ReadProjectFile(u"project/tutorial.xml", &text, kMaxTutorialFileBytes) &&
        zj::core::CSettingsGroup::LoadXmlFromMemory(*group, text.data(), text.size()))
        return group;
    zj::core::GetLog().Write("core", 3, "CSettings::LoadXml failed on file %s", "project/tutorial.xml");
    // The parser keeps the nodes made before an error; none of them may run.
    return std::make_unique<zj::core::CSettingsGroup>();
}

} // namespace game::tutorial
