#pragma once

// The real platform entry for a test's lifetime (test binaries that use it link
// gemk_entry_impl): made on construction, shut down and cleared on destruction.

#include "gemkplatform/src/entry/impl/EntryImpl.h"

#include <memory>

namespace gemk::testing {

class CScopedGemk {
public:
    CScopedGemk() { detail::CreateGemk(); }
    ~CScopedGemk() { DestroyGemk(); }
    CScopedGemk(const CScopedGemk&) = delete;
    CScopedGemk& operator=(const CScopedGemk&) = delete;

    // The entry, as GetGemk gives it.
    std::shared_ptr<Entry> operator->() const { return GetGemk(); }
};

} // namespace gemk::testing
