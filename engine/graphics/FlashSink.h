#pragma once

// The event sink of a Flash host's control. The host needs none of the events, so the
// known ones are taken and dropped. Plain reference count, main thread only.
#include "platform/com/ComInterfaces.h"

namespace zj::graphics {

class CFlash;

class CFlashSink final : public platform::_IShockwaveFlashEvents {
public:
    // The dispatch ids of the control's events.
    static constexpr platform::DISPID kFsCommand = 150;
    static constexpr platform::DISPID kOnProgress = 1958;
    static constexpr platform::DISPID kOnReadyStateChange = -609;

    // Counted once, for the host; raises the host's back-reference count.
    explicit CFlashSink(CFlash* host);
    CFlashSink(const CFlashSink&) = delete;
    CFlashSink& operator=(const CFlashSink&) = delete;

    // Advises the sink on the object's event connection point; nothing when the object
    // has no connection points or none for the events.
    void Connect(platform::IComUnknown* object);
    // Unadvises and releases the connection point.
    void Disconnect();
    // Forgets the host (lowering its count).
    void Detach();
    platform::DWORD GetCookie() const { return m_cookie; }

    platform::ULONG AddRef() override;
    platform::ULONG Release() override;
    platform::HRESULT QueryInterface(platform::REFIID riid, void** object) override;
    platform::HRESULT GetTypeInfoCount(platform::UINT* count) override;
    platform::HRESULT GetTypeInfo(platform::UINT index, platform::LCID locale, platform::ITypeInfo** info) override;
    platform::HRESULT GetIDsOfNames(platform::REFIID riid, platform::LPOLESTR* names, platform::UINT count,
        platform::LCID locale, platform::DISPID* ids) override;
    platform::HRESULT Invoke(platform::DISPID member, platform::REFIID riid, platform::LCID locale,
        platform::WORD flags, platform::DISPPARAMS* parameters, platform::VARIANT* result,
        platform::EXCEPINFO* exception, platform::UINT* argumentError) override;

private:
    ~CFlashSink();

    platform::ULONG m_refs = 1;
    platform::IConnectionPoint* m_point = nullptr;
    platform::DWORD m_cookie = 0;
    CFlash* m_host;
};

} // namespace zj::graphics
