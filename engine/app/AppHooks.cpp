#include "engine/app/AppHooks.h"

#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/VideosFactory.h"

namespace zj::core {

CAppHooks::CAppHooks()
{
    factories[static_cast<size_t>(EFactory::Graphics)] = {[] { zj::res::CreateGraphicsFactory(); },
        [] { zj::res::DestroyGraphicsFactory(); }};
    factories[static_cast<size_t>(EFactory::Videos)] = {[] { zj::res::CreateVideosFactory(); },
        [] { zj::res::DestroyVideosFactory(); }};
}

CAppHooks& GetAppHooks()
{
    static CAppHooks hooks;
    return hooks;
}

} // namespace zj::core
