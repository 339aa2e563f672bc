/*
 * Puts the plug-ins and the platform shell in place around the base class's own start and end. The
 * constructor creates the library entry; Init installs the shell, makes the plug-ins and only then
 * starts the game, which reaches them through the getters. Shutdown goes the other way, game
 * first. The destructor repeats the releases, so an application that never got to Shutdown is
 * taken down too.
 */
#include "integration/GameApplicationWin.h"

#include "engine/core/AppSettings.h"
#include "engine/gui/Gestures.h"
#include "engine/gui/WidgetManager.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/entry/impl/EntryImpl.h"
#include "integration/AppLocale.h"
#include "integration/CommandLine.h"
#include "integration/DebugLog.h"
#include "integration/UrlOpener.h"

#include <cstdio>

namespace integration {

namespace {

constexpr char kClientVersion[] = "1.1.0";

std::string MakeAutoUserName(int32_t userId)
{
    // The longest result is 9 characters of "win_auto_", 11 of the lowest 32-bit number and the
    // end mark, 21 in all, so 32 bytes never cut a name. User id 7 gives "win_auto_7".
    char name[32];
    std::snprintf(name, sizeof name, "win_auto_%d", static_cast<int>(userId));
    return name;
}

} // namespace

const std::string& AutoUserNamePrefix()
{
    // Never deleted, so the reference stays usable even in the destructors of other static
    // objects.
    static const std::string* const prefix = new std::string("win_auto");
    return *prefix;
}

// The user id is read here once, so PrepareProcess must have stored it before; a later change does
// not reach the name.
CGameApplicationWin::CGameApplicationWin(const zj::core::CKeyString& profile)
    : game::CGameApplication(profile, zj::core::GetAppSettings()->IsLiveResourceProfile()),
      m_clientVersion(kClientVersion), m_autoUserName(MakeAutoUserName(GetCommandLineUserId()))
{
    // Created here and not in Init, because the download plug-in that Init makes takes its
    // downloader from this entry.
    gemk::detail::CreateGemk();
    m_gemkCreated = true;
}

// The platform library's entry goes first, while the plug-ins left (after Shutdown only
// the event receiver) still exist.
CGameApplicationWin::~CGameApplicationWin()
{
    if (m_gemkCreated)
        gemk::DestroyGemk();
    m_gemkCreated = false;
    m_purchase.reset();
    m_eventReceiver.reset();
    m_statistics.reset();
    m_social.reset();
    m_versionManager.reset();
    // Present only when Shutdown never ran; the engine then still needs its shell.
    m_downloadFile.reset();
    m_translate.reset();
    m_server.reset();
    // Named with its class, so that only the base's part runs. After a normal run this is its
    // second call, and unlike in Shutdown the plug-in getters already answer null.
    game::CGameApplication::Shutdown();
    ReleaseShell();
}

bool CGameApplicationWin::Init()
{
    AddGestureRecognizers();
    // One shell for the application's life: a second Init keeps the one it has.
    if (!m_shell)
        m_shell = std::make_unique<zj::core::CStandaloneApplicationWindows>(false);
    SetSystemIntegration(m_shell.get());
    CreatePlugins();
    // CreatePlugins has just made a new receiver, so a second Init does not leave two handlers on
    // it.
    m_eventReceiver->AddEventHandler(
        "shutdown_app", [this](const game::Value& event) { OnShutdownApp(event); }, false);
    return game::CGameApplication::Init();
}

void CGameApplicationWin::AddGestureRecognizers()
{
    zj::gui::CWidgetManager& widgets = GetWidgetManager();
    widgets.AddGestureRecognizer(std::make_shared<zj::gui::gestures::CTapGestureRecognizer>());
    widgets.AddGestureRecognizer(std::make_shared<zj::gui::gestures::CDragGestureRecognizer>());
    widgets.AddGestureRecognizer(std::make_shared<zj::gui::gestures::CSwipeGestureRecognizer>());
}

// A slot that holds a plug-in already has it deleted before its replacement is made.
void CGameApplicationWin::CreatePlugins()
{
    m_server.reset();
    m_server = CreateServer();
    m_translate.reset();
    m_translate = CreateTranslate();
    m_downloadFile.reset();
    m_downloadFile = CreateDownloadFile(kMaxActiveDownloads);
    m_versionManager.reset();
    m_versionManager = CreateVersionManager();
    m_social.reset();
    m_social = CreateSocial();
    // Emptied first for a reason: the old plug-in's destructor resets the manager's callback. With
    // a plain assignment it would run after the new constructor and take away the callback just
    // set.
    m_purchase.reset();
    m_purchase = CreatePurchase();
    m_statistics.reset();
    m_statistics = CreateStatistics();
    m_eventReceiver.reset();
    m_eventReceiver = CreateEventReceiver();
}

void CGameApplicationWin::OnShutdownApp(const game::Value& event)
{
    // The type is checked before the text is read, and the comparison is exact: "Exit" does not
    // close the application.
    const game::Value& reason = event["reason"];
    if (reason.GetType() == game::Value::ValueTypeString && reason.AsString() == "exit")
        Close();
}

void CGameApplicationWin::Shutdown()
{
    // The game ends while its plug-ins still exist, so it can use them to the last.
    game::CGameApplication::Shutdown();
    m_downloadFile.reset();
    m_translate.reset();
    m_server.reset();
    m_progressPlugin = nullptr;
    m_versionManager.reset();
    m_social.reset();
    m_purchase.reset();
    m_statistics.reset();
    ReleaseShell();
}

void CGameApplicationWin::ReleaseShell()
{
    // A shell that someone else has installed since then stays with the engine. A second call
    // finds m_shell empty and has nothing left to release.
    if (GetSystemIntegration() == m_shell.get())
        SetSystemIntegration(nullptr);
    m_shell.reset();
}

void CGameApplicationWin::DebugLog(const char* format, va_list args)
{
    WriteDebugLine(format, args);
}

std::string CGameApplicationWin::GetUserNamePrefix()
{
    return AutoUserNamePrefix();
}

std::string CGameApplicationWin::GetLocale()
{
    return ReadAppLocale();
}

std::u16string CGameApplicationWin::GetSettingsPath()
{
    return zj::core::GetAppSettings()->GetUserDataFolder().GetText();
}

std::u16string CGameApplicationWin::GetCachePath()
{
    // Goes through the virtual method, so a derived class that moves the settings folder moves the
    // cache with it.
    return GetSettingsPath();
}

bool CGameApplicationWin::CanOpenUrl(const std::string& url)
{
    return IsWebUrl(url);
}

void CGameApplicationWin::OpenUrl(const std::string& url)
{
    OpenWebUrl(url);
}

// The creators are called from Init and not from the constructor, so the versions of a derived
// class take effect.
std::unique_ptr<CServer> CGameApplicationWin::CreateServer()
{
    return std::make_unique<CServer>();
}

std::unique_ptr<CTranslate> CGameApplicationWin::CreateTranslate()
{
    return std::make_unique<CTranslate>();
}

std::unique_ptr<game::api::extended::CDownloadFileExtFileDownloader> CGameApplicationWin::CreateDownloadFile(
    int32_t maxActiveDownloads)
{
    return std::make_unique<game::api::extended::CDownloadFileExtFileDownloader>(maxActiveDownloads);
}

std::unique_ptr<CVersionManager> CGameApplicationWin::CreateVersionManager()
{
    return std::make_unique<CVersionManager>();
}

std::unique_ptr<CSocial> CGameApplicationWin::CreateSocial()
{
    return std::make_unique<CSocial>();
}

std::unique_ptr<CPurchasePlugin> CGameApplicationWin::CreatePurchase()
{
    return std::make_unique<CPurchasePlugin>();
}

std::unique_ptr<CAppStatistics> CGameApplicationWin::CreateStatistics()
{
    return std::make_unique<CAppStatistics>();
}

std::unique_ptr<game::CEventReceiver> CGameApplicationWin::CreateEventReceiver()
{
    return std::make_unique<game::CEventReceiver>();
}

} // namespace integration
