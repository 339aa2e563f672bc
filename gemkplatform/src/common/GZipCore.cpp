#include "gemkplatform/src/common/GZipCore.h"

#include "gemkplatform/src/common/Log.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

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

// The decoded size that a one-member stream declares in its last four bytes (modulo 2^32),
// bounded by what deflate can expand the input to: a first guess at the output's size.
uint64_t SizeHint(const uint8_t* data, uint32_t size)
{
    constexpr uint32_t kHeaderAndTrailer = 18;
    constexpr uint64_t kMaxDeflateRatio = 1032;
    if (size < kHeaderAndTrailer)
        return kInflateStep;
    const uint8_t* isize = data + size - 4;
    const uint64_t declared = uint64_t{isize[0]} | uint64_t{isize[1]} << 8 | uint64_t{isize[2]} << 16
        | uint64_t{isize[3]} << 24;
    return std::max<uint64_t>(std::min<uint64_t>(declared, uint64_t{size} * kMaxDeflateRatio), 1);
}

// The decoded bytes, in the block that the result carries: grown by doubling up to a
// ceiling, so it never holds more than the ceiling, and handed over without a copy.
class COutput {
public:
    explicit COutput(uint64_t firstCapacity) : m_Wanted(firstCapacity) {}
    ~COutput() { std::free(m_Block); }
    COutput(const COutput&) = delete;
    COutput& operator=(const COutput&) = delete;

    // Room for more bytes, up to the ceiling; false when no memory could be had.
    bool Reserve(uint64_t ceiling)
    {
        if (m_Size < m_Capacity)
            return true;
        const uint64_t wanted = m_Capacity == 0 ? m_Wanted : m_Capacity + std::max<uint64_t>(m_Capacity, kInflateStep);
        const uint64_t capacity = std::min<uint64_t>({wanted, ceiling, UINT_MAX});
        if (capacity <= m_Capacity)
            return false;
        auto* block = static_cast<uint8_t*>(std::realloc(m_Block, static_cast<std::size_t>(capacity)));
        if (block == nullptr)
            return false;
        m_Block = block;
        m_Capacity = capacity;
        return true;
    }

    uint8_t* End() const { return m_Block + m_Size; }
    uInt Room() const { return static_cast<uInt>(m_Capacity - m_Size); }
    void Grow(uint64_t count) { m_Size += count; }
    uint64_t Size() const { return m_Size; }

    Result Release(bool ok)
    {
        Result result;
        result.ok = ok;
        if (m_Size == 0)
            return result;
        // Trimmed in place: a smaller reallocation keeps the bytes where they are or moves them once.
        if (m_Size < m_Capacity) {
            if (auto* trimmed = static_cast<uint8_t*>(std::realloc(m_Block, static_cast<std::size_t>(m_Size))))
                m_Block = trimmed;
        }
        uint8_t* const block = m_Block;
        m_Block = nullptr;
        result.data = std::shared_ptr<uint8_t>(block, SFree());
        result.size = static_cast<uint32_t>(m_Size);
        return result;
    }

private:
    uint64_t m_Wanted;
    uint8_t* m_Block = nullptr;
    uint64_t m_Capacity = 0;
    uint64_t m_Size = 0;
};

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
    // Room for one byte past the limit shows an output that would pass it.
    const uint64_t ceiling = uint64_t{outputLimit} + 1;
    COutput output(std::min(SizeHint(static_cast<const uint8_t*>(data), size), ceiling));
    for (;;) {
        if (!output.Reserve(ceiling)) {
            ret = Z_MEM_ERROR;
        } else {
            stream.next_out = output.End();
            stream.avail_out = output.Room();
            // Z_FINISH lets zlib write straight into the output without its window copy.
            ret = inflate(&stream, Z_FINISH);
            output.Grow(output.Room() - stream.avail_out);
        }
        GEMK_CHECK_NE_AT(site, ret, Z_STREAM_ERROR, "inflate returned Z_STREAM_ERROR");
        if (ret == Z_NEED_DICT)
            ret = Z_DATA_ERROR;
        const bool full = stream.avail_out == 0 && ret != Z_STREAM_END;
        const bool overLimit = output.Size() > outputLimit;
        if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR || overLimit) {
            GEMK_LOG_AT(site, Level::Error).Message("inflate failed").AddParam(Param("ret", ret));
            EndInflate(site, stream);
            return Result{};
        }
        // Done, or the input ran out before the stream's end.
        if (!full)
            break;
    }
    const bool ok = ret == Z_STREAM_END;
    EndInflate(site, stream);
    return output.Release(ok);
}

} // namespace gemk::common::gzip::detail
