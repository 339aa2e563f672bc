/*
 * Fills a CVectorFontSettings from the attributes of one XML element. Load parses the bytes, looks
 * for the expected element, then copies attribute after attribute into the fields, with one helper
 * that parses whole numbers and another that caps them. An absent number, format, colour or scale
 * leaves its field as it stands, so defaults survive, while the two ids are assigned whenever the
 * element is found. The ascent has no attribute and is worked out last from the metrics read
 * before it.
 */
#include "engine/fonts/VectorFontSettings.h"

#include "engine/core/ColorText.h"
#include "engine/core/Log.h"
#include "engine/core/SettingsGroup.h"
#include "engine/fonts/GlyphAtlas.h"
#include "engine/graphics/RenderPipelineControl.h"

#include <charconv>
#include <limits>
#include <string>

namespace zj::fonts {
namespace {

using zj::core::CKeyStringStorage;
using zj::core::CSettingsGroup;

const CKeyStringStorage<24> kElement("VectorFontSettings");
const CKeyStringStorage<16> kEffectId("EffectId");
const CKeyStringStorage<16> kId("Id");
const CKeyStringStorage<16> kCharHeight("CharHeight");
const CKeyStringStorage<16> kCharWidth("CharWidth");
const CKeyStringStorage<16> kTexSpacer("TexSpacer");
const CKeyStringStorage<16> kCacheSize("CacheSize");
const CKeyStringStorage<16> kFontIdx("FontIdx");
const CKeyStringStorage<16> kAtlasWidth("AtlasWidth");
const CKeyStringStorage<16> kAtlasHeight("AtlasHeight");
const CKeyStringStorage<16> kTexFormat("TexFormat");
const CKeyStringStorage<16> kColor("Color");
const CKeyStringStorage<16> kPixHeight("PixHeight");
const CKeyStringStorage<16> kSpaceWidth("SpaceWidth");
const CKeyStringStorage<16> kLineSpacing("LineSpacing");
const CKeyStringStorage<16> kSymbolGap("SymbolGap");
const CKeyStringStorage<16> kBaseline("Baseline");
const CKeyStringStorage<16> kScale("Scale");

// A whole decimal number of T's range from the key's text; the field is left alone when
// the key is absent, and kept (with a warning) when the text is no such number.
template <class T>
void ReadNumber(const CSettingsGroup& node, const zj::core::CKeyString& key, T& field)
{
    if (!node.HasAttribute(key))
        return;
    const std::string& text = node.GetAttribute(key);
    T value{};
    const char* end = text.data() + text.size();
    // The type of T sets the range: for a uint32_t field both "-1" and "4294967296" are errors.
    // Leading blanks and a plus sign are refused too, and "12px" parses as 12 but stops before the
    // end of the text, which the next test catches.
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || error != std::errc() || stop != end) {
        zj::core::GetLog().Write("vfont", 2, "Vector font settings: '%s' = '%s' is not a whole number and is ignored",
            key.GetText(), text.c_str());
        return;
    }
    // Assigned only after every test has passed, so the 12 of "12px" never reaches the field.
    field = value;
}

// A number above limit takes the limit, with a warning.
void CapNumber(const zj::core::CKeyString& key, uint32_t limit, uint32_t& field)
{
    if (field <= limit)
        return;
    // Logged before the assignment, while the field still holds the value that was asked for.
    zj::core::GetLog().Write("vfont", 2, "Vector font settings: '%s' = '%u' is above %u and is capped", key.GetText(),
        field, limit);
    field = limit;
}

} // namespace

bool CVectorFontSettings::Load(const void* bytes, size_t size)
{
    CSettingsGroup root;
    if (!CSettingsGroup::LoadXmlFromMemory(root, bytes, size))
        return false;
    const CSettingsGroup* node = root.FindChild(kElement, false);
    if (node == nullptr)
        return false;

    // Both failure returns lie above this line, so a refused document leaves every field
    // untouched.
    effectId = zj::res::MakeKey(CSettingsGroup::GetAttributeString(*node, kEffectId));
    id = zj::res::MakeKey(CSettingsGroup::GetAttributeString(*node, kId));
    ReadNumber(*node, kCharHeight, charHeight);
    ReadNumber(*node, kCharWidth, charWidth);
    ReadNumber(*node, kTexSpacer, spacer);
    ReadNumber(*node, kCacheSize, cacheSize);
    // Runs even when the attribute is absent, so a value that was in the field before the load is
    // capped as well.
    CapNumber(kCacheSize, CGlyphAtlas::kMaxCells, cacheSize);
    ReadNumber(*node, kFontIdx, faceIndex);
    ReadNumber(*node, kAtlasWidth, atlasWidth);
    ReadNumber(*node, kAtlasHeight, atlasHeight);
    if (node->HasAttribute(kTexFormat))
        texFormat = static_cast<uint16_t>(zj::graphics::ParsePixelFormatName(node->GetAttribute(kTexFormat)));
    if (node->HasAttribute(kColor))
        color = zj::graphics::CreateColorFromString(node->GetAttribute(kColor));
    ReadNumber(*node, kPixHeight, metrics.pixelHeight);
    ReadNumber(*node, kSpaceWidth, metrics.spaceWidth);
    ReadNumber(*node, kLineSpacing, metrics.lineGap);
    ReadNumber(*node, kSymbolGap, metrics.symbolGap);
    // A pixel height of 20 with a Baseline of 5 gives an ascent of 15 below.
    ReadNumber(*node, kBaseline, metrics.descent);
    // Wraps like the 32-bit fields it comes from rather than overflowing.
    metrics.ascent = static_cast<int32_t>(static_cast<uint32_t>(metrics.pixelHeight) - static_cast<uint32_t>(metrics.descent));
    metrics.paddingLeft = metrics.paddingRight = metrics.paddingTop = metrics.paddingBottom = 0;
    if (node->HasAttribute(kScale)) {
        zj::misc::CVector2 scale{scaleX, scaleY};
        CSettingsGroup::ReadAttributeVector(*node, kScale, scale);
        // A component of 0 or less would make the text vanish or mirror it.
        scaleX = scale.x > 0 ? scale.x : 1;
        // Each component is judged by itself, so (2, 0) becomes (2, 1). A NaN fails the comparison
        // and also becomes 1.
        scaleY = scale.y > 0 ? scale.y : 1;
    }
    return true;
}

} // namespace zj::fonts
