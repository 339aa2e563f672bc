#pragma once

// The game's free accessors of the application's managers and plug-ins; each answers
// null (or an empty name) when the application or the item does not exist.
#include "engine/gui/BaseWindow.h"

#include <string>

namespace game {

namespace api {
class IProgressPlugin;
class ISocial;
class IStatistics;
} // namespace api

class CProfile;
class CSceneManager;
class CSocialManager;
class CWindowsManager;

CProfile* GetProfile();
CSceneManager* GetSceneManager();
api::ISocial* GetSocial();
CSocialManager* GetSocialManager();
CWindowsManager* GetWindowsManager();
api::IStatistics* GetStatistics();
api::IProgressPlugin* GetProgressPlugin();
// The caller holds no reference.
zj::gui::CBaseWindow* GetRootWidget();
std::string GetSocialNetworkName();

} // namespace game
