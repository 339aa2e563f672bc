#pragma once

// The file of one captured frame: the device calls between two presents, written by the
// software device and read back by the frame replayer. Little-endian throughout:
//   header  "ZJFRAME" 0, u32 version, u32 width, u32 height (the back buffer), u32 records
//   record  u32 kind, u32 payload bytes, payload
// Textures are stored once, by the hash of their content, before the first record that
// names them. A capture holds no path and nothing the device did not draw.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform::d3d9::capture {

constexpr char kMagic[8] = {'Z', 'J', 'F', 'R', 'A', 'M', 'E', 0};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 8 + 4 * 4;
constexpr std::size_t kRecordHeaderBytes = 8;

enum class ERecord : std::uint32_t {
    // u64 hash, u32 width, u32 height, width x height u32 texels (BGRA8, as sampled)
    Texture = 1,
    // u32 target id, u32 width, u32 height, u32 format, u64 hash of its texels when first named
    Target = 2,
    // u32 flags, u32 colour, u32 rectangles, then i32 x1, y1, x2, y2 each
    Clear = 3,
    // the render, stage and sampler state arrays, u32 each
    States = 4,
    // u64 texture hash per stage, 0 for none
    Textures = 5,
    // u32 primitive type, u32 primitives, u32 vertices, then 32-byte vertices: f32 x, y,
    // z, rhw, u32 diffuse, specular, f32 u, v (after any vertex program)
    Draw = 6,
};

constexpr std::uint32_t kRenderStates = 210;
constexpr std::uint32_t kStages = 8;
constexpr std::uint32_t kStageStates = 33;
constexpr std::uint32_t kSamplerStates = 14;
constexpr std::uint32_t kStateWords = kRenderStates + kStages * kStageStates + kStages * kSamplerStates;
constexpr std::size_t kVertexBytes = 32;
// The vertex layout of a capture's draws: position with rhw, diffuse, specular, one set.
constexpr std::uint32_t kVertexFvf = 0x1C4;

// Limits a reader holds a file to before it allocates anything.
constexpr std::uint32_t kMaxTextureSide = 4096;
constexpr std::uint32_t kMaxTargetSide = 8192;
constexpr std::uint64_t kMaxTexelBytes = 1ull << 30;
constexpr std::uint32_t kMaxRecords = 1u << 20;
constexpr std::uint32_t kMaxClearRects = 4096;
constexpr std::uint32_t kMaxVertices = 1u << 22;
constexpr std::uint32_t kMaxTargets = 256;

// Appends little-endian values.
class CByteWriter {
public:
    void U32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void U64(std::uint64_t value)
    {
        U32(static_cast<std::uint32_t>(value));
        U32(static_cast<std::uint32_t>(value >> 32));
    }
    void F32(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        U32(bits);
    }
    void Bytes(const void* data, std::size_t count)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
    }
    std::size_t Size() const { return m_bytes.size(); }
    // Writes value over the four bytes at offset.
    void PatchU32(std::size_t offset, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::vector<std::uint8_t>& Get() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Reads little-endian values from a bounded range; a read past the end fails and
// leaves the value 0.
class CByteReader {
public:
    CByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool U32(std::uint32_t* value)
    {
        *value = 0;
        if (m_size - m_at < 4)
            return false;
        for (int i = 0; i < 4; ++i)
            *value |= static_cast<std::uint32_t>(m_data[m_at + i]) << (8 * i);
        m_at += 4;
        return true;
    }
    bool U64(std::uint64_t* value)
    {
        std::uint32_t low = 0, high = 0;
        const bool read = U32(&low) && U32(&high);
        *value = read ? (static_cast<std::uint64_t>(high) << 32) | low : 0;
        return read;
    }
    bool F32(float* value)
    {
        std::uint32_t bits = 0;
        const bool read = U32(&bits);
        std::memcpy(value, &bits, 4);
        return read;
    }
    bool Skip(std::size_t count)
    {
        if (m_size - m_at < count)
            return false;
        m_at += count;
        return true;
    }
    std::size_t Left() const { return m_size - m_at; }
    std::size_t Offset() const { return m_at; }
    const std::uint8_t* Here() const { return m_data + m_at; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// FNV-1a over the texture's size and texels; never 0, which means "no texture".
inline std::uint64_t HashTexels(std::uint32_t width, std::uint32_t height, const std::uint32_t* texels)
{
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&](std::uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            hash ^= (word >> (8 * i)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    };
    mix(width);
    mix(height);
    const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
    for (std::uint64_t i = 0; i < count; ++i)
        mix(texels[i]);
    return hash == 0 ? 1 : hash;
}

} // namespace platform::d3d9::capture
