#pragma once

// The player's profile: the command protocol with its fourteen client sections, driven
// every frame, and the local profile, the player's settings and data kept as JSON in
// "profile.local" in the settings folder. Main thread only.
#include "engine/fs/Path.h"
#include "game/app/ByteBuffer.h"
#include "game/app/Value.h"
#include "game/app/api/Event.h"

#include <cstdint>
#include <string>

namespace game::profile {
class CProtocol;
class CClientInfo;
class CClientLevels;
class CClientPurchase;
class CClientShop;
class CClientQuests;
class CClientPromocode;
class CClientSocial;
class CClientNews;
class CClientMessages;
class CClientEvents;
class CClientBonusActions;
class CClientTournament;
class CClientLeaderboards;
class CClientStickers;
} // namespace game::profile

namespace game {

// Makes value an int within low..high (either order); a value that is not a 32-bit int
// becomes the default, itself limited to the bounds.
void ClampIntSetting(Value& value, int low, int high, int fallback);

// The application's settings folder, created when missing; empty when it names none.
zj::fs::CPath GetSettingsFolder();

class CProfile : public api::IEvent {
public:
    CProfile();
    ~CProfile() override;
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // The protocol's update, then a save when the local profile changed.
    void Update() override;
    void ReceiveEvent(const Value& /*event*/) override {}

    profile::CProtocol* GetProtocol() const { return m_protocol; }
    profile::CClientInfo* GetInfoClient() const { return m_info; }
    profile::CClientLevels* GetLevelsClient() const { return m_levels; }
    profile::CClientPurchase* GetPurchaseClient() const { return m_purchase; }
    profile::CClientShop* GetShopClient() const { return m_shop; }
    profile::CClientQuests* GetQuestsClient() const { return m_quests; }
    profile::CClientPromocode* GetPromocodeClient() const { return m_promocode; }
    profile::CClientSocial* GetSocialClient() const { return m_social; }
    profile::CClientNews* GetNewsClient() const { return m_news; }
    profile::CClientMessages* GetMessagesClient() const { return m_messages; }
    profile::CClientEvents* GetEventsClient() const { return m_events; }
    profile::CClientBonusActions* GetBonusActionsClient() const { return m_bonusActions; }
    profile::CClientTournament* GetTournamentClient() const { return m_tournament; }
    profile::CClientLeaderboards* GetLeaderboardsClient() const { return m_leaderboards; }
    profile::CClientStickers* GetStickersClient() const { return m_stickers; }

    // Protocol forwards.
    bool SocialLogin(const std::string& socialId, const std::string& value, const std::string& token);
    void ResetSession();
    // Clears the login name, then logs out.
    bool ForgetUser();
    bool HasUserId() const;
    bool IsProtocolLoaded() const;
    bool HasError() const;
    int GetLastErrorCode() const;
    void ClearError();
    // The command server is not ready yet, or an immediate command is unanswered; false
    // without a command server plug-in.
    bool IsWaitingForServer() const;

    // The local profile. Load and Save always answer true.
    bool Load();
    bool Save();
    void SetModified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    void Normalize();
    // The file's bytes (no terminator) become the document, repaired by Normalize; bytes
    // that are not JSON give the defaults.
    void ParseLocalProfile(const ByteBuffer& bytes);
    const Value& GetLocalProfile() const { return m_localProfile; }
    // The bytes of "<name>.local" in the settings folder (moved there from the old path
    // on first reading); empty without a settings folder.
    ByteBuffer ReadLocalFile(const std::string& name);
    // Replaces the file whole or not at all; false when it was not written.
    bool WriteLocalFile(const std::string& name, const ByteBuffer& bytes);

    int32_t GetSoundVolume() const;
    int32_t GetMusicVolume() const;
    bool GetPushNotifications() const;
    bool GetUserAgreement() const;
    bool GetDisableWifiWindow() const;
    bool GetAutoLogin() const;
    bool GetNeedShowRateApp() const;
    bool GetRateAppCompleted() const;
    bool GetTryLogin() const;
    bool IsFullscreen() const;
    std::string GetLastVersion() const;
    const std::string& GetUserLogin() const;
    const Value& GetUserData(const std::string& key) const;
    void GetWindowSize(uint32_t& width, uint32_t& height) const
    {
        width = 1600;
        height = 900;
    }
    bool GetUseSystemCursor() const { return false; }

    void SetSoundVolume(int32_t volume);
    void SetMusicVolume(int32_t volume);
    void SetPushNotifications(bool enabled);
    void AcceptUserAgreement();
    void RevokeUserAgreement();
    void DisableWifiWindow();
    void SetAutoLogin(bool enabled);
    void SetNeedShowRateApp(bool due);
    void SetRateAppCompleted(bool completed);
    void SetTryLogin(bool tried);
    void SetFullscreen(bool fullscreen);
    void SetLastVersion(const std::string& version);
    void SetUserLogin(const std::string& login);
    void SetUserData(const std::string& key, const Value& value);
    // The cursor choice is not kept.
    void SetUseSystemCursor(bool /*use*/) {}

private:
    const Value& Setting(const char* key) const { return m_localProfile["settings"][key]; }
    void SetSetting(const char* key, const Value& value);
    // Without a settings folder the document lives in memory only; said once.
    bool HasSettingsFolder(const zj::fs::CPath& folder);

    profile::CProtocol* m_protocol = nullptr;
    profile::CClientInfo* m_info = nullptr;
    profile::CClientLevels* m_levels = nullptr;
    profile::CClientPurchase* m_purchase = nullptr;
    profile::CClientShop* m_shop = nullptr;
    profile::CClientQuests* m_quests = nullptr;
    profile::CClientPromocode* m_promocode = nullptr;
    profile::CClientSocial* m_social = nullptr;
    profile::CClientNews* m_news = nullptr;
    profile::CClientMessages* m_messages = nullptr;
    profile::CClientEvents* m_events = nullptr;
    profile::CClientBonusActions* m_bonusActions = nullptr;
    profile::CClientTournament* m_tournament = nullptr;
    profile::CClientLeaderboards* m_leaderboards = nullptr;
    profile::CClientStickers* m_stickers = nullptr;
    bool m_modified = false;
    Value m_localProfile;
    bool m_saidNoFolder = false;
};

} // namespace game
