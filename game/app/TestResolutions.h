#pragma once

// The screen sizes a developer key cycles through while checking layouts: the design size
// found at first use, then six common sizes.
#include "engine/core/Geometry.h"

#include <cstddef>
#include <vector>

namespace game {

class TestResolutionList {
public:
    // Built on the first call; never destroyed.
    static TestResolutionList& GetInstance();

    // The next entry, after the last the first, applied.
    void SwitchToNext();

    const std::vector<zj::misc::CVector2>& GetEntries() const { return m_entries; }
    size_t GetIndex() const { return m_index; }

private:
    TestResolutionList();

    std::vector<zj::misc::CVector2> m_entries;
    size_t m_index = 0;
};

// Letterboxed design size and a window of that size.
void ApplyTestResolution(const zj::misc::CVector2& entry);

} // namespace game
