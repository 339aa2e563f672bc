#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qe::scripts {

class CBlockBase;

// The blocks of a set by guid, for the wiring: a guid maps to the positions of its
// blocks in set order. Sorted rather than hashed, so that guids chosen by a level file
// cannot make the lookups slow.
class CBlockIndex {
public:
    // The range of positions of one guid; empty for a guid no block has.
    struct CRange {
        const std::pair<uint64_t, int32_t>* begin = nullptr;
        const std::pair<uint64_t, int32_t>* end = nullptr;
        // The number of the guid among the distinct guids; -1 for none.
        int32_t slot = -1;
    };

    explicit CBlockIndex(const std::vector<CBlockBase*>& blocks);

    CRange Find(uint64_t guid) const;
    CBlockBase* At(int32_t position) const { return m_blocks[static_cast<size_t>(position)]; }
    int32_t GetSlotCount() const { return static_cast<int32_t>(m_slots.size()); }

private:
    const std::vector<CBlockBase*>& m_blocks;
    // (guid, position), ordered by both.
    std::vector<std::pair<uint64_t, int32_t>> m_entries;
    // The first entry of each distinct guid.
    std::vector<uint32_t> m_slots;
};

// Gives every block the blocks that depend on it (those whose input lists name its guid,
// itself included) in set order, and a group or cycle its members, in one pass over the
// blocks and their lists.
void WireBlocks(const std::vector<CBlockBase*>& blocks);

} // namespace qe::scripts
