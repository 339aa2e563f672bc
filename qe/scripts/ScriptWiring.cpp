/*
 * Links blocks that refer to each other by guid. An index sorted by guid is built first, then each
 * block's input lists are looked up in it to find which blocks depend on which, and finally each
 * block receives its dependents as an array of pointers. Blocks with members resolve them through
 * the same index, which lives only as long as the wiring.
 */
#include "qe/scripts/ScriptWiring.h"

#include "qe/scripts/BlockBase.h"
#include "qe/scripts/GroupBlocks.h"

#include <algorithm>
#include <memory>

namespace qe::scripts {

CBlockIndex::CBlockIndex(const std::vector<CBlockBase*>& blocks) : m_blocks(blocks)
{
    m_entries.reserve(blocks.size());
    for (size_t p = 0; p < blocks.size(); ++p)
        m_entries.emplace_back(blocks[p]->GetGuid(), static_cast<int32_t>(p));
    // Pairs sort by guid and then by position, so blocks sharing a guid stay in set order.
    std::sort(m_entries.begin(), m_entries.end());
    for (size_t e = 0; e < m_entries.size(); ++e) {
        // A slot holds the first entry of each distinct guid: guids 5, 5, 9 give slots 0 and 2.
        if (e == 0 || m_entries[e].first != m_entries[e - 1].first)
            m_slots.push_back(static_cast<uint32_t>(e));
    }
}

CBlockIndex::CRange CBlockIndex::Find(uint64_t guid) const
{
    const auto first = std::lower_bound(m_slots.begin(), m_slots.end(), guid,
                                        [this](uint32_t entry, uint64_t value) { return m_entries[entry].first < value; });
    CRange range;
    if (first == m_slots.end() || m_entries[*first].first != guid)
        return range;
    const auto next = first + 1;
    // With those slots, guid 5 yields entries 0 up to 2; the last slot runs to the end of the
    // entries.
    const size_t end = next != m_slots.end() ? *next : m_entries.size();
    range.begin = m_entries.data() + *first;
    range.end = m_entries.data() + end;
    range.slot = static_cast<int32_t>(first - m_slots.begin());
    return range;
}

namespace {

// The positions of the dependents of every block: each block is added to the blocks of
// every guid in its lists, once per block however often its lists name the guid.
std::vector<std::vector<int32_t>> CollectDependents(const std::vector<CBlockBase*>& blocks, const CBlockIndex& index)
{
    std::vector<std::vector<int32_t>> dependents(blocks.size());
    std::vector<int32_t> lastVisitor(static_cast<size_t>(index.GetSlotCount()), -1);
    std::vector<dump::CGuidListView> lists;
    for (size_t p = 0; p < blocks.size(); ++p) {
        const auto position = static_cast<int32_t>(p);
        lists.clear();
        blocks[p]->AppendInputLists(&lists);
        for (const dump::CGuidListView& list : lists) {
            for (uint32_t i = 0; i < list.Count(); ++i) {
                const CBlockIndex::CRange range = index.Find(list.Guid(i));
                // Skips guids that no block has, and guids this block has already visited, even
                // through another of its lists. Comparing positions saves clearing the array for
                // each block.
                if (range.slot < 0 || lastVisitor[static_cast<size_t>(range.slot)] == position)
                    continue;
                lastVisitor[static_cast<size_t>(range.slot)] = position;
                for (auto entry = range.begin; entry != range.end; ++entry)
                    dependents[static_cast<size_t>(entry->second)].push_back(position);
            }
        }
    }
    return dependents;
}

} // namespace

void WireBlocks(const std::vector<CBlockBase*>& blocks)
{
    const CBlockIndex index(blocks);
    const std::vector<std::vector<int32_t>> dependents = CollectDependents(blocks, index);
    for (size_t p = 0; p < blocks.size(); ++p) {
        CBlockBase* block = blocks[p];
        const std::vector<int32_t>& list = dependents[p];
        if (!list.empty()) {
            std::unique_ptr<CBlockBase*[]> array(new CBlockBase*[list.size()]);
            // Positions were collected in ascending order, so dependents are stored in set order.
            for (size_t d = 0; d < list.size(); ++d)
                array[d] = blocks[static_cast<size_t>(list[d])];
            block->SetDependents(std::move(array), static_cast<int32_t>(list.size()));
        }
        if (auto* members = dynamic_cast<CMembersBlock*>(block))
            members->WireMembers(index);
    }
}

} // namespace qe::scripts
