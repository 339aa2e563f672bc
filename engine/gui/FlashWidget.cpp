/*
 * Draws a movie as a widget: the host member loads and advances it, and its current texture is
 * stretched over the widget at render.
 */
#include "engine/gui/FlashWidget.h"

#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"

namespace zj::gui {

CFlashWidget::CFlashWidget(const std::u16string& moviePath, uint32_t width, uint32_t height,
    const zj::core::CKeyString& movieId, const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask), m_host(zj::fs::CPath(u""), 0, 0, zj::res::EmptyKey())
{
    // The host was built empty, so the real load goes through here, which also sizes the widget.
    LoadMovie(moviePath, width, height, movieId);
}

CFlashWidget::~CFlashWidget() = default;

void CFlashWidget::LoadMovie(
    const std::u16string& path, uint32_t width, uint32_t height, const zj::core::CKeyString& id)
{
    m_host.LoadMovie(zj::fs::CPath(path), static_cast<int32_t>(width), static_cast<int32_t>(height), id);
    // Replaces any earlier widget size; to scale the movie, resize after loading.
    SetSize(static_cast<float>(width), static_cast<float>(height));
}

void CFlashWidget::Update() { m_host.Update(); }

void CFlashWidget::Render(zj::graphics::CRenderer& renderer)
{
    CWidget::Render(renderer);
    const std::shared_ptr<zj::graphics::CTexture> texture = m_host.GetTexture(true);
    if (!texture)
        return;
    int32_t movieWidth = 0;
    int32_t movieHeight = 0;
    m_host.GetSize(movieWidth, movieHeight);
    const CVector2 size = GetSize();
    // A 200x100 movie in a 400x200 widget is drawn doubled. Source extents are 16-bit, so movie
    // sides must not exceed 32767.
    renderer.DrawImage(texture.get(), {0, 0, size.x, size.y},
        {0, 0, static_cast<int16_t>(movieWidth), static_cast<int16_t>(movieHeight)},
        zj::graphics::CColor(0xFFFFFFFFu));
}

} // namespace zj::gui
