// Particle systems drawn on the software device with textures of the real graphics
// factory, and the particles factory through the resource manager in live and binary
// mode, the binary content packed by zjpack.
#include "engine/core/AppSettings.h"
#include "engine/diag/tests/ProcessLog.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/FillStatistics.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/graphics/tests/ParticleTestSupport.h"
#include "engine/res/Package.h"
#include "engine/res/PackagesHolder.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceManager.h"
#include "tools/pack/PackageWriter.h"
#include "tools/pack/tests/RunZjPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numeric>

#ifndef ZJPACK_PROGRAM
#error "the build names the zjpack program"
#endif

namespace zj::graphics {
namespace {

using test::Rgba;
using zj::res::MakeKey;

using zj::test::Logged;

using test::kCollection;
// Checks particle systems by exact pixels and exact record bytes. The fixtures write a small
// content tree into a folder, start a 64 x 64 window and own a particles factory; a system then
// loads its record by key, is advanced by explicit amounts of time and rendered into a captured
// frame on a black background. Render tests start the resource manager in live mode during set-up,
// while factory tests start it themselves where they need it. The last test packs the same tree,
// rebuilds the manager and both factories over the output and expects identical results.
constexpr uint32_t kDot = 0xFF20A040u;

// The atlas of the animation: frame 0 (top half) red, frame 1 (bottom half) green.
uint32_t FrameAtlasColour(int, int y) { return y < 4 ? 0xFFFF0000u : 0xFF00FF00u; }

// Particle assets of the content tree, by id: (attributes, or a whole document).
const std::vector<std::pair<std::string, std::string>>& ContentParticles()
{
    // Tests pick documents by position, so the order matters: [0] must stay "fire", [2] "notlast"
    // and [3] "none". New entries belong at the end.
    static const std::vector<std::pair<std::string, std::string>> particles = {
        {"fire", test::ParticleDocument("tex_id=\"dot\" emiter_type=\"0\" emiter_size=\"30 20\" pos=\"32 32\" "
                                        "flags=\"4096\" emission=\"6\" life_time_max=\"5000\" life_time_min=\"1000\" "
                                        "size=\"1 2 1 1 0.5\" start_color=\"4294901760\" mid_color=\"4278255360\" "
                                        "max_life_particles=\"50\"")},
        {"plain", test::ParticleDocument("emission=\"3\"")},
        {"notlast", "<?xml version=\"1.0\"?><list><particle emission=\"3\"/><other/></list>"},
        {"none", "<?xml version=\"1.0\"?><list><other emission=\"3\"/></list>"},
    };
    return particles;
}

// Base of all fixtures here. It writes the content but leaves the resource manager uninitialised,
// so that derived fixtures and tests choose between live and packaged mode.
class ParticleContentTest : public test::CContentTest {
protected:
    // The content is written before any manager initialisation, which happens later in the derived
    // fixture or the test body.
    void SetUp() override
    {
        StartWindowed(64, 64, 64, 64);
        WriteContent();
        m_particles = std::make_unique<zj::res::CParticlesFactory>();
    }

    void TearDown() override
    {
        m_particles.reset();
    }

    // Encodes an image whose pixels come from calling colour with x and y, as 0xAARRGGBB values,
    // and stores it in the collection folder.
    void WritePng(const std::string& name, int width, int height, const std::function<uint32_t(int, int)>& colour) const
    {
        const test::Bytes png =
            zj::imagetest::EncodePngFromBgra(width, height, test::BgraPixels(width, height, colour));
        // The string is built from an iterator range because PNG data holds zero bytes, at which a
        // C string would end.
        Write(std::string(kCollection) + name, std::string(png.begin(), png.end()));
    }

    void WriteContent() const
    {
        // Each asset written below has to be in this list, as the collection and the package are
        // generated from it. Particle ids are appended in the loop further down.
        std::vector<std::string> ids = {"dot", "white", "half", "bar", "atlas", "walk"};
        // The attribute text brings its own closing bracket.
        WriteAsset("Image", "dot", "file=\"dot.png\">");
        WritePng("dot.png", 4, 4, [](int, int) { return kDot; });
        WriteAsset("Image", "white", "file=\"white.png\">");
        WritePng("white.png", 64, 64, [](int, int) { return 0xFFFFFFFFu; });
        WriteAsset("Image", "half", "file=\"half.png\">");
        // Red at alpha 0x80, about half opaque, so that normal and additive blending give
        // different results.
        WritePng("half.png", 4, 4, [](int, int) { return 0x80FF0000u; });
        WriteAsset("Image", "bar", "file=\"bar.png\">");
        WritePng("bar.png", 8, 2, [](int, int) { return 0xFFFFFFFFu; });
        WriteAsset("Atlas", "atlas", "file=\"atlas.png\">");
        WritePng("atlas.png", 8, 8, FrameAtlasColour);
        WriteAsset("AnimatedImage", "walk", "image=\"atlas\" file=\"walk.anim.xml\">");
        // Two frames of 8 x 4, the second starting at row 4, match the red and green halves of the
        // atlas. Each lasts 100, so the loop repeats after 200.
        Write(std::string(kCollection) + "walk.anim.xml",
            test::XmlDocument("<AnimationData><frames width=\"8\" height=\"4\"><frame/><frame y=\"4\"/></frames>"
                              "<sequence type=\"loop\"><frame number=\"0\" delay=\"100\"/>"
                              "<frame number=\"1\" delay=\"100\"/></sequence></AnimationData>"));
        for (const auto& [id, document] : ContentParticles()) {
            ids.push_back(id);
            WriteAsset("ParticlesSystem", id, "file=\"" + id + ".particle.xml\">");
            Write(std::string(kCollection) + id + ".particle.xml", document);
        }
        std::string collection = "<collection id=\"main\">";
        std::string package = "<package id=\"main\">";
        // The collection takes all ten ids, so live mode can ask for the broken documents too; the
        // package takes the eight that can be prepared.
        for (const std::string& id : ids) {
            collection += "<res id=\"" + id + "\"/>";
            // zjpack refuses the package of an asset its factory cannot prepare.
            if (id != "notlast" && id != "none")
                package += "<res id=\"" + id + "\" collection=\"main\"/>";
        }
        Write(std::string(kCollection) + "collection.xml", test::XmlDocument(collection + "</collection>"));
        Write("packages/main.xml", test::XmlDocument(package + "</package>"));
        Write("project/assetprofiles.xml", test::OneProfileDocument());
    }

    // Asks for the global manager on each call, so it stays valid after a test destroys the
    // manager and creates another.
    zj::res::CResourceManager& Manager() { return *zj::res::GetResourceManager(); }

    // A system loaded from attributes defined under id, reset; the texture comes through
    // the graphics factory, which loads it on demand.
    std::unique_ptr<CParticleSystem> Make(const std::string& attributes, const std::string& id = "fx")
    {
        // An id that is still held is refused as not unique, so an earlier definition has to go
        // first. The result is ignored because usually there is nothing to release.
        m_particles->ReleaseResource(MakeKey(id));
        // The particle limit is appended here, so callers must not pass max_life_particles
        // themselves: a repeated attribute is not well-formed XML.
        EXPECT_EQ(test::DefineParticle(*m_particles, id, attributes + " max_life_particles=\"512\""), zj::core::kResultOk);
        auto system = std::make_unique<CParticleSystem>(zj::core::CTimer::Create(nullptr));
        EXPECT_TRUE(system->Load(MakeKey(id)));
        system->Reset();
        return system;
    }

    // A still burst of count particles at (x, y) with the texture and size.
    std::unique_ptr<CParticleSystem> Still(const std::string& texture, float x, float y, float size,
        const std::string& more = "")
    {
        // One size string serves the first three size values and the last two are zero, which
        // keeps the particle at the given size. With the colour variation also zero, the expected
        // pixels can be computed exactly.
        const std::string s = std::to_string(size);
        auto system = Make("tex_id=\"" + texture + "\" emiter_type=\"2\" pos=\"" + std::to_string(x) + " " +
            std::to_string(y) + "\" flags=\"4096\" emission=\"1\" life_time_max=\"10000\" life_time_min=\"10000\" " +
            "size=\"" + s + " " + s + " " + s + " 0 0\" var_color=\"0\" base_var_color=\"0\" " + more);
        // The tick makes the single birth. A life of 10000 outlasts every advance the tests make,
        // so the particle is still there when they draw.
        system->Tick();
        EXPECT_EQ(system->GetParticleCount(), 1u);
        return system;
    }

    // Renders one frame with nothing else in it. Drawing does not advance the system, so a test
    // may draw the same state repeatedly.
    test::CImage Draw(CParticleSystem& system)
    {
        return DrawFrame([&] { system.Render(m_renderer); });
    }

    // Counts pixels that differ from the colour in any bit, alpha included. Against opaque black
    // this is the area the particles cover.
    static size_t CountNot(const test::CImage& image, uint32_t colour)
    {
        return static_cast<size_t>(std::count_if(image.pixels.begin(), image.pixels.end(),
            [&](uint32_t pixel) { return pixel != colour; }));
    }

    // Members are destroyed in reverse order, so the time manager and the seed outlive the
    // particles factory declared after them.
    zj::test::CScopedTimeManager m_time;
    test::CScopedParticleSeed m_seed;
    // Held by pointer so that a test can drop the factory and build a new one over another folder.
    std::unique_ptr<zj::res::CParticlesFactory> m_particles;
};

class ParticleRenderTest : public ParticleContentTest {
protected:
    // The base set-up must run first, since initialising in live mode (the true argument) relies
    // on the content being on disk.
    void SetUp() override
    {
        ParticleContentTest::SetUp();
        ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    }
};

// The parameter is the particle size, a factor on the 4 x 4 texture. Only the parameter interface
// is added, because the fixture already derives from the GoogleTest base.
class ParticleQuadTest : public ParticleRenderTest, public ::testing::WithParamInterface<float> {};

TEST_P(ParticleQuadTest, ParticlesDrawTexturedQuadsAtTheirPlacesAndSizes)
{
    const float size = GetParam();
    // An emission of 100 per second over the 30 ms advanced below gives the three births.
    auto system = Make("tex_id=\"dot\" emiter_type=\"2\" emission=\"100\" life_time_max=\"10000\" "
                       "life_time_min=\"10000\" system_life_time=\"100000\" var_color=\"0\" base_var_color=\"0\" size=\"" +
        std::to_string(size) + " " + std::to_string(size) + " " + std::to_string(size) + " 0 0\"");
    // Three births spread along the emitter's step from x 10.5 to 50.5.
    system->SetPosition(10.5f, 20.5f);
    // The second position, set without advancing in between, gives the emitter a path to spread
    // the births along; with one position they would pile up on one spot.
    system->SetPosition(50.5f, 20.5f);
    system->Advance(30, 30);
    ASSERT_EQ(system->GetParticleCount(), 3u);
    const test::CImage frame = Draw(*system);
    const int side = static_cast<int>(4 * size);
    // The areas add up to 3 * 4 * 4 = 48 pixels at size 1, 192 at size 2 and 432 at size 3. The
    // sum is exact only if no quads overlap and none leaves the frame.
    EXPECT_EQ(CountNot(frame, 0xFF000000u), static_cast<size_t>(3 * side * side));
    for (uint32_t i = 0; i < 3; ++i) {
        const SParticle& p = system->GetParticle(i);
        // Pixel centres sit half a pixel inside the quad's edges.
        const int left = static_cast<int>(std::ceil(p.x - side / 2.0f - 0.5f));
        // With p.y at 20.5 and a side of 4 this is ceil(20.5 - 2 - 0.5) = 18, so the quad covers
        // rows 18 to 21.
        const int top = static_cast<int>(std::ceil(p.y - side / 2.0f - 0.5f));
        // The loops go one pixel past each edge, so a quad that is too large or shifted fails as
        // well as one that is too small.
        for (int y = top - 1; y <= top + side; ++y) {
            for (int x = left - 1; x <= left + side; ++x) {
                const bool inside = x >= left && x < left + side && y >= top && y < top + side;
                // A fatal assertion stops at the first wrong pixel instead of reporting one
                // failure for each.
                ASSERT_EQ(frame.At(x, y), inside ? kDot : 0xFF000000u) << x << ", " << y << " of particle " << i;
            }
        }
    }
}

// The sides come out as 4, 8 and 12 pixels. Much larger sizes would make neighbours overlap on the
// 40 pixel path and break the area count.
INSTANTIATE_TEST_SUITE_P(Sizes, ParticleQuadTest, ::testing::Values(1.0f, 2.0f, 3.0f));

TEST_F(ParticleRenderTest, AdditiveBitAddsOtherwiseBlendingIsNormal)
{
    for (const bool additive : {false, true}) {
        auto system = Still("half", 32, 32, 4);
        system->SetAdditive(additive);
        const test::CImage frame = DrawFrame([&] {
            const zj::misc::CVector2 all[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
            m_renderer.FillQuad(all, Rgba(0, 0, 200, 255));
            system->Render(m_renderer);
        });
        // Both modes add half of red, 0x80. Normal blending also scales the blue background, 200 *
        // (1 - 128 / 255) = about 100 or 0x64, while additive blending leaves it at 200 or 0xC8.
        EXPECT_TRUE(test::NearColor(frame.At(32, 32), additive ? 0xFF8000C8u : 0xFF800064u, 2))
            << std::hex << frame.At(32, 32);
        // The particle covers 16 x 16 pixels around the centre, so the corner must still show the
        // bare background.
        EXPECT_EQ(frame.At(2, 2), 0xFF0000C8u);
    }
}

TEST_F(ParticleRenderTest, TheRendererColourModulatesAndItsZeroAlphaDrawsNothing)
{
    auto system = Still("dot", 32, 32, 2);
    // The push and pop keep the tint inside this one frame; the untinted draw at the end would
    // otherwise be modulated too.
    const auto drawTinted = [&](const CColor& tint) {
        return DrawFrame([&] {
            m_renderer.PushColor();
            m_renderer.SetColor(tint);
            system->Render(m_renderer);
            m_renderer.PopColor();
        });
    };
    // Only red is tinted: 0x20 is 32, and 32 * 128 / 255 is about 16 or 0x10.
    EXPECT_TRUE(test::NearColor(drawTinted(Rgba(128, 255, 255, 255)).At(32, 32), 0xFF10A040u, 1));
    EXPECT_EQ(CountNot(drawTinted(Rgba(255, 255, 255, 0)), 0xFF000000u), 0u);
    EXPECT_EQ(Draw(*system).At(32, 32), kDot);
}

TEST_F(ParticleRenderTest, AnAngleTurnsTheQuad)
{
    // The first angle is an eighth of a turn. The second moves the bar's ends, 8 pixels from the
    // centre, by only 8 * 0.005 = 0.04 pixels, so the picture must look unturned.
    for (const float angle : {0.7853982f, 0.005f}) {
        auto system = Still("bar", 32, 32, 2, "spin=\"" + std::to_string(angle) + " " + std::to_string(angle) + " " +
            std::to_string(angle) + " 0 0\"");
        // Formatting keeps six decimals, so 0.7853982 becomes 0.785398, three float steps lower.
        // The comparison allows four, where plain equality would fail.
        ASSERT_FLOAT_EQ(system->GetParticle(0).angle, angle);
        const test::CImage frame = Draw(*system);
        const bool turned = angle > 0.01f;
        // The 16 x 4 bar lies along the diagonal when turned by an eighth.
        EXPECT_EQ(frame.At(36, 36) == 0xFFFFFFFFu, turned) << angle;
        EXPECT_EQ(frame.At(27, 27) == 0xFFFFFFFFu, turned) << angle;
        // This pixel centre is 7.5 right of the middle and 0.5 below it, inside the level bar's
        // half length of 8. From the diagonal it is (7.5 - 0.5) / 1.414 = about 5 away, outside
        // the half width of 2.
        EXPECT_EQ(frame.At(39, 32) == 0xFFFFFFFFu, !turned) << angle;
    }
}

TEST_F(ParticleRenderTest, AnAnimatedTextureShowsTheFrameOfTheParticleAge)
{
    auto system = Still("walk", 32, 32, 1);
    EXPECT_EQ(Draw(*system).At(32, 32), 0xFFFF0000u);
    // At age 150 the second frame, from 100 to 200, is showing. A further 100 makes 250, which is
    // 50 into the next loop and back on the first frame.
    system->Advance(150, 50);
    EXPECT_EQ(Draw(*system).At(32, 32), 0xFF00FF00u);
    system->Advance(100, 50);
    EXPECT_EQ(Draw(*system).At(32, 32), 0xFFFF0000u);
}

TEST_F(ParticleRenderTest, TheClipRegionCutsQuadsUnlessSuspended)
{
    auto system = Still("dot", 32, 32, 4);
    for (const bool suspended : {false, true}) {
        const test::CImage frame = DrawFrame([&] {
            const zj::misc::CVector2 left[4] = {{0, 0}, {32, 0}, {32, 64}, {0, 64}};
            m_renderer.PushState();
            m_renderer.ClipToRect(left);
            // Suspending leaves the clip region in place and only ignores it. It is switched back
            // before the state is popped, so that later drawing is clipped again.
            m_renderer.SetClipSuspended(suspended);
            system->Render(m_renderer);
            m_renderer.SetClipSuspended(false);
            m_renderer.PopState();
        });
        EXPECT_EQ(frame.At(28, 32), kDot);
        EXPECT_EQ(frame.At(36, 32), suspended ? kDot : 0xFF000000u);
        // The 4 x 4 texture at size 4 covers columns 24 to 39, 16 x 16 = 256 pixels. The clip edge
        // at 32 leaves the left half, 128.
        EXPECT_EQ(CountNot(frame, 0xFF000000u), suspended ? 256u : 128u);
    }
}

TEST_F(ParticleRenderTest, ColoursFollowTheirRampsAndSwitchAtHalfLife)
{
    // Red to green over the first 500 ms, green to blue over the second.
    auto system = Make("tex_id=\"white\" emiter_type=\"2\" pos=\"32 32\" flags=\"4096\" emission=\"1\" "
                       "life_time_max=\"1000\" life_time_min=\"1000\" size=\"0.25 0.25 0.25 0 0\" "
                       "start_color=\"4294901760\" mid_color=\"4278255360\" end_color=\"4278190335\" "
                       "var_color=\"0\" base_var_color=\"0\"");
    system->Tick();
    // Each first value is added to the age, so the samples are taken at 0, 250, 499, 500 and 750.
    // The pair 499 and 500 straddles the switch between ramps: red is nearly gone at 499 and the
    // middle colour is reached at 500.
    const std::vector<std::pair<uint32_t, uint32_t>> steps = {
        {0, 0xFFFF0000u}, {250, 0xFF7F7F00u}, {249, 0xFF01FE00u}, {1, 0xFF00FF00u}, {250, 0xFF007F7Fu}};
    for (const auto& [advance, colour] : steps) {
        // A zero advance still gets a step of 1, so the step length is never zero.
        system->Advance(advance, advance == 0 ? 1 : advance);
        EXPECT_TRUE(test::NearColor(Draw(*system).At(32, 32), colour, 1))
            << "age " << system->GetParticle(0).age << std::hex << " 0x" << Draw(*system).At(32, 32);
    }
}

TEST_F(ParticleRenderTest, ParticlesBelowATenthInSizeAreNotDrawnButLive)
{
    // 64 x 64 pixels at size 1, shrinking to 0 at half life.
    auto system = Make("tex_id=\"white\" emiter_type=\"2\" pos=\"32 32\" flags=\"4096\" emission=\"1\" "
                       "life_time_max=\"1000\" life_time_min=\"1000\" size=\"1 0 0 0 0\"");
    system->Tick();
    // The size falls from 1 to 0 over 500 ms: at 440 it is 0.12, still drawn, and at 460 it is
    // 0.08. That would still be about 5 pixels of the 64 pixel texture, so the empty frame comes
    // from the size limit and not from a quad too small to hit a pixel.
    system->Advance(440, 20);
    EXPECT_GT(CountNot(Draw(*system), 0xFF000000u), 0u) << "size " << system->GetParticle(0).size;
    system->Advance(20, 20);
    EXPECT_LT(system->GetParticle(0).size, 0.1f);
    EXPECT_EQ(CountNot(Draw(*system), 0xFF000000u), 0u);
    EXPECT_EQ(system->GetParticleCount(), 1u);
}

TEST_F(ParticleRenderTest, DebugTwoFeedsTheFillStatisticsAndDebugOneDoesNot)
{
    // An id that has not been recorded yet has no history, which counts as zero.
    const auto sum = [](const CFillStatistics::CHistory* history) {
        return history == nullptr ? 0.0f : std::accumulate(history->begin(), history->end(), 0.0f);
    };
    for (const int debug : {1, 2}) {
        Write("game.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings debug=\"" + std::to_string(debug) +
            "\"/>\n");
        // Dropping the settings object makes the next access read the file just written; the
        // assertion below confirms the new value arrived.
        zj::core::DestroyAppSettings();
        ASSERT_EQ(zj::core::GetAppSettings()->GetDebug(), debug);
        // A separate id for each debug level keeps the two histories apart.
        const std::string id = "fill_probe_" + std::to_string(debug);
        auto system = Make("tex_id=\"dot\" emiter_type=\"2\" pos=\"32 32\" flags=\"4096\" emission=\"2\" "
                           "life_time_max=\"1000\" life_time_min=\"1000\" size=\"3 3 3 0 0\"", id);
        system->Tick();
        const CFillStatistics& statistics = GetFillStatistics();
        // The sums are taken after the tick and again after the draw, so the difference holds only
        // what the draw added to the process-wide statistics.
        const float drawn = sum(statistics.FindDrawnHistory(MakeKey(id)));
        const float texture = sum(statistics.FindTextureHistory(MakeKey(id)));
        Draw(*system);
        const float drawnAfter = sum(statistics.FindDrawnHistory(MakeKey(id)));
        const float textureAfter = sum(statistics.FindTextureHistory(MakeKey(id)));
        // Two particles at size 3 fill 9 times the 16 texture pixels each, 288 in all. The texture
        // figure ignores the size and is 2 * 16 = 32.
        EXPECT_FLOAT_EQ(drawnAfter - drawn, debug > 1 ? 2 * 9 * 16 : 0);
        EXPECT_FLOAT_EQ(textureAfter - texture, debug > 1 ? 2 * 16 : 0);
    }
    // Both the file and the settings object read from it must go, or the debug level would carry
    // over into later tests.
    std::filesystem::remove(m_content + "/game.xml");
    zj::core::DestroyAppSettings();
}

TEST_F(ParticleRenderTest, AMissingTextureDrawsNothing)
{
    // The load itself succeeds and the particle is born; only the texture is null, and rendering
    // has to cope with that.
    auto system = Still("absent", 32, 32, 4);
    EXPECT_EQ(system->GetTexture(), nullptr);
    EXPECT_EQ(CountNot(Draw(*system), 0xFF000000u), 0u);
}

// The texture stays with the system when the graphics factory lets the image go.
TEST_F(ParticleRenderTest, AReleasedImageKeepsDrawing)
{
    auto system = Still("dot", 32, 32, 2);
    const test::CImage before = Draw(*system);
    // The release must succeed, which shows that the factory held the image until now and that the
    // second draw relies on the system's own hold.
    ASSERT_EQ(m_factory->ReleaseResource(MakeKey("dot")), zj::core::kResultOk);
    EXPECT_EQ(Draw(*system).pixels, before.pixels);
}

// Adds no set-up because some tests feed the factory directly and never initialise the manager.
class ParticlesFactoryTest : public ParticleContentTest {};

TEST_F(ParticlesFactoryTest, LiveRecordsLoadOnDemandOnceAndAreFoundAgain)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    EXPECT_FALSE(m_particles->IsLoaded(MakeKey("fire")));
    const void* record = m_particles->GetResource(MakeKey("fire"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(m_particles->GetResource(MakeKey("fire")), record) << "found without loading again";
    const zj::fs::CDataBlock* block = m_particles->FindBlock(MakeKey("fire"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, 384u);
    // A live record is parsed into memory of its own, unlike a packaged one, which is a view into
    // the package mapping.
    EXPECT_EQ(block->kind, zj::fs::kBlockHeapArray);
    SParticleParams params;
    std::memcpy(&params, record, sizeof params);
    EXPECT_EQ(std::string(params.assetId.text), "fire");
    EXPECT_EQ(std::string(params.texId.text), "dot");
    EXPECT_EQ(params.emission, 6);

    // Offering data for an id that is already held is refused, and the first record stays at the
    // same address, so pointers handed out earlier remain valid.
    EXPECT_EQ(test::OfferParticleData(*m_particles, "fire", test::ParticleDocument(""), "fire.xml"),
        zj::core::kErrorIdNotUnique);
    EXPECT_EQ(m_particles->GetResource(MakeKey("fire")), record);
    EXPECT_EQ(m_particles->ReleaseResource(MakeKey("fire")), zj::core::kResultOk);
    EXPECT_EQ(m_particles->ReleaseResource(MakeKey("fire")), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(m_particles->GetResource(MakeKey("")), nullptr);
}

TEST_F(ParticlesFactoryTest, DocumentsWithoutALastParticleAndWrongTypesAreRefused)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    for (const char* id : {"notlast", "none"}) {
        EXPECT_EQ(m_particles->GetResource(MakeKey(id)), nullptr) << id;
        EXPECT_FALSE(m_particles->IsLoaded(MakeKey(id)));
    }
    // Offering the same document directly shows the error code, which a lookup reduces to a null
    // pointer.
    EXPECT_EQ(test::OfferParticleData(*m_particles, "x", ContentParticles()[2].second, "x.xml"),
        zj::core::kErrorInvalidData);
    EXPECT_EQ(test::OfferParticleData(*m_particles, "x", "<?xml version=\"1.0\"?><other/>", "x.xml"),
        zj::core::kErrorInvalidData);
    const std::string line = "[res][3]: CCParticlesFactory::OnNewResource called with invalid asset: wrong";
    // The log gathers lines over the whole process, so only the increase is compared.
    const size_t before = Logged(line);
    EXPECT_EQ(test::OfferParticleData(*m_particles, "wrong", test::ParticleDocument(""), "w.xml", "File"),
        zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged(line), before + 1);
    EXPECT_FALSE(m_particles->IsLoaded(MakeKey("wrong")));
}

TEST_F(ParticlesFactoryTest, DependenciesNameTheTexture)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    zj::res::CAssetIdList ids;
    EXPECT_EQ(m_particles->GetDependencies(&ids, MakeKey("")), zj::core::kErrorNotAvailable);
    // A particle without a texture is a success with an empty list, not an error. It is asked for
    // first, while the list is still fresh.
    EXPECT_EQ(m_particles->GetDependencies(&ids, MakeKey("plain")), zj::core::kResultOk);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(m_particles->GetDependencies(&ids, MakeKey("fire")), zj::core::kResultOk);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(std::string(ids[0].GetText()), "dot");
}

TEST_F(ParticlesFactoryTest, PreparingForPackagesGivesStableRecordsUnderDumpNames)
{
    std::vector<std::vector<uint8_t>> records;
    // Two passes over the same input must give the same bytes. Leftover memory in padding or
    // behind a key's text would make the records differ and packages unrepeatable.
    for (int pass = 0; pass < 2; ++pass) {
        // Garbage after the texture id's text must not reach the record.
        const std::string document = ContentParticles()[0].second;
        zj::res::CCommonAssetDesc desc(MakeKey("ParticlesSystem"), MakeKey("fire"), nullptr);
        desc.SetFile(0, MakeKey("fire.particle.xml"));
        zj::res::CAssetData data;
        data.blockCount = 1;
        // The block only views the document, which therefore has to outlive the call. Preparation
        // puts the 384 byte record in its place.
        data.blocks[0] = test::ViewBlock(document);
        ASSERT_EQ(m_particles->PrepareDataForPackaginge(&desc, &data, false), zj::core::kResultOk);
        EXPECT_EQ(std::string(desc.GetFile(0).GetText()), "_b_fire.particle.xml");
        ASSERT_EQ(data.blocks[0].size, 384u);
        // Copied before the blocks are released below.
        records.emplace_back(data.blocks[0].data, data.blocks[0].data + 384);
        SParticleParams params;
        std::memcpy(&params, data.blocks[0].data, sizeof params);
        EXPECT_NE(params.assetId.hash, 0);
        // Packed keys carry their hash already computed, and it must equal the one computed at run
        // time.
        EXPECT_EQ(params.assetId.hash, zj::res::MakeKey("fire").GetHashOrCompute(1));
        EXPECT_EQ(params.texId.hash, zj::res::MakeKey("dot").GetHashOrCompute(1));
        data.ReleaseBlocks();
    }
    EXPECT_EQ(records[0], records[1]);

    zj::res::CCommonAssetDesc bad(MakeKey("ParticlesSystem"), MakeKey("bad"), nullptr);
    const std::string notParticle = ContentParticles()[3].second;
    zj::res::CAssetData data;
    data.blockCount = 1;
    data.blocks[0] = test::ViewBlock(notParticle);
    EXPECT_EQ(m_particles->PrepareDataForPackaginge(&bad, &data, false), zj::core::kErrorInvalidData);
}

TEST_F(ParticlesFactoryTest, ShortOrDamagedPackagedRecordsAreRefused)
{
    const std::string line = "[res][3]: packaged particle record of short is too short";
    const size_t before = Logged(line);
    // One byte short of the 384 byte record. The _b_ prefix is the one preparation gives to packed
    // files, so the data is taken as a binary record and not as XML.
    EXPECT_EQ(test::OfferParticleData(*m_particles, "short", std::string(383, 'x'), "_b_short.xml"),
        zj::core::kErrorInvalidData);
    EXPECT_EQ(Logged(line), before + 1);
    EXPECT_FALSE(m_particles->IsLoaded(MakeKey("short")));

    // A record of the right size whose key strings claim more than they hold: stored,
    // but no system loads from it, and its bytes stay as they were.
    SParticleParams damaged = SParticleParams::MakeDefault();
    damaged.assetId.Assign("damaged", 7);
    damaged.texId.length = 200;
    std::string bytes(reinterpret_cast<const char*>(&damaged), sizeof damaged);
    const std::string original = bytes;
    ASSERT_EQ(test::OfferParticleData(*m_particles, "damaged", bytes, "_b_damaged.xml"), zj::core::kResultOk);
    // One system is used for all three loads, which also shows that a refused load leaves it able
    // to load a sound record later.
    CParticleSystem system(zj::core::CTimer::Create(nullptr));
    EXPECT_FALSE(system.Load(MakeKey("damaged")));
    damaged.texId.length = 0;
    damaged.texId.text[0] = 'x'; // no terminator inside the text
    damaged.texId.length = 88;
    bytes.assign(reinterpret_cast<const char*>(&damaged), sizeof damaged);
    // The id is still held even though no system could load from it, so it must be released before
    // the next variant is offered.
    ASSERT_EQ(m_particles->ReleaseResource(MakeKey("damaged")), zj::core::kResultOk);
    ASSERT_EQ(test::OfferParticleData(*m_particles, "damaged", bytes, "_b_damaged.xml"), zj::core::kResultOk);
    EXPECT_FALSE(system.Load(MakeKey("damaged")));

    // An unhashed but sound packaged record loads, hashed in the system's copy only.
    SParticleParams sound = SParticleParams::MakeDefault();
    sound.assetId.Assign("sound", 5);
    // Zero stands for a hash not computed yet.
    sound.assetId.hash = 0;
    const std::string soundBytes(reinterpret_cast<const char*>(&sound), sizeof sound);
    ASSERT_EQ(test::OfferParticleData(*m_particles, "sound", soundBytes, "_b_sound.xml"), zj::core::kResultOk);
    EXPECT_TRUE(system.Load(MakeKey("sound")));
    EXPECT_EQ(system.GetParams().assetId.hash, MakeKey("sound").GetHashOrCompute(1));
    SParticleParams stored;
    std::memcpy(&stored, m_particles->GetResource(MakeKey("sound")), sizeof stored);
    EXPECT_EQ(stored.assetId.hash, 0) << "package data is never written";
    // Drops the records while the byte strings they were offered from still exist.
    m_particles->ReleaseAll();
}

TEST_F(ParticlesFactoryTest, PackedContentLoadsTheSameRecordsAndDrawsTheSamePixels)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    // Runs the same sequence for the live and the packed content. Everything that affects the
    // picture, from the seed to the number of steps, has to be the same in both calls for the
    // pixels to match.
    const auto drawFire = [&](std::vector<uint8_t>* record) {
        // Reseeding on each call makes both runs draw the same random numbers.
        test::CScopedParticleSeed seed;
        const void* bytes = m_particles->GetResource(MakeKey("fire"));
        EXPECT_NE(bytes, nullptr);
        if (bytes != nullptr)
            record->assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + 384);
        CParticleSystem system(zj::core::CTimer::Create(nullptr));
        EXPECT_TRUE(system.Load(MakeKey("fire")));
        system.Reset();
        system.Tick();
        EXPECT_EQ(system.GetParticleCount(), 6u);
        system.Advance(300, 20);
        return Draw(system);
    };
    std::vector<uint8_t> liveRecord;
    const test::CImage live = drawFire(&liveRecord);
    // Guards against a hollow success, where two black frames would compare equal later.
    EXPECT_GT(CountNot(live, 0xFF000000u), 20u);

    const std::string output = m_folder / "out";
    std::string printed;
    ASSERT_EQ(zj::packtest::RunZjPack(m_folder.Path(), {"packages", m_content, output, "--profile", "xj"}, &printed), 0)
        << printed;
    // A package of damaged records: a short one is refused, one whose texture id claims
    // more than it holds is kept but no system loads from it.
    SParticleParams damaged;
    std::memcpy(&damaged, liveRecord.data(), sizeof damaged);
    damaged.assetId.Assign("damaged", 7);
    // Far more than the text can hold. The record keeps its full size, so the factory's length
    // check does not catch it and the refusal falls to the system.
    damaged.texId.length = 300;
    const auto* raw = reinterpret_cast<const uint8_t*>(&damaged);
    zj::tools::CPackageWriter writer("bad");
    writer.AddProfile("xj");
    const zj::res::CAssetKey profile = MakeKey("xj");
    for (const auto& [id, blob] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
             {"short", std::vector<uint8_t>(liveRecord.begin(), liveRecord.begin() + 200)},
             {"damaged", std::vector<uint8_t>(raw, raw + sizeof damaged)}}) {
        zj::res::CCommonAssetDesc desc(MakeKey("ParticlesSystem"), MakeKey(id), &profile);
        desc.SetFile(0, MakeKey("_b_" + id + ".particle.xml"));
        writer.AddAsset(desc, {blob});
    }
    std::string error;
    // Written beside the packages made by zjpack, so that a holder can load it by its id "bad".
    ASSERT_TRUE(writer.WriteFile(zj::fs::CPath(zj::core::Utf8ToWide(output + "/packages/bad.pkg")), &error)) << error;
    // The factories go before the manager and are created after it. Only then is the folder
    // switched, so nothing from the live tree can answer for the packed one.
    m_particles.reset();
    zj::res::DestroyGraphicsFactory();
    zj::res::DestroyResourceManager();
    UseFolder(output);
    zj::res::CreateResourceManager();
    m_factory = zj::res::CreateGraphicsFactory();
    m_particles = std::make_unique<zj::res::CParticlesFactory>();
    // False selects packaged mode.
    ASSERT_EQ(Manager().Init(MakeKey("xj"), false), zj::core::kResultOk);
    auto holder = std::make_unique<zj::res::CPackagesHolder>();
    holder->SetPackageIds("main");
    holder->LoadPackages(false);
    // Loading the packages registers the record at once, whereas in live mode it appears only when
    // first asked for.
    ASSERT_TRUE(m_particles->IsLoaded(MakeKey("fire"))) << printed;
    const zj::fs::CDataBlock* block = m_particles->FindBlock(MakeKey("fire"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->kind, zj::fs::kBlockMappingView);

    std::vector<uint8_t> packedRecord;
    EXPECT_EQ(drawFire(&packedRecord).pixels, live.pixels);
    EXPECT_EQ(packedRecord, liveRecord);

    // Releasing the view frees nothing: the package still holds the bytes.
    const uint8_t* bytes = block->data;
    // The data pointer is taken before this call because the block entry itself does not survive
    // the release.
    EXPECT_EQ(m_particles->ReleaseResource(MakeKey("fire")), zj::core::kResultOk);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 384), liveRecord);

    const std::string line = "[res][3]: packaged particle record of short is too short";
    const size_t before = Logged(line);
    auto badHolder = std::make_unique<zj::res::CPackagesHolder>();
    badHolder->SetPackageIds("bad");
    badHolder->LoadPackages(false);
    EXPECT_EQ(Logged(line), before + 1);
    EXPECT_FALSE(m_particles->IsLoaded(MakeKey("short")));
    // Being listed as loaded says only that the record has the right size; the key lengths are
    // checked when a system loads from it.
    ASSERT_TRUE(m_particles->IsLoaded(MakeKey("damaged")));
    CParticleSystem system(zj::core::CTimer::Create(nullptr));
    EXPECT_FALSE(system.Load(MakeKey("damaged")));
    badHolder.reset();
    holder.reset();
}

} // namespace
} // namespace zj::graphics
