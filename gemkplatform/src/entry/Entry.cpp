#include "gemkplatform/src/entry/Entry.h"

#include "gemkplatform/src/entry/detail/GemkEntryHolder.h"

#include <atomic>
#include <utility>

namespace gemk {

namespace detail {

GemkEntryHolder& GemkEntryHolder::Instance()
{
    static GemkEntryHolder holder;
    return holder;
}

std::shared_ptr<EntryBase> GemkEntryHolder::Get() const
{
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

} // namespace gemk
