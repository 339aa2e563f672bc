#pragma once

// What the mouse pointer looks like. Widgets ask for a cursor id while the pointer moves
// over them; every move first falls back to the pointer (100), unless the hourglass (103)
// is up. In system mode the platform shell shows the record's system cursor, with an
// optional overlay image drawn beside it; in software mode the system cursor is hidden
// and the record's image is drawn at the pointer. One process-wide instance, main thread.
#include "engine/core/KeyString.h"
#include "engine/graphics/Image.h"
#include "engine/gui/GuiHost.h"
#include "platform/window/WinUserTypes.h"

#include <array>
#include <cstdint>
#include <memory>

namespace zj::graphics {
class CRenderer;
class CTexture;
} // namespace zj::graphics

namespace zj::gui {

// Cursor ids.
constexpr int32_t kCursorPointer = 100;
constexpr int32_t kCursorHand = 101;
constexpr int32_t kCursorText = 102;
constexpr int32_t kCursorHourglass = 103;

struct CCursorRecord {
    int32_t id = -1; // -1: a free slot
    zj::core::CKeyStringStorage<88> imageName;
    zj::core::CKeyStringStorage<88> overlayName;
    // The system cursor: the name wins when it is not empty.
    uint16_t systemCursor = platform::IDC_ARROW;
    CCursorName systemCursorName;
    bool imagesLoaded = false;
    // Centred on the point it is drawn at.
    zj::graphics::CImage image;
    zj::graphics::CImage overlayImage;
    // The image name followed by "_acc"; looked up, drawn by nothing.
    std::shared_ptr<zj::graphics::CTexture> extraTexture;
};

class CCursorManager {
public:
    static constexpr size_t kSlotCount = 32;
    // The overlay's place right of and below the pointer, in logical pixels.
    static constexpr float kOverlayOffset = 9;

    static CCursorManager& Instance();
    static void Destroy();

    // The id shown at the next ApplyCursor; an id without a record keeps the last cursor.
    void SetCursor(int32_t id);
    int32_t GetCursorId() const { return m_cursorId; }
    void SetSoftwareCursor(bool software);
    bool IsSoftwareCursor() const { return m_softwareMode; }
    // The same switch under the name the game's options use.
    void SetUseSystemCursor(bool useSystem) { SetSoftwareCursor(!useSystem); }
    // The pointer in logical pixels, at the start of every move; falls back to the
    // pointer cursor unless the hourglass is up.
    void SetCursorPosition(const platform::POINT& point);
    const platform::POINT& GetCursorPosition() const { return m_position; }
    // Makes the current id visible.
    void ApplyCursor();
    // Draws the overlay (system mode) or the cursor image (software mode).
    void Render(zj::graphics::CRenderer& renderer);

    // Adds the built-in records when there are none, then looks up the images of every
    // record not loaded yet (every record with reloadAll).
    void EnsureLoaded(bool reloadAll);
    // The record of the id, searched from slot 0; null when none has it.
    const CCursorRecord* FindRecord(int32_t id) const;
    CCursorRecord* FindRecord(int32_t id)
    {
        return const_cast<CCursorRecord*>(static_cast<const CCursorManager*>(this)->FindRecord(id));
    }

private:
    CCursorManager();

    void AddRecord(int32_t id, const char* imageName, uint16_t systemCursor);
    static void LoadCursorImages(CCursorRecord& record);
    void RenderSoftwareCursor(zj::graphics::CRenderer& renderer);

    bool m_loaded = false;
    std::array<CCursorRecord, kSlotCount> m_records;
    int32_t m_lastIndex = -1;
    int32_t m_cursorId = kCursorPointer;
    const zj::graphics::CImage* m_softwareImage = nullptr;
    const zj::graphics::CImage* m_overlayImage = nullptr;
    bool m_softwareMode = false;
    platform::POINT m_position{0, 0};
};

} // namespace zj::gui
