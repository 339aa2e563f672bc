#include "engine/app/AppHooks.h"

namespace zj::core {

CAppHooks& GetAppHooks()
{
    static CAppHooks hooks;
    return hooks;
}

} // namespace zj::core
