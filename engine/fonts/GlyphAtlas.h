#pragma once

// The pages a vector font caches its glyphs in: equally sized render-target textures cut
// into one grid of equal cells, a used flag per cell and page, and the pages that have
// not been cleared since they were made. Pages are kept in creation order. The first page
// is made with the atlas and each further one when a glyph finds the others full, so a
// large cache costs memory only as glyphs fill it.
#include "engine/graphics/RenderBatch.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace zj::graphics {
class CTexture;
}

namespace zj::fonts {

class CGlyphAtlas {
public:
    struct Cell {
        int16_t x;
        int16_t y;
        int16_t width;
        int16_t height;
    };
    struct Page {
        std::shared_ptr<zj::graphics::CTexture> texture;
        std::vector<uint8_t> used; // one flag per cell
    };

    // The most cells a cache is set up for: one per UTF-16 code unit, no more can be used.
    static constexpr uint32_t kMaxCells = 65536;

    // The largest mode by area (the first on ties) as (longer side, shorter side); 512 x
    // 512 without modes.
    static void DefaultPageSize(const std::vector<zj::graphics::CD3D9DisplayMode>& modes, uint32_t& width,
        uint32_t& height);

    // Computes the page size (atlasWidth or atlasHeight 0: the default), the page and
    // cell counts (cacheSize capped at kMaxCells) and the cell grid; makes no page. False
    // when no cell fits on a page.
    bool Configure(uint32_t contentWidth, uint32_t contentHeight, uint32_t spacer, uint32_t cacheSize,
        uint32_t atlasWidth, uint32_t atlasHeight, int32_t format,
        const std::vector<zj::graphics::CD3D9DisplayMode>& modes);
    // Drops the pages, then makes the first again through the graphics factory with
    // every cell free; the atlas is ready when it could be made.
    bool CreatePages();
    void Clear();

    // The first free cell, pages in order and cells in index order; when every page is
    // full and the page count allows, on a page made for it. False when none.
    bool FindFreeCell(size_t& page, size_t& cell);
    // The page whose texture it is, or null.
    Page* FindPage(const zj::graphics::CTexture* texture);
    const std::shared_ptr<zj::graphics::CTexture>& FirstPage() const;

    std::vector<Page>& Pages() { return m_pages; }
    const std::vector<Page>& Pages() const { return m_pages; }
    std::set<const zj::graphics::CTexture*>& NotCleared() { return m_notCleared; }
    const std::vector<Cell>& Cells() const { return m_cells; }
    bool IsReady() const { return m_ready; }
    uint32_t GetContentWidth() const { return m_contentWidth; }
    uint32_t GetContentHeight() const { return m_contentHeight; }
    uint32_t GetSpacer() const { return m_spacer; }
    uint32_t GetCacheSize() const { return m_cacheSize; }
    int32_t GetFormat() const { return m_format; }
    uint32_t GetPageWidth() const { return m_pageWidth; }
    uint32_t GetPageHeight() const { return m_pageHeight; }
    // The most pages the atlas makes; Pages() holds those made so far.
    uint32_t GetPageCount() const { return m_pageCount; }
    uint32_t GetCellsPerPage() const { return m_cellsPerPage; }

private:
    // One more page with every cell free, in the not-cleared set; false when it cannot be made.
    bool AddPage();

    std::vector<Page> m_pages;
    std::set<const zj::graphics::CTexture*> m_notCleared;
    std::vector<Cell> m_cells;
    bool m_ready = false;
    uint32_t m_contentWidth = 0;
    uint32_t m_contentHeight = 0;
    uint32_t m_spacer = 0;
    uint32_t m_cacheSize = 0;
    int32_t m_format = 1;
    uint32_t m_pageWidth = 0;
    uint32_t m_pageHeight = 0;
    uint32_t m_pageCount = 0;
    uint32_t m_cellsPerPage = 0;
};

} // namespace zj::fonts
