#pragma once

// The renderer's host in the drawing benchmarks: a window of a fixed client size that
// never changes mode; and the renderer on the software device in such a window.
#include "engine/graphics/Renderer.h"
#include "engine/graphics/RendererHost.h"
#include "platform/d3d9/HeadlessWindowBridge.h"
#include "platform/d3d9/WindowBridge.h"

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

// A renderer in a headless window of width x height whose design size is the window's,
// with no frame throttling.
class CBenchScreen {
public:
    CBenchScreen(uint32_t width, uint32_t height) : m_bridge(width, height), m_host(width, height)
    {
        platform::RegisterWindowBridge(&m_bridge);
        renderer.SetHost(&m_host);
        renderer.Init();
        renderer.SetSourceSize(width, height);
        renderer.SetScreenMode(false, true, width, height);
        renderer.GetBatch().SetThrottleSleep([](uint32_t) {});
    }
    CBenchScreen(const CBenchScreen&) = delete;
    CBenchScreen& operator=(const CBenchScreen&) = delete;

private:
    platform::CHeadlessWindowBridge m_bridge;
    CBenchRendererHost m_host;

public:
    zj::graphics::CRenderer renderer;
};

} // namespace zj::bench
