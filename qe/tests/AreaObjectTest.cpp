// Area objects: the polygon hit test over its edge cases, the points' mean as position,
// bounds, and the debug outline drawn only with "debug_render".
#include "engine/core/AppSettings.h"
#include "qe/AreaObject.h"
#include "qe/tests/SceneObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qe::test {
namespace {

using CPoints = std::vector<std::pair<int, int>>;

// An empty list of points gives an area element without children, which the tests use for an area
// that has no points.
std::string AreaXml(const std::string& id, const CPoints& points)
{
    std::string xml = "<area id=\"" + id + "\">";
    for (const auto& [x, y] : points)
        xml += "<point offset=\"" + std::to_string(x) + " " + std::to_string(y) + "\"/>";
    return xml + "</area>";
}

const CPoints kSquare = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
// The line y = 30 runs along the edge (50, 30) - (30, 30).
const CPoints kEll = {{10, 10}, {50, 10}, {50, 30}, {30, 30}, {30, 50}, {10, 50}};
// The line y = 30 passes through the vertices (50, 30) and (10, 30), whose neighbours
// lie above and below it.
const CPoints kDiamond = {{30, 10}, {50, 30}, {30, 50}, {10, 30}};
// The vertex (30, 30) touches the line y = 30 from above.
const CPoints kTriangle = {{10, 10}, {50, 10}, {30, 30}};
// The vertex (30, 30) of the notch touches the line y = 30 from below.
const CPoints kNotched = {{10, 10}, {50, 10}, {50, 50}, {30, 30}, {10, 50}};

struct CAreaCase {
    const char* name;
    CPoints points;
    int x, y;
    bool hit;
};

class AreaObjectTest : public CSceneObjectTest {};

class AreaHitTest : public AreaObjectTest, public ::testing::WithParamInterface<CAreaCase> {};

// A point is inside when the outline is crossed an odd number of times beside it, so the cases aim
// at lines where a crossing could be counted twice or missed.
TEST_P(AreaHitTest, CountsCrossingsOnBothSides)
{
    MakeLevel(AreaXml("a", GetParam().points));
    std::unique_ptr<CAreaObject> area = Load<CAreaObject>(0);
    EXPECT_EQ(area->HitTest(Pt(GetParam().x, GetParam().y)), GetParam().hit);
}

// In the diamond the line y = 30 meets the outline at two vertices, and each must count once: one
// on either side of (30, 30), but two on the same side of (60, 30). A vertex that merely touches
// the line must not change odd to even. Counted once, (30, 30) would put (20, 30) inside the
// triangle and outside the notched shape. Borders are not treated alike: both upright sides of the
// square are hits, while (40, 30) on the level edge of kEll is not.
INSTANTIATE_TEST_SUITE_P(Polygons, AreaHitTest,
    ::testing::Values(CAreaCase{"inside", kSquare, 20, 20, true}, CAreaCase{"outsideRight", kSquare, 40, 20, false},
        CAreaCase{"outsideLeft", kSquare, 5, 20, false}, CAreaCase{"outsideBelow", kSquare, 20, 35, false},
        CAreaCase{"onCountedEdge", kSquare, 10, 20, true}, CAreaCase{"onRightEdge", kSquare, 30, 20, true},
        CAreaCase{"besideHorizontalEdge", kEll, 20, 30, true}, CAreaCase{"pastHorizontalEdge", kEll, 40, 30, false},
        CAreaCase{"throughVerticesInside", kDiamond, 30, 30, true},
        CAreaCase{"throughVerticesOutside", kDiamond, 60, 30, false},
        CAreaCase{"touchingVertexFromAbove", kTriangle, 20, 30, false},
        CAreaCase{"insideTriangle", kTriangle, 30, 20, true},
        CAreaCase{"touchingVertexFromBelow", kNotched, 20, 30, true},
        CAreaCase{"twoPoints", CPoints{{10, 10}, {30, 30}}, 20, 20, false},
        CAreaCase{"twoPointsOnTheLine", CPoints{{10, 20}, {30, 20}}, 20, 20, false}),
    [](const ::testing::TestParamInfo<CAreaCase>& info) { return std::string(info.param.name); });

TEST_F(AreaObjectTest, PositionIsTheMeanAndMovesEveryPoint)
{
    MakeLevel(AreaXml("a", {{10, 10}, {30, 10}, {30, 40}}) + AreaXml("b", {}));
    std::unique_ptr<CAreaObject> area = Load<CAreaObject>(0);
    EXPECT_EQ(area->GetType(), CSceneObject::kTypeArea);
    // The mean of the points is (70 / 3, 60 / 3), which differs from the centre of the bounds,
    // (20, 25); the three uneven points are chosen to tell the two apart.
    EXPECT_FLOAT_EQ(area->GetPosition().x, 70.0f / 3);
    EXPECT_FLOAT_EQ(area->GetPosition().y, 20.0f);
    EXPECT_EQ(area->GetSize().x, 20.0f);
    EXPECT_EQ(area->GetSize().y, 30.0f);
    const CAreaObject::CBounds bounds = area->GetBounds();
    EXPECT_EQ(std::vector<float>({bounds.minX, bounds.minY, bounds.maxX, bounds.maxY}),
        std::vector<float>({10, 10, 30, 40}));
    const zj::graphics::CRectF rect = area->GetRect();
    EXPECT_EQ(std::vector<float>({rect.x, rect.y, rect.width, rect.height}), std::vector<float>({10, 10, 20, 30}));
    // Shifts each point by the way from the old mean to the new one, so the last point goes from y
    // = 40 to 40 - 20 = 20. The mean of 70 / 3 is not exact in float, hence the tolerances from
    // here on.
    area->SetPosition(0, 0);
    EXPECT_NEAR(area->GetPosition().x, 0.0f, 1e-5f);
    EXPECT_NEAR(area->GetPosition().y, 0.0f, 1e-5f);
    EXPECT_NEAR(area->GetPoints()[2].y, 20.0f, 1e-5f);
    EXPECT_NEAR(area->GetRect().width, 20.0f, 1e-5f) << "moved, not reshaped";
    // Size and angle do not change an area.
    area->SetSize(100, 100);
    area->SetAngle(1);
    EXPECT_NEAR(area->GetSize().x, 20.0f, 1e-5f);
    EXPECT_EQ(area->GetAngle(), 0.0f);
    EXPECT_TRUE(area->FinishLoading());
    zj::res::CAssetIdList ids;
    // An area is drawn from its points and names no assets, so there is nothing to load and the
    // list stays empty.
    EXPECT_EQ(area->GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    EXPECT_TRUE(ids.empty());

    std::unique_ptr<CAreaObject> empty = Load<CAreaObject>(1);
    // Without points the mean would be 0 / 0; position and size have to be plain zeros instead.
    EXPECT_EQ(empty->GetPosition().x, 0.0f);
    EXPECT_EQ(empty->GetSize().y, 0.0f);
    EXPECT_EQ(empty->GetRect().width, 0.0f);
}

TEST_F(AreaObjectTest, CloneCopiesThePoints)
{
    MakeLevel(AreaXml("a", kSquare));
    std::unique_ptr<CAreaObject> area = Load<CAreaObject>(0);
    std::unique_ptr<CSceneObject> copy = area->Clone();
    // Moves the original square to 90..110 on both axes. The point (20, 20) still hits the copy,
    // which shows that the two do not share their points.
    area->SetPosition(100, 100);
    EXPECT_TRUE(copy->HitTest(Pt(20, 20)));
    EXPECT_FALSE(area->HitTest(Pt(20, 20)));
    EXPECT_EQ(zj::res::KeyText(copy->GetId()), "a");
}

// "debug_render" is read once per process; each draw here reads it anew and the test
// leaves the next reader to read it again.
class AreaDebugDrawTest : public AreaObjectTest {
protected:
    // Runs even when a check fails, so a value read in this test does not reach later ones in the
    // same process.
    ~AreaDebugDrawTest() override { CAreaObject::ForgetDebugRenderSettingForTests(); }

    // Draws the area under a given value of the setting. The file must be written before the
    // loaded settings are destroyed and the remembered value is forgotten; if either were kept,
    // the drawing would follow the earlier value.
    CImage DrawWithSetting(CAreaObject& area, const std::string& value)
    {
        Write("game.xml", "<?xml version=\"1.0\"?><settings debug_render=\"" + value + "\"/>");
        zj::core::DestroyAppSettings();
        CAreaObject::ForgetDebugRenderSettingForTests();
        return DrawObject(area);
    }
};

TEST_F(AreaDebugDrawTest, OutlineAndCentreSquareOnlyWithTheSettingExactlyTrue)
{
    MakeLevel(AreaXml("a", kSquare));
    std::unique_ptr<CAreaObject> area = Load<CAreaObject>(0);
    const CImage shown = DrawWithSetting(*area, "true");
    // The outline is checked in the middle of the edges, away from the corners where two lines
    // meet.
    EXPECT_EQ(shown.At(20, 10), kWhite) << "top edge";
    EXPECT_EQ(shown.At(30, 20), kWhite) << "right edge";
    EXPECT_EQ(shown.At(20, 30), kWhite) << "bottom edge, the last point back to the first";
    // The square is 6 wide around the mean (20, 20), so it covers about 17 to 23: 18 and 22 lie on
    // it, 14 and 25 do not.
    EXPECT_EQ(shown.At(18, 18), kWhite) << "centre square";
    EXPECT_EQ(shown.At(22, 22), kWhite) << "centre square";
    EXPECT_EQ(shown.At(14, 14), kBlack) << "inside, off the square";
    EXPECT_EQ(shown.At(25, 20), kBlack) << "past the 6 x 6 square";
    // Runs after the draw with "true", so a remembered value would show up here as an outline. The
    // comparison is exact: a different case or a number does not switch the outline on.
    for (const char* other : {"True", "1", ""}) {
        const CImage hidden = DrawWithSetting(*area, other);
        EXPECT_EQ(zj::misc::anim::test::CClipContentTest::CountNot(hidden, kBlack), 0u) << other;
    }
}

} // namespace
} // namespace qe::test
