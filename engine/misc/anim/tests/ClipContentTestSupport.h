#pragma once

// Content trees of clips: images written as PNG files, clip assets as clip XML, with the
// text fixture's fonts and strings, read through the real resource manager and the
// graphics, fonts, strings, particles and clips factories, and drawn on the software
// device. Game time is stepped.
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/AlphaBindump.h"
#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/ClipsFactory.h"
#include "engine/graphics/ParticlesFactory.h"
#include "engine/graphics/tests/TestColours.h"
#include "engine/graphics/tests/TextContentTest.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zj::misc::anim::test {

using zj::graphics::test::CImage;

inline std::string Text(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// The "py" corners of a w x h box centred on the position.
inline std::string Corners(float w, float h)
{
    const std::string x = Text(w / 2);
    const std::string y = Text(h / 2);
    return "-" + x + " -" + y + " " + x + " -" + y + " " + x + " " + y + " -" + x + " " + y;
}

// A keypoint at t ms: position, a w x h box, angle and colour (0xAARRGGBB).
inline std::string Kp(int t, float x, float y, float w, float h, float angle = 0, uint32_t colour = 0xFFFFFFFFu,
    const std::string& more = "")
{
    return "<kp t=\"" + std::to_string(t) + "\" p=\"" + Text(x) + " " + Text(y) + "\" py=\"" + Corners(w, h) +
        "\" a=\"" + Text(angle) + "\" c=\"" + std::to_string(colour) + "\" " + more + "/>";
}

// An image object showing image at (x, y) as a w x h box, held there by one keypoint.
inline std::string ImageAt(const std::string& id, const std::string& image, float x, float y, float w, float h,
    const std::string& attributes = "", float angle = 0)
{
    return "<image id=\"" + id + "\" i_id=\"" + image + "\" vis=\"true\" p=\"" + Text(x) + " " + Text(y) + "\" py=\"" +
        Corners(w, h) + "\" " + attributes + ">" + Kp(0, x, y, w, h, angle) + "</image>";
}

// A clip-view object of clip at (x, y) shown as a w x h box.
inline std::string ClipViewAt(const std::string& id, const std::string& clip, float x, float y, float w, float h,
    float angle = 0)
{
    return "<clip id=\"" + id + "\" clip_id=\"" + clip + "\" vis=\"true\" p=\"" + Text(x) + " " + Text(y) + "\">" +
        Kp(0, x, y, w, h, angle) + "</clip>";
}

// The clip document of body with a box and more root attributes.
inline std::string ClipXml(const std::string& body, float x, float y, float w, float h, const std::string& more = "")
{
    return zj::graphics::test::XmlDocument("<Clip x=\"" + Text(x) + "\" y=\"" + Text(y) + "\" w=\"" + Text(w) +
        "\" h=\"" + Text(h) + "\" " + more + ">" + body + "</Clip>");
}

using zj::graphics::test::colours::kBlack;
using zj::graphics::test::colours::kBlue;
using zj::graphics::test::colours::kGreen;
using zj::graphics::test::colours::kRed;
using zj::graphics::test::colours::kWhite;
using zj::graphics::test::colours::kYellow;
// A quarter turn in radians, as the clip files store rotations.
inline constexpr float kQuarterTurn = 1.5707964f;

// A 64 x 64 design on a 64 x 64 window over a content tree of the test's assets, read
// live once Publish has written the collection.
class CClipContentTest : public zj::graphics::test::CTextContentTest {
protected:
    CClipContentTest()
    {
        StartWindowed(64, 64, 64, 64);
        m_particles = std::make_unique<zj::res::CParticlesFactory>();
        m_clips = std::make_unique<zj::res::CClipsFactory>();
        m_masks = std::make_unique<zj::res::CAlphamasksFactory>();
    }
    ~CClipContentTest() override
    {
        m_masks.reset();
        m_clips.reset();
        m_particles.reset();
    }

    void WritePng(const std::string& name, int width, int height,
        const std::function<uint32_t(int, int)>& colour) const
    {
        const zj::graphics::test::Bytes png = zj::imagetest::EncodePngFromBgra(
            width, height, zj::graphics::test::BgraPixels(width, height, colour));
        Write(std::string(zj::graphics::test::kCollection) + name, std::string(png.begin(), png.end()));
    }

    using CTextContentTest::AddImage;
    // An image asset of width x height pixels of one colour.
    void AddImage(const std::string& id, int width, int height, uint32_t colour)
    {
        AddImage(id, width, height, [colour](int, int) { return colour; });
    }

    // "walk": an animated image of two 8 x 4 frames of 100 ms each, red then green.
    void AddAnimatedImage()
    {
        WriteAsset("Atlas", "atlas", "file=\"atlas.png\">");
        WritePng("atlas.png", 8, 8, [](int, int y) { return y < 4 ? kRed : kGreen; });
        WriteAsset("AnimatedImage", "walk", "image=\"atlas\" file=\"walk.anim.xml\">");
        Write(std::string(zj::graphics::test::kCollection) + "walk.anim.xml",
            zj::graphics::test::XmlDocument(
                "<AnimationData><frames width=\"8\" height=\"4\"><frame/><frame y=\"4\"/></frames>"
                "<sequence type=\"loop\"><frame number=\"0\" delay=\"100\"/>"
                "<frame number=\"1\" delay=\"100\"/></sequence></AnimationData>"));
        m_ids.push_back("atlas");
        m_ids.push_back("walk");
    }

    // A clip asset of the document; zjpack refuses a package of one it cannot compile, so
    // such a clip stays out of the package.
    void AddClip(const std::string& id, const std::string& document, bool packed = true)
    {
        WriteAsset("Clip", id, "file=\"" + id + ".clip.xml\">");
        Write(std::string(zj::graphics::test::kCollection) + id + ".clip.xml", document);
        m_ids.push_back(id);
        if (!packed)
            m_unpacked.push_back(id);
    }

    // A particle system asset of "<particle attributes/>".
    void AddParticle(const std::string& id, const std::string& attributes)
    {
        WriteAsset("ParticlesSystem", id, "file=\"" + id + ".particle.xml\">");
        Write(std::string(zj::graphics::test::kCollection) + id + ".particle.xml",
            "<?xml version=\"1.0\"?><particle " + attributes + "/>");
        m_ids.push_back(id);
    }

    // Any other asset of the collection, written by the caller.
    void AddId(const std::string& id) { m_ids.push_back(id); }

    // Writes the collection, one package "main" of everything and the profiles, makes the
    // strings and fonts factories and starts the resource manager on them in live mode.
    void Publish()
    {
        std::string collection = "<collection id=\"main\">";
        std::string package = "<package id=\"main\">";
        for (const std::string& id : m_ids) {
            collection += "<res id=\"" + id + "\"/>";
            if (std::find(m_unpacked.begin(), m_unpacked.end(), id) == m_unpacked.end())
                package += "<res id=\"" + id + "\" collection=\"main\"/>";
        }
        Write(std::string(zj::graphics::test::kCollection) + "collection.xml",
            zj::graphics::test::XmlDocument(collection + "</collection>"));
        Write("packages/main.xml", zj::graphics::test::XmlDocument(package + "</package>"));
        Write("project/assetprofiles.xml", zj::graphics::test::OneProfileDocument());
        m_strings = zj::res::CreateStringsFactory();
        m_fonts = zj::res::CreateFontsFactory();
        ASSERT_EQ(zj::res::GetResourceManager()->Init(zj::res::MakeKey("xj"), true), zj::core::kResultOk);
    }

    // Masks of the images: uniform, opaque or not.
    void AddMasks(const std::vector<std::pair<std::string, bool>>& images)
    {
        std::vector<zj::res::CAlphaMaskRecord> records;
        for (const auto& [id, opaque] : images) {
            zj::res::CAlphaMaskRecord record;
            record.id = zj::res::MakeKey(id);
            record.width = 64;
            record.height = 64;
            record.state = opaque ? 1 : 0;
            records.push_back(record);
        }
        const std::vector<uint8_t> bindump = zj::res::WriteAlphaBindump(records);
        auto* desc = new zj::res::CCommonAssetDesc(zj::res::MakeKey("Alphamasks"), zj::res::MakeKey("masks"), nullptr);
        desc->SetFile(0, zj::res::MakeKey("_b_masks.xml"));
        auto data = std::make_unique<zj::res::CAssetData>();
        data->blockCount = 1;
        auto* bytes = new uint8_t[bindump.size()];
        std::copy(bindump.begin(), bindump.end(), bytes);
        data->blocks[0] = {bytes, static_cast<uint32_t>(bindump.size()), zj::fs::kBlockHeapArray};
        ASSERT_EQ(m_masks->OnNewResource(desc, std::move(data)), zj::core::kResultOk);
    }

    CImage Draw(const std::function<void()>& body) { return DrawFrame(body); }

    static size_t CountNot(const CImage& image, uint32_t colour)
    {
        size_t count = 0;
        for (const uint32_t pixel : image.pixels)
            count += pixel != colour ? 1 : 0;
        return count;
    }

    zj::res::CResourceManager& Manager() { return *zj::res::GetResourceManager(); }

    zj::test::CScopedTimeManager m_time;
    std::unique_ptr<zj::res::CParticlesFactory> m_particles;
    std::unique_ptr<zj::res::CClipsFactory> m_clips;
    std::unique_ptr<zj::res::CAlphamasksFactory> m_masks;
    std::vector<std::string> m_unpacked;
};

} // namespace zj::misc::anim::test
