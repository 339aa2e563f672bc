#pragma once

#include <cstdint>
#include <memory>

// One-shot gzip (RFC 1952, one member) of whole buffers in memory.
namespace gemk::common::gzip {

struct Result {
    std::shared_ptr<uint8_t> data; // released with free; empty when there is no output
    uint32_t size = 0;
    bool ok = false;
};

// The largest output a result can carry, and the default output limit.
constexpr uint32_t kMaxOutputSize = 0xFFFFFFFFu;

// `level` goes to zlib unchanged (0-9, or -1 for zlib's default).
Result Compress(const void* data, uint32_t size, int level);

// Decodes the first gzip member; bytes after it are ignored. A stream cut short keeps
// what was decoded, with ok false. An output that would pass `outputLimit` bytes gives
// empty data and ok false.
Result Decompress(const void* data, uint32_t size, uint32_t outputLimit = kMaxOutputSize);

} // namespace gemk::common::gzip
