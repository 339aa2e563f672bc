#include "integration/VersionManager.h"

namespace integration {

CVersionManager::CVersionManager()
{
    // Called here, not in the base constructor, where virtual calls would miss this class's
    // overrides.
    CheckVersion();
}

void CVersionManager::StartUpdate() {}

std::string CVersionManager::GetVersionKey()
{
    static const std::string kKey = "last_android_version";
    return kKey;
}

} // namespace integration
