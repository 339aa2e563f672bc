// The graphics factory through the resource manager: image assets of a live content
// tree loaded on demand, restored from their collections, and the same content packed
// by zjpack and drawn again from its binary package.
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/res/Package.h"
#include "engine/res/PackagesHolder.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceManager.h"
#include "engine/core/AppSettings.h"
#include "engine/core/Clock.h"

#include "engine/diag/tests/ProcessLog.h"

#include "platform/d3d9/TestControls.h"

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

using test::Bytes;
using zj::res::MakeKey;

using zj::test::Logged;

using test::kCollection;

// A 16 x 8 atlas: its left half red over green rows, its right half a blue frame
// with a white 4 x 4 square at (12, 2).
uint32_t AtlasColour(int x, int y)
{
    // Rows 0 to 3 are red and rows 4 to 7 are green, so the two 8 x 4 frames of the walk
    // animation, cut at y 0 and y 4, come out in different colours.
    if (x < 8)
        return y < 4 ? 0xFFFF0000u : 0xFF00FF00u;
    // The white area covers x 12 to 15 and y 2 to 5, exactly the rectangle the part asset cuts
    // out, so a correctly placed part is white in every pixel.
    return x >= 12 && y >= 2 && y < 6 ? 0xFFFFFFFFu : 0xFF0000FFu;
}

// Each test calls Init itself, after SetUp has written the content, because some tests change the
// tree first. DrawContent and ExpectContent then give a common reference frame to compare later
// states with.
class GraphicsContentTest : public test::CContentTest {
protected:
    void SetUp() override
    {
        StartWindowed(64, 64, 64, 64);
        WriteContent();
    }

    // Drops the images before any destructor of the fixture runs, so the textures they hold are
    // let go while the base class part is still whole.
    void TearDown() override
    {
        m_images.clear();
    }

    // A PNG photo, an atlas with a part of it, an animation over the atlas and a GIF.
    void WriteContent() const
    {
        // Every id goes into both the collection and the package. An asset added here also needs
        // its own WriteAsset call below and a higher texture count in the packed test, which
        // expects 5.
        const std::vector<std::string> ids = {"photo", "atlas", "part", "walk", "spin"};
        std::string collection = "<collection id=\"main\">";
        std::string package = "<package id=\"main\">";
        for (const std::string& id : ids) {
            collection += "<res id=\"" + id + "\"/>";
            package += "<res id=\"" + id + "\" collection=\"main\"/>";
        }
        Write(std::string(kCollection) + "collection.xml", test::XmlDocument(collection + "</collection>"));
        Write("packages/main.xml", test::XmlDocument(package + "</package>"));
        Write("project/assetprofiles.xml", test::OneProfileDocument());
        // The last argument starts inside the opening tag and brings its own closing bracket, so
        // that child elements can follow it, as they do for the part below.
        WriteAsset("Image", "photo", "file=\"photo.png\">");
        // Red grows by 30 per column and green by 30 per row over a constant blue of 77. The last
        // pixel (7, 7) is therefore 210, 210, 77, which still fits a byte per channel.
        WriteBytes(std::string(kCollection) + "photo.png",
                   zj::imagetest::EncodePngFromBgra(
                       8, 8, test::BgraPixels(8, 8, [](int x, int y) { return 0xFF000000u | x * 30 << 16 | y * 30 << 8 | 77; })));
        WriteAsset("Atlas", "atlas", "file=\"atlas.png\">");
        WriteBytes(std::string(kCollection) + "atlas.png",
                   zj::imagetest::EncodePngFromBgra(16, 8, test::BgraPixels(16, 8, AtlasColour)));
        // The part has no file of its own; it names the atlas and the rectangle to cut from it.
        WriteAsset("Image", "part", "atlas=\"atlas\"><logical_pos x=\"12\" y=\"2\"/><logical_size width=\"4\" height=\"4\"/>");
        // Here the file holds the animation data, while the pixels come from the atlas.
        WriteAsset("AnimatedImage", "walk", "image=\"atlas\" file=\"walk.anim.xml\">");
        // Frame 0 starts at the origin and frame 1 at y 4. With a delay of 100 each, one loop
        // lasts 200, and a time of 150 falls into frame 1.
        Write(std::string(kCollection) + "walk.anim.xml",
              test::XmlDocument("<AnimationData><frames width=\"8\" height=\"4\"><frame/><frame y=\"4\"/></frames>"
                                "<sequence type=\"loop\"><frame number=\"0\" delay=\"100\"/>"
                                "<frame number=\"1\" delay=\"100\"/></sequence></AnimationData>"));
        zj::imagetest::SGifPicture gif;
        gif.width = 3;
        gif.height = 3;
        gif.globalMap = {{250, 200, 10}, {10, 20, 30}};
        zj::imagetest::SGifFrame frame;
        frame.width = 3;
        frame.height = 3;
        // The indices form a checkerboard: pixel (0, 0) takes map entry 0 and pixel (1, 0) entry
        // 1. ExpectContent looks at these two.
        frame.indices = {0, 1, 0, 1, 0, 1, 0, 1, 0};
        gif.frames = {frame};
        WriteAsset("Image", "spin", "file=\"spin.gif\">");
        WriteBytes(std::string(kCollection) + "spin.gif", zj::imagetest::EncodeGif(gif));
    }

    // Asks for the manager on each call instead of keeping a pointer, so it stays right after the
    // packed test has destroyed the manager and created another.
    zj::res::CResourceManager& Manager() { return *zj::res::GetResourceManager(); }

    // The reference frame: every image of the content at a place of its own, the
    // animation showing its second frame.
    test::CImage DrawContent()
    {
        // The images are built on the first call and kept, so a later call draws through the
        // textures they already hold. To look the assets up afresh, clear m_images first.
        if (m_images.empty()) {
            // The places give a position with zero in the last two fields; the images are expected
            // at their own size, such as the 4 x 4 part covering x 30 to 33.
            const std::vector<std::pair<const char*, CRectF>> places = {
                {"photo", {0, 0, 0, 0}}, {"atlas", {10, 0, 0, 0}}, {"part", {30, 0, 0, 0}},
                {"walk", {0, 20, 0, 0}}, {"spin", {20, 20, 0, 0}}};
            for (const auto& [id, rect] : places) {
                m_images.push_back(std::make_unique<CImage>(MakeKey(id)));
                EXPECT_NE(m_images.back()->GetTexture(), nullptr) << id;
                m_images.back()->SetRect(rect);
            }
            // Index 3 is the walk, following the order of the list above. The time 150 lies past
            // the first frame's delay of 100, so the green second frame shows.
            m_images[3]->GetTimer()->total = 150;
        }
        return DrawFrame([&] {
            for (const auto& image : m_images)
                image->Draw(m_renderer);
        });
    }

    // Checks the reference frame against the pictures it was drawn from.
    static void ExpectContent(const test::CImage& frame)
    {
        // The photo is drawn at the origin, so this is its own pixel (7, 7): 7 * 30 = 210 in red
        // and green.
        EXPECT_EQ(frame.At(7, 7), 0xFF000000u | 210u << 16 | 210u << 8 | 77u);
        EXPECT_EQ(frame.At(10, 0), 0xFFFF0000u);
        // The atlas starts at x 10, so frame pixel (22, 2) is atlas pixel (12, 2), the first white
        // one.
        EXPECT_EQ(frame.At(22, 2), 0xFFFFFFFFu);
        EXPECT_EQ(frame.At(30, 0), 0xFFFFFFFFu);
        EXPECT_EQ(frame.At(33, 3), 0xFFFFFFFFu);
        // One pixel right of the part the background must show; a part drawn too wide would fail
        // here.
        EXPECT_EQ(frame.At(34, 0), 0xFF000000u);
        EXPECT_EQ(frame.At(0, 20), 0xFF00FF00u); // the second frame of the walk
        EXPECT_EQ(frame.At(7, 23), 0xFF00FF00u);
        // Map entry 0 is 250, 200, 10, which is FA C8 0A in hex.
        EXPECT_EQ(frame.At(20, 20), 0xFFFAC80Au);
        EXPECT_EQ(frame.At(21, 20), 0xFF0A141Eu);
    }

    // Owns the images in the order of the list in DrawContent; empty means the next DrawContent
    // builds them.
    std::vector<std::unique_ptr<CImage>> m_images;
};

TEST_F(GraphicsContentTest, LiveAssetsLoadOnDemandAndDraw)
{
    // The second argument true works on the live content tree; the packed test passes false for
    // the binary package.
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    const test::CImage frame = DrawContent();
    ExpectContent(frame);
    const std::shared_ptr<CTexture> part = m_factory->GetImage(MakeKey("part"));
    EXPECT_EQ(part->GetSurface(), m_factory->GetImage(MakeKey("atlas"))->GetSurface());
    EXPECT_EQ(m_factory->GetImage(MakeKey("walk"))->GetSurface(), part->GetSurface());
    // The three users are the atlas itself, the part and the walk.
    EXPECT_EQ(m_factory->GetImage(MakeKey("atlas"))->GetSurface()->GetUseCount(), 3);
    // The asset gives no size, so 8 x 8 must have come from the PNG file.
    EXPECT_EQ(m_factory->GetImage(MakeKey("photo"))->GetImageDesc()->GetImageSize(), zj::res::CXmlSize(8, 8));
}

TEST_F(GraphicsContentTest, ReleasedTexturesComeBackFromTheCollection)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    const test::CImage first = DrawContent();
    m_factory->ReleaseAllTextures();
    EXPECT_EQ(m_factory->GetTextureBytesInUse(), 0u);
    // The same CImage objects are drawn again, so equal pixels mean that drawing restored their
    // unloaded surfaces.
    EXPECT_EQ(DrawContent().pixels, first.pixels);

    // An image keeps its texture after the asset is released, and restores it.
    ASSERT_EQ(m_factory->ReleaseResource(MakeKey("photo")), zj::core::kResultOk);
    EXPECT_FALSE(m_factory->IsLoaded(MakeKey("photo")));
    m_factory->ReleaseAllTextures();
    EXPECT_EQ(DrawContent().pixels, first.pixels);
}

TEST_F(GraphicsContentTest, DataThatCannotBeReadAgainIsReportedAtTheNextDraw)
{
    // Sizes given in the description: the broken file is only found at the first draw.
    WriteAsset("Image", "broken", "file=\"broken.png\" internal_format=\"BGRA8\"><image_size width=\"4\" height=\"4\"/>");
    Write(std::string(kCollection) + "broken.png", "not a picture at all");
    // Replaces the collection that SetUp wrote, to list the broken asset. This has to happen
    // before Init.
    Write(std::string(kCollection) + "collection.xml",
          test::XmlDocument("<collection id=\"main\"><res id=\"photo\"/><res id=\"broken\"/></collection>"));
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    CImage broken(MakeKey("broken"));
    ASSERT_NE(broken.GetTexture(), nullptr);
    const std::string decodeLine = "[res][3]: Cannot load surface data with imagelib: \"broken\"";
    // The count is taken first and compared by difference, so lines logged earlier do not matter.
    const size_t decodeFailures = Logged(decodeLine);
    test::CImage frame = DrawFrame([&] { broken.Draw(m_renderer); });
    EXPECT_EQ(Logged(decodeLine), decodeFailures + 1);
    EXPECT_EQ(frame.At(1, 1), 0xFF000000u);

    CImage photo(MakeKey("photo"));
    // The photo is loaded and drawn once while its file exists, so the failure below comes from a
    // restore and not from the first load.
    DrawFrame([&] { photo.Draw(m_renderer); });
    std::filesystem::remove(m_content + "/" + kCollection + "photo.png");
    // With the textures unloaded, the restore has to go back to the file that was just removed.
    m_factory->ReleaseAllTextures();
    const std::string readLine = "[res][3]: Cannot restore surface data: \"photo\"";
    const size_t readFailures = Logged(readLine);
    EXPECT_EQ(m_factory->RestoreSurface(photo.GetTexture()->GetSurface()), zj::core::kErrorInvalidData);
    EXPECT_EQ(Logged(readLine), readFailures + 1);
}

// A restore whose upload fails is reported and leaves the surface unloaded, so that its
// next use tries again and then draws the picture.
TEST_F(GraphicsContentTest, AFailedUploadLeavesTheSurfaceToBeRestoredAgain)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    CImage photo(MakeKey("photo"));
    const test::CImage first = DrawFrame([&] { photo.Draw(m_renderer); });
    m_factory->ReleaseAllTextures();
    CSurface* surface = photo.GetTexture()->GetSurface();
    // PeekTexture reports the current state without restoring; GetTexture would load the surface
    // again and spoil the check.
    ASSERT_EQ(surface->PeekTexture(), nullptr);

    const std::string line = "[res][3]: Cannot restore surface data: \"photo\"";
    const size_t failures = Logged(line);
    // Makes just the next LockRect call fail, so the draw further down can succeed with nothing to
    // reset.
    platform::d3d9test::FailNextCalls(platform::d3d9test::ECall::LockRect, 1, platform::D3DERR_INVALIDCALL);
    EXPECT_NE(m_factory->RestoreSurface(surface), zj::core::kResultOk);
    EXPECT_EQ(Logged(line), failures + 1);
    EXPECT_EQ(surface->PeekTexture(), nullptr) << "still unloaded";

    EXPECT_EQ(DrawFrame([&] { photo.Draw(m_renderer); }).pixels, first.pixels);
    EXPECT_NE(surface->PeekTexture(), nullptr);
}

TEST_F(GraphicsContentTest, DependenciesLoadTheImagesTheyName)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    zj::res::CAssetIdList ids;
    // Nothing has been loaded yet at this point; asking for the walk's dependencies is what brings
    // in the atlas.
    EXPECT_EQ(m_factory->GetDependencies(&ids, MakeKey("walk")), zj::core::kResultOk);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(std::string(ids[0].GetText()), "atlas");
    EXPECT_TRUE(m_factory->IsLoaded(MakeKey("atlas")));
    EXPECT_EQ(m_factory->GetDependencies(&ids, MakeKey("unknown")), zj::core::kErrorAssetNotFound);
}

TEST_F(GraphicsContentTest, PackedContentDrawsTheSameFrameAsTheLiveOne)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    const test::CImage live = DrawContent();
    ExpectContent(live);
    // The images hold textures of the factory that is destroyed below, so they go first. It also
    // makes the next DrawContent look the assets up in the new factory.
    m_images.clear();

    const std::string output = m_folder / "out";
    std::string printed;
    ASSERT_EQ(zj::packtest::RunZjPack(m_folder.Path(), {"packages", m_content, output, "--profile", "xj"}, &printed), 0) << printed;
    ASSERT_TRUE(std::filesystem::exists(output + "/packages/main.pkg")) << printed;

    // A fresh resource system over the packed folder, in binary mode.
    zj::res::DestroyGraphicsFactory();
    // The graphics factory goes before the manager, and they are created again in the opposite
    // order.
    zj::res::DestroyResourceManager();
    UseFolder(output);
    zj::res::CreateResourceManager();
    // The fixture's pointer still refers to the destroyed factory until it is replaced here.
    m_factory = zj::res::CreateGraphicsFactory();
    ASSERT_EQ(Manager().Init(MakeKey("xj"), false), zj::core::kResultOk);
    auto holder = std::make_unique<zj::res::CPackagesHolder>();
    holder->SetPackageIds("main");
    holder->LoadPackages(false);
    // One texture for each of the five ids in WriteContent, loaded by the package before any image
    // asks for it.
    ASSERT_EQ(m_factory->GetTextures().size(), 5u);
    const std::shared_ptr<CTexture> photo = m_factory->GetImage(MakeKey("photo"));
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->GetImageDesc()->IsOwned()) << "a copy of the package's description";
    EXPECT_EQ(DrawContent().pixels, live.pixels);

    // Unloaded textures come back from the package.
    m_factory->ReleaseAllTextures();
    EXPECT_EQ(DrawContent().pixels, live.pixels);

    // The package goes while the images still hold their textures: they keep drawing.
    holder->ReleasePackages();
    // Waits for the pending release to finish; the texture list is checked after that.
    Manager().FindPackage(MakeKey("main"), false)->get()->CompletePendingOperation();
    EXPECT_TRUE(m_factory->GetTextures().empty());
    EXPECT_EQ(DrawContent().pixels, live.pixels);
    // Without the package the pixels cannot be read again; the draw stays safe.
    photo->GetSurface()->Unload();
    const std::string line = "[res][3]: Cannot restore surface data: \"photo\"";
    const size_t before = Logged(line);
    const test::CImage empty = DrawContent();
    EXPECT_EQ(empty.At(7, 7), 0xFF000000u);
    EXPECT_EQ(empty.At(10, 0), 0xFFFF0000u);
    // The photo is drawn once in the frame, so one failed restore gives one line.
    EXPECT_EQ(Logged(line), before + 1);
    holder.reset();
}

} // namespace
} // namespace zj::graphics
