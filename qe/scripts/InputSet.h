#pragma once

#include "qe/scripts/ScriptDumpFormat.h"

#include <cstdint>
#include <vector>

namespace qe::scripts {

class CBlockBase;

// One input list of a block record with the inputs that have completed so far: every
// satisfied guid is in the list and is kept once, sorted by its high half, then its low
// half. Complete when every guid of the list is satisfied, so an empty list always is;
// a guid listed twice is one input (counting it twice would leave the set waiting for
// ever).
class CInputSet {
public:
    explicit CInputSet(const dump::CGuidListView& list);

    bool Contains(uint64_t guid) const;
    bool Contains(const CBlockBase& block) const;
    // Records guid when the list holds it and answers whether the set is now complete;
    // a guid the list does not hold changes nothing and answers false.
    bool MarkDone(uint64_t guid);
    bool MarkDone(const CBlockBase& block);
    bool IsComplete() const { return m_done.size() == m_distinct; }
    // Forgets every satisfied input.
    void Reset() { m_done.clear(); }

    // The number of guids in the list, repeats included.
    int32_t GetCount() const { return m_count; }
    const std::vector<uint64_t>& GetDone() const { return m_done; }
    dump::CGuidListView List() const { return dump::CGuidListView(m_list, static_cast<uint32_t>(m_count)); }

private:
    const uint8_t* m_list;
    int32_t m_count;
    size_t m_distinct;
    std::vector<uint64_t> m_done;
};

} // namespace qe::scripts
