#pragma once

#include "gemkplatform/src/entry/Entry.h"

#include <memory>

namespace gemk::detail {

// The process's entry pointer. Worker threads read it while the owner installs or clears
// it, so it is only touched through the atomic shared-pointer functions.
class GemkEntryHolder {
public:
    static GemkEntryHolder& Instance();

    std::shared_ptr<EntryBase> Get() const;
    // Installs the entry (empty clears it) and gives back the one it replaced.
    std::shared_ptr<EntryBase> Exchange(std::shared_ptr<EntryBase> entry);

private:
    GemkEntryHolder() = default;

    std::shared_ptr<EntryBase> m_Entry;
};

} // namespace gemk::detail
