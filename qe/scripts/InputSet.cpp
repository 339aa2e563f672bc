#include "qe/scripts/InputSet.h"

#include "qe/scripts/BlockBase.h"

#include <algorithm>

namespace qe::scripts {

CInputSet::CInputSet(const dump::CGuidListView& list)
    : m_list(list.Data()), m_count(static_cast<int32_t>(list.Count()))
{
    std::vector<uint64_t> guids;
    guids.reserve(list.Count());
    for (uint32_t i = 0; i < list.Count(); ++i)
        guids.push_back(list.Guid(i));
    std::sort(guids.begin(), guids.end());
    m_distinct = static_cast<size_t>(std::unique(guids.begin(), guids.end()) - guids.begin());
}

bool CInputSet::Contains(uint64_t guid) const
{
    return List().Contains(guid);
}

bool CInputSet::Contains(const CBlockBase& block) const
{
    return Contains(block.GetGuid());
}

bool CInputSet::MarkDone(uint64_t guid)
{
    if (!Contains(guid))
        return false;
    // A guid is its high half above its low half, so its numeric order is the order by
    // high half, then low half.
    const auto at = std::lower_bound(m_done.begin(), m_done.end(), guid);
    if (at == m_done.end() || *at != guid)
        m_done.insert(at, guid);
    return IsComplete();
}

bool CInputSet::MarkDone(const CBlockBase& block)
{
    return MarkDone(block.GetGuid());
}

} // namespace qe::scripts
