/*
 * Turns characters of a FreeType face into glyphs cached on atlas pages. Load sets up the face,
 * the atlas and a few fixed glyphs. GetGlyph looks a character up or, on a miss, takes a free or
 * evicted cell, rasterises the character into a small picture and queues it. FlushPendingGlyphs
 * draws the queued pictures onto their pages, so it has to run before text using them is drawn.
 * Cache, queue and atlas describe the same cells and are reset together. A GlyphRef points into a
 * cache record and must not be kept across an eviction or ClearGlyphCache.
 */
#include "engine/fonts/VectorFont.h"

#include "engine/core/Log.h"
#include "engine/core/Matrix3.h"
#include "engine/core/TimeManager.h"
#include "engine/graphics/FactoryServices.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/RenderEffectLibrary.h"
#include "engine/graphics/RenderPipelineControl.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

namespace zj::fonts {
namespace {

// Made on the first load and kept for the life of the process (main thread only).
FT_Library FreeTypeLibrary()
{
    // Runs once. A failed start is kept as null too, so each later Load returns false.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) {
            zj::core::GetLog().Write("vfont", 3, "FreeType could not be initialised");
            return static_cast<FT_Library>(nullptr);
        }
        return made;
    }();
    return library;
}

int32_t Now() { return zj::core::GetTimeManager().GetTime(); }

zj::graphics::CColor OpaqueWhite() { return zj::graphics::CColor(0xFFFFFFFFu); }

// A BGRA8 picture of width x height, zero where pixel leaves it, as a texture whose
// surface keeps its pixels (so it comes back after a device reset); null when the
// graphics factory cannot make it.
template <class Pixel>
std::shared_ptr<zj::graphics::CTexture> MakePicture(uint32_t width, uint32_t height, Pixel pixel)
{
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    if (factory == nullptr)
        return nullptr;
    zj::graphics::CSurface* surface = factory->CreateSurface(static_cast<uint16_t>(width),
        static_cast<uint16_t>(height), false, zj::graphics::PixelFormatBGRA8);
    if (surface == nullptr)
        return nullptr;
    auto texture = std::make_shared<zj::graphics::CTexture>(surface, nullptr, nullptr);
    surface->SetKeepPixels(true, zj::fs::CDataBlock{});
    uint8_t* pixels = surface->AllocatePixels();
    if (pixels == nullptr)
        return nullptr;
    pixel(pixels);
    surface->Refresh();
    return texture;
}

} // namespace

CVectorFont::CVectorFont()
{
    SetScale(1, 1);
}

CVectorFont::~CVectorFont()
{
    // The face reads m_fileBytes, so it is closed before they are released.
    if (m_face != nullptr)
        FT_Done_Face(m_face);
    if (m_fileBytes.data != nullptr)
        zj::fs::CDataBlock::Release(&m_fileBytes);
    m_effect.reset();
    m_cache.clear();
    m_pending.clear();
    m_atlas.Clear();
}

// Whatever can fail on the file itself comes before the old face is replaced, so bad bytes leave a
// loaded font as it was. A failure after m_loaded is set to false leaves the font unloaded, and
// GetGlyph returns false until a later Load succeeds.
bool CVectorFont::Load(const uint8_t* bytes, size_t size, const CVectorFontSettings& settings)
{
    FT_Library library = FreeTypeLibrary();
    if (library == nullptr || bytes == nullptr || size == 0 || size > UINT32_MAX)
        return false;
    // The face reads the file for as long as it lives, and the caller's block may be freed
    // (a package reload frees the files factory's blocks) while the font survives.
    auto* copy = new uint8_t[size];
    std::memcpy(copy, bytes, size);
    const zj::fs::CDataBlock ownBytes{copy, static_cast<uint32_t>(size), zj::fs::kBlockHeapArray};

    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, copy, static_cast<FT_Long>(size), static_cast<FT_Long>(settings.faceIndex), &face) !=
        0) {
        delete[] copy;
        return false;
    }
    if (FT_Set_Pixel_Sizes(face, settings.charWidth, settings.charHeight) != 0) {
        FT_Done_Face(face);
        delete[] copy;
        return false;
    }
    // Same order as in the destructor: the old face first, then the bytes it reads.
    if (m_face != nullptr)
        FT_Done_Face(m_face);
    if (m_fileBytes.data != nullptr)
        zj::fs::CDataBlock::Release(&m_fileBytes);
    m_face = face;
    m_fileBytes = ownBytes;
    m_loaded = false;

    SetId(settings.id);
    SetColor(settings.color);
    CFontMetrics metrics = settings.metrics;
    metrics.paddingLeft = metrics.paddingRight = metrics.paddingTop = metrics.paddingBottom = 0;
    SetMetrics(metrics);
    SetScale(settings.scaleX, settings.scaleY);

    if (!zj::res::KeyText(settings.effectId).empty()) {
        zj::graphics::CRenderEffectLibrary::NewEffect(m_effect, settings.effectId);
    }

    static const std::vector<zj::graphics::CD3D9DisplayMode> kNoModes;
    const zj::graphics::CRenderer* renderer = zj::graphics::CRenderer::GetCurrent();
    // FreeType gives these metrics in 1/64 pixel, so a max_advance of 1856 is 29 pixels. The
    // widest advance and the line height become the content size of every cell. The display modes
    // matter only where an atlas size is 0.
    const FT_Size_Metrics& size26 = m_face->size->metrics;
    if (!m_atlas.Configure(static_cast<uint32_t>(size26.max_advance >> 6), static_cast<uint32_t>(size26.height >> 6),
            settings.spacer, settings.cacheSize, settings.atlasWidth, settings.atlasHeight, settings.texFormat,
            renderer != nullptr ? renderer->GetDisplayModes() : kNoModes)) {
        zj::core::GetLog().Write("vfont", 3, "Vector font '%s': no glyph cell of %ux%u fits on a %ux%u page",
            GetId().GetText(), m_atlas.GetContentWidth(), m_atlas.GetContentHeight(), m_atlas.GetPageWidth(),
            m_atlas.GetPageHeight());
        return false;
    }
    if (!m_atlas.CreatePages()) {
        zj::core::GetLog().Write("vfont", 3, "Vector font '%s': the first glyph page of %ux%u cannot be made",
            GetId().GetText(), m_atlas.GetPageWidth(), m_atlas.GetPageHeight());
        return false;
    }
    // Records of an earlier load name pages that Configure has dropped. The fixed glyphs follow
    // the new pages because they store the first one.
    m_cache.clear();
    m_pending.clear();
    AddFixedGlyphs();
    MeasureCapitals();
    m_loaded = true;
    return true;
}

// Needs a configured atlas, since the spacer is part of the result.
void CVectorFont::MeasureCapitals()
{
    // As Rasterise places the bitmap: top offset from the ascender, the ink inside the spacer.
    m_hasCapitals = FT_Load_Char(m_face, u'H', FT_LOAD_RENDER) == 0 && m_face->glyph->bitmap.rows > 0;
    if (!m_hasCapitals)
        return;
    const FT_GlyphSlot slot = m_face->glyph;
    const int32_t top = static_cast<int32_t>(m_face->size->metrics.ascender >> 6) - slot->bitmap_top;
    // With an ascender of 24, a bitmap_top of 18, 18 rows and a spacer of 1, the span is 7 to 25.
    // The bottom is the row just after the ink.
    m_capitalTop = std::clamp(top, 0, 255) + static_cast<int32_t>(m_atlas.GetSpacer());
    m_capitalBottom = m_capitalTop + static_cast<int32_t>(slot->bitmap.rows);
}

// When it returns false, both outputs keep the values they had.
bool CVectorFont::GetCapitalSpan(int32_t& top, int32_t& bottom) const
{
    if (!m_loaded || !m_hasCapitals)
        return false;
    top = m_capitalTop;
    bottom = m_capitalBottom;
    return true;
}

zj::core::Result CVectorFont::GetDependencies(zj::res::CAssetIdList*, const zj::core::CKeyString&)
{
    return zj::core::kResultOk;
}

// Puts space, carriage return and line feed straight into the cache, so GetGlyph finds them
// without asking the face. They take no cell from the atlas and name the first page only as their
// texture. It has to run again after each emptying of the cache.
void CVectorFont::AddFixedGlyphs() const
{
    const int32_t now = Now();
    const auto add = [&](uint16_t code, uint8_t advance) {
        auto record = std::make_shared<CachedCharInfo>();
        record->glyph.code = code;
        record->glyph.advance = advance;
        record->code = code;
        record->lastUse = now;
        record->page = m_atlas.FirstPage();
        m_cache[code] = std::move(record);
    };
    add(32, static_cast<uint8_t>(GetSpaceWidth()));
    add(13, 0);
    add(10, 0);
}

// One page without its texture counts as the loss of all, because ClearGlyphCache rebuilds the
// whole atlas. An atlas that is not ready counts as lost too, so a failed CreatePages is tried
// again at the next GetGlyph.
bool CVectorFont::AtlasLost() const
{
    if (!m_atlas.IsReady())
        return true;
    return std::any_of(m_atlas.Pages().begin(), m_atlas.Pages().end(), [](const CGlyphAtlas::Page& page) {
        return page.texture->GetSurface()->PeekTexture() == nullptr;
    });
}

void CVectorFont::CheckAtlasTextures()
{
    if (m_loaded && AtlasLost())
        ClearGlyphCache();
}

// The pages are made first because AddFixedGlyphs stores the new first page. Other characters
// return one by one as GetGlyph is asked for them.
void CVectorFont::ClearGlyphCache()
{
    m_atlas.CreatePages();
    m_cache.clear();
    m_pending.clear();
    AddFixedGlyphs();
}

// The output is filled with the empty glyph before anything can fail, so the glyph pointer can be
// read even when the result is false.
bool CVectorFont::GetGlyph(GlyphRef& out, uint16_t code) const
{
    out = {nullptr, &EmptyGlyph(), this};
    if (!m_loaded)
        return false;
    // A device reset earlier in this frame left the pages without content; a lookup that
    // restored them as empty targets would keep glyphs that are no longer drawn.
    if (AtlasLost())
        const_cast<CVectorFont*>(this)->ClearGlyphCache();
    if (!m_atlas.IsReady())
        return false;
    const int32_t now = Now();
    if (const auto found = m_cache.find(code); found != m_cache.end()) {
        // This stamp is what Evict compares; a glyph looked up at the current time cannot be
        // evicted at that time.
        found->second->lastUse = now;
        out = {found->second->page.get(), &found->second->glyph, this};
        return true;
    }
    out.texture = m_atlas.FirstPage().get();
    // Index 0 means the face has no such character, which then takes no cell.
    if (FT_Get_Char_Index(m_face, code) == 0)
        return false;

    CharInfoPtr record;
    size_t page = 0;
    size_t cell = 0;
    if (m_atlas.FindFreeCell(page, cell)) {
        record = std::make_shared<CachedCharInfo>();
        const CGlyphAtlas::Cell& place = m_atlas.Cells()[cell];
        const auto width = static_cast<float>(m_atlas.GetPageWidth());
        const auto height = static_cast<float>(m_atlas.GetPageHeight());
        record->page = m_atlas.Pages()[page].texture;
        record->cell = static_cast<int32_t>(cell);
        record->glyph.x = place.x;
        record->glyph.y = place.y;
        record->glyph.width = place.width;
        record->glyph.height = place.height;
        // Texture coordinates are fractions of the page: a cell at x 33, 32 wide, on a 512 page
        // runs from 33 / 512 to 65 / 512.
        record->glyph.u0 = place.x / width;
        record->glyph.v0 = place.y / height;
        record->glyph.u1 = (place.x + place.width) / width;
        record->glyph.v1 = (place.y + place.height) / height;
    } else {
        // The evicted record is rewritten in place and keeps its page and cell. The reused mark
        // makes the flush empty the cell before the new ink is drawn.
        record = Evict(now);
        if (record == nullptr)
            return false;
        record->reused = true;
    }
    if (!Rasterise(*record, code)) {
        // An evicted glyph's cell is empty now; keeping it marked would lose it for good.
        FreeCell(*record);
        return false;
    }
    // Stored only after rasterising succeeded, so the cache holds no half-made record. A character
    // without ink has no picture and is not queued.
    m_cache[code] = record;
    if (record->pendingImage != nullptr)
        m_pending[code] = record;
    m_atlas.FindPage(record->page.get())->used[static_cast<size_t>(record->cell)] = 1;
    out = {record->page.get(), &record->glyph, this};
    return true;
}

// Walks the whole cache for the longest unused record that owns a cell. With last uses of 100, 140
// and 160 at time 160 it takes the first; if all were used at 160 it returns null, because
// references just handed out would otherwise show another character.
CVectorFont::CharInfoPtr CVectorFont::Evict(int32_t now) const
{
    auto oldest = m_cache.end();
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->second->cell >= 0 && (oldest == m_cache.end() || it->second->lastUse < oldest->second->lastUse))
            oldest = it;
    }
    if (oldest == m_cache.end() || oldest->second->lastUse >= now)
        return nullptr;
    CharInfoPtr record = oldest->second;
    // A picture still queued for the old character goes too, or the flush would visit the shared
    // record under both codes. The key is read before the cache entry is erased.
    m_pending.erase(oldest->first);
    m_cache.erase(oldest);
    return record;
}

// Makes the cell available to FindFreeCell again; a record without a cell, or whose page is gone,
// is passed over.
void CVectorFont::FreeCell(const CachedCharInfo& record) const
{
    if (record.cell < 0)
        return;
    if (CGlyphAtlas::Page* page = m_atlas.FindPage(record.page.get()))
        page->used[static_cast<size_t>(record.cell)] = 0;
}

// Renders into the face's single glyph slot, which the next load overwrites, so the ink is copied
// into a picture at once. The record's cell size must already be set, as it limits that picture.
bool CVectorFont::Rasterise(CachedCharInfo& record, uint16_t code) const
{
    record.lastUse = 0;
    record.pendingImage.reset();
    if (FT_Load_Char(m_face, code, FT_LOAD_RENDER) != 0)
        return false;
    const FT_GlyphSlot slot = m_face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const uint32_t spacer = m_atlas.GetSpacer();
    if (bitmap.width > 0 && bitmap.rows > 0) {
        // Cut to the cell: a bitmap larger than the cell would spill into its neighbours.
        const auto cellWidth = static_cast<uint32_t>(record.glyph.width);
        const auto cellHeight = static_cast<uint32_t>(record.glyph.height);
        const uint32_t width = std::min(bitmap.width + 2 * spacer, cellWidth);
        const uint32_t height = std::min(bitmap.rows + 2 * spacer, cellHeight);
        // With a spacer of 1 and a cell 32 wide, a bitmap of 20 makes a picture of 22 with all 20
        // columns. A bitmap of 40 makes one of 32 with 31 columns, giving up the right spacer. The
        // test keeps the unsigned subtraction from wrapping.
        const uint32_t columns = width > spacer ? std::min(bitmap.width, width - spacer) : 0;
        const uint32_t rows = height > spacer ? std::min(bitmap.rows, height - spacer) : 0;
        record.pendingImage = MakePicture(width, height, [&](uint8_t* pixels) {
            for (uint32_t row = 0; row < rows; ++row) {
                // The pitch is the signed byte step between rows and can differ from the width.
                const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
                uint8_t* target = pixels + (static_cast<size_t>(spacer + row) * width + spacer) * 4;
                for (uint32_t column = 0; column < columns; ++column)
                    std::memset(target + static_cast<size_t>(column) * 4, source[column], 4);
            }
        });
        if (record.pendingImage == nullptr)
            return false;
    }
    // bitmap_top counts up from the baseline, the offset down from the ascender: 24 and 18 give 6.
    // An accent reaching 26 gives -2, which is clamped to 0 below.
    const int32_t top = static_cast<int32_t>(m_face->size->metrics.ascender >> 6) - slot->bitmap_top;
    record.glyph.code = code;
    record.code = code;
    // The advance is the width of the ink, without the spacers.
    record.glyph.advance = static_cast<uint8_t>(bitmap.width);
    // A glyph reaching above the ascender would wrap round to about 255 pixels too low.
    record.glyph.topOffset = static_cast<uint8_t>(std::clamp(top, 0, 255));
    record.lastUse = Now();
    return true;
}

// The previous character is the left one of the pair, and 0 stands for none. The result is in
// whole pixels and is negative when the pair moves closer: -128 / 64 is -2.
int32_t CVectorFont::GetKerning(const FontGlyph* glyph, uint16_t previous) const
{
    if (!m_loaded || glyph == nullptr || previous == 0 || !FT_HAS_KERNING(m_face))
        return 0;
    FT_Vector kerning{};
    if (FT_Get_Kerning(m_face, FT_Get_Char_Index(m_face, previous), FT_Get_Char_Index(m_face, glyph->code),
            FT_KERNING_DEFAULT, &kerning) != 0)
        return 0;
    return static_cast<int32_t>(kerning.x >> 6);
}

// Overwrites one cell with zero pixels, leaving the rest of the page alone. The blank picture is
// kept between calls and made again only when the cell size differs, as after a new Load.
void CVectorFont::EmptyCell(zj::graphics::CRenderer& renderer, const CachedCharInfo& record)
{
    const auto width = static_cast<uint32_t>(record.glyph.width);
    const auto height = static_cast<uint32_t>(record.glyph.height);
    if (m_blankCell == nullptr || m_blankCell->GetWidth() != width || m_blankCell->GetHeight() != height)
        m_blankCell = MakePicture(width, height, [](uint8_t*) {});
    if (m_blankCell == nullptr)
        return;
    renderer.PushState();
    // With blending off the zero pixels replace the old ink; blended, they would leave it visible.
    // The flush comes before PopState so that the draw goes out under these modes.
    renderer.SetBlendMode(zj::graphics::BlendNone);
    renderer.SetAlphaBlendMode(zj::graphics::AlphaBlendNone);
    renderer.DrawImageFrameAt(m_blankCell.get(), 0, 0, UINT32_MAX, OpaqueWhite());
    renderer.Flush();
    renderer.PopState();
}

// Draws each queued picture at its cell's place on its page. If the atlas was lost, the queue is
// dropped with the cache instead, and the characters are rasterised again when next looked up.
void CVectorFont::FlushPendingGlyphs(zj::graphics::CRenderer& renderer)
{
    if (!m_loaded || m_pending.empty())
        return;
    if (AtlasLost()) {
        ClearGlyphCache();
        return;
    }
    // Target, clip suspension and view are saved by hand and put back after PopState, so the
    // caller can go on drawing where it was.
    zj::graphics::CSurface* target = renderer.GetRenderTarget();
    const bool clipSuspended = renderer.IsClipSuspended();
    renderer.PushState();
    renderer.SetBlendMode(zj::graphics::BlendNormal);
    renderer.SetColor(OpaqueWhite());
    // A clip set for the caller's target would cut glyphs at unrelated places on the page.
    renderer.SetClipSuspended(true);
    zj::graphics::IShadersFactoryService* shaders = zj::graphics::GetShadersFactoryService();
    renderer.SetShader(shaders != nullptr ? shaders->GetDefaultTexturedShader() : nullptr);
    const zj::misc::CMatrix3 view = renderer.GetViewMatrix();
    zj::misc::CMatrix3 identity;
    zj::misc::CMatrix3::MakeIdentity(identity);
    // With identity matrices the units are page pixels, so a cell's x and y serve directly as the
    // translation below.
    renderer.SetViewMatrix(identity);
    renderer.SetTransform(identity);

    for (const auto& [code, record] : m_pending) {
        renderer.SetRenderTarget(record->page->GetSurface());
        // A new render target holds undefined pixels.
        if (m_atlas.NotCleared().erase(record->page.get()) != 0)
            renderer.Clear(zj::graphics::CColor(0));
        renderer.PushTransform();
        zj::misc::CMatrix3 place;
        place.MakeTranslation(record->glyph.x, record->glyph.y);
        renderer.MultiplyTransform(place);
        if (record->reused)
            EmptyCell(renderer, *record);
        record->reused = false;
        // The effect is drawn into the page along with the glyph, so it is applied once per cached
        // glyph and not each time text is drawn.
        if (m_effect != nullptr) {
            m_effect->ResetSnapshot();
            m_effect->Begin(renderer);
            renderer.DrawImageFrameAt(record->pendingImage.get(), 0, 0, UINT32_MAX, OpaqueWhite());
            m_effect->End(renderer);
        } else {
            renderer.DrawImageFrameAt(record->pendingImage.get(), 0, 0, UINT32_MAX, OpaqueWhite());
            // Sent before the transform is popped and the picture is released, and before the next
            // glyph may switch to another page.
            renderer.Flush();
        }
        renderer.PopTransform();
        // From here on the ink exists only on the page, which is why a lost page means rasterising
        // again.
        record->pendingImage.reset();
    }

    renderer.PopState();
    renderer.SetRenderTarget(target);
    renderer.SetClipSuspended(clipSuspended);
    renderer.SetViewMatrix(view);
    m_pending.clear();
}

} // namespace zj::fonts
