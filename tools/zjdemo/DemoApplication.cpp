/*
 * Draws a fixed test picture in design units through the engine's renderer and runs it in a
 * standalone window. RunDemo sets the current folder, then constructs the application, and enters
 * the system integration loop only if Start succeeded. The shell is owned here while the base
 * class is handed a raw pointer to it, so set-up and teardown follow a fixed order.
 */
#include "tools/zjdemo/DemoApplication.h"

#include "engine/core/GlobalKeys.h"
#include "engine/graphics/Renderer.h"
#include "engine/mt/FrameLimiter.h"
#include "platform/os/Folders.h"

#include <cmath>
#include <cstdio>

namespace zjdemo {

namespace {

using zj::graphics::CColor;
using zj::misc::CVector2;

void FillRect(zj::graphics::CRenderer& renderer, float x, float y, float width, float height, uint32_t argb)
{
    const CVector2 corners[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    renderer.FillQuad(corners, CColor(argb));
}

// A square of the given half side around a centre, turned by 30 degrees.
void RotatedSquare(float centreX, float centreY, float half, CVector2 corners[4])
{
    const float angle = 30.0f * 3.14159265f / 180.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // With centre (512, 540) and half 120, the corner (-1, -1) lands near (468.1, 376.1).
    const CVector2 unit[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
        corners[i] = {centreX + half * (unit[i].x * c - unit[i].y * s), centreY + half * (unit[i].x * s + unit[i].y * c)};
}

} // namespace

CDemoApplication::CDemoApplication() : zj::core::CApplication(zj::core::kDefaultProfileName, false)
{
    m_shell = std::make_unique<zj::core::CStandaloneApplicationWindows>(false);
    SetSystemIntegration(m_shell.get());
}

CDemoApplication::~CDemoApplication()
{
    // Shutdown runs while the shell still exists, and the base's pointer is cleared before the
    // shell is destroyed; the base destructor runs later still.
    Shutdown();
    SetSystemIntegration(nullptr);
    m_shell.reset();
}

bool CDemoApplication::Start()
{
    zj::mt::SetFrameLimit(60);
    if (!Init())
        return false;
    GetRenderer().SetSourceSize(kDesignWidth, kDesignHeight);
    ChangeScreenMode(false, true, kClientWidth, kClientHeight);
    return GetShell().GetMainWindow() != nullptr;
}

void CDemoApplication::Render(zj::graphics::CRenderer& renderer)
{
    FillRect(renderer, 0, 0, kDesignWidth, kDesignHeight, kBackground);
    FillRect(renderer, 100, 100, 200, 200, kRed);
    FillRect(renderer, 412, 100, 200, 200, kGreen);
    FillRect(renderer, 724, 100, 200, 200, kBlue);
    renderer.DrawRect(zj::graphics::CRectF{40, 40, 944, 688}, CColor(kFrame));
    CVector2 clip[4];
    RotatedSquare(512, 540, 120, clip);
    renderer.PushState();
    renderer.ClipToRect(clip);
    // The clip reaches about 164 units from its centre and this quad 200, so the visible edges are
    // the clip's.
    FillRect(renderer, 312, 340, 400, 400, kClipped);
    renderer.PopState();
    zj::core::CApplication::Render(renderer);
}

int RunDemo()
{
    const std::string program = platform::os::GetModulePath();
    const size_t slash = program.find_last_of('/');
    // Without a slash in the path the current folder stays as it is.
    if (slash != std::string::npos)
        platform::os::SetCurrentFolder(program.substr(0, slash));
    CDemoApplication demo;
    if (!demo.Start()) {
        std::fprintf(stderr, "zjdemo: the window could not be opened\n");
        return 1;
    }
    demo.RunSystemIntegration();
    return 0;
}

} // namespace zjdemo
