/*
 * Exercises two ways of measuring what a frame draws: the per-asset fill histories of
 * CFillStatistics, and CRenderSnapshot, which records one frame. The history tests add areas to
 * the current frame and call NextFrame to age them. The snapshot tests feed events straight into
 * the object and read back its totals, surface list and log. The CapturedFrame tests go through
 * the renderer instead: capture is requested on the batch, starts with the next BeginFrame and
 * ends in EndFrame, where the file is written if a user data folder is known. A fixed clock makes
 * the file name predictable.
 */
#include "engine/graphics/FillStatistics.h"
#include "engine/graphics/RenderSnapshot.h"

#include "engine/core/AppSettings.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/graphics/tests/GraphicsTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

namespace {

using namespace zj::graphics;
using namespace zj::graphics::test;
using platform::os::test::CScopedCurrentFolder;
using platform::os::test::CScopedEnvironment;
using platform::os::test::ReadText;

std::tm TuesdayFifteenthDecember2026()
{
    // The fields use the C library's offsets: years from 1900, months from 0 (11 is December) and
    // weekdays from Sunday as 0 (2 is Tuesday). No mktime call works out the weekday, so it has to
    // be set by hand to match the date.
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 15;
    time.tm_wday = 2;
    time.tm_hour = 1;
    time.tm_min = 7;
    time.tm_sec = 47;
    return time;
}

TEST(FillStatistics, AValueLeavesTheHistoryAfterThirtyTwoFrames)
{
    CFillStatistics statistics;
    const zj::res::CAssetKey id = zj::res::MakeKey("tree");
    // An entry is the area times the count, so 12.5 * 2 gives 25 here and 3 * 1 gives 3 for the
    // texture area. Drawn and texture areas go into separate histories.
    statistics.AddDrawnArea(id, 12.5f, 2);
    statistics.AddTextureArea(id, 3, 1);
    EXPECT_EQ(statistics.GetDrawnHistory()[0], 25);
    ASSERT_NE(statistics.FindDrawnHistory(id), nullptr);
    EXPECT_EQ((*statistics.FindDrawnHistory(id))[0], 25);
    // Slot 0 is the current frame and each NextFrame moves values one slot on, so after 31 calls
    // the entry sits in slot 31, the last one.
    for (int frame = 0; frame < 31; ++frame)
        statistics.NextFrame();
    EXPECT_EQ(statistics.GetDrawnHistory()[31], 25);
    EXPECT_EQ((*statistics.FindTextureHistory(id))[31], 3);
    // The 32nd call drops the entry and the 33rd checks that it does not come back.
    for (int frame = 31; frame < 33; ++frame)
        statistics.NextFrame();
    for (float value : statistics.GetDrawnHistory())
        EXPECT_EQ(value, 0);
    // The asset is still found once its values have aged out: its history is all zeros, not a null
    // pointer.
    for (float value : *statistics.FindDrawnHistory(id))
        EXPECT_EQ(value, 0);
}

TEST(FillStatistics, AssetsKeepTheirOwnHistories)
{
    CFillStatistics statistics;
    const zj::res::CAssetKey a = zj::res::MakeKey("a");
    const zj::res::CAssetKey b = zj::res::MakeKey("b");
    statistics.AddDrawnArea(a, 1, 1);
    statistics.AddDrawnArea(b, 2, 1);
    // The second area for the same asset in one frame is added to the first: 1 + 4 = 5 for that
    // asset, and 1 + 2 + 4 = 7 over both.
    statistics.AddDrawnArea(a, 4, 1);
    EXPECT_EQ((*statistics.FindDrawnHistory(a))[0], 5);
    EXPECT_EQ((*statistics.FindDrawnHistory(b))[0], 2);
    EXPECT_EQ(statistics.GetDrawnHistory()[0], 7);
    // An asset that never had a texture area has no texture history at all, so callers have to
    // test the pointer before using it.
    EXPECT_EQ(statistics.FindTextureHistory(a), nullptr);
}

TEST(RenderSnapshot, RebindingASurfaceCountsAsSubOptimal)
{
    CSurface a(32, 16, 0, PixelFormatBGRA8);
    CSurface b(8, 8, 0, PixelFormatBGRA8);
    CRenderSnapshot snapshot;
    snapshot.OnTextureChange(&a);
    snapshot.OnTextureChange(&b);
    // The third change goes back to a surface that was already bound earlier, which makes it the
    // one sub-optimal change. The surface list gains no entry for it; only the count of the first
    // entry rises to 2.
    snapshot.OnTextureChange(&a);
    ASSERT_EQ(snapshot.GetUsedSurfaces().size(), 2u);
    EXPECT_EQ(snapshot.GetUsedSurfaces()[0].textureChanges, 2u);
    EXPECT_EQ(snapshot.GetUsedSurfaces()[1].textureChanges, 1u);
    EXPECT_EQ(snapshot.GetSubOptimalChanges(), 1u);
    EXPECT_EQ(snapshot.GetTotalTextureChanges(), 3u);
    // The log numbers surfaces from 1 in order of first use. The name follows the colon, and it is
    // empty because this surface has none.
    EXPECT_EQ(snapshot.GetRenderLog()[2], "texture change: #1(32x16): ");
}

TEST(RenderSnapshot, TriangleAreasAreCountedInPixelsAndTexels)
{
    CSurface surface(4, 4, 0, PixelFormatBGRA8);
    CRenderSnapshot snapshot;
    snapshot.OnTextureChange(&surface);
    // The last two values of a vertex are u and v. The legs of 10 pixels give 10 * 10 / 2 = 50
    // pixels, and half of the 4 x 4 texture gives 8 texels.
    const CRenderVertex triangle[3] = {{0, 0, 0, 1, 0xFF000000u, 0, 0, 0}, {10, 0, 0, 1, 0xFF000000u, 0, 1, 0},
        {0, 10, 0, 1, 0xFF000000u, 0, 0, 1}};
    snapshot.OnFlush(PrimitiveTriangleList, triangle, 3);
    EXPECT_FLOAT_EQ(snapshot.GetTotalPixels(), 50);
    EXPECT_FLOAT_EQ(snapshot.GetTotalTexels(), 8);
    EXPECT_EQ(snapshot.GetTotalTriangles(), 1u);
    EXPECT_EQ(snapshot.GetUsedSurfaces()[0].verticesPushed, 3u);
    EXPECT_EQ(snapshot.GetRenderLog()[1], "push a TriangleList with 3 vertices:");
    // The > marks the first vertex of the triangle; the other lines have a space in its place, so
    // the columns stay aligned.
    EXPECT_EQ(snapshot.GetRenderLog()[2], "    >x=   0.0 y=   0.0 u=0.00 v=0.00 a=255 r=  0 g=  0 b=  0");
    EXPECT_EQ(snapshot.GetRenderLog()[3], "     x=  10.0 y=   0.0 u=1.00 v=0.00 a=255 r=  0 g=  0 b=  0");
}

TEST(RenderSnapshot, DegenerateTrianglesAddNothing)
{
    CRenderSnapshot snapshot;
    // Binding no texture is recorded like a surface of size 0 x 0, so the triangle below has an
    // entry to belong to but can fetch no texels.
    snapshot.OnTextureChange(nullptr);
    // Collinear points whose side lengths round so that Heron's product turns negative.
    const CRenderVertex line[3] = {{0.1f, 0.3f, 0, 1, 0, 0, 0, 0}, {1234.7f, 3704.4f, 0, 1, 0, 0, 0, 0},
        {617.4f, 1852.35f, 0, 1, 0, 0, 0, 0}};
    snapshot.OnFlush(PrimitiveTriangleList, line, 3);
    // The square root of a negative product would be NaN, and one NaN would spoil the running
    // total for the rest of the frame.
    EXPECT_TRUE(std::isfinite(snapshot.GetTotalPixels()));
    EXPECT_LT(snapshot.GetTotalPixels(), 1.0f);
    EXPECT_EQ(snapshot.GetTotalTexels(), 0);
    EXPECT_EQ(snapshot.GetRenderLog()[0], "texture change: #1(0x0): zero texture");
}

TEST(RenderSnapshot, BlendChangesAreNamed)
{
    CRenderSnapshot snapshot;
    snapshot.OnBlendChange(BlendAdditive);
    snapshot.OnAlphaBlendChange(AlphaBlendFollowRGB);
    // A mode without a name is counted but leaves no log line: three changes, two lines. Colour
    // and alpha blend changes share the one counter.
    snapshot.OnBlendChange(7);
    EXPECT_EQ(snapshot.GetRenderLog(),
        (std::vector<std::string>{"blend mode change: BlendAdditive", "alpha-blend mode change: AlphaBlendFollowRGB"}));
    EXPECT_EQ(snapshot.GetTotalBlendChanges(), 3u);
}

TEST(RenderSnapshot, FileIsNamedAfterTheLocalTime)
{
    EXPECT_EQ(CRenderSnapshot::MakeFileName(TuesdayFifteenthDecember2026()), "render_snapshot_at_Tue_Dec_15_01_07_47_2026");
    std::tm early = TuesdayFifteenthDecember2026();
    // A one-digit day is padded to two places and the pad becomes an underscore too, hence the two
    // underscores before the 5.
    early.tm_mday = 5;
    early.tm_wday = 6;
    EXPECT_EQ(CRenderSnapshot::MakeFileName(early), "render_snapshot_at_Sat_Dec__5_01_07_47_2026");
}

TEST(RenderSnapshot, UnopenablePathWritesNothing)
{
    platform::os::test::CTestFolder folder;
    CRenderSnapshot snapshot;
    // The folder does not exist. Write has to report failure without creating it, and an empty
    // path fails in the same way.
    EXPECT_FALSE(snapshot.Write(zj::fs::CPath(zj::core::Utf8ToWide(folder / "missing")), TuesdayFifteenthDecember2026()));
    EXPECT_FALSE(snapshot.Write(zj::fs::CPath(), TuesdayFifteenthDecember2026()));
    EXPECT_NE(access((folder / "missing").c_str(), F_OK), 0);
}

// A program folder with its settings and a user data root inside the test's own folder.
class CapturedFrame : public CRendererTest {
protected:
    CapturedFrame()
    {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(::mkdir(m_program.c_str(), 0700), 0);
        platform::os::test::WriteText(m_program + "/game.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Maker\" product=\"Farm\"/>\n");
        CScopedEnvironment::Set("XDG_DATA_HOME", m_data.c_str());
        EXPECT_EQ(::chdir(m_program.c_str()), 0);
        // Settings read earlier would describe another folder. Dropping them last, once the file,
        // the environment and the current folder are in place, makes the next GetAppSettings read
        // this program folder.
        zj::core::DestroyAppSettings();
    }

    ~CapturedFrame() override
    {
        // Settings and file access list are global, so they go before the folder they refer to is
        // removed with the members.
        zj::core::DestroyAppSettings();
        zj::fs::DestroyDefaultFileAccessList();
    }

    std::string SnapshotPath() const { return m_data + "/Maker/Farm/render_snapshot_at_Tue_Dec_15_01_07_47_2026"; }

    CScopedCurrentFolder m_currentFolder;
    CScopedEnvironment m_environment{"XDG_DATA_HOME"};
    platform::os::test::CTestFolder m_folder;
    // Both paths are built from m_folder, so they must stay declared after it: members are
    // initialised in order of declaration.
    const std::string m_program = m_folder.Path() + "/program";
    const std::string m_data = m_folder.Path() + "/data";
};

TEST_F(CapturedFrame, WritesHeaderTableAndRenderLog)
{
    ASSERT_FALSE(zj::core::GetAppSettings()->GetUserDataFolder().IsEmpty());
    StartWindowed(64, 64, 64, 64);
    auto texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    CRenderBatch& batch = m_renderer.GetBatch();
    batch.SetSnapshotClock(TuesdayFifteenthDecember2026);
    batch.SetCaptureStatistics(true);
    EXPECT_FALSE(batch.IsCapturing()); // from the next scene on
    ASSERT_TRUE(m_renderer.BeginFrame());
    EXPECT_TRUE(batch.IsCapturing());
    m_renderer.DrawImage(texture->get(), {0, 0, 10, 10}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    m_renderer.EndFrame();
    EXPECT_FALSE(batch.IsCapturing());

    const std::string text = ReadText(SnapshotPath());
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the file begins with this text. The 64 bytes are 4 x 4 pixels of 4 bytes.
    EXPECT_EQ(text.rfind("General statistics:\nTotal video memory used to draw this frame: 64 bytes\n"
                         "Total texture state changes occurs: ",
                  0),
        0u)
        << text;
    EXPECT_NE(text.find("Total triangles drawn: 2\n"), std::string::npos);
    // The image is a quad of two triangles covering 10 x 10 pixels. The empty source rectangle
    // fetches the whole 4 x 4 texture, which is 16 texels or 64 bytes, so the ratio to its memory
    // in the table is 1.00.
    EXPECT_NE(text.find("Total pixels rasterized: 100\nTotal texels fetched: 16\n\nUsed surfaces list:\n"), std::string::npos);
    EXPECT_NE(text.find("  #,   sx,   sy,    vmem, tc,     vp,     pr,     tf,      bf, bf/vmem, filename\n"),
        std::string::npos);
    // The scene starts with both stages bound to no texture.
    EXPECT_NE(text.find("  1,    0,    0,       0,  2,      0,      0,      0,       0,    0.00, zero texture\n"
                        "  2,    4,    4,      64,  1,      6,    100,     16,      64,    1.00, \n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("texture change: #2(4x4): \n"), std::string::npos);
    EXPECT_NE(text.find("\nRender log:\n"), std::string::npos);
    // Positions are shifted by half a pixel, because Direct3D 9 puts pixel centres on whole
    // coordinates; the corner at 0 is therefore logged as -0.5.
    EXPECT_NE(text.find("push a TriangleList with 6 vertices:\n    >x=  -0.5 y=  -0.5 u=0.00 v=0.00"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 19), "End of render log.\n");

    // The next frame is not captured.
    ::unlink(SnapshotPath().c_str());
    ASSERT_TRUE(m_renderer.BeginFrame());
    EXPECT_FALSE(batch.IsCapturing());
    m_renderer.EndFrame();
    // The first file was deleted above, so finding none here proves that the capture request
    // covered a single frame.
    EXPECT_NE(access(SnapshotPath().c_str(), F_OK), 0);
}

TEST_F(CapturedFrame, WithoutAUserDataFolderNothingIsWrittenAndTheRecordGoes)
{
    ::unlink((m_program + "/game.xml").c_str());
    zj::core::DestroyAppSettings();
    ASSERT_TRUE(zj::core::GetAppSettings()->GetUserDataFolder().IsEmpty());
    StartWindowed(64, 64, 64, 64);
    CRenderBatch& batch = m_renderer.GetBatch();
    batch.SetSnapshotClock(TuesdayFifteenthDecember2026);
    batch.SetCaptureStatistics(true);
    ASSERT_TRUE(m_renderer.BeginFrame());
    // A missing folder does not stop the capture itself. It runs to EndFrame as usual, and only
    // the writing is left out.
    EXPECT_TRUE(batch.IsCapturing());
    m_renderer.EndFrame();
    EXPECT_FALSE(batch.IsCapturing());
    EXPECT_NE(access(SnapshotPath().c_str(), F_OK), 0);
}

} // namespace
