#pragma once

// The engine's application object: the one instance that builds every engine service in
// a fixed order, owns the renderer and the widget manager, runs a frame (update, then
// render) whenever the platform shell asks, reacts to the window messages that concern
// the whole application, changes the screen mode, and tears everything down again in a
// fixed order. Games derive from it and create the platform shell that drives the loop.
#include "engine/app/AnalogStick.h"
#include "engine/app/FpsMeter.h"
#include "engine/core/KeyString.h"
#include "engine/graphics/RendererHost.h"
#include "engine/gui/BaseWindow.h"
#include "engine/gui/GuiHost.h"
#include "platform/window/WinUserTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace zj::graphics {
class CRenderer;
}
namespace zj::gui {
class CWidgetManager;
}
namespace zj::gui::gestures {
class CBaseGestureRecognizer;
}
namespace zj::res {
class CHeldPackages;
}

namespace zj::core {

class CSystemIntegration;
class CTimeManager;

class CApplication {
public:
    // profile names the asset profile; live is handed to the resource manager's Init.
    CApplication(const CKeyString& profile, bool live);
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;
    virtual ~CApplication();

    virtual bool Init();
    // Runs once; the destructor runs it too.
    virtual void Shutdown();
    virtual void OnClose() {}
    virtual void SaveAppState() {}
    // Answers whether the renderer's mode or size changed.
    virtual bool ChangeScreenMode(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height);
    // The message the shell is handling (its current message record).
    virtual void HandleMessage();
    virtual void OnScreenModeChanged(bool /*fullscreen*/, bool /*colorFlag*/, uint32_t /*width*/, uint32_t /*height*/) {}
    virtual void OnScreenModeChanging(bool /*fullscreen*/, bool /*colorFlag*/, uint32_t /*width*/, uint32_t /*height*/) {}
    virtual void OnActivate(bool /*running*/) {}
    // Draws the root window unless it is disabled or removed.
    virtual void Render(zj::graphics::CRenderer& renderer);
    virtual void Update() {}

    // Runs the shell's loop until quit.
    void RunSystemIntegration();
    void UpdateFrame();
    void RenderFrame();
    // OnClose, then the shell is told to quit.
    void Close();
    bool IsActive() const { return !m_minimised && m_active; }
    bool IsRunning() const { return m_running; }
    bool IsMinimised() const { return m_minimised; }
    bool IsShutDown() const { return m_shutDown; }
    void UpdateRunningState();
    void ApplyCursorClip();
    // The client size of a window for a client of width x height: scaled by the screen's
    // DPI and shrunk into the work area at the design aspect.
    void FitWindowSize(int32_t& width, int32_t& height);
    void DrawLetterboxMargins();

    void GetWindowSize(uint32_t& width, uint32_t& height) const;
    CTimeManager& GetTimeManager() const;
    zj::gui::CWindowPtr GetRootWidget() const;
    void SetRootWindow(zj::gui::CWindowPtr window);
    // The deepest modal window below the root.
    zj::gui::CWindowPtr GetTopmostWindow() const;
    int32_t SetPlatformGesture(int32_t type, const std::shared_ptr<zj::gui::gestures::CBaseGestureRecognizer>& recognizer);

    // The rectangle (design units) the cursor is confined to while the application runs.
    void SetCursorClip(int32_t x, int32_t y, int32_t width, int32_t height, bool enabled);
    std::vector<std::shared_ptr<CAnalogStick>>& GetAnalogInputs() { return m_analogInputs; }
    const CFpsMeter& GetFpsMeter() const { return m_fpsMeter; }
    const std::u16string& GetTitle() const { return m_title; }
    zj::graphics::CRenderer& GetRenderer() const { return *m_renderer; }
    zj::gui::CWidgetManager& GetWidgetManager() const { return *m_widgetManager; }
    void SetSystemIntegration(CSystemIntegration* shell) { m_SystemIntegration = shell; }
    CSystemIntegration* GetSystemIntegration() const { return m_SystemIntegration; }

protected:
    CSystemIntegration* m_SystemIntegration = nullptr;

private:
    // The renderer's and the widget code's calls upward.
    class CHostBridge final : public zj::graphics::IRendererHost, public zj::gui::IGuiHost {
    public:
        explicit CHostBridge(CApplication& application) : m_application(application) {}
        platform::HWND GetShellWindow() override;
        platform::RECT GetShellClientRect() override;
        void GetWindowSize(uint32_t& width, uint32_t& height) override;
        void ChangeScreenMode(bool fullscreen, bool colourFlag, uint32_t width, uint32_t height) override;
        void SetScreenTransform(const zj::graphics::CRectF& visible, const zj::misc::CVector2& scale) override;
        platform::HWND GetMainWindow() override { return GetShellWindow(); }
        uint32_t GetLastMessageTime() override;
        bool IsApplicationActive() override { return m_application.IsActive(); }
        void SetCursorShape(uint16_t cursorId, const zj::gui::CCursorName& name, bool showNow) override;
        void ShowSystemCursor(bool show) override;
        void GetCursorPos(platform::POINT& point) override;
        void ScreenToClient(platform::POINT& point) override;
        zj::gui::CWindowPtr GetTopmostWindow() override { return m_application.GetTopmostWindow(); }
        void SetPlatformGesture(int32_t type) override { m_application.SetPlatformGesture(type, nullptr); }

    private:
        CApplication& m_application;
    };

    void CreateServices(const CKeyString& profile, bool live);
    void LoadMainPackage();
    void BuildTitle();
    void HandleSize(platform::WPARAM wParam);
    // Sounds and Flash movies, unless the application already did (or undid) it.
    void PauseAudio();
    void ResumeAudio();
    void DefaultProcessing();
    // The size of the display mode to take for a fullscreen request.
    void ChooseFullscreenMode(bool& colorFlag, uint32_t& width, uint32_t& height) const;
    bool ApplyScreenMode(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height);
    void StopServices();
    void DestroyServices();

    std::unique_ptr<zj::graphics::CRenderer> m_renderer;
    std::unique_ptr<zj::gui::CWidgetManager> m_widgetManager;
    bool m_minimised = false;
    bool m_active = true;
    bool m_sessionLocked = false;
    bool m_running = true;
    bool m_audioPausedByApp = false;
    int32_t m_cursorClip[4] = {0, 0, 0, 0}; // x, y, width, height
    bool m_cursorClipEnabled = false;
    bool m_shutDown = false;
    CFpsMeter m_fpsMeter;
    uint32_t m_windowWidth = 1024;
    uint32_t m_windowHeight = 768;
    std::u16string m_title;
    std::shared_ptr<zj::res::CHeldPackages> m_heldPackages;
    bool m_redrawOnce = false;
    std::vector<std::shared_ptr<CAnalogStick>> m_analogInputs;
    CHostBridge m_hostBridge{*this};
};

// The process's application: set by its constructor, cleared by its destructor.
CApplication* GetApplication();

} // namespace zj::core
