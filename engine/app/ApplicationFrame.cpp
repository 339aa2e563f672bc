// One frame of the application, its window messages and its running state.
#include "engine/app/AppHooks.h"
#include "engine/app/Application.h"
#include "engine/app/SystemIntegration.h"
#include "engine/core/AppSettings.h"
#include "engine/core/BaseAudioManager.h"
#include "engine/core/Log.h"
#include "engine/core/TimeManager.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/CursorManager.h"
#include "engine/gui/WidgetManager.h"
#include "engine/mt/FrameLimiter.h"
#include "engine/res/ResourceManager.h"
#include "platform/window/WinUser.h"

#include <chrono>
#include <thread>

namespace zj::core {

namespace {

// In milliseconds: an idle application makes at most about 20 passes a second instead of spinning.
constexpr uint32_t kInactiveSleep = 50;
// The diagnostics level from which each measured frame rate is logged.
constexpr int32_t kFrameRateDebugLevel = 3;

void Trace(const char* step)
{
    if (GetAppHooks().trace)
        GetAppHooks().trace(step);
}

// A filled hook replaces the wait completely, so a test need not lose real time.
void Sleep(uint32_t milliseconds)
{
    if (GetAppHooks().sleep)
        GetAppHooks().sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Both halves are optional and independent: a missing audio manager doesn't keep the Flash movies
// from being paused.
void PauseSoundsAndFlash(bool pause)
{
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
        audio->PauseAll(pause);
    if (GetAppHooks().pauseAllFlash)
        GetAppHooks().pauseAllFlash(pause);
}

// The right and bottom edges are outside: with x 0 and width 800, 799 is in and 800 is not. An
// empty rectangle contains no point.
bool Contains(const CIntRect& rect, const platform::POINT& point)
{
    return rect.x <= point.x && point.x < rect.x + rect.width && rect.y <= point.y && point.y < rect.y + rect.height;
}

} // namespace

// Runs one update pass in a fixed order. The sticks and the widgets come before the time manager's
// update and so work with the previous frame's time; audio, resources and the game's Update come
// after it. While the application is idle none of these steps run.
void CApplication::UpdateFrame()
{
    // A locked session stops the frames as well, even when the focus stays.
    if (m_minimised || !m_active || m_sessionLocked) {
        Sleep(kInactiveSleep);
        return;
    }
    Trace("wait for frame");
    zj::mt::CFrameLimiter::WaitForFrame();
    Trace("analogue inputs");
    // In key mode a poll sends key changes to the widget manager, so code reacting to them must
    // not add or remove sticks: that would invalidate this loop. The entries must not be null.
    for (const std::shared_ptr<CAnalogStick>& stick : m_analogInputs)
        stick->Poll(GetTimeManager().GetLastDelta(), *m_widgetManager, m_SystemIntegration);
    Trace("frame-rate meter");
    if (m_fpsMeter.Update(GetTimeManager().GetTime())) {
        // For scripts/measure-frames, which reads the log.
        const CAppSettings* settings = GetAppSettings();
        if (settings != nullptr && settings->GetDebug() >= kFrameRateDebugLevel)
            GetLog().Write("app", 1, "frame rate: %d a second", static_cast<int>(m_fpsMeter.GetRate()));
    }
    Trace("widget manager");
    m_widgetManager->Update();
    Trace("time manager");
    GetTimeManager().Update();
    Trace("audio manager");
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
        audio->Update();
    Trace("resource manager");
    if (zj::res::CResourceManager* resources = zj::res::GetResourceManager())
        resources->Update();
    Trace("update");
    Update();
    Trace("cursor");
    if (m_SystemIntegration == nullptr)
        return;
    platform::POINT cursor{};
    m_SystemIntegration->GetCursorPos(cursor);
    // The position is in screen coordinates and must be converted before it is compared with the
    // client rectangle. Outside that rectangle the cursor shape is left alone.
    m_SystemIntegration->ScreenToClient(cursor);
    CIntRect client;
    m_SystemIntegration->GetClientRect(client);
    if (Contains(client, cursor))
        zj::gui::CCursorManager::Instance().ApplyCursor();
}

void CApplication::RenderFrame()
{
    // After shutdown the renderer's services are gone: nothing is drawn, not even once.
    if (m_shutDown)
        return;
    // A pending mode is applied before BeginFrame, never within a frame, and also while the
    // application is merely inactive; a minimised window keeps it waiting.
    if (!m_minimised)
        m_renderer->ApplyPendingScreenMode();
    // An idle application draws nothing, except for the single frame HandleSize requests when the
    // window is restored, possibly without focus.
    if ((m_minimised || !m_active) && !m_redrawOnce)
        return;
    m_redrawOnce = false;
    if (!m_renderer->BeginFrame())
        return;
    Render(*m_renderer);
    if (!m_minimised && m_active)
        zj::gui::CCursorManager::Instance().Render(*m_renderer);
    // Drawn after the widgets and the cursor, so the bars cover whatever those left outside the
    // design area.
    DrawLetterboxMargins();
    m_renderer->EndFrame();
}

// Blackens the margins on either the sides or the top and bottom. The viewport offset is in screen
// pixels and the quads are in design units, hence the division: an offset of 160 at a scale of
// 1.25 gives bars of 128, so with a source width of 1024 they span -128 to 0 and 1024 to 1152.
void CApplication::DrawLetterboxMargins()
{
    const zj::graphics::CRectF viewport = m_renderer->GetViewportRect();
    const zj::misc::CVector2 k = m_renderer->GetAspectK();
    const auto width = static_cast<float>(m_renderer->GetSourceWidth());
    const auto height = static_cast<float>(m_renderer->GetSourceHeight());
    const zj::graphics::CColor black(0xFF000000u);
    const auto fill = [&](float left, float top, float right, float bottom) {
        const zj::misc::CVector2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        m_renderer->FillQuad(corners, black);
    };
    if (viewport.x > 0) {
        const float bar = viewport.x / k.x;
        fill(-bar, 0, 0, height);
        fill(width, 0, width + bar, height);
    } else if (viewport.y > 0) {
        const float bar = viewport.y / k.y;
        fill(0, -bar, width, 0);
        fill(0, height, width, height + bar);
    }
}

// Handles the shell's current message record. A case that breaks goes on to the widgets, if the
// application is active, and then to the default procedure; a case that returns skips both.
void CApplication::HandleMessage()
{
    if (m_SystemIntegration == nullptr)
        return;
    CCurrentMessage& current = m_SystemIntegration->GetCurrentMessage();
    if (m_shutDown) {
        DefaultProcessing();
        return;
    }
    switch (current.message) {
    case platform::WM_MOVE:
        // The clip is held in screen coordinates, so it has to be worked out again when the window
        // moves.
        if (!m_renderer->IsFullscreen())
            ApplyCursorClip();
        break;
    case platform::WM_SIZE:
        if (current.wParam == platform::SIZE_MAXIMIZED) {
            // Maximising is refused: the window is put back.
            platform::PostMessageW(current.window, platform::WM_SYSCOMMAND, platform::SC_RESTORE, 0);
            return;
        }
        HandleSize(current.wParam);
        break;
    case platform::WM_CLOSE:
    case platform::WM_QUIT:
    case platform::WM_ENDSESSION:
        OnClose();
        m_SystemIntegration->RequestQuit();
        break;
    case platform::WM_ACTIVATEAPP:
        m_active = current.wParam != 0;
        UpdateRunningState();
        current.result = 0;
        return;
    case platform::WM_WTSSESSION_CHANGE:
        // A lock sets the flag; any other session change, such as an unlock, clears it.
        m_sessionLocked = current.wParam == platform::WTS_SESSION_LOCK;
        UpdateRunningState();
        current.result = 0;
        return;
    case platform::WM_SETCURSOR:
        zj::gui::CCursorManager::Instance().ApplyCursor();
        break;
    case platform::WM_SYSCOMMAND:
        // Windows uses the low four bits of this parameter itself, so they are masked off before
        // comparing: 0xF102 still counts as 0xF100.
        if ((current.wParam & 0xFFF0) == platform::SC_KEYMENU)
            return; // Alt and F10 never open the system menu
        break;
    default:
        break;
    }
    // Tested after the switch, so the message that minimises the window no longer reaches the
    // widgets.
    if (IsActive())
        m_widgetManager->OnWindowMessage(current.message, current.wParam, current.lParam);
    DefaultProcessing();
}

void CApplication::HandleSize(platform::WPARAM wParam)
{
    const bool minimised = wParam == platform::SIZE_MINIMIZED;
    // Sizing messages also arrive without a change of this state; only a real change touches the
    // audio or asks for a redraw.
    if (minimised != m_minimised) {
        m_minimised = minimised;
        if (minimised) {
            PauseAudio();
        } else {
            m_redrawOnce = true;
            ResumeAudio();
        }
    }
    UpdateRunningState();
}

// The flag pairs each pause with one resume. Minimising gets here twice, from HandleSize and from
// UpdateRunningState, and only the first call acts.
void CApplication::PauseAudio()
{
    if (m_audioPausedByApp)
        return;
    PauseSoundsAndFlash(true);
    m_audioPausedByApp = true;
}

void CApplication::ResumeAudio()
{
    if (!m_audioPausedByApp)
        return;
    PauseSoundsAndFlash(false);
    m_audioPausedByApp = false;
}

void CApplication::DefaultProcessing()
{
    // The shell is used unchecked; HandleMessage has already returned if there is none.
    m_SystemIntegration->DefaultWindowProc();
}

// Combines focus, minimising and the session lock into one state and acts only when it changes.
// Minimising may bring both a size and an activation message, but the second finds the state
// unchanged and returns.
void CApplication::UpdateRunningState()
{
    const bool running = m_active && !m_minimised && !m_sessionLocked;
    if (running == m_running)
        return;
    // Stored before the calls below, so a nested call under the same conditions returns at once.
    m_running = running;
    if (running) {
        GetTimeManager().Pause(false);
        ApplyCursorClip();
        ResumeAudio();
    } else {
        // Gives the mouse back to the rest of the system: no capture, no clip and a visible system
        // cursor.
        m_widgetManager->ReleaseMouseCapture();
        platform::ClipCursor(nullptr);
        if (m_SystemIntegration != nullptr)
            m_SystemIntegration->ShowSystemCursor(true);
        PauseAudio();
    }
    // The game is told after the clip and audio have been switched, so an override sees the new
    // state in place.
    OnActivate(running);
    if (running && GetAppHooks().refreshFonts)
        GetAppHooks().refreshFonts();
}

// Maps two corners from design units to client pixels and then to the screen coordinates
// ClipCursor expects. With a scale of 1.25 and an offset of 160, a clip at x 100 of width 200 runs
// from 100 * 1.25 + 160 = 285 to 300 * 1.25 + 160 = 535. Fractions are cut off.
void CApplication::ApplyCursorClip()
{
    if (!m_cursorClipEnabled || m_SystemIntegration == nullptr)
        return;
    const zj::misc::CVector2 k = m_renderer->GetAspectK();
    const zj::misc::CVector2 offset = m_renderer->GetAspectOffset();
    const auto toClient = [&](int32_t x, int32_t y) {
        return platform::POINT{static_cast<platform::LONG>(static_cast<float>(x) * k.x + offset.x),
            static_cast<platform::LONG>(static_cast<float>(y) * k.y + offset.y)};
    };
    platform::POINT topLeft = toClient(m_cursorClip[0], m_cursorClip[1]);
    platform::POINT bottomRight = toClient(m_cursorClip[0] + m_cursorClip[2], m_cursorClip[1] + m_cursorClip[3]);
    m_SystemIntegration->ClientToScreen(topLeft);
    m_SystemIntegration->ClientToScreen(bottomRight);
    const platform::RECT clip{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    platform::ClipCursor(&clip);
}

} // namespace zj::core
