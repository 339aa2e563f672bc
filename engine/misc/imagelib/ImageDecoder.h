#pragma once

#include "engine/fs/DataBlock.h"
#include "engine/fs/Path.h"
#include "engine/misc/imagelib/DecodedImage.h"

#include <cstdint>

namespace zj::misc::imagelib {

// One decode of one picture held in memory (an asset's data block or a mapped file).
// Each decode uses a decoder object of its own.
class CImageDecoder {
public:
    virtual ~CImageDecoder() = default;

    // Reads only the header.
    virtual bool GetInfo(const zj::fs::CDataBlock& data, int* width, int* height) = 0;
    // Fills width, height, pixels and frame count (and the delays of a GIF). On failure
    // the pixels are freed and the rest is left for the caller to clear.
    virtual bool Decode(const zj::fs::CDataBlock& data, CDecodedImage* image) = 0;

    // Maps the whole file through the default file access list and decodes it; false
    // when it cannot be mapped.
    bool DecodeFile(const zj::fs::CPath& path, CDecodedImage* image);

    // Copies min(count, what is left) bytes from the memory source and advances; 0
    // without data, at the end or for a count of 0.
    uint32_t ReadBytes(void* destination, uint32_t count);

protected:
    CImageDecoder() = default;
    CImageDecoder(const CImageDecoder&) = delete;
    CImageDecoder& operator=(const CImageDecoder&) = delete;

    // Points the memory source at a block and rewinds it.
    void SetSource(const zj::fs::CDataBlock& data);
    const uint8_t* GetSourceData() const { return m_data; }
    uint32_t GetSourceSize() const { return m_size; }
    uint32_t GetSourcePosition() const { return m_position; }
    // Moves the read position, clamped to the size.
    void SeekSource(uint64_t position);

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
};

} // namespace zj::misc::imagelib
