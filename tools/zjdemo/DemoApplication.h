#pragma once

// A small application on the engine frame: a windowed 1024 x 640 client showing a
// 1024 x 768 design, so letterbox bars show at the sides, with coloured quads, a line
// frame and a quad cut by a rotated clip, paced at 60 frames a second. It ends when
// its window is closed.
#include "engine/app/Application.h"
#include "engine/app/StandaloneApplicationWindows.h"

#include <memory>

namespace zjdemo {

// What the demo draws, in design units and colours 0xAARRGGBB.
constexpr uint32_t kDesignWidth = 1024;
constexpr uint32_t kDesignHeight = 768;
constexpr uint32_t kClientWidth = 1024;
constexpr uint32_t kClientHeight = 640;
constexpr uint32_t kBackground = 0xFF2E5A88u;
constexpr uint32_t kRed = 0xFFE03C31u;
constexpr uint32_t kGreen = 0xFF3CB44Bu;
constexpr uint32_t kBlue = 0xFF4363D8u;
constexpr uint32_t kFrame = 0xFFFFFFFFu;
constexpr uint32_t kClipped = 0xFFFFE119u;

class CDemoApplication : public zj::core::CApplication {
public:
    CDemoApplication();
    ~CDemoApplication() override;

    // The frame limit, the engine's initialisation, the design size and the window.
    bool Start();
    zj::core::CStandaloneApplicationWindows& GetShell() { return *m_shell; }

    void Render(zj::graphics::CRenderer& renderer) override;

private:
    std::unique_ptr<zj::core::CStandaloneApplicationWindows> m_shell;
};

// The program: runs the demo from its program folder; the exit code.
int RunDemo();

} // namespace zjdemo
