#pragma once

// The engine window as the application frame and the widget manager use it: a flag
// word, the modal child shown over it, showing and hiding, the per-frame tree update,
// drawing and the keyboard entries. The base answers every entry with "not handled".
#include "engine/core/RefCountedObj.h"

#include <cstdint>

namespace zj::graphics {
class CRenderer;
}

namespace zj::gui {

class CBaseWindow : public zj::misc::CRefCountedObj {
public:
    // Flag word values.
    static constexpr uint32_t kHidden = 1;
    static constexpr uint32_t kDisabled = 2;
    static constexpr uint32_t kRemoved = 8;

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }

    // The modal child window shown over this one, or null.
    zj::misc::CRefPtr<CBaseWindow> GetModalWindow() const { return m_modalWindow; }
    void SetModalWindow(zj::misc::CRefPtr<CBaseWindow> window) { m_modalWindow = std::move(window); }

    virtual bool Show() { return false; }
    virtual bool Hide() { return false; }
    virtual void UpdateTree() {}
    virtual void Render(zj::graphics::CRenderer& /*renderer*/) {}
    // Keyboard input; pass is 0 for keys.
    virtual bool OnKeyDown(uint32_t /*key*/, uint32_t /*modifiers*/, int64_t /*data*/, int /*pass*/) { return false; }
    virtual bool OnKeyUp(uint32_t /*key*/, uint32_t /*modifiers*/, int64_t /*data*/, int /*pass*/) { return false; }
    virtual bool OnChar(uint32_t /*character*/, uint32_t /*modifiers*/, int64_t /*data*/, int /*pass*/) { return false; }

private:
    uint32_t m_flags = 0;
    zj::misc::CRefPtr<CBaseWindow> m_modalWindow;
};

using CWindowPtr = zj::misc::CRefPtr<CBaseWindow>;

} // namespace zj::gui
