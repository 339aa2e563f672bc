#pragma once

// Fonts over textures of the test's own surfaces (no device is needed to lay glyphs out),
// fonts compiled from XML, and readers of block bytes at their offsets.
#include "engine/core/GlobalKeys.h"
#include "engine/diag/tests/ProcessLog.h"
#include "engine/fonts/Font.h"
#include "engine/fonts/FontXml.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/ImageAssetDesc.h"
#include "engine/res/KeyStringValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>

namespace zj::fonts::test {

inline std::string FontDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body;
}

template <class T>
T At(const uint8_t* block, size_t offset)
{
    T value;
    std::memcpy(&value, block + offset, sizeof(T));
    return value;
}

inline uint32_t TotalSize(const uint8_t* block) { return At<uint32_t>(block, 4); }

class FontTest : public ::testing::Test {
protected:
    FontTest() { zj::test::CProcessLog::Get(); }

    // A texture of width x height over a surface that lives as long as the test; imageId
    // names its image asset.
    std::shared_ptr<zj::graphics::CTexture> MakeTexture(uint16_t width, uint16_t height, const std::string& imageId = "")
    {
        m_surfaces.push_back(std::make_unique<zj::graphics::CSurface>(width, height, 0, zj::graphics::PixelFormatBGRA8));
        auto* desc = new zj::res::CImageAssetDesc(zj::core::kAssetKindImage, zj::res::MakeKey(imageId), nullptr);
        desc->SetImageSize(zj::res::CXmlSize(width, height));
        return std::make_shared<zj::graphics::CTexture>(m_surfaces.back().get(), desc, nullptr);
    }

    // A font named id over a texture of 128 x 64, compiled from the body of a document.
    std::shared_ptr<CFont> Compile(const std::string& body, const std::string& id = "font",
        const std::string& imageId = "")
    {
        auto font = std::make_shared<CFont>();
        font->SetId(zj::res::MakeKey(id));
        font->SetTexture(MakeTexture(128, 64, imageId));
        const std::string document = FontDocument(body);
        EXPECT_TRUE(CompileFontXml(*font, document.data(), document.size())) << body;
        return font;
    }

    static size_t LogCount(const std::string& text) { return zj::test::CProcessLog::Get().Count(text); }

    // Surfaces outlive every texture made over them.
    std::list<std::unique_ptr<zj::graphics::CSurface>> m_surfaces;
};

} // namespace zj::fonts::test
