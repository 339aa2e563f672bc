#pragma once

// Fixture of the tests that need real text assets: a temporary content tree (a collection
// with PNG images, bitmap fonts compiled from font XML over a generated glyph image, and
// strings assets) served in live mode by the resource manager with the graphics, fonts
// and strings factories registered, and the renderer on the software device.
#include "engine/core/TextConversion.h"
#include "engine/fonts/Font.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/StringsFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zj::graphics::test {

// The test font "test_font": every glyph a solid white box of kGlyphWidth x kPixelHeight
// texels, advancing kAdvance; no padding, so a glyph's left edge is its pen position.
// Glyphs exist for the units of kTestFontGlyphs.
namespace testfont {
inline constexpr const char* kId = "test_font";
inline constexpr const char* kImageId = "test_glyphs";
inline constexpr int kGlyphWidth = 6;
inline constexpr int kAdvance = 8;
inline constexpr int kPixelHeight = 10;
inline constexpr int kAscent = 8;
inline constexpr int kLineGap = 2;
inline constexpr int kSpace = 4;
inline constexpr const char* kGlyphs = "AB$0123456789";
} // namespace testfont

// An "Image" asset over a PNG of width x height whose pixels colour gives (0xAARRGGBB).
inline void WriteImageAsset(const std::string& content, const std::string& id, int width, int height,
                            const std::function<uint32_t(int, int)>& colour)
{
    WriteAssetFile(content, "Image", id, "file=\"" + id + ".png\">");
    const Bytes png = zj::imagetest::EncodePngFromBgra(width, height, BgraPixels(width, height, colour));
    WriteContentFile(content, std::string(kCollection) + id + ".png", std::string(png.begin(), png.end()));
}

// A "Font" asset compiled from the font XML body over the image asset imageId.
inline void WriteFontAsset(const std::string& content, const std::string& id, const std::string& fontXml,
                           const std::string& imageId)
{
    WriteContentFile(content, std::string(kCollection) + id + ".font.xml", XmlDocument(fontXml));
    WriteAssetFile(content, "Font", id, "file=\"" + id + ".font.xml\" image_asset_id=\"" + imageId + "\">");
}

// The glyph image and the font described in testfont; their ids are added to ids.
inline void WriteTestFont(const std::string& content, std::vector<std::string>& ids)
{
    using namespace testfont;
    const std::string glyphs = kGlyphs;
    const int width = static_cast<int>(glyphs.size()) * kAdvance;
    WriteImageAsset(content, kImageId, width, kPixelHeight,
        [](int x, int) { return x % kAdvance < kGlyphWidth ? 0xFFFFFFFFu : 0x00000000u; });
    std::string xml = "<Font Version='2' Padding='0 0 0 0' PixHeight='" + std::to_string(kPixelHeight) +
        "' Baseline='" + std::to_string(kAscent) + "' LineGap='" + std::to_string(kLineGap) + "' Space='" +
        std::to_string(kSpace) + "'>";
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const int x = static_cast<int>(i) * kAdvance;
        xml += "<Char Code='" + glyphs.substr(i, 1) + "' Width='" + std::to_string(kAdvance) + "' Rect='" +
            std::to_string(x) + " 0 " + std::to_string(x + kGlyphWidth) + " " + std::to_string(kPixelHeight) + "'/>";
    }
    WriteFontAsset(content, kId, xml + "</Font>", kImageId);
    ids.push_back(kImageId);
    ids.push_back(kId);
}

// The collection "main" of the ids and the profiles file, as live mode reads them.
inline void WriteLiveCollection(const std::string& content, const std::vector<std::string>& ids)
{
    std::string collection = "<collection id=\"main\">";
    for (const std::string& id : ids)
        collection += "<res id=\"" + id + "\"/>";
    WriteContentFile(content, std::string(kCollection) + "collection.xml", XmlDocument(collection + "</collection>"));
    WriteContentFile(content, "project/assetprofiles.xml", OneProfileDocument());
}

class CTextContentTest : public CContentTest {
protected:
    ~CTextContentTest() override
    {
        zj::res::DestroyFontsFactory();
        zj::res::DestroyStringsFactory();
    }

    void AddImage(const std::string& id, int width, int height, const std::function<uint32_t(int, int)>& colour)
    {
        WriteImageAsset(m_content, id, width, height, colour);
        m_ids.push_back(id);
    }

    void AddFont(const std::string& id, const std::string& fontXml, const std::string& imageId)
    {
        WriteFontAsset(m_content, id, fontXml, imageId);
        m_ids.push_back(id);
    }

    void AddTestFont() { WriteTestFont(m_content, m_ids); }

    // A "Strings" asset with the texts by number (UTF-8).
    void AddStrings(const std::string& id, const std::vector<std::pair<int, std::string>>& texts)
    {
        std::string body = "<strings>";
        for (const auto& [number, text] : texts)
            body += "<s id=\"" + std::to_string(number) + "\">" + text + "</s>";
        Write(std::string(kCollection) + id + ".strings.xml", XmlDocument(body + "</strings>"));
        WriteAsset("Strings", id, "file=\"" + id + ".strings.xml\">");
        m_ids.push_back(id);
    }

    // Writes the collection and the profiles, makes the strings and fonts factories and
    // starts the resource manager in live mode, then loads the strings assets.
    void StartLive()
    {
        WriteLiveCollection(m_content, m_ids);
        m_strings = zj::res::CreateStringsFactory();
        m_fonts = zj::res::CreateFontsFactory();
        ASSERT_EQ(zj::res::GetResourceManager()->Init(zj::res::MakeKey("xj"), true), zj::core::kResultOk);
    }

    void LoadAsset(const std::string& id)
    {
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(zj::res::MakeKey(id)), zj::core::kResultOk) << id;
    }

    zj::fonts::CFont* Font(const std::string& id) { return m_fonts->GetFont(zj::res::MakeKey(id)); }

    zj::res::CStringsFactory* m_strings = nullptr;
    zj::res::CFontsFactory* m_fonts = nullptr;
    // The assets of the collection, in the order they were added.
    std::vector<std::string> m_ids;
};

} // namespace zj::graphics::test
