#pragma once

// A widget that plays a Flash movie through its own host and draws the movie's picture
// stretched over its rectangle, above its children. It cannot be copied.
#include "engine/core/KeyString.h"
#include "engine/graphics/Flash.h"
#include "engine/gui/Widget.h"

#include <cstdint>
#include <string>

namespace zj::gui {

class CFlashWidget : public CWidget {
public:
    CFlashWidget(const std::u16string& moviePath, uint32_t width, uint32_t height, const zj::core::CKeyString& movieId,
        const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    ~CFlashWidget() override;

    void Render(zj::graphics::CRenderer& renderer) override;
    void Update() override;
    // A host holds a live control, which cannot be duplicated.
    CBaseWidget* Clone() override { return nullptr; }
    // Starts the movie in the host; the widget takes the movie's size even when the host
    // could not load it.
    virtual void LoadMovie(const std::u16string& path, uint32_t width, uint32_t height, const zj::core::CKeyString& id);

    zj::graphics::CFlash& GetHost() { return m_host; }

private:
    zj::graphics::CFlash m_host;
};

} // namespace zj::gui
