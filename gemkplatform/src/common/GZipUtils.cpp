/*
 * Thin front end over the shared gzip core: GEMK_LOG_SITE has to expand inside each wrapper, so
 * that records name the function called here.
 */
#include "gemkplatform/src/common/GZipUtils.h"

#include "gemkplatform/src/common/GZipCore.h"
#include "gemkplatform/src/common/Log.h"

namespace gemk::common::gzip {

Result Compress(const void* data, uint32_t size, int level)
{
    return detail::Compress(GEMK_LOG_SITE, data, size, level);
}

Result Decompress(const void* data, uint32_t size, uint32_t outputLimit)
{
    return detail::Decompress(GEMK_LOG_SITE, data, size, outputLimit);
}

} // namespace gemk::common::gzip
