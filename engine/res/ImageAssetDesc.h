#pragma once

#include "engine/res/XmlAssetDesc.h"
#include "engine/res/XmlSizePos.h"

#include <cstdint>
#include <string_view>

namespace zj::res {

// A rectangle in texture units (0 to 1).
struct CTexRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    bool operator==(const CTexRect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

// The engine pixel format code of an "internal_format" value (exact case); 0 for any other text.
uint16_t InternalFormatCode(std::string_view value);

// The description of "Image" and "Atlas" assets: the image file (or the atlas whose
// surface it shares) and the rectangle of it that is the image. Finalize derives the
// texture rectangle and the default drawing size once after loading.
class CImageAssetDesc : public CXmlAssetDesc {
public:
    static constexpr uint32_t kRecordSize = 576;

    CImageAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                    const zj::core::CKeyString* wantedProfile);
    CImageAssetDesc(const CImageAssetDesc& other) = default;

    uint32_t GetDescSize() const override { return kRecordSize; }
    bool OnDescAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                         bool utf8) override;
    bool OnDescChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
    void ResetValues() override;
    bool IsEqual(const CXmlAssetDesc& other) const override;

    virtual void Finalize();
    bool IsFinalized() const { return m_finalized; }
    // Whether any frame states its own size (animated images).
    virtual bool HasFrameParts() const { return false; }

    const CXmlSize& GetImageSize() const { return m_imageSize; }
    const CXmlSize& GetLogicalSize() const { return m_logicalSize; }
    const CXmlPos& GetLogicalPos() const { return m_logicalPos; }
    const CXmlSize& GetInitialSize() const { return m_initialSize; }
    const CTexRect& GetTexRect() const { return m_texRect; }
    uint16_t GetInternalFormat() const { return m_internalFormat; }
    uint16_t GetSurfaceFlags() const { return m_surfaceFlags; }

    void SetImageSize(const CXmlSize& size) { m_imageSize = size; }
    void SetLogicalSize(const CXmlSize& size) { m_logicalSize = size; }
    void SetLogicalPos(const CXmlPos& pos) { m_logicalPos = pos; }
    void SetInitialSize(const CXmlSize& size) { m_initialSize = size; }
    void SetSurfaceFlags(uint16_t flags) { m_surfaceFlags = flags; }

protected:
    void EncodeFields(CRecordWriter& writer) const override;
    void DecodeFields(CRecordReader& reader) override;

    // The image part of Finalize (once); true when it reported a declaration error.
    bool FinalizeImage();
    // Copies the geometry (the four sizes and positions) of another image description.
    void CopyGeometry(const CImageAssetDesc& from);
    bool IsImageEqual(const CImageAssetDesc& other) const;
    // Logs "Error in resource declaration" with the asset id.
    void LogDeclarationError() const;

private:
    CXmlSize m_imageSize;
    CXmlSize m_logicalSize;
    CXmlPos m_logicalPos;
    CXmlSize m_initialSize;
    CTexRect m_texRect;
    uint16_t m_internalFormat = 0;
    uint16_t m_surfaceFlags = 0;
    bool m_finalized = false;
};

} // namespace zj::res
