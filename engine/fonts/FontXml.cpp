/*
 * Compiles font XML into a font data block and installs it in a font. CompileFontXml runs
 * CFontXmlReader over the text, whose parser callbacks gather metrics, glyphs by code and kerning
 * values by text. KerningByGlyph then regroups the kerning under the second character of each
 * text, and the glyph rectangles are turned into texture coordinates by the size of the font's
 * surface. BuildFontData packs the result. The maps supply the ascending order the block needs,
 * and the order of attributes in the XML matters because later ones use values from earlier ones.
 */
#include "engine/fonts/FontXml.h"

#include "engine/core/Log.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlParser.h"
#include "engine/fonts/Font.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/AnimImageAssetDesc.h"
#include "engine/res/XmlNumbers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zj::fonts {

namespace {

// Longer attribute values are ignored: a font never needs one, and packages may be hostile.
constexpr size_t kMaxAttributeValue = 32768;

// Stored in user[0] of the parser's element record when an element starts, so that the attribute
// and end callbacks need not compare the element name again.
enum EElementKind : uintptr_t { ElementOther = 0, ElementFont, ElementChar, ElementPair };

// Folds only ASCII letters and does not depend on the locale; other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The numbers of a "%i %i ..." text as the C library's scanning reads them: blanks
// skipped, an optional sign, "0x" for hexadecimal and a leading 0 for octal. Reading stops
// at the first field that is no number; the fields not read are 0. Values saturate at
// the 32-bit range.
void ScanIntegers(std::string_view text, int32_t* out, int count)
{
    // For example "12 -3 0x10 010" gives 12, -3, 16, 8, while "1,2" gives 1 and then zeros,
    // because the comma is neither a blank nor a digit.
    size_t at = 0;
    int field = 0;
    for (; field < count; ++field) {
        while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
            ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            negative = text[at++] == '-';
        int base = 10;
        if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
            base = 16;
            at += 2;
        } else if (at < text.size() && text[at] == '0') {
            // The leading 0 is not skipped, so a plain "0" still counts as one digit read and does
            // not end the scan.
            base = 8;
        }
        int64_t value = 0;
        size_t digits = 0;
        for (; at < text.size(); ++at, ++digits) {
            const char c = text[at];
            // 99 stands for "no digit" and is above every base. In "08" the 8 ends the octal
            // field, and the next field starts with it.
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
            if (digit >= base)
                break;
            // Capping at 2^32 keeps long digit runs from overflowing 64 bits, yet stays outside
            // the 32-bit range, so the clamp below still saturates with the right sign.
            value = std::min<int64_t>(value * base + digit, int64_t{1} << 32);
        }
        // A "0x" without digits after it is taken as the number 0 and the scan goes on.
        if (digits == 0 && base != 16)
            break;
        value = negative ? -value : value;
        out[field] = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
    for (; field < count; ++field)
        out[field] = 0;
}

// The first UTF-16 unit of UTF-8 text (a supplementary character's high surrogate), 0
// for an empty text.
uint16_t FirstUnit(std::string_view text)
{
    // A "Code" is thus the character itself, not its number: "A" gives 65, and "65" gives 54, the
    // code of '6'.
    if (text.empty())
        return 0;
    size_t used = 0;
    char16_t units[2] = {};
    zj::core::EncodeUtf16(zj::core::DecodeUtf8(text.data(), text.size(), &used), units);
    return static_cast<uint16_t>(units[0]);
}

std::u16string ToUtf16(std::string_view text)
{
    // Sized for the longest possible result first, then cut to the number of units the conversion
    // wrote.
    std::u16string units(zj::core::MaxUtf16UnitsForUtf8(text.size()), u'\0');
    units.resize(zj::core::ConvertUtf8ToUtf16(text.data(), text.size(), units.data()));
    return units;
}

// A decimal number truncated toward zero, kept in 8 bits.
uint8_t TruncatedByte(float value)
{
    if (!std::isfinite(value))
        return 0;
    // Converting a float outside the integer's range is undefined, so the value is clamped first.
    // 300.7 becomes 300 and keeps 44; -1.5 becomes -1 and keeps 255.
    const double clamped = std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0);
    return static_cast<uint8_t>(static_cast<int64_t>(clamped) & 0xFF);
}

// What the parse collects.
class CFontXmlReader {
public:
    explicit CFontXmlReader(const CFont& font) : m_font(font) {}

    // Hands itself to the static callbacks as self. The result is true whatever the text was, so
    // it says nothing about the XML.
    bool Parse(const char* text, size_t length)
    {
        zj::core::ParseXml(text, length, this, OnElementStart, OnAttribute, nullptr, OnElementEnd, nullptr);
        return true;
    }

    CFontMetrics metrics;
    // Sorted by code, which is the order the block's glyph records must have.
    std::map<uint16_t, FontGlyph> glyphs;
    // Keyed by the whole text, of any length; KerningByGlyph later drops those shorter than two
    // units.
    std::map<std::u16string, int32_t> pairs;
    // The texture has several frames; found by the first "Rect".
    bool warnMultiFrame = false;

private:
    static bool OnElementStart(void* self, zj::core::CXmlElementRecord* records, int depth)
    {
        (void)self;
        const std::string_view name(records[depth].name, records[depth].nameLength);
        records[depth].user[0] = EqualsNoCase(name, "Font") ? ElementFont
            : EqualsNoCase(name, "Char")                     ? ElementChar
            : EqualsNoCase(name, "Pair")                     ? ElementPair
                                                             : ElementOther;
        return true;
    }

    static bool OnAttribute(void* self, zj::core::CXmlElementRecord* records, int depth, const char* name,
        size_t nameLength, const char* value, size_t valueLength, bool)
    {
        auto* reader = static_cast<CFontXmlReader*>(self);
        const std::string_view attribute(name, nameLength);
        if (valueLength >= kMaxAttributeValue) {
            zj::core::GetLog().Write("font", 2, "Font '%s': the value of attribute '%.*s' is %zu bytes long and is ignored",
                reader->m_font.GetId().GetText(), static_cast<int>(nameLength), name, valueLength);
            return true;
        }
        const std::string_view text(value, valueLength);
        switch (records[depth].user[0]) {
        case ElementFont:
            reader->OnFontAttribute(attribute, text);
            break;
        case ElementChar:
            reader->OnCharAttribute(attribute, text);
            break;
        case ElementPair:
            reader->OnPairAttribute(attribute, text);
            break;
        default:
            break;
        }
        return true;
    }

    static bool OnElementEnd(void* self, zj::core::CXmlElementRecord* records, int depth)
    {
        auto* reader = static_cast<CFontXmlReader*>(self);
        // The glyph is stored at the end of the element because its attributes may come in any
        // order, "Code" included. A later "Char" with the same code replaces the earlier one.
        if (records[depth].user[0] == ElementChar)
            reader->glyphs[reader->m_glyph.code] = reader->m_glyph;
        return true;
    }

    // Applied in document order: each uses the values read so far.
    void OnFontAttribute(std::string_view name, std::string_view value)
    {
        if (EqualsNoCase(name, "Padding")) {
            int32_t padding[4];
            ScanIntegers(value, padding, 4);
            // The text lists left, top, right, bottom; numbers left out are 0.
            metrics.paddingLeft = padding[0];
            metrics.paddingTop = padding[1];
            metrics.paddingRight = padding[2];
            metrics.paddingBottom = padding[3];
        } else if (EqualsNoCase(name, "Space")) {
            metrics.spaceWidth = zj::res::ReadXmlInteger(value);
        } else if (EqualsNoCase(name, "PixHeight")) {
            // Only padding read before this attribute is taken off: a "PixHeight" of 50 after
            // paddings of 4 at the top and 6 at the bottom gives 40.
            metrics.pixelHeight = WrappingSubtract(WrappingSubtract(zj::res::ReadXmlInteger(value), metrics.paddingTop),
                metrics.paddingBottom);
        } else if (EqualsNoCase(name, "Baseline")) {
            // Needs "PixHeight" to have been read: with a pixel height of 40, a baseline of 30
            // gives a descent of 10.
            metrics.descent = WrappingSubtract(metrics.pixelHeight, zj::res::ReadXmlInteger(value));
        } else if (EqualsNoCase(name, "SymbolGap")) {
            metrics.symbolGap = zj::res::ReadXmlInteger(value);
        } else if (EqualsNoCase(name, "LineGap")) {
            metrics.lineGap = zj::res::ReadXmlInteger(value);
        } else if (EqualsNoCase(name, "Version")) {
            // Takes effect on the rectangles read after it.
            m_version = zj::res::ReadXmlInteger(value);
        }
    }

    // Attributes a "Char" does not give keep the previous one's values.
    void OnCharAttribute(std::string_view name, std::string_view value)
    {
        if (EqualsNoCase(name, "Rect")) {
            int32_t rect[4];
            ScanIntegers(value, rect, 4);
            // The rectangle holds two corners, not a size. "10 20 30 44" gives x 10, y 20, width
            // 20 and height 24, or height 25 when the version is below 2. The width has no such
            // extra pixel. Each number is cut to 16 bits.
            const auto x1 = static_cast<int16_t>(rect[0]);
            const auto y1 = static_cast<int16_t>(rect[1]);
            m_glyph.x = x1;
            m_glyph.y = y1;
            m_glyph.width = static_cast<int16_t>(static_cast<int16_t>(rect[2]) - x1);
            m_glyph.height = static_cast<int16_t>(static_cast<int16_t>(rect[3]) - y1 + (m_version < 2 ? 1 : 0));
            const zj::graphics::CTexture* texture = m_font.GetTexture().get();
            // Only noted here, so that CompileFontXml logs one warning however many rectangles the
            // font has.
            if (texture != nullptr && texture->GetAnimDesc() != nullptr &&
                texture->GetAnimDesc()->GetFrameParts().count > 1)
                warnMultiFrame = true;
        } else if (EqualsNoCase(name, "Width")) {
            m_glyph.advance = TruncatedByte(zj::res::ReadXmlFloat(value));
        } else if (EqualsNoCase(name, "Code")) {
            m_glyph.code = FirstUnit(value);
        } else if (EqualsNoCase(name, "TopOffset")) {
            // Keeps the low 8 bits, so -1 is stored as 255.
            m_glyph.topOffset = static_cast<uint8_t>(zj::res::ReadXmlInteger(value) & 0xFF);
        }
    }

    // A "Value" records the pair under the last "Chars" read; the first for a text wins.
    void OnPairAttribute(std::string_view name, std::string_view value)
    {
        // "Chars" has to stand before "Value" in the element; otherwise the value is filed under
        // the text of the pair before.
        if (EqualsNoCase(name, "Chars"))
            m_pairText = ToUtf16(value);
        else if (EqualsNoCase(name, "Value"))
            pairs.emplace(m_pairText, zj::res::ReadXmlInteger(value));
    }

    // Only a reference: the font must outlive the reader, and its texture is consulted during the
    // parse.
    const CFont& m_font;
    int32_t m_version = 0;
    // Deliberately kept from one "Char" to the next, as attributes not given carry over.
    FontGlyph m_glyph{};
    std::u16string m_pairText;
};

// Each glyph's pairs: kerning of glyph text[1] after text[0], texts in ascending order so
// that of two texts with the same first two units the later one wins.
std::map<uint16_t, std::map<uint16_t, int16_t>> KerningByGlyph(const std::map<std::u16string, int32_t>& pairs,
    uint32_t& recorded)
{
    std::map<uint16_t, std::map<uint16_t, int16_t>> kerning;
    recorded = 0;
    for (const auto& [text, value] : pairs) {
        if (text.size() < 2)
            continue;
        // Counts texts, not the pairs that remain. "AV" and "AVx" count as two but share one
        // entry, so the pair area sized from this number can be larger than what is used, never
        // smaller.
        ++recorded;
        // "AV" is filed under 'V' with 'A' as the previous code, so a glyph can look up its own
        // kerning by the character before it.
        kerning[static_cast<uint16_t>(text[1])][static_cast<uint16_t>(text[0])] = static_cast<int16_t>(value);
    }
    return kerning;
}

} // namespace

bool CompileFontXml(CFont& font, const char* text, size_t length)
{
    CFontXmlReader reader(font);
    reader.Parse(text, length);
    uint32_t recorded = 0;
    const auto kerning = KerningByGlyph(reader.pairs, recorded);

    const zj::graphics::CTexture* texture = font.GetTexture().get();
    const zj::graphics::CSurface* surface = texture != nullptr ? texture->GetSurface() : nullptr;
    // A surface of no size would lead to a division by zero in the texture coordinates. The font
    // has not been changed up to here, so it stays as it was.
    if (surface == nullptr || surface->GetWidth() == 0 || surface->GetHeight() == 0) {
        zj::core::GetLog().Write("font", 3, "Font '%s' has no texture", font.GetId().GetText());
        return false;
    }
    if (reader.warnMultiFrame)
        zj::core::GetLog().Write("font", 2,
            "Font '%s': its texture has several frames; glyph places are taken from the whole texture",
            font.GetId().GetText());

    CFontMetrics metrics = reader.metrics;
    metrics.ascent = WrappingSubtract(metrics.pixelHeight, metrics.descent);
    FontGlyph space{};
    space.code = 32;
    space.advance = static_cast<uint8_t>(metrics.spaceWidth);
    // Replaces a "Char" the XML may have given for the space; the newline below does the same for
    // code 10.
    reader.glyphs[32] = space;
    FontGlyph newline{};
    newline.code = 10;
    reader.glyphs[10] = newline;

    const float width = surface->GetWidth();
    const float height = surface->GetHeight();
    std::vector<CFontGlyphEntry> entries;
    entries.reserve(reader.glyphs.size());
    for (auto& [code, glyph] : reader.glyphs) {
        CFontGlyphEntry entry{glyph, {}};
        if (code != 32 && code != 10) {
            // Pixels become fractions of the whole surface: x 64 on a surface 256 wide gives u0
            // 0.25.
            entry.glyph.u0 = glyph.x / width;
            entry.glyph.v0 = glyph.y / height;
            entry.glyph.u1 = (glyph.x + glyph.width) / width;
            entry.glyph.v1 = (glyph.y + glyph.height) / height;
            // Kerning for a code that has no glyph is never looked up and so is dropped, as are
            // pairs whose second character is a space or newline.
            if (const auto found = kerning.find(code); found != kerning.end()) {
                // The inner map yields the previous codes in ascending order, as the block
                // requires.
                for (const auto& [previous, value] : found->second)
                    entry.pairs.push_back({previous, value});
            }
        }
        entries.push_back(std::move(entry));
    }
    // The glyphs never use more pairs than recorded, so the area is large enough; the rest of it
    // stays zero.
    uint8_t* block = BuildFontData(metrics, entries, recorded * static_cast<uint32_t>(sizeof(FontKernPair)));
    if (block == nullptr)
        return false;
    // The synthesized glyphs are zero apart from their code and the space's advance.
    auto* glyphs = reinterpret_cast<FontGlyph*>(block + kFontDataHeaderSize);
    // BuildFontData gives glyphs without pairs a running offset too; here it is put back to 0.
    // Viewing the records in place is fine because the block comes straight from calloc.
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (glyphs[i].code == 32 || glyphs[i].code == 10)
            glyphs[i].pairOffset = 0;
    }
    // The font is touched only once the block exists, so a failed build leaves it unchanged.
    font.SetMetrics(metrics);
    font.SetData(block, true);
    return true;
}

} // namespace zj::fonts
