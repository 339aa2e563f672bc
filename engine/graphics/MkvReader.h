#pragma once

// The WebM parser's byte source over a video file that lies whole in memory (an asset
// data block). Nothing is copied: the parser reads the block in place, and frames are
// read back later by their position.
#include <webm/reader.h>

#include <cstddef>
#include <cstdint>

namespace zj::graphics {

class ZJMkvReader : public webm::Reader {
public:
    ZJMkvReader() = default;

    // 0, or -1 for a null data pointer. The size is taken as a signed 32-bit value, so
    // a size of 2 GiB or more counts as empty.
    int32_t OpenMemory(const uint8_t* data, uint32_t size);

    // Copies exactly length bytes at position into destination: 0, or -1 (nothing
    // copied) for a negative position or length, or when the bytes do not lie wholly
    // inside the data. Length 0 copies nothing and answers 0.
    int32_t Read(int64_t position, int64_t length, uint8_t* destination) const;
    // Both set to the data's length; -1 when no data is attached.
    int32_t Length(int64_t* total, int64_t* available) const;
    // True when [position, position + length) lies inside the data.
    bool Contains(uint64_t position, uint64_t length) const;

    // The parser's sequential interface.
    webm::Status Read(std::size_t count, uint8_t* buffer, uint64_t* done) override;
    webm::Status Skip(uint64_t count, uint64_t* done) override;
    uint64_t Position() const override { return m_position; }

private:
    const uint8_t* m_data = nullptr;
    int64_t m_length = 0;
    uint64_t m_position = 0;
};

} // namespace zj::graphics
