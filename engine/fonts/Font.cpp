#include "engine/fonts/Font.h"

#include "engine/core/Log.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zj::fonts {

// The block and whether it is freed with its last holder. Blocks never change, so fonts
// copied from one another share it.
class CFont::CBlock {
public:
    CBlock(const uint8_t* data, bool owned) : m_data(data), m_owned(owned) {}
    ~CBlock()
    {
        if (m_owned)
            std::free(const_cast<uint8_t*>(m_data));
    }
    CBlock(const CBlock&) = delete;
    CBlock& operator=(const CBlock&) = delete;

    const uint8_t* Data() const { return m_data; }
    void SetOwned(bool owned) { m_owned = owned; }

    // Hands the owned block to the caller; copies of the font that still share it go on
    // with a private copy.
    void GiveAway(bool stillShared)
    {
        if (!m_owned)
            return;
        m_owned = false;
        if (!stillShared)
            return;
        const uint32_t size = FontDataHeaderOf(m_data)->totalSize;
        if (auto* copy = static_cast<uint8_t*>(std::malloc(size))) {
            std::memcpy(copy, m_data, size);
            m_data = copy;
            m_owned = true;
        }
    }

private:
    const uint8_t* m_data;
    bool m_owned;
};

namespace {

constexpr FontGlyph kEmptyGlyph{};

// How deep the current walk along extra fonts is; the walks go through the virtual
// operations of each font, so the depth cannot travel as an argument.
thread_local int t_chainDepth = 0;

class CChainStep {
public:
    CChainStep() { ++t_chainDepth; }
    ~CChainStep() { --t_chainDepth; }
    CChainStep(const CChainStep&) = delete;
    CChainStep& operator=(const CChainStep&) = delete;

    // The extra fonts of this step may be entered.
    static bool Allowed() { return t_chainDepth <= CFont::kMaxChainDepth; }
};

} // namespace

CFont::CFont() = default;

CFont::CFont(const CFont& other)
    : IAssetDependencies(other)
    , m_id(other.m_id)
    , m_color(other.m_color)
    , m_metrics(other.m_metrics)
    , m_scaleX(other.m_scaleX)
    , m_scaleY(other.m_scaleY)
    , m_texture(other.m_texture)
    , m_extraFonts(other.m_extraFonts)
    , m_block(other.m_block)
{
}

CFont::~CFont() = default;

const FontGlyph& CFont::EmptyGlyph() { return kEmptyGlyph; }

CFont* CFont::Clone() const { return new CFont(*this); }

const uint8_t* CFont::GetData() const { return m_block ? m_block->Data() : nullptr; }

void CFont::SetData(const uint8_t* block, bool owns)
{
    if (block != nullptr && block == GetData()) {
        // The block the font holds already: freeing it first would leave it dangling.
        m_block->SetOwned(owns);
        m_ownsBlock = owns;
        return;
    }
    m_block.reset();
    m_ownsBlock = false;
    if (block == nullptr)
        return;
    m_block = std::make_shared<CBlock>(block, owns);
    m_ownsBlock = owns;
}

void CFont::DetachData()
{
    if (m_block && m_ownsBlock)
        m_block->GiveAway(m_block.use_count() > 1);
    m_block.reset();
    m_ownsBlock = false;
}

const FontGlyph* CFont::FindOwnGlyph(uint16_t code) const
{
    const uint8_t* block = GetData();
    if (block == nullptr)
        return nullptr;
    const FontGlyph* first = FontDataGlyphs(block);
    const FontGlyph* last = first + FontDataHeaderOf(block)->glyphCount;
    const FontGlyph* found =
        std::lower_bound(first, last, code, [](const FontGlyph& glyph, uint16_t c) { return glyph.code < c; });
    return found != last && found->code == code ? found : nullptr;
}

void CFont::WarnChainCut() const
{
    if (m_chainWarned)
        return;
    m_chainWarned = true;
    zj::core::GetLog().Write("font", 2, "Font '%s': the chain of extra fonts is deeper than %d fonts and is cut there",
        m_id.GetText(), kMaxChainDepth);
}

bool CFont::GetGlyph(GlyphRef& out, uint16_t code) const
{
    if (const FontGlyph* glyph = FindOwnGlyph(code)) {
        out = {m_texture.get(), glyph, this};
        return true;
    }
    if (!m_extraFonts.empty()) {
        const CChainStep step;
        if (!CChainStep::Allowed()) {
            WarnChainCut();
        } else {
            for (const std::shared_ptr<CFont>& extra : m_extraFonts) {
                if (extra && extra->GetGlyph(out, code))
                    return true;
            }
        }
    }
    out = {m_texture.get(), &kEmptyGlyph, this};
    return false;
}

int32_t CFont::GetKerning(const FontGlyph* glyph, uint16_t previous) const
{
    const uint8_t* block = GetData();
    if (block == nullptr || glyph == nullptr || glyph->pairCount == 0)
        return 0;
    const auto* first = reinterpret_cast<const FontKernPair*>(block + glyph->pairOffset);
    const FontKernPair* last = first + glyph->pairCount;
    const FontKernPair* found = std::lower_bound(
        first, last, previous, [](const FontKernPair& pair, uint16_t code) { return pair.previous < code; });
    return found != last && found->previous == previous ? found->kerning : 0;
}

float CFont::GetStringWidth(std::u16string_view text) const
{
    float width = 0;
    uint16_t previous = 0;
    for (const char16_t unit : text) {
        GlyphRef ref;
        const auto code = static_cast<uint16_t>(unit);
        if (GetGlyph(ref, code)) {
            width += static_cast<float>(ref.font->GetKerning(ref.glyph, previous) + ref.glyph->advance) +
                static_cast<float>(m_metrics.symbolGap);
        }
        previous = code;
    }
    return width;
}

zj::core::Result CFont::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString&)
{
    if (m_texture && m_texture->GetImageDesc() != nullptr && m_texture->GetId().GetLength() != 0)
        list->push_back(zj::res::MakeKey(zj::res::KeyText(m_texture->GetId())));
    if (m_extraFonts.empty())
        return zj::core::kResultOk;
    const CChainStep step;
    if (!CChainStep::Allowed()) {
        WarnChainCut();
        return zj::core::kErrorGeneral;
    }
    for (const std::shared_ptr<CFont>& extra : m_extraFonts) {
        if (!extra)
            continue;
        if (extra->GetId().GetLength() != 0)
            list->push_back(zj::res::MakeKey(zj::res::KeyText(extra->GetId())));
        if (extra->GetDependencies(list, zj::res::EmptyKey()) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    return zj::core::kResultOk;
}

void CFont::FlushPendingGlyphs(zj::graphics::CRenderer& renderer)
{
    if (m_extraFonts.empty())
        return;
    const CChainStep step;
    if (!CChainStep::Allowed()) {
        WarnChainCut();
        return;
    }
    for (const std::shared_ptr<CFont>& extra : m_extraFonts) {
        if (extra)
            extra->FlushPendingGlyphs(renderer);
    }
}

void CFont::CheckAtlasTextures() {}

bool CFont::GetCapitalSpan(int32_t& top, int32_t& bottom) const
{
    // A bitmap glyph's quad is its ink, the image below the top padding.
    GlyphRef ref;
    if (!GetGlyph(ref, u'H') || ref.glyph->height <= 0)
        return false;
    top = m_metrics.paddingTop + ref.glyph->topOffset;
    bottom = top + ref.glyph->height;
    return true;
}

void CFont::PrepareTexture()
{
    if (m_texture && m_texture->GetSurface() != nullptr)
        m_texture->GetSurface()->GetTexture();
}

} // namespace zj::fonts
