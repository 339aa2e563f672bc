#pragma once

#include "engine/diag/tests/ProcessLog.h"
#include "engine/fs/DataBlock.h"
#include "engine/misc/imagelib/DecodedImage.h"
#include "engine/misc/imagelib/tests/ImageEncoders.h"

#include <array>
#include <cstdint>
#include <string>

#include <sys/resource.h>

namespace zj::imagetest {

// A view of test bytes as an owned block that is never freed (a mapping view).
inline zj::fs::CDataBlock ViewOf(const Bytes& bytes)
{
    zj::fs::CDataBlock block;
    block.data = bytes.empty() ? nullptr : bytes.data();
    block.size = static_cast<uint32_t>(bytes.size());
    block.kind = zj::fs::kBlockMappingView;
    return block;
}

// Counts of a text in the engine log since construction.
class CLogWatch {
public:
    explicit CLogWatch(std::string text) : m_text(std::move(text)), m_before(Log().Count(m_text)) {}
    size_t Count() const { return Log().Count(m_text) - m_before; }

private:
    static zj::test::CProcessLog& Log() { return zj::test::CProcessLog::Get(); }

    std::string m_text;
    size_t m_before;
};

// The process's peak resident memory so far, in bytes: a hostile header that makes a
// decoder allocate and fill large buffers raises it.
inline uint64_t PeakResidentBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// A bound of a few tens of MiB over the peak before a refused decode.
constexpr uint64_t kRefusalMemorySlack = 48ull << 20;

using Bgra = std::array<uint8_t, 4>;

// Pixel (x, y) of frame 0 (or of the given frame) as blue, green, red, alpha.
inline Bgra PixelAt(const zj::misc::imagelib::CDecodedImage& image, int x, int y, int frame = 0)
{
    const uint8_t* p = image.GetFrame(frame) + (static_cast<size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace zj::imagetest
