/*
 * Feeds short XML snippets and hand-built objects to the image and animated-image descriptions,
 * then checks the resulting fields, log lines and return values. LoadDesc wraps a body in a
 * document and runs the loader on a fresh description, AnimFrom narrows that to one animated
 * profile, and ImageWith bypasses XML with setters. The parameterised cases look at the state
 * straight after parsing. The finalize and equality tests call Finalize themselves before reading
 * derived values such as texture rectangles. A log watch is created ahead of the calls whose
 * reports it counts.
 */
#include "engine/res/AnimImageAssetDesc.h"
#include "engine/res/ImageAssetDesc.h"
#include "engine/res/XmlAssetLoader.h"

#include "engine/fs/tests/FsTestSupport.h"
#include "engine/res/tests/ResTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace zj::res;
using namespace zj::res::test;
using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;

// Drops the result of Load on purpose, so a document that fails half way still yields a
// description whose partial state and log output can be checked.
std::unique_ptr<CXmlAssetDesc> LoadDesc(const std::string& type, const std::string& body,
                                        const std::string& wanted = "xj")
{
    std::unique_ptr<CXmlAssetDesc> desc(MakeEngineDesc(type, Key(wanted)));
    // Kept in a local through the Load call, so the block stays valid whether or not BlockOf
    // copies the bytes.
    const std::string document = Xml(body);
    CXmlAssetLoader::Load(BlockOf(document), desc.get());
    return desc;
}

// Casting to a reference throws std::bad_cast if the factory made another class, so a wrong type
// fails the test instead of reading foreign fields.
const CImageAssetDesc& Image(const CXmlAssetDesc& desc)
{
    return dynamic_cast<const CImageAssetDesc&>(desc);
}

CAnimImageAssetDescV3& Anim(CXmlAssetDesc& desc)
{
    return dynamic_cast<CAnimImageAssetDescV3&>(desc);
}

// Gives the full expected line, for checks where the exact text matters. Other checks hand Count a
// bare fragment, which suits reports that must be absent or whose asset id is irrelevant.
std::string ResError(const std::string& text)
{
    return LogLine("res", 3, text);
}

// Numbers run from 0 to count - 1, so Frames(257) ends with number 256. The delay is never zero.
std::string Frames(int count)
{
    std::string frames;
    for (int i = 0; i < count; ++i)
        frames += "<frame number='" + std::to_string(i) + "' delay='10'/>";
    return frames;
}

struct DescCase {
    // Becomes the test's suffix through the name generator, and GoogleTest requires such names to
    // be unique and free of spaces and punctuation.
    const char* name;
    const char* type;
    // A std::string rather than a literal because the limit cases assemble hundreds of elements at
    // run time.
    std::string body;
    // A plain function pointer, so the lambdas given here cannot capture anything; they see only
    // the description and the log.
    void (*check)(CXmlAssetDesc& desc, const CLogWatch& log);
};

class DescriptionXml : public ::testing::TestWithParam<DescCase> {};

TEST_P(DescriptionXml, ReadsTheWantedProfile)
{
    // Must exist before LoadDesc runs, or the messages written while parsing would be missed.
    CLogWatch log;
    std::unique_ptr<CXmlAssetDesc> desc = LoadDesc(GetParam().type, GetParam().body);
    GetParam().check(*desc, log);
}

INSTANTIATE_TEST_SUITE_P(
    Snippets, DescriptionXml,
    ::testing::Values(
        DescCase{"OnlyTheWantedProfileIsReadAndThePassEndsAtItsClose", "Image",
                 "<Image id='img'><profile id='xj_ru' file='ru.png'/>"
                 "<profile id='xj' file='xj.png'><image_size width='4' height='2'/></profile>"
                 "<profile id='xj' file='late.png'/><bogus/></Image>",
                 [](CXmlAssetDesc& desc, const CLogWatch& log) {
                     EXPECT_TRUE(desc.IsFound());
                     // The first profile id merely starts with "xj" and the third repeats it
                     // exactly, so this value shows that ids are matched whole and that a later
                     // duplicate does not overwrite the first match.
                     EXPECT_EQ(Text(desc.GetFile(0)), "xj.png");
                     EXPECT_EQ(Image(desc).GetImageSize(), CXmlSize(4, 2));
                     // The wanted key is dropped once its profile has been read, so null after a
                     // load goes together with IsFound being true.
                     EXPECT_EQ(desc.GetWantedProfile(), nullptr);
                     EXPECT_EQ(log.Count("Error loading"), 0); // "bogus" was never reached
                 }},
        DescCase{"AttributesBeforeTheIdAreReset", "Image",
                 "<Image id='img'><profile file='early.png' atlas='a' id='xj' internal_format='DXT5'/></Image>",
                 [](CXmlAssetDesc& desc, const CLogWatch&) {
                     // Attributes take effect in document order. Matching the id clears what came
                     // before it, so file and atlas are lost while internal_format, written after
                     // the id, survives. Documents therefore need the id first.
                     EXPECT_EQ(Text(desc.GetFile(0)), "");
                     EXPECT_EQ(Text(desc.GetFile(1)), "");
                     EXPECT_EQ(Image(desc).GetInternalFormat(), 15);
                 }},
        DescCase{"FormatNamesAreCaseSensitive", "Image",
                 "<Image id='img'><profile id='xj' internal_format='dxt5' flags='7'/></Image>",
                 [](CXmlAssetDesc& desc, const CLogWatch&) {
                     // Only the exact spelling is recognised: "DXT5" gives 15 in the case above,
                     // "dxt5" falls back to 0 without stopping the load.
                     EXPECT_EQ(Image(desc).GetInternalFormat(), 0);
                     // A bare number is not taken as surface flags either: '7' leaves them at 0.
                     EXPECT_EQ(Image(desc).GetSurfaceFlags(), 0);
                 }},
        DescCase{"ReferenceRenamesTheAsset", "Atlas",
                 "<Atlas id='first'><reference id='second'/><profile id='xj' file='a.png'/></Atlas>",
                 [](CXmlAssetDesc& desc, const CLogWatch&) {
                     // The reference element replaces the id taken from the document element, and
                     // the profile that follows it is still read.
                     EXPECT_EQ(Text(desc.GetId()), "second");
                     EXPECT_TRUE(desc.IsFound());
                 }},
        DescCase{"UnknownChildIsReportedAndSkipped", "Image",
                 "<Image id='img'><odd/><profile id='xj' file='a.png'/></Image>",
                 [](CXmlAssetDesc& desc, const CLogWatch& log) {
                     // The message can name "img" because the document element's id was read
                     // before the unknown child was met.
                     EXPECT_EQ(log.Count(ResError("Error loading \"img\"")), 1);
                     EXPECT_EQ(Text(desc.GetFile(0)), "a.png");
                 }},
        DescCase{"AnimatedDocumentFillsFramesAndSequence", "AnimatedImage",
                 "<AnimatedImage id='anim'><profile id='xj' file='f.png' image='base'>"
                 "<frames width='8' height='4'><frame x='1' y='2' width='3' height='4' draw_x='-5' draw_y='6'/>"
                 "<frame/></frames><initial_frame_size width='16' height='8'/>"
                 "<sequence type='pingpong'><frame number='1' delay='40'/><frame number='0' delay='60'/></sequence>"
                 "</profile></AnimatedImage>",
                 [](CXmlAssetDesc& desc, const CLogWatch&) {
                     CAnimImageAssetDescV3& anim = Anim(desc);
                     // The element and the requested type are plain "AnimatedImage", while the
                     // description reports the versioned name. GetTypeElementName, tested further
                     // down, bridges the two.
                     EXPECT_EQ(Text(anim.GetType()), "AnimatedImage.3");
                     EXPECT_EQ(Text(anim.GetImageReference()), "base");
                     EXPECT_EQ(Text(anim.GetFile(0)), "f.png");
                     const CXmlAnimPartsV2& parts = anim.GetFrameParts();
                     EXPECT_EQ(parts.frameSize, CXmlSize(8, 4));
                     EXPECT_EQ(parts.initialFrameSize, CXmlSize(16, 8));
                     // An empty frame element still takes a slot. The assertion is fatal because
                     // the next lines index the array.
                     ASSERT_EQ(parts.count, 2u);
                     EXPECT_EQ(parts.parts[0].drawX, -5);
                     EXPECT_EQ(parts.parts[0].height, 4);
                     EXPECT_EQ(anim.GetSequence().type, kPlayPingPong);
                     ASSERT_EQ(anim.GetSequence().count, 2);
                     // Items stay in document order and are not sorted by frame number: item 1 is
                     // the one with number 0 and delay 60.
                     EXPECT_EQ(anim.GetSequence().items[1].delay, 60);
                 }},
        DescCase{"TwoHundredFiftySixSequenceItemsLoad", "AnimatedImage",
                 "<AnimatedImage id='anim'><profile id='xj'><sequence>" + Frames(256) +
                     "</sequence></profile></AnimatedImage>",
                 [](CXmlAssetDesc& desc, const CLogWatch& log) {
                     // Exactly 256 is still legal; the next case goes one over, so the pair pins
                     // the limit from both sides.
                     EXPECT_EQ(Anim(desc).GetSequence().count, 256);
                     EXPECT_TRUE(desc.IsFound());
                     EXPECT_EQ(log.Count("Too much"), 0);
                 }},
        DescCase{"TheTwoHundredFiftySeventhItemStopsThePass", "AnimatedImage",
                 "<AnimatedImage id='anim'><profile id='xj' file='f.png'><sequence>" + Frames(257) +
                     "</sequence><frames width='9'/></profile></AnimatedImage>",
                 [](CXmlAssetDesc& desc, const CLogWatch& log) {
                     EXPECT_EQ(log.Count(ResError("Too much frames in the sequence, 256 max")), 1);
                     // The items read before the limit was hit are kept; only number 257 is
                     // refused.
                     EXPECT_EQ(Anim(desc).GetSequence().count, 256);
                     // The frames element after the sequence would have set 9. Reading 0 shows
                     // that the overflow ends the whole pass, not just the sequence.
                     EXPECT_EQ(Anim(desc).GetFrameParts().frameSize.width, 0); // never reached
                 }},
        DescCase{"TheSixtyFifthFrameStopsThePass", "AnimatedImage",
                 "<AnimatedImage id='anim'><profile id='xj'><frames>" + std::string() +
                     [] {
                         // Builds frames with x from 0 to 64, so each x equals its index and the
                         // refused one is x = 64.
                         std::string parts;
                         for (int i = 0; i < 65; ++i)
                             parts += "<frame x='" + std::to_string(i) + "'/>";
                         return parts;
                     }() +
                     "</frames></profile></AnimatedImage>",
                 [](CXmlAssetDesc& desc, const CLogWatch& log) {
                     EXPECT_EQ(log.Count(ResError("Too much frames, 64 max")), 1);
                     EXPECT_EQ(Anim(desc).GetFrameParts().count, 64u);
                     // The last slot holds the 64th frame, x = 63, so the refused frame did not
                     // overwrite it.
                     EXPECT_EQ(Anim(desc).GetFrameParts().parts[63].x, 63);
                 }},
        DescCase{"WrongDocumentElementStopsTheLoad", "Image",
                 "<Sound id='img'><profile id='xj' file='a.png'/></Sound>",
                 [](CXmlAssetDesc& desc, const CLogWatch& log) {
                     // The id in the message is empty because the mismatched element is rejected
                     // before its id='img' is taken over.
                     EXPECT_EQ(log.Count(ResError("Error loading \"\"")), 1);
                     EXPECT_FALSE(desc.IsFound());
                     EXPECT_EQ(Text(desc.GetFile(0)), "");
                 }}),
    [](const ::testing::TestParamInfo<DescCase>& info) { return std::string(info.param.name); });

// Builds an image description with the given geometry, as XML would.
std::unique_ptr<CImageAssetDesc> ImageWith(CXmlSize image, CXmlSize logical, CXmlPos pos, CXmlSize initial = {})
{
    // No profile is wanted because these objects never go through the loader.
    auto desc = std::make_unique<CImageAssetDesc>(Key("Image"), Key("img"), nullptr);
    desc->SetImageSize(image);
    desc->SetLogicalSize(logical);
    desc->SetLogicalPos(pos);
    desc->SetInitialSize(initial);
    return desc;
}

TEST(ImageFinalize, WithoutLogicalSizeTheWholeImageIsUsed)
{
    CLogWatch log;
    auto desc = ImageWith({200, 100}, {}, {});
    desc->Finalize();
    EXPECT_TRUE(desc->IsFinalized());
    // The extra parentheses are needed: the macro would otherwise split its arguments at the
    // commas inside the braces.
    EXPECT_EQ(desc->GetTexRect(), (CTexRect{0, 0, 1, 1}));
    EXPECT_EQ(desc->GetLogicalSize(), CXmlSize(200, 100));
    // Neither size was given, so both come from the image size, 200 by 100.
    EXPECT_EQ(desc->GetInitialSize(), CXmlSize(200, 100));
    EXPECT_EQ(log.Count("Error in resource declaration"), 0);
}

TEST(ImageFinalize, PositionWithoutSizeIsReported)
{
    CLogWatch log;
    auto desc = ImageWith({200, 100}, {}, {5, 0});
    desc->Finalize();
    EXPECT_EQ(log.Count(ResError("Error in resource declaration: \"img\"")), 1);
    EXPECT_EQ(desc->GetTexRect(), (CTexRect{0, 0, 1, 1}));
    // A position without a logical size is meaningless, so Finalize resets it to zero and falls
    // back to the whole image.
    EXPECT_EQ(desc->GetLogicalPos(), CXmlPos());
}

TEST(ImageFinalize, SubImageRectangleIsScaledByTheImageSize)
{
    auto desc = ImageWith({512, 256}, {64, 32}, {128, 64}, {10, 20});
    desc->Finalize();
    // Left is 128/512 = 0.25 and top 64/256 = 0.25; right is (128 + 64)/512 = 0.375 and bottom (64
    // + 32)/256 = 0.375. These fractions are exact in binary floating point.
    EXPECT_EQ(desc->GetTexRect(), (CTexRect{0.25f, 0.25f, 0.375f, 0.375f}));
    EXPECT_EQ(desc->GetInitialSize(), CXmlSize(10, 20));
    // Had the second Finalize recomputed, a 1 by 1 image would have given a left edge of 128.
    desc->SetImageSize({1, 1});
    desc->Finalize(); // only once
    EXPECT_EQ(desc->GetTexRect(), (CTexRect{0.25f, 0.25f, 0.375f, 0.375f}));
}

TEST(ImageFinalize, ZeroImageSizeNeverDivides)
{
    CLogWatch log;
    auto desc = ImageWith({0, 256}, {64, 32}, {128, 64});
    desc->Finalize();
    // One zero dimension is enough to skip the scaling, even though the height of 256 is usable.
    EXPECT_EQ(log.Count(ResError("Error in resource declaration: \"img\"")), 1);
    EXPECT_EQ(desc->GetTexRect(), (CTexRect{0, 0, 1, 1}));
}

// The profile id here must equal LoadDesc's default wanted id, or the body would be passed over.
std::unique_ptr<CXmlAssetDesc> AnimFrom(const std::string& profileBody)
{
    return LoadDesc("AnimatedImage", "<AnimatedImage id='anim'><profile id='xj'>" + profileBody +
                                         "</profile></AnimatedImage>");
}

TEST(AnimFinalize, MissingFrameSizeBecomes32AndIsReported)
{
    CLogWatch log;
    auto desc = AnimFrom("<image_size width='64' height='64'/><frames><frame x='32'/><frame/></frames>"
                         "<sequence><frame delay='5'/><frame delay='5'/></sequence>");
    Anim(*desc).Finalize();
    const CXmlAnimPartsV2& parts = Anim(*desc).GetFrameParts();
    EXPECT_EQ(parts.frameSize, CXmlSize(32, 32));
    EXPECT_EQ(parts.initialFrameSize, CXmlSize(32, 32));
    // A frame without its own size takes the common one, which is itself the fallback of 32 here.
    EXPECT_EQ(parts.parts[0].width, 32);
    // With x = 32 and a 32-pixel frame in a 64-pixel image, the rectangle runs from 32/64 = 0.5 to
    // 64/64 = 1 across and from 0 to 0.5 down.
    EXPECT_EQ(parts.rects[0], (CTexRect{0.5f, 0, 1, 0.5f}));
    EXPECT_FALSE(Anim(*desc).HasFrameParts());
    EXPECT_EQ(log.Count(ResError("Animated texture has incomplete declaration: \"anim\"")), 1);
    // The fallback values count: after Finalize has filled them in, the description is complete in
    // spite of the report.
    EXPECT_TRUE(Anim(*desc).IsComplete());
}

TEST(AnimFinalize, AllDelaysZeroGiveTheFirstItemOneHundred)
{
    CLogWatch log;
    auto desc = AnimFrom("<image_size width='64' height='64'/><frames width='8' height='8'><frame/><frame/></frames>"
                         "<sequence><frame number='0'/><frame number='1'/></sequence>");
    Anim(*desc).Finalize();
    // A sequence whose delays add up to zero would have no duration, so the first item gets 100
    // and the total becomes 100 + 0.
    EXPECT_EQ(Anim(*desc).GetSequence().items[0].delay, 100);
    EXPECT_EQ(Anim(*desc).GetSequence().items[1].delay, 0);
    EXPECT_EQ(Anim(*desc).GetSequence().totalTime, 100u);
    EXPECT_EQ(log.Count(ResError("Animated texture has wrong animation time: \"anim\"")), 1);
    // Leaving out initial_frame_size is not an incomplete declaration, and the zero delays have a
    // message of their own.
    EXPECT_EQ(log.Count("incomplete declaration"), 0);
}

TEST(AnimFinalize, FramesOfOwnSizeMarkPerFrameSize)
{
    auto desc = AnimFrom("<image_size width='100' height='50'/><frames width='10' height='10'>"
                         "<frame x='10' y='5' width='20' height='25'/><frame/></frames>"
                         "<sequence><frame delay='1'/><frame delay='2'/></sequence>");
    Anim(*desc).Finalize();
    // One frame that differs from the common size is enough: 20 by 25 against 10 by 10. The second
    // frame simply inherits.
    EXPECT_TRUE(Anim(*desc).HasFrameParts());
    // Left is 10/100, top 5/50, right (10 + 20)/100 and bottom (5 + 25)/50.
    EXPECT_EQ(Anim(*desc).GetFrameParts().rects[0], (CTexRect{0.1f, 0.1f, 0.3f, 0.6f}));
    EXPECT_EQ(Anim(*desc).GetFrameParts().parts[1].width, 10);
    EXPECT_EQ(Anim(*desc).GetSequence().totalTime, 3u);
}

TEST(AnimFinalize, ZeroImageSizeGivesWholeFramesAndOneReport)
{
    CLogWatch log;
    auto desc = AnimFrom("<frames width='8' height='8'><frame/><frame/></frames>"
                         "<sequence><frame delay='1'/><frame delay='2'/></sequence>");
    Anim(*desc).Finalize();
    EXPECT_EQ(Anim(*desc).GetFrameParts().rects[1], (CTexRect{0, 0, 1, 1}));
    // The image size is missing and two frames need rectangles, yet the fault is reported once per
    // description, not once per frame.
    EXPECT_EQ(log.Count("Error in resource declaration"), 1);
}

// Sits at namespace scope so that the lookup lambda can reach it without a capture. It does not
// own the image.
const CImageAssetDesc* g_lookedUp = nullptr;

TEST(AnimFinalize, ReferencedImageLendsItsGeometry)
{
    auto base = ImageWith({64, 32}, {16, 16}, {16, 0}, {8, 8});
    g_lookedUp = base.get();
    // Installed before loading and removed after Finalize, so it is in place for the whole time
    // the reference may be resolved.
    SetImageDescLookup([](const zj::core::CKeyString& id) { return Text(id) == "base" ? g_lookedUp : nullptr; });
    auto desc = LoadDesc("AnimatedImage", "<AnimatedImage id='anim'><profile id='xj' image='base'>"
                                          "<frames width='8' height='8'><frame/><frame/></frames>"
                                          "<sequence><frame delay='1'/><frame delay='1'/></sequence>"
                                          "</profile></AnimatedImage>");
    Anim(*desc).Finalize();
    // Must be undone here, since the base image dies with this test and later tests should not be
    // handed a pointer to it.
    SetImageDescLookup(nullptr);
    // The document has no image_size of its own, so 64 by 32 can only come from the referenced
    // image.
    EXPECT_EQ(Anim(*desc).GetImageSize(), CXmlSize(64, 32));
    EXPECT_EQ(Anim(*desc).GetInitialSize(), CXmlSize(8, 8));
    // Computed from the borrowed geometry: 16/64 = 0.25, 0/32 = 0, (16 + 16)/64 = 0.5 and 16/32 =
    // 0.5.
    EXPECT_EQ(Anim(*desc).GetTexRect(), (CTexRect{0.25f, 0, 0.5f, 0.5f}));
}

TEST(AnimLoadAnimationData, FillsFramesAndSequenceAndKeepsTheProfileState)
{
    auto desc = AnimFrom("");
    const uint32_t flags = desc->GetFlags();
    // The id, width and image_size are decoys: they are meaningful in a normal document but must
    // leave this description untouched.
    const std::string data = Xml("<AnimationData id='ignored' width='1'><frames width='12' height='6'>"
                                 "<frame x='1'/><frame x='2'/></frames><initial_frame_size width='3' height='3'/>"
                                 "<sequence type='loop'><frame number='1' delay='7'/></sequence>"
                                 "<image_size width='99' height='99'/></AnimationData>");
    ASSERT_TRUE(Anim(*desc).LoadAnimationData(BlockOf(data)));
    EXPECT_EQ(Anim(*desc).GetFrameParts().frameSize, CXmlSize(12, 6));
    EXPECT_EQ(Anim(*desc).GetFrameParts().count, 2u);
    EXPECT_EQ(Anim(*desc).GetFrameParts().initialFrameSize, CXmlSize(3, 3));
    EXPECT_EQ(Anim(*desc).GetSequence().type, kPlayLoop);
    EXPECT_EQ(Anim(*desc).GetSequence().items[0].delay, 7);
    EXPECT_EQ(Anim(*desc).GetImageSize(), CXmlSize()); // only the animation is taken
    EXPECT_EQ(Text(desc->GetId()), "anim");
    EXPECT_EQ(desc->GetFlags(), flags);
}

TEST(AnimLoadAnimationData, UnreadableDataIsReported)
{
    CLogWatch log;
    auto desc = AnimFrom("");
    // A default-made block holds no document, so the call returns false and names the asset in its
    // report.
    EXPECT_FALSE(Anim(*desc).LoadAnimationData(zj::fs::CDataBlock()));
    EXPECT_EQ(log.Count(ResError("Can not load animation data for asset 'anim'.")), 1);
}

TEST(DescriptionEquality, ImagesCompareGeometryAndFormat)
{
    auto a = ImageWith({4, 4}, {2, 2}, {1, 1});
    auto b = ImageWith({4, 4}, {2, 2}, {1, 1});
    // The geometry is identical, so only the missing Finalize can make this false.
    EXPECT_FALSE(a->IsEqual(*b)); // not finalized yet
    a->Finalize();
    b->Finalize();
    EXPECT_TRUE(a->IsEqual(*b));
    b->SetFile(0, Key("other.png")); // files are not compared
    EXPECT_TRUE(a->IsEqual(*b));
    // Differs from the first image only in the x position, 0 instead of 1.
    auto c = ImageWith({4, 4}, {2, 2}, {0, 1});
    c->Finalize();
    EXPECT_FALSE(a->IsEqual(*c));
    // Same C++ class, same id and the same empty geometry as the image below, which leaves the
    // type name as the only difference.
    CImageAssetDesc atlas(Key("Atlas"), Key("img"), nullptr);
    atlas.Finalize();
    auto whole = ImageWith({0, 0}, {}, {});
    whole->Finalize();
    EXPECT_FALSE(whole->IsEqual(atlas)); // another type name
}

TEST(DescriptionEquality, AnimationsCompareFramesSequenceAndReference)
{
    const std::string body = "<image_size width='64' height='64'/><frames width='8' height='8'><frame/><frame/>"
                             "</frames><sequence><frame delay='3'/><frame delay='4'/></sequence>";
    auto a = AnimFrom(body);
    auto b = AnimFrom(body);
    // Adds a further sequence whose second delay is 5 instead of 4; the frames and the image size
    // stay the same.
    auto c = AnimFrom(body + "<sequence><frame delay='3'/><frame delay='5'/></sequence>");
    for (auto* desc : {a.get(), b.get(), c.get()})
        Anim(*desc).Finalize();
    EXPECT_TRUE(a->IsEqual(*b));
    EXPECT_FALSE(a->IsEqual(*c));
    // The clone gets no Finalize call of its own, so it has to carry the finalized state over from
    // its source.
    auto copy = CloneDesc(*a);
    EXPECT_TRUE(copy->IsEqual(*a));
}

TEST(DescriptionNames, TypeElementNameDropsTheVersion)
{
    const CAnimImageAssetDescV3 anim(Key("AnimatedImage.3"), EmptyKey(), nullptr);
    const CImageAssetDesc image(Key("Image"), EmptyKey(), nullptr);
    // The part from the dot onwards is cut off; a name without a dot, as on the next line, comes
    // back whole.
    EXPECT_EQ(Text(GetTypeElementName(anim)), "AnimatedImage");
    EXPECT_EQ(Text(GetTypeElementName(image)), "Image");
}

TEST(DescriptionNames, BinDumpNames)
{
    EXPECT_EQ(Text(MakeBinDumpName(Key("strings.xml"))), "_b_strings.xml");
    EXPECT_TRUE(IsBinDumpName(Key("_b_strings.xml")));
    // Shorter than the three-character prefix, so the check must cope with names that end too
    // early, the empty one included.
    EXPECT_FALSE(IsBinDumpName(Key("_b")));
    EXPECT_FALSE(IsBinDumpName(Key("")));
    EXPECT_FALSE(IsBinDumpName(Key("a_b_")));
    EXPECT_TRUE(IsBinDumpPath(zj::fs::CPath(u"_b_level.dump")));
    // The path check looks at the start of the whole path, not of the file name, so a leading
    // directory makes it false.
    EXPECT_FALSE(IsBinDumpPath(zj::fs::CPath(u"levels\\_b_level.dump")));
    EXPECT_FALSE(IsBinDumpPath(zj::fs::CPath(u"_")));
}

TEST(DescriptionOwnership, DestroyingADecodedDescriptionOutsideItsPackageIsReported)
{
    CImageAssetDesc source(Key("Image"), Key("img"), nullptr);
    const std::vector<uint8_t> record = source.EncodeRecord();
    auto* decoded = new CImageAssetDesc(Key("Image"), EmptyKey(), nullptr);
    ASSERT_TRUE(decoded->DecodeRecord(record.data(), record.size(), nullptr));
    EXPECT_FALSE(decoded->IsOwned());
    // A decoded description is not owned by its holder, so release refuses it and leaves it alive,
    // which is why it can still be disposed of below.
    EXPECT_FALSE(ReleaseAssetDesc(decoded));
    CLogWatch log;
    DisposeDecodedDesc(decoded); // as its package does: no report
    EXPECT_EQ(log.Count("Error using CXmlAssetDesc"), 0);

    auto* stray = new CImageAssetDesc(Key("Image"), EmptyKey(), nullptr);
    ASSERT_TRUE(stray->DecodeRecord(record.data(), record.size(), nullptr));
    // A plain delete bypasses DisposeDecodedDesc, and the destructor reports that for an object
    // that is not owned.
    delete stray;
    EXPECT_EQ(log.Count(ResError("Error using CXmlAssetDesc")), 1);
}

TEST(DescriptionOwnership, CopiesAreOwnedAndCopyTheWantedProfile)
{
    const CAssetKey wanted = Key("xj");
    const CImageAssetDesc source(Key("Image"), Key("img"), &wanted);
    const CImageAssetDesc copy(source);
    EXPECT_TRUE(copy.IsOwned());
    ASSERT_NE(copy.GetWantedProfile(), nullptr);
    // Different addresses with equal text: the copy holds its own key, so it does not depend on
    // the lifetime of the source's key.
    EXPECT_NE(copy.GetWantedProfile(), source.GetWantedProfile());
    EXPECT_EQ(Text(*copy.GetWantedProfile()), "xj");
    EXPECT_EQ(Text(copy.GetId()), "img");
}

} // namespace
