#pragma once

// A bitmap font: one texture holding the pre-drawn glyphs and a font data block listing
// every glyph's place in it, its advance, vertical offset and kerning pairs. Fonts it
// names as extra fonts supply the glyphs it lacks. The texture, the extra fonts and the
// block are shared, so a copy stays valid after the font, image or extra font it came
// from has been released. Read-only once loaded; main thread only.
#include "engine/core/Color.h"
#include "engine/fonts/FontData.h"
#include "engine/res/AssetDependencies.h"
#include "engine/res/KeyStringValue.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zj::graphics {
class CRenderer;
class CTexture;
} // namespace zj::graphics

namespace zj::fonts {

class CFont : public zj::res::IAssetDependencies {
public:
    // How deep a chain of extra fonts is followed; deeper links (a chain that leads back
    // to a font) are cut with one warning per font.
    static constexpr int kMaxChainDepth = 16;

    // The result of a glyph lookup: the texture to draw it from, the glyph, and the font
    // whose block it is in (which answers its kerning).
    struct GlyphRef {
        zj::graphics::CTexture* texture = nullptr;
        const FontGlyph* glyph = nullptr;
        const CFont* font = nullptr;
    };

    // Empty id, opaque white, metrics, padding and scale zero, no texture, extra fonts or block.
    CFont();
    // Shares the other's texture, extra fonts and block; the copy never frees the block
    // itself but keeps it alive while it uses it.
    CFont(const CFont& other);
    CFont& operator=(const CFont&) = delete;
    ~CFont() override;

    // The texture's image id, then each extra font's id and its own dependencies;
    // 0x80000000 as soon as an extra font fails.
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    virtual CFont* Clone() const;
    // The glyph of code from this font's block, else from the extra fonts in order (and
    // theirs); else the empty glyph with this font's texture, and false.
    virtual bool GetGlyph(GlyphRef& out, uint16_t code) const;
    // The kerning before glyph (of this font's block) after the previous code; 0 when none.
    virtual int32_t GetKerning(const FontGlyph* glyph, uint16_t previous) const;
    // Lets the font draw glyphs it made since the last call; a bitmap font has none of its
    // own and passes the call to its extra fonts in order.
    virtual void FlushPendingGlyphs(zj::graphics::CRenderer& renderer);
    virtual void CheckAtlasTextures();
    // Asks the texture's surface for its device texture, which loads it when missing.
    virtual void PrepareTexture();
    // Where the capitals' ink runs in a line's cell, from their top to the baseline, by
    // the "H" glyph; false for a font without one. Centred texts are centred on it.
    virtual bool GetCapitalSpan(int32_t& top, int32_t& bottom) const;

    // The block, and whether the font frees it. SetData frees the current block when owned
    // and records owns only for a non-null block; DetachData forgets the block without
    // freeing it (an owned block then belongs to the caller, who frees it with free).
    const uint8_t* GetData() const;
    void SetData(const uint8_t* block, bool owns);
    void DetachData();
    bool OwnsData() const { return m_ownsBlock; }

    // Kerning, advance and this font's symbol gap of every unit that has a glyph; the
    // previous unit is the one before in the text, with or without a glyph.
    float GetStringWidth(std::u16string_view text) const;

    static const FontGlyph& EmptyGlyph();

    const zj::core::CKeyString& GetId() const { return m_id; }
    void SetId(const zj::core::CKeyString& id) { zj::res::CopyKey(m_id, id); }
    const zj::graphics::CColor& GetColor() const { return m_color; }
    void SetColor(const zj::graphics::CColor& color) { m_color = color; }
    const CFontMetrics& GetMetrics() const { return m_metrics; }
    void SetMetrics(const CFontMetrics& metrics) { m_metrics = metrics; }
    int32_t GetPixelHeight() const { return m_metrics.pixelHeight; }
    int32_t GetSpaceWidth() const { return m_metrics.spaceWidth; }
    int32_t GetLineGap() const { return m_metrics.lineGap; }
    int32_t GetSymbolGap() const { return m_metrics.symbolGap; }
    int32_t GetDescent() const { return m_metrics.descent; }
    int32_t GetAscent() const { return m_metrics.ascent; }
    int32_t GetPaddingLeft() const { return m_metrics.paddingLeft; }
    int32_t GetPaddingRight() const { return m_metrics.paddingRight; }
    int32_t GetPaddingTop() const { return m_metrics.paddingTop; }
    int32_t GetPaddingBottom() const { return m_metrics.paddingBottom; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    void SetScale(float x, float y)
    {
        m_scaleX = x;
        m_scaleY = y;
    }
    const std::shared_ptr<zj::graphics::CTexture>& GetTexture() const { return m_texture; }
    void SetTexture(std::shared_ptr<zj::graphics::CTexture> texture) { m_texture = std::move(texture); }
    const std::vector<std::shared_ptr<CFont>>& GetExtraFonts() const { return m_extraFonts; }
    void AddExtraFont(std::shared_ptr<CFont> font) { m_extraFonts.push_back(std::move(font)); }
    void ClearExtraFonts() { m_extraFonts.clear(); }

protected:
    // The glyph of code in this font's own block, or null.
    const FontGlyph* FindOwnGlyph(uint16_t code) const;

private:
    class CBlock;

    // Logs the font's one warning about a chain of extra fonts cut at its depth limit.
    void WarnChainCut() const;

    zj::res::CAssetKey m_id;
    zj::graphics::CColor m_color{0xFFFFFFFFu};
    CFontMetrics m_metrics;
    float m_scaleX = 0;
    float m_scaleY = 0;
    std::shared_ptr<zj::graphics::CTexture> m_texture;
    std::vector<std::shared_ptr<CFont>> m_extraFonts;
    std::shared_ptr<CBlock> m_block;
    bool m_ownsBlock = false;
    mutable bool m_chainWarned = false;
};

} // namespace zj::fonts
