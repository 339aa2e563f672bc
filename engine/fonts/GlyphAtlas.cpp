/*
 * Works out a page size and a cell grid, makes pages and finds free cells on them. Configure has
 * to succeed before CreatePages, and CreatePages before FindFreeCell can find a cell or add a
 * page. FindFreeCell only reads the used flags, so the caller marks a cell itself once its glyph
 * is accepted. Clear drops the pages but keeps sizes and grid, so CreatePages can start over
 * without another Configure.
 */
#include "engine/fonts/GlyphAtlas.h"

#include "engine/core/Log.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"

#include <algorithm>
#include <limits>

namespace zj::fonts {

void CGlyphAtlas::DefaultPageSize(const std::vector<zj::graphics::CD3D9DisplayMode>& modes, uint32_t& width,
    uint32_t& height)
{
    width = height = 512;
    uint64_t best = 0;
    for (const zj::graphics::CD3D9DisplayMode& mode : modes) {
        const uint64_t area = static_cast<uint64_t>(mode.width) * mode.height;
        // Starting from zero, the strict comparison keeps the earlier of two equal modes and
        // passes over one without area. A 1080 x 1920 mode gives 1920 x 1080.
        if (area > best) {
            best = area;
            width = std::max(mode.width, mode.height);
            height = std::min(mode.width, mode.height);
        }
    }
}

bool CGlyphAtlas::Configure(uint32_t contentWidth, uint32_t contentHeight, uint32_t spacer, uint32_t cacheSize,
    uint32_t atlasWidth, uint32_t atlasHeight, int32_t format,
    const std::vector<zj::graphics::CD3D9DisplayMode>& modes)
{
    // Old pages go first, as their used flags are sized for the old grid.
    Clear();
    m_cells.clear();
    m_contentWidth = contentWidth;
    m_contentHeight = contentHeight;
    m_spacer = spacer;
    m_format = format;
    uint32_t defaultWidth = 0;
    uint32_t defaultHeight = 0;
    DefaultPageSize(modes, defaultWidth, defaultHeight);
    m_pageWidth = atlasWidth != 0 ? atlasWidth : defaultWidth;
    m_pageHeight = atlasHeight != 0 ? atlasHeight : defaultHeight;
    zj::core::GetLog().Write("vfont", 1, "Cache tex size = %dx%d", static_cast<int>(m_pageWidth),
        static_cast<int>(m_pageHeight));

    // Cells are kept in 16 bits; a cell wider or taller than a page never fits anyway.
    const uint64_t cellWidth = uint64_t{contentWidth} + 2 * uint64_t{spacer};
    const uint64_t cellHeight = uint64_t{contentHeight} + 2 * uint64_t{spacer};
    // One pixel stays free beside each cell. Content of 30 x 30 with spacer 1 makes cells of 32,
    // and 512 / 33 gives 15 columns and 15 rows, so 225 cells on a 512 x 512 page.
    const uint64_t perPage = (m_pageHeight / (cellHeight + 1)) * (m_pageWidth / (cellWidth + 1));
    if (perPage == 0 || m_pageWidth > 0x7FFF || m_pageHeight > 0x7FFF) {
        // With zero counts AddPage refuses to make a page until a later Configure succeeds.
        m_cellsPerPage = m_pageCount = m_cacheSize = 0;
        return false;
    }
    m_cellsPerPage = static_cast<uint32_t>(perPage);
    const uint64_t cells = std::min(cacheSize, kMaxCells);
    // Rounded up to whole pages, at least one: with 225 cells per page, a cacheSize of 300 gives 2
    // pages and 450 cells.
    m_pageCount = cells != 0 ? static_cast<uint32_t>((cells + perPage - 1) / perPage) : 1;
    m_cacheSize = m_pageCount * m_cellsPerPage;

    m_cells.reserve(m_cellsPerPage);
    uint32_t x = 0;
    uint32_t y = 0;
    for (uint32_t i = 0; i < m_cellsPerPage; ++i) {
        m_cells.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(cellWidth),
            static_cast<int16_t>(cellHeight)});
        // Steps right only while the next cell would end inside the page, which yields the same
        // column count as the division above.
        if (x + 2 * cellWidth + 1 < m_pageWidth) {
            x += static_cast<uint32_t>(cellWidth) + 1;
        } else {
            x = 0;
            y += static_cast<uint32_t>(cellHeight) + 1;
        }
    }
    return true;
}

bool CGlyphAtlas::CreatePages()
{
    Clear();
    m_ready = AddPage();
    return m_ready;
}

bool CGlyphAtlas::AddPage()
{
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    if (factory == nullptr || m_cellsPerPage == 0 || m_pages.size() >= m_pageCount)
        return false;
    zj::graphics::CSurface* surface = factory->CreateSurface(static_cast<uint16_t>(m_pageWidth),
        static_cast<uint16_t>(m_pageHeight), true, m_format);
    if (surface == nullptr)
        return false;
    auto texture = std::make_shared<zj::graphics::CTexture>(surface, nullptr, nullptr);
    m_notCleared.insert(texture.get());
    m_pages.push_back({std::move(texture), std::vector<uint8_t>(m_cellsPerPage, 0)});
    return true;
}

void CGlyphAtlas::Clear()
{
    // The set holds bare pointers to the page textures, so it is emptied along with them.
    m_notCleared.clear();
    m_pages.clear();
    m_ready = false;
}

bool CGlyphAtlas::FindFreeCell(size_t& page, size_t& cell)
{
    for (size_t p = 0; p < m_pages.size(); ++p) {
        const auto& used = m_pages[p].used;
        const auto it = std::find(used.begin(), used.end(), uint8_t{0});
        if (it != used.end()) {
            page = p;
            cell = static_cast<size_t>(it - used.begin());
            return true;
        }
    }
    // Without a first page from CreatePages, no further page is tried.
    if (!m_ready || !AddPage())
        return false;
    page = m_pages.size() - 1;
    cell = 0;
    return true;
}

CGlyphAtlas::Page* CGlyphAtlas::FindPage(const zj::graphics::CTexture* texture)
{
    for (Page& page : m_pages) {
        if (page.texture.get() == texture)
            return &page;
    }
    return nullptr;
}

const std::shared_ptr<zj::graphics::CTexture>& CGlyphAtlas::FirstPage() const
{
    // A reference is returned, so the null result needs an object that outlives the call.
    static const std::shared_ptr<zj::graphics::CTexture> none;
    return m_pages.empty() ? none : m_pages.front().texture;
}

} // namespace zj::fonts
