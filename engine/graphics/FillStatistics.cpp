/*
 * Sums drawn and texture areas per frame, in one total and one history per asset for each kind.
 * The Add methods write only to index 0, and NextFrame then shifts every history and opens a new,
 * empty frame.
 */
#include "engine/graphics/FillStatistics.h"

#include <algorithm>

namespace zj::graphics {

using zj::core::CKeyString;

void CFillStatistics::AddDrawnArea(const CKeyString& assetId, float area, uint32_t count)
{
    const float value = static_cast<float>(count) * area;
    m_drawn[0] += value;
    EntryOf(m_drawnPerAsset, m_lastDrawn, assetId)[0] += value;
}

void CFillStatistics::AddTextureArea(const CKeyString& assetId, float area, uint32_t count)
{
    const float value = static_cast<float>(count) * area;
    m_texture[0] += value;
    EntryOf(m_texturePerAsset, m_lastTexture, assetId)[0] += value;
}

void CFillStatistics::NextFrame()
{
    Shift(m_drawn);
    Shift(m_texture);
    // Entries are never erased: an asset idle for 32 frames keeps a history of zeros.
    for (auto& entry : m_drawnPerAsset)
        Shift(entry.second);
    for (auto& entry : m_texturePerAsset)
        Shift(entry.second);
}

const CFillStatistics::CHistory* CFillStatistics::FindDrawnHistory(const CKeyString& assetId) const
{
    return Find(m_drawnPerAsset, assetId);
}

const CFillStatistics::CHistory* CFillStatistics::FindTextureHistory(const CKeyString& assetId) const
{
    return Find(m_texturePerAsset, assetId);
}

CFillStatistics::CHistory& CFillStatistics::EntryOf(CPerAsset& map, CPerAsset::value_type*& last, const CKeyString& assetId)
{
    // Repeated adds for one asset skip building a key and searching. The pointer must belong to
    // this same map, hence one per map; it stays valid because std::map does not move its nodes on
    // insertion.
    if (last != nullptr && last->first.Equals(CKeyString::kNarrow, assetId))
        return last->second;
    CKey key;
    key.AssignN(CKeyString::kNarrow, assetId.GetData(), assetId.GetLength());
    auto found = map.try_emplace(key, CHistory{}).first;
    last = &*found;
    return found->second;
}

const CFillStatistics::CHistory* CFillStatistics::Find(const CPerAsset& map, const CKeyString& assetId)
{
    CKey key;
    key.AssignN(CKeyString::kNarrow, assetId.GetData(), assetId.GetLength());
    const auto found = map.find(key);
    return found != map.end() ? &found->second : nullptr;
}

void CFillStatistics::Shift(CHistory& history)
{
    // Copies from the back, so each value is moved before its slot is overwritten.
    std::copy_backward(history.begin(), history.end() - 1, history.end());
    history[0] = 0;
}

CFillStatistics& GetFillStatistics()
{
    static CFillStatistics* statistics = new CFillStatistics;
    return *statistics;
}

} // namespace zj::graphics
