// Construction, initialisation, the frame and shutdown of the game application.
#include "game/app/GameApplication.h"

#include "engine/core/AppSettings.h"
#include "engine/core/TextConversion.h"
#include "engine/core/TimeManager.h"
#include "engine/diag/MessageBox.h"
#include "engine/fonts/VectorFont.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/TextRender.h"
#include "engine/gui/CursorManager.h"
#include "engine/gui/WidgetManager.h"
#include "engine/mt/FrameLimiter.h"
#include "engine/mt/ThreadPool.h"
#include "engine/res/StringsFactory.h"
#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/MessagesManager.h"
#include "game/app/NewsManager.h"
#include "game/app/QuestsManager.h"
#include "game/app/SceneManager.h"
#include "game/app/StringsMapping.h"
#include "game/app/TranslateSource.h"
#include "game/app/WaitingHandler.h"
#include "game/app/WindowsManager.h"
#include "game/app/api/Event.h"
#include "game/app/api/ProgressPlugin.h"
#include "game/app/api/PromoPlugin.h"
#include "game/app/api/Social.h"
#include "game/app/api/DownloadFile.h"
#include "game/app/api/Purchase.h"
#include "game/app/api/Server.h"
#include "game/app/api/Translate.h"
#include "game/app/api/VersionManagerBase.h"
#include "game/profile/ClientNews.h"
#include "game/profile/Profile.h"
#include "game/social/FakeLeaderboards.h"
#include "game/social/SocialManager.h"
#include "game/tutorial/TutorialRegistry.h"
#include "game/ui/SceneWindows.h"
#include "game/ui/TypeRegistration.h"
#include "qe/LevelRegistry.h"

namespace game {

namespace {

// Not owned. The constructor points it at the new object and the destructor clears it, which is
// what makes the free accessors answer null outside that span.
CGameApplication* g_instance = nullptr;
// Null until Init creates the clock. The destructor drops the pointer without deleting the clock.
zj::core::CClock* g_appClock = nullptr;

// The source height is fixed; SetSourceResolution varies only the width.
constexpr uint32_t kSourceHeight = 1536;
constexpr int kFramesPerSecond = 60;
constexpr uint32_t kRemovedFlag = 8;

const zj::core::CKeyStringStorage<88> kSettingsKey("settings");
const zj::core::CKeyStringStorage<88> kThousandSeparatorKey("thousand_separator");

void CallHook(const std::function<void()>& hook)
{
    // Calling an empty std::function throws, so a hook that nobody has set is skipped.
    if (hook)
        hook();
}

void FlagRemoved(zj::gui::CBaseWidget& widget)
{
    // The bit is added to the current flags so that the others survive.
    widget.SetFlags(widget.GetFlags() | kRemovedFlag);
}

} // namespace

CGameApplication* CGameApplication::GetInstance()
{
    return g_instance;
}

zj::core::CClock* GetAppClock()
{
    return g_appClock;
}

CGameApplication::CGameApplication(const zj::core::CKeyString& profile, bool liveProfile)
    : zj::core::CApplication(profile, liveProfile)
{
    m_waitingHandler = std::make_shared<CWaitingHandler>();
    ReadThousandSeparator();
    m_questsManager = new CQuestsManager();
    m_newsManager = new CNewsManager();
    // The free accessors find this object from here on. The quests and news managers above are
    // built without it, while the profile and the managers below can already use it in their
    // constructors.
    g_instance = this;
    // The game's free functions (events, debug output, receivers) reach it from here on.
    m_link.transmitter = this;
    m_link.receivers = &m_receivers;
    m_link.debugLog = &m_debugLogBridge;
    // The link is published after its three fields are filled, so no reader meets it half set.
    SetApplicationLink(&m_link);
    m_profile = new CProfile();
    m_sceneManager = new CSceneManager();
    m_socialManager = new CSocialManager();
    m_windowsManager = new CWindowsManager();
    if (zj::res::CStringsFactory* strings = zj::res::GetStringsFactory())
        strings->SetExternalSource(std::make_shared<CTranslateSource>());
}

void CGameApplication::ReadThousandSeparator()
{
    const zj::core::CSettingsGroup* settings = zj::core::GetAppSettings()->GetRoot().GetChild(kSettingsKey, false);
    if (!settings)
        return;
    // Converting first makes a separator outside ASCII a single unit: a no-break space is the two
    // bytes C2 A0 in UTF-8 but one char16_t here. Of a longer text only the first unit is used,
    // and an empty one leaves the member as it was.
    const std::u16string separator = zj::core::Utf8ToWide(settings->GetAttribute(kThousandSeparatorKey));
    if (!separator.empty())
        m_thousandSeparator = separator.front();
}

// The scene, windows and social managers and the profile are deleted while the instance and the
// link still stand, so their destructors can still use the accessors and send events. The news and
// quests managers go after both are withdrawn and must do without them.
CGameApplication::~CGameApplication()
{
    delete m_sceneManager;
    m_sceneManager = nullptr;
    delete m_windowsManager;
    m_windowsManager = nullptr;
    delete m_socialManager;
    m_socialManager = nullptr;
    delete m_profile;
    m_profile = nullptr;
    m_waitingHandler.reset();
    delete m_messagesManager;
    m_messagesManager = nullptr;
    g_instance = nullptr;
    g_appClock = nullptr;
    // The link points at members of this object, so it has to be withdrawn before they are
    // destroyed. A link that belongs to somebody else is left in place.
    if (GetApplicationLink() == &m_link)
        SetApplicationLink(nullptr);
    m_vectorFonts.clear();
    m_contentDownloadCallback = nullptr;
    m_basePackages.reset();
    delete m_newsManager;
    m_newsManager = nullptr;
    delete m_questsManager;
    m_questsManager = nullptr;
    // The list owns no receivers and only forgets them. With the link cleared, a CEventReceiver
    // destroyed later finds no list and skips its removal.
    m_receivers.Clear();
    if (zj::res::CStringsFactory* strings = zj::res::GetStringsFactory())
        strings->SetExternalSource(nullptr);
}

// Brings up the engine first, then the profile and screen mode, the worker threads, the type
// registrations and the clock, and last the first scene through GameInit. It fails only when the
// engine's own Init fails, and then none of the later steps run.
bool CGameApplication::Init()
{
    zj::mt::SetFrameLimit(kFramesPerSecond);
    if (!zj::core::CApplication::Init())
        return false;
    GetRenderer().SetKeepAspect(true);
    CConfigManager::GetInstance();
    m_profile->Load();
    // Needs the loaded profile, which supplies both the mode and the window size.
    ApplyScreenMode(m_profile->IsFullscreen());
    std::string version;
    GetClientVersion().ToString(version);
    DebugPrint("Client version: %s", version.c_str());
    DebugPrint("Setting path: %s", zj::core::ToUtf8(GetSettingsPath()).c_str());
    DebugPrint("Cache path: %s", zj::core::ToUtf8(GetCachePath()).c_str());
    if (api::ISocial* social = GetSocial())
        CStringsMapping::GetInstance().Load(social->GetNetworkName());
    CConfigManager::GetInstance();
    m_profile->Load();
    zj::mt::CThreadPool::GetInstance()->Start();
    DebugPrint("Use locale: \"%s\"", GetLocale().c_str());
    // GameInit runs a hook and opens the first scene, so the registrations have to come before it.
    RegisterGameWidgets();
    RegisterGameObjects();
    RegisterMapClasses();
    RegisterUpgradeWidgets();
    RegisterSceneWindows(GetGameHooks());
    profile::RegisterNewsHook(GetGameHooks());
    RegisterFakeStickersHook(GetGameHooks());
    ReleaseHeldPackages();
    // Created ahead of GameInit so that the first scene already gets a clock from GetAppClock.
    g_appClock = zj::core::GetTimeManager().CreateClock(zj::core::CKeyStringStorage<24>("app"), nullptr);
    // Deleting null does nothing, so the same line serves a first Init and a repeated one.
    delete m_messagesManager;
    m_messagesManager = new CMessagesManager();
    // The script file is read before the first scene.
    tutorial::CTutorialRegistry::GetInstance();
    GameInit();
    zj::gui::CCursorManager::Instance().SetUseSystemCursor(m_profile->GetUseSystemCursor());
    m_profile->SetSoundVolume(m_profile->GetSoundVolume());
    m_profile->SetMusicVolume(m_profile->GetMusicVolume());
    if (!GetProgressPlugin())
        m_noProgressPlugin = true;
    return true;
}

void CGameApplication::GameInit()
{
    if (m_gameInitDone)
        return;
    DebugPrint("%s", "CGameApplication::GameInit");
    LoadBasePackages();
    qe::GetLevelRegistry().ReloadLevels(false);
    CallHook(GetGameHooks().initWindowNameList);
    // Set before the scene switch, so a call that comes back here from the new scene returns at
    // once instead of loading everything again.
    m_gameInitDone = true;
    m_waitingHandler->OnCancel(nullptr);
    const std::string network = GetSocialNetworkName();
    // "facebook" opens scene 2 with an empty object, "pqm" opens scene 2 with
    // add_child_load_window set, and any other name, the empty one included, opens scene 1 with a
    // null Value.
    if (network != "facebook" && network != "pqm") {
        m_sceneManager->SwitchToScene(1, Value());
    } else {
        // Raised before the switch so that code run by SwitchToScene already sees it.
        g_splash_shown_flag = true;
        Value params(Value::ValueTypeObject);
        if (network == "pqm")
            params["add_child_load_window"] = true;
        m_sceneManager->SwitchToScene(2, params);
    }
    if (api::IProgressPlugin* progress = GetProgressPlugin())
        progress->OnGameInitialized();
}

// One frame of game logic. The profile comes before the managers, and receivers and plug-ins
// follow them, so a receiver's Update sees the managers' state of the same frame.
void CGameApplication::Update()
{
    m_profile->Update();
    m_sceneManager->Update();
    m_socialManager->Update();
    m_windowsManager->Update();
    // Sent from the first frame rather than from Init, so receivers registered during startup are
    // reached. The flag is raised before the send, so a nested Update cannot send the event twice.
    if (!m_gameStartSent) {
        m_gameStartSent = true;
        SendEvent(MakeEvent("game_start"));
    }
    m_receivers.UpdateAll();
    UpdatePlugins();
    if (m_questsManager)
        m_questsManager->Update();
    if (m_newsManager)
        m_newsManager->Update();
    api::IProgressPlugin* progress = GetProgressPlugin();
    // A requested reload stays pending until the plug-in exists and reports its update finished;
    // until then the test is repeated each frame.
    if (m_contentReloadPending && progress && progress->IsContentUpdateFinished())
        FinishContentReload();
}

// Every plug-in is fetched before any is updated, so an update cannot change which run.
void CGameApplication::UpdatePlugins()
{
    // The array also fixes the update order, from the server to the version manager; absent
    // plug-ins leave a null that the loop passes over.
    api::IPlugin* const plugins[] = {GetServer(), GetDownloadFile(), GetPurchase(), GetSocial(), GetTranslate(),
        GetProgressPlugin(), GetVersionManager()};
    for (api::IPlugin* plugin : plugins) {
        if (plugin)
            plugin->Update();
    }
}

void CGameApplication::Render(zj::graphics::CRenderer& renderer)
{
    zj::core::CApplication::Render(renderer);
    for (const std::weak_ptr<zj::fonts::CVectorFont>& held : m_vectorFonts) {
        // The list holds the fonts weakly and so does not keep them loaded. Locking keeps a font
        // alive for the draw call; an expired entry is skipped but stays in the list.
        if (std::shared_ptr<zj::fonts::CVectorFont> font = held.lock())
            renderer.DrawText(font.get(), u"Test", -100.0f, -100.0f, zj::graphics::CTextRender::kAlignLeft,
                zj::graphics::CTextRender::kAlignTop, zj::graphics::CColor(0xff00ffu));
    }
}

void CGameApplication::OnActivate(bool active)
{
    if (active) {
        // The promo plug-in hears of activation only, and before the receivers do; the event below
        // goes out for both changes.
        if (api::IPromoPlugin* promo = GetPromoPlugin())
            promo->OnActivated();
    }
    Value event = MakeEvent("application_activate");
    EventParam(event, "activated") = active;
    SendEvent(event);
}

void CGameApplication::OnClose()
{
    DebugPrint("BEGIN %s", "CGameApplication::OnClose");
    // Closing only flags the root widget; nothing is saved or destroyed here, and without a root
    // only the debug line is written.
    if (zj::gui::CWindowPtr root = GetRootWidget())
        FlagRemoved(*root);
}

void CGameApplication::SaveAppState()
{
    DebugPrint("BEGIN %s", "CGameApplication::SaveAppState");
    m_profile->Save();
}

// Only the first call does the work. The avatar cache is cleared and the profile saved while the
// config manager and the engine are still up; the managers themselves live on until the
// destructor.
void CGameApplication::Shutdown()
{
    if (IsShutDown())
        return;
    DebugPrint("BEGIN %s", "CGameApplication::Shutdown");
    m_socialManager->ClearAvatarCache();
    m_profile->Save();
    CConfigManager::Release();
    zj::core::CApplication::Shutdown();
}

void CGameApplication::Transmit(const Value& event)
{
    // Reached from the free SendEvent through the link's transmitter pointer; it returns after the
    // receivers have handled the event.
    m_receivers.Transmit(event);
}

void CGameApplication::OnScreenModeChanged(bool, bool, uint32_t width, uint32_t height)
{
    SetSourceResolution(width, height);
}

// A minimised window or a size with a zero side leaves the source size as it was.
void CGameApplication::SetSourceResolution(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return;
    // Both sides become float before the division, as whole numbers would turn 1920 / 1080 into 1.
    // The ratio 1.778 times 1536 gives 2730.67, which the cast cuts to 2730, while 1024 x 768
    // gives exactly 2048.
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    const auto sourceWidth = static_cast<int32_t>(ratio * static_cast<float>(kSourceHeight));
    DebugPrint("Source resolution is: %dx%d", sourceWidth, static_cast<int32_t>(kSourceHeight));
    GetRenderer().SetSourceSize(static_cast<uint32_t>(sourceWidth), kSourceHeight);
}

void CGameApplication::ApplyScreenMode(bool fullscreen)
{
    zj::graphics::CRenderer& renderer = GetRenderer();
    renderer.SetKeepAspect(true);
    uint32_t width = 0;
    uint32_t height = 0;
    // Full screen passes 0 x 0 on to ChangeScreenMode; only window mode reads the size kept in the
    // profile.
    if (!fullscreen) {
        m_profile->GetWindowSize(width, height);
        // Fills in a source size only when the renderer has none yet; one already set is replaced
        // in OnScreenModeChanged.
        if (renderer.GetSourceWidth() == 0 || renderer.GetSourceHeight() == 0)
            SetSourceResolution(width, height);
    }
    ChangeScreenMode(fullscreen, true, width, height);
}

void CGameApplication::ShowErrorMessage(const std::u16string& caption, const std::u16string& text)
{
    // The text goes in as an argument of "%s", so a percent sign in it, as in "50% done", is shown
    // and not read as a format. The converted strings are temporaries that last until the call
    // returns.
    zj::core::ShowMessageBox(2, zj::core::WideToUtf8(caption).c_str(), "%s", zj::core::WideToUtf8(text).c_str());
}

} // namespace game
