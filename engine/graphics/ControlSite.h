#pragma once

// The client and in-place site that a Flash host gives its control: windowless, with no
// window, no container and no painting of its own (the host asks the control to paint).
// Plain reference count, main thread only.
#include "platform/com/ComInterfaces.h"

namespace zj::graphics {

class CFlash;

class CControlSite final : public platform::IOleInPlaceSiteWindowless, public platform::IOleClientSite {
public:
    // Counted once, for the host; raises the host's back-reference count.
    explicit CControlSite(CFlash* host);
    CControlSite(const CControlSite&) = delete;
    CControlSite& operator=(const CControlSite&) = delete;

    // Forgets the host (lowering its count), so that a control that keeps the site past
    // its host touches nothing of it.
    void Detach();
    platform::IOleClientSite* ClientSite() { return this; }

    platform::ULONG AddRef() override;
    platform::ULONG Release() override;
    platform::HRESULT QueryInterface(platform::REFIID riid, void** object) override;

    // IOleWindow
    platform::HRESULT GetWindow(platform::HWND* window) override;
    platform::HRESULT ContextSensitiveHelp(platform::BOOL enterMode) override;
    // IOleInPlaceSite
    platform::HRESULT CanInPlaceActivate() override;
    platform::HRESULT OnInPlaceActivate() override;
    platform::HRESULT OnUIActivate() override;
    platform::HRESULT GetWindowContext(platform::IOleInPlaceFrame** frame, platform::IOleInPlaceUIWindow** document,
        platform::RECT* position, platform::RECT* clip, platform::OLEINPLACEFRAMEINFO* frameInfo) override;
    platform::HRESULT Scroll(platform::SIZE extent) override;
    platform::HRESULT OnUIDeactivate(platform::BOOL undoable) override;
    platform::HRESULT OnInPlaceDeactivate() override;
    platform::HRESULT DiscardUndoState() override;
    platform::HRESULT DeactivateAndUndo() override;
    platform::HRESULT OnPosRectChange(const platform::RECT* position) override;
    // IOleInPlaceSiteEx
    platform::HRESULT OnInPlaceActivateEx(platform::BOOL* noRedraw, platform::DWORD flags) override;
    platform::HRESULT OnInPlaceDeactivateEx(platform::BOOL noRedraw) override;
    platform::HRESULT RequestUIActivate() override;
    // IOleInPlaceSiteWindowless
    platform::HRESULT CanWindowlessActivate() override;
    platform::HRESULT GetCapture() override;
    platform::HRESULT SetCapture(platform::BOOL capture) override;
    platform::HRESULT GetFocus() override;
    platform::HRESULT SetFocus(platform::BOOL focus) override;
    platform::HRESULT GetDC(const platform::RECT* rect, platform::DWORD flags, platform::HDC* dc) override;
    platform::HRESULT ReleaseDC(platform::HDC dc) override;
    platform::HRESULT InvalidateRect(const platform::RECT* rect, platform::BOOL erase) override;
    platform::HRESULT InvalidateRgn(platform::HRGN region, platform::BOOL erase) override;
    platform::HRESULT ScrollRect(platform::INT dx, platform::INT dy, const platform::RECT* scroll,
        const platform::RECT* clip) override;
    platform::HRESULT AdjustRect(platform::RECT* rect) override;
    platform::HRESULT OnDefWindowMessage(platform::UINT message, std::uintptr_t wParam, std::intptr_t lParam,
        std::intptr_t* result) override;
    // IOleClientSite
    platform::HRESULT SaveObject() override;
    platform::HRESULT GetMoniker(platform::DWORD assign, platform::DWORD which, platform::IMoniker** moniker) override;
    platform::HRESULT GetContainer(platform::IOleContainer** container) override;
    platform::HRESULT ShowObject() override;
    platform::HRESULT OnShowWindow(platform::BOOL show) override;
    platform::HRESULT RequestNewObjectLayout() override;

private:
    ~CControlSite();

    platform::ULONG m_refs = 1;
    CFlash* m_host;
};

} // namespace zj::graphics
