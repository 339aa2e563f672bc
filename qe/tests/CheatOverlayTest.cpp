// The scripts' debug overlay on real scenes: marks kept from the blocks' readiness
// reports, drawn through the renderer into the software device after the scene's objects
// (a 64 x 64 design on a 64 x 64 window, so design units are pixels) and read back.
#include "qe/ClipObject.h"
#include "qe/scripts/ActionBlock.h"
#include "qe/scripts/CheatFont.h"
#include "qe/scripts/CheatOverlay.h"
#include "qe/scripts/MinigameBlock.h"
#include "qe/scripts/SceneScript.h"
#include "qe/scripts/ScriptSet.h"
#include "qe/tests/SceneObjectTestSupport.h"
#include "qe/tests/ScriptBlockTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace qe::test {
namespace {

using qe::scripts::CCheat;
using qe::scripts::CCheatOverlay;

constexpr uint32_t kDarkRed = 0xFFC80000u;
// Must stay the colour of the backdrop probe below, because the tests read it as "nothing was
// drawn here".
constexpr uint32_t kBackground = 0xFF0000FFu;

// A blue probe under everything else, so that black outlines show.
const std::string kBackdrop = Probe("backdrop", "0 0 64 64", "", ProbeProperty("color", "0xFF0000FF"));

// An image object at (x, y), without an image: it draws nothing.
std::string ImageAt(const std::string& id, int x, int y)
{
    return "<image id=\"" + id + "\" offset=\"" + std::to_string(x) + " " + std::to_string(y) + "\"/>";
}

// Builds a level of one scene with its scripts, and gives tests access to the blocks, the objects
// and the overlay's marks. A test calls Make first, since the accessors go through m_level without
// checking it.
class CheatOverlayTest : public CSceneObjectTest {
protected:
    // The cheat font is reached through free functions, so its state is shared between tests.
    // Resetting it before and after keeps a font found or missed in one test from deciding the
    // next.
    CheatOverlayTest() { qe::scripts::ResetCheatFont(); }
    ~CheatOverlayTest() override
    {
        // The level goes first because its probes report to m_journal. As a member of this class
        // the journal is destroyed before the base class's members, so a level left to the base
        // would outlive it.
        m_level.reset();
        qe::scripts::ResetCheatFont();
    }

    // The font "cheatfont": A and B are white 6 x 10 boxes advancing 8, baseline 8.
    void AddCheatFont()
    {
        // Columns 0 to 5 and 8 to 13 are white and the two after each run are clear, which matches
        // the Rect of A (0 to 6) and of B (8 to 14).
        AddImage("cheat_glyphs", 16, 10, [](int x, int) { return x % 8 < 6 ? 0xFFFFFFFFu : 0x00000000u; });
        AddFont("cheatfont",
                "<Font Version='2' Padding='0 0 0 0' PixHeight='10' Baseline='8' LineGap='2' Space='4'>"
                "<Char Code='A' Width='8' Rect='0 0 6 10'/><Char Code='B' Width='8' Rect='8 0 14 10'/></Font>",
                "cheat_glyphs");
    }

    // Publishes the content and makes level "lvl" of one scene of the objects (over the
    // backdrop) with the scripts, then starts them.
    void Make(const std::string& objects, const std::string& scripts, bool start = true)
    {
        // Images and fonts have to be added before this call, so AddCheatFont comes before Make in
        // a test.
        Publish();
        Write("levels/lvl/level.xml", LevelXml("lvl", {"s1"}));
        Write("levels/lvl/s1.xml", ScriptSceneXml("s1", "g1", objects + kBackdrop, scripts.c_str()));
        m_registry->ReloadLevels(true);
        m_level = m_registry->CreateLevel("lvl");
        // A failed ASSERT returns from the function it stands in, which is why this helper returns
        // void.
        ASSERT_NE(m_level, nullptr);
        ASSERT_NE(m_level->GetScriptSet(), nullptr);
        // With start false a test can still change objects or minigames before the blocks make
        // their first readiness reports, from which the marks are placed.
        if (start)
            m_level->StartScripts();
    }

    qe::scripts::CSceneScript& Script() const { return *m_level->GetScriptSet()->GetSceneScript(0); }
    CCheatOverlay& Overlay() const { return Script().GetOverlay(); }
    qe::scripts::CBlockBase* Block(const std::string& id) const
    {
        // Finds the block by a linear search over the names. An unknown id gives nullptr, and the
        // tests use the result unchecked, so the id has to match one in the scripts passed to
        // Make.
        for (int32_t i = 0; i < Script().GetBlockCount(); ++i) {
            if (Script().GetBlock(i)->GetName() == id)
                return Script().GetBlock(i);
        }
        return nullptr;
    }
    CSceneObject* Object(const std::string& id) const { return Scene().FindObject(zj::res::MakeKey(id)); }

    CImage Render() { return Draw([&] { Scene().Render(m_renderer); }); }

    // "<block id>@x,y" of each mark, sorted by the text: the marks themselves are kept in
    // the order of their blocks' addresses.
    static std::string Marks(const CCheatOverlay& overlay, bool ready)
    {
        std::vector<std::string> marks;
        const size_t count = ready ? overlay.GetReadyCount() : overlay.GetWaitingCount();
        for (size_t i = 0; i < count; ++i) {
            const CCheat* mark = ready ? overlay.GetReadyMark(i) : overlay.GetWaitingMark(i);
            marks.push_back(std::string(mark->GetBlock()->GetName()) + "@" + std::to_string(mark->GetX()) + "," +
                            std::to_string(mark->GetY()));
        }
        // Addresses differ from run to run, so the expected texts can't rely on the order of the
        // marks. The order itself is checked by SortedByBlock.
        std::sort(marks.begin(), marks.end());
        std::string text;
        for (const std::string& mark : marks)
            text += (text.empty() ? "" : " ") + mark;
        return text;
    }
    std::string Ready() const { return Marks(Overlay(), true); }
    std::string Waiting() const { return Marks(Overlay(), false); }

    CJournal m_journal;
    CScopedProbeType m_probeType{&m_journal};
};

// A square of the overlay at (x, y): filled with fill inside, its outline black on the
// rows and columns x, x + 25, y and y + 25; pixels off the window are not looked at.
::testing::AssertionResult SquareAt(const CImage& image, int x, int y, uint32_t fill)
{
    // The outline is one pixel wide, so (x + 1, y + 1) is already fill. A square at 20, 20 has its
    // inside probe at 32, 32 and its right outline at 45, 32.
    const struct {
        int x, y;
        uint32_t colour;
        const char* what;
    } probes[] = {{x + 12, y + 12, fill, "inside"},       {x + 1, y + 1, fill, "inside corner"},
                  {x, y + 12, kBlack, "left outline"},    {x + 25, y + 12, kBlack, "right outline"},
                  {x + 12, y, kBlack, "top outline"},     {x + 12, y + 25, kBlack, "bottom outline"}};
    for (const auto& probe : probes) {
        // Marks may hang over the edge of the window. For a square at -7, 20 the left outline is
        // skipped, while the inside at 5, 32 and the right outline at 18, 32 are still checked.
        if (probe.x < 0 || probe.y < 0 || probe.x >= 64 || probe.y >= 64)
            continue;
        const uint32_t got = image.At(static_cast<uint32_t>(probe.x), static_cast<uint32_t>(probe.y));
        if (got != probe.colour) {
            char text[96];
            std::snprintf(text, sizeof(text), "0x%08X %s at %d, %d of the square at %d, %d", got, probe.what, probe.x,
                          probe.y, x, y);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// Checks for strictly ascending block addresses, so two marks of the same block fail as well. A
// list of no marks or one mark passes.
bool SortedByBlock(const CCheatOverlay& overlay, bool ready)
{
    const size_t count = ready ? overlay.GetReadyCount() : overlay.GetWaitingCount();
    for (size_t i = 1; i < count; ++i) {
        const CCheat* before = ready ? overlay.GetReadyMark(i - 1) : overlay.GetWaitingMark(i - 1);
        const CCheat* after = ready ? overlay.GetReadyMark(i) : overlay.GetWaitingMark(i);
        // std::less gives a total order even for pointers to unrelated objects, where the plain <
        // operator does not promise one.
        if (!std::less<const qe::scripts::CBlockBase*>()(before->GetBlock(), after->GetBlock()))
            return false;
    }
    return true;
}

TEST_F(CheatOverlayTest, MarksOnOneObjectSpreadLeftRightUpAndDown)
{
    std::string scripts;
    for (const char* id : {"A", "B", "C", "D", "E", "F"})
        scripts += ActionXml(id, "o", "o");
    Make(ImageAt("o", 32, 32), scripts);
    // The first mark is centred on the object: 32 - 12 = 20. The next four are moved by 27 to the
    // left, right, up and down, so 20 - 27 = -7 and 20 + 27 = 47. The sixth finds the five places
    // used up and lands on the first again.
    EXPECT_EQ(Ready(), "A@20,20 B@-7,20 C@47,20 D@20,-7 E@20,47 F@20,20");
    EXPECT_TRUE(SortedByBlock(Overlay(), true));
    EXPECT_EQ(Waiting(), "");
    Overlay().SetVisible(true);
    const CImage image = Render();
    for (const auto& [x, y] : {std::pair{20, 20}, {-7, 20}, {47, 20}, {20, -7}, {20, 47}})
        EXPECT_TRUE(SquareAt(image, x, y, kWhite));
    // The middle square covers 20 to 45 and its neighbours end at 18 and begin at 47, so a step of
    // 27 leaves one free column at 19 and one at 46.
    EXPECT_EQ(image.At(19, 32), kBackground) << "between the squares";
    EXPECT_EQ(image.At(46, 32), kBackground);
    EXPECT_EQ(image.At(5, 5), kBackground);
}

TEST_F(CheatOverlayTest, MarkPositionFollowsTheObjectsKind)
{
    const std::string objects = ImageAt("img", 30, 40) + "<clip id=\"clp\" offset=\"3 4\"/>" +
                                "<video id=\"vid\" offset=\"30 30\"/>" +
                                "<area id=\"ar\"><point offset=\"40 50\"/><point offset=\"60 60\"/></area>" +
                                "<group id=\"grp\">" + ImageAt("child", 50, 14) + "</group>" + ImageAt("t", 60, 60);
    std::string scripts;
    // Each of these blocks names X in its unblock inputs and so starts out waiting. X has no
    // inputs and is the single ready one.
    for (const char* object : {"img", "clp", "vid", "ar", "grp"})
        scripts += ActionXml(std::string("on_") + object, object, object, GuidList("unblock_inputs", {"X"}));
    scripts += ActionXml("X", "t", "t");
    // The scripts are started later, because the marks take their positions at the start and the
    // clip has to be moved before that.
    Make(objects, scripts, false);
    // The clip's own position, which loading would take from the record.
    static_cast<CClipObject*>(Object("clp"))->GetClip().SetPosition({12.5f, 56.9f});
    m_level->StartScripts();
    // The area is marked at the middle of its points: (40 + 60) / 2 - 12 = 38 and (50 + 60) / 2 -
    // 12 = 43. The group follows its child at 50, 14. The clip's fractions are dropped, 56.9 - 12
    // giving 44. The video's mark is at the origin in spite of its offset.
    EXPECT_EQ(Waiting(), "on_ar@38,43 on_clp@0,44 on_grp@38,2 on_img@18,28 on_vid@0,0");
    EXPECT_TRUE(SortedByBlock(Overlay(), false));
    EXPECT_EQ(Ready(), "X@48,48");
    Overlay().SetVisible(true);
    // The on_img square spans x 18 to 43 and y 28 to 53. That keeps it below the video's mark and
    // off the points probed on the clip's mark, such as 25, 56 and 12, 44.
    const CImage image = Render();
    EXPECT_TRUE(SquareAt(image, 0, 0, kDarkRed)) << "the video object's mark";
    // Neither square is covered by another, whatever order the marks are drawn in.
    EXPECT_TRUE(SquareAt(image, 0, 44, kDarkRed)) << "the clip's mark";
}

TEST_F(CheatOverlayTest, BlockWithoutItsObjectIsReportedAndMarkedAtTheOrigin)
{
    // The watch has to exist before Make, since the message is logged while the scripts start.
    const CLogWatch log;
    Make(ImageAt("o", 32, 32), ActionXml("A", "missing", "o"));
    EXPECT_EQ(log.Count(LogLine("message", 1, "caption: CCheat ctr\nmessage: Can't find scene object in block 'A'!")), 1)
        << log.Text();
    // The missing object costs the block its position but not its readiness: it still gets a ready
    // mark, with a null object.
    EXPECT_EQ(Ready(), "A@0,0");
    EXPECT_EQ(Overlay().GetReadyMark(0)->GetObject(), nullptr);
}

TEST_F(CheatOverlayTest, ReadyUnreadyReadyLeavesOneReadyMark)
{
    Make(ImageAt("o", 32, 32), ActionXml("A", "o", "o") + BlockXml("scene_block", "D", "object=\"o\" scene=\"s\""));
    EXPECT_EQ(Ready(), "A@20,20 D@-7,20");
    // Each change drops the block's mark and places a new one beside the marks left.
    Block("A")->Block();
    EXPECT_EQ(Ready(), "D@-7,20");
    // The place goes by how many marks the object still has, ready and waiting together, not by
    // which place is free. D's mark is left, so A gets the second place at -7, 20, although 20, 20
    // is empty.
    EXPECT_EQ(Waiting(), "A@-7,20");
    Block("D")->Block();
    EXPECT_EQ(Ready(), "");
    EXPECT_EQ(Waiting(), "A@-7,20 D@-7,20");
    Block("A")->Unblock();
    Block("D")->Unblock();
    EXPECT_EQ(Waiting(), "");
    EXPECT_EQ(Ready(), "A@-7,20 D@-7,20");
    EXPECT_TRUE(SortedByBlock(Overlay(), true));
}

TEST_F(CheatOverlayTest, TappedActionBlockLosesItsReadyMark)
{
    // The tap starts the correct commands, and no time passes afterwards, so the sleep is still
    // pending when the marks are read.
    Make(ImageAt("o", 32, 32), ActionXml("A", "o", "", "<correct_commands><sleep t=\"100\"/></correct_commands>"));
    EXPECT_EQ(Ready(), "A@20,20");
    EXPECT_TRUE(Script().OnInput(Object("o"), zj::res::EmptyKey()));
    EXPECT_EQ(Ready(), "");
    // The old mark is gone before the new one is placed. With no other mark on the object, the
    // waiting mark takes the first place again.
    EXPECT_EQ(Waiting(), "A@20,20");
}

TEST_F(CheatOverlayTest, MinigameWithASceneObjectGetsAWaitingMark)
{
    CTestMinigame game("puzzle", &m_journal);
    const CScopedMinigame registration("puzzle", [&](const zj::core::CKeyString&) { return &game; });
    Make(ImageAt("o", 32, 32), BlockXml("minigame_block", "M", "minigame=\"puzzle\""), false);
    // The object is set before the start, so the empty list that follows can't be blamed on a
    // minigame without an object.
    game.SetSceneObject(Object("o"));
    m_level->StartScripts();
    EXPECT_EQ(Waiting(), "") << "the first report finds no minigame yet";
    auto* block = static_cast<qe::scripts::CMinigameBlock*>(Block("M"));
    block->Block();
    EXPECT_EQ(Waiting(), "");
    block->Unblock();
    EXPECT_EQ(Waiting(), "M@20,20");
    EXPECT_EQ(Ready(), "");
    Overlay().SetVisible(true);
    EXPECT_TRUE(SquareAt(Render(), 20, 20, kDarkRed));
    // A repeated report replaces the mark. If the old one were still counted, the new one would
    // move to -7, 20.
    block->Unblock();
    EXPECT_EQ(Waiting(), "M@20,20") << "one mark per block";
    game.SetSceneObject(nullptr);
    block->Unblock();
    EXPECT_EQ(Waiting(), "") << "a minigame without an object drops the mark";
    game.SetSceneObject(Object("o"));
    block->Unblock();
    EXPECT_EQ(Waiting(), "M@20,20");
    block->Block();
    EXPECT_EQ(Waiting(), "") << "any other report drops it";
}

TEST_F(CheatOverlayTest, InvisibleOverlayDrawsNothingButKeepsItsMarksAndMessages)
{
    const CLogWatch log;
    Make(ImageAt("o", 32, 32), ActionXml("A", "o", "o") + ActionXml("B", "missing", "o"));
    EXPECT_FALSE(Overlay().IsVisible());
    // The count covers B too, whose object is missing. Hiding the overlay affects drawing, not the
    // marks or the message.
    EXPECT_EQ(Overlay().GetReadyCount(), 2u);
    EXPECT_EQ(log.Count("message: Can't find scene object in block 'B'!"), 1);
    const CImage image = Render();
    EXPECT_EQ(CountNot(image, kBackground), 0u);
}

TEST_F(CheatOverlayTest, WaitingSquaresAreDarkRedUnderTheWhiteReadyOnes)
{
    // A waits for X and sits at (40, 32); the ready X sits at (32, 32), overlapping it.
    Make(ImageAt("o", 32, 32) + ImageAt("w", 40, 32),
         ActionXml("A", "w", "w", GuidList("condition_inputs", {"X"})) + ActionXml("X", "o", "o"));
    EXPECT_EQ(Waiting(), "A@28,20");
    EXPECT_EQ(Ready(), "X@20,20");
    Overlay().SetVisible(true);
    const CImage image = Render();
    EXPECT_TRUE(SquareAt(image, 20, 20, kWhite));
    // The waiting square spans x 28 to 53 and the ready one 20 to 45. At 50 there is just the
    // waiting fill and at 53 its right outline, while 40 and 28 lie inside the ready square and
    // show which of them is drawn last.
    EXPECT_EQ(image.At(50, 32), kDarkRed);
    EXPECT_EQ(image.At(53, 32), kBlack);
    EXPECT_EQ(image.At(40, 32), kWhite) << "the ready square is drawn over the waiting one";
    EXPECT_EQ(image.At(28, 32), kWhite) << "the waiting square's outline is covered too";
}

TEST_F(CheatOverlayTest, ShownToolTipDrawsTheBlockIdInTheCheatFont)
{
    AddCheatFont();
    Make(ImageAt("o", 12, 12), ActionXml("AB", "o", "o"));
    ASSERT_EQ(Overlay().GetReadyCount(), 1u);
    CCheat& mark = *Overlay().GetReadyMark(0);
    // The object at 12, 12 puts the square at 0, 0 to 25, 25, so a tooltip at 30, 40 doesn't
    // overlap it.
    mark.SetToolTip(true, 30, 40);
    Overlay().SetVisible(true);
    const CLogWatch log;
    const CImage overlay = Render();
    zj::fonts::CFont* font = qe::scripts::GetCheatFont();
    ASSERT_NE(font, nullptr);
    // Repeats the overlay's drawing by hand in the same order: backdrop, fill, outline, then text.
    // The images are compared whole, so a change in the order, the colours or the text arguments
    // of the overlay has to be made here too.
    const CImage expected = Draw([&] {
        Object("backdrop")->Render(m_renderer);
        const zj::misc::CVector2 corners[4] = {{0, 0}, {25, 0}, {25, 25}, {0, 25}};
        m_renderer.FillQuad(corners, zj::graphics::CColor(kWhite));
        m_renderer.DrawRect({0, 0, 25, 25}, zj::graphics::CColor(kBlack));
        m_renderer.DrawText(font, u"AB", 30, 40, 2, 2, zj::graphics::CColor(kWhite), zj::graphics::CColor(kBlack));
    });
    EXPECT_EQ(overlay.pixels, expected.pixels);
    // Equal images alone would also pass if neither drawing produced any text, so one pixel of the
    // glyph is checked for itself.
    EXPECT_EQ(overlay.At(32, 45), kWhite) << "the A glyph";
    EXPECT_EQ(log.Count("Cheat's tooltips are disabled"), 0);
    mark.SetToolTip(false, 30, 40);
    EXPECT_EQ(Render().At(32, 45), kBackground);
}

// AddCheatFont is left out on purpose, so the lookup for the tooltip fails.
TEST_F(CheatOverlayTest, WithoutTheCheatFontTooltipsAreOffWithOneWarning)
{
    Make(ImageAt("o", 12, 12), ActionXml("AB", "o", "o"));
    Overlay().GetReadyMark(0)->SetToolTip(true, 30, 40);
    Overlay().SetVisible(true);
    // Starting the watch after Make is early enough, because the warning comes with drawing. Two
    // renders with one message show that the failed lookup is remembered.
    const CLogWatch log;
    const CImage first = Render();
    const CImage second = Render();
    EXPECT_EQ(log.Count(LogLine("message", 1,
                                "caption: Warning\nmessage: Font 'cheatfont' is not found. Cheat's tooltips are disabled.")),
              1)
        << log.Text();
    // Losing the tooltip leaves the mark's square as it was.
    EXPECT_TRUE(SquareAt(first, 0, 0, kWhite));
    EXPECT_EQ(first.At(32, 45), kBackground);
    EXPECT_EQ(first.pixels, second.pixels);
    EXPECT_EQ(qe::scripts::GetCheatFont(), nullptr);
}

} // namespace
} // namespace qe::test
