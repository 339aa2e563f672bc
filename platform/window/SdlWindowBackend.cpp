/*
 * Carries out the window layer's calls on SDL2 and shows frames finished in software. The first
 * call that needs video starts it through EnsureVideo, and the outcome kept in m_video decides the
 * later ones. Windows live in m_windows under SDL's window id, which callers hold as their handle
 * and Find turns back into a pointer. Input travels the other way: PumpEvents drains SDL's queue,
 * and TakeEvent and TakeWindowEvent translate what they recognise into CWindowEvent entries.
 * PresentFrame puts a frame into the window's surface and then shows that surface. Questions about
 * the display are asked of display 0.
 */
#include "platform/window/SdlWindowBackend.h"

#include "platform/window/DisplayReport.h"
#include "platform/window/FrameCopy.h"
#include "platform/window/SdlKeys.h"
#include "platform/window/SdlMessageBox.h"
#include "platform/window/TextCodec.h"
#include "platform/window/X11DisplayWatch.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

namespace platform::window {

namespace {

// The answer of GetDpi when SDL cannot tell, or when its figure lies outside the two limits below.
constexpr int kDefaultDpi = 96;
constexpr float kSmallestDpi = 72.0f;
constexpr float kLargestDpi = 480.0f;

// An id without a case here becomes the arrow, so SetSystemCursor has a shape to ask for whatever
// id it gets.
SDL_SystemCursor SdlCursorOf(WORD id)
{
    switch (id) {
    case IDC_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case IDC_SIZENWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case IDC_SIZENESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case IDC_SIZEWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case IDC_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
    case IDC_SIZEALL: return SDL_SYSTEM_CURSOR_SIZEALL;
    case IDC_HAND: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    return SDL_strcasecmp(a.c_str(), b.c_str()) == 0;
}

// SDL falls back to drivers that show nothing when no display can be opened; those are
// taken only when SDL_VIDEODRIVER (one name or a comma-separated list) asks for them.
bool IsAcceptedDriver(const char* driver)
{
    const std::string name = driver != nullptr ? driver : "";
    if (!EqualsIgnoringCase(name, "offscreen") && !EqualsIgnoringCase(name, "dummy"))
        return true;
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const std::string list = requested != nullptr ? requested : "";
    // Walks the comma-separated names. For "x11,dummy" the first pass compares "x11" and moves
    // start to 4; the second finds no comma, so min() ends the name at the list's size, 9; start
    // then becomes 10 and the loop stops.
    for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        if (EqualsIgnoringCase(list.substr(start, comma - start), name))
            return true;
        start = comma + 1;
    }
    return false;
}

// The display SDL was to open, named as the user set it.
std::string DisplayNamed()
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // DISPLAY is named first when both variables are set. The text goes into the middle of
    // StartVideo's messages, so each form has to read as a noun phrase.
    if (display != nullptr && display[0] != '\0')
        return std::string("the display \"") + display + "\"";
    if (wayland != nullptr && wayland[0] != '\0')
        return std::string("the Wayland display \"") + wayland + "\"";
    return "a display (DISPLAY is not set)";
}

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, and either one is enough to count as
// a frame here.
bool HasFrame(DWORD style)
{
    return (style & WS_CAPTION) != 0;
}

class CSdlWindowBackend final : public IWindowBackend {
public:
    CSdlWindowBackend();
    ~CSdlWindowBackend() override;

    NativeWindow CreateNativeWindow(const CNativeWindowSpec& spec) override;
    void DestroyNativeWindow(NativeWindow window) override;
    bool SetNativeStyle(NativeWindow window, DWORD style, const RECT& client) override;
    bool SetNativeGeometry(NativeWindow window, DWORD style, const RECT& client) override;
    bool SetNativeTopmost(NativeWindow window, bool topmost) override;
    void ShowNativeWindow(NativeWindow window, ENativeShow show) override;
    void SetNativeTitle(NativeWindow window, const std::string& title) override;
    RECT GetFrameExtents() override;
    void PumpEvents(std::vector<CWindowEvent>* out) override;
    // The same SDL millisecond clock that stamps the events, so the two can be compared; it does
    // not start the video.
    std::uint32_t GetTime() override { return SDL_GetTicks(); }
    bool GetWorkArea(RECT* area) override;
    bool GetDesktopMode(D3DDISPLAYMODE* mode) override;
    std::vector<D3DDISPLAYMODE> GetDisplayModes() override;
    int GetDpi() override;
    void SetSystemCursor(WORD id) override;
    void ClipCursor(const RECT* area) override;
    void CaptureMouse(bool capture) override;
    void WarpCursor(int x, int y) override;
    bool GetCursorPosition(POINT* point) override;
    bool HasClipboardText() override;
    bool GetClipboardText(std::string* text) override;
    bool SetClipboardText(const std::string& text) override;
    void SetScreenSaverAllowed(bool allowed) override;
    // Nothing is recorded for the window; the answer only lets the caller carry on.
    bool RegisterSessionNotification(NativeWindow /*window*/, bool /*enable*/) override { return true; }
    bool PresentFrame(NativeWindow window, const BYTE* bgra, UINT width, UINT height, UINT pitch) override;

private:
    // Starts SDL's video once; false without a display.
    bool EnsureVideo();
    // False, reported, when SDL's video cannot start or would show nothing.
    bool StartVideo();
    // Null for an id that was never created here or is already destroyed; callers test for it
    // before they touch SDL.
    SDL_Window* Find(NativeWindow window) const;
    // A popup over the whole display becomes desktop fullscreen, anything else a window.
    bool IsWholeDisplay(DWORD style, const RECT& client) const;
    void ApplyGeometry(SDL_Window* window, DWORD style, const RECT& client);
    void ApplyClip(SDL_Window* window);
    void RememberFrame(SDL_Window* window);
    void TakeEvent(const SDL_Event& event, std::vector<CWindowEvent>* out);
    void TakeWindowEvent(const SDL_WindowEvent& event, std::vector<CWindowEvent>* out);

    enum class EVideo { NotStarted, Ready, Failed };
    // Leaves NotStarted once and never returns to it, so a failed start is neither retried nor
    // reported again.
    EVideo m_video = EVideo::NotStarted;
    // Owns the windows: an entry is removed when its window is destroyed, and the destructor
    // destroys those that remain.
    std::map<NativeWindow, SDL_Window*> m_windows;
    // Cursors made on first use, by system id, and kept until the destructor frees them.
    std::map<WORD, SDL_Cursor*> m_cursors;
    // Thickness of the frame on each side, not a rectangle on the screen. It is shared by all
    // windows and holds the last measurement, zeros until one succeeds.
    RECT m_frame{0, 0, 0, 0};
    // While this is set, m_clip holds the wanted area in screen coordinates. Both are kept so that
    // a window created later gets the same limit.
    bool m_clipped = false;
    RECT m_clip{};
    CSdlMessageBox m_messageBox;
    // The back end that was active before this object, put back by the destructor.
    msgbox::IMessageBoxBackend* m_previousMessageBox = nullptr;
};

CSdlWindowBackend::CSdlWindowBackend()
{
    // Hands out the address of a member, so the object must stay where it is until the destructor
    // takes the registration back. Video is not started here; that waits for the first call that
    // needs it.
    m_previousMessageBox = msgbox::SetMessageBoxBackend(&m_messageBox);
}

CSdlWindowBackend::~CSdlWindowBackend()
{
    // Windows and cursors belong to SDL's video, so they are released before it is shut down.
    for (auto& [id, window] : m_windows)
        SDL_DestroyWindow(window);
    for (auto& [id, cursor] : m_cursors)
        SDL_FreeCursor(cursor);
    // Balances the successful SDL_InitSubSystem in StartVideo. After a failure there is nothing
    // left to balance, because StartVideo has already undone its own start.
    if (m_video == EVideo::Ready)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    StopWatchingX11Display();
    // Must happen before m_messageBox is destroyed, or the registered pointer would outlive its
    // object.
    msgbox::SetMessageBoxBackend(m_previousMessageBox);
}

// The gate in front of calls that need a display. The first call sets the hints and tries the
// start; later calls only read the result.
bool CSdlWindowBackend::EnsureVideo()
{
    if (m_video == EVideo::NotStarted) {
        // Closing the window is the program's decision, and the screen saver follows the
        // awake request alone.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // Frames come finished from the software device: the window surface is the
        // system's own framebuffer, never a texture of a GPU renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m_video = StartVideo() ? EVideo::Ready : EVideo::Failed;
    }
    return m_video == EVideo::Ready;
}

bool CSdlWindowBackend::StartVideo()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ReportDisplayProblem("No window can be opened: " + DisplayNamed() + " cannot be used (" + SDL_GetError() +
                             "). Start the program in a desktop session, or under xvfb-run.");
        return false;
    }
    // A successful start is not enough: SDL may have chosen a driver that draws nowhere, so the
    // driver's name is checked as well.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!IsAcceptedDriver(driver)) {
        // Undoes the start just made. m_video becomes Failed, so the destructor will not do it a
        // second time.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ReportDisplayProblem("No window can be opened: " + DisplayNamed() + " cannot be opened, and nothing would " +
                             "be shown through SDL's \"" + driver + "\" video driver. Start the program in a " +
                             "desktop session, or under xvfb-run.");
        return false;
    }
    // The watch concerns an X11 connection, so other drivers go without it. The destructor calls
    // StopWatchingX11Display in either case.
    if (driver != nullptr && EqualsIgnoringCase(driver, "x11"))
        WatchForLostX11Display();
    return true;
}

SDL_Window* CSdlWindowBackend::Find(NativeWindow window) const
{
    const auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : found->second;
}

// All four values must match display 0 exactly. On a 1920x1080 display at 0,0 a frameless client
// of 0,0,1920,1080 qualifies, while one of 0,0,1920,1079 stays an ordinary window. If the bounds
// cannot be read, the answer is false and the window is treated as ordinary.
bool CSdlWindowBackend::IsWholeDisplay(DWORD style, const RECT& client) const
{
    SDL_Rect bounds{};
    if (HasFrame(style) || SDL_GetDisplayBounds(0, &bounds) != 0)
        return false;
    return client.left == bounds.x && client.top == bounds.y && client.right - client.left == bounds.w &&
        client.bottom - client.top == bounds.h;
}

// Returns SDL's window id as the handle, or 0 when there is no video or SDL refuses the window;
// SDL gives no window the id 0. The rectangle is the client area in screen coordinates, without
// the frame.
NativeWindow CSdlWindowBackend::CreateNativeWindow(const CNativeWindowSpec& spec)
{
    if (!EnsureVideo())
        return 0;
    Uint32 flags = spec.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (!HasFrame(spec.style))
        flags |= SDL_WINDOW_BORDERLESS;
    if ((spec.style & WS_THICKFRAME) != 0)
        flags |= SDL_WINDOW_RESIZABLE;
    if (spec.topmost)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // Asked only after EnsureVideo, since the display's bounds are unknown before the video runs.
    if (IsWholeDisplay(spec.style, spec.client))
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // An empty or inverted rectangle still gives a window of at least 1 by 1: left 50 and right 50
    // make a width of 0, which is raised to 1.
    const int width = std::max(1, static_cast<int>(spec.client.right - spec.client.left));
    const int height = std::max(1, static_cast<int>(spec.client.bottom - spec.client.top));
    SDL_Window* window = SDL_CreateWindow(spec.title.c_str(), spec.client.left, spec.client.top, width, height, flags);
    if (window == nullptr)
        return 0;
    const NativeWindow id = SDL_GetWindowID(window);
    m_windows[id] = window;
    // SDL sends SDL_TEXTINPUT only while text input is on, and TakeEvent makes the Text events
    // from it.
    SDL_StartTextInput();
    // A limit set by ClipCursor before this window existed is applied to it now.
    ApplyClip(window);
    RememberFrame(window);
    return id;
}

void CSdlWindowBackend::DestroyNativeWindow(NativeWindow id)
{
    if (SDL_Window* window = Find(id))
        SDL_DestroyWindow(window);
    // Erased together with the window, so Find cannot return a dangling pointer for events of this
    // window that are still queued. An unknown id erases nothing.
    m_windows.erase(id);
}

bool CSdlWindowBackend::SetNativeStyle(NativeWindow id, DWORD style, const RECT& client)
{
    SDL_Window* window = Find(id);
    if (window == nullptr)
        return false;
    SDL_SetWindowBordered(window, HasFrame(style) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window, (style & WS_THICKFRAME) != 0 ? SDL_TRUE : SDL_FALSE);
    ApplyGeometry(window, style, client);
    // Measured after the border has been switched, because RememberFrame skips a window that is
    // still borderless.
    RememberFrame(window);
    return true;
}

bool CSdlWindowBackend::SetNativeGeometry(NativeWindow id, DWORD style, const RECT& client)
{
    SDL_Window* window = Find(id);
    if (window == nullptr)
        return false;
    // The frame is not measured here; the moved and size-changed events that follow do that in
    // TakeWindowEvent.
    ApplyGeometry(window, style, client);
    return true;
}

// Moves a window between desktop fullscreen and an ordinary place. The whole-display test comes
// first, so position and size are set only for a window that is not to fill the screen.
void CSdlWindowBackend::ApplyGeometry(SDL_Window* window, DWORD style, const RECT& client)
{
    if (IsWholeDisplay(style, client)) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    // Fullscreen is left before the new place is set, so that position and size act on an ordinary
    // window.
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowPosition(window, client.left, client.top);
    SDL_SetWindowSize(window, std::max(1, static_cast<int>(client.right - client.left)),
        std::max(1, static_cast<int>(client.bottom - client.top)));
}

bool CSdlWindowBackend::SetNativeTopmost(NativeWindow id, bool topmost)
{
    SDL_Window* window = Find(id);
    if (window == nullptr)
        return false;
    SDL_SetWindowAlwaysOnTop(window, topmost ? SDL_TRUE : SDL_FALSE);
    return true;
}

void CSdlWindowBackend::ShowNativeWindow(NativeWindow id, ENativeShow show)
{
    SDL_Window* window = Find(id);
    if (window == nullptr)
        return;
    switch (show) {
    case ENativeShow::Hide:
        SDL_HideWindow(window);
        break;
    case ENativeShow::Show:
        SDL_ShowWindow(window);
        break;
    case ENativeShow::Minimize:
        SDL_MinimizeWindow(window);
        break;
    case ENativeShow::Maximize:
        SDL_MaximizeWindow(window);
        break;
    case ENativeShow::Restore:
        // Restoring alone does not reveal a hidden window, so it is shown first.
        SDL_ShowWindow(window);
        SDL_RestoreWindow(window);
        break;
    }
}

void CSdlWindowBackend::SetNativeTitle(NativeWindow id, const std::string& title)
{
    if (SDL_Window* window = Find(id))
        SDL_SetWindowTitle(window, title.c_str());
}

// Asking for the frame is a round trip to the display server, so it is asked only when
// a framed window appears, changes its style or is moved or resized.
void CSdlWindowBackend::RememberFrame(SDL_Window* window)
{
    // A borderless window has nothing to measure, and skipping it keeps the extents of the last
    // framed window in m_frame.
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) != 0)
        return;
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // SDL reports top, left, bottom, right, while RECT is filled as left, top, right, bottom. If
    // the query fails, the previous extents stay.
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0)
        m_frame = RECT{left, top, right, bottom};
}

RECT CSdlWindowBackend::GetFrameExtents()
{
    return m_frame;
}

// Appends to out without clearing it, in the order of SDL's queue. Pumping never starts the video:
// without windows there is nothing to wait for, and out stays as it was.
void CSdlWindowBackend::PumpEvents(std::vector<CWindowEvent>* out)
{
    if (m_video != EVideo::Ready)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        TakeEvent(event, out);
}

// Translates one SDL event. A case that breaks reaches the push at the end and yields one entry; a
// case that returns adds nothing there, which is how unwanted events are dropped.
void CSdlWindowBackend::TakeEvent(const SDL_Event& event, std::vector<CWindowEvent>* out)
{
    CWindowEvent taken;
    taken.time = event.common.timestamp;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        // Appends its own entry, so returning here keeps a second, empty one from following.
        TakeWindowEvent(event.window, out);
        return;
    case SDL_QUIT:
        taken.kind = EWindowEventKind::Quit;
        break;
    case SDL_DISPLAYEVENT: {
        SDL_DisplayMode mode{};
        // Whatever happened to a display, the event carries the current desktop size of display 0
        // in x and y. If that cannot be read, no event is sent.
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return;
        taken.kind = EWindowEventKind::DisplayChanged;
        taken.x = mode.w;
        taken.y = mode.h;
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        taken.kind = event.type == SDL_KEYDOWN ? EWindowEventKind::KeyDown : EWindowEventKind::KeyUp;
        taken.window = event.key.windowID;
        taken.key = KeyOfSdl(event.key.keysym.sym);
        taken.repeat = event.key.repeat != 0;
        // Keys without a neutral counterpart are dropped, on press and on release alike. Text
        // typed with them still arrives through SDL_TEXTINPUT.
        if (taken.key == EKey::Unknown)
            return;
        break;
    case SDL_TEXTINPUT:
        taken.kind = EWindowEventKind::Text;
        taken.window = event.text.windowID;
        taken.text = Utf8ToUtf16(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        taken.kind = EWindowEventKind::MouseMove;
        taken.window = event.motion.windowID;
        taken.x = event.motion.x;
        taken.y = event.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Extra buttons are dropped here, which is why the choice below can end in Middle without
        // testing for it.
        if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT &&
            event.button.button != SDL_BUTTON_MIDDLE)
            return;
        taken.kind = event.type == SDL_MOUSEBUTTONDOWN ? EWindowEventKind::ButtonDown : EWindowEventKind::ButtonUp;
        taken.window = event.button.windowID;
        taken.button = event.button.button == SDL_BUTTON_LEFT ? EMouseButton::Left
            : event.button.button == SDL_BUTTON_RIGHT         ? EMouseButton::Right
                                                              : EMouseButton::Middle;
        taken.x = event.button.x;
        taken.y = event.button.y;
        break;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign, so it is turned back and the same sign means
        // the same direction on every system.
        const float notches =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.preciseY : event.wheel.preciseY;
        taken.kind = EWindowEventKind::Wheel;
        taken.window = event.wheel.windowID;
        // Fractions of a notch survive. With the Windows value of 120 for WHEEL_DELTA, half a
        // notch gives 60, and a flipped -1 gives 120.
        taken.wheel = static_cast<int>(std::lround(notches * WHEEL_DELTA));
        taken.x = event.wheel.mouseX;
        taken.y = event.wheel.mouseY;
        break;
    }
    default:
        return;
    }
    out->push_back(taken);
}

// Works like TakeEvent for the window's own events: a recognised kind is appended, anything else
// returns without an entry.
void CSdlWindowBackend::TakeWindowEvent(const SDL_WindowEvent& event, std::vector<CWindowEvent>* out)
{
    CWindowEvent taken;
    taken.time = event.timestamp;
    taken.window = event.windowID;
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: taken.kind = EWindowEventKind::FocusGained; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: taken.kind = EWindowEventKind::FocusLost; break;
    case SDL_WINDOWEVENT_MINIMIZED: taken.kind = EWindowEventKind::Minimized; break;
    case SDL_WINDOWEVENT_RESTORED: taken.kind = EWindowEventKind::Restored; break;
    case SDL_WINDOWEVENT_MAXIMIZED: taken.kind = EWindowEventKind::Maximized; break;
    case SDL_WINDOWEVENT_EXPOSED: taken.kind = EWindowEventKind::Exposed; break;
    case SDL_WINDOWEVENT_CLOSE: taken.kind = EWindowEventKind::CloseRequested; break;
    case SDL_WINDOWEVENT_MOVED:
    // SDL sends this for size changes made by the program as well as by the user. The narrower
    // SDL_WINDOWEVENT_RESIZED is left to the default, so one change is not reported twice.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The frame is measured again before the event is handed on, so GetFrameExtents is already
        // current when the receiver asks. The window may be gone by now, hence the test.
        if (SDL_Window* window = Find(event.windowID))
            RememberFrame(window);
        taken.kind = event.event == SDL_WINDOWEVENT_MOVED ? EWindowEventKind::Moved : EWindowEventKind::Resized;
        taken.x = event.data1;
        taken.y = event.data2;
        break;
    default:
        return;
    }
    out->push_back(taken);
}

// The part of display 0 that panels and docks leave free. SDL gives a size and RECT wants edges: y
// 40 with height 1040 becomes top 40 and bottom 1080. On failure area is left untouched.
bool CSdlWindowBackend::GetWorkArea(RECT* area)
{
    SDL_Rect bounds{};
    if (!EnsureVideo() || SDL_GetDisplayUsableBounds(0, &bounds) != 0)
        return false;
    *area = RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    return true;
}

// The format is reported as 32-bit X8R8G8B8 whatever the desktop really uses. A refresh rate SDL
// does not know arrives as 0.
bool CSdlWindowBackend::GetDesktopMode(D3DDISPLAYMODE* mode)
{
    SDL_DisplayMode desktop{};
    if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        return false;
    *mode = D3DDISPLAYMODE{static_cast<UINT>(desktop.w), static_cast<UINT>(desktop.h),
        static_cast<UINT>(desktop.refresh_rate), D3DFMT_X8R8G8B8};
    return true;
}

std::vector<D3DDISPLAYMODE> CSdlWindowBackend::GetDisplayModes()
{
    std::vector<D3DDISPLAYMODE> modes;
    if (!EnsureVideo())
        return modes;
    // A failure gives a negative count, so the loop does not run and the list stays empty.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            continue;
        // Only width and height are compared, so the first mode SDL lists for a size wins and its
        // refresh rate is the one kept. 1920x1080 at 60 and again at 50 Hz gives a single entry.
        const bool listed = std::any_of(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& known) {
            return known.Width == static_cast<UINT>(mode.w) && known.Height == static_cast<UINT>(mode.h);
        });
        if (!listed)
            modes.push_back({static_cast<UINT>(mode.w), static_cast<UINT>(mode.h),
                static_cast<UINT>(mode.refresh_rate), D3DFMT_X8R8G8B8});
    }
    // Smallest first, as adapters list them.
    std::sort(modes.begin(), modes.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
        return a.Width != b.Width ? a.Width < b.Width : a.Height < b.Height;
    });
    return modes;
}

// Uses the horizontal density alone. A reported 143.6 is rounded to 144, while 30 is below the
// lower limit and gives 96; the limits themselves are accepted.
int CSdlWindowBackend::GetDpi()
{
    float diagonal = 0;
    float horizontal = 0;
    float vertical = 0;
    if (!EnsureVideo() || SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) != 0)
        return kDefaultDpi;
    if (horizontal < kSmallestDpi || horizontal > kLargestDpi)
        return kDefaultDpi;
    return static_cast<int>(std::lround(horizontal));
}

void CSdlWindowBackend::SetSystemCursor(WORD id)
{
    if (!EnsureVideo())
        return;
    // Id 0 means no cursor: the pointer is hidden, and the next real id shows it again.
    if (id == 0) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // A reference into the map, so the cursor created below is stored for next time. If creation
    // fails the entry stays null and is tried again at the next call; the current shape then
    // remains in use.
    SDL_Cursor*& cursor = m_cursors[id];
    if (cursor == nullptr)
        cursor = SDL_CreateSystemCursor(SdlCursorOf(id));
    if (cursor != nullptr)
        SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
}

// Null lifts the limit. The area is copied, so the caller's RECT need not outlive the call, and it
// is applied to each window that exists.
void CSdlWindowBackend::ClipCursor(const RECT* area)
{
    m_clipped = area != nullptr;
    if (area != nullptr)
        m_clip = *area;
    for (const auto& [id, window] : m_windows)
        ApplyClip(window);
}

void CSdlWindowBackend::ApplyClip(SDL_Window* window)
{
    if (!m_clipped) {
        SDL_SetWindowMouseRect(window, nullptr);
        return;
    }
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    // SDL wants the area relative to the window, while m_clip is in screen coordinates. With the
    // window at x 100, a limit from 300 to 700 becomes x 200 with width 400.
    const SDL_Rect rect{m_clip.left - x, m_clip.top - y, m_clip.right - m_clip.left, m_clip.bottom - m_clip.top};
    SDL_SetWindowMouseRect(window, &rect);
}

void CSdlWindowBackend::CaptureMouse(bool capture)
{
    if (EnsureVideo())
        SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void CSdlWindowBackend::WarpCursor(int x, int y)
{
    if (EnsureVideo())
        SDL_WarpMouseGlobal(x, y);
}

// Screen coordinates, read even while the pointer is outside the program's windows. Without video,
// point is left untouched.
bool CSdlWindowBackend::GetCursorPosition(POINT* point)
{
    if (!EnsureVideo())
        return false;
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    *point = POINT{x, y};
    return true;
}

bool CSdlWindowBackend::HasClipboardText()
{
    return EnsureVideo() && SDL_HasClipboardText() == SDL_TRUE;
}

bool CSdlWindowBackend::GetClipboardText(std::string* text)
{
    if (!EnsureVideo())
        return false;
    char* data = SDL_GetClipboardText();
    if (data == nullptr)
        return false;
    *text = data;
    SDL_free(data);
    // Empty text counts as having none, but *text has been overwritten by then.
    return !text->empty();
}

bool CSdlWindowBackend::SetClipboardText(const std::string& text)
{
    // SDL takes a C string, so text after an embedded zero character would not be copied.
    return EnsureVideo() && SDL_SetClipboardText(text.c_str()) == 0;
}

void CSdlWindowBackend::SetScreenSaverAllowed(bool allowed)
{
    if (!EnsureVideo())
        return;
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

// Shows one finished frame of 32-bit pixels, with pitch as the bytes per row. False means an
// unknown window, no surface, or a failed copy or update.
bool CSdlWindowBackend::PresentFrame(NativeWindow id, const BYTE* bgra, UINT width, UINT height, UINT pitch)
{
    SDL_Window* window = Find(id);
    // Asked anew for each frame, because a resize makes the window's earlier surface invalid. The
    // surface belongs to the window and is not freed here.
    SDL_Surface* target = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (target == nullptr)
        return false;
    // The direct copy is tried first. When it declines, SDL's blit below converts the pixel format
    // and scales as needed.
    if (CopyFrameToSurface(bgra, width, height, pitch, target))
        return SDL_UpdateWindowSurface(window) == 0;
    // The source is only read; SDL's surface type has no const form.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<BYTE*>(bgra), static_cast<int>(width),
        static_cast<int>(height), 32, static_cast<int>(pitch), SDL_PIXELFORMAT_ARGB8888);
    if (source == nullptr)
        return false;
    // This format has an alpha channel, which SDL would otherwise blend with; here the frame has
    // to replace what the surface held.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    const bool sameSize = target->w == source->w && target->h == source->h;
    const int blitted = sameSize ? SDL_BlitSurface(source, nullptr, target, nullptr)
                                 : SDL_BlitScaled(source, nullptr, target, nullptr);
    // Frees only the surface's header; the pixels were borrowed from the caller and stay theirs.
    SDL_FreeSurface(source);
    return blitted == 0 && SDL_UpdateWindowSurface(window) == 0;
}

} // namespace

// Creating the object already replaces the message box back end, though the video starts later.
// The caller owns it, and destroying it closes any windows left and shuts SDL down.
std::unique_ptr<IWindowBackend> CreateSdlWindowBackend()
{
    return std::make_unique<CSdlWindowBackend>();
}

} // namespace platform::window
