/*
 * Serves a memory block to the WebM parser in two independent ways: sequential Read and Skip move
 * m_position, while the positional Read leaves it alone. The block is borrowed, so it must outlive
 * the reader's use of it.
 */
#include "engine/graphics/MkvReader.h"

#include <algorithm>
#include <cstring>

namespace zj::graphics {

int32_t ZJMkvReader::OpenMemory(const uint8_t* data, uint32_t size)
{
    if (data == nullptr)
        return -1;
    m_data = data;
    // The length is never negative, which the casts to unsigned in the other methods rely on.
    m_length = std::max<int64_t>(0, static_cast<int32_t>(size));
    m_position = 0;
    return 0;
}

bool ZJMkvReader::Contains(uint64_t position, uint64_t length) const
{
    const uint64_t total = static_cast<uint64_t>(m_length);
    // Subtracting instead of adding position and length avoids overflow. With 100 bytes, position
    // 90 and length 20 fail because 20 is more than the 10 left.
    return position <= total && length <= total - position;
}

int32_t ZJMkvReader::Read(int64_t position, int64_t length, uint8_t* destination) const
{
    if (position < 0 || length < 0 || position >= m_length)
        return -1;
    if (length == 0)
        return 0;
    if (!Contains(static_cast<uint64_t>(position), static_cast<uint64_t>(length)) || destination == nullptr)
        return -1;
    std::memcpy(destination, m_data + position, static_cast<size_t>(length));
    return 0;
}

int32_t ZJMkvReader::Length(int64_t* total, int64_t* available) const
{
    if (m_data == nullptr)
        return -1;
    if (total != nullptr)
        *total = m_length;
    if (available != nullptr)
        *available = m_length;
    return 0;
}

// A short read is not an error: with 10 bytes left, a request for 20 copies 10 and answers
// kOkPartial, and the next call answers kEndOfFile.
webm::Status ZJMkvReader::Read(std::size_t count, uint8_t* buffer, uint64_t* done)
{
    const uint64_t left = static_cast<uint64_t>(m_length) - std::min<uint64_t>(m_position, m_length);
    const uint64_t n = std::min<uint64_t>(count, left);
    *done = n;
    if (n == 0)
        return webm::Status(webm::Status::kEndOfFile);
    std::memcpy(buffer, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

webm::Status ZJMkvReader::Skip(uint64_t count, uint64_t* done)
{
    const uint64_t left = static_cast<uint64_t>(m_length) - std::min<uint64_t>(m_position, m_length);
    const uint64_t n = std::min<uint64_t>(count, left);
    *done = n;
    if (n == 0)
        return webm::Status(webm::Status::kEndOfFile);
    m_position += n;
    return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

} // namespace zj::graphics
