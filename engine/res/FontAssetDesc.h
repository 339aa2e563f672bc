#pragma once

#include "engine/core/Color.h"
#include "engine/res/XmlAssetDesc.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zj::res {

// The description of font assets ("Font.3"): the font XML or compiled block (file slot 1),
// the image asset of its glyphs, or else the font it is a copy of; its colour, scale and
// the fonts that supply glyphs it lacks ("extra_fonts", ids separated by single spaces).
class CFontAssetDescV3 : public CXmlAssetDesc {
public:
    static constexpr uint32_t kRecordSize = 888;
    static constexpr size_t kExtraFontsCapacity = 248;

    using CExtraFonts = zj::core::CKeyStringStorage<kExtraFontsCapacity>;

    struct CTexSize {
        int32_t width = 0;
        int32_t height = 0;
    };

    CFontAssetDescV3(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                     const zj::core::CKeyString* wantedProfile);
    CFontAssetDescV3(const CFontAssetDescV3& other);

    uint32_t GetDescSize() const override { return kRecordSize; }
    bool OnDescAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                         bool utf8) override;
    void ResetValues() override;
    // Type, colour, image asset id, scale (within 1.1920929e-7) and extra fonts.
    bool IsEqual(const CXmlAssetDesc& other) const override;

    const zj::core::CKeyString& GetImageAssetId() const { return m_imageAssetId; }
    // Null when the font names no reference.
    const zj::core::CKeyString* GetReferenceFontId() const { return m_reference.get(); }
    const zj::graphics::CColor& GetColor() const { return m_color; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    const CTexSize* GetTexSize() const { return m_texSize.get(); }
    const zj::core::CKeyString& GetExtraFonts() const { return m_extraFonts; }

    void SetImageAssetId(const zj::core::CKeyString& id);
    void SetReferenceFontId(const zj::core::CKeyString* id);
    void SetColor(const zj::graphics::CColor& color) { m_color = color; }
    void SetScale(float x, float y);
    void DropTexSize() { m_texSize.reset(); }
    void SetExtraFonts(std::string_view ids);
    // Recomputes the hashes of the image asset id and the extra fonts (stable stored bytes).
    void RefreshKeyHashes();

protected:
    void EncodeFields(CRecordWriter& writer) const override;
    void DecodeFields(CRecordReader& reader) override;

private:
    CAssetKey m_imageAssetId;
    std::unique_ptr<CAssetKey> m_reference;
    zj::graphics::CColor m_color{0xFFFFFFFFu};
    float m_scaleX = 1;
    float m_scaleY = 1;
    std::unique_ptr<CTexSize> m_texSize;
    CExtraFonts m_extraFonts;
};

// A font colour text: "#" and four decimal numbers a r g b, "$" and four hexadecimal
// ones, or a decimal 0xAARRGGBB.
zj::graphics::CColor ReadFontColor(std::string_view text);

} // namespace zj::res
