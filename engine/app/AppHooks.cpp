#include "engine/app/AppHooks.h"

#include "engine/graphics/Flash.h"
#include "engine/graphics/GraphicsFactory.h"

namespace zj::core {

CAppHooks::CAppHooks()
{
    factories[static_cast<size_t>(EFactory::Graphics)] = {[] { zj::res::CreateGraphicsFactory(); },
        [] { zj::res::DestroyGraphicsFactory(); }};
    pauseAllFlash = &zj::graphics::CFlash::PauseAll;
}

CAppHooks& GetAppHooks()
{
    static CAppHooks hooks;
    return hooks;
}

} // namespace zj::core
