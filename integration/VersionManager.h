#pragma once

#include "game/app/api/VersionManagerBase.h"

#include <string>

namespace integration {

// The host's version manager: the newest client version is the server's
// "last_android_version" constant; the host has no update step of its own.
class CVersionManager : public game::CVersionManagerBase {
public:
    // Checks at once, in case the dictionaries are already loaded.
    CVersionManager();
    void StartUpdate() override;
    std::string GetVersionKey() override;
};

} // namespace integration
