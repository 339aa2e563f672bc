/*
 * Reads the last frame delta from the engine's time manager; the 0 written without an application
 * makes timers that add it stand still.
 */
#include "game/app/FrameTime.h"

#include "engine/app/Application.h"
#include "engine/core/TimeManager.h"

namespace game::helpers {

bool GetFrameTime(int32_t* milliseconds)
{
    const zj::core::CApplication* application = zj::core::GetApplication();
    *milliseconds = application != nullptr ? application->GetTimeManager().GetLastDelta() : 0;
    return application != nullptr;
}

} // namespace game::helpers
