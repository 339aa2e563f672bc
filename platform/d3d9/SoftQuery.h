#pragma once

// The event query: once issued it reports the configured number of pending polls,
// then that everything before it has been drawn (the device draws what it queued first).
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/SoftObject.h"

#include <memory>

namespace platform::d3d9 {

class CSoftQuery : public CRefCounted<IDirect3DQuery9> {
public:
    explicit CSoftQuery(std::shared_ptr<SDeviceShared> shared) : m_shared(std::move(shared)) {}

    D3DQUERYTYPE GetType() override { return D3DQUERYTYPE_EVENT; }
    DWORD GetDataSize() override { return sizeof(BOOL); }
    HRESULT Issue(DWORD flags) override;
    HRESULT GetData(void* data, DWORD size, DWORD flags) override;

private:
    std::shared_ptr<SDeviceShared> m_shared;
    UINT m_pendingPolls = 0;
};

} // namespace platform::d3d9
