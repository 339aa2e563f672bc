/*
 * Gives an embedded control a site whose replies are mostly constants, so the control can activate
 * without a window while the host keeps charge of painting. The only state is a reference count
 * and a host pointer. The constructor raises the host's back-reference count, and Detach, called
 * directly or by the destructor, lowers it again. References from QueryInterface keep the object
 * alive until the last Release deletes it.
 */
#include "engine/graphics/ControlSite.h"

#include "engine/graphics/Flash.h"
#include "platform/com/ComIds.h"

namespace zj::graphics {

using namespace platform;

CControlSite::CControlSite(CFlash* host) : m_host(host)
{
    if (m_host != nullptr)
        m_host->AddBackReference();
}

CControlSite::~CControlSite()
{
    Detach();
}

// Clearing the pointer makes a second call harmless: when the host detaches first and the
// destructor calls this later, the count is still lowered only once.
void CControlSite::Detach()
{
    if (m_host != nullptr)
        m_host->RemoveBackReference();
    m_host = nullptr;
}

ULONG CControlSite::AddRef()
{
    return ++m_refs;
}

ULONG CControlSite::Release()
{
    // The result is copied to a local because m_refs is gone after the delete. A new site holds 1:
    // one AddRef makes 2, and two Releases give 1, then 0.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CControlSite::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // The two base interfaces have separate vtables, so each id must get the pointer of the
    // matching base. IUnknown is answered from the same base each time, because COM compares
    // IUnknown pointers to tell whether two interfaces belong to one object.
    if (riid == IID_IUnknown || riid == IID_IOleWindow || riid == IID_IOleInPlaceSite || riid == IID_IOleInPlaceSiteEx ||
        riid == IID_IOleInPlaceSiteWindowless || riid == DIID__IShockwaveFlashEvents)
        *object = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (riid == IID_IOleClientSite)
        *object = static_cast<IOleClientSite*>(this);
    else
        return E_NOTIMPL;
    // This reference belongs to the caller, who must give it back with Release.
    AddRef();
    return S_OK;
}

// There is no window: the control is windowless and paints only when the host asks.
HRESULT CControlSite::GetWindow(HWND*)
{
    return E_FAIL;
}

HRESULT CControlSite::GetWindowContext(IOleInPlaceFrame**, IOleInPlaceUIWindow**, RECT*, RECT*, OLEINPLACEFRAMEINFO*)
{
    return S_OK;
}

HRESULT CControlSite::ContextSensitiveHelp(BOOL) { return S_OK; }
HRESULT CControlSite::CanInPlaceActivate() { return S_OK; }
HRESULT CControlSite::OnInPlaceActivate() { return S_OK; }
HRESULT CControlSite::OnUIActivate() { return S_OK; }
HRESULT CControlSite::Scroll(SIZE) { return S_OK; }
HRESULT CControlSite::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT CControlSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT CControlSite::DiscardUndoState() { return S_OK; }
HRESULT CControlSite::DeactivateAndUndo() { return S_OK; }
HRESULT CControlSite::OnPosRectChange(const RECT*) { return S_OK; }
HRESULT CControlSite::OnInPlaceActivateEx(BOOL*, DWORD) { return S_OK; }
HRESULT CControlSite::OnInPlaceDeactivateEx(BOOL) { return S_OK; }
HRESULT CControlSite::CanWindowlessActivate() { return S_OK; }
HRESULT CControlSite::SetFocus(BOOL) { return S_OK; }
HRESULT CControlSite::InvalidateRect(const RECT*, BOOL) { return S_OK; }
HRESULT CControlSite::InvalidateRgn(HRGN, BOOL) { return S_OK; }
HRESULT CControlSite::ScrollRect(INT, INT, const RECT*, const RECT*) { return S_OK; }

// S_FALSE is a success code in COM, so a control sees these refusals only by comparing with S_OK,
// not by testing for failure.
HRESULT CControlSite::RequestUIActivate() { return S_FALSE; }
HRESULT CControlSite::GetCapture() { return S_FALSE; }
HRESULT CControlSite::SetCapture(BOOL) { return S_FALSE; }
HRESULT CControlSite::OnDefWindowMessage(UINT, std::uintptr_t, std::intptr_t, std::intptr_t*) { return S_FALSE; }

HRESULT CControlSite::GetFocus() { return S_OK; }

// The control never paints on its own; the host hands it a context to paint into.
HRESULT CControlSite::GetDC(const RECT*, DWORD, HDC*) { return E_INVALIDARG; }
HRESULT CControlSite::ReleaseDC(HDC) { return E_INVALIDARG; }

HRESULT CControlSite::AdjustRect(RECT* rect)
{
    // The rectangle is left as it came, so nothing is clipped off it.
    return rect != nullptr ? S_OK : E_INVALIDARG;
}

HRESULT CControlSite::SaveObject() { return S_OK; }

HRESULT CControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    // Cleared even though the call fails, so the caller isn't left with an uninitialised pointer.
    if (moniker != nullptr)
        *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT CControlSite::GetContainer(IOleContainer**) { return E_NOINTERFACE; }
HRESULT CControlSite::ShowObject() { return E_NOTIMPL; }
HRESULT CControlSite::OnShowWindow(BOOL) { return E_NOTIMPL; }
HRESULT CControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

} // namespace zj::graphics
