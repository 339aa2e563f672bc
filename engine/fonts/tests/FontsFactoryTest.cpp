// The fonts factory through the resource manager: fonts of a live content tree compiled
// from font XML over a PNG image asset, derived fonts, extra fonts, packaged blocks,
// registered fonts, and the same content packed by zjpack (with localised strings) and
// drawn again from its binary package.
#include "engine/core/AppSettings.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/TextConversion.h"
#include "engine/fonts/FontData.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/fonts/VectorFont.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/res/Collection.h"
#include "engine/res/Package.h"
#include "engine/res/PackagesHolder.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/SoundAssetDesc.h"
#include "engine/res/StringsFactory.h"
#include "platform/os/tests/TestFolder.h"

#include "engine/diag/tests/ProcessLog.h"

#include "tools/pack/tests/RunZjPack.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#ifndef ZJPACK_PROGRAM
#error "the build names the zjpack program"
#endif

namespace zj::graphics {
namespace {

using test::Bytes;
using zj::core::Result;
using zj::fonts::CFont;
using zj::res::CFontAssetDescV3;
using zj::res::MakeKey;

// Makes a string of its own from the key, so results can be compared with literals and printed by
// the test framework.
std::string Text(const zj::core::CKeyString& key) { return std::string(zj::res::KeyText(key)); }

using zj::test::Logged;

using test::kCollection;

// Packed as alpha, red, green, blue from the high byte down. The same values serve as texels of
// the glyph image and as the exact pixels counted in drawn frames, so an opaque white text colour
// has to leave them unchanged.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// 32 x 16 glyph texels: white, red where V lies, green and blue where the two extra
// fonts' B lie.
uint32_t GlyphColour(int x, int)
{
    // Covers the V rectangle, x 8 to 13, with two spare columns after it, so V stays pure red up
    // to its edge.
    if (x >= 8 && x < 16)
        return kRed;
    // The B of ext1 is cut from x 20 to 25. The gap before it, x 16 to 19, stays white and holds
    // the glyph 'a' of the big font.
    if (x >= 20 && x < 26)
        return kGreen;
    // From x 26 on lies the B and C of ext2. As the two B glyphs differ in colour, a drawn B shows
    // which extra font supplied it.
    return x >= 26 ? kBlue : kWhite;
}

// The opening tag shared by the three font documents. With PixHeight 13 and this padding the first
// test expects a pixel height of 10, and Baseline 8 comes back as the ascent.
const std::string kMetrics = "<Font Version='2' Padding='1 2 0 1' PixHeight='13' Baseline='8' LineGap='2' Space='3'>";
// Has no B or C, so those letters must come from extra fonts. V leaves out Width, 'a' has a top
// offset, and the pair AV pulls the two glyphs together by 2, so one document covers several
// optional parts.
const std::string kBigFont = kMetrics +
                             "<Char Code='A' Width='6' Rect='0 0 6 10'/><Char Code='V' Rect='8 0 14 10'/>"
                             "<Char Code='a' Width='4' Rect='16 0 20 8' TopOffset='2'/><Pair Chars='AV' Value='-2'/>"
                             "</Font>";
const std::string kExt1Font = kMetrics + "<Char Code='B' Width='6' Rect='20 0 26 10'/></Font>";
// Both letters use the blue rectangle. C exists in this font alone, so for a font that lists ext1
// before ext2, B comes out green and C blue.
const std::string kExt2Font = kMetrics + "<Char Code='B' Width='6' Rect='26 0 32 10'/><Char Code='C' Width='6' "
                                         "Rect='26 0 32 10'/></Font>";

// The working folder is put back after each test.
class FontsFactoryTest : public test::CContentTest {
protected:
    void SetUp() override
    {
        // The window comes first and the factories last, so the content tree is already on disk
        // when a factory is made. The resource manager itself is started later, by each test that
        // needs it.
        StartWindowed(200, 100, 200, 100);
        WriteContent();
        MakeFactories();
    }

    void TearDown() override
    {
        // Held font copies go before the factories are destroyed, so none of them outlives the
        // systems it was made from.
        m_held.clear();
        zj::res::DestroyFontsFactory();
        zj::res::DestroyStringsFactory();
    }

    void MakeFactories()
    {
        m_strings = zj::res::CreateStringsFactory();
        m_fonts = zj::res::CreateFontsFactory();
    }

    // Closes the opening tag after the attributes, so callers pass attributes without the final
    // ">".
    void WriteFont(const std::string& id, const std::string& attributes) const { WriteAsset("Font", id, attributes + ">"); }

    // The glyph image, three fonts compiled from XML, a copy of one, a font with several
    // extra fonts, fonts naming one another, and the strings of two languages.
    void WriteContent() const
    {
        Write("project/assetprofiles.xml", test::OneProfileDocument());
        // Everything the live collection offers. The entries after "text" exist for live tests
        // alone and are left out of the package.
        const std::vector<std::string> ids = {"glyphs", "ext1", "ext2", "big", "derived", "text",
                                              "multi",  "cycA", "cycB", "self", "late"};
        // Six resources go into the package, and four of them are fonts: ext1, ext2, big and
        // derived. The binary half of the packing test counts on that number.
        const std::vector<std::string> packed = {"glyphs", "ext1", "ext2", "big", "derived", "text"};
        std::string collection = "<collection id=\"main\">";
        for (const std::string& id : ids)
            collection += "<res id=\"" + id + "\"/>";
        std::string package = "<package id=\"main\">";
        for (const std::string& id : packed)
            package += "<res id=\"" + id + "\" collection=\"main\"/>";
        Write(std::string(kCollection) + "collection.xml", test::XmlDocument(collection + "</collection>"));
        Write("packages/main.xml", test::XmlDocument(package + "</package>"));
        WriteAsset("Image", "glyphs", "file=\"glyphs.png\">");
        const Bytes png = zj::imagetest::EncodePngFromBgra(32, 16, test::BgraPixels(32, 16, GlyphColour));
        Write(std::string(kCollection) + "glyphs.png", std::string(png.begin(), png.end()));
        Write(std::string(kCollection) + "big.font.xml", test::XmlDocument(kBigFont));
        Write(std::string(kCollection) + "ext1.font.xml", test::XmlDocument(kExt1Font));
        Write(std::string(kCollection) + "ext2.font.xml", test::XmlDocument(kExt2Font));
        WriteFont("ext1", "file=\"ext1.font.xml\" image_asset_id=\"glyphs\"");
        WriteFont("ext2", "file=\"ext2.font.xml\" image_asset_id=\"glyphs\"");
        // The texture width given here is an input for compiling, and the packaging test expects
        // no texture size to remain in the description afterwards.
        WriteFont("big", "file=\"big.font.xml\" image_asset_id=\"glyphs\" extra_fonts=\"ext1\" tex_width=\"32\"");
        // Has no font file or image of its own and takes both from big. In the scale "0 2" the
        // zero leaves the horizontal scale at 1, while the vertical one becomes 2. The colour is
        // opaque red.
        WriteFont("derived", "marking_asset_id=\"big\" color=\"#255 255 0 0\" scale=\"0 2\" extra_fonts=\"ext2\"");
        // The double space yields an empty id and "unknown" matches no asset. Both must be skipped
        // without losing ext1 behind them.
        WriteFont("multi", "file=\"big.font.xml\" image_asset_id=\"glyphs\" extra_fonts=\"ext2  unknown ext1\"");
        // cycA and cycB name each other, and self names itself, so building any of them leads back
        // to a font that is not finished.
        WriteFont("cycA", "file=\"big.font.xml\" image_asset_id=\"glyphs\" extra_fonts=\"cycB\"");
        WriteFont("cycB", "file=\"ext1.font.xml\" image_asset_id=\"glyphs\" extra_fonts=\"cycA\"");
        WriteFont("self", "file=\"big.font.xml\" image_asset_id=\"glyphs\" extra_fonts=\"self\"");
        // An ordinary font that no other font names, so it stays unloaded until a test asks for
        // it. That lets a registered font take its id first.
        WriteFont("late", "file=\"ext2.font.xml\" image_asset_id=\"glyphs\"");
        // The text starts with ">" because the Strings tag has no attributes to add here, just one
        // child per language file.
        WriteAsset("Strings", "text", "><string file=\"text#en.xml\"/><string file=\"text#ru.xml\"/>");
        Write(std::string(kCollection) + "text#en.xml",
              test::XmlDocument("<strings><s id=\"1\">Meadow</s><s id=\"2\">Barn $1</s></strings>"));
        // String 1 is in Cyrillic, so the expanded text tells which language was chosen. The "$1"
        // inside string 2 checks that an expanded string is not expanded again.
        Write(std::string(kCollection) + "text#ru.xml",
              test::XmlDocument("<strings><s id=\"1\">\xD0\x9B\xD1\x83\xD0\xB3</s><s id=\"2\">Ambar $1</s></strings>"));
    }

    zj::res::CResourceManager& Manager() { return *zj::res::GetResourceManager(); }

    // The second argument selects the live content tree; the packing test passes false to work
    // from binary packages. A failed assertion here leaves this helper but not the calling test.
    void InitLive() { ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk); }

    // In live mode asking for a font also loads it if needed, so calling this changes the
    // factory's state and is not a plain lookup.
    CFont* Font(const std::string& id) { return m_fonts->GetFont(MakeKey(id)); }

    test::CImage DrawWith(CFont* font, const std::u16string& text)
    {
        // White text colour leaves the glyph texels as they are, so the frame can be searched for
        // the image's own colours.
        return DrawFrame([&] { m_renderer.DrawText(font, text, 10, 10, 0, 0, test::Rgba(255, 255, 255, 255)); });
    }

    // Every font of the packed content drawn on its own row, and the registered vector
    // font beside them.
    test::CImage DrawFonts()
    {
        return DrawFrame([&] {
            float y = 5;
            // Rows start at y 5, 29, 53 and 77. The order matters: the packing test draws its held
            // copies in the same sequence and compares whole frames.
            for (const char* id : {"big", "derived", "ext1", "ext2"}) {
                m_renderer.DrawText(Font(id), u"AVaBC", 10, y, 0, 0, test::Rgba(255, 255, 255, 255));
                y += 24;
            }
            DrawVectorFont();
        });
    }

    // DejaVu Sans from its file, registered as "vector".
    void RegisterVectorFont()
    {
        std::ifstream file(ZJ_DEJAVU_SANS, std::ios::binary);
        // The braces keep this from being read as a function declaration, and the iterators copy
        // the file byte for byte.
        const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        zj::fonts::CVectorFontSettings settings;
        const std::string document =
            test::XmlDocument("<VectorFontSettings Id='vector' CharHeight='14' AtlasWidth='256' AtlasHeight='256' "
                              "PixHeight='17' Baseline='4' Color='#255 0 255 0'/>");
        ASSERT_TRUE(settings.Load(document.data(), document.size()));
        auto font = std::make_shared<zj::fonts::CVectorFont>();
        ASSERT_TRUE(font->Load(bytes.data(), bytes.size(), settings));
        // Registered fonts are kept apart from asset fonts: they need no package and are not part
        // of the asset font count.
        ASSERT_TRUE(m_fonts->RegisterFont(font));
    }

    void DrawVectorFont()
    {
        // Needs RegisterVectorFont to have run on the current factory. The text starts at x 110,
        // to the right of the font rows.
        m_renderer.DrawText(m_fonts->GetFont(MakeKey("vector")), u"Wheat 42", 110, 40, 0, 0,
            test::Rgba(255, 255, 255, 255));
    }

    static size_t Count(const test::CImage& image, uint32_t colour)
    {
        // Counts exact matches, alpha included, so a blended or tinted pixel does not count as the
        // plain colour.
        return static_cast<size_t>(std::count(image.pixels.begin(), image.pixels.end(), colour));
    }

    static std::vector<std::string> ExtraIds(const CFont& font)
    {
        std::vector<std::string> ids;
        // Keeps the order of the list, because glyph lookup depends on which extra font comes
        // first.
        for (const auto& extra : font.GetExtraFonts())
            ids.emplace_back(zj::res::KeyText(extra->GetId()));
        return ids;
    }

    static Bytes BlockBytes(const CFont& font)
    {
        // The length comes from the block's own header. A font without a data block, such as a
        // registered one made by hand, gives an empty result.
        const uint8_t* block = font.GetData();
        return block != nullptr ? Bytes(block, block + zj::fonts::FontDataHeaderOf(block)->totalSize) : Bytes();
    }

    // A font description made by hand (owned).
    static CFontAssetDescV3* Desc(const std::string& id, const std::string& file, const std::string& image,
                                  const char* reference = nullptr)
    {
        auto* desc = new CFontAssetDescV3(zj::core::kAssetKindFont3, MakeKey(id), nullptr);
        desc->SetFile(0, MakeKey(file));
        desc->SetImageAssetId(MakeKey(image));
        // A null reference leaves the field unset, while an empty string sets it to an empty key.
        // The refusal test covers both, and they must end in the same error.
        if (reference != nullptr) {
            const zj::res::CAssetKey key = MakeKey(reference);
            desc->SetReferenceFontId(&key);
        }
        return desc;
    }

    static std::unique_ptr<zj::res::CAssetData> View(const uint8_t* bytes, size_t size)
    {
        auto data = std::make_unique<zj::res::CAssetData>();
        data->blockCount = 1;
        // The block is marked as not owned, so the caller's bytes must stay valid for the length
        // of the load and are not freed with the data.
        data->blocks[0] = zj::fs::CDataBlock{bytes, static_cast<uint32_t>(size), zj::fs::kBlockNotOwned};
        return data;
    }

    static std::unique_ptr<zj::res::CAssetData> HeapCopy(const Bytes& bytes)
    {
        auto data = std::make_unique<zj::res::CAssetData>();
        // Allocated with new[] to match the heap array kind set below; a different kind would lead
        // to the wrong way of freeing it.
        auto* copy = new uint8_t[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        data->blockCount = 1;
        data->blocks[0] = zj::fs::CDataBlock{copy, static_cast<uint32_t>(bytes.size()), zj::fs::kBlockHeapArray};
        return data;
    }

    // Plain pointers to the shared factories. They are released through the Destroy functions and
    // must be fetched again whenever a factory is recreated.
    zj::res::CStringsFactory* m_strings = nullptr;
    zj::res::CFontsFactory* m_fonts = nullptr;
    // Copies of fonts that a test keeps alive after their package has been released.
    std::vector<std::shared_ptr<CFont>> m_held;
};

TEST_F(FontsFactoryTest, FontXmlWithAPngImageCompilesAndDraws)
{
    InitLive();
    CFont* big = Font("big");
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(m_fonts->IsLoaded(MakeKey("big")));
    EXPECT_EQ(big->GetPixelHeight(), 10);
    EXPECT_EQ(big->GetAscent(), 8);
    EXPECT_EQ(ExtraIds(*big), std::vector<std::string>{"ext1"});
    CFont::GlyphRef ref;
    ASSERT_TRUE(big->GetGlyph(ref, 'B'));
    EXPECT_EQ(ref.font, Font("ext1")) << "B comes from the extra font";
    const test::CImage image = DrawWith(big, u"AVB");
    EXPECT_GT(Count(image, kWhite), 0u);
    EXPECT_GT(Count(image, kRed), 0u);
    EXPECT_GT(Count(image, kGreen), 0u);
    // Blue would mean that B came from ext2, which big does not list.
    EXPECT_EQ(Count(image, kBlue), 0u);
}

TEST_F(FontsFactoryTest, DerivedFontIsAnIndependentCopyWithItsOwnColourAndScale)
{
    InitLive();
    CFont* derived = Font("derived");
    ASSERT_NE(derived, nullptr);
    CFont* big = Font("big");
    ASSERT_NE(big, nullptr);
    EXPECT_NE(derived->GetData(), big->GetData()) << "its own block";
    // Equal bytes at different addresses: the geometry is copied, while colour and scale are kept
    // outside the block and can differ.
    EXPECT_EQ(BlockBytes(*derived), BlockBytes(*big));
    EXPECT_TRUE(derived->OwnsData());
    EXPECT_EQ(derived->GetColor().ToArgb(), 0xFFFF0000u);
    EXPECT_EQ(big->GetColor().ToArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(derived->GetScaleX(), 1.0f);
    EXPECT_EQ(derived->GetScaleY(), 2.0f);
    EXPECT_EQ(big->GetScaleY(), 1.0f);
    // The texture, unlike the block, is shared with the reference.
    EXPECT_EQ(derived->GetTexture(), big->GetTexture());
    EXPECT_EQ(ExtraIds(*derived), (std::vector<std::string>{"ext1", "ext2"})) << "the reference's extra fonts first";
    // The copy keeps drawing after its reference is released.
    ASSERT_EQ(m_fonts->ReleaseResource(MakeKey("big")), zj::core::kResultOk);
    const test::CImage image = DrawWith(derived, u"AB");
    EXPECT_GT(Count(image, kRed), 0u);
    // Tinting multiplies the colours: white texels of A times red give red. The green B turns
    // black under the same tint, so the red pixels come from A.
    EXPECT_EQ(Count(image, kWhite), 0u) << "white glyphs are tinted red";
}

TEST_F(FontsFactoryTest, ExtraFontsSkipEmptyAndUnknownIdsInOrder)
{
    InitLive();
    CFont* multi = Font("multi");
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(ExtraIds(*multi), (std::vector<std::string>{"ext2", "ext1"}));
    CFont::GlyphRef ref;
    ASSERT_TRUE(multi->GetGlyph(ref, 'B'));
    // ext1 also has a B, but ext2 stands first in the list and wins.
    EXPECT_EQ(ref.font, Font("ext2"));
}

TEST_F(FontsFactoryTest, FontsNamingEachOtherOrThemselvesEndInLiveMode)
{
    InitLive();
    const std::string line = "[res][2]: Font 'cycA' is still being built and cannot be used by itself";
    const size_t before = Logged(line);
    // Building cycA asks for cycB, which in turn looks for cycA, finds it unfinished, logs the
    // line and goes on without it. cycB is then complete and becomes the extra font of cycA, so
    // the message appears once.
    CFont* a = Font("cycA");
    ASSERT_NE(a, nullptr);
    CFont* b = Font("cycB");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ExtraIds(*a), std::vector<std::string>{"cycB"});
    EXPECT_TRUE(b->GetExtraFonts().empty()) << "A was still being built when B looked for it";
    EXPECT_EQ(Logged(line), before + 1);
    CFont* self = Font("self");
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(self->GetExtraFonts().empty());
    CFont::GlyphRef ref;
    // A letter that none of the fonts has must end the search with false and not run round the
    // cycle.
    EXPECT_FALSE(a->GetGlyph(ref, 'Z'));
}

TEST_F(FontsFactoryTest, RefusedFontsGiveTheirCodesAndMessages)
{
    InitLive();
    // Loads big so that the "Duplicate" case below meets an id already in use.
    ASSERT_NE(Font("big"), nullptr);
    struct Case {
        const char* name;
        CFontAssetDescV3* desc;
        bool withData;
        Result result;
        std::string line;
    };
    // A registered font with an id but no data block, used as the reference that cannot be copied.
    auto registered = std::make_shared<CFont>();
    registered->SetId(MakeKey("vector"));
    ASSERT_TRUE(m_fonts->RegisterFont(registered));
    const std::string xml = test::XmlDocument(kBigFont);
    // Each row spoils one thing. The descriptions are made here once and handed over in the loop,
    // so a row can be used a single time. An empty line means that no message is checked.
    const std::vector<Case> cases = {
        {"MissingReference", Desc("d1", "", "", "nowhere"), false, zj::core::kErrorPackageNotRegistered,
         "[res][3]: Specified reference font 'nowhere' does not exists"},
        {"NoReference", Desc("d2", "", ""), false, zj::core::kErrorAssetNotFound,
         "[res][3]: Font 'd2' has incomplete declaration."},
        {"EmptyReference", Desc("d3", "", "", ""), false, zj::core::kErrorAssetNotFound,
         "[res][3]: Font 'd3' has incomplete declaration."},
        {"ReferenceWithoutData", Desc("d4", "", "", "vector"), false, zj::core::kErrorPackageNotRegistered,
         "[res][3]: Reference font 'vector' has no font data"},
        {"NoTexture", Desc("d5", "f.xml", "noimage"), true, zj::core::kErrorOwnerNotFound,
         "[res][3]: Error loading texture 'noimage' for font 'd5'"},
        {"Duplicate", Desc("big", "f.xml", "glyphs"), true, zj::core::kErrorIdNotUnique, ""},
        {"NullPackagedBlock", Desc("d6", "_b_d6.xml", "glyphs"), true, zj::core::kErrorNull,
         "[res][3]: Can not use passed data"},
    };
    for (const Case& c : cases) {
        // The log is shared by the whole process, so the test compares the count before and after
        // the call instead of expecting a fixed number.
        const size_t before = c.line.empty() ? 0 : Logged(c.line);
        // The "_b_" file prefix of this row marks compiled data, so a null block reaches the
        // packaged path and not the XML compiler.
        const bool nullBlock = std::string(c.name) == "NullPackagedBlock";
        std::unique_ptr<zj::res::CAssetData> data = nullBlock ? View(nullptr, 0)
                                                    : c.withData ? HeapCopy(Bytes(xml.begin(), xml.end()))
                                                                 : std::make_unique<zj::res::CAssetData>();
        // The id is copied out first, because the description is handed over by the call and is
        // not used again afterwards.
        const std::string id(zj::res::KeyText(c.desc->GetId()));
        EXPECT_EQ(m_fonts->OnNewResource(c.desc, std::move(data)), c.result) << c.name;
        if (!c.line.empty()) {
            EXPECT_EQ(Logged(c.line), before + 1) << c.name;
        }
        // In the duplicate case the earlier big is still loaded, so the check that nothing was
        // kept applies to the other rows.
        if (c.result != zj::core::kErrorIdNotUnique) {
            EXPECT_FALSE(m_fonts->IsLoaded(MakeKey(id))) << c.name;
        }
    }

    // A description of another asset type has to be refused by its type, whatever data comes with
    // it.
    auto* sound = new zj::res::CSoundAssetDesc(MakeKey("Sound"), MakeKey("noise"), nullptr);
    const std::string invalid = "[res][3]: CCFontsFactory::OnNewResource called with invalid asset: noise";
    const size_t before = Logged(invalid);
    EXPECT_EQ(m_fonts->OnNewResource(sound, HeapCopy({1, 2})), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged(invalid), before + 1);
}

TEST_F(FontsFactoryTest, PackagedBlocksAreCheckedAndCopied)
{
    InitLive();
    CFont* big = Font("big");
    ASSERT_NE(big, nullptr);
    const Bytes block = BlockBytes(*big);
    const test::CImage reference = DrawWith(big, u"AVa");
    {
        // At an odd address, and gone right after the load: the font has its own copy.
        std::vector<uint8_t> package(block.size() + 1);
        std::memcpy(package.data() + 1, block.data(), block.size());
        // The view starts one byte into the buffer, so the block is misaligned. The loader has to
        // accept that and make its own copy.
        EXPECT_EQ(m_fonts->OnNewResource(Desc("packed", "_b_packed.xml", "glyphs"), View(package.data() + 1, block.size())),
                  zj::core::kResultOk);
        // Overwrites the source, so a font still reading from it would fail the byte and pixel
        // comparisons below.
        std::fill(package.begin(), package.end(), 0xEE);
    }
    CFont* packed = Font("packed");
    ASSERT_NE(packed, nullptr);
    EXPECT_TRUE(packed->OwnsData());
    EXPECT_EQ(BlockBytes(*packed), block);
    EXPECT_EQ(packed->GetAscent(), big->GetAscent());
    EXPECT_EQ(packed->GetPaddingTop(), big->GetPaddingTop());
    EXPECT_EQ(DrawWith(packed, u"AVa").pixels, reference.pixels);

    Bytes damaged = block;
    // Changes one header byte and leaves the length alone, so the block is refused for its
    // contents and not for its size.
    damaged[44] = 0xFF; // the glyph count
    const std::string line = "[res][3]: Font data of font 'broken' is damaged";
    const size_t before = Logged(line);
    EXPECT_EQ(m_fonts->OnNewResource(Desc("broken", "_b_broken.xml", "glyphs"), HeapCopy(damaged)),
              zj::core::kErrorInvalidData);
    EXPECT_EQ(Logged(line), before + 1);
    // Twenty bytes end before offset 44, where the glyph count lies, so the header itself is
    // incomplete and must be refused before it is used.
    EXPECT_EQ(m_fonts->OnNewResource(Desc("short", "_b_short.xml", "glyphs"), HeapCopy(Bytes(block.begin(), block.begin() + 20))),
              zj::core::kErrorInvalidData);
    EXPECT_FALSE(m_fonts->IsLoaded(MakeKey("broken")));
}

// A font that counts the factory's per-frame checks.
class CCountingFont : public CFont {
public:
    // Replaces the real check with a counter; ProcessPendingReleases is expected to call it once
    // per pass for a registered font.
    void CheckAtlasTextures() override { ++checks; }
    int checks = 0;
};

TEST_F(FontsFactoryTest, RegisteredFontsShareTheLookupAndSurviveReleaseAll)
{
    InitLive();
    ASSERT_NE(Font("big"), nullptr);
    auto font = std::make_shared<CCountingFont>();
    font->SetId(MakeKey("vector"));
    auto same = std::make_shared<CCountingFont>();
    same->SetId(MakeKey("vector"));
    // Takes the id of big, which is already loaded as an asset, so registering it must fail.
    auto asset = std::make_shared<CFont>();
    asset->SetId(MakeKey("big"));
    // Has no id, and a font that cannot be looked up is not accepted.
    auto unnamed = std::make_shared<CFont>();
    EXPECT_TRUE(m_fonts->RegisterFont(font));
    EXPECT_FALSE(m_fonts->RegisterFont(same)) << "an entry is never replaced";
    EXPECT_FALSE(m_fonts->RegisterFont(asset)) << "the id of an asset font";
    EXPECT_FALSE(m_fonts->RegisterFont(unnamed));
    EXPECT_FALSE(m_fonts->RegisterFont(nullptr));
    EXPECT_EQ(Font("vector"), font.get());
    EXPECT_TRUE(m_fonts->IsLoaded(MakeKey("vector")));

    m_fonts->ProcessPendingReleases();
    EXPECT_EQ(font->checks, 1);

    // Drops the asset fonts but leaves registered ones, so the count falls to zero while "vector"
    // is still found.
    EXPECT_EQ(m_fonts->ReleaseAll(), zj::core::kResultOk);
    EXPECT_EQ(m_fonts->GetAssetFontCount(), 0u);
    EXPECT_EQ(Font("vector"), font.get());
    // Releasing by id covers asset fonts; a registered font is reported as not found and stays.
    EXPECT_EQ(m_fonts->ReleaseResource(MakeKey("vector")), zj::core::kErrorAssetNotFound);

    // The asset font is looked up first; once an id is registered, an asset of that id
    // is a duplicate.
    EXPECT_NE(Font("big"), nullptr);
    // After ReleaseAll the lookup loads big again from the content tree, and its data block shows
    // that this is a compiled asset font.
    EXPECT_NE(Font("big")->GetData(), nullptr);
    auto late = std::make_shared<CFont>();
    late->SetId(MakeKey("late"));
    EXPECT_TRUE(m_fonts->RegisterFont(late));
    // Registering came first here, so the asset is refused and the registered font keeps the id.
    EXPECT_EQ(Manager().LoadAsset(MakeKey("late")), zj::core::kErrorIdNotUnique);
    EXPECT_EQ(Font("late"), late.get());
    EXPECT_EQ(Font(""), nullptr);
}

TEST_F(FontsFactoryTest, DependenciesNameTheImageAndTheExtraFonts)
{
    InitLive();
    zj::res::CAssetIdList ids;
    EXPECT_EQ(m_fonts->GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kErrorNotAvailable);
    EXPECT_EQ(m_fonts->GetDependencies(&ids, MakeKey("unknown")), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(m_fonts->GetDependencies(&ids, MakeKey("derived")), zj::core::kResultOk);
    std::vector<std::string> texts;
    for (const auto& id : ids)
        texts.emplace_back(zj::res::KeyText(id));
    // Read in order: big gives its image, then ext1 with its image; the font's own list adds ext2
    // with its image. The reference itself is not named and repeated ids are kept, so callers must
    // cope with duplicates.
    EXPECT_EQ(texts, (std::vector<std::string>{"glyphs", "ext1", "glyphs", "ext2", "glyphs"}));
}

// The description and data of a live asset as the packaging pipeline reads them.
struct CLoadedAsset {
    // The two parts are released differently: the description goes with this pointer, while the
    // test hands the data to the manager's FreeAssetData.
    std::unique_ptr<CFontAssetDescV3> desc;
    std::unique_ptr<zj::res::CAssetData> data;
};

TEST_F(FontsFactoryTest, PackagingMakesStandAloneFontsWithCompiledBlocks)
{
    InitLive();
    const auto load = [&](const std::string& id) {
        CLoadedAsset asset;
        // The cast relies on a request for the general font kind giving a version 3 description;
        // the type text is checked right after it.
        asset.desc.reset(static_cast<CFontAssetDescV3*>(
            m_fonts->CreateDescription(MakeKey(id), MakeKey("xj"), zj::core::kAssetKindFont)));
        EXPECT_EQ(Text(asset.desc->GetType()), "Font.3");
        const std::shared_ptr<zj::res::CCollection> collection = Manager().FindCollection(MakeKey("main"));
        // Uses EXPECT because this lambda returns a value, and the ASSERT macros need a function
        // that returns nothing.
        EXPECT_EQ(collection->LoadAssetData(MakeKey(id), &asset.data, asset.desc.get()), zj::core::kResultOk);
        return asset;
    };
    CLoadedAsset big = load("big");
    // Works in place: the XML block is replaced by the compiled one and the file name gains the
    // "_b_" prefix, which later tells the loader not to compile.
    ASSERT_EQ(m_fonts->PrepareDataForPackaginge(big.desc.get(), big.data.get(), false), zj::core::kResultOk);
    EXPECT_EQ(Text(big.desc->GetFile(0)), "_b_big.font.xml");
    EXPECT_EQ(big.desc->GetTexSize(), nullptr);
    ASSERT_EQ(big.data->blockCount, 1u);
    // The new block is of the C heap kind, so it must be freed in another way than the array
    // blocks made by HeapCopy.
    EXPECT_EQ(big.data->blocks[0].kind, zj::fs::kBlockCHeap);
    const Bytes compiled(big.data->blocks[0].data, big.data->blocks[0].data + big.data->blocks[0].size);
    EXPECT_EQ(compiled, BlockBytes(*Font("big")));
    EXPECT_FALSE(m_fonts->IsLoaded(MakeKey("derived"))) << "packaging builds without keeping";

    CLoadedAsset derived = load("derived");
    // The font names no file, so there is nothing to read; its block has to come from the
    // reference.
    EXPECT_EQ(derived.data->blockCount, 0u);
    ASSERT_EQ(m_fonts->PrepareDataForPackaginge(derived.desc.get(), derived.data.get(), false), zj::core::kResultOk);
    // The reference is resolved for good: image, geometry and extra fonts are written into the
    // description, so the packed font no longer needs big.
    EXPECT_EQ(derived.desc->GetReferenceFontId(), nullptr);
    EXPECT_EQ(Text(derived.desc->GetImageAssetId()), "glyphs");
    // Without a source file name the packed name is built from the asset id: "derived" gives
    // "_b_derived_geometry.xml".
    EXPECT_EQ(Text(derived.desc->GetFile(0)), "_b_derived_geometry.xml");
    EXPECT_EQ(Text(derived.desc->GetExtraFonts()), "ext1 ext2") << "the reference's extra fonts first";
    ASSERT_EQ(derived.data->blockCount, 1u);
    EXPECT_EQ(Bytes(derived.data->blocks[0].data, derived.data->blocks[0].data + derived.data->blocks[0].size), compiled);

    // A packaged block stays the data as it is.
    const uint8_t* before = derived.data->blocks[0].data;
    // A second run must change nothing: the same block pointer stays and the prefix is not added
    // twice.
    ASSERT_EQ(m_fonts->PrepareDataForPackaginge(derived.desc.get(), derived.data.get(), false), zj::core::kResultOk);
    EXPECT_EQ(derived.data->blocks[0].data, before);
    EXPECT_EQ(Text(derived.desc->GetFile(0)), "_b_derived_geometry.xml");

    for (CLoadedAsset* asset : {&big, &derived})
        Manager().FreeAssetData(std::move(asset->data), true);

    auto sound = std::make_unique<zj::res::CSoundAssetDesc>(MakeKey("Sound"), MakeKey("noise"), nullptr);
    const std::string line = "[res][3]: Asset 'noise' is not valid for fonts factory";
    const size_t logged = Logged(line);
    EXPECT_EQ(m_fonts->PrepareDataForPackaginge(sound.get(), nullptr, false), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged(line), logged + 1);
}

TEST(FontsFactoryAccessor, NullWhileNoFactoryExists)
{
    // Runs outside the fixture and relies on earlier tests having destroyed their factory.
    EXPECT_EQ(zj::res::GetFontsFactory(), nullptr);
    zj::res::CFontsFactory* made = zj::res::CreateFontsFactory();
    // Creating again returns the existing factory, so one Destroy call is enough.
    EXPECT_EQ(zj::res::CreateFontsFactory(), made);
    EXPECT_EQ(zj::res::GetFontsFactory(), made);
    zj::res::DestroyFontsFactory();
    EXPECT_EQ(zj::res::GetFontsFactory(), nullptr);
}

TEST_F(FontsFactoryTest, PackedFontsAndStringsMatchTheLiveOnes)
{
    platform::os::test::CScopedEnvironment environment({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    platform::os::test::CScopedEnvironment::Set("LANG", "ru_RU.UTF-8");
    // SetUp made the strings factory before LANG was changed, so it is made again to work under
    // the new language.
    zj::res::DestroyStringsFactory();
    m_strings = zj::res::CreateStringsFactory();
    InitLive();
    RegisterVectorFont();
    ASSERT_EQ(Manager().LoadAsset(MakeKey("text")), zj::core::kResultOk);
    const std::u16string liveText = m_strings->ExpandStringRefs(u"$2 $1!");
    // "$2 $1!" becomes "Ambar $1" followed by string 1. The "$1" that came in with string 2 stays
    // literal, so references are expanded in one pass.
    EXPECT_EQ(zj::core::WideToUtf8(liveText), "Ambar $1 \xD0\x9B\xD1\x83\xD0\xB3!");
    const test::CImage live = DrawFonts();
    EXPECT_GT(Count(live, kGreen), 0u);
    // The vector font's text shows in its own colour to the right of the packed fonts.
    size_t vectorPixels = 0;
    for (uint32_t y = 30; y < 70; ++y)
        for (uint32_t x = 100; x < 200; ++x) {
            const uint32_t pixel = live.At(x, y);
            // Accepts any strength of green without red or blue, so the soft edges of the letters
            // count too. The area starts at x 100, clear of the font rows that begin at x 10.
            vectorPixels += (pixel & 0x0000FF00u) != 0 && (pixel & 0x00FF00FFu) == 0;
        }
    EXPECT_GT(vectorPixels, 40u);
    // Kept as plain bytes because the live fonts are destroyed before the comparison.
    std::map<std::string, Bytes> liveBlocks;
    for (const char* id : {"big", "derived", "ext1", "ext2"})
        liveBlocks[id] = BlockBytes(*Font(id));

    const std::string output = m_folder / "out";
    std::string printed;
    ASSERT_EQ(zj::packtest::RunZjPack(m_folder.Path(), {"packages", m_content, output, "--profile", "xj"}, &printed), 0) << printed;
    ASSERT_TRUE(std::filesystem::exists(output + "/packages/main.pkg")) << printed;

    // A fresh resource system over the packed folder, in binary mode.
    zj::res::DestroyFontsFactory();
    zj::res::DestroyStringsFactory();
    zj::res::DestroyGraphicsFactory();
    zj::res::DestroyResourceManager();
    UseFolder(output);
    zj::res::CreateResourceManager();
    m_factory = zj::res::CreateGraphicsFactory();
    MakeFactories();
    // The new fonts factory starts without registered fonts, so the vector font has to be
    // registered again before drawing.
    RegisterVectorFont();
    ASSERT_EQ(Manager().Init(MakeKey("xj"), false), zj::core::kResultOk);
    auto holder = std::make_unique<zj::res::CPackagesHolder>();
    holder->SetPackageIds("main");
    holder->LoadPackages(false);
    // Counts the four packed font assets; the registered vector font is not included.
    ASSERT_EQ(m_fonts->GetAssetFontCount(), 4u) << printed;
    EXPECT_EQ(m_strings->ExpandStringRefs(u"$2 $1!"), liveText);
    CFont* derived = Font("derived");
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(ExtraIds(*derived), (std::vector<std::string>{"ext1", "ext2"}));
    EXPECT_EQ(derived->GetColor().ToArgb(), 0xFFFF0000u);
    EXPECT_EQ(derived->GetScaleY(), 2.0f);
    for (const char* id : {"big", "derived", "ext1", "ext2"})
        EXPECT_EQ(BlockBytes(*Font(id)), liveBlocks[id]) << id;
    // Whole frames must agree, so the packed texture, colours, scales and extra fonts are compared
    // along with the blocks.
    EXPECT_EQ(DrawFonts().pixels, live.pixels);

    // The package goes while copies of its fonts live on: they keep drawing.
    for (const char* id : {"big", "derived", "ext1", "ext2"})
        m_held.emplace_back(Font(id)->Clone());
    const std::string lookup = "Can not find asset 'nothing'";
    const size_t lookups = Logged(lookup);
    EXPECT_EQ(Font("nothing"), nullptr);
    EXPECT_EQ(Logged(lookup), lookups) << "binary mode looks up without loading";
    holder->ReleasePackages();
    // Completes the release that may still be pending, so the checks below see its final state.
    Manager().FindPackage(MakeKey("main"), false)->get()->CompletePendingOperation();
    EXPECT_EQ(m_fonts->GetAssetFontCount(), 0u);
    // The strings went with the package, so the lookup gives its placeholder text.
    EXPECT_EQ(zj::core::WideToUtf8(m_strings->GetString(1)), "! string 1 is not found !");
    const test::CImage after = DrawFrame([&] {
        float y = 5;
        for (const auto& font : m_held) {
            // Draws from the held copies because looking the ids up would no longer find the
            // fonts. Positions and text repeat those of DrawFonts, so the frame can be compared
            // with the live one.
            m_renderer.DrawText(font.get(), u"AVaBC", 10, y, 0, 0, test::Rgba(255, 255, 255, 255));
            y += 24;
        }
        DrawVectorFont();
    });
    EXPECT_EQ(after.pixels, live.pixels);
    holder.reset();
}

} // namespace
} // namespace zj::graphics
