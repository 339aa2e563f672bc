/*
 * Keeps the fetched texels of repeated triangles within a byte budget. A batch opens with
 * StartBatch; each triangle is then looked up by Find, and on a miss ShouldRecord decides whether
 * BeginRecord, AddSpan and EndRecord store it. Finds also link the triangles in drawing order, so
 * a repeated sequence skips most map lookups. Those links are raw pointers into the map, which
 * survive insertion but not erasure.
 */
#include "platform/d3d9/SpanCache.h"

#include <immintrin.h>

#include <algorithm>

namespace platform::d3d9 {

std::uint64_t SSpanCacheKey::Hash() const
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const std::uint64_t word : words) {
        h ^= word + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    // Folds the high bits down, because ShouldRecord picks its bucket from the low bits alone.
    return h ^ (h >> 31);
}

void CSpanCache::StartBatch(size_t budget)
{
    ++m_batch;
    m_previous = nullptr;
    m_budget = budget;
    // The batch number has just moved on, so no kept triangle carries it: a budget below the bytes
    // held empties the cache.
    if (m_bytes > m_budget)
        EvictUnused();
}

const SCachedTriangle* CSpanCache::Find(const SSpanCacheKey& key, std::uint64_t hash)
{
    if (m_triangles.empty())
        return nullptr;
    SCachedTriangle* expected = m_previous ? m_previous->next : m_first;
    if (!expected || expected->hash != hash) {
        const auto found = m_triangles.find(hash);
        expected = found == m_triangles.end() ? nullptr : &found->second;
    }
    // An equal hash is not enough; a different key under it counts as a miss and leaves the order
    // untouched.
    if (!expected || !(expected->key == key))
        return nullptr;
    Found(expected);
    return expected;
}

void CSpanCache::Found(SCachedTriangle* triangle)
{
    // Marks the triangle as used, which spares it from EvictUnused during this batch.
    triangle->lastBatch = m_batch;
    (m_previous ? m_previous->next : m_first) = triangle;
    m_previous = triangle;
    if (const SCachedTriangle* next = triangle->next) {
        _mm_prefetch(reinterpret_cast<const char*>(next), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(next) + 64, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(next) + 128, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(next->spans.data()), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(next->texels.data()), _MM_HINT_T0);
    }
}

bool CSpanCache::ShouldRecord(std::uint64_t hash)
{
    // A set of kSeenWays recent hashes per bucket, the newest first.
    std::uint64_t* ways = m_seen.data() + (hash & (kSeenSlots / kSeenWays - 1)) * kSeenWays;
    bool seen = false;
    for (size_t i = 0; i < kSeenWays; ++i)
        seen = seen || ways[i] == hash;
    // A hit leaves the order alone; a miss pushes out the oldest of the four.
    if (!seen) {
        std::copy_backward(ways, ways + kSeenWays - 1, ways + kSeenWays);
        ways[0] = hash;
    }
    return seen && m_budget > 0;
}

void CSpanCache::BeginRecord()
{
    // The texel buffer keeps its size between recordings; m_recordTexels says how much of it is
    // valid.
    m_record.spans.clear();
    m_recordTexels = 0;
}

std::uint32_t* CSpanCache::AddSpan(std::int32_t y, std::int32_t x0, std::int32_t count)
{
    m_record.spans.push_back({y, x0, count, false, m_recordTexels});
    const size_t offset = m_recordTexels;
    m_recordTexels += static_cast<size_t>(count);
    // Growing may move the buffer, so a returned pointer holds only until the next AddSpan. Spans
    // of 5 and 3 texels start at 0 and 5, the second over the first one's padding.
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
    // Still too big after the eviction: the recording is dropped.
    if (m_bytes + bytes > m_budget)
        return;
    const auto found = m_triangles.find(hash);
    if (found != m_triangles.end()) {
        // The replaced entry's bytes come off first, or m_bytes would drift upwards.
        m_bytes -= BytesOf(found->second.spans.size(), found->second.texels.size());
        m_triangles.erase(found);
        ForgetOrder();
    }
    SCachedTriangle& kept = m_triangles[hash];
    kept.key = key;
    kept.hash = hash;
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
    ForgetOrder();
}

// After an erase no kept triangle may name another as its next: the order is found again.
void CSpanCache::ForgetOrder()
{
    for (auto& entry : m_triangles)
        entry.second.next = nullptr;
    m_first = nullptr;
    m_previous = nullptr;
}

} // namespace platform::d3d9
