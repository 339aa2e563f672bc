// The videos factory through the resource manager: "Video" assets of a live content tree
// loaded on demand, the least-recently-used limits, and the same content packed by
// zjpack and played from its binary package.
#include "engine/core/AppSettings.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/diag/tests/ProcessLog.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/VideosFactory.h"
#include "engine/graphics/WebMTranslucentVideo.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/graphics/tests/WebMFixture.h"
#include "engine/res/ImageAssetDesc.h"
#include "engine/res/PackagesHolder.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/VideoAssetDesc.h"

#include "tools/pack/tests/RunZjPack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#ifndef ZJPACK_PROGRAM
#error "the build names the zjpack program"
#endif

namespace zj::graphics {
namespace {

using zj::res::MakeKey;
using zj::test::BuildWebM;
using zj::test::MakeFrames;
using zj::test::SWebMSpec;

using zj::test::Logged;

using test::kCollection;

// Makes a 4:3 spec, so 16 gives 16 x 12 and 320 gives 320 x 240. The duration includes the last
// frame's full step: 4 frames of 40 ms last 160.
SWebMSpec Spec(uint32_t size, uint32_t frames, int64_t step, uint32_t keyEvery)
{
    SWebMSpec spec;
    spec.width = size;
    spec.height = size * 3 / 4;
    spec.frames = MakeFrames(frames, step, keyEvery);
    spec.duration = static_cast<double>(frames * step);
    return spec;
}

// Four plain videos (16 x 12), one ".ogv" name and a 320 x 240 video with a mask at half
// its frame rate.
class VideosFactoryTest : public test::CContentTest {
protected:
    // The content tree must be on disk before a test calls Init on the resource manager, so it is
    // written here for every test.
    void SetUp() override
    {
        StartWindowed(320, 240, 320, 240);
        WriteContent();
        m_videos = zj::res::CreateVideosFactory();
    }

    // Runs while the fixture's members, the clock among them, still exist. The packed test
    // destroys the factory itself but creates a new one, so there is one to destroy here in that
    // case too.
    void TearDown() override
    {
        zj::res::DestroyVideosFactory();
    }

    void WriteContent()
    {
        Write("project/assetprofiles.xml", test::OneProfileDocument());
        std::string collection = "<collection id=\"main\">";
        std::string package = "<package id=\"main\">";
        // Lists the id in both the collection and the package and writes its description file. The
        // two lists are closed and written at the end of WriteContent, so an add after that point
        // would not reach them.
        auto add = [&](const std::string& id, const std::string& attributes) {
            collection += "<res id=\"" + id + "\"/>";
            package += "<res id=\"" + id + "\" collection=\"main\"/>";
            Write(std::string(kCollection) + id + ".xml",
                      test::XmlDocument("<Video id=\"" + id + "\"><profile id=\"xj\" " + attributes +
                                        "/></Video>"));
        };
        // The four clips share the same bytes, which lets the tests state held memory as a
        // multiple of m_small.size().
        m_small = BuildWebM(Spec(16, 4, 40, 0));
        for (int i = 0; i < 4; ++i) {
            add("v" + std::to_string(i), "file=\"v" + std::to_string(i) + ".webm\"");
            WriteBytes(std::string(kCollection) + "v" + std::to_string(i) + ".webm", m_small);
        }
        // The content is a valid WebM file; the file name is what gets it refused.
        add("old", "file=\"old.ogv\"");
        WriteBytes(std::string(kCollection) + "old.ogv", m_small);

        // Both files last 320 ms: 8 colour frames of 40 ms and 4 mask frames of 80 ms, so mask
        // frame n covers colour frames 2n and 2n + 1.
        m_colour = Spec(320, 8, 40, 4);
        m_mask = Spec(320, 4, 80, 2);
        const uint8_t alphaLuma[4] = {235, 16, 126, 200};
        for (size_t i = 0; i < 4; ++i) {
            m_mask.frames[i].y = alphaLuma[i];
            // Neutral chroma makes the mask grey, leaving luma as its one varying value.
            m_mask.frames[i].u = m_mask.frames[i].v = 128;
        }
        add("intro", "file=\"intro.webm\" mask=\"intro_alpha.webm\"");
        WriteBytes(std::string(kCollection) + "intro.webm", BuildWebM(m_colour));
        WriteBytes(std::string(kCollection) + "intro_alpha.webm", BuildWebM(m_mask));
        Write(std::string(kCollection) + "collection.xml", test::XmlDocument(collection + "</collection>"));
        Write("packages/main.xml", test::XmlDocument(package + "</package>"));
    }

    // Looked up on each call because the packed test destroys the manager and creates another; a
    // stored reference would dangle.
    zj::res::CResourceManager& Manager() { return *zj::res::GetResourceManager(); }

    // The intro played for 8 frames of 40 ms; the texture's texels after each.
    std::vector<std::vector<uint32_t>> PlayIntro()
    {
        // Starts at frame 0 even if the intro was played before, because GetVideo rewinds. A
        // missing video gives an empty result, which the size check in ExpectIntro then reports.
        std::vector<std::vector<uint32_t>> shown;
        std::shared_ptr<CVideo> video = m_videos->GetVideo(MakeKey("intro"));
        EXPECT_NE(video, nullptr);
        // ASSERT macros need a void function, so the null case is left by hand before the cast
        // dereferences the pointer.
        if (video == nullptr)
            return shown;
        auto& translucent = dynamic_cast<CWebMTranslucentVideo&>(*video);
        for (int frame = 0; frame < 8; ++frame) {
            // No step before the first draw, so entry n holds the picture at n * 40 ms.
            if (frame != 0) {
                m_time.Step(40);
                video->Update();
            }
            // The texture is filled by drawing, so its texels are read after that.
            DrawFrame([&] { video->DrawAt(m_renderer, 0, 0); });
            shown.push_back(test::TextureTexels(translucent.GetTexture()->GetSurface()->PeekTexture()));
        }
        return shown;
    }

    // A failed ASSERT leaves this function but not the calling test, which goes on to its next
    // statement.
    void ExpectIntro(const std::vector<std::vector<uint32_t>>& shown) const
    {
        // One alpha per mask frame, in the order of the lumas in WriteContent; colour frame 5 uses
        // alpha[2], 128.
        const uint8_t alpha[4] = {254, 0, 128, 210};
        ASSERT_EQ(shown.size(), 8u);
        for (size_t frame = 0; frame < 8; ++frame) {
            ASSERT_EQ(shown[frame].size(), 320u * 240u);
            uint8_t bgra[4];
            zj::test::ExpectedBgra(m_colour.frames[frame].y, m_colour.frames[frame].u, m_colour.frames[frame].v, bgra);
            const uint32_t expected = uint32_t{alpha[frame / 2]} << 24 | uint32_t{bgra[2]} << 16 |
                                      uint32_t{bgra[1]} << 8 | bgra[0];
            // The texel at column 160 of row 120, the centre of the 320 x 240 picture.
            EXPECT_TRUE(test::NearColor(shown[frame][120 * 320 + 160], expected, 10)) << frame;
        }
    }

    // Destroyed before the test folder goes.
    std::vector<uint8_t> m_small;
    // Kept after the files are written, because ExpectIntro computes its colours from these
    // frames.
    SWebMSpec m_colour;
    SWebMSpec m_mask;
    zj::test::CScopedTimeManager m_time;
    // Not owned: the factory lives between CreateVideosFactory and DestroyVideosFactory, and the
    // pointer must be set again whenever it is recreated.
    zj::res::CVideosFactory* m_videos = nullptr;
};

// The requested type has no influence: asking for "Image" still gives a video description whose
// type reads "Video".
TEST_F(VideosFactoryTest, DescriptionsAreAlwaysVideos)
{
    for (const char* type : {"Video", "Image", "Anything"}) {
        std::unique_ptr<zj::res::CXmlAssetDesc> desc(
            m_videos->CreateDescription(MakeKey("id"), MakeKey("xj"), MakeKey(type)));
        ASSERT_NE(dynamic_cast<zj::res::CVideoAssetDesc*>(desc.get()), nullptr) << type;
        EXPECT_EQ(std::string(desc->GetType().GetText()), "Video");
    }
    zj::res::CAssetIdList ids;
    // A video depends on no other asset. The intro's mask is an attribute of its description, not
    // an asset id of its own.
    EXPECT_EQ(m_videos->GetDependencies(&ids, MakeKey("v0")), zj::core::kResultOk);
    EXPECT_TRUE(ids.empty());
}

TEST_F(VideosFactoryTest, GetVideoLoadsOnDemandAndRestarts)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    EXPECT_FALSE(m_videos->IsLoaded(MakeKey("v0")));
    std::shared_ptr<CVideo> video = m_videos->GetVideo(MakeKey("v0"));
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(m_videos->IsLoaded(MakeKey("v0")));
    EXPECT_EQ(video->GetDuration(), 160u);
    // Memory is counted by file size, not by the size of decoded pictures.
    EXPECT_EQ(m_videos->GetHeldBytes(), m_small.size());
    m_time.Step(90);
    video->Update();
    EXPECT_EQ(video->GetTime(), 90u);
    // Callers share one object, so a lookup by one of them also rewinds playback for the others:
    // here the held video goes from 90 to 0.
    EXPECT_EQ(m_videos->GetVideo(MakeKey("v0")), video);
    EXPECT_EQ(video->GetTime(), 0u) << "every lookup rewinds";

    const std::string line = "[graphics][3]: Video format is not supported: old.ogv";
    // The count is taken relative to this value, so matching lines logged earlier do not matter.
    const size_t before = Logged(line);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_videos->GetVideo(MakeKey("old")), nullptr);
    EXPECT_EQ(Logged(line), before + 1) << "one load attempt only";
    // A failed load is remembered. IsLoaded therefore means that loading was tried, not that
    // GetVideo will return a video.
    EXPECT_TRUE(m_videos->IsLoaded(MakeKey("old")));

    EXPECT_EQ(m_videos->ReleaseResource(MakeKey("never")), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(m_videos->GetVideo(MakeKey("never")), nullptr);

    // The doubled C belongs to the logged text and has to match it letter for letter.
    const std::string invalid = "[res][3]: CCVideosFactory::OnNewResource called with invalid asset: img";
    const size_t invalidBefore = Logged(invalid);
    const zj::res::CAssetKey profile = MakeKey("xj");
    auto* image = new zj::res::CImageAssetDesc(MakeKey("Image"), MakeKey("img"), &profile);
    // A description of another kind is refused before it is stored, so "img" stays unknown to the
    // factory.
    EXPECT_EQ(m_videos->OnNewResource(image, std::make_unique<zj::res::CAssetData>()),
              zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged(invalid), invalidBefore + 1);
    EXPECT_FALSE(m_videos->IsLoaded(MakeKey("img")));
}

// In each case one limit is tight and the other, at 1000, is out of reach, so the same
// expectations test both limits separately.
struct SLimitCase {
    const char* name;
    size_t maxVideos;
    uint64_t maxBytesInVideos; // the byte limit in multiples of one video's file size
};

class VideosFactoryLimits : public VideosFactoryTest, public testing::WithParamInterface<SLimitCase> {};

TEST_P(VideosFactoryLimits, ReleaseTheLeastRecentlyUsedVideoThatNoCallerHolds)
{
    const SLimitCase& c = GetParam();
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    // For the "bytes" case the limit is exactly two files.
    m_videos->SetLimits(c.maxVideos, c.maxBytesInVideos * m_small.size());
    // Two held: at the limit, nothing goes when a third is asked for.
    m_videos->GetVideo(MakeKey("v0"));
    // The returned pointers are dropped at once, so no caller holds these videos and they may be
    // released.
    m_videos->GetVideo(MakeKey("v1"));
    m_videos->GetVideo(MakeKey("v2"));
    EXPECT_TRUE(m_videos->IsLoaded(MakeKey("v0")));
    // Room is made for what is already held, before the new video is added. Two videos equal the
    // limit and do not exceed it, so v2 comes in as a third.
    EXPECT_EQ(m_videos->GetHeldVideoCount(), 3u);
    // v0 is used again, so v1 is the least recently used when v3 comes.
    m_videos->GetVideo(MakeKey("v0"));
    m_videos->GetVideo(MakeKey("v3"));
    EXPECT_FALSE(m_videos->IsLoaded(MakeKey("v1")));
    EXPECT_TRUE(m_videos->IsLoaded(MakeKey("v0")));
    EXPECT_TRUE(m_videos->IsLoaded(MakeKey("v2")));
    // v1 went and v3 came, so the total is again three files.
    EXPECT_EQ(m_videos->GetHeldBytes(), 3 * m_small.size());

    // A video a caller holds is passed over; the next one goes instead.
    std::shared_ptr<CVideo> held = m_videos->GetVideo(MakeKey("v2"));
    // These lookups just change the order of use. They make v2 the oldest, the one that would go
    // next if the test did not hold it.
    m_videos->GetVideo(MakeKey("v3"));
    m_videos->GetVideo(MakeKey("v0"));
    // Order now v0, v3, v2 (held).
    m_videos->GetVideo(MakeKey("v1"));
    EXPECT_TRUE(m_videos->IsLoaded(MakeKey("v2"))) << "held by a caller";
    EXPECT_FALSE(m_videos->IsLoaded(MakeKey("v3")));

    // Released explicitly while held: it stops and draws nothing.
    ASSERT_EQ(m_videos->ReleaseResource(MakeKey("v2")), zj::core::kResultOk);
    // The held pointer keeps the object valid after the release; what it loses is its loaded
    // content.
    EXPECT_FALSE(dynamic_cast<CVideoPlayback&>(*held).IsLoaded());
    const test::CImage frame = DrawFrame([&] { held->DrawAt(m_renderer, 0, 0); });
    EXPECT_EQ(frame.At(4, 4), 0xFF000000u);
    // Both counters must return to exactly zero, which shows that the earlier releases were
    // subtracted once each.
    EXPECT_EQ(m_videos->ReleaseAll(), zj::core::kResultOk);
    EXPECT_EQ(m_videos->GetHeldBytes(), 0u);
    EXPECT_EQ(m_videos->GetHeldVideoCount(), 0u);
}

// The generator uses the name field, so the cases end in "count" and "bytes" instead of an index.
INSTANTIATE_TEST_SUITE_P(Cases, VideosFactoryLimits,
                         testing::Values(SLimitCase{"count", 2, 1000}, SLimitCase{"bytes", 1000, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideosFactoryTest, PackedVideoPlaysLikeTheLiveOne)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    // Played first and kept, because the live managers are gone by the time the packed run needs
    // something to compare with.
    const auto live = PlayIntro();
    ExpectIntro(live);

    const std::string output = m_folder / "out";
    std::string printed;
    ASSERT_EQ(zj::packtest::RunZjPack(m_folder.Path(), {"packages", m_content, output, "--profile", "xj"}, &printed), 0) << printed;
    ASSERT_TRUE(std::filesystem::exists(output + "/packages/main.pkg")) << printed;

    // The managers go in the reverse of the order in which they are created again below. The
    // folder is switched in between, so the new ones start on the packed output.
    zj::res::DestroyVideosFactory();
    zj::res::DestroyGraphicsFactory();
    zj::res::DestroyResourceManager();
    UseFolder(output);
    zj::res::CreateResourceManager();
    // The fixture's pointers still refer to the destroyed factories until they are set here.
    m_factory = zj::res::CreateGraphicsFactory();
    m_videos = zj::res::CreateVideosFactory();
    ASSERT_EQ(Manager().Init(MakeKey("xj"), false), zj::core::kResultOk);
    auto holder = std::make_unique<zj::res::CPackagesHolder>();
    holder->SetPackageIds("main");
    holder->LoadPackages(false);
    // True before any GetVideo, unlike live content: loading the package has already delivered the
    // intro.
    EXPECT_TRUE(m_videos->IsLoaded(MakeKey("intro")));
    const auto packed = PlayIntro();
    ExpectIntro(packed);
    // Exact equality without a tolerance: both runs must decode the same streams, so a single
    // differing texel means that packing changed the result.
    EXPECT_EQ(packed, live);
    // The videos are released while the package holder still exists, and the holder goes before
    // TearDown destroys the factory. Keep this order.
    m_videos->ReleaseAll();
    holder.reset();
}

} // namespace
} // namespace zj::graphics
