#pragma once

// A game application for tests, on the scripted window back end: its platform slots
// answer what the test sets (plug-ins, paths, version, platform text), its debug output
// is recorded line by line, and its shell can be told to fail to prepare its window.
#include "engine/app/StandaloneApplicationWindows.h"
#include "game/app/GameApplication.h"
#include "game/app/api/Event.h"
#include "game/ui/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace game::test {

// A shell whose window preparation answers prepare.
class CTestShell : public zj::core::CStandaloneApplicationWindows {
public:
    CTestShell() : zj::core::CStandaloneApplicationWindows(false) {}
    bool PrepareWindow() override { return prepare; }
    using zj::core::CStandaloneApplicationWindows::ReservedHook2;
    void ReservedHook2(int32_t on) override { textInputHooks.push_back(on); }

    bool prepare = true;
    // The text-input hook's arguments, in order.
    std::vector<int32_t> textInputHooks;
};

class CTestGameApplication : public CGameApplication {
public:
    // Made with its own shell, on the live default profile unless told otherwise.
    CTestGameApplication();
    CTestGameApplication(const zj::core::CKeyString& profile, bool liveProfile);
    ~CTestGameApplication() override;

    void DebugLog(const char* format, va_list args) override;
    // Recorded as "<fullscreen> <colour> <width>x<height>", then the engine's.
    bool ChangeScreenMode(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height) override;
    int GetConnectionType() override { return 3; }
    api::IServer* GetServer() override { return Read("server", server); }
    api::IDownloadFile* GetDownloadFile() override { return Read("download", downloadFile); }
    api::IPurchase* GetPurchase() override { return Read("purchase", purchase); }
    api::ISocial* GetSocial() override { return Read("social", social); }
    api::ITranslate* GetTranslate() override { return Read("translate", translate); }
    api::IProgressPlugin* GetProgressPlugin() override { return Read("progress", progress); }
    CVersionManagerBase* GetVersionManager() override { return Read("version", versionManager); }
    api::IPromoPlugin* GetPromoPlugin() override { return promo; }
    api::IStatistics* GetStatistics() override { return statistics; }
    const api::IStatistics* GetStatistics() const override { return statistics; }
    api::ICounterPlugin* GetCounterPlugin() override { return counter; }
    Version GetClientVersion() override { return clientVersion; }
    std::string GetUserName() override { return "user"; }
    std::string GetUserNamePrefix() override { return "player"; }
    std::string GetPushToken() override { return std::string(); }
    void SetPushNotifications(bool) override {}
    std::u16string GetSettingsPath() override { return settingsPath; }
    std::u16string GetCachePath() override { return cachePath; }
    bool CanOpenUrl(const std::string&) override { return true; }
    void OpenUrl(const std::string& url) override { openedUrls.push_back(url); }
    void RateApp() override {}
    bool IsRestrictedMode() override { return false; }
    std::string GetPlatformText() override { return platformText; }

    CTestShell& GetShell() { return *m_shell; }

    // The plug-in slots; not owned.
    api::IServer* server = nullptr;
    api::IDownloadFile* downloadFile = nullptr;
    api::IPurchase* purchase = nullptr;
    api::ISocial* social = nullptr;
    api::ITranslate* translate = nullptr;
    api::IProgressPlugin* progress = nullptr;
    CVersionManagerBase* versionManager = nullptr;
    api::IPromoPlugin* promo = nullptr;
    api::IStatistics* statistics = nullptr;
    api::ICounterPlugin* counter = nullptr;
    // When set, every read of a slot above appends "<slot> read" to it.
    std::vector<std::string>* slotReads = nullptr;

    Version clientVersion{"1.2.3.4"};
    std::u16string settingsPath = u"settings";
    std::u16string cachePath = u"cache";
    std::string platformText;
    std::vector<std::string> debugLines;
    std::vector<std::string> openedUrls;
    std::vector<std::string> screenModes;

private:
    template <typename T>
    T* Read(const char* slot, T* plugin)
    {
        if (slotReads)
            slotReads->push_back(std::string(slot) + " read");
        return plugin;
    }

    std::unique_ptr<CTestShell> m_shell;
};

// An event receiver that appends "<name> update" and "<name> <event id>" to a shared
// record; it registers itself with the application when made and leaves when destroyed.
class CRecordingReceiver : public api::IEvent {
public:
    CRecordingReceiver(std::string name, std::vector<std::string>& record);
    ~CRecordingReceiver() override;
    CRecordingReceiver(const CRecordingReceiver&) = delete;
    CRecordingReceiver& operator=(const CRecordingReceiver&) = delete;

    void Update() override { m_record.push_back(m_name + " update"); }
    void ReceiveEvent(const Value& event) override;

private:
    std::string m_name;
    std::vector<std::string>& m_record;
};

// A game window that appends "<name> shown" and "<name> back" to a shared record, and
// sets *destroyed when it goes.
class CRecordingWindow : public ui::CWindow {
public:
    CRecordingWindow(const std::string& name, std::vector<std::string>& record, bool* destroyed = nullptr);
    ~CRecordingWindow() override;
    void Show() override;
    void OnBack() override;

private:
    std::vector<std::string>& m_record;
    bool* m_destroyed;
};

} // namespace game::test
