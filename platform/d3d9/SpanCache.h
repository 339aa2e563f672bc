#pragma once

// The texels of triangles drawn again as they were: a still screen draws the same
// sprites frame after frame, and filtering their texels again (a full-screen background
// reads its whole texture) costs most of the frame. A triangle's spans and the texels
// they fetched are kept under a key of everything they depend on: the corners, the
// clip, the texture coordinate planes, the sampler's choices and the texture's content
// stamp. Only the colour and the blend are applied again. A triangle is kept the second
// time it is seen, so that moving ones cost a lookup and no copy; when the budget is spent,
// what the current batch did not draw goes first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform::d3d9 {

struct SSpanCacheKey {
    static constexpr size_t kWords = 19;
    std::array<std::uint64_t, kWords> words{};

    bool operator==(const SSpanCacheKey& other) const { return words == other.words; }
    std::uint64_t Hash() const;
};

struct SCachedSpan {
    std::int32_t y, x0, count;
    bool opaque; // every texel of the span is opaque
    size_t offset; // of its first texel
};

struct SCachedTriangle {
    SSpanCacheKey key;
    std::uint64_t hash = 0;
    std::vector<SCachedSpan> spans;
    std::vector<std::uint32_t> texels;
    std::uint64_t lastBatch = 0;
    SCachedTriangle* next = nullptr; // the kept triangle found after this one last time
};

class CSpanCache {
public:
    // Starts a batch of draws, with the bytes that may be kept from now on.
    void StartBatch(size_t budget);

    // The kept triangle of the key (whose hash is given), or null.
    const SCachedTriangle* Find(const SSpanCacheKey& key, std::uint64_t hash);
    // Whether a triangle that was not found should be recorded: seen before.
    bool ShouldRecord(std::uint64_t hash);

    // Recording: spans are added with their texels, then kept or dropped.
    void BeginRecord();
    // Room for a span's texels and kPad more; filled by the caller.
    std::uint32_t* AddSpan(std::int32_t y, std::int32_t x0, std::int32_t count);
    void SetLastSpanOpaque(bool opaque) { m_record.spans.back().opaque = opaque; }
    void EndRecord(const SSpanCacheKey& key, std::uint64_t hash);

    size_t GetBytes() const { return m_bytes; }
    size_t GetCount() const { return m_triangles.size(); }

    static constexpr std::int32_t kPad = 8;

private:
    static size_t BytesOf(size_t spans, size_t texels);
    void EvictUnused();
    void ForgetOrder();
    void Found(SCachedTriangle* triangle);

    static constexpr size_t kSeenSlots = 1u << 14;
    static constexpr size_t kSeenWays = 4;

    // By the key's hash; a key of the same hash replaces the one kept. A screen draws its
    // triangles in the same order each time, so the one found after the last is tried
    // first, and its memory asked for early.
    std::unordered_map<std::uint64_t, SCachedTriangle> m_triangles;
    SCachedTriangle* m_first = nullptr;    // found first in a batch
    SCachedTriangle* m_previous = nullptr; // found last in this batch
    std::vector<std::uint64_t> m_seen = std::vector<std::uint64_t>(kSeenSlots);
    SCachedTriangle m_record;
    size_t m_recordTexels = 0;
    size_t m_bytes = 0;
    size_t m_budget = 0;
    std::uint64_t m_batch = 1;
};

} // namespace platform::d3d9
