/*
 * Completes an event query by drawing the queue at once and then holding the answer back for a set
 * number of polls, so callers must cope with S_FALSE.
 */
#include "platform/d3d9/SoftQuery.h"

#include "platform/d3d9/TestSettings.h"

#include <cstring>

namespace platform::d3d9 {

HRESULT CSoftQuery::Issue(DWORD flags)
{
    m_shared->FlushDraws();
    HRESULT result = D3DERR_INVALIDCALL;
    if (flags == D3DISSUE_END) {
        m_pendingPolls = GetTestSettings().queryPendingPolls;
        result = D3D_OK;
    }
    return m_shared->recorder.Record("Issue", result, flags);
}

HRESULT CSoftQuery::GetData(void* data, DWORD size, DWORD flags)
{
    m_shared->FlushDraws();
    HRESULT result;
    if ((size != 0 && !data) || (flags & ~D3DGETDATA_FLUSH) != 0) {
        result = D3DERR_INVALIDCALL;
    } else if (m_pendingPolls > 0) {
        // With 2 pending polls, two calls give S_FALSE and the third succeeds.
        --m_pendingPolls;
        result = S_FALSE;
    } else {
        const BYTE signalled[sizeof(BOOL)] = {1, 0, 0, 0};
        // A size of 2 copies only the first two bytes.
        if (data)
            std::memcpy(data, signalled, size < sizeof(BOOL) ? size : sizeof(BOOL));
        result = D3D_OK;
    }
    return m_shared->recorder.Record("GetData", result, size, flags);
}

} // namespace platform::d3d9
