// The graphics factory on its own: asset kinds, sizes from file headers, shared
// surfaces, the budget walk, restoring, releasing and preparing for packages.
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/PvrContainer.h"
#include "engine/graphics/TextureBuilder.h"
#include "engine/graphics/tests/FactoryTestSupport.h"
#include "engine/res/AssetData.h"

#include "engine/diag/tests/ProcessLog.h"

#include <gtest/gtest.h>

namespace zj::graphics {
namespace {

using test::Bytes;
using zj::res::CAssetData;
using zj::res::CGraphicsFactory;
using zj::res::MakeKey;

using zj::test::Logged;

// Asset data viewing bytes the test keeps.
std::unique_ptr<CAssetData> DataOf(const std::vector<const Bytes*>& blocks)
{
    auto data = std::make_unique<CAssetData>();
    for (const Bytes* bytes : blocks) {
        // A block only points at the caller's vector, so the bytes must outlive the asset data.
        // Blocks keep the order of the list, and an empty list gives data with a block count of 0.
        data->blocks[data->blockCount++] = {bytes->data(), static_cast<uint32_t>(bytes->size()), zj::fs::kBlockNotOwned};
    }
    return data;
}

Bytes Png(int width, int height, uint32_t colour = 0xFF204060u)
{
    return zj::imagetest::EncodePngFromBgra(width, height, test::BgraPixels(width, height, [&](int, int) { return colour; }));
}

// A PVR file of the pixel type with width x height and data bytes.
Bytes Pvr(uint32_t pixelType, uint32_t width, uint32_t height, uint32_t dataLength, const char* tag = "PVR!")
{
    // The header starts as zeros, so the fields not written below stay 0, and so do the pixel
    // data.
    Bytes file(kPvrHeaderSize + dataLength, 0);
    // Writes a 32-bit value with the lowest byte first, whatever the host's byte order: 18 becomes
    // 12 00 00 00 in hex.
    const auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    // In the header the height comes before the width, the reverse of this function's parameters.
    put(4, height);
    put(8, width);
    put(16, pixelType);
    put(20, dataLength);
    // Copies four characters without a terminator. A different tag makes a file that is correct
    // except for its mark.
    std::memcpy(file.data() + 44, tag, 4);
    return file;
}

using test::Truncated;

// Feeds assets straight into the factory with blocks built by the test, so no content tree or
// resource manager is needed. The price is that data cannot be read again later.
class GraphicsFactoryTest : public test::CFactoryTest {
protected:
    // Loads an asset of type from the profile body with the given blocks.
    zj::core::Result Load(const std::string& type, const std::string& id, const std::string& profileBody,
                          const std::vector<const Bytes*>& blocks)
    {
        // The description and the asset data are both handed over to the factory here, while the
        // bytes behind the blocks remain the test's.
        return m_factory->OnNewResource(test::DescFromXml(type, id, profileBody).release(), DataOf(blocks));
    }

    std::shared_ptr<CTexture> Texture(const std::string& id) { return m_factory->GetImage(MakeKey(id)); }
};

TEST_F(GraphicsFactoryTest, DescriptionsOfTheFiveKinds)
{
    const zj::res::CAssetKey profile = MakeKey("xj");
    for (const char* type : {"Image", "Atlas", "AnimatedImage", "AnimatedImage.2", "AnimatedImage.3"}) {
        // CreateDescription returns a raw pointer that the test takes into a unique_ptr at once,
        // so a failed assertion does not leak it.
        std::unique_ptr<zj::res::CXmlAssetDesc> desc(m_factory->CreateDescription(MakeKey("a"), profile, MakeKey(type)));
        ASSERT_NE(desc, nullptr) << type;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test that covers all three animated names.
        const bool animated = std::string(type).rfind("AnimatedImage", 0) == 0;
        // The older animated names do not survive: each of the three yields a version 3
        // description, while Image and Atlas keep their own type.
        EXPECT_EQ(std::string(desc->GetType().GetText()), animated ? std::string("AnimatedImage.3") : type);
        EXPECT_EQ(dynamic_cast<zj::res::CAnimImageAssetDescV3*>(desc.get()) != nullptr, animated);
        EXPECT_TRUE(desc->IsOwned());
    }
    // A type the factory does not handle gives null and not a default description.
    EXPECT_EQ(m_factory->CreateDescription(MakeKey("a"), profile, MakeKey("Sound")), nullptr);
    ASSERT_EQ(m_factory->GetTypeNames().size(), 5u);
}

TEST_F(GraphicsFactoryTest, SizesAreLearnedFromTheFileHeaderWhenUnset)
{
    // Width and height differ, so swapping them would be noticed.
    const Bytes png = Png(5, 3);
    ASSERT_EQ(Load("Image", "pic", "file='pic.png'>", {&png}), zj::core::kResultOk);
    const std::shared_ptr<CTexture> texture = Texture("pic");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetImageDesc()->GetImageSize(), zj::res::CXmlSize(5, 3));
    EXPECT_EQ(texture->GetImageDesc()->GetInternalFormat(), PixelFormatBGRA8);
    EXPECT_TRUE(texture->GetImageDesc()->IsFinalized());
    EXPECT_EQ(texture->GetWidth(), 5);
    ASSERT_NE(texture->GetSurface(), nullptr);
    EXPECT_EQ(texture->GetSurface()->GetWidth(), 5);
    EXPECT_EQ(texture->GetSurface()->PeekTexture(), nullptr); // no pixels are read at load time
    EXPECT_TRUE(m_factory->IsLoaded(MakeKey("pic")));
    EXPECT_FALSE(m_factory->IsLoaded(MakeKey("other")));

    // A PVR container named in capitals gives its size and format.
    const Bytes pvr = Pvr(18, 4, 2, 32);
    ASSERT_EQ(Load("Image", "tex", "file='TEX.PVR'>", {&pvr}), zj::core::kResultOk);
    EXPECT_EQ(Texture("tex")->GetImageDesc()->GetImageSize(), zj::res::CXmlSize(4, 2));
    EXPECT_EQ(Texture("tex")->GetImageDesc()->GetInternalFormat(), PixelFormatRGBA8);
}

TEST_F(GraphicsFactoryTest, SetSizesNeedNoLookAtTheData)
{
    // These 40 bytes are neither an image file nor the 64 that 8 x 4 pixels of two bytes would
    // take. The load succeeds because size and format are given and the bytes are not examined
    // yet.
    const Bytes garbage(40, 0x5A);
    ASSERT_EQ(Load("Image", "set", "file='noext' internal_format='RGB565'><image_size width='8' height='4'/>", {&garbage}),
              zj::core::kResultOk);
    EXPECT_EQ(Texture("set")->GetSurface()->GetFormat(), PixelFormatRGB565);
    EXPECT_EQ(Texture("set")->GetSurface()->GetWidth(), 8);
}

// One file the factory must refuse, with the log line it must write. The name becomes part of the
// test name, so it may hold only letters, digits and underscores.
struct SRefusedCase {
    const char* name;
    std::string profileBody;
    Bytes data;
    std::string logged;
};

// Derives from the base fixture and not from GraphicsFactoryTest, so the Load helper is not
// available and the test calls OnNewResource directly.
class GraphicsFactoryRefusal : public test::CFactoryTest, public ::testing::WithParamInterface<SRefusedCase> {};

// For every case the load must fail with the same result code, log its line exactly once and leave
// the texture list empty. The log line alone tells the causes apart.
TEST_P(GraphicsFactoryRefusal, LogsAndLoadsNothing)
{
    const size_t before = Logged(GetParam().logged);
    const Bytes& data = GetParam().data;
    EXPECT_EQ(m_factory->OnNewResource(test::DescFromXml("Image", "bad", GetParam().profileBody).release(), DataOf({&data})),
              zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged(GetParam().logged), before + 1);
    EXPECT_TRUE(m_factory->GetTextures().empty());
}

// The first three cases fail on the PVR tag, on the pixel type and on a file cut to 60 bytes whose
// header still promises 16 bytes of data. The GIF has a correct signature but a screen of 0 x 0,
// so its header can be read and the size is refused, which gives a different message from the
// broken PNG.
INSTANTIATE_TEST_SUITE_P(
    Files, GraphicsFactoryRefusal,
    ::testing::Values(
        SRefusedCase{"PvrWithWrongTag", "file='a.pvr'>", Pvr(5, 2, 2, 16, "RVP!"),
                     "[res][3]: Cannot get image info with pvrimagecontainer: \"bad\""},
        SRefusedCase{"PvrWithUnknownType", "file='a.pvr'>", Pvr(77, 2, 2, 16),
                     "[res][3]: Cannot get image info with pvrimagecontainer: \"bad\""},
        SRefusedCase{"PvrDataPastTheBlock", "file='a.pvr'>", Truncated(Pvr(5, 2, 2, 16), 60),
                     "[res][3]: Cannot get image info with pvrimagecontainer: \"bad\""},
        SRefusedCase{"BrokenPng", "file='a.png'>", Bytes(30, 1), "[res][3]: Cannot get image info with imagelib: \"bad\""},
        SRefusedCase{"EmptyGifScreen", "file='a.gif'>", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, ';'},
                     "[res][3]: Invalid image: \"bad\""}),
    [](const ::testing::TestParamInfo<SRefusedCase>& info) { return info.param.name; });

TEST_F(GraphicsFactoryTest, ASecondLoadOfAnIdIsRefusedAndTheFirstStays)
{
    const Bytes png = Png(2, 2);
    ASSERT_EQ(Load("Image", "pic", "file='pic.png'>", {&png}), zj::core::kResultOk);
    const std::shared_ptr<CTexture> first = Texture("pic");
    // The repeated load brings the same description and data, so the id alone is the reason for
    // the refusal.
    EXPECT_EQ(Load("Image", "pic", "file='pic.png'>", {&png}), zj::core::kErrorIdNotUnique);
    ASSERT_EQ(m_factory->GetTextures().size(), 1u);
    // Comparing the pointers shows that the first texture was kept and not replaced by an equal
    // one.
    EXPECT_EQ(Texture("pic"), first);
}

TEST_F(GraphicsFactoryTest, AnAtlasNeedsExactlyOneBlock)
{
    const Bytes png = Png(8, 8);
    const std::string line = "[res][3]: CGraphicsFactory::OnNewResource called with invalid asset: two";
    const size_t before = Logged(line);
    // The same block is passed twice, each copy valid in itself, so only the number of blocks can
    // be wrong. The load with one block below confirms that.
    EXPECT_EQ(Load("Atlas", "two", "file='a.png'>", {&png, &png}), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged(line), before + 1);
    EXPECT_EQ(Load("Atlas", "one", "file='a.png'>", {&png}), zj::core::kResultOk);
}

TEST_F(GraphicsFactoryTest, APartOfAnAtlasSharesItsSurface)
{
    const Bytes png = Png(16, 8);
    ASSERT_EQ(Load("Atlas", "atlas", "file='atlas.png'>", {&png}), zj::core::kResultOk);
    // The part is loaded without any block, since its pixels come from the atlas. The atlas has to
    // be loaded before it.
    ASSERT_EQ(Load("Image", "part", "atlas='atlas'><logical_pos x='8' y='4'/><logical_size width='4' height='4'/>", {}),
              zj::core::kResultOk);
    const std::shared_ptr<CTexture> atlas = Texture("atlas");
    const std::shared_ptr<CTexture> part = Texture("part");
    EXPECT_EQ(part->GetSurface(), atlas->GetSurface());
    // One use is the atlas and the other the part.
    EXPECT_EQ(atlas->GetSurface()->GetUseCount(), 2);
    // Measured against the atlas surface although its own image size was not given.
    EXPECT_EQ(part->GetImageDesc()->GetImageSize(), zj::res::CXmlSize(16, 8));
    // Frame rectangles are fractions of the surface: left is 8 / 16 = 0.5 and bottom is (4 + 4) /
    // 8 = 1.0.
    EXPECT_FLOAT_EQ(part->GetFrameRect(0).left, 0.5f);
    EXPECT_FLOAT_EQ(part->GetFrameRect(0).bottom, 1.0f);

    zj::res::CAssetIdList ids;
    EXPECT_EQ(m_factory->GetDependencies(&ids, MakeKey("part")), zj::core::kResultOk);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(std::string(ids[0].GetText()), "atlas");

    // Releasing the atlas leaves the part and the shared surface alive.
    EXPECT_EQ(m_factory->ReleaseResource(MakeKey("atlas")), zj::core::kResultOk);
    // The id is already gone from the factory, so a second release is reported as not found,
    // although the test still holds the texture.
    EXPECT_EQ(m_factory->ReleaseResource(MakeKey("atlas")), zj::core::kErrorAssetNotFound);
    // Naming an atlas that is not loaded refuses the asset as a whole.
    EXPECT_EQ(Load("Image", "orphan", "atlas='missing'>", {}), zj::core::kErrorAssetNotFound);
}

TEST_F(GraphicsFactoryTest, AnAnimatedImageOfAnotherImageReadsItsAnimationData)
{
    const Bytes png = Png(20, 10);
    ASSERT_EQ(Load("Image", "strip", "file='strip.png'>", {&png}), zj::core::kResultOk);
    // Two 10 x 10 frames side by side fill the 20 x 10 strip. Their delays differ, so that the
    // total time shows whether both were read.
    const std::string document = test::XmlDocument("<AnimationData><frames width='10' height='10'><frame/>"
                                                   "<frame x='10'/></frames><sequence type='loop'>"
                                                   "<frame number='0' delay='50'/><frame number='1' delay='70'/>"
                                                   "</sequence></AnimationData>");
    const Bytes data(document.begin(), document.end());
    for (const char* type : {"AnimatedImage", "AnimatedImage.2"}) {
        // The type is part of the id, because a second load under the same id would be refused as
        // not unique.
        const std::string id = std::string("walk-") + type;
        ASSERT_EQ(Load(type, id, "image='strip'>", {&data}), zj::core::kResultOk) << type;
        const std::shared_ptr<CTexture> walk = Texture(id);
        ASSERT_TRUE(walk->IsAnimated());
        // The description was made under an older type name and is of version 3 once loaded.
        EXPECT_EQ(std::string(walk->GetImageDesc()->GetType().GetText()), "AnimatedImage.3");
        EXPECT_EQ(walk->GetSurface(), Texture("strip")->GetSurface());
        // The sequence lasts 50 + 70 = 120.
        EXPECT_EQ(walk->GetAnimDesc()->GetSequence().totalTime, 120u);
        // The second frame starts at x 10 of a 20 pixel wide surface, which is 0.5.
        EXPECT_FLOAT_EQ(walk->GetFrameRect(1).left, 0.5f); // the strip's geometry
        zj::res::CAssetIdList ids;
        EXPECT_EQ(m_factory->GetDependencies(&ids, MakeKey(id)), zj::core::kResultOk);
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(std::string(ids[0].GetText()), "strip");
    }
    // An XML document that breaks off inside its first tag. It gives kErrorInvalidData, unlike a
    // missing image, which gives kErrorAssetNotFound.
    const Bytes broken{'<', 'x'};
    EXPECT_EQ(Load("AnimatedImage.3", "broken", "image='strip'>", {&broken}), zj::core::kErrorInvalidData);
    // The null list and the empty key are passed together, so this line does not tell which of
    // them is refused first.
    EXPECT_EQ(m_factory->GetDependencies(nullptr, zj::res::EmptyKey()), zj::core::kErrorNotAvailable);
    zj::res::CAssetIdList ids;
    EXPECT_EQ(m_factory->GetDependencies(&ids, MakeKey("nothing")), zj::core::kErrorAssetNotFound);
}

TEST_F(GraphicsFactoryTest, ReleasedTexturesStayWithTheImagesThatHoldThem)
{
    StartWindowed(16, 16, 16, 16);
    const Bytes png = Png(4, 4, 0xFFFFFFFFu);
    ASSERT_EQ(Load("Image", "pic", "file='pic.png'>", {&png}), zj::core::kResultOk);
    // Without a resource manager the data cannot be read again: the image is given its
    // pixels through the CPU copy kept on the surface.
    CImage image(MakeKey("pic"));
    // The plain pointer stays valid because the image holds the texture that uses this surface.
    CSurface* surface = image.GetTexture()->GetSurface();
    // 4 x 4 pixels of four bytes, all 0xFF, give opaque white.
    const Bytes white(64, 0xFF);
    surface->SetKeepPixels(true, zj::fs::CDataBlock{white.data(), 64, zj::fs::kBlockNotOwned});
    ASSERT_EQ(m_factory->ReleaseAll(), zj::core::kResultOk);
    EXPECT_TRUE(m_factory->GetTextures().empty());
    // Carries out what ReleaseAll may have left waiting. Drawing after this shows that the image's
    // own hold keeps the texture alive.
    m_factory->ProcessPendingReleases();
    const test::CImage frame = DrawFrame([&] { image.Draw(m_renderer); });
    // Pixel (3, 3) is the last one inside the image and (4, 4) lies just outside, so the two
    // together check its extent.
    EXPECT_EQ(frame.At(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(frame.At(4, 4), 0xFF000000u);
}

TEST_F(GraphicsFactoryTest, RunTimeSurfacesAreFoundByTheirTexture)
{
    StartWindowed(16, 16, 16, 16);
    // The third argument makes a render target. ReleaseRenderTargetTextures below tells the two
    // surfaces apart by it.
    CSurface* target = m_factory->CreateSurface(8, 8, true, PixelFormatBGRA8);
    CSurface* plain = m_factory->CreateSurface(4, 4, false, PixelFormatBGRA8);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(m_factory->GetOwnSurfaces().size(), 2u);
    EXPECT_EQ(m_factory->FindSurfaceByTexture(target->PeekTexture()), target);
    // After a release some surfaces have no texture, so a search for null must not match one of
    // them.
    EXPECT_EQ(m_factory->FindSurfaceByTexture(nullptr), nullptr);
    // With this format the creation is refused and returns null, and no surface has to be
    // released.
    EXPECT_EQ(m_factory->CreateSurface(8, 8, false, PixelFormatPVRTC4), nullptr);

    m_factory->ReleaseRenderTargetTextures();
    // The target has lost its texture while the plain surface keeps its own. PeekTexture shows
    // this without restoring either.
    EXPECT_EQ(target->PeekTexture(), nullptr);
    EXPECT_NE(plain->PeekTexture(), nullptr);
    // A render target comes back as an empty texture for its owner to fill.
    EXPECT_EQ(m_factory->RestoreSurface(target), zj::core::kResultOk);
    EXPECT_NE(target->PeekTexture(), nullptr);
    EXPECT_EQ(m_factory->RestoreSurface(nullptr), zj::core::kErrorNull);
    // Unlike the call for render targets, this one unloads the plain surface too, and the byte
    // count falls to 0.
    m_factory->ReleaseAllTextures();
    EXPECT_EQ(plain->PeekTexture(), nullptr);
    EXPECT_EQ(m_factory->GetTextureBytesInUse(), 0u);

    target->Release();
    plain->Release();
    // The surfaces were given back with Release; the list of own surfaces is checked after the
    // pending releases have been carried out.
    m_factory->ProcessPendingReleases();
    EXPECT_TRUE(m_factory->GetOwnSurfaces().empty());
}

TEST_F(GraphicsFactoryTest, AFailedCreationIsReportedAndRetriedOnTheNextUse)
{
    StartWindowed(16, 16, 16, 16);
    // Each of the nine pixels gets a value of its own. The largest addition is 2 * 70 + 2 * 7000 =
    // 14140, so the alpha byte stays 0xFF.
    const Bytes bgra = test::BgraPixels(3, 3, [](int x, int y) { return 0xFF000000u + x * 70 + y * 7000; });
    const std::shared_ptr<CTexture> texture =
        zj::misc::imagelib::CreateTextureFromFile(WriteFile("p.png", zj::imagetest::EncodePngFromBgra(3, 3, bgra)));
    ASSERT_NE(texture, nullptr);
    CSurface* surface = texture->GetSurface();
    // The texels are read back before the surface is unloaded, to serve as the reference for the
    // retry.
    const std::vector<uint32_t> before = test::TextureTexels(surface->PeekTexture());
    surface->Unload();
    // Only the next CreateTexture call fails, so the retry at the end meets a working device.
    platform::d3d9test::FailNextCalls(platform::d3d9test::ECall::CreateTexture, 1, platform::E_OUTOFMEMORY);
    // The device's out of memory code does not come through; the caller sees kErrorGeneral.
    EXPECT_EQ(m_factory->RestoreSurface(surface), zj::core::kErrorGeneral);
    EXPECT_EQ(surface->PeekTexture(), nullptr);
    // GetTexture restores an unloaded surface on use, while PeekTexture in the line above only
    // reports that there is none. Equal texels show that the failed attempt did no lasting harm.
    EXPECT_EQ(test::TextureTexels(surface->GetTexture()), before);
}

TEST_F(GraphicsFactoryTest, KeptPixelsAreWrittenIntoTheRestoredTexture)
{
    StartWindowed(16, 16, 16, 16);
    CSurface* surface = m_factory->CreateSurface(2, 1, false, PixelFormatBGRA8);
    ASSERT_NE(surface, nullptr);
    // Two pixels of four bytes, stored as blue, green, red, alpha. Read as a little-endian number,
    // the bytes 1, 2, 3, 4 become 0x04030201.
    const Bytes pixels{1, 2, 3, 4, 5, 6, 7, 8};
    surface->SetKeepPixels(true, zj::fs::CDataBlock{pixels.data(), 8, zj::fs::kBlockNotOwned});
    surface->Unload();
    // The copy in memory outlives the unloading of the texture; it is the source from which
    // GetTexture fills the new one.
    EXPECT_NE(surface->GetPixels(), nullptr);
    EXPECT_EQ(test::TextureTexels(surface->GetTexture()), (std::vector<uint32_t>{0x04030201u, 0x08070605u}));
    surface->Release();
}

// Frame stamps the budget test sets.
uint32_t g_stamp = 1;
// The stamp source is a plain function and cannot carry state, so the current stamp lives in a
// global that the test raises by hand.
uint32_t TestStamp() { return g_stamp; }

// Follows the byte count through three stages: creation up to the hard limit, a restore between
// the limits, and a creation that finds nothing it may unload. All sizes are multiples of 64
// bytes, so each total tells how many surfaces are loaded.
TEST_F(GraphicsFactoryTest, TheBudgetUnloadsTheLeastRecentlyDrawnRestorableSurfaces)
{
    StartWindowed(16, 16, 16, 16);
    // The source is shared by all surfaces and not tied to this factory, so it has to be reset at
    // the end of the test.
    CSurface::SetFrameStampSource(TestStamp);
    // 64 bytes each: four reach the hard limit, under 130 means two at most.
    m_factory->SetTextureMemoryLimits(130, 256);
    // 4 x 4 pixels of four bytes are 64 bytes.
    const Bytes png = zj::imagetest::EncodePngFromBgra(4, 4, Bytes(64, 0x77));
    std::vector<std::shared_ptr<CTexture>> textures;
    g_stamp = 1;
    CSurface* fixed = m_factory->CreateSurface(4, 4, false, PixelFormatBGRA8); // no file, no copy, no name
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        // The stamp rises before each creation: the fixed surface has 1, then a, b and c get 2, 3
        // and 4. That makes the order of use unambiguous.
        ++g_stamp;
        textures.push_back(zj::misc::imagelib::CreateTextureFromFile(WriteFile(name, png)));
    }
    CSurface* a = textures[0]->GetSurface();
    CSurface* b = textures[1]->GetSurface();
    CSurface* c = textures[2]->GetSurface();
    // c's creation counted 256: from the tail, the fixed surface is skipped, a and b go.
    EXPECT_NE(fixed->PeekTexture(), nullptr);
    EXPECT_EQ(fixed->GetFlags() & CSurface::kFlagRestorable, 0);
    // The walk unloads a, going from 256 to 192, which is still above 130, and then b, which gives
    // 128. It stops there, so c stays.
    EXPECT_EQ(a->PeekTexture(), nullptr);
    EXPECT_EQ(a->GetFlags() & CSurface::kFlagRestorable, CSurface::kFlagRestorable);
    EXPECT_EQ(b->PeekTexture(), nullptr);
    EXPECT_NE(c->PeekTexture(), nullptr);
    // The fixed surface and c remain, 64 bytes each.
    EXPECT_EQ(m_factory->GetTextureBytesInUse(), 128u);

    // Drawing a again restores it; touched once per stamp, it leads the draw order.
    ++g_stamp;
    // GetTexture both restores a and stamps it as used. The count rises from 128 to 192, above the
    // soft limit but below the hard one, so nothing is unloaded in exchange.
    ASSERT_NE(a->GetTexture(), nullptr);
    EXPECT_EQ(CSurface::GetDrawOrderHead(), a);
    EXPECT_EQ(a->GetLastUse(), g_stamp);
    // A second use within the same stamp must leave the draw order as it is.
    a->GetTexture();
    EXPECT_EQ(CSurface::GetDrawOrderHead(), a);
    // The fixed surface was last used at stamp 1, so it stays at the tail even though it cannot be
    // unloaded.
    EXPECT_EQ(CSurface::GetDrawOrderTail(), fixed);
    EXPECT_EQ(m_factory->GetTextureBytesInUse(), 192u);

    // Only surfaces that cannot come back: the walk ends with the count still above.
    textures.clear();
    // With the three file textures gone, the fixed surface's 64 bytes are what is left.
    m_factory->ProcessPendingReleases();
    // 8 x 8 pixels add 256 bytes to the 64, giving 320. That is past the hard limit, yet the
    // creation succeeds, since the limits start a clean-up and do not forbid new surfaces.
    CSurface* more = m_factory->CreateSurface(8, 8, false, PixelFormatBGRA8);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(m_factory->GetTextureBytesInUse(), 320u);
    EXPECT_NE(fixed->PeekTexture(), nullptr);
    fixed->Release();
    more->Release();
    // Goes back to the default source, so that later tests in this process do not read the stamp
    // of this one.
    CSurface::SetFrameStampSource(nullptr);
}

TEST_F(GraphicsFactoryTest, PreparingForPackagesFillsTheSizeAndFinalizes)
{
    const Bytes png = Png(6, 2);
    std::unique_ptr<zj::res::CImageAssetDesc> image = test::DescFromXml("Image", "pic", "file='pic.png'>");
    std::unique_ptr<CAssetData> data = DataOf({&png});
    // Nothing is loaded into the factory here: preparing works on the description and the data
    // alone, and fills in the size and format a load would have learned from the header.
    EXPECT_EQ(m_factory->PrepareDataForPackaginge(image.get(), data.get(), false), zj::core::kResultOk);
    EXPECT_EQ(image->GetImageSize(), zj::res::CXmlSize(6, 2));
    EXPECT_EQ(image->GetInternalFormat(), PixelFormatBGRA8);
    EXPECT_TRUE(image->IsFinalized());
    // The image's block stays in the data, because its pixels still have to go into the package.
    EXPECT_EQ(data->blockCount, 1u);

    const std::string document = test::XmlDocument("<AnimationData><frames width='3' height='2'><frame/><frame x='3'/>"
                                                   "</frames><sequence type='loop'><frame number='0' delay='10'/>"
                                                   "<frame number='1' delay='10'/></sequence></AnimationData>");
    const Bytes animation(document.begin(), document.end());
    std::unique_ptr<zj::res::CImageAssetDesc> anim = test::DescFromXml("AnimatedImage.3", "walk", "image='pic'>");
    std::unique_ptr<CAssetData> animData = DataOf({&animation});
    // The picture this animation refers to was never loaded, so preparing does not need it.
    EXPECT_EQ(m_factory->PrepareDataForPackaginge(anim.get(), animData.get(), false), zj::core::kResultOk);
    // The animation document has been read into the description, which now holds the two frames,
    // so its block is dropped from the data.
    EXPECT_EQ(animData->blockCount, 0u);
    EXPECT_EQ(static_cast<zj::res::CAnimImageAssetDescV3&>(*anim).GetFrameParts().count, 2u);

    // Built directly with a type the factory does not handle, since CreateDescription would return
    // null for it.
    auto sound = std::make_unique<zj::res::CImageAssetDesc>(MakeKey("Sound"), MakeKey("noise"), nullptr);
    const std::string line = "[res][3]: CGraphicsFactory::PrepareDataForPackaginge called with invalid asset: noise";
    const size_t before = Logged(line);
    EXPECT_EQ(m_factory->PrepareDataForPackaginge(sound.get(), data.get(), false), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged(line), before + 1);
}

// Runs without a fixture, so no factory and no device exist. The Make functions return raw
// pointers that the test takes over.
TEST(GraphicsFactoryHelpers, DescriptionsForRunTimeImages)
{
    std::unique_ptr<zj::res::CImageAssetDesc> image(zj::res::MakeEmptyImageDesc());
    EXPECT_EQ(std::string(image->GetType().GetText()), "Image");
    EXPECT_EQ(image->GetId().GetLength(), 0);
    std::unique_ptr<zj::res::CAnimImageAssetDescV3> anim(zj::res::MakeEmptyAnimImageDesc());
    EXPECT_EQ(std::string(anim->GetType().GetText()), "AnimatedImage.3");
    CSurface surface(32, 16, 0, PixelFormatRGB565);
    // The four numbers are x, y, width and height, not two corners: they give position (4, 2) and
    // size 8 x 6.
    const int32_t rect[4] = {4, 2, 8, 6};
    std::unique_ptr<zj::res::CImageAssetDesc> part(zj::res::MakeImageDescForSurface(surface, rect));
    // The image size is that of the whole surface, while the rectangle goes into the logical
    // position and size.
    EXPECT_EQ(part->GetImageSize(), zj::res::CXmlSize(32, 16));
    EXPECT_EQ(part->GetInternalFormat(), PixelFormatRGB565);
    EXPECT_EQ(part->GetLogicalSize(), zj::res::CXmlSize(8, 6));
    EXPECT_EQ(part->GetLogicalPos(), zj::res::CXmlPos(4, 2));
    // The path has two dots and the text after the last one counts. Its capitals are kept, so a
    // caller comparing extensions must allow for them.
    EXPECT_EQ(zj::res::GetFileExtension(u"a.b/c.PvrLzo"), u"PvrLzo");
    // A name without a dot is returned whole and not as an empty extension.
    EXPECT_EQ(zj::res::GetFileExtension(u"name"), u"name");
    EXPECT_TRUE(zj::res::IsSurfaceSizeSupported(100000, 100000)); // no device
}

TEST(GraphicsFactorySingleton, IsMadeOnceAndRegistersItsServices)
{
    // Expects that no factory is left over from an earlier test in the process, since the factory
    // is a single global object.
    EXPECT_EQ(zj::res::GetGraphicsFactory(), nullptr);
    CGraphicsFactory* factory = zj::res::CreateGraphicsFactory();
    // A second creation returns the existing factory, so one call to the destroy function is
    // enough below.
    EXPECT_EQ(zj::res::CreateGraphicsFactory(), factory);
    EXPECT_EQ(zj::res::GetGraphicsFactory(), factory);
    EXPECT_EQ(GetGraphicsFactoryService(), factory);
    // The default limits are 96 MiB for the soft one and 128 MiB for the hard one.
    EXPECT_EQ(factory->GetSoftLimit(), 0x6000000u);
    EXPECT_EQ(factory->GetHardLimit(), 0x8000000u);
    zj::res::DestroyGraphicsFactory();
    EXPECT_EQ(zj::res::GetGraphicsFactory(), nullptr);
    // Destroying the factory also withdraws the registered service, so nothing is left pointing at
    // the deleted object.
    EXPECT_EQ(GetGraphicsFactoryService(), nullptr);
}

} // namespace
} // namespace zj::graphics
