/*
 * Steps through a list of screen sizes and applies each to both the renderer's source size and the
 * window. The design size is captured when the list is built, which must happen before a size is
 * applied, as applying one replaces the source size it is read from.
 */
#include "game/app/TestResolutions.h"

#include "engine/app/Application.h"
#include "engine/graphics/Renderer.h"
#include "game/app/ApplicationLink.h"

namespace game {

TestResolutionList& TestResolutionList::GetInstance()
{
    static TestResolutionList* const instance = new TestResolutionList();
    return *instance;
}

TestResolutionList::TestResolutionList()
{
    // Stays 0 by 0 as the first entry when there is no application yet.
    zj::misc::CVector2 design{0.0f, 0.0f};
    if (const zj::core::CApplication* application = zj::core::GetApplication()) {
        const zj::graphics::CRenderer& renderer = application->GetRenderer();
        design = {static_cast<float>(renderer.GetSourceWidth()), static_cast<float>(renderer.GetSourceHeight())};
    }
    m_entries = {design, {1280, 800}, {1024, 768}, {800, 480}, {960, 640}, {1136, 640}, {1920, 1080}};
}

void TestResolutionList::SwitchToNext()
{
    // The index starts on the design size, so the first switch applies 1280 x 800; after index 6
    // it wraps to 0.
    if (++m_index >= m_entries.size())
        m_index = 0;
    ApplyTestResolution(m_entries[m_index]);
}

void ApplyTestResolution(const zj::misc::CVector2& entry)
{
    const int width = static_cast<int>(entry.x);
    const int height = static_cast<int>(entry.y);
    if (zj::core::CApplication* application = zj::core::GetApplication()) {
        zj::graphics::CRenderer& renderer = application->GetRenderer();
        renderer.SetKeepAspect(true);
        renderer.SetSourceSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        application->ChangeScreenMode(false, false, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    }
    DebugPrint("Switched to resolution: %d x %d", width, height);
}

} // namespace game
