// Font XML compiled into a font over a small texture; what it installs must pass the
// block checker.
#include "engine/core/GlobalKeys.h"
#include "engine/fonts/Font.h"
#include "engine/fonts/FontData.h"
#include "engine/fonts/FontXml.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/ImageAssetDesc.h"
#include "engine/res/KeyStringValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zj::graphics::CSurface surface(128, 64, 0, zj::graphics::PixelFormatBGRA8);
    auto* desc = new zj::res::CImageAssetDesc(zj::core::kAssetKindImage, zj::res::MakeKey(""), nullptr);
    desc->SetImageSize(zj::res::CXmlSize(128, 64));
    zj::fonts::CFont font;
    font.SetId(zj::res::MakeKey("font"));
    font.SetTexture(std::make_shared<zj::graphics::CTexture>(&surface, desc, nullptr));
    if (!zj::fonts::CompileFontXml(font, reinterpret_cast<const char*>(data), size) || font.GetData() == nullptr)
        return 0;
    uint32_t total = 0; // the block's size, after its magic
    std::memcpy(&total, font.GetData() + 4, sizeof(total));
    if (!zj::fonts::CheckFontData(font.GetData(), total))
        std::abort();
    return 0;
}
