#pragma once

// The renderer's host in the drawing benchmarks: a window of a fixed client size that
// never changes mode.
#include "engine/graphics/RendererHost.h"

#include <cstdint>

namespace zj::bench {

class CBenchRendererHost final : public zj::graphics::IRendererHost {
public:
    CBenchRendererHost(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}

    platform::HWND GetShellWindow() override { return reinterpret_cast<platform::HWND>(std::uintptr_t{0x1000}); }
    platform::RECT GetShellClientRect() override
    {
        return {0, 0, static_cast<platform::LONG>(m_width), static_cast<platform::LONG>(m_height)};
    }
    void GetWindowSize(uint32_t& width, uint32_t& height) override
    {
        width = m_width;
        height = m_height;
    }
    void ChangeScreenMode(bool, bool, uint32_t, uint32_t) override {}
    void SetScreenTransform(const zj::graphics::CRectF&, const zj::misc::CVector2&) override {}

private:
    uint32_t m_width;
    uint32_t m_height;
};

} // namespace zj::bench
