#pragma once

// The game application of the desktop build: it fills the platform slots that the game
// leaves open. It owns the platform shell and the plug-ins (command server, translations,
// file downloads, version manager, social network, store, statistics and the event receiver
// that closes the program on "shutdown_app" with the reason "exit"), answers the
// platform questions (user name, locale, push token, folders, web addresses) and holds
// the platform library's entry for its whole life.
#include "engine/app/StandaloneApplicationWindows.h"
#include "game/app/EventReceiver.h"
#include "game/app/GameApplication.h"
#include "game/app/Version.h"
#include "integration/AppStatistics.h"
#include "integration/DownloadFileExtFileDownloader.h"
#include "integration/PurchasePlugin.h"
#include "integration/Server.h"
#include "integration/Social.h"
#include "integration/Translate.h"
#include "integration/VersionManager.h"

#include <memory>
#include <string>

namespace integration {

class CGameApplicationWin : public game::CGameApplication {
public:
    // How many downloads the file download plug-in runs at once.
    static constexpr int32_t kMaxActiveDownloads = 16;

    // profile: the resource profile, a key string of 1-byte characters. Creates the
    // platform library's entry.
    explicit CGameApplicationWin(const zj::core::CKeyString& profile);
    // Releases the platform library's entry first, then the plug-ins still present.
    ~CGameApplicationWin() override;
    CGameApplicationWin(const CGameApplicationWin&) = delete;
    CGameApplicationWin& operator=(const CGameApplicationWin&) = delete;

    // Gestures, the shell, the plug-ins and the "shutdown_app" handler, then the game's.
    bool Init() override;
    // The game's, then the plug-ins but the event receiver are deleted.
    void Shutdown() override;
    void DebugLog(const char* format, va_list args) override;

    int GetConnectionType() override { return 3; }
    game::api::IServer* GetServer() override { return m_server.get(); }
    game::api::IDownloadFile* GetDownloadFile() override { return m_downloadFile.get(); }
    game::api::IPurchase* GetPurchase() override { return m_purchase.get(); }
    game::api::ISocial* GetSocial() override { return m_social.get(); }
    game::api::ITranslate* GetTranslate() override { return m_translate.get(); }
    game::api::IProgressPlugin* GetProgressPlugin() override { return m_progressPlugin; }
    game::CVersionManagerBase* GetVersionManager() override { return m_versionManager.get(); }
    game::api::IPromoPlugin* GetPromoPlugin() override { return nullptr; }
    game::api::IStatistics* GetStatistics() override { return m_statistics.get(); }
    const game::api::IStatistics* GetStatistics() const override { return m_statistics.get(); }
    game::api::ICounterPlugin* GetCounterPlugin() override { return nullptr; }
    game::api::IPlugin* GetLivesPlugin() override { return nullptr; }
    game::Version GetClientVersion() override { return m_clientVersion; }
    std::string GetUserName() override { return m_autoUserName; }
    std::string GetUserNamePrefix() override;
    std::string GetLocale() override;
    std::string GetPushToken() override { return "none_device_sendcode"; }
    void SetPushNotifications(bool) override {}
    // Both the user data folder of the application settings; empty when it has none.
    std::u16string GetSettingsPath() override;
    std::u16string GetCachePath() override;
    // Only web addresses (see UrlOpener.h) are opened.
    bool CanOpenUrl(const std::string& url) override;
    void OpenUrl(const std::string& url) override;
    void RateApp() override {}
    bool IsRestrictedMode() override { return false; }
    bool IsAntiCheatDialogSuppressed() override { return true; }
    std::string GetPlatformText() override { return std::string(); }

    // "exit" as the event's "reason" closes the application; any other reason is left to
    // the game.
    void OnShutdownApp(const game::Value& event);

    // The platform shell while the application holds one.
    zj::core::CStandaloneApplicationWindows* GetShell() const { return m_shell.get(); }
    game::CEventReceiver* GetEventReceiver() const { return m_eventReceiver.get(); }

protected:
    // Where Init makes each plug-in, in this order.
    virtual std::unique_ptr<CServer> CreateServer();
    virtual std::unique_ptr<CTranslate> CreateTranslate();
    virtual std::unique_ptr<game::api::extended::CDownloadFileExtFileDownloader> CreateDownloadFile(
        int32_t maxActiveDownloads);
    virtual std::unique_ptr<CVersionManager> CreateVersionManager();
    virtual std::unique_ptr<CSocial> CreateSocial();
    // Asks the social plug-in for its network name: made after it.
    virtual std::unique_ptr<CPurchasePlugin> CreatePurchase();
    virtual std::unique_ptr<CAppStatistics> CreateStatistics();
    virtual std::unique_ptr<game::CEventReceiver> CreateEventReceiver();

private:
    void AddGestureRecognizers();
    void CreatePlugins();
    // Lets the engine go of the shell, then releases it.
    void ReleaseShell();

    game::Version m_clientVersion;
    std::string m_autoUserName;
    std::unique_ptr<CServer> m_server;
    std::unique_ptr<CTranslate> m_translate;
    std::unique_ptr<game::api::extended::CDownloadFileExtFileDownloader> m_downloadFile;
    game::api::IProgressPlugin* m_progressPlugin = nullptr; // this host has none
    std::unique_ptr<CVersionManager> m_versionManager;
    std::unique_ptr<CSocial> m_social;
    std::unique_ptr<CAppStatistics> m_statistics;
    std::unique_ptr<game::CEventReceiver> m_eventReceiver;
    std::unique_ptr<CPurchasePlugin> m_purchase;
    std::unique_ptr<zj::core::CStandaloneApplicationWindows> m_shell;
    bool m_gemkCreated = false;
};

// "win_auto", the prefix of the automatic user names: one string made on the first call
// and kept until the program ends.
const std::string& AutoUserNamePrefix();

} // namespace integration
