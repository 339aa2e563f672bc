#pragma once

// A font whose glyphs FreeType rasterises from a font file when first asked for. Each
// glyph gets a cell of the glyph atlas; its image waits as a pending glyph until the next
// text draw copies it into the cell (optionally through a render effect), after which it
// is drawn like a bitmap glyph. The least recently used glyph gives up its cell when the
// atlas is full. Main thread only.
#include "engine/fonts/Font.h"
#include "engine/fonts/GlyphAtlas.h"
#include "engine/fonts/VectorFontSettings.h"
#include "engine/fs/DataBlock.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

struct FT_FaceRec_;

namespace zj::graphics {
class CRenderPipelineControl;
}

namespace zj::fonts {

class CVectorFont : public CFont {
public:
    struct CachedCharInfo {
        FontGlyph glyph{};
        uint32_t code = 0;
        int32_t lastUse = 0;
        std::shared_ptr<zj::graphics::CTexture> pendingImage;
        std::shared_ptr<zj::graphics::CTexture> page;
        int32_t cell = -1; // index in the atlas grid; -1 for the fixed glyphs
        bool reused = false; // the cell held another glyph, whose pixels must go first
    };
    using CharInfoPtr = std::shared_ptr<CachedCharInfo>;
    using CharMap = std::map<uint16_t, CharInfoPtr>;

    CVectorFont();
    ~CVectorFont() override;
    CVectorFont(const CVectorFont&) = delete;
    CVectorFont& operator=(const CVectorFont&) = delete;

    // Opens face settings.faceIndex of the font file (of which the font keeps its own
    // copy), sets its pixel size, takes over the settings and sets up the atlas. False
    // when FreeType refuses the file or the size, or the atlas cannot be made.
    bool Load(const uint8_t* bytes, size_t size, const CVectorFontSettings& settings);

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    CFont* Clone() const override { return nullptr; }
    bool GetGlyph(GlyphRef& out, uint16_t code) const override;
    int32_t GetKerning(const FontGlyph* glyph, uint16_t previous) const override;
    void FlushPendingGlyphs(zj::graphics::CRenderer& renderer) override;
    // Starts the cache over when a page has lost its device texture; restores nothing.
    void CheckAtlasTextures() override;
    void PrepareTexture() override {}
    // The "H" as it is rasterised: its cell holds the ink inside the spacer.
    bool GetCapitalSpan(int32_t& top, int32_t& bottom) const override;
    // Makes the pages again and forgets every glyph but the fixed ones.
    void ClearGlyphCache();

    bool IsLoaded() const { return m_loaded; }
    const CGlyphAtlas& GetAtlas() const { return m_atlas; }
    const CharMap& GetCachedGlyphs() const { return m_cache; }
    const CharMap& GetPendingGlyphs() const { return m_pending; }
    const zj::graphics::CRenderPipelineControl* GetEffect() const { return m_effect.get(); }

private:
    bool AtlasLost() const;
    void AddFixedGlyphs() const;
    bool Rasterise(CachedCharInfo& record, uint16_t code) const;
    // The cached glyph holding a cell with the oldest last use before now (first in code
    // order on ties), taken out of the cache and the pending glyphs; null when none.
    CharInfoPtr Evict(int32_t now) const;
    void FreeCell(const CachedCharInfo& record) const;
    void EmptyCell(zj::graphics::CRenderer& renderer, const CachedCharInfo& record);
    // The capitals' span of the loaded face, kept for GetCapitalSpan.
    void MeasureCapitals();

    FT_FaceRec_* m_face = nullptr;
    bool m_hasCapitals = false;
    int32_t m_capitalTop = 0;
    int32_t m_capitalBottom = 0;
    zj::fs::CDataBlock m_fileBytes;
    bool m_loaded = false;
    // Lookups fill the cache and the atlas on demand.
    mutable CharMap m_cache;
    mutable CharMap m_pending;
    mutable CGlyphAtlas m_atlas;
    std::unique_ptr<zj::graphics::CRenderPipelineControl> m_effect;
    std::shared_ptr<zj::graphics::CTexture> m_blankCell;
};

} // namespace zj::fonts
