/*
 * Writes the pool's warning in a plain function, so that the template header does not need to
 * include the log.
 */
#include "engine/fs/StaticElementContainer.h"

#include "engine/core/Log.h"

namespace zj::fs {

void WarnNoFreeElement(const char* typeName)
{
    core::GetLog().Write("StaticElementContainer", 2,
                         "no free element for type \"%s\", consider resize StaticElementContainer for this type. "
                         "Now creating element manually",
                         typeName);
}

} // namespace zj::fs
