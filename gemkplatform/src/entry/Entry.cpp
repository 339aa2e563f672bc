/*
 * Hands out the process's one entry and takes it down. The holder keeps it in a shared pointer
 * that is read and replaced atomically, so GetGemk gets either the installed entry or nothing.
 * DestroyGemk counts calls down and, at zero, swaps the entry out before its Shutdown; the
 * holder's destructor does the same for an entry that is still installed.
 */
#include "gemkplatform/src/entry/Entry.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/detail/GemkEntryHolder.h"

#include <atomic>
#include <utility>

namespace gemk {

namespace detail {

GemkEntryHolder& GemkEntryHolder::Instance()
{
    // The logger is made first so that it outlives the holder, whose destructor logs.
    log::Logger::Instance();
    static GemkEntryHolder holder;
    return holder;
}

GemkEntryHolder::~GemkEntryHolder()
{
    std::shared_ptr<EntryBase> entry = Exchange(nullptr);
    if (!entry)
        return;
    m_CreationCounter = 0;
    GEMK_LOG(log::Level::Error).Message("Gemk was not destroyed properly. Destroying it now");
    entry->Shutdown();
}

std::shared_ptr<EntryBase> GemkEntryHolder::Get() const
{
    // A plain read of the pointer beside a concurrent Exchange would be a data race.
    return std::atomic_load(&m_Entry);
}

std::shared_ptr<EntryBase> GemkEntryHolder::Exchange(std::shared_ptr<EntryBase> entry)
{
    return std::atomic_exchange(&m_Entry, std::move(entry));
}

} // namespace detail

std::shared_ptr<Entry> GetGemk()
{
    return detail::GemkEntryHolder::Instance().Get();
}

void DestroyGemk()
{
    detail::GemkEntryHolder& holder = detail::GemkEntryHolder::Instance();
    std::atomic<int32_t>& counter = holder.CreationCounter();
    if (counter.load() < 0)
        GEMK_LOG(log::Level::Error).Message("DestroyGemk() was called more times than CreateGemk()");
    if (--counter != 0)
        return;
    // Taken out first: from here on GetGemk gives nothing, while the services go.
    std::shared_ptr<detail::EntryBase> entry = holder.Exchange(nullptr);
    // After the exchange, a count of 1 means this local pointer is the last owner. A higher count
    // is only logged: Shutdown still runs below.
    if (!entry || entry.use_count() != 1) {
        GEMK_LOG(log::Level::Error)
            .Message("Destroying Gemk while holding pointer on it. Instance of Gemk will not be valid after this "
                     "moment");
    }
    if (entry)
        entry->Shutdown();
}

} // namespace gemk
