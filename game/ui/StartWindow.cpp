/*
 * Drives the login road as a small state machine held in m_step. Button presses, application
 * events and the guest dialog set the step, and Update runs one step per frame: social login, then
 * server login, then the package download, then the scene change. Completion callbacks from the
 * download and the progress bar only raise m_canStart, which a later frame of the last step picks
 * up. Popups wait in m_popups and are shown from Update; a connection error parks the current step
 * in m_savedStep until its modal window closes. Whatever can outlive the window reaches it through
 * the weak token taken from m_self.
 */
#include "game/ui/StartWindow.h"

#include "engine/gui/Widget.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ApplicationBusy.h"
#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/SceneManager.h"
#include "game/app/ScenePackages.h"
#include "game/app/WindowsManager.h"
#include "game/app/api/CounterPlugin.h"
#include "game/app/api/Event.h"
#include "game/app/api/ProgressPlugin.h"
#include "game/app/api/PromoPlugin.h"
#include "game/app/api/Purchase.h"
#include "game/app/api/VersionManagerBase.h"
#include "game/level/LevelModel.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientSocial.h"
#include "game/profile/LevelInfo.h"
#include "game/profile/Profile.h"
#include "game/social/SocialManager.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/ConfiguredTime.h"
#include "game/ui/ConnectionPopups.h"
#include "game/ui/InfoPopups.h"
#include "game/ui/LevelStartSnapshot.h"
#include "game/ui/Progress.h"
#include "game/ui/UserAgreementWindow.h"
#include "game/ui/WidgetPath.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace game {

namespace {

using WindowPtr = zj::misc::CRefPtr<ui::CWindow>;

// The end of the first, preparing progress on the bar.
constexpr float kPrepareEnd = 0.1f;

// The last step the step log printed, for the whole program: a second start window goes
// on from where the first one left the log.
int g_lastLoggedStep = CStartWindow::kStepUnknown;

// Forwards the application events to the window. The window cannot be the receiver
// itself: the receiver's per-frame Update and the window's would be one function, run
// twice a frame.
class CReceiver final : public api::IEvent {
public:
    explicit CReceiver(CStartWindow& window) : m_window(window) {}
    void Update() override {}
    void ReceiveEvent(const Value& event) override { m_window.ReceiveEvent(event); }

private:
    // A plain reference is enough: the window owns the receiver and unregisters it in its
    // destructor, so the receiver does not outlive it.
    CStartWindow& m_window;
};

// The package-download plug-in gets ready, unless a newer client is on its way. It may
// run from the Wi-Fi notice's close, so it asks the application and not the window.
void PreparePackageDownload()
{
    CGameApplication* application = CGameApplication::GetInstance();
    if (!application)
        return;
    CVersionManagerBase* versions = application->GetVersionManager();
    api::IProgressPlugin* plugin = application->GetProgressPlugin();
    // Without a version manager no newer client can be known, so the preparation goes ahead.
    if ((!versions || !versions->IsNewVersionKnown()) && plugin)
        plugin->Prepare();
}

// The client update; the update window runs it, perhaps after the start window is gone.
void StartClientUpdate()
{
    CGameApplication* application = CGameApplication::GetInstance();
    if (CVersionManagerBase* versions = application ? application->GetVersionManager() : nullptr)
        versions->StartUpdate();
}

bool IsNewVersionKnown()
{
    CGameApplication* application = CGameApplication::GetInstance();
    CVersionManagerBase* versions = application ? application->GetVersionManager() : nullptr;
    return versions && versions->IsNewVersionKnown();
}

// A plain common dialog: content layout and description share the name.
ui::CCommonDialog* MakeDialog(const std::string& name)
{
    // The raw pointer has no owner yet; the caller hands it to a popup queue or to the windows
    // manager.
    auto* dialog = new ui::CCommonDialog(zj::res::MakeKey(name.c_str()));
    dialog->Setup(name);
    return dialog;
}

} // namespace

// Builds the screen and queues the first popups in the order agreement, detached account, Wi-Fi
// notice, load window. InitLoginStep comes last because it reads the auto-login flag that the
// lines before it may set.
CStartWindow::CStartWindow(const Value& params)
    : ui::CWindow(zj::res::MakeKey("start_window")), m_popups(this), m_params(params)
{
    CGameApplication* application = CGameApplication::GetInstance();
    m_receiver = std::make_unique<CReceiver>(*this);
    if (application)
        application->AddEventReceiver(m_receiver.get());
    m_loginButton.Bind(this);
    // The first progress has no completion callback: it only fills the bar up to kPrepareEnd, a
    // tenth, and cannot start the game.
    m_loginButton.ResetProgress(
        std::make_shared<CFakeProgress>(nullptr, GetStartDownloadSetting("prepare_load_time"), kPrepareEnd));
    UpdateStoreIcon();
    ShowAndEnableChildByPath(this,
        IsPackageKnown(zj::res::MakeKey("start_screen_animation")) ? "anim_start_screen" : "simple_start_screen", true);
    CProfile* profile = GetProfile();
    if (ShouldShowUserAgreement() && profile && !profile->GetUserAgreement())
        m_popups.Push(WindowPtr(new CUserAgreementWindow()));
    if (m_params.GetType() == Value::ValueTypeString && m_params.AsString() == "account_detached")
        m_popups.Push(WindowPtr(MakeDialog("account_detached")));
    if (ShouldShowWifiWarning()) {
        // With the notice on screen the preparation waits until the player closes it; without the
        // notice it starts at once. The callback captures nothing, so it does not depend on this
        // window.
        auto* notice = new CWifiConnectionPopup();
        notice->AddCloseCallback([](const ui::CWindow*) { PreparePackageDownload(); });
        m_popups.Push(WindowPtr(notice));
    } else {
        PreparePackageDownload();
    }
    // The lambda holds a raw this, so the destructor has to clear it, and the returned token names
    // which callback to clear.
    if (CVersionManagerBase* versions = application ? application->GetVersionManager() : nullptr)
        m_versionToken = versions->SetNewVersionCallback([this] { OnNewVersion(); });
    // In this class the try-login flag is set when the player presses the start button and cleared
    // by the login result, by a resume after suspension and by the destructor. If it is still set
    // here, an attempt was left without any of these, and the login is taken up again without a
    // press.
    if (profile && profile->GetTryLogin())
        profile->SetAutoLogin(true);
    // Looked up through a const reference, so reading a key cannot change the stored parameters.
    const Value& constParams = m_params;
    if (constParams["add_child_load_window"].AsBool()) {
        m_loadWindowChild = true;
        m_popups.Push(WindowPtr(new ui::CWindow(zj::res::MakeKey("load_window"))));
    }
    InitLoginStep();
}

CStartWindow::~CStartWindow()
{
    // As the first declared member, m_self would otherwise be destroyed last, and a callback
    // arriving during the teardown could still lock the token and reach a half-destroyed window.
    m_self.reset();
    CGameApplication* application = CGameApplication::GetInstance();
    if (application) {
        // Has to happen before m_receiver is freed with the members, or the application would keep
        // a dangling pointer.
        application->RemoveEventReceiver(m_receiver.get());
        if (CVersionManagerBase* versions = application->GetVersionManager())
            versions->ResetNewVersionCallback(m_versionToken);
    }
    if (CProfile* profile = GetProfile())
        profile->SetTryLogin(false);
}

int CStartWindow::GetStartDownloadSetting(const std::string& key)
{
    const Value& settings = GetProjectConfig("misc.config");
    return ui::ConfiguredSeconds(settings["config"]["start_sceen_download_settings"][key], key.c_str());
}

const char* CStartWindow::GetStepName(int step)
{
    // Indexed by the Step value, so the order must match the enum: 4 gives "serverLogin". A new
    // step needs an entry here and a wider upper bound in the check below, otherwise it is
    // reported as "unknown".
    static const char* const names[] = {
        "unknown", "socialLoginButton", "socialLoginAuto", "socialPending", "serverLogin", "startGame"};
    return step >= kStepUnknown && step <= kStepStartGame ? names[step] : "unknown";
}

void CStartWindow::ResetStepLog()
{
    g_lastLoggedStep = kStepUnknown;
}

// Chooses the first step. With auto login the road starts by itself; otherwise the step stays
// kStepUnknown and the panel offers the buttons.
void CStartWindow::InitLoginStep()
{
    // A newer client stops the road here, with the panel hidden under the update window.
    if (IsNewVersionKnown())
        return;
    const CProfile* profile = GetProfile();
    if (profile && profile->GetAutoLogin()) {
        m_step = kStepSocialLoginAuto;
        m_loginButton.SetState(CLoginButton::kPreparing);
    } else {
        m_loginButton.SetState(CLoginButton::kButtons);
    }
    // The string parameter "login" starts the automatic login even for a profile without the
    // auto-login flag. The buttons set above then last only until the first run of that step
    // switches the panel to the bar.
    if (m_params.GetType() == Value::ValueTypeString && m_params.AsString() == "login" && m_step == kStepUnknown)
        m_step = kStepSocialLoginAuto;
}

void CStartWindow::UpdateStoreIcon()
{
    zj::gui::CBaseWidget* icon = FindChild(zj::res::MakeKey("icon_for_store"), true).get();
    if (!icon)
        return;
    CGameApplication* application = CGameApplication::GetInstance();
    const api::IPurchase* purchase = application ? application->GetPurchase() : nullptr;
    const std::string platform = purchase ? purchase->GetPlatform() : std::string();
    // The icon is hidden only when a purchase service exists and names another platform. "nstore"
    // and "tstore" show it, and so does having no purchase service at all.
    if (purchase && platform != "nstore" && platform != "tstore")
        HideWidget(icon);
    else
        ShowWidget(icon);
}

// The order matters: first a parked step is restored, then a connection error may park it again,
// and only then do the panel, the popups and the step run.
void CStartWindow::Update()
{
    ui::CWindow::Update();
    // Runs once the modal window of the connection error has closed, and puts back the step that
    // was parked below.
    if (m_paused && !GetModalWindow()) {
        m_step = m_savedStep;
        m_savedStep = kStepUnknown;
        m_paused = false;
        // A failed server login parked step 5, which would wait for a user that no
        // request brings: the login goes out again.
        const CProfile* profile = GetProfile();
        if (m_step == kStepStartGame && profile && !profile->HasUserId() && !profile->IsWaitingForServer())
            m_step = kStepServerLogin;
        // The pause hid the panel, and with no step running nothing else would bring the buttons
        // back. The automatic, server login and start game steps set the bar themselves.
        if (m_step == kStepUnknown)
            m_loginButton.SetState(CLoginButton::kButtons);
    }
    if (ShowConnectionErrorIfNeeded(this)) {
        // Parks the step and leaves kStepUnknown in its place, so nothing advances behind the
        // error. A failure during step 4, for example, is saved as 4 and resumed as 4.
        m_savedStep = m_step;
        m_paused = true;
        m_step = kStepUnknown;
        m_loginButton.SetState(CLoginButton::kHidden);
        return;
    }
    // A modal window holds the panel's progress still. The load window queued by the constructor
    // is the exception, since the bar has to go on while it is up.
    if (!GetModalWindow() || m_loadWindowChild)
        m_loginButton.Update();
    // While the application is busy no popup opens and no step runs; m_step keeps its value and is
    // tried again next frame.
    if (IsApplicationBusy())
        return;
    m_popups.ShowNext();
    // After a scene has been requested the window may still get frames before it is replaced;
    // m_left keeps it from asking for a second scene.
    if (!m_left)
        RunStep();
    LogStep();
}

void CStartWindow::RunStep()
{
    CProfile* profile = GetProfile();
    CSocialManager* social = GetSocialManager();
    CGameApplication* application = CGameApplication::GetInstance();
    // All three are needed by the steps below. If one is absent the step stays as it is and waits
    // for a later frame.
    if (!profile || !social || !application)
        return;
    switch (m_step) {
    case kStepSocialLoginButton:
        // Set before the login is started, because the result event clears it: set afterwards, it
        // could stay on after a result that came at once.
        profile->SetTryLogin(true);
        social->Login(true);
        m_step = kStepSocialPending;
        m_loginButton.SetState(CLoginButton::kPreparing);
        break;
    case kStepSocialLoginAuto:
        m_loginButton.SetState(CLoginButton::kProgress);
        // Login(false) is called again each frame until it returns true; a session that is already
        // logged in skips the call.
        if (social->GetLoginState() == CSocialManager::StateLoggedIn || social->Login(false))
            m_step = kStepSocialPending;
        break;
    // Polls the login state instead of relying on the result event. States without a case here
    // mean waiting another frame.
    case kStepSocialPending:
        switch (social->GetLoginState()) {
        case CSocialManager::StateNeverLoggedIn:
            // The login could not start: the buttons come back, or the player is stuck.
            m_step = kStepUnknown;
            m_loginButton.SetState(CLoginButton::kButtons);
            break;
        case CSocialManager::StateLoggedOut:
            m_step = kStepUnknown;
            // A logged-out state also ends the automatic login, so the next start window shows the
            // buttons instead of trying by itself. The never-logged-in case above leaves the flag
            // alone.
            profile->SetAutoLogin(false);
            m_loginButton.SetState(CLoginButton::kButtons);
            break;
        case CSocialManager::StateLoggedIn:
            if (api::IPromoPlugin* promo = application->GetPromoPlugin())
                promo->OnSocialLogin();
            m_step = kStepServerLogin;
            break;
        default:
            break;
        }
        break;
    case kStepServerLogin: {
        api::ICounterPlugin* counter = application->GetCounterPlugin();
        if (counter && !counter->IsLoggedIn())
            counter->Login();
        m_loginButton.SetState(CLoginButton::kProgress);
        // The social identity comes first and the login stored in the profile is the fallback. For
        // a guest the dialog handler has emptied the stored one, so the fallback is an empty
        // string.
        std::string login = social->GetSocialId();
        if (login.empty())
            login = profile->GetUserLogin();
        profile->SetUserLogin(login);
        profile->SocialLogin(login, application->GetUserName(), application->GetPushToken());
        // Moves on without waiting for the answer; the next step does the waiting by checking for
        // a user id.
        m_step = kStepStartGame;
        break;
    }
    case kStepStartGame:
        m_loginButton.SetState(CLoginButton::kProgress);
        // Holds here frame by frame until the server login has brought a user id and the protocol
        // is loaded.
        if (!profile->HasUserId() || !profile->IsProtocolLoaded())
            break;
        if (!m_guest) {
            if (profile::CClientSocial* awards = profile->GetSocialClient())
                awards->ClaimInviteReward(profile::CClientSocial::kAwardLogin);
        }
        // The first ready frame finds m_canStart false and starts the download; once the
        // completion callback has set it, a later frame opens the scene. If opening fails, m_left
        // stays false and the next frame tries again.
        if (m_canStart)
            m_left = OpenMapOrTutorial();
        else
            StartDownload();
        break;
    default:
        break;
    }
}

void CStartWindow::LogStep()
{
    // Prints only on a change, otherwise a waiting step would write a line every frame.
    if (m_step == g_lastLoggedStep)
        return;
    DebugPrint("-=========================- StartWindow Start step: %s", GetStepName(m_step));
    g_lastLoggedStep = m_step;
}

std::function<void()> CStartWindow::CanStartCallback()
{
    // The shared cell holds just a pointer to the window, so locking it tells whether the window
    // still exists without extending its life.
    std::weak_ptr<CStartWindow*> token = m_self;
    return [token] {
        if (const std::shared_ptr<CStartWindow*> window = token.lock())
            (*window)->OnCanStartGame();
    };
}

void CStartWindow::StartDownload()
{
    CGameApplication* application = CGameApplication::GetInstance();
    api::IProgressPlugin* plugin = application ? application->GetProgressPlugin() : nullptr;
    // These conditions only postpone the start: the call comes again next frame, so the download
    // begins once the plug-in is free and the popups are gone.
    if (IsNewVersionKnown() || (plugin && plugin->IsBusy()))
        return;
    if ((GetModalWindow() && !m_loadWindowChild) || !m_popups.IsEmpty() || !m_downloadAllowed)
        return;
    // Nothing sets this back to true, so one window starts its download once, however many frames
    // step 5 lasts.
    m_downloadAllowed = false;
    m_loginButton.SetState(CLoginButton::kProgress);
    m_canStart = false;
    if (!plugin) {
        DebugPrint("%s", "StartWindow ERROR! Downloader does not exist!");
        // Without a downloader the bar is simulated up to 1.0, and its completion callback lets
        // the game start in place of the plug-in's.
        m_loginButton.SetProgress(
            std::make_shared<CFakeProgress>(CanStartCallback(), GetStartDownloadSetting("fake_load_time"), 1.0f));
        return;
    }
    DebugPrint("%s", "StartWindow try download or update packages");
    RequestPackages();
}

void CStartWindow::RequestPackages()
{
    api::IProgressPlugin* plugin = GetProgressPlugin();
    if (!plugin)
        return;
    const CPackageIdSet packages = GetMapScenePackages();
    for (const zj::res::CAssetKey& id : packages)
        DebugPrint("StartWindow try download packages [%s]", id.GetText());
    std::shared_ptr<CProgress> progress;
    // The return value decides who reports completion. When the plug-in accepts the request it
    // calls the callback and the bar shows real progress; otherwise a simulated progress gets a
    // callback of its own.
    if (plugin->DownloadPackages(packages, CanStartCallback())) {
        progress = std::make_shared<CRealProgress>(1.0f);
    } else {
        DebugPrint("%s", "StartWindow FakeProgress for normal start game");
        // Cleared again so that whatever the refused request did to the flag is dropped and the
        // simulated bar decides when to start.
        m_canStart = false;
        progress = std::make_shared<CFakeProgress>(CanStartCallback(), GetStartDownloadSetting("fake_load_time"), 1.0f);
    }
    m_loginButton.SetProgress(progress);
}

void CStartWindow::OnCanStartGame()
{
    DebugPrint("CStartWindow::OnCanStartGame %d", 1);
    // Only raises the flag: the scene is opened by step 5 from Update, not from inside the
    // downloader's or the progress's own call.
    m_canStart = true;
}

void CStartWindow::OnNewVersion()
{
    m_step = kStepUnknown;
    m_loginButton.SetState(CLoginButton::kHidden);
    // Only queued here; Update shows it when the queue reaches it. The button runs a free function
    // because this window may be gone by then.
    m_popups.Push(WindowPtr(new CUpdateVersionWindow(StartClientUpdate)));
}

void CStartWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    // Presses are dropped while popups are still waiting, so the login cannot start ahead of the
    // user agreement, for example.
    if (IsApplicationBusy() || !m_popups.IsEmpty())
        return;
    const std::string_view pressed = ui::PressedName(name, sender);
    if (pressed == "map")
        m_step = kStepSocialLoginButton;
    else if (pressed == "guest" && m_step == kStepUnknown)
        AskGuest();
}

void CStartWindow::AskGuest()
{
    CWindowsManager* windows = GetWindowsManager();
    // Checked before the dialog is created, since without the manager nothing would take ownership
    // of it.
    if (!windows)
        return;
    ui::CCommonDialog* dialog = MakeDialog("warning_window");
    // The dialog waits in the windows manager's queue and may answer after this window
    // is gone; then it only closes.
    std::weak_ptr<CStartWindow*> token = m_self;
    dialog->SetEventHandler([token](ui::CCommonDialog* self, const char* name, zj::gui::CWidget* sender) {
        if (ui::PressedName(name, sender) != "ok")
            return false;
        self->OnBack();
        // Only "ok" gets this far. It skips the social steps and goes straight to the server
        // login, and m_guest later keeps step 5 from claiming the invite reward.
        if (const std::shared_ptr<CStartWindow*> window = token.lock()) {
            (*window)->m_step = kStepServerLogin;
            (*window)->m_guest = true;
            // The server login then runs without a social identity.
            if (CProfile* profile = GetProfile())
                profile->SetUserLogin(std::string());
        }
        return false;
    });
    windows->EnqueueWindow(dialog);
}

// Translates application events into steps; Update acts on them afterwards, so no login call is
// made from inside the event.
void CStartWindow::ReceiveEvent(const Value& event)
{
    const std::string& id = event["id"].AsString();
    CProfile* profile = GetProfile();
    if (id == "social_login_result") {
        if (profile)
            profile->SetTryLogin(false);
        if (event["success"].AsBool()) {
            if (profile)
                profile->SetAutoLogin(true);
            // Goes back to step 2 instead of straight to the server login, so the promo plug-in is
            // still notified on the way: 2 sees the logged-in state, 3 notifies and 4 logs in to
            // the server, one step per frame.
            m_step = kStepSocialLoginAuto;
        } else {
            m_step = kStepUnknown;
            m_loginButton.SetState(CLoginButton::kButtons);
        }
    } else if (id == "social_error_login_needed") {
        m_step = kStepUnknown;
    } else if (id == "application_resume") {
        if (event["was_suspended"].AsBool() && profile)
            profile->SetTryLogin(false);
        // Back from the social login without a result, the player gets the buttons again. The step
        // stays pending, so a login that completes late is still noticed.
        if (m_step == kStepSocialPending)
            m_loginButton.SetState(CLoginButton::kButtons);
    }
}

bool CStartWindow::OpenMapOrTutorial()
{
    CSceneManager* scenes = GetSceneManager();
    if (!scenes)
        return false;
    const profile::CClientLevels* levels = GetLevelsClient();
    const profile::LevelInfo* first = levels ? levels->FindLevel(1) : nullptr;
    // One star on level 1 is enough for the map. Missing level data, or no entry for level 1,
    // counts as not passed and leads to the first level.
    if (first && first->stars > 0) {
        DebugPrint("StartWindow  %s", "OpenMap");
        scenes->SwitchToScene(CSceneManager::kSceneMap, Value());
        return true;
    }
    GetLevelStartSnapshot().SetTutorialStartedFromStart(true);
    DebugPrint("StartWindow  %s", "OpenTutorialLevel");
    const auto model = std::make_shared<CMissionLevelModel>(1);
    profile::CClientInfo* info = GetInfoClient();
    // The life is spent before the model starts, and a failure returns before any scene is
    // requested, so the caller can simply try again.
    if (!info || !info->SpendLife(*model, false))
        return false;
    model->Start();
    model->SetShowBriefing(false);
    model->SetFirstLevel(true);
    // The model is handed over before the switch, so that the level scene has its data when it is
    // entered.
    scenes->AddSceneData(CSceneManager::kSceneLevel, model);
    scenes->SwitchToScene(CSceneManager::kSceneLevel, Value());
    return true;
}

} // namespace game
