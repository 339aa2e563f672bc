/*
 * Keeps the shared state of the window layer and moves information between the back end and the
 * window procedures. PumpEvents fetches neutral events and TakeEvent sorts them: input goes
 * through the translator, changes of state or geometry update the CWindow record, and resulting
 * messages are queued. Calls made by the program go the other way: they change the record
 * themselves and have ReportGeometry call the procedure at once. A record stores the outer
 * rectangle, from which the client area is derived with the frame widths. The back end is created
 * on first use unless SetBackend supplied one.
 */
#include "platform/window/WindowSystem.h"

#include "platform/window/GlobalMemory.h"
#include "platform/window/SdlWindowBackend.h"
#include "platform/window/WinUser.h"

#include <memory>

namespace platform::window {

namespace {

// Chooses the events that go to the translator. A new input kind has to be listed here, or it
// reaches the default case of TakeWindowEvent and is dropped.
bool IsInputEvent(EWindowEventKind kind)
{
    switch (kind) {
    case EWindowEventKind::KeyDown:
    case EWindowEventKind::KeyUp:
    case EWindowEventKind::Text:
    case EWindowEventKind::MouseMove:
    case EWindowEventKind::ButtonDown:
    case EWindowEventKind::ButtonUp:
    case EWindowEventKind::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace

CWindowSystem& CWindowSystem::Instance()
{
    static CWindowSystem system;
    return system;
}

IWindowBackend& CWindowSystem::Backend()
{
    // m_backend is the pointer in use and m_ownBackend holds ownership only of the SDL one made
    // here; a back end passed to SetBackend stays the caller's.
    if (m_backend == nullptr) {
        m_ownBackend = CreateSdlWindowBackend();
        m_backend = m_ownBackend.get();
        RegisterWindowBridge(this);
    }
    return *m_backend;
}

void CWindowSystem::SetBackend(IWindowBackend* backend)
{
    // Must come first, while m_backend still names the old back end, because Reset destroys the
    // native windows through it. The pointer is then replaced before the owned back end is freed,
    // so it does not dangle.
    Reset();
    m_backend = backend;
    m_ownBackend.reset();
    // With null, the bridge is withdrawn only if it is this object, so one registered by someone
    // else stays. Backend() registers this object again when it next creates the SDL back end.
    if (backend != nullptr)
        RegisterWindowBridge(this);
    else if (GetWindowBridge() == this)
        RegisterWindowBridge(nullptr);
}

void CWindowSystem::Reset()
{
    // Without a back end there are no native windows to destroy, and asking Backend() here would
    // create one just to reset it.
    if (m_backend != nullptr) {
        for (HWND handle : m_windows.GetHandles())
            m_backend->DestroyNativeWindow(m_windows.Find(handle)->native);
    }
    // Cleared only after the loop, which needs the records for their native ids.
    m_windows.Clear();
    m_queue.Clear();
    m_translator.Reset();
    DropClipboardData();
    capture = nullptr;
    cursor = nullptr;
    clipboardOpen = false;
    clipboardOwner = nullptr;
    executionState = ES_CONTINUOUS;
}

void CWindowSystem::DropClipboardData()
{
    if (clipboardData != nullptr)
        GetGlobalMemory().Free(clipboardData);
    // Forgetting the handle makes a second call harmless instead of freeing it twice.
    clipboardData = nullptr;
}

// For calls that owe the program an error code; internal paths use m_windows.Find, where a missing
// window is no error.
CWindow* CWindowSystem::FindWindow(HWND handle)
{
    CWindow* window = m_windows.Find(handle);
    if (window == nullptr)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

RECT CWindowSystem::FrameOf(DWORD style)
{
    // A style with none of these bits has no frame, and the early return spares asking the back
    // end.
    if ((style & (WS_CAPTION | WS_THICKFRAME)) == 0)
        return RECT{0, 0, 0, 0};
    return Backend().GetFrameExtents();
}

RECT CWindowSystem::ClientOnScreen(const CWindow& window)
{
    const RECT frame = FrameOf(window.style);
    RECT client{window.outer.left + frame.left, window.outer.top + frame.top, window.outer.right - frame.right,
        window.outer.bottom - frame.bottom};
    // An outer width of 10 with frame widths 8 and 8 would leave -6; collapsing to an empty
    // rectangle at the client's top left stops MAKELPARAM from packing that as 65530.
    if (window.state == EShowState::Minimized || RectWidth(client) < 0 || RectHeight(client) < 0) {
        client.right = client.left;
        client.bottom = client.top;
    }
    return client;
}

void CWindowSystem::SetClientOnScreen(CWindow& window, const RECT& client)
{
    const RECT frame = FrameOf(window.style);
    window.outer = RECT{client.left - frame.left, client.top - frame.top, client.right + frame.right,
        client.bottom + frame.bottom};
    // The normal rectangle follows only in the Normal state, so callers that change the state must
    // do so before calling this.
    if (window.state == EShowState::Normal)
        window.normal = window.outer;
}

void CWindowSystem::ReportGeometry(HWND handle, bool send)
{
    CWindow* window = m_windows.Find(handle);
    if (window == nullptr)
        return;
    const RECT client = ClientOnScreen(*window);
    const WPARAM sizeType = window->state == EShowState::Minimized ? SIZE_MINIMIZED
        : window->state == EShowState::Maximized                    ? SIZE_MAXIMIZED
                                                                    : SIZE_RESTORED;
    const LPARAM size = MAKELPARAM(RectWidth(client), RectHeight(client));
    const LPARAM origin = MAKELPARAM(client.left, client.top);
    // The size type counts as well: a window that goes from maximised to restored at the same size
    // still gets a WM_SIZE.
    const bool sizeChanged = !window->sizeReported || window->reportedSizeType != sizeType || window->reportedSize != size;
    // A minimised window has no place of its own to report.
    const bool moved = window->state != EShowState::Minimized && (!window->moveReported || window->reportedMove != origin);
    // Stored before anything is delivered, because the procedure may call SetWindowPos and arrive
    // here again; it then finds the values up to date and is not told twice.
    window->sizeReported = true;
    window->reportedSizeType = sizeType;
    window->reportedSize = size;
    if (moved) {
        window->moveReported = true;
        window->reportedMove = origin;
    }
    if (sizeChanged)
        Deliver(handle, WM_SIZE, sizeType, size, send);
    // Delivery goes by handle, not by the pointer, since the WM_SIZE above may have destroyed the
    // window; CallProcedure then finds none and returns 0.
    if (moved)
        Deliver(handle, WM_MOVE, 0, origin, send);
}

void CWindowSystem::Deliver(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, bool send)
{
    if (send)
        CallProcedure(handle, message, wParam, lParam);
    else
        m_queue.Post(MakeRecord(handle, message, wParam, lParam));
}

LRESULT CWindowSystem::CallProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindow* window = FindWindow(handle);
    if (window == nullptr || window->windowClass.procedure == nullptr)
        return 0;
    return window->windowClass.procedure(handle, message, wParam, lParam);
}

MSG CWindowSystem::MakeRecord(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const
{
    // Reads m_backend directly, so making a record does not create a back end; the time is 0 while
    // there is none.
    return MSG{window, message, wParam, lParam, m_backend != nullptr ? m_backend->GetTime() : 0,
        m_translator.GetCursor()};
}

void CWindowSystem::PumpEvents()
{
    std::vector<CWindowEvent> events;
    Backend().PumpEvents(&events);
    for (const CWindowEvent& event : events)
        TakeEvent(event);
}

void CWindowSystem::TakeEvent(const CWindowEvent& event)
{
    if (event.kind == EWindowEventKind::Record) {
        m_queue.Post(event.record);
        return;
    }
    // Each window gets a WM_CLOSE rather than the program a WM_QUIT, so the window procedures
    // decide what happens.
    if (event.kind == EWindowEventKind::Quit) {
        QueueForAll(WM_CLOSE, 0, 0, event.time);
        return;
    }
    if (event.kind == EWindowEventKind::DisplayChanged) {
        // 32 is the colour depth in bits, and lParam packs the size: 1920 by 1080 gives
        // 0x04380780.
        QueueForAll(WM_DISPLAYCHANGE, 32, MAKELPARAM(event.x, event.y), event.time);
        return;
    }
    // Events whose window is not found, such as late ones for a destroyed window, are dropped.
    CWindow* window = m_windows.FindNative(event.window);
    if (window == nullptr)
        return;
    if (IsInputEvent(event.kind)) {
        std::vector<CTranslatedMessage> records;
        m_translator.Translate(event, TargetOf(*window), &records);
        // One event can yield several messages; they are queued in the translator's order, each
        // with its own sent flag.
        for (const CTranslatedMessage& record : records)
            m_queue.Post(record.msg, record.sent);
        return;
    }
    TakeWindowEvent(event, *window);
}

void CWindowSystem::TakeWindowEvent(const CWindowEvent& event, CWindow& window)
{
    const HWND handle = window.handle;
    switch (event.kind) {
    case EWindowEventKind::FocusGained:
    case EWindowEventKind::FocusLost: {
        MSG record = MakeRecord(handle, WM_ACTIVATEAPP, event.kind == EWindowEventKind::FocusGained ? 1 : 0, 0);
        // The event may have waited before being pumped, so its own time replaces the one
        // MakeRecord took just now.
        record.time = event.time;
        m_queue.Post(record);
        return;
    }
    case EWindowEventKind::Minimized:
        window.state = EShowState::Minimized;
        break;
    case EWindowEventKind::Restored:
        // After a ShowWindow call has already restored the record, this does nothing and
        // ReportGeometry finds no change to report.
        if (window.state != EShowState::Normal)
            window.outer = window.normal;
        window.state = EShowState::Normal;
        break;
    case EWindowEventKind::Maximized:
        // Keeps a Resized event that comes later from overwriting the normal rectangle.
        window.state = EShowState::Maximized;
        break;
    case EWindowEventKind::Moved: {
        const RECT client = ClientOnScreen(window);
        // The event gives the client origin, so the size is kept and the frame added back: origin
        // 108,131 with a client area of 784 by 561 and frame widths 8,31,8,8 gives outer
        // 100,100,900,700.
        SetClientOnScreen(window, RECT{event.x, event.y, event.x + RectWidth(client), event.y + RectHeight(client)});
        break;
    }
    case EWindowEventKind::Resized: {
        const RECT client = ClientOnScreen(window);
        SetClientOnScreen(window, RECT{client.left, client.top, client.left + event.x, client.top + event.y});
        break;
    }
    case EWindowEventKind::Exposed:
        // A flag rather than a queued message, so several exposures before the next paint merge
        // into one WM_PAINT.
        window.paintPending = true;
        return;
    case EWindowEventKind::CloseRequested: {
        MSG record = MakeRecord(handle, WM_CLOSE, 0, 0);
        record.time = event.time;
        m_queue.Post(record);
        return;
    }
    default:
        return;
    }
    // Queued, not sent: the procedure should not run in the middle of pumping events.
    ReportGeometry(handle, false);
}

void CWindowSystem::QueueForAll(UINT message, WPARAM wParam, LPARAM lParam, std::uint32_t time)
{
    for (HWND handle : m_windows.GetHandles()) {
        MSG record = MakeRecord(handle, message, wParam, lParam);
        record.time = time;
        m_queue.Post(record);
    }
}

CTranslationTarget CWindowSystem::TargetOf(CWindow& window)
{
    const RECT client = ClientOnScreen(window);
    // The last value says whether any window holds the capture, not whether this one does.
    return CTranslationTarget{window.handle, POINT{client.left, client.top}, RectWidth(client), RectHeight(client),
        (window.windowClass.style & CS_DBLCLKS) != 0, capture != nullptr};
}

// Builds WM_PAINT on demand from the paintPending flags, taking the first window that passes the
// filter. When none does, out is left untouched.
bool CWindowSystem::TakePaint(MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove)
{
    for (HWND handle : m_windows.GetHandles()) {
        CWindow* window = m_windows.Find(handle);
        const MSG record = MakeRecord(handle, WM_PAINT, 0, 0);
        if (!window->paintPending || !MatchesFilter(record, filter, filterMin, filterMax))
            continue;
        *out = record;
        // A look without removal leaves the flag set, so the same paint is found again.
        if (remove)
            window->paintPending = false;
        return true;
    }
    return false;
}

bool CWindowSystem::GetClientSize(HWND handle, UINT* width, UINT* height)
{
    CWindow* window = m_windows.Find(handle);
    if (window == nullptr)
        return false;
    // ClientOnScreen does not return a negative size, so the casts to UINT below cannot wrap.
    const RECT client = ClientOnScreen(*window);
    *width = static_cast<UINT>(RectWidth(client));
    *height = static_cast<UINT>(RectHeight(client));
    return true;
}

std::vector<D3DDISPLAYMODE> CWindowSystem::GetDisplayModes()
{
    return Backend().GetDisplayModes();
}

bool CWindowSystem::GetDesktopMode(D3DDISPLAYMODE* mode)
{
    return Backend().GetDesktopMode(mode);
}

bool CWindowSystem::Present(HWND handle, const BYTE* bgra, UINT width, UINT height, UINT pitch)
{
    CWindow* window = m_windows.Find(handle);
    // An unknown handle answers false before the back end is asked for.
    return window != nullptr && Backend().PresentFrame(window->native, bgra, width, height, pitch);
}

void SetWindowBackend(IWindowBackend* backend)
{
    CWindowSystem::Instance().SetBackend(backend);
}

} // namespace platform::window
