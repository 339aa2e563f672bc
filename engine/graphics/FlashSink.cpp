/*
 * Receives the events of a Flash control through a COM connection point and answers them without
 * acting on them. The object starts with one reference and deletes itself when the last one goes;
 * its destructor then leaves the connection point and lowers the host's back-reference count.
 * Disconnect clears both the point and the cookie, so a later Connect can start afresh.
 */
#include "engine/graphics/FlashSink.h"

#include "engine/graphics/Flash.h"
#include "platform/com/ComIds.h"

namespace zj::graphics {

using namespace platform;

CFlashSink::CFlashSink(CFlash* host) : m_host(host)
{
    if (m_host != nullptr)
        m_host->AddBackReference();
}

CFlashSink::~CFlashSink()
{
    Disconnect();
    Detach();
}

void CFlashSink::Detach()
{
    // Clearing the pointer below keeps the destructor from lowering the count twice after an
    // explicit Detach.
    if (m_host != nullptr)
        m_host->RemoveBackReference();
    m_host = nullptr;
}

void CFlashSink::Connect(IComUnknown* object)
{
    if (object == nullptr || m_point != nullptr)
        return;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
        container == nullptr)
        return;
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(DIID__IShockwaveFlashEvents, &point)) && point != nullptr) {
        m_point = point;
        // After a failed Advise the point is still held; cookie 0 tells Disconnect to release it
        // without Unadvise.
        if (FAILED(m_point->Advise(static_cast<IDispatch*>(this), &m_cookie)))
            m_cookie = 0;
    }
    container->Release();
}

void CFlashSink::Disconnect()
{
    if (m_point == nullptr)
        return;
    IConnectionPoint* point = m_point;
    // Cleared before the outgoing calls, so that a nested Disconnect returns at once.
    m_point = nullptr;
    if (m_cookie != 0)
        point->Unadvise(m_cookie);
    m_cookie = 0;
    point->Release();
}

ULONG CFlashSink::AddRef()
{
    return ++m_refs;
}

ULONG CFlashSink::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CFlashSink::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID__IShockwaveFlashEvents)
        return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    // The reference belongs to the caller, who has to release it.
    AddRef();
    return S_OK;
}

HRESULT CFlashSink::GetTypeInfoCount(UINT*)
{
    return E_NOTIMPL;
}

HRESULT CFlashSink::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT CFlashSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT CFlashSink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    switch (member) {
    case kFsCommand:
    case kOnProgress:
    case kOnReadyStateChange:
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace zj::graphics
