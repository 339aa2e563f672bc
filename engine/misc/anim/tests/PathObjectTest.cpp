/*
 * Tests a clip object that wraps one curve path: loading from a record, frame access, hit testing,
 * cloning and drawing. Several tests parse one shared corner-shaped clip and load it through
 * LoadCorner; the others build an object with no record. Data runs from clip text to a parsed
 * block, to the object, to the path it holds, which the checks then read. The drawing tests also
 * need a begun frame, which is ended before its pixels are read back.
 */
#include "engine/misc/anim/PathObject.h"

#include "engine/graphics/tests/GraphicsTestSupport.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "engine/misc/anim/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;
using zj::misc::CVector2;

// From (50, 50) right to (150, 50), then down to (150, 150), in straight segments.
const char* const kCorner = "<path id=\"corner\" p=\"50 50\" py=\"0 0 100 0 100 100 0 100\" closed=\"0\" vis=\"true\">"
                            "<p p1=\"0 0\" p2=\"0 0\" a=\"0 0\"/><p p1=\"1 0\" p2=\"1 0\" a=\"1 0\"/>"
                            "<p p1=\"1 1\" p2=\"1 1\" a=\"1 1\"/></path>";

std::unique_ptr<CPathObject> LoadCorner(ClipBlock& block)
{
    block = ParseClip(ClipDocument(kCorner));
    auto object = std::make_unique<CPathObject>(nullptr);
    // If parsing fails the object stays without points, so the tests report wrong values instead
    // of reading a record from an empty block.
    if (block)
        object->LoadFromRecord(FirstRecord(block), nullptr);
    return object;
}

TEST(PathObject, TakesItsFrameAndPointsFromTheRecord)
{
    ClipBlock block;
    const auto object = LoadCorner(block);
    EXPECT_STREQ(object->GetTypeName(), "path");
    EXPECT_EQ(object->GetTypeName(), CPathObject::kTypeName);
    EXPECT_FALSE(object->IsClosed());
    EXPECT_EQ(object->GetPath().GetPointCount(), 3);
    EXPECT_EQ(object->GetPosition().x, 50.0f);
    EXPECT_EQ(object->GetCorners().points[2].x, 100.0f);
    EXPECT_NEAR(object->GetPath().GetLength(), 200.0f, 1e-3f);
    // Not normalised at load: the authored unit coordinates stay.
    EXPECT_EQ(object->GetPath().GetPoint(1)->anchor.x, 1.0f);
    // Parameter 1 is the end of an open path: anchor (1, 1) times the frame's 100, plus the
    // position 50, gives 150 on both axes.
    const CVector2 end = object->GetPath().GetPointAt(1.0f);
    EXPECT_NEAR(end.x, 150.0f, 1e-3f);
    EXPECT_NEAR(end.y, 150.0f, 1e-3f);
    // A second load starts over.
    object->LoadFromRecord(FirstRecord(block), nullptr);
    EXPECT_EQ(object->GetPath().GetPointCount(), 3);
}

TEST(PathObject, FrameGettersAndSettersAreThePathsFrame)
{
    CPathObject object(nullptr);
    object.SetPositionRaw({5, 6});
    object.SetAngle(0.25f);
    // The corners run round the frame from its smallest x and y, so index 1 is (3, -2) and index 2
    // is (3, 4).
    object.SetCorners(ClipCorners{{{-1, -2}, {3, -2}, {3, 4}, {-1, 4}}});
    const ClipGeometry frame = object.GetPath().GetFrame();
    EXPECT_EQ(frame.position.x, 5.0f);
    EXPECT_EQ(frame.position.y, 6.0f);
    EXPECT_EQ(frame.angle, 0.25f);
    EXPECT_EQ(frame.corners.points[2].y, 4.0f);
    EXPECT_EQ(object.GetAngle(), 0.25f);
    EXPECT_EQ(object.GetCorners().points[0].x, -1.0f);
    const ClipGeometry geometry = object.GetGeometry();
    EXPECT_EQ(geometry.position.x, 5.0f);
    EXPECT_EQ(geometry.corners.points[1].x, 3.0f);

    // It has no visual state of its own.
    object.SetColor(zj::graphics::CColor(0x80112233u));
    object.SetFlip(3);
    object.SetControlFlags(4);
    object.SetAdditive(true);
    object.ResetCorners();
    // The setters above are accepted but leave no trace: the colour stays opaque white and the
    // rest zero or false.
    EXPECT_EQ(object.GetColor().ToArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(object.GetFlip(), 0);
    EXPECT_EQ(object.GetControlFlags(), 0);
    EXPECT_FALSE(object.GetAdditive());
    EXPECT_EQ(object.GetCorners().points[0].x, -1.0f);
    EXPECT_TRUE(object.PrepareResources());
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
struct HitCase {
    const char* name;
    CVector2 point;
    bool hit;
};

class PathObjectHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(PathObjectHit, WithinThreeUnitsOfTheCurve)
{
    ClipBlock block;
    const auto object = LoadCorner(block);
    EXPECT_EQ(object->HitTest(GetParam().point), GetParam().hit);
}

// The sides run along y 50 and x 150. 52.9 is 2.9 away and hits, 53.1 is 3.1 away and misses. (48,
// 51) lies before the start but only about 2.24 from the anchor (50, 50), while (140, 60) is 10
// from both sides, so the region the corner encloses does not count.
INSTANTIATE_TEST_SUITE_P(Table, PathObjectHit,
    ::testing::Values(HitCase{"OnTheCurve", {100, 50}, true}, HitCase{"JustInside", {100, 52.9f}, true},
        HitCase{"JustOutside", {100, 53.1f}, false}, HitCase{"OnTheSecondSide", {147.5f, 120}, true},
        HitCase{"InTheCornersInside", {140, 60}, false}, HitCase{"BeyondTheStart", {48, 51}, true},
        HitCase{"FarAway", {0, 0}, false}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST(PathObject, APathWithoutSegmentsIsHitEverywhere)
{
    CPathObject object(nullptr);
    EXPECT_TRUE(object.HitTest({1000, -1000}));
    object.GetPath().AddPoint({{0, 0}, {0, 0}, {0.5f, 0.5f}});
    EXPECT_TRUE(object.HitTest({1000, -1000}));
}

TEST(PathObject, ACloneCopiesThePath)
{
    ClipBlock block;
    const auto object = LoadCorner(block);
    const std::unique_ptr<CClipObject> clone = object->Clone();
    auto* copy = dynamic_cast<CPathObject*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPath().GetPointCount(), 3);
    // Different addresses show that the clone has points of its own and does not share those of
    // the source.
    EXPECT_NE(copy->GetPath().GetPoint(0), object->GetPath().GetPoint(0));
    EXPECT_FLOAT_EQ(copy->GetPath().GetLength(), object->GetPath().GetLength());
    EXPECT_EQ(copy->GetRecord(), object->GetRecord());
}

// Drawn through the renderer into the software device of a 200 x 200 window.
class PathDrawing : public zj::graphics::test::CRendererTest {
protected:
    void SetUp() override
    {
        StartWindowed(200, 200, 200, 200);
        // A fatal failure in SetUp keeps the test body from running, so nothing is drawn outside a
        // frame.
        ASSERT_TRUE(m_renderer.BeginFrame());
    }

    zj::graphics::test::CImage Finish()
    {
        // The frame has to end before the pixels are read, so Finish belongs after the last Draw
        // and is called once per test.
        m_renderer.EndFrame();
        return ReadBackBuffer();
    }

    // Yellow somewhere in the box from (x0, y0) to (x1, y1), inclusive.
    static bool YellowIn(const zj::graphics::test::CImage& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
    {
        // Both ends are included, so x1 and y1 may be at most 199 in an image of 200 x 200.
        for (uint32_t y = y0; y <= y1; ++y) {
            for (uint32_t x = x0; x <= x1; ++x) {
                if (image.At(x, y) == kYellow)
                    return true;
            }
        }
        return false;
    }
};

TEST_F(PathDrawing, DrawsYellowLinesAlongTheCurveAndMarksTheAnchors)
{
    ClipBlock block;
    const auto object = LoadCorner(block);
    object->Draw(m_renderer);
    const zj::graphics::test::CImage image = Finish();
    ASSERT_EQ(image.width, 200u);
    // Along both sides, within a pixel of the exact line.
    for (uint32_t x : {60u, 100u, 140u})
        EXPECT_TRUE(YellowIn(image, x, 49, x, 50)) << x;
    for (uint32_t y : {60u, 100u, 140u})
        EXPECT_TRUE(YellowIn(image, 149, y, 150, y)) << y;
    // The 4 x 4 outline around the last anchor: its bottom edge, which no line reaches.
    EXPECT_TRUE(YellowIn(image, 148, 151, 148, 152));
    EXPECT_TRUE(YellowIn(image, 152, 151, 152, 152));
    EXPECT_TRUE(YellowIn(image, 151, 148, 152, 148)); // right edge beside the arriving line
    EXPECT_EQ(image.At(150, 154), kBlack);
    // And around the first anchor, left of where the line starts.
    EXPECT_TRUE(YellowIn(image, 47, 48, 48, 48));
    EXPECT_EQ(image.At(45, 50), kBlack);
    // Nothing else.
    EXPECT_EQ(image.At(100, 100), kBlack);
    EXPECT_EQ(image.At(100, 54), kBlack);
    EXPECT_EQ(image.At(146, 100), kBlack);
}

TEST_F(PathDrawing, AnInvisiblePathDrawsNothing)
{
    ClipBlock block;
    const auto object = LoadCorner(block);
    // The record asks for a visible path, so it has to be hidden after loading.
    object->SetVisible(false);
    object->Draw(m_renderer);
    const zj::graphics::test::CImage image = Finish();
    ASSERT_EQ(image.width, 200u);
    EXPECT_FALSE(YellowIn(image, 0, 0, 199, 199));
}

} // namespace
