/*
 * Adapts gemk::common::gzip to the network layer's buffers: both calls hand over the raw pointer
 * and size together with their own log site, and FromCommon turns the outcome into a netlib
 * Result, keeping bytes and success flag separate.
 */
#include "netlib/src/GZip.h"

#include "gemkplatform/src/common/GZipCore.h"
#include "gemkplatform/src/common/Log.h"

#include <utility>

namespace netlib::gzip {

namespace {

Result FromCommon(gemk::common::gzip::Result common)
{
    Result result;
    result.data.data = std::move(common.data);
    result.data.size = common.size;
    result.ok = common.ok;
    return result;
}

} // namespace

Result Compress(const NetworkData& data, int level)
{
    return FromCommon(gemk::common::gzip::detail::Compress(GEMK_LOG_SITE, data.data.get(), data.size, level));
}

Result Decompress(const NetworkData& data, uint32_t outputLimit)
{
    return FromCommon(
        gemk::common::gzip::detail::Decompress(GEMK_LOG_SITE, data.data.get(), data.size, outputLimit));
}

} // namespace netlib::gzip
