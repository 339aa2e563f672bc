#pragma once

// Picture files the benchmarks hand to the graphics factory.
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/AssetData.h"
#include "engine/res/ImageAssetDesc.h"
#include "engine/res/XmlAssetLoader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zj::bench {

// A 32-bit bottom-up BMP file of side x side BGRA pixels.
inline std::string Bmp(const std::vector<uint8_t>& bgra, int side)
{
    std::string file(54, '\0');
    const auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + i] = static_cast<char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<uint32_t>(54 + bgra.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(side), 4);
    put(22, static_cast<uint32_t>(side), 4);
    put(26, 1, 2);
    put(28, 32, 2);
    put(34, static_cast<uint32_t>(bgra.size()), 4);
    for (int row = side - 1; row >= 0; --row)
        file.append(reinterpret_cast<const char*>(bgra.data()) + static_cast<size_t>(row) * side * 4,
            static_cast<size_t>(side) * 4);
    return file;
}

// A benchmark's picture: its BGRA pixels and its BMP file. The graphics factory reads both
// in place, so the picture outlives the texture made from it.
struct CBenchImage {
    std::vector<uint8_t> pixels;
    std::string bmp;
};

// Registers the side x side pixels as the image asset "spark" (profile "xj") with the
// graphics factory, without a resource manager, and gives its texture.
inline std::shared_ptr<zj::graphics::CTexture> LoadSpark(
    zj::res::CGraphicsFactory& graphics, std::vector<uint8_t> pixels, int side, CBenchImage* image)
{
    const auto view = [](const std::string& text) {
        return zj::fs::CDataBlock{
            reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), zj::fs::kBlockNotOwned};
    };
    image->pixels = std::move(pixels);
    image->bmp = Bmp(image->pixels, side);
    const zj::res::CAssetKey profile = zj::res::MakeKey("xj");
    auto* desc = new zj::res::CImageAssetDesc(zj::res::MakeKey("Image"), zj::res::MakeKey("spark"), &profile);
    const std::string document =
        "<?xml version=\"1.0\"?><Image id='spark'><profile id='xj' file='spark.bmp'></profile></Image>";
    zj::res::CXmlAssetLoader::Load(view(document), desc);
    auto data = std::make_unique<zj::res::CAssetData>();
    data->blockCount = 1;
    data->blocks[0] = view(image->bmp);
    graphics.OnNewResource(desc, std::move(data));
    std::shared_ptr<zj::graphics::CTexture> texture = graphics.GetImage(zj::res::MakeKey("spark"));
    // Without a resource manager the surface keeps its pixels to restore itself from.
    texture->GetSurface()->SetKeepPixels(true, zj::fs::CDataBlock{image->pixels.data(),
        static_cast<uint32_t>(image->pixels.size()), zj::fs::kBlockNotOwned});
    return texture;
}

} // namespace zj::bench
