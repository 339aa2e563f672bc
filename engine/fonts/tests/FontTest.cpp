// Glyph lookup along extra fonts, kerning, string widths, dependencies and the lifetime
// of shared blocks, textures and extra fonts.
#include "engine/fonts/Font.h"

#include "engine/fonts/tests/FontTestSupport.h"
#include "engine/graphics/Renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace zj::fonts::test {
namespace {

// A font whose dependencies fail.
class CFailingFont : public CFont {
public:
    // Answers a code other than kErrorGeneral, so a test can tell whether the font that holds this
    // one passes the code on or replaces it.
    zj::core::Result GetDependencies(zj::res::CAssetIdList*, const zj::core::CKeyString&) override
    {
        return zj::core::kErrorInvalidData;
    }
};

// A font that counts the flushes reaching it.
class CCountingFont : public CFont {
public:
    void FlushPendingGlyphs(zj::graphics::CRenderer& renderer) override
    {
        ++flushes;
        // The base class carries the flush on to the extra fonts; without this call the chain
        // would end here.
        CFont::FlushPendingGlyphs(renderer);
    }
    int flushes = 0;
};

// Keeps the order and any duplicates of the list, so comparing the result checks both.
std::vector<std::string> Texts(const zj::res::CAssetIdList& list)
{
    std::vector<std::string> texts;
    for (const zj::res::CAssetKey& key : list)
        texts.emplace_back(zj::res::KeyText(key));
    return texts;
}

using Lookup = FontTest;

TEST_F(Lookup, OwnGlyphsThenExtraFontsThenTheEmptyGlyph)
{
    const auto first = Compile("<Font><Char Code='A' Width='5'/></Font>", "first");
    const auto second = Compile("<Font><Char Code='A' Width='9'/><Char Code='B' Width='6'/></Font>", "second");
    const auto third = Compile("<Font><Char Code='C' Width='7'/></Font>", "third");
    // The third font hangs on the second and not on the first, so finding 'C' takes a walk two
    // fonts deep.
    second->AddExtraFont(third);
    first->AddExtraFont(second);

    struct Case {
        uint16_t code;
        bool found;
        const CFont* owner;
        uint8_t advance;
    };
    // 'A' is in two fonts and the first font's advance of 5 wins over the second's 9. 'D' is in
    // none of them, so the answer falls back to the font that was asked.
    for (const Case& c : {Case{'A', true, first.get(), 5}, Case{'B', true, second.get(), 6},
             Case{'C', true, third.get(), 7}, Case{'D', false, first.get(), 0}}) {
        CFont::GlyphRef ref;
        // A false answer still fills ref: the font and texture of the font asked, and the shared
        // empty glyph rather than null.
        EXPECT_EQ(first->GetGlyph(ref, c.code), c.found) << char(c.code);
        EXPECT_EQ(ref.font, c.owner) << char(c.code);
        EXPECT_EQ(ref.texture, c.owner->GetTexture().get()) << char(c.code);
        ASSERT_NE(ref.glyph, nullptr);
        EXPECT_EQ(ref.glyph->advance, c.advance);
        if (!c.found) {
            EXPECT_EQ(ref.glyph, &CFont::EmptyGlyph());
        }
    }
    const uint8_t zeros[sizeof(FontGlyph)] = {};
    EXPECT_EQ(std::memcmp(&CFont::EmptyGlyph(), zeros, sizeof(zeros)), 0);
}

TEST_F(Lookup, KerningIsABinarySearchOfTheGlyphsPairs)
{
    // The bytes D0 96 are UTF-8 for U+0416, the highest previous code here. Only 'V' needs a
    // glyph, since the pairs belong to the second character.
    const auto font = Compile("<Font><Char Code='V'/><Pair Chars='AV' Value='-2'/><Pair Chars='LV' Value='-3'/>"
                              "<Pair Chars='TV' Value='-4'/><Pair Chars='YV' Value='1'/><Pair Chars='\xD0\x96V' Value='5'/></Font>");
    CFont::GlyphRef ref;
    ASSERT_TRUE(font->GetGlyph(ref, 'V'));
    EXPECT_EQ(ref.glyph->pairCount, 5u);
    // Hits cover the first, middle and last pair. Misses fall below the first code (0), between
    // neighbours ('B' and 'Z') and above the last (0xFFFF), and give 0. The check after the loop
    // passes a glyph that still counts five pairs to a font with no block to find them in.
    for (const auto& [previous, kerning] : std::vector<std::pair<uint16_t, int32_t>>{
             {'A', -2}, {'L', -3}, {'T', -4}, {'Y', 1}, {0x416, 5}, {'B', 0}, {0, 0}, {'Z', 0}, {0xFFFF, 0}})
        EXPECT_EQ(font->GetKerning(ref.glyph, previous), kerning) << previous;
    // Without a block there is no kerning.
    EXPECT_EQ(CFont().GetKerning(ref.glyph, 'A'), 0);
}

TEST_F(Lookup, StringWidthAddsKerningAdvancesAndGaps)
{
    const auto font =
        Compile("<Font SymbolGap='1'><Char Code='A' Width='5'/><Char Code='V' Width='6'/><Pair Chars='AV' Value='-2'/></Font>");
    EXPECT_FLOAT_EQ(font->GetStringWidth(u""), 0);
    // The gap follows each glyph, the last one included, so the width is 11.
    EXPECT_FLOAT_EQ(font->GetStringWidth(u"AV"), 5 + 1 + 6 + 1 - 2);
    // Pairs are directed: there is none for 'A' after 'V', so the width is 13. The string below
    // also gives 13, because 'V' then follows the unit 0x01 and the -2 for 'A' does not apply.
    EXPECT_FLOAT_EQ(font->GetStringWidth(u"VA"), 6 + 1 + 5 + 1);
    // A unit without a glyph adds nothing but is still the previous unit of the next one.
    EXPECT_FLOAT_EQ(font->GetStringWidth(u"A\x01V"), 5 + 1 + 6 + 1);
}

TEST_F(Lookup, ExtraFontsKerningIsTheirOwnAndTheGapIsTheFirstFonts)
{
    const auto first = Compile("<Font SymbolGap='3'><Char Code='A' Width='5'/></Font>", "first");
    const auto extra = Compile("<Font SymbolGap='100'><Char Code='V' Width='6'/><Pair Chars='AV' Value='-2'/></Font>", "extra");
    first->AddExtraFont(extra);
    // The pair comes from the extra font's block although 'A' was drawn from the first font, while
    // the gap after 'V' is the first font's 3 and not 100. The width is 15.
    EXPECT_FLOAT_EQ(first->GetStringWidth(u"AV"), 5 + 3 + 6 + 3 - 2);
}

TEST_F(Lookup, DependenciesNameTextureThenEachExtraFontAndItsOwn)
{
    const auto first = Compile("<Font/>", "first", "tex_first");
    const auto second = Compile("<Font/>", "second", "tex_second");
    const auto third = Compile("<Font/>", "third", "tex_third");
    const auto nameless = Compile("<Font/>", "", "");
    second->AddExtraFont(third);
    first->AddExtraFont(second);
    // With neither an id nor an image id, this font adds nothing to the list.
    first->AddExtraFont(nameless);
    zj::res::CAssetIdList list;
    EXPECT_EQ(first->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    // Depth first: what the second font needs comes right after its own id.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"tex_first", "second", "tex_second", "third", "tex_third"}));

    first->AddExtraFont(std::make_shared<CFailingFont>());
    list.clear();
    // The failing font's own code is not passed on; the caller sees kErrorGeneral.
    EXPECT_EQ(first->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kErrorGeneral);
}

TEST_F(Lookup, ChainsThatLeadBackEndWithOneWarningPerFont)
{
    const auto a = Compile("<Font><Char Code='A'/></Font>", "cycle_a");
    const auto b = std::make_shared<CCountingFont>();
    b->SetId(zj::res::MakeKey("cycle_b"));
    a->AddExtraFont(b);
    // The two fonts now hold each other by shared_ptr, so neither would be freed unless the link
    // is cut at the end of the test.
    b->AddExtraFont(a);
    const std::string warning =
        "[font][2]: Font 'cycle_a': the chain of extra fonts is deeper than 16 fonts and is cut there";
    // The process log also holds lines from other tests, so the checks compare with the counts
    // taken here.
    const size_t before = LogCount(warning);
    const size_t beforeAny = LogCount("[font][2]: Font 'cycle_");
    CFont::GlyphRef ref;
    EXPECT_FALSE(a->GetGlyph(ref, 'Q'));
    EXPECT_EQ(ref.font, a.get());
    EXPECT_FALSE(a->GetGlyph(ref, 'Q'));
    // Found one step down the chain, so this walk is not cut and 'cycle_b' has no reason to warn.
    EXPECT_TRUE(b->GetGlyph(ref, 'A'));
    zj::res::CAssetIdList list;
    // A cut chain counts as a failure here, since the list may be incomplete.
    EXPECT_EQ(a->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kErrorGeneral);
    zj::graphics::CRenderer renderer;
    // With the limit at 16 the walk goes a, b, a, b and so on, which gives b 8 of the 16 places.
    a->FlushPendingGlyphs(renderer);
    // Every walk from a is cut when a would pass its extra fonts on beyond the limit,
    // after b has been reached at every other step.
    EXPECT_EQ(b->flushes, CFont::kMaxChainDepth / 2);
    // Two failed lookups, the dependencies and the flush were all cut, yet the font warned once.
    EXPECT_EQ(LogCount(warning), before + 1);
    // The shorter text matches a warning from either font, so a rise of one also proves that b did
    // not warn.
    EXPECT_EQ(LogCount("[font][2]: Font 'cycle_"), beforeAny + 1);
    // Break the cycle so that the fonts can go.
    b->ClearExtraFonts();
}

TEST_F(Lookup, FlushReachesEveryExtraFontInOrder)
{
    const auto first = Compile("<Font/>");
    const auto second = std::make_shared<CCountingFont>();
    const auto third = std::make_shared<CCountingFont>();
    second->AddExtraFont(third);
    first->AddExtraFont(second);
    zj::graphics::CRenderer renderer;
    // Only the first font is asked; the third is reached through the second's call to the base
    // class.
    first->FlushPendingGlyphs(renderer);
    EXPECT_EQ(second->flushes, 1);
    EXPECT_EQ(third->flushes, 1);
}

using Ownership = FontTest;

// A block of its own, from the compiler.
uint8_t* CopyOfBlock(const CFont& font)
{
    const uint32_t size = TotalSize(font.GetData());
    // From malloc, to match the free used on blocks here, also on a compiled block once it is
    // detached.
    auto* copy = static_cast<uint8_t*>(std::malloc(size));
    std::memcpy(copy, font.GetData(), size);
    return copy;
}

TEST_F(Ownership, OwnsFlagDecidesWhoFreesTheBlock)
{
    const auto compiled = Compile("<Font><Char Code='A' Width='4'/></Font>");
    CFont font;
    // Owned blocks are freed by the font when replaced or at the end (the leak checker
    // would report one that is not); not owned ones never (freeing them here would be a
    // double free).
    font.SetData(CopyOfBlock(*compiled), true);
    EXPECT_TRUE(font.OwnsData());
    uint8_t* borrowed = CopyOfBlock(*compiled);
    // Replacing the first copy is the moment the font frees it.
    font.SetData(borrowed, false);
    EXPECT_EQ(font.GetData(), borrowed);
    EXPECT_FALSE(font.OwnsData());
    // A null block is never owned, whatever the flag says.
    font.SetData(nullptr, true);
    EXPECT_EQ(font.GetData(), nullptr);
    EXPECT_FALSE(font.OwnsData());
    // The font let go of this block above, so nothing points at it any more.
    std::free(borrowed);

    // Handing in the block the font holds changes only who frees it.
    uint8_t* again = CopyOfBlock(*compiled);
    font.SetData(again, false);
    // The same pointer comes in again: freeing the old block before taking the new one would leave
    // the font with freed memory, which the read of the magic below would touch.
    font.SetData(again, true);
    EXPECT_EQ(font.GetData(), again);
    EXPECT_TRUE(font.OwnsData());
    EXPECT_EQ(At<uint32_t>(font.GetData(), 0), kFontDataMagic);

    // A detached owned block belongs to the caller.
    uint8_t* detached = CopyOfBlock(*compiled);
    font.SetData(detached, true);
    // Clears the font's pointer and flag without freeing, so the caller must already hold the
    // address, as detached does.
    font.DetachData();
    EXPECT_EQ(font.GetData(), nullptr);
    EXPECT_FALSE(font.OwnsData());
    EXPECT_EQ(At<uint32_t>(detached, 0), kFontDataMagic);
    std::free(detached);
}

TEST_F(Ownership, CloneOutlivesItsOriginTextureAndExtraFont)
{
    std::shared_ptr<CFont> original = Compile("<Font SymbolGap='1'><Char Code='A' Width='5'/></Font>", "origin");
    original->SetColor(zj::graphics::CColor(0x80102030u));
    original->SetScale(2, 3);
    std::shared_ptr<CFont> extra = Compile("<Font><Char Code='B' Width='6'/></Font>", "extra");
    original->AddExtraFont(extra);
    // A plain pointer, which keeps nothing alive: the texture has to survive through the clone.
    const zj::graphics::CTexture* texture = original->GetTexture().get();
    std::unique_ptr<CFont> clone(original->Clone());
    EXPECT_EQ(clone->GetData(), original->GetData());
    // The clone shares the block without being its owner, and the lookups below still need the
    // block after the original is gone.
    EXPECT_FALSE(clone->OwnsData());
    original.reset();
    // Drops the last reference outside the clone, whose own list must now keep the extra font.
    extra.reset();

    EXPECT_EQ(zj::res::KeyText(clone->GetId()), "origin");
    EXPECT_EQ(clone->GetColor().ToArgb(), 0x80102030u);
    EXPECT_FLOAT_EQ(clone->GetScaleY(), 3);
    CFont::GlyphRef ref;
    ASSERT_TRUE(clone->GetGlyph(ref, 'A'));
    EXPECT_EQ(ref.texture, texture);
    EXPECT_EQ(ref.texture->GetSurface()->GetWidth(), 128);
    ASSERT_TRUE(clone->GetGlyph(ref, 'B'));
    EXPECT_EQ(ref.glyph->advance, 6);
    EXPECT_FLOAT_EQ(clone->GetStringWidth(u"AB"), 5 + 1 + 6 + 1);
}

TEST_F(Ownership, DetachingASharedBlockLeavesCopiesTheirOwn)
{
    const auto original = Compile("<Font><Char Code='A' Width='5'/></Font>");
    std::unique_ptr<CFont> clone(original->Clone());
    const uint8_t* block = original->GetData();
    original->DetachData();
    // Once detached the block is the caller's to free, even while a clone was sharing it. The cast
    // is needed because GetData gives a const pointer.
    std::free(const_cast<uint8_t*>(block));
    CFont::GlyphRef ref;
    ASSERT_TRUE(clone->GetGlyph(ref, 'A'));
    EXPECT_EQ(ref.glyph->advance, 5);
    // The clone shared this address until the detach, so it must have received its copy then,
    // before the free above.
    EXPECT_NE(clone->GetData(), block);
}

} // namespace
} // namespace zj::fonts::test
