/*
 * Reads a font's description from XML attributes and moves it to and from a fixed 888-byte record.
 * OnDescAttribute parses each attribute into its field; EncodeFields and DecodeFields run the base
 * part first and then use the offsets below. The reference font and the texture size exist only in
 * descriptions read from XML or set by code: a record carries neither, and decoding clears both.
 * SetImageAssetId and SetExtraFonts also recompute the hash of the key they change.
 */
#include "engine/res/FontAssetDesc.h"

#include "engine/core/ColorText.h"
#include "engine/core/Log.h"
#include "engine/res/XmlNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace zj::res {

namespace {

constexpr size_t kImageAssetIdAt = CXmlAssetDesc::kBaseRecordSize;
// The 8 bytes here and at kTexSizeAt keep their place in the layout although EncodeFields writes
// nothing to them; removing them would shift the fields behind.
constexpr size_t kReferenceAt = kImageAssetIdAt + kKeyRecordSize;
constexpr size_t kColorAt = kReferenceAt + 8;
constexpr size_t kScaleAt = kColorAt + 8;
constexpr size_t kTexSizeAt = kScaleAt + 8;
constexpr size_t kExtraFontsAt = kTexSizeAt + 8;
// 248 bytes of text plus a key header of 8 make 256, which takes the record from 632 to 888.
constexpr size_t kExtraFontsRecordSize = CFontAssetDescV3::kExtraFontsCapacity + zj::core::CKeyString::kHeaderSize;
static_assert(kReferenceAt == 600 && kColorAt == 608 && kScaleAt == 616 && kTexSizeAt == 624 && kExtraFontsAt == 632);
static_assert(kExtraFontsAt + kExtraFontsRecordSize == CFontAssetDescV3::kRecordSize);

constexpr float kScaleTolerance = 1.1920929e-7f;

// A scale component as read: 0 or less (or none) is 1.
float ScaleComponent(std::string_view& text)
{
    // from_chars does not skip leading blanks, so the gap before the second number is removed
    // here.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) {
        // Emptying the text makes a following call fail too: "x 3" gives 1 for both components.
        text = std::string_view();
        return 1;
    }
    // The view now starts behind the number, so the next call reads the next one: "0.5 -2" gives
    // 0.5 and then 1, "2" gives 2 and then 1.
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value > 0 ? value : 1;
}

} // namespace

zj::graphics::CColor ReadFontColor(std::string_view view)
{
    const std::string text(view);
    if (text.empty() || (text[0] != '#' && text[0] != '$'))
        return zj::graphics::CreateColorFromString(text);
    // Numbers the text leaves out stay 255: "#128 10 20" gives a 128, r 10, g 20 and b 255.
    unsigned short parts[4] = {255, 255, 255, 255};
    if (text[0] == '#') {
        short values[4] = {255, 255, 255, 255};
        std::sscanf(text.c_str() + 1, "%hi %hi %hi %hi", &values[0], &values[1], &values[2], &values[3]);
        for (int i = 0; i < 4; ++i)
            parts[i] = static_cast<unsigned short>(values[i]);
    } else {
        std::sscanf(text.c_str() + 1, "%hx %hx %hx %hx", &parts[0], &parts[1], &parts[2], &parts[3]);
    }
    zj::graphics::CColor color(0xFFFFFFFFu);
    // The parts are in the text's order, alpha first, unlike the record, which stores r g b a.
    color.a = static_cast<int16_t>(parts[0]);
    color.r = static_cast<int16_t>(parts[1]);
    color.g = static_cast<int16_t>(parts[2]);
    color.b = static_cast<int16_t>(parts[3]);
    return color;
}

CFontAssetDescV3::CFontAssetDescV3(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                                   const zj::core::CKeyString* wantedProfile)
    : CXmlAssetDesc(type, id, wantedProfile)
{
}

CFontAssetDescV3::CFontAssetDescV3(const CFontAssetDescV3& other)
    : CXmlAssetDesc(other)
    , m_imageAssetId(other.m_imageAssetId)
    , m_color(other.m_color)
    , m_scaleX(other.m_scaleX)
    , m_scaleY(other.m_scaleY)
    , m_extraFonts(other.m_extraFonts)
{
    // Reference and texture size are held by unique_ptr, so the copy gets objects of its own.
    SetReferenceFontId(other.m_reference.get());
    if (other.m_texSize != nullptr)
        m_texSize = std::make_unique<CTexSize>(*other.m_texSize);
}

bool CFontAssetDescV3::OnDescAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "file") {
        ReadFile(0, value);
    } else if (name == "image_asset_id") {
        ReadKeyStringValue(value, m_imageAssetId);
    } else if (name == "marking_asset_id") {
        m_reference = std::make_unique<CAssetKey>();
        ReadKeyStringValue(value, *m_reference);
    } else if (name == "color") {
        m_color = ReadFontColor(value);
    } else if (name == "scale") {
        // Each call consumes the number it reads from value, so x must come before y.
        m_scaleX = ScaleComponent(value);
        m_scaleY = ScaleComponent(value);
    } else if (name == "tex_width" || name == "tex_height") {
        // Either attribute creates the pair; the one that is missing stays 0.
        if (m_texSize == nullptr)
            m_texSize = std::make_unique<CTexSize>();
        (name == "tex_width" ? m_texSize->width : m_texSize->height) = ReadXmlInteger(value);
    } else if (name == "extra_fonts") {
        SetExtraFonts(value);
    }
    return true;
}

void CFontAssetDescV3::SetExtraFonts(std::string_view ids)
{
    // One byte belongs to the terminator: 247 characters fit, 248 do not.
    if (ids.size() >= kExtraFontsCapacity) {
        zj::core::GetLog().Write("xml", 3, "String length '%s' is too long, must be %d chars", std::string(ids).c_str(),
                                 static_cast<int>(kExtraFontsCapacity));
        // Only whole ids are kept: the text up to the last space that leaves room for the terminator.
        const size_t cut = ids.rfind(' ', kExtraFontsCapacity - 1);
        // A space at index 247 keeps the 247 characters before it; a text without a space in reach
        // is dropped whole.
        ids = cut == std::string_view::npos ? std::string_view() : ids.substr(0, cut);
    }
    m_extraFonts.AssignN(kNarrow, ids.data(), ids.size());
    m_extraFonts.ComputeHash(kNarrow);
}

void CFontAssetDescV3::RefreshKeyHashes()
{
    m_imageAssetId.ComputeHash(kNarrow);
    m_extraFonts.ComputeHash(kNarrow);
}

void CFontAssetDescV3::SetImageAssetId(const zj::core::CKeyString& id)
{
    CopyKey(m_imageAssetId, id);
    m_imageAssetId.ComputeHash(kNarrow);
}

void CFontAssetDescV3::SetReferenceFontId(const zj::core::CKeyString* id)
{
    m_reference.reset();
    if (id != nullptr) {
        m_reference = std::make_unique<CAssetKey>();
        CopyKey(*m_reference, *id);
    }
}

void CFontAssetDescV3::SetScale(float x, float y)
{
    m_scaleX = x;
    m_scaleY = y;
}

void CFontAssetDescV3::ResetValues()
{
    m_imageAssetId.Clear(kNarrow);
    m_reference.reset();
    m_color = zj::graphics::CColor(0xFFFFFFFFu);
    m_scaleX = 1;
    m_scaleY = 1;
    m_texSize.reset();
    m_extraFonts.Clear(kNarrow);
    CXmlAssetDesc::ResetValues();
}

bool CFontAssetDescV3::IsEqual(const CXmlAssetDesc& other) const
{
    const auto* font = dynamic_cast<const CFontAssetDescV3*>(&other);
    // Files, id, reference font and texture size are not compared, so fonts that differ only there
    // count as equal.
    return font != nullptr && GetType().Equals(kNarrow, other.GetType()) && m_color.r == font->m_color.r &&
           m_color.g == font->m_color.g && m_color.b == font->m_color.b && m_color.a == font->m_color.a &&
           m_imageAssetId.Equals(kNarrow, font->m_imageAssetId) &&
           std::fabs(m_scaleX - font->m_scaleX) <= kScaleTolerance &&
           std::fabs(m_scaleY - font->m_scaleY) <= kScaleTolerance &&
           m_extraFonts.Equals(kNarrow, font->m_extraFonts);
}

void CFontAssetDescV3::EncodeFields(CRecordWriter& writer) const
{
    CXmlAssetDesc::EncodeFields(writer);
    writer.PutKey(kImageAssetIdAt, m_imageAssetId);
    // The reference and the texture size are not stored: packaging drops both.
    writer.PutI16(kColorAt, m_color.r);
    writer.PutI16(kColorAt + 2, m_color.g);
    writer.PutI16(kColorAt + 4, m_color.b);
    writer.PutI16(kColorAt + 6, m_color.a);
    writer.PutF32(kScaleAt, m_scaleX);
    writer.PutF32(kScaleAt + 4, m_scaleY);
    writer.PutKey(kExtraFontsAt, m_extraFonts, kExtraFontsRecordSize);
}

void CFontAssetDescV3::DecodeFields(CRecordReader& reader)
{
    CXmlAssetDesc::DecodeFields(reader);
    reader.Key(kImageAssetIdAt, m_imageAssetId);
    // The record has no reference, so one left from earlier use must not survive; the same goes
    // for the texture size below.
    m_reference.reset();
    m_color.r = reader.I16(kColorAt);
    m_color.g = reader.I16(kColorAt + 2);
    m_color.b = reader.I16(kColorAt + 4);
    m_color.a = reader.I16(kColorAt + 6);
    m_scaleX = reader.F32(kScaleAt);
    m_scaleY = reader.F32(kScaleAt + 4);
    m_texSize.reset();
    reader.Key(kExtraFontsAt, m_extraFonts, kExtraFontsRecordSize);
}

} // namespace zj::res
