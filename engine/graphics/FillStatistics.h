#pragma once

// How many pixels were drawn, and how many texture pixels they covered, over the last
// 32 frames, in total and per asset. Particle systems feed it; the renderer moves it
// on once per frame.
#include "engine/core/KeyString.h"

#include <array>
#include <cstdint>
#include <map>

namespace zj::graphics {

class CFillStatistics {
public:
    static constexpr size_t kFrames = 32;
    // Index 0 is the current frame, index k the frame k frames ago.
    using CHistory = std::array<float, kFrames>;

    // Adds count x area to the current frame's total and to the asset's.
    void AddDrawnArea(const zj::core::CKeyString& assetId, float area, uint32_t count);
    void AddTextureArea(const zj::core::CKeyString& assetId, float area, uint32_t count);
    // Moves every history one frame on; the oldest value drops out.
    void NextFrame();

    const CHistory& GetDrawnHistory() const { return m_drawn; }
    const CHistory& GetTextureHistory() const { return m_texture; }
    // The asset's history, or null when nothing was added for it.
    const CHistory* FindDrawnHistory(const zj::core::CKeyString& assetId) const;
    const CHistory* FindTextureHistory(const zj::core::CKeyString& assetId) const;

private:
    using CKey = zj::core::CKeyStringStorage<88>;
    struct CKeyLess {
        bool operator()(const CKey& a, const CKey& b) const { return a.Compare(zj::core::CKeyString::kNarrow, b) < 0; }
    };
    using CPerAsset = std::map<CKey, CHistory, CKeyLess>;

    // The asset's entry, tried first through the last one used.
    static CHistory& EntryOf(CPerAsset& map, CPerAsset::value_type*& last, const zj::core::CKeyString& assetId);
    static const CHistory* Find(const CPerAsset& map, const zj::core::CKeyString& assetId);
    static void Shift(CHistory& history);

    CHistory m_drawn{};
    CHistory m_texture{};
    CPerAsset m_drawnPerAsset;
    CPerAsset m_texturePerAsset;
    CPerAsset::value_type* m_lastDrawn = nullptr;
    CPerAsset::value_type* m_lastTexture = nullptr;
};

// The one instance, created on first use and kept to the end of the process.
CFillStatistics& GetFillStatistics();

} // namespace zj::graphics
