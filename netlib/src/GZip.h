#pragma once

#include "gemkplatform/src/common/GZipUtils.h"
#include "netlib/src/NetworkData.h"

#include <cstdint>

// Gzip of whole buffers for the HTTP layer; the same algorithm as gemk::common::gzip.
namespace netlib::gzip {

struct Result {
    NetworkData data;
    bool ok = false;
};

// `level` goes to zlib unchanged (0-9, or -1 for zlib's default).
Result Compress(const NetworkData& data, int level);

// Decodes the first gzip member. A stream cut short keeps what was decoded, with ok
// false. An output that would pass `outputLimit` bytes gives empty data and ok false;
// callers that decode outside input pass a limit of their own.
Result Decompress(const NetworkData& data, uint32_t outputLimit = gemk::common::gzip::kMaxOutputSize);

} // namespace netlib::gzip
