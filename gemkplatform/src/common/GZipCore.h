#pragma once

#include "gemkplatform/src/common/GZipUtils.h"
#include "gemkplatform/src/common/LogRecord.h"

// The one gzip implementation behind both front ends; its records name the front end's
// function and file, given as `site`.
namespace gemk::common::gzip::detail {

Result Compress(const log::Site& site, const void* data, uint32_t size, int level);
Result Decompress(const log::Site& site, const void* data, uint32_t size, uint32_t outputLimit);

} // namespace gemk::common::gzip::detail
