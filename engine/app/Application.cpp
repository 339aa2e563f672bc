// Construction, initialisation and shutdown of the application frame.
#include "engine/app/Application.h"

#include "engine/graphics/D3D9BandExecutor.h"

#include "engine/app/AppHooks.h"
#include "engine/app/SystemIntegration.h"
#include "engine/core/AppSettings.h"
#include "engine/core/BaseAudioManager.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/core/TimeManager.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/fs/GamePackManager.h"
#include "engine/graphics/D3D9BandExecutor.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/CursorManager.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/mt/FrameLimiter.h"
#include "engine/mt/ThreadPool.h"
#include "engine/res/HeldPackages.h"
#include "engine/res/Package.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceManager.h"
#include "engine/sound/openal/AudioManager.h"
#include "platform/crt/Rand.h"
#include "platform/window/WinUser.h"

#include <ctime>

namespace zj::core {

namespace {

// Null before the constructor sets it and again after the destructor clears it.
CApplication* g_application = nullptr;

void Trace(const char* step)
{
    if (GetAppHooks().trace)
        GetAppHooks().trace(step);
}

// Runs one half of each listed factory's hook pair, strictly in the order given. An empty hook is
// skipped, so a table may be filled only in part.
void CallFactoryHooks(std::initializer_list<EFactory> order, bool create)
{
    for (EFactory factory : order) {
        const CFactoryHook& hook = GetAppHooks().factories[static_cast<size_t>(factory)];
        const std::function<void()>& call = create ? hook.create : hook.destroy;
        if (call)
            call();
    }
}

// Widens each char to one UTF-16 unit, which is right only for ASCII; the caller passes digits and
// a dot.
std::u16string Utf16OfAscii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

CApplication* GetApplication()
{
    return g_application;
}

// Builds the services in dependency order. The settings must exist beforehand, since their pointer
// is used unchecked. No platform shell is set yet, so the host bridge answers with its defaults,
// such as a null window, until a derived class provides one.
CApplication::CApplication(const CKeyString& profile, bool live)
{
    Trace("renderer");
    m_renderer = std::make_unique<zj::graphics::CRenderer>();
    Trace("widget manager");
    m_widgetManager = std::make_unique<zj::gui::CWidgetManager>();
    m_renderer->SetHost(&m_hostBridge);
    m_heldPackages = std::make_shared<zj::res::CHeldPackages>();
    // Declaring the process aware of the screen's DPI has no counterpart here: sizes are
    // always in real pixels.
    Trace("settings");
    const CAppSettings* settings = GetAppSettings();
    Trace("log");
    // Opened before the services are created, so that what they log can reach the file. Without a
    // user data folder no file is opened.
    if (!settings->GetUserDataFolder().IsEmpty())
        GetLog().Open(settings->GetUserDataFolder().Join(u"log.zjlog"));
    Trace("random seed");
    platform::crt::srand(static_cast<unsigned int>(std::time(nullptr)));
    // Published before the services are built, so that their code can already find the
    // application. The derived part is not constructed at this point: a virtual call made through
    // this pointer reaches the base version.
    g_application = this;
    zj::gui::SetGuiHost(&m_hostBridge);
    CreateServices(profile, live);
    LoadMainPackage();
    // Comes after the services because expanding references in the title needs the strings
    // factory.
    BuildTitle();
    GetLog().Write("app", 1, "app created");
}

// The thread pool comes first and is the last to go in DestroyServices. The game packs are
// initialised before the resource manager takes its profile, and the factories follow once both
// are ready.
void CApplication::CreateServices(const CKeyString& profile, bool live)
{
    Trace("thread pool");
    zj::mt::CreateThreadPool();
    zj::graphics::UseThreadPoolForBands(GetAppSettings()->GetRenderBands());
    Trace("audio manager");
    zj::sound::CreateAudioManager();
    Trace("resource manager");
    zj::res::CreateResourceManager();
    Trace("game packs");
    zj::fs::GetGamePackManager().Init();
    Trace("resource profile");
    zj::res::GetResourceManager()->Init(profile, live);
    Trace("factories");
    // The same order as the enumerators of EFactory.
    CallFactoryHooks({EFactory::Strings, EFactory::Graphics, EFactory::AlphaMasks, EFactory::Sounds, EFactory::Videos,
                         EFactory::Fonts, EFactory::Particles, EFactory::Clips, EFactory::Gui, EFactory::Files,
                         EFactory::Shaders},
        true);
}

// The game pack's packages, then the main package, loaded at once.
void CApplication::LoadMainPackage()
{
    zj::fs::CGamePackManager& packs = zj::fs::GetGamePackManager();
    // The game pack is optional. When present, its packages are registered before the main package
    // is requested.
    if (packs.Contains(kGamePackName)) {
        Trace("game pack packages");
        packs.RegisterPackages(kGamePackName);
    }
    Trace("main package");
    zj::res::GetResourceManager()->LoadPackage(kMainPackageId, m_heldPackages.get());
    for (const std::weak_ptr<zj::res::CPackage>& held : m_heldPackages->GetPackages()) {
        // The list holds weak references. Locking one keeps its package alive while the pending
        // operation is completed; an entry whose package is already gone is logged and the loop
        // goes on.
        if (std::shared_ptr<zj::res::CPackage> package = held.lock())
            package->CompletePendingOperation();
        else
            GetLog().Write("res", 3,
                "Abnormal usage of resources subsystem. One of your objects has link to the package which had been deleted");
    }
}

// Takes the configured window title, with its references expanded if the hook is filled. If the
// result is empty, the title becomes the product name, a space and a version: the full version
// text when there is one, otherwise the number.
void CApplication::BuildTitle()
{
    const CAppSettings* settings = GetAppSettings();
    const std::function<std::u16string(const std::u16string&)>& expand = GetAppHooks().expandStringRefs;
    m_title = expand ? expand(settings->GetWindowTitle()) : settings->GetWindowTitle();
    if (!m_title.empty())
        return;
    m_title = settings->GetProduct() + u" ";
    if (!settings->GetFullVersion().empty()) {
        m_title += settings->GetFullVersion();
        return;
    }
    const int32_t version = settings->GetVersion();
    // The last two decimal digits are the minor part and are not padded: 120 gives "1.20", while
    // 105 gives 105 / 100 = 1 and 105 % 100 = 5, so "1.5".
    m_title += Utf16OfAscii(std::to_string(version / 100) + "." + std::to_string(version % 100));
}

CApplication::~CApplication()
{
    // The derived part is already destroyed here, so an override of Shutdown can't run from this
    // point; a derived class that needs its own must have it called earlier. If Shutdown has run
    // before, this returns at once.
    CApplication::Shutdown();
    GetLog().Write("app", 1, "app destroyed");
    GetLog().Flush();
    m_analogInputs.clear();
    m_heldPackages.reset();
    m_title.clear();
    // Cleared only if it is still this object's bridge, so that a host set by someone else in the
    // meantime stays in place. The application pointer below follows the same rule.
    if (zj::gui::GetGuiHost() == &m_hostBridge)
        zj::gui::SetGuiHost(nullptr);
    if (g_application == this)
        g_application = nullptr;
}

// The derived class must have set the platform shell before this runs; without one, or when the
// window can't be prepared, the answer is false. A failure undoes nothing: the steps already taken
// stay until Shutdown.
bool CApplication::Init()
{
    GetLog().Write("app", 1, "app init...");
    m_renderer->Init();
    zj::gui::RegisterWidgetTypes();
    if (m_SystemIntegration == nullptr || !m_SystemIntegration->PrepareWindow())
        return false;
    if (!m_SystemIntegration->Init()) {
        GetLog().Write("app", 3, "error in m_SystemIntegration->Init");
        return false;
    }
    GetLog().Write("app", 1, "app init complete...");
    return true;
}

void CApplication::RunSystemIntegration()
{
    if (m_SystemIntegration != nullptr)
        m_SystemIntegration->RunMessageLoop();
}

// Only asks the shell to quit; the services are torn down later by Shutdown. HandleMessage calls
// OnClose too, for the closing messages, so an override must bear being called more than once.
void CApplication::Close()
{
    OnClose();
    if (m_SystemIntegration != nullptr)
        m_SystemIntegration->RequestQuit();
}

void CApplication::Shutdown()
{
    if (m_shutDown)
        return;
    GetLog().Write("app", 0, "shutdown...");
    StopServices();
    Trace("held packages");
    // Set only after the window is destroyed, so messages arriving during StopServices still get
    // the normal handling. From here on HandleMessage passes them straight to the default
    // procedure and RenderFrame draws nothing.
    m_shutDown = true;
    // The application lets go of its held packages before the resource manager unloads everything.
    m_heldPackages.reset();
    DestroyServices();
    GetLog().Write("app", 1, "shutdown complete...");
}

// Stops what is visible or running while the resource manager and the factories still exist. The
// widgets go first, then the device resources, and only then the window.
void CApplication::StopServices()
{
    Trace("widget roots");
    m_widgetManager->Clear();
    Trace("device resources");
    m_renderer->ResetDeviceResources(false);
    Trace("window");
    if (m_SystemIntegration != nullptr)
        m_SystemIntegration->DestroyWindow();
    Trace("cursor clip");
    // The clip is system-wide state, so it is lifted here rather than left to confine the cursor
    // for other programs.
    platform::ClipCursor(nullptr);
    Trace("frame limiter");
    zj::mt::CFrameLimiter::Stop();
    Trace("audio manager");
    // The sounds factory is still alive at this point and goes later, in DestroyServices, so its
    // destruction has to manage without an audio manager.
    zj::sound::DestroyAudioManager();
}

void CApplication::DestroyServices()
{
    Trace("unload all");
    // Forced and at once, so that no package is left half unloaded before the game pack
    // that holds it is unmapped.
    zj::res::GetResourceManager()->UnloadAll(true, false);
    if (zj::fs::GetGamePackManager().Contains(kGamePackName)) {
        Trace("game pack");
        zj::fs::GetGamePackManager().UnregisterPackages(kGamePackName);
    }
    // The cursor pictures give their textures back while the graphics factory can still
    // free the surfaces under them.
    Trace("cursor manager");
    zj::gui::CCursorManager::Destroy();
    Trace("factories");
    // The reverse of the creation order with one exception: Files, created just before Shaders, is
    // destroyed last instead of second.
    CallFactoryHooks({EFactory::Shaders, EFactory::Gui, EFactory::Clips, EFactory::Particles, EFactory::Fonts,
                         EFactory::Videos, EFactory::Sounds, EFactory::AlphaMasks, EFactory::Graphics,
                         EFactory::Strings, EFactory::Files},
        false);
    Trace("game pack manager");
    zj::fs::DestroyGamePackManager();
    Trace("asset profiles");
    zj::res::DestroyProjectProfiles();
    Trace("resource manager");
    zj::res::DestroyResourceManager();
    Trace("settings");
    // No step after this one may read the settings; the band count below is therefore a constant.
    DestroyAppSettings();
    Trace("access list");
    zj::fs::DestroyDefaultFileAccessList();
    Trace("file manager");
    zj::fs::DestroyFileManager();
    Trace("registry marker");
    zj::gui::ReleaseWidgetRegistryMarker();
    Trace("thread pool");
    // Back to one band before the pool is destroyed, mirroring CreateServices, which sets the
    // bands only once the pool exists.
    zj::graphics::UseThreadPoolForBands(1);
    zj::mt::DestroyThreadPool();
}

// Reports the stored size, which starts at 1024 x 768; the window itself is not measured.
void CApplication::GetWindowSize(uint32_t& width, uint32_t& height) const
{
    width = m_windowWidth;
    height = m_windowHeight;
}

CTimeManager& CApplication::GetTimeManager() const
{
    // The qualified name reaches the free function. Unqualified, the name would find this method
    // and recurse without end.
    return ::zj::core::GetTimeManager();
}

zj::gui::CWindowPtr CApplication::GetRootWidget() const
{
    return m_widgetManager->GetRootWindow();
}

void CApplication::SetRootWindow(zj::gui::CWindowPtr window)
{
    m_widgetManager->SetRootWindow(std::move(window));
}

// Follows the modal windows down from the root: a root with modal B, which itself has modal C,
// gives C. Without a root the answer is null. The chain must end, or the loop would not.
zj::gui::CWindowPtr CApplication::GetTopmostWindow() const
{
    zj::gui::CWindowPtr window = m_widgetManager->GetRootWindow();
    while (window && window->GetModalWindow())
        window = window->GetModalWindow();
    return window;
}

// Answers 0 without a shell and otherwise 1, which says only that the request was passed on.
int32_t CApplication::SetPlatformGesture(int32_t type, const std::shared_ptr<zj::gui::gestures::CBaseGestureRecognizer>& recognizer)
{
    if (m_SystemIntegration == nullptr)
        return 0;
    m_SystemIntegration->SetPlatformGesture(type, recognizer);
    return 1;
}

// Only stores the rectangle. It takes effect at the next ApplyCursorClip, which runs when a window
// that isn't fullscreen moves and when the application starts running again.
void CApplication::SetCursorClip(int32_t x, int32_t y, int32_t width, int32_t height, bool enabled)
{
    m_cursorClip[0] = x;
    m_cursorClip[1] = y;
    m_cursorClip[2] = width;
    m_cursorClip[3] = height;
    m_cursorClipEnabled = enabled;
}

void CApplication::Render(zj::graphics::CRenderer& renderer)
{
    m_widgetManager->Render(renderer);
}

platform::HWND CApplication::CHostBridge::GetShellWindow()
{
    CSystemIntegration* shell = m_application.GetSystemIntegration();
    return shell != nullptr ? shell->GetMainWindow() : nullptr;
}

platform::RECT CApplication::CHostBridge::GetShellClientRect()
{
    CSystemIntegration* shell = m_application.GetSystemIntegration();
    CIntRect client;
    if (shell != nullptr)
        shell->GetClientRect(client);
    // Turns position and size into edges: x 10, y 20, width 300 and height 200 become 10, 20, 310,
    // 220.
    return platform::RECT{client.x, client.y, client.x + client.width, client.y + client.height};
}

void CApplication::CHostBridge::GetWindowSize(uint32_t& width, uint32_t& height)
{
    m_application.GetWindowSize(width, height);
}

void CApplication::CHostBridge::ChangeScreenMode(bool fullscreen, bool colourFlag, uint32_t width, uint32_t height)
{
    // A virtual call, so a game's override also sees the mode changes asked for by the renderer
    // and the widgets.
    m_application.ChangeScreenMode(fullscreen, colourFlag, width, height);
}

void CApplication::CHostBridge::SetScreenTransform(const zj::graphics::CRectF& visible, const zj::misc::CVector2& scale)
{
    if (m_application.m_widgetManager)
        m_application.m_widgetManager->SetScreenTransform(visible, scale);
}

uint32_t CApplication::CHostBridge::GetLastMessageTime()
{
    CSystemIntegration* shell = m_application.GetSystemIntegration();
    return shell != nullptr ? shell->GetLastMessageTime() : 0;
}

void CApplication::CHostBridge::SetCursorShape(uint16_t cursorId, const zj::gui::CCursorName& name, bool showNow)
{
    if (CSystemIntegration* shell = m_application.GetSystemIntegration())
        shell->SetCursorShape(cursorId, name, showNow);
}

void CApplication::CHostBridge::ShowSystemCursor(bool show)
{
    if (CSystemIntegration* shell = m_application.GetSystemIntegration())
        shell->ShowSystemCursor(show);
}

// Without a shell the point keeps the caller's value, so callers should initialise it.
// ScreenToClient behaves the same way.
void CApplication::CHostBridge::GetCursorPos(platform::POINT& point)
{
    if (CSystemIntegration* shell = m_application.GetSystemIntegration())
        shell->GetCursorPos(point);
}

void CApplication::CHostBridge::ScreenToClient(platform::POINT& point)
{
    if (CSystemIntegration* shell = m_application.GetSystemIntegration())
        shell->ScreenToClient(point);
}

} // namespace zj::core
