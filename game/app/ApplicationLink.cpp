/*
 * Holds one atomic pointer to a link owned by the caller; the release store pairs with the acquire
 * load, so a thread that sees the pointer also sees the fields filled in before it was set.
 */
#include "game/app/ApplicationLink.h"

#include <atomic>

namespace game {

namespace {
std::atomic<const CApplicationLink*> g_link{nullptr};
}

void SetApplicationLink(const CApplicationLink* link)
{
    g_link.store(link, std::memory_order_release);
}

const CApplicationLink* GetApplicationLink()
{
    return g_link.load(std::memory_order_acquire);
}

void DebugPrint(const char* format, ...)
{
    const CApplicationLink* link = GetApplicationLink();
    if (!link || !link->debugLog || !format)
        return;
    va_list args;
    va_start(args, format);
    link->debugLog->DebugLog(format, args);
    va_end(args);
}

} // namespace game
