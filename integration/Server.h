#pragma once

#include "integration/ServerOrvane.h"

namespace integration {

// The host's command server plug-in: the base address and the signing key come from the
// "settings" group of the application settings.
class CServer : public game::api::extended::CServerOrvane {
public:
    CServer();
};

// The signing key of the settings ("network_sign_key"), or the built-in one when the
// setting is missing or not 32 characters long.
std::string ReadCommandSignKey();
// The base address of the settings ("network_profile_url"); empty when missing.
std::string ReadNetworkProfileUrl();

} // namespace integration
