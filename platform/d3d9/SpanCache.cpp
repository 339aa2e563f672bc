#include "platform/d3d9/SpanCache.h"

#include <algorithm>

namespace platform::d3d9 {

std::uint64_t SSpanCacheKey::Hash() const
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const std::uint64_t word : words) {
        h ^= word + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    return h ^ (h >> 31);
}

void CSpanCache::StartBatch(size_t budget)
{
    ++m_batch;
    m_budget = budget;
    if (m_bytes > m_budget)
        EvictUnused();
}

const SCachedTriangle* CSpanCache::Find(const SSpanCacheKey& key, std::uint64_t hash)
{
    if (m_triangles.empty())
        return nullptr;
    const auto found = m_triangles.find(hash);
    if (found == m_triangles.end() || !(found->second.key == key))
        return nullptr;
    found->second.lastBatch = m_batch;
    return &found->second;
}

bool CSpanCache::ShouldRecord(std::uint64_t hash)
{
    // A set of kSeenWays recent hashes per bucket, the newest first.
    std::uint64_t* ways = m_seen.data() + (hash & (kSeenSlots / kSeenWays - 1)) * kSeenWays;
    bool seen = false;
    for (size_t i = 0; i < kSeenWays; ++i)
        seen = seen || ways[i] == hash;
    if (!seen) {
        std::copy_backward(ways, ways + kSeenWays - 1, ways + kSeenWays);
        ways[0] = hash;
    }
    return seen && m_budget > 0;
}

void CSpanCache::BeginRecord()
{
    m_record.spans.clear();
    m_recordTexels = 0;
}

std::uint32_t* CSpanCache::AddSpan(std::int32_t y, std::int32_t x0, std::int32_t count)
{
    m_record.spans.push_back({y, x0, count, false, m_recordTexels});
    const size_t offset = m_recordTexels;
    m_recordTexels += static_cast<size_t>(count);
    if (m_record.texels.size() < m_recordTexels + kPad)
        m_record.texels.resize(m_recordTexels + kPad);
    return m_record.texels.data() + offset;
}

size_t CSpanCache::BytesOf(size_t spans, size_t texels)
{
    return sizeof(SCachedTriangle) + sizeof(SSpanCacheKey) + spans * sizeof(SCachedSpan) + texels * sizeof(std::uint32_t);
}

void CSpanCache::EndRecord(const SSpanCacheKey& key, std::uint64_t hash)
{
    const size_t bytes = BytesOf(m_record.spans.size(), m_recordTexels);
    if (m_bytes + bytes > m_budget)
        EvictUnused();
    if (m_bytes + bytes > m_budget)
        return;
    const auto found = m_triangles.find(hash);
    if (found != m_triangles.end()) {
        m_bytes -= BytesOf(found->second.spans.size(), found->second.texels.size());
        m_triangles.erase(found);
    }
    SCachedTriangle& kept = m_triangles[hash];
    kept.key = key;
    kept.spans = m_record.spans;
    kept.texels.assign(m_record.texels.begin(), m_record.texels.begin() + static_cast<std::ptrdiff_t>(m_recordTexels));
    kept.lastBatch = m_batch;
    m_bytes += bytes;
}

// Drops what this batch did not use.
void CSpanCache::EvictUnused()
{
    for (auto it = m_triangles.begin(); it != m_triangles.end();) {
        if (it->second.lastBatch != m_batch) {
            m_bytes -= BytesOf(it->second.spans.size(), it->second.texels.size());
            it = m_triangles.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform::d3d9
