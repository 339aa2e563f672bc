#pragma once

#include "gemkplatform/src/entry/Entry.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace gemk::detail {

// The process's entry pointer and the count of CreateGemk calls not yet matched by
// DestroyGemk. Worker threads read the pointer while the owner installs or clears it, so
// it is only touched through the atomic shared-pointer functions.
class GemkEntryHolder {
public:
    static GemkEntryHolder& Instance();

    std::shared_ptr<EntryBase> Get() const;
    // Installs the entry (empty clears it) and gives back the one it replaced.
    std::shared_ptr<EntryBase> Exchange(std::shared_ptr<EntryBase> entry);
    std::atomic<int32_t>& CreationCounter() { return m_CreationCounter; }

private:
    GemkEntryHolder() = default;
    // At process exit: an entry never destroyed is reported and shut down.
    ~GemkEntryHolder();

    std::atomic<int32_t> m_CreationCounter{0};
    std::shared_ptr<EntryBase> m_Entry;
};

} // namespace gemk::detail
