#pragma once

// The COM interfaces between the engine and an embedded control, with the methods the
// engine calls or answers, in their documented order and meaning. platform::IUnknown
// (AddRef, Release) is shared with the graphics device; the interfaces here add
// QueryInterface on IComUnknown, whose identifier is IID_IUnknown.
#include "platform/com/ComTypes.h"

namespace platform {

class IComUnknown : public IUnknown {
public:
    // The object's interface riid into *object, counted; E_NOINTERFACE (and null) when it
    // has none, E_POINTER for no out pointer.
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
};

class IClassFactory : public IComUnknown {
public:
    virtual HRESULT CreateInstance(IComUnknown* outer, REFIID riid, void** object) = 0;
};

class IOleWindow : public IComUnknown {
public:
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;
};

class IOleClientSite : public IComUnknown {
public:
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT GetContainer(IOleContainer** container) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;
};

class IOleInPlaceSite : public IOleWindow {
public:
    virtual HRESULT CanInPlaceActivate() = 0;
    virtual HRESULT OnInPlaceActivate() = 0;
    virtual HRESULT OnUIActivate() = 0;
    virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
        RECT* clip, OLEINPLACEFRAMEINFO* frameInfo) = 0;
    virtual HRESULT Scroll(SIZE extent) = 0;
    virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
    virtual HRESULT OnInPlaceDeactivate() = 0;
    virtual HRESULT DiscardUndoState() = 0;
    virtual HRESULT DeactivateAndUndo() = 0;
    virtual HRESULT OnPosRectChange(const RECT* position) = 0;
};

class IOleInPlaceSiteEx : public IOleInPlaceSite {
public:
    virtual HRESULT OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) = 0;
    virtual HRESULT OnInPlaceDeactivateEx(BOOL noRedraw) = 0;
    virtual HRESULT RequestUIActivate() = 0;
};

class IOleInPlaceSiteWindowless : public IOleInPlaceSiteEx {
public:
    virtual HRESULT CanWindowlessActivate() = 0;
    virtual HRESULT GetCapture() = 0;
    virtual HRESULT SetCapture(BOOL capture) = 0;
    virtual HRESULT GetFocus() = 0;
    virtual HRESULT SetFocus(BOOL focus) = 0;
    virtual HRESULT GetDC(const RECT* rect, DWORD flags, HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT InvalidateRect(const RECT* rect, BOOL erase) = 0;
    virtual HRESULT InvalidateRgn(HRGN region, BOOL erase) = 0;
    virtual HRESULT ScrollRect(INT dx, INT dy, const RECT* scroll, const RECT* clip) = 0;
    virtual HRESULT AdjustRect(RECT* rect) = 0;
    virtual HRESULT OnDefWindowMessage(UINT message, std::uintptr_t wParam, std::intptr_t lParam,
        std::intptr_t* result) = 0;
};

class IOleObject : public IComUnknown {
public:
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT Close(DWORD saveOption) = 0;
    virtual HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
        const RECT* position) = 0;
};

class IOleInPlaceObject : public IOleWindow {
public:
    virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;
};

class IOleInPlaceObjectWindowless : public IOleInPlaceObject {};

using ContinueCallback = BOOL (*)(ULONG_PTR);

class IViewObject : public IComUnknown {
public:
    // Paints the object's content into drawDc; null bounds mean the rectangle the object
    // was placed at.
    virtual HRESULT Draw(DWORD aspect, LONG index, void* aspectData, DVTARGETDEVICE* targetDevice, HDC targetDc,
        HDC drawDc, const RECT* bounds, const RECT* windowBounds, ContinueCallback keepGoing,
        ULONG_PTR keepGoingArgument) = 0;
};

class IConnectionPoint : public IComUnknown {
public:
    virtual HRESULT Advise(IComUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
};

class IConnectionPointContainer : public IComUnknown {
public:
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;
};

class IDispatch : public IComUnknown {
public:
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* parameters,
        VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
};

// The Flash control's own dispatch interface, as far as the host calls it.
class IShockwaveFlash : public IDispatch {
public:
    virtual HRESULT put_WMode(BSTR mode) = 0;
    // 2 stretches the movie to the rectangle it is given.
    virtual HRESULT put_ScaleMode(int mode) = 0;
    virtual HRESULT put_Movie(BSTR path) = 0;
    virtual HRESULT Play() = 0;
    virtual HRESULT StopPlay() = 0;
    virtual HRESULT GotoFrame(LONG frame) = 0;
    virtual HRESULT IsPlaying(VARIANT_BOOL* playing) = 0;
    // A new string into *value that the caller frees.
    virtual HRESULT GetVariable(BSTR name, BSTR* value) = 0;
    virtual HRESULT SetVariable(BSTR name, BSTR value) = 0;
};

// The control's events, delivered through IDispatch::Invoke.
class _IShockwaveFlashEvents : public IDispatch {};

} // namespace platform
