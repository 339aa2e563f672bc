/*
 * Collects an image's sizes, position and format from XML and turns them into a texture rectangle
 * in fractions of the image. OnDescAttribute takes the files and the format, OnDescChildElement
 * directs size and position elements into the matching members, and FinalizeImage then fills in
 * what was left out and computes the rectangle once. EncodeFields and DecodeFields carry the
 * result in a fixed record, including the finalized flag, so a description decoded as finalized is
 * not computed again.
 */
#include "engine/res/ImageAssetDesc.h"

namespace zj::res {

namespace {

constexpr size_t kImageSizeAt = CXmlAssetDesc::kBaseRecordSize;
constexpr size_t kLogicalSizeAt = kImageSizeAt + kPairRecordSize;
constexpr size_t kLogicalPosAt = kLogicalSizeAt + kPairRecordSize;
constexpr size_t kInitialSizeAt = kLogicalPosAt + kPairRecordSize;
constexpr size_t kTexRectAt = kInitialSizeAt + kPairRecordSize;
constexpr size_t kInternalFormatAt = kTexRectAt + 16;
constexpr size_t kSurfaceFlagsAt = kInternalFormatAt + 2;
constexpr size_t kFinalizedAt = kSurfaceFlagsAt + 2;
static_assert(kImageSizeAt == 504 && kLogicalSizeAt == 516 && kLogicalPosAt == 528 && kInitialSizeAt == 540);
static_assert(kTexRectAt == 552 && kInternalFormatAt == 568 && kSurfaceFlagsAt == 570 && kFinalizedAt == 572);
static_assert(kFinalizedAt + 4 == CImageAssetDesc::kRecordSize);

// The position in this list plus 1 is the code kept in the record, so new names go at the end;
// moving one changes the meaning of stored codes.
constexpr std::string_view kFormatNames[] = {
    "BGRA8", "RGBA8", "BGRA4", "RGBA4", "RGB565", "BGRA5551", "RGBA5551", "PVRTC4",
    "PVRTC2", "ETC1", "DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "A8",
};

void PutSize(CRecordWriter& writer, size_t at, const CXmlSize& size)
{
    writer.PutPair(at, size.width, size.height);
}

CXmlSize GetSize(const CRecordReader& reader, size_t at)
{
    return CXmlSize(reader.PairFirst(at), reader.PairSecond(at));
}

} // namespace

uint16_t InternalFormatCode(std::string_view value)
{
    // Names match exactly: "BGRA8" is 1, "A8" is 16, and an unknown one such as "bgra8" is 0.
    for (size_t i = 0; i < std::size(kFormatNames); ++i) {
        if (kFormatNames[i] == value)
            return static_cast<uint16_t>(i + 1);
    }
    return 0;
}

CImageAssetDesc::CImageAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                                 const zj::core::CKeyString* wantedProfile)
    : CXmlAssetDesc(type, id, wantedProfile)
{
}

bool CImageAssetDesc::OnDescAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "file")
        ReadFile(0, value);
    else if (name == "atlas")
        ReadFile(1, value);
    else if (name == "internal_format")
        m_internalFormat = InternalFormatCode(value);
    // "flags" is accepted and changes nothing: surface flags come only from packaging.
    return true;
}

bool CImageAssetDesc::OnDescChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    const std::string_view name = ElementName(stack, depth);
    CXmlSelfLoadedData* handler = nullptr;
    // Assigning a fresh value first means a repeated element replaces the earlier one instead of
    // mixing with it. The handler is a member, so this description must outlive its use through
    // out.
    if (name == "image_size")
        handler = &(m_imageSize = CXmlSize());
    else if (name == "logical_size")
        handler = &(m_logicalSize = CXmlSize());
    else if (name == "initial_size")
        handler = &(m_initialSize = CXmlSize());
    else if (name == "logical_pos")
        handler = &(m_logicalPos = CXmlPos());
    // An unknown element leaves out untouched and is no error.
    if (handler != nullptr)
        out.Set(handler, name);
    return true;
}

void CImageAssetDesc::ResetValues()
{
    m_imageSize = CXmlSize();
    m_logicalSize = CXmlSize();
    m_logicalPos = CXmlPos();
    m_initialSize = CXmlSize();
    m_texRect = CTexRect();
    m_internalFormat = 0;
    m_surfaceFlags = 0;
    CXmlAssetDesc::ResetValues();
}

void CImageAssetDesc::Finalize()
{
    FinalizeImage();
}

// Returns whether a declaration error was logged, which is false too when the work was done
// before.
bool CImageAssetDesc::FinalizeImage()
{
    if (m_finalized)
        return false;
    bool reported = false;
    if (!m_logicalSize.IsEmpty()) {
        if (!m_imageSize.IsEmpty()) {
            // Held as float so the divisions below keep their fractions: image 256x128, position
            // 64,32 and logical size 128x64 give left 0.25, top 0.25, right 0.75 and bottom 0.75.
            const float width = m_imageSize.width;
            const float height = m_imageSize.height;
            m_texRect.left = m_logicalPos.x / width;
            m_texRect.top = m_logicalPos.y / height;
            m_texRect.right = (m_logicalPos.x + m_logicalSize.width) / width;
            m_texRect.bottom = (m_logicalPos.y + m_logicalSize.height) / height;
        } else {
            // A rectangle of a zero-sized image would be infinite or NaN.
            LogDeclarationError();
            reported = true;
            m_texRect = CTexRect{0, 0, 1, 1};
        }
    } else {
        // A position without a logical size has nothing to apply to: it is reported and dropped,
        // and the whole image is used.
        if (m_logicalPos != CXmlPos()) {
            LogDeclarationError();
            reported = true;
        }
        m_logicalSize = m_imageSize;
        m_logicalPos = CXmlPos();
        m_texRect = CTexRect{0, 0, 1, 1};
    }
    // This must follow the steps above: with only an image size of 64x32, the logical size has
    // become 64x32 by now and the initial size takes it over.
    if (m_initialSize.IsEmpty())
        m_initialSize = m_logicalSize;
    m_finalized = true;
    return reported;
}

void CImageAssetDesc::CopyGeometry(const CImageAssetDesc& from)
{
    // The texture rectangle is not copied; FinalizeImage derives it from these values if it has
    // not run yet.
    m_imageSize = from.m_imageSize;
    m_logicalSize = from.m_logicalSize;
    m_logicalPos = from.m_logicalPos;
    m_initialSize = from.m_initialSize;
}

bool CImageAssetDesc::IsEqual(const CXmlAssetDesc& other) const
{
    const auto* image = dynamic_cast<const CImageAssetDesc*>(&other);
    return image != nullptr && IsImageEqual(*image);
}

bool CImageAssetDesc::IsImageEqual(const CImageAssetDesc& other) const
{
    // A description that is not finalized never compares equal, not even to itself, as its sizes
    // may still change.
    return m_finalized && other.m_finalized && GetType().Equals(kNarrow, other.GetType()) &&
           m_imageSize == other.m_imageSize && m_logicalSize == other.m_logicalSize &&
           m_initialSize == other.m_initialSize && m_logicalPos == other.m_logicalPos &&
           m_internalFormat == other.m_internalFormat && m_surfaceFlags == other.m_surfaceFlags;
}

void CImageAssetDesc::LogDeclarationError() const
{
    LogError("Error in resource declaration: \"%s\"");
}

void CImageAssetDesc::EncodeFields(CRecordWriter& writer) const
{
    CXmlAssetDesc::EncodeFields(writer);
    PutSize(writer, kImageSizeAt, m_imageSize);
    PutSize(writer, kLogicalSizeAt, m_logicalSize);
    // A negative coordinate passes through the unsigned slot: -3 is stored as 65533, and the
    // int16_t cast in DecodeFields makes it -3 again.
    writer.PutPair(kLogicalPosAt, static_cast<uint16_t>(m_logicalPos.x), static_cast<uint16_t>(m_logicalPos.y));
    PutSize(writer, kInitialSizeAt, m_initialSize);
    writer.PutF32(kTexRectAt, m_texRect.left);
    writer.PutF32(kTexRectAt + 4, m_texRect.top);
    writer.PutF32(kTexRectAt + 8, m_texRect.right);
    writer.PutF32(kTexRectAt + 12, m_texRect.bottom);
    writer.PutU16(kInternalFormatAt, m_internalFormat);
    writer.PutU16(kSurfaceFlagsAt, m_surfaceFlags);
    writer.PutU32(kFinalizedAt, m_finalized ? 1 : 0);
}

void CImageAssetDesc::DecodeFields(CRecordReader& reader)
{
    CXmlAssetDesc::DecodeFields(reader);
    m_imageSize = GetSize(reader, kImageSizeAt);
    m_logicalSize = GetSize(reader, kLogicalSizeAt);
    m_logicalPos = CXmlPos(static_cast<int16_t>(reader.PairFirst(kLogicalPosAt)),
                           static_cast<int16_t>(reader.PairSecond(kLogicalPosAt)));
    m_initialSize = GetSize(reader, kInitialSizeAt);
    m_texRect = CTexRect{reader.F32(kTexRectAt), reader.F32(kTexRectAt + 4), reader.F32(kTexRectAt + 8),
                         reader.F32(kTexRectAt + 12)};
    m_internalFormat = reader.U16(kInternalFormatAt);
    m_surfaceFlags = reader.U16(kSurfaceFlagsAt);
    m_finalized = reader.U32(kFinalizedAt) != 0;
}

} // namespace zj::res
