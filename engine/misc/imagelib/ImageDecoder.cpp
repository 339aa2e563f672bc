/*
 * Feeds decoders from a window over memory they do not own: SetSource points it at a block without
 * copying, and ReadBytes and SeekSource then move one shared position that never passes the size.
 */
#include "engine/misc/imagelib/ImageDecoder.h"

#include "engine/fs/FileAccessList.h"

#include <algorithm>
#include <cstring>

namespace zj::misc::imagelib {

bool CImageDecoder::DecodeFile(const zj::fs::CPath& path, CDecodedImage* image)
{
    zj::fs::CDataBlock block;
    if (!zj::fs::GetDefaultFileAccessList().MapFile(path, &block))
        return false;
    const bool decoded = Decode(block, image);
    zj::fs::CDataBlock::Release(&block);
    return decoded;
}

uint32_t CImageDecoder::ReadBytes(void* destination, uint32_t count)
{
    if (m_data == nullptr || m_size == 0 || m_position >= m_size || count == 0)
        return 0;
    // The check above keeps m_position below m_size, so this subtraction cannot wrap.
    const uint32_t taken = std::min(count, m_size - m_position);
    std::memcpy(destination, m_data + m_position, taken);
    m_position += taken;
    return taken;
}

void CImageDecoder::SetSource(const zj::fs::CDataBlock& data)
{
    m_data = data.data;
    m_size = data.data != nullptr ? data.size : 0;
    m_position = 0;
}

void CImageDecoder::SeekSource(uint64_t position)
{
    // Clamped in 64 bits before narrowing, so a position past 4 GiB cannot wrap to a small one.
    m_position = static_cast<uint32_t>(std::min<uint64_t>(position, m_size));
}

} // namespace zj::misc::imagelib
