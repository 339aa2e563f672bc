/*
 * Hands out pixel records as opaque HDC values and keeps the address of each live one in a locked,
 * process-wide set. A handle is looked up there by address before it is dereferenced, so a foreign
 * or deleted one is refused without being read.
 */
#include "platform/com/DeviceContext.h"

#include <mutex>
#include <set>

namespace platform {

namespace {

struct CContexts {
    std::mutex lock;
    std::set<const CDcPixels*> live;
};

CContexts& Contexts()
{
    static CContexts contexts;
    return contexts;
}

} // namespace

HDC CreatePixelsDC(BYTE* bits, LONG width, LONG height, LONG pitch)
{
    // Dividing avoids overflowing width * 4: for width 10, pitch 40 passes, while 39 / 4 = 9 is
    // refused.
    if (bits == nullptr || width < 1 || height < 1 || pitch / 4 < width)
        return nullptr;
    auto* record = new CDcPixels{bits, width, height, pitch};
    CContexts& contexts = Contexts();
    std::lock_guard<std::mutex> guard(contexts.lock);
    contexts.live.insert(record);
    return reinterpret_cast<HDC>(record);
}

BOOL DeletePixelsDC(HDC dc)
{
    const auto* record = reinterpret_cast<const CDcPixels*>(dc);
    CContexts& contexts = Contexts();
    {
        std::lock_guard<std::mutex> guard(contexts.lock);
        // Only the call that removes the entry goes on to delete the record.
        if (contexts.live.erase(record) == 0)
            return FALSE;
    }
    delete record;
    return TRUE;
}

bool GetDCPixels(HDC dc, CDcPixels* pixels)
{
    const auto* record = reinterpret_cast<const CDcPixels*>(dc);
    CContexts& contexts = Contexts();
    std::lock_guard<std::mutex> guard(contexts.lock);
    if (contexts.live.count(record) == 0)
        return false;
    if (pixels != nullptr)
        *pixels = *record;
    return true;
}

} // namespace platform
