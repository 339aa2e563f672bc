#include "gemkplatform/src/common/GZipCore.h"

#include "gemkplatform/src/common/Log.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gemk::common::gzip::detail {

namespace {

using log::Level;
using log::Param;

constexpr int kGzipWindowBits = 31; // a 32 KiB window inside the gzip wrapper
constexpr int kMemoryLevel = 8;
constexpr uInt kInflateStep = 0x4000;

struct SFree {
    void operator()(uint8_t* block) const { std::free(block); }
};

// A result holding a copy of the bytes in a block of exactly their size.
Result Copied(const uint8_t* bytes, std::size_t size, bool ok)
{
    Result result;
    if (size == 0) {
        result.ok = ok;
        return result;
    }
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    if (block == nullptr)
        return result;
    std::memcpy(block, bytes, size);
    result.data = std::shared_ptr<uint8_t>(block, SFree());
    result.size = static_cast<uint32_t>(size);
    result.ok = ok;
    return result;
}

void EndInflate(const log::Site& site, z_stream& stream)
{
    const int ret = inflateEnd(&stream);
    GEMK_LOG_IF_NE_AT(site, Level::Error, ret, Z_OK, "inflateEnd failed");
}

} // namespace

Result Compress(const log::Site& site, const void* data, uint32_t size, int level)
{
    z_stream stream{};
    int ret = deflateInit2(&stream, level, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    GEMK_LOG_IF_NE_AT(site, Level::Error, ret, Z_OK, "deflateInit failed");
    if (ret != Z_OK)
        return Result{};

    // One deflate call into a buffer that the bound says is always large enough.
    const uInt capacity = static_cast<uInt>(std::min<uLong>(deflateBound(&stream, size), UINT_MAX));
    std::unique_ptr<uint8_t, SFree> buffer(static_cast<uint8_t*>(std::malloc(capacity)));
    Result result;
    if (buffer) {
        stream.next_in = static_cast<const Bytef*>(data);
        stream.avail_in = size;
        stream.next_out = buffer.get();
        stream.avail_out = capacity;
        ret = deflate(&stream, Z_FINISH);
        GEMK_LOG_IF_NE_AT(site, Level::Error, ret, Z_STREAM_END, "deflate failed");
        if (ret == Z_STREAM_END)
            result = Copied(buffer.get(), capacity - stream.avail_out, true);
    }
    ret = deflateEnd(&stream);
    GEMK_LOG_IF_NE_AT(site, Level::Error, ret, Z_OK, "deflateEnd failed");
    return result;
}

Result Decompress(const log::Site& site, const void* data, uint32_t size, uint32_t outputLimit)
{
    z_stream stream{};
    int ret = inflateInit2(&stream, kGzipWindowBits);
    GEMK_LOG_IF_NE_AT(site, Level::Error, ret, Z_OK, "inflateInit2 failed");
    if (ret != Z_OK)
        return Result{};

    stream.next_in = static_cast<const Bytef*>(data);
    stream.avail_in = size;
    std::vector<uint8_t> output;
    for (;;) {
        // Room for one byte past the limit shows an output that would pass it.
        const uint64_t room = uint64_t{outputLimit} + 1 - output.size();
        const uInt step = static_cast<uInt>(std::min<uint64_t>(kInflateStep, room));
        output.resize(output.size() + step);
        stream.next_out = output.data() + output.size() - step;
        stream.avail_out = step;
        ret = inflate(&stream, Z_NO_FLUSH);
        GEMK_CHECK_NE_AT(site, ret, Z_STREAM_ERROR, "inflate returned Z_STREAM_ERROR");
        if (ret == Z_NEED_DICT)
            ret = Z_DATA_ERROR;
        const bool overLimit = stream.avail_out == 0 && output.size() > outputLimit;
        if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || overLimit) {
            GEMK_LOG_AT(site, Level::Error).Message("inflate failed").AddParam(Param("ret", ret));
            EndInflate(site, stream);
            return Result{};
        }
        if (stream.avail_out != 0) {
            output.resize(output.size() - stream.avail_out);
            break;
        }
    }
    const bool ok = ret == Z_STREAM_END;
    EndInflate(site, stream);
    return Copied(output.data(), output.size(), ok);
}

} // namespace gemk::common::gzip::detail
