#pragma once

// The game's application object: it owns the game's managers, the application event bus,
// the packages that stay loaded for the whole game and the game's vector fonts, and fixes
// the order of initialisation, of the per-frame update and of saving and shutdown. It is
// abstract: the platform answers (plug-ins, paths, locale, user name, URLs, debug output)
// come from the host that derives from it. There is one, reached through GetInstance.
#include "engine/app/Application.h"
#include "engine/res/HeldPackages.h"
#include "game/app/ApplicationLink.h"
#include "game/app/EventReceiverList.h"
#include "game/app/EventTransmitter.h"
#include "game/app/Version.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zj::core {
class CClock;
}
namespace zj::fonts {
class CVectorFont;
}

namespace game {

namespace api {
class ICounterPlugin;
class IDownloadFile;
class IEvent;
class IPlugin;
class IProgressPlugin;
class IPromoPlugin;
class IPurchase;
class IServer;
class ISocial;
class IStatistics;
class ITranslate;
} // namespace api

class CMessagesManager;
class CNewsManager;
class CProfile;
class CQuestsManager;
class CSceneManager;
class CSocialManager;
class CVersionManagerBase;
class CWaitingHandler;
class CWindowsManager;

class CGameApplication : public zj::core::CApplication, public IEventTransmitter {
public:
    struct CResolution {
        uint32_t width = 0;
        uint32_t height = 0;
    };

    // profile names the asset profile; liveProfile runs it on loose assets.
    CGameApplication(const zj::core::CKeyString& profile, bool liveProfile);
    ~CGameApplication() override;

    // The engine's slots.
    bool Init() override;
    void Shutdown() override;
    // Flags the root widget removed.
    void OnClose() override;
    void SaveAppState() override;
    // The source resolution for a client of width x height.
    void OnScreenModeChanged(bool ignored1, bool ignored2, uint32_t width, uint32_t height) override;
    void OnActivate(bool active) override;
    // The engine's drawing, then the vector fonts' warm-up.
    void Render(zj::graphics::CRenderer& renderer) override;
    void Update() override;

    // The game's own slots.
    virtual void DebugLog(const char* format, va_list args) = 0;
    virtual CSceneManager* GetSceneManager() { return m_sceneManager; }
    virtual CSocialManager* GetSocialManager() { return m_socialManager; }
    virtual CMessagesManager* GetMessagesManager() { return m_messagesManager; }
    virtual void AddEventReceiver(api::IEvent* receiver) { m_receivers.Add(receiver); }
    virtual void RemoveEventReceiver(api::IEvent* receiver) { m_receivers.Remove(receiver); }
    virtual int GetConnectionType() = 0;
    virtual api::IServer* GetServer() = 0;
    virtual api::IDownloadFile* GetDownloadFile() = 0;
    virtual api::IPurchase* GetPurchase() = 0;
    virtual api::ISocial* GetSocial() = 0;
    virtual api::ITranslate* GetTranslate() = 0;
    virtual api::IProgressPlugin* GetProgressPlugin() = 0;
    virtual CVersionManagerBase* GetVersionManager() = 0;
    virtual api::IPromoPlugin* GetPromoPlugin() = 0;
    virtual api::IStatistics* GetStatistics() = 0;
    virtual const api::IStatistics* GetStatistics() const = 0;
    virtual api::ICounterPlugin* GetCounterPlugin() = 0;
    virtual api::IPlugin* GetLivesPlugin() { return nullptr; }
    virtual Version GetClientVersion() = 0;
    virtual std::string GetUserName() = 0;
    virtual std::string GetUserNamePrefix() = 0;
    virtual std::string GetLocale() { return "ko"; }
    virtual std::string GetPushToken() = 0;
    virtual void SetPushNotifications(bool enabled) = 0;
    // The folder of the local profile, and the cache folder.
    virtual std::u16string GetSettingsPath() = 0;
    virtual std::u16string GetCachePath() = 0;
    virtual bool CanOpenUrl(const std::string& url) = 0;
    virtual void OpenUrl(const std::string& url) = 0;
    virtual CResolution GetBaseResolution() { return {1024, 768}; }
    virtual void ReservedHook1() {}
    virtual void ReservedHook2() {}
    virtual void RateApp() = 0;
    // A modal message box; the text is shown as it is.
    virtual void ShowErrorMessage(const std::u16string& caption, const std::u16string& text);
    virtual void OnMapBackKey() {}
    virtual bool IsRestrictedMode() = 0;
    virtual void RequestPlatformAction(std::function<void()> /*callback*/) {}
    virtual bool IsAntiCheatDialogSuppressed() { return false; }
    virtual std::string GetPlatformText() = 0;

    // The event bus: every registered receiver's ReceiveEvent.
    void Transmit(const Value& event) override;

    // The one application; null before its construction and after its destruction.
    static CGameApplication* GetInstance();

    CProfile* GetProfile() const { return m_profile; }
    CWindowsManager* GetWindowsManager() const { return m_windowsManager; }
    CQuestsManager* GetQuestsManager() const { return m_questsManager; }
    CNewsManager* GetNewsManager() const { return m_newsManager; }
    std::shared_ptr<CWaitingHandler> GetWaitingHandler() const { return m_waitingHandler; }
    char16_t GetThousandSeparator() const { return m_thousandSeparator; }
    bool IsContentReloadPending() const { return m_contentReloadPending; }
    bool HasNoProgressPlugin() const { return m_noProgressPlugin; }
    bool IsStartMode5() const { return m_startMode == 5; }
    bool IsStartMode2Or3() const { return m_startMode == 2 || m_startMode == 3; }
    bool IsStartMode3() const { return m_startMode == 3; }

    // Runs once; the first scene is requested at its end.
    void GameInit();
    // (Re)loads the packages that stay loaded for the whole game.
    void LoadBasePackages();
    // The game's two vector fonts, while none is loaded.
    void LoadVectorFonts();
    void LoadVectorFont(const zj::core::CKeyString& fontId, const zj::core::CKeyString& settingsId);
    // The root window and every package but the fonts.
    void ReleaseResources();
    void BeginContentReload();
    void ReleaseForContentReinstall();
    // The progress plug-in must exist.
    void StartContentDownload(std::function<void(bool)> callback);
    bool HasPendingContentUpdate();
    // Windowed: the profile's window size; fullscreen: the display's.
    void ApplyScreenMode(bool fullscreen);

    // The packages the game keeps loaded, and the fonts it warms up each frame.
    const zj::res::CHolderList& GetBasePackages() const { return m_basePackages; }
    const std::vector<std::weak_ptr<zj::fonts::CVectorFont>>& GetVectorFonts() const { return m_vectorFonts; }

private:
    // The application link's debug output goes to DebugLog.
    class CDebugLogBridge final : public IDebugLog {
    public:
        explicit CDebugLogBridge(CGameApplication& application) : m_application(application) {}
        void DebugLog(const char* format, va_list args) override { m_application.DebugLog(format, args); }

    private:
        CGameApplication& m_application;
    };

    void ReadThousandSeparator();
    void SetSourceResolution(uint32_t width, uint32_t height);
    void UpdatePlugins();
    void FinishContentReload();
    void DropDeadBasePackages();

    CEventReceiverList m_receivers;
    CProfile* m_profile = nullptr;
    CSceneManager* m_sceneManager = nullptr;
    CSocialManager* m_socialManager = nullptr;
    CWindowsManager* m_windowsManager = nullptr;
    CQuestsManager* m_questsManager = nullptr;
    CNewsManager* m_newsManager = nullptr;
    CMessagesManager* m_messagesManager = nullptr;
    bool m_gameStartSent = false;
    zj::res::CHolderList m_basePackages;
    bool m_gameInitDone = false;
    std::shared_ptr<CWaitingHandler> m_waitingHandler;
    bool m_contentReloadPending = false;
    int m_startMode = 0;
    bool m_noProgressPlugin = false;
    std::function<void(bool)> m_contentDownloadCallback = [](bool) {};
    char16_t m_thousandSeparator = u' ';
    std::vector<std::weak_ptr<zj::fonts::CVectorFont>> m_vectorFonts;
    CDebugLogBridge m_debugLogBridge{*this};
    CApplicationLink m_link;
};

// The clock "app" that CGameApplication::Init makes; null before and after the application.
zj::core::CClock* GetAppClock();

} // namespace game
