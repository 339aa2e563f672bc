#pragma once

// The game's free accessors of the application's managers and plug-ins; each answers
// null (or an empty name) when the application or the item does not exist.
#include "engine/gui/BaseWindow.h"
#include "game/profile/ClientInfo.h"

#include <string>

namespace game {

namespace api {
class IProgressPlugin;
class IServer;
class ISocial;
class IStatistics;
} // namespace api

namespace profile {
class CClientLevels;
class CClientShop;
class CClientSocial;
class CClientMessages;
class CClientTournament;
class CClientLeaderboards;
class CClientStickers;
class CClientPurchase;
class CClientQuests;
} // namespace profile

class CGameApplication;
class CMessagesManager;
class CNewsManager;
class CProfile;
class CSceneManager;
class CSocialManager;
class CWindowsManager;

CGameApplication* GetGameApplication();
CProfile* GetProfile();
profile::CClientInfo* GetInfoClient();
profile::CClientLevels* GetLevelsClient();
// The info section's block of the player's balances and lives.
profile::CClientInfo::UserProfileInfo* GetUserProfileInfo();
profile::CClientShop* GetShopClient();
profile::CClientSocial* GetSocialClient();
profile::CClientMessages* GetMessagesClient();
profile::CClientTournament* GetTournamentClient();
profile::CClientLeaderboards* GetLeaderboardsClient();
profile::CClientStickers* GetStickersClient();
// The purchase section, which the purchase plug-in validates through.
profile::CClientPurchase* GetPurchaseClient();
profile::CClientQuests* GetQuestsClient();
api::IServer* GetServer();
CMessagesManager* GetMessagesManager();
CNewsManager* GetNewsManager();
CSceneManager* GetSceneManager();
api::ISocial* GetSocial();
CSocialManager* GetSocialManager();
CWindowsManager* GetWindowsManager();
api::IStatistics* GetStatistics();
api::IProgressPlugin* GetProgressPlugin();
// The caller holds no reference.
zj::gui::CBaseWindow* GetRootWidget();
// The root widget's chain of modal windows followed to its end; the caller holds no
// reference.
zj::gui::CBaseWindow* GetTopWidget();
std::string GetSocialNetworkName();

} // namespace game
