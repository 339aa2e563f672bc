#pragma once

#include "engine/res/tests/ResTestSupport.h"
#include "tools/pack/PackageWriter.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zj::tools::test {

using Bytes = std::vector<uint8_t>;
using zj::res::test::Key;

inline Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// An image description with id whose first file is file, finalized as a factory leaves it.
inline zj::res::CImageAssetDesc ImageDesc(const std::string& id, const std::string& file, uint16_t width = 16)
{
    zj::res::CImageAssetDesc desc(Key("Image"), Key(id), nullptr);
    desc.SetFile(0, Key(file));
    desc.SetImageSize(zj::res::CXmlSize(width, 8));
    desc.Finalize();
    return desc;
}

// A package "pack" of three images a, b, c in the profiles "xj" and "xj_ru", each asset
// with one blob naming asset and profile ("a@xj").
inline CPackageWriter ThreeImages()
{
    CPackageWriter writer("pack");
    for (const char* profile : {"xj", "xj_ru"}) {
        writer.AddProfile(profile);
        for (const char* id : {"a", "b", "c"})
            writer.AddAsset(ImageDesc(id, std::string(id) + ".png"), {BytesOf(std::string(id) + "@" + profile)});
    }
    return writer;
}

inline Bytes Written(const CPackageWriter& writer)
{
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(writer.Write(&bytes, &error)) << error;
    return bytes;
}

inline void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t GetU32(const Bytes& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// A copy of bytes that ends right before a page no one may touch, so that any read past
// the end faults at once.
class CGuardedBuffer {
public:
    explicit CGuardedBuffer(const Bytes& bytes)
    {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        m_dataPages = (bytes.size() + page - 1) / page * page;
        m_length = m_dataPages + page;
        m_base = static_cast<uint8_t*>(::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                                              -1, 0));
        EXPECT_NE(m_base, MAP_FAILED);
        EXPECT_EQ(::mprotect(m_base + m_dataPages, page, PROT_NONE), 0);
        m_data = m_base + m_dataPages - bytes.size();
        std::memcpy(m_data, bytes.data(), bytes.size());
        m_size = bytes.size();
    }
    ~CGuardedBuffer() { ::munmap(m_base, m_length); }
    CGuardedBuffer(const CGuardedBuffer&) = delete;
    CGuardedBuffer& operator=(const CGuardedBuffer&) = delete;

    // A block viewing the copy, as a game pack hands its packages in.
    zj::fs::CDataBlock Block() const
    {
        return zj::fs::CDataBlock{m_data, static_cast<uint32_t>(m_size), zj::fs::kBlockMappingView};
    }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_dataPages = 0;
    size_t m_length = 0;
};

// A package parsed from a guarded copy of bytes, with the fake host that counts its
// factory calls.
class MemoryPackage {
public:
    explicit MemoryPackage(const Bytes& bytes, const std::string& profile = "xj")
        : buffer(bytes), package(zj::res::CreatePackage(Key(profile), zj::fs::CPath()))
    {
        parsed = package->Parse(buffer.Block());
    }

    zj::res::test::CFakePackageHost host;
    CGuardedBuffer buffer;
    std::unique_ptr<zj::res::CPackage> package;
    zj::core::Result parsed;
};

} // namespace zj::tools::test
