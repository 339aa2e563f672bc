#include "engine/app/AppHooks.h"

#include "engine/graphics/Flash.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/VideosFactory.h"
#include "engine/res/FilesFactory.h"

namespace zj::core {

CAppHooks::CAppHooks()
{
    factories[static_cast<size_t>(EFactory::Graphics)] = {[] { zj::res::CreateGraphicsFactory(); },
        [] { zj::res::DestroyGraphicsFactory(); }};
    pauseAllFlash = &zj::graphics::CFlash::PauseAll;
    factories[static_cast<size_t>(EFactory::Files)] = {[] { zj::res::CreateFilesFactory(); },
        [] { zj::res::DestroyFilesFactory(); }};
    factories[static_cast<size_t>(EFactory::Shaders)] = {[] { zj::res::CreateShadersFactory(); },
        [] { zj::res::DestroyShadersFactory(); }};
    factories[static_cast<size_t>(EFactory::Videos)] = {[] { zj::res::CreateVideosFactory(); },
        [] { zj::res::DestroyVideosFactory(); }};
}

CAppHooks& GetAppHooks()
{
    static CAppHooks hooks;
    return hooks;
}

} // namespace zj::core
