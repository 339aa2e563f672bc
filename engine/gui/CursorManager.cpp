/*
 * Keeps a table of cursor records, the id asked for and the image to draw. On a move, the position
 * call resets the id, a widget may then choose another, and ApplyCursor turns the id into a system
 * shape or an image pointer, which Render draws later. Those image pointers lead into the fixed
 * record array, so they stay valid while images are reloaded in place.
 */
#include "engine/gui/CursorManager.h"

#include "engine/core/Matrix3.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/TextLayoutMath.h"

#include <algorithm>
#include <cmath>

namespace zj::gui {

namespace {

using zj::core::CKeyString;

// Created on the first Instance call; after Destroy, the next Instance call builds a new manager,
// so references kept from before must not be used.
std::unique_ptr<CCursorManager>& Singleton()
{
    static std::unique_ptr<CCursorManager> manager;
    return manager;
}

std::shared_ptr<zj::graphics::CTexture> TextureOf(const CKeyString& id)
{
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    // A missing factory or an empty name gives null, so a record without an overlay name ends up
    // with an image that draws nothing.
    return factory != nullptr && id.GetLength() != 0 ? factory->GetImage(id) : nullptr;
}

void DrawAt(const zj::graphics::CImage& image, zj::graphics::CRenderer& renderer, float x, float y)
{
    const zj::graphics::CPixelSize size = image.GetSize();
    image.DrawInRect(renderer, {x, y, static_cast<float>(size.width), static_cast<float>(size.height)});
}

} // namespace

CCursorManager::CCursorManager()
{
    EnsureLoaded(false);
}

CCursorManager& CCursorManager::Instance()
{
    if (!Singleton())
        Singleton().reset(new CCursorManager());
    return *Singleton();
}

void CCursorManager::Destroy()
{
    Singleton().reset();
}

void CCursorManager::AddRecord(int32_t id, const char* imageName, uint16_t systemCursor)
{
    // m_lastIndex is the last slot in use, -1 for none. With all 32 slots taken it is 31, and a
    // further record is dropped silently.
    if (m_lastIndex + 1 >= static_cast<int32_t>(kSlotCount))
        return;
    CCursorRecord& record = m_records[static_cast<size_t>(++m_lastIndex)];
    record.id = id;
    record.imageName.Assign(CKeyString::kNarrow, imageName);
    record.imageName.ComputeHash(CKeyString::kNarrow);
    record.systemCursor = systemCursor;
}

void CCursorManager::EnsureLoaded(bool reloadAll)
{
    // Tested by slot count, so a reload refreshes the built-in records and does not add them
    // twice.
    if (m_lastIndex < 0) {
        AddRecord(kCursorPointer, "gui_cursors_pointer", platform::IDC_ARROW);
        AddRecord(kCursorHand, "gui_cursors_hand", platform::IDC_HAND);
        AddRecord(kCursorText, "gui_cursors_text", platform::IDC_IBEAM);
        AddRecord(kCursorHourglass, "gui_cursors_hourglass", platform::IDC_WAIT);
    }
    for (int32_t i = 0; i <= m_lastIndex; ++i) {
        CCursorRecord& record = m_records[static_cast<size_t>(i)];
        if (reloadAll || !record.imagesLoaded)
            LoadCursorImages(record);
    }
    m_loaded = true;
}

void CCursorManager::LoadCursorImages(CCursorRecord& record)
{
    record.image = zj::graphics::CImage(TextureOf(record.imageName));
    if (record.image.GetTexture() != nullptr) {
        const zj::graphics::CPixelSize size = record.image.GetSize();
        zj::misc::CMatrix3 centre;
        // An image of 32 by 32 is moved by (-16, -16), which puts its middle on the drawing point.
        // The overlay gets no such shift.
        centre.MakeTranslation(-size.width / 2.0f, -size.height / 2.0f);
        record.image.SetTransform(centre);
    }
    record.overlayImage = zj::graphics::CImage(TextureOf(record.overlayName));
    zj::core::CKeyStringStorage<96> extraName;
    // For the hand this looks up "gui_cursors_hand_acc".
    extraName.Append(CKeyString::kNarrow, record.imageName);
    extraName.AppendText(CKeyString::kNarrow, "_acc");
    extraName.ComputeHash(CKeyString::kNarrow);
    record.extraTexture = TextureOf(extraName);
    // Set even when no texture was found, so a missing image is not looked up again until a call
    // with reloadAll.
    record.imagesLoaded = true;
}

const CCursorRecord* CCursorManager::FindRecord(int32_t id) const
{
    for (int32_t i = 0; i <= m_lastIndex; ++i) {
        if (m_records[static_cast<size_t>(i)].id == id)
            return &m_records[static_cast<size_t>(i)];
    }
    return nullptr;
}

void CCursorManager::SetCursor(int32_t id)
{
    if (!m_loaded)
        EnsureLoaded(false);
    m_cursorId = id;
}

void CCursorManager::SetSoftwareCursor(bool software)
{
    m_softwareMode = software;
    if (!m_loaded)
        EnsureLoaded(false);
}

void CCursorManager::SetCursorPosition(const platform::POINT& point)
{
    // The hourglass survives moves and ends only when SetCursor names another id.
    if (m_cursorId != kCursorHourglass) {
        if (!m_loaded)
            EnsureLoaded(false);
        m_cursorId = kCursorPointer;
    }
    m_position = point;
}

void CCursorManager::ApplyCursor()
{
    const CCursorRecord* record = FindRecord(m_cursorId);
    if (record == nullptr)
        return;
    IGuiHost* host = GetGuiHost();
    if (!m_softwareMode) {
        if (host != nullptr)
            host->SetCursorShape(record->systemCursor, record->systemCursorName, true);
        // Only the address is kept here; whether the overlay has a texture is checked at drawing
        // time.
        m_overlayImage = &record->overlayImage;
        return;
    }
    // While the application is inactive nothing changes: the system cursor is left alone and the
    // last software image stays chosen.
    if (host != nullptr && host->IsApplicationActive()) {
        host->ShowSystemCursor(false);
        m_softwareImage = &record->image;
    }
}

void CCursorManager::Render(zj::graphics::CRenderer& renderer)
{
    if (!m_softwareMode) {
        if (m_overlayImage != nullptr && m_overlayImage->GetTexture() != nullptr)
            DrawAt(*m_overlayImage, renderer, static_cast<float>(m_position.x) + kOverlayOffset,
                static_cast<float>(m_position.y) + kOverlayOffset);
        return;
    }
    // Null until ApplyCursor has run in software mode with the application active.
    if (m_softwareImage != nullptr)
        RenderSoftwareCursor(renderer);
}

void CCursorManager::RenderSoftwareCursor(zj::graphics::CRenderer& renderer)
{
    // Asked from the host afresh at every draw, in client pixels; m_position is in logical pixels
    // and would not fit the viewport test below. Without a host it stays (0, 0).
    platform::POINT pointer{0, 0};
    if (IGuiHost* host = GetGuiHost()) {
        host->GetCursorPos(pointer);
        host->ScreenToClient(pointer);
    }
    const zj::graphics::CRectF picture = renderer.GetViewportRect();
    const zj::misc::CVector2 scale = renderer.GetAspectK();
    // The smaller and larger edges are sorted out because the viewport's width or height may be
    // negative, and clamp needs its bounds in order.
    const float left = std::min(picture.x, picture.x + picture.width);
    const float right = std::max(picture.x, picture.x + picture.width);
    const float top = std::min(picture.y, picture.y + picture.height);
    const float bottom = std::max(picture.y, picture.y + picture.height);
    float x = static_cast<float>(pointer.x);
    float y = static_cast<float>(pointer.y);
    // In a window the pointer over the letterbox margin is the system's; in fullscreen
    // it cannot leave the picture and is drawn at its edge.
    if (!renderer.IsFullscreen() && (x < left || x > right || y < top || y > bottom))
        return;
    x = std::clamp(x, left, right);
    y = std::clamp(y, top, bottom);
    using zj::graphics::SaturatingTrunc;
    // Goes from client to logical pixels: with the picture at x 100 and a scale of 2, a pointer at
    // 351 gives 251 / 2 = 125.5, cut to 125. Whole numbers keep the image on the logical pixel
    // grid.
    const float logicalX = static_cast<float>(SaturatingTrunc((std::trunc(x) - std::trunc(picture.x)) / scale.x));
    const float logicalY = static_cast<float>(SaturatingTrunc((std::trunc(y) - std::trunc(picture.y)) / scale.y));
    DrawAt(*m_softwareImage, renderer, logicalX, logicalY);
}

} // namespace zj::gui
