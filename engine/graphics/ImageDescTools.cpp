/*
 * Copies image descriptions and fills them in from code. Formats and frame layouts go in as the
 * text that the descriptions' own attribute and animation readers take, so run-time images pass
 * the same parsing as that text.
 */
#include "engine/graphics/ImageDescTools.h"

#include "engine/graphics/Surface.h"

#include <string>

namespace zj::graphics {

using zj::res::CAnimImageAssetDescV3;
using zj::res::CImageAssetDesc;

// The animated class is tested first, because a copy through the base class would lose its frames
// and sequence.
std::unique_ptr<CImageAssetDesc> CloneImageDesc(const CImageAssetDesc& desc)
{
    if (const auto* anim = dynamic_cast<const CAnimImageAssetDescV3*>(&desc))
        return std::make_unique<CAnimImageAssetDescV3>(*anim);
    return std::make_unique<CImageAssetDesc>(desc);
}

const char* PixelFormatName(int32_t format)
{
    // The order must follow the pixel format values, which start one above the index: format 3
    // reads kNames[2], "BGRA4".
    static constexpr const char* kNames[] = {"BGRA8", "RGBA8", "BGRA4", "RGBA4", "RGB565", "BGRA5551",
                                             "RGBA5551", "PVRTC4", "PVRTC2", "ETC1", "DXT1", "DXT2",
                                             "DXT3", "DXT4", "DXT5", "A8"};
    return format >= PixelFormatBGRA8 && format <= PixelFormatA8 ? kNames[format - 1] : nullptr;
}

// Reading the format back catches a word that the description accepts but maps to another value.
bool SetInternalFormat(CImageAssetDesc& desc, int32_t format)
{
    const char* name = PixelFormatName(format);
    // The description's attribute binding does not look at the element stack.
    return name != nullptr && desc.OnDescAttribute(nullptr, 0, "internal_format", name, true) &&
           desc.GetInternalFormat() == format;
}

bool SetFrameLayout(CAnimImageAssetDescV3& desc, const CFrameLayout& layout)
{
    const std::string width = std::to_string(layout.frameWidth);
    const std::string height = std::to_string(layout.frameHeight);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><AnimationData><frames width=\"" + width + "\" height=\"" + height + "\">";
    for (const CFrameLayout::CFrame& frame : layout.frames)
        xml += "<frame x=\"" + std::to_string(frame.x) + "\" y=\"" + std::to_string(frame.y) + "\"/>";
    xml += "</frames><sequence type=\"loop\">";
    // The item number is the index into the frames written above, so both loops must run in the
    // same order.
    for (size_t i = 0; i < layout.frames.size(); ++i)
        xml += "<frame number=\"" + std::to_string(i) + "\" delay=\"" + std::to_string(layout.frames[i].delay) + "\"/>";
    xml += "</sequence><initial_frame_size width=\"" + width + "\" height=\"" + height + "\"/></AnimationData>";
    // The block only points into xml, which has to stay alive and unchanged until
    // LoadAnimationData returns.
    zj::fs::CDataBlock block;
    block.data = reinterpret_cast<const uint8_t*>(xml.data());
    block.size = static_cast<uint32_t>(xml.size());
    return desc.LoadAnimationData(block);
}

} // namespace zj::graphics
