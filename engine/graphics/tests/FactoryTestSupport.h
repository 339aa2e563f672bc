#pragma once

// Fixtures of the image, texture-building and graphics-factory tests: descriptions from
// XML, picture files written with the real encoders, and a renderer on the software
// device with the real graphics factory registered in place of the fake one.
#include "engine/core/TextConversion.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/tests/GraphicsTestSupport.h"
#include "engine/misc/imagelib/tests/ImageEncoders.h"
#include "engine/res/XmlAssetLoader.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zj::graphics::test {

using zj::imagetest::Bytes;

// The first size bytes of a file, as a download or a copy cut short leaves it.
inline Bytes Truncated(Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

inline std::string XmlDocument(const std::string& body) { return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body; }
// The profiles file of content with the one profile "xj", which zjpack needs to pack it.
inline std::string OneProfileDocument()
{
    return XmlDocument("<Profiles current_profile=\"xj\"><profile name=\"xj\" reference=\"\"/></Profiles>");
}

inline zj::fs::CDataBlock ViewBlock(const std::string& text)
{
    return zj::fs::CDataBlock{reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                              zj::fs::kBlockNotOwned};
}

// A description of the factory's class for type, read from the "xj" profile of body
// (the profile element's attributes and children).
inline std::unique_ptr<zj::res::CImageAssetDesc> DescFromXml(const std::string& type, const std::string& id,
                                                            const std::string& profileBody)
{
    const zj::res::CAssetKey profile = zj::res::MakeKey("xj");
    std::unique_ptr<zj::res::CImageAssetDesc> desc;
    if (type == "Image" || type == "Atlas")
        desc = std::make_unique<zj::res::CImageAssetDesc>(zj::res::MakeKey(type), zj::res::MakeKey(id), &profile);
    else
        desc = std::make_unique<zj::res::CAnimImageAssetDescV3>(zj::res::MakeKey("AnimatedImage.3"),
                                                               zj::res::MakeKey(id), &profile);
    const std::string root = type.substr(0, type.find('.'));
    const std::string document =
        XmlDocument("<" + root + " id='" + id + "'><profile id='xj' " + profileBody + "</profile></" + root + ">");
    EXPECT_EQ(zj::res::CXmlAssetLoader::Load(ViewBlock(document), desc.get()), zj::core::kResultOk);
    return desc;
}

inline std::unique_ptr<zj::res::CAnimImageAssetDescV3> AnimFromXml(const std::string& profileBody)
{
    std::unique_ptr<zj::res::CImageAssetDesc> desc = DescFromXml("AnimatedImage.3", "anim", profileBody);
    return std::unique_ptr<zj::res::CAnimImageAssetDescV3>(static_cast<zj::res::CAnimImageAssetDescV3*>(desc.release()));
}

// Every channel of two 0xAARRGGBB values within tolerance.
inline ::testing::AssertionResult NearColor(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " against 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// BGRA bytes of width x height pixels from a function of (x, y) giving 0xAARRGGBB.
inline Bytes BgraPixels(int width, int height, const std::function<uint32_t(int, int)>& colour)
{
    Bytes bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            bytes.push_back(static_cast<uint8_t>(c));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
            bytes.push_back(static_cast<uint8_t>(c >> 16));
            bytes.push_back(static_cast<uint8_t>(c >> 24));
        }
    }
    return bytes;
}

// The level-0 texels of a managed texture as 0xAARRGGBB values (A8R8G8B8 only).
inline std::vector<uint32_t> TextureTexels(platform::IDirect3DTexture9* texture)
{
    std::vector<uint32_t> texels;
    platform::D3DSURFACE_DESC desc{};
    platform::D3DLOCKED_RECT locked{};
    if (texture == nullptr || platform::FAILED(texture->GetLevelDesc(0, &desc)) ||
        platform::FAILED(texture->LockRect(0, &locked, nullptr, platform::D3DLOCK_READONLY)))
        return texels;
    for (uint32_t y = 0; y < desc.Height; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (uint32_t x = 0; x < desc.Width; ++x)
            texels.push_back(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | uint32_t{row[4 * x + 3]} << 24);
    }
    texture->UnlockRect(0);
    return texels;
}

// A renderer on the software device with the real graphics factory, and a folder for
// picture files.
class CFactoryTest : public CRendererTest {
protected:
    CFactoryTest() : m_factory(zj::res::CreateGraphicsFactory()) {}
    ~CFactoryTest() override { zj::res::DestroyGraphicsFactory(); }

    // Writes bytes to a file of the test's folder and gives its path.
    zj::fs::CPath WriteFile(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = m_folder / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return zj::fs::CPath(zj::core::Utf8ToWide(path));
    }

    // One frame: cleared to black, drawn by body, read back.
    test::CImage DrawFrame(const std::function<void()>& body)
    {
        EXPECT_TRUE(m_renderer.BeginFrame());
        m_renderer.Clear(Rgba(0, 0, 0, 255));
        body();
        m_renderer.EndFrame();
        return ReadBackBuffer();
    }

    platform::os::test::CTestFolder m_folder;
    zj::res::CGraphicsFactory* m_factory;
};

} // namespace zj::graphics::test
