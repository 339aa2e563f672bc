/*
 * Checks how grass is planted, eaten, measured, searched and placed at random on the produce
 * field. Most tests play the field and then clear it, so that indexes and totals start from
 * nothing. Tufts are read back through GetTufts, whose order is the order of adding. Eating is
 * imitated with SetAmount, which takes a tuft off the field at zero or below. Tests of random
 * choices seed the platform generator, draw the expected values themselves, then seed it again
 * with the same number before calling the field.
 */
#include "FieldObjectsFixture.h"

#include "platform/crt/Rand.h"

namespace game {
namespace {

using GrassTest = FieldObjectsTest;

std::vector<zj::misc::CVector2> Positions(const CAreaProduce& field)
{
    std::vector<zj::misc::CVector2> out;
    for (const CPetFood* tuft : field.GetTufts())
        out.push_back(tuft->GetPosition());
    return out;
}

int Total(const CAreaProduce& field)
{
    int sum = 0;
    for (const CPetFood* tuft : field.GetTufts())
        sum += tuft->GetAmount();
    return sum;
}

// The shown stage children of a tuft, by number.
std::vector<int> ShownStages(CPetFood& tuft)
{
    std::vector<int> shown;
    for (int stage = 1; stage <= 7; ++stage) {
        // The lookup is dereferenced directly, so a tuft must carry all the children grass_1 to
        // grass_7, hidden ones included.
        if (!tuft.FindChild(MakeKey("grass_" + std::to_string(stage)))->HasFlag(qe::CSceneObject::kFlagHidden))
            shown.push_back(stage);
    }
    return shown;
}

TEST_F(GrassTest, APatchHoldsNineTuftsOfAHundredUnitsAndSplashes)
{
    PlayField();
    Field().RemoveAllGrass();
    Field().PlantGrass({500, 500}, true);
    // The centre comes first, then the four diagonal neighbours 10 away on both axes, then the
    // four at 17 along one axis. The order counts, because the loop compares by index.
    const std::vector<zj::misc::CVector2> expected = {{500, 500}, {510, 510}, {510, 490}, {490, 510}, {490, 490},
        {517, 500}, {483, 500}, {500, 517}, {500, 483}};
    const std::vector<zj::misc::CVector2> got = Positions(Field());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(got[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(got[i].y, expected[i].y);
    }
    // Only the sum is fixed here: 100 whole units cannot be split evenly among nine tufts, so the
    // shares must differ.
    EXPECT_EQ(Total(Field()), 100);
    EXPECT_EQ(Plays("snd_feeding"), 1);
    qe::CImageObject* splash = Objects().GetImageObject(MakeKey("water_splashes"));
    EXPECT_FALSE(splash->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_FLOAT_EQ(splash->GetPosition().x, 500.0f);
    EXPECT_FLOAT_EQ(splash->GetZ(), 768.0f);
}

TEST_F(GrassTest, APatchAtTheEdgeKeepsTheNeighboursInsideTheField)
{
    PlayField();
    Field().RemoveAllGrass();
    Field().PlantGrass({105, 500}, false);
    const std::vector<zj::misc::CVector2> got = Positions(Field());
    // Three of the nine places fall left of x = 100: two diagonal ones at 105 - 10 = 95 and one at
    // 105 - 17 = 88. They are dropped, not pushed inside, which leaves six.
    ASSERT_EQ(got.size(), 6u);
    for (const zj::misc::CVector2& at : got)
        EXPECT_GE(at.x, 100.0f);
    EXPECT_EQ(Plays("snd_feeding"), 0);
}

TEST_F(GrassTest, TheAmountPicksTheStageAndNothingLeftRemovesTheTuft)
{
    PlayField();
    Field().RemoveAllGrass();
    Field().AddGrass({400, 400}, 28);
    CPetFood* tuft = Field().GetTufts().front();
    const std::pair<int, int> table[] = {{28, 7}, {18, 7}, {17, 6}, {15, 6}, {14, 5}, {12, 5}, {11, 4}, {10, 4},
        {9, 4}, {8, 3}, {6, 3}, {5, 2}, {3, 2}, {2, 1}, {1, 1}};
    // One tuft is walked down through the edges of each stage. The pairs fit amount / 3 + 1 in
    // whole numbers, capped at 7: 17 gives 5 + 1 = 6, 2 gives 0 + 1 = 1, and 28 would give 10 but
    // stays at 7.
    for (const auto& [amount, stage] : table) {
        SCOPED_TRACE(amount);
        tuft->SetAmount(amount);
        EXPECT_EQ(ShownStages(*tuft), std::vector<int>{stage});
    }
    EXPECT_TRUE(Field().HasGrass(tuft));
    // Zero has no stage. The tuft leaves both the field's list and the scene within this call,
    // with no frame stepped in between.
    tuft->SetAmount(0);
    EXPECT_FALSE(Field().HasGrass(tuft));
    EXPECT_TRUE(Field().GetTufts().empty());
    EXPECT_FALSE(OnScene(tuft));
    EXPECT_EQ(Count("grass is over"), 1);
}

TEST_F(GrassTest, OnlyTheLastEatenTuftEndsTheGrassAndRemovingAllIsSilent)
{
    PlayField();
    Field().RemoveAllGrass();
    // The prototypes are scene objects too.
    const int prototypes = CountObjects<CPetFood>();
    Field().AddGrass({400, 400}, 5);
    Field().AddGrass({450, 400}, 5);
    // A copy of the list is needed, since the first SetAmount below shortens the field's own list
    // and would shift the second tuft to index 0.
    const std::vector<CPetFood*> tufts = Field().GetTufts();
    tufts[0]->SetAmount(0);
    EXPECT_EQ(Count("grass is over"), 0);
    // An amount below zero ends a tuft just as zero does, and being the last one it sends the
    // event.
    tufts[1]->SetAmount(-3);
    EXPECT_EQ(Count("grass is over"), 1);
    Field().PlantGrass({500, 500}, false);
    Field().RemoveAllGrass();
    EXPECT_TRUE(Field().GetTufts().empty());
    EXPECT_EQ(Count("grass is over"), 1);
    // Compared with the count taken on the cleared field, so a removed tuft left behind on the
    // scene would show up here.
    EXPECT_EQ(CountObjects<CPetFood>(), prototypes);
}

TEST_F(GrassTest, TheFieldTakesGrassBelowThirtyPlantingsOfTheFirstLevel)
{
    PlayField(1000, R"({"id": 2, "level": 1, "count": 4, "fill_price": 19})");
    Field().RemoveAllGrass();
    Field().PlantGrass({500, 500}, false);
    // By the rule in the test's name the limit is 30 * 4 = 120 units. One patch brings 100, which
    // is below it; the second makes 200, and the field refuses.
    EXPECT_TRUE(Field().CanPlantGrass());
    Field().PlantGrass({300, 400}, false);
    EXPECT_FALSE(Field().CanPlantGrass());
}

TEST_F(GrassTest, WithoutTheFirstLevelTheFieldAlwaysTakesGrass)
{
    PlayField(1000, R"({"id": 2, "level": 2, "count": 4, "fill_price": 19})");
    // Five patches bring 500 units, far above the 120 that a first level record with the same
    // count would allow.
    for (int i = 0; i < 5; ++i)
        Field().PlantGrass({500, 500}, false);
    EXPECT_TRUE(Field().CanPlantGrass());
}

TEST_F(GrassTest, TheNearestTuftIsTheFirstOfEquals)
{
    PlayField();
    Field().RemoveAllGrass();
    EXPECT_EQ(Field().FindNearestGrass({500, 500}), nullptr);
    Field().AddGrass({480, 500}, 5);
    Field().AddGrass({520, 500}, 5);
    Field().AddGrass({700, 500}, 5);
    // Both 480 and 520 are 20 away from 500, so the tuft added earlier wins. In the next check 700
    // is only 10 away from 690, and order plays no part.
    EXPECT_EQ(Field().FindNearestGrass({500, 500}), Field().GetTufts()[0]);
    EXPECT_EQ(Field().FindNearestGrass({690, 500}), Field().GetTufts()[2]);
}

TEST_F(GrassTest, PrototypeAndMirrorFollowTheDrawsAndTheTuftIsMirroredWhole)
{
    PlayField();
    Field().RemoveAllGrass();
    platform::crt::srand(7);
    std::vector<std::pair<int, bool>> expected;
    for (int i = 0; i < 6; ++i) {
        // The two draws stand in separate statements to fix their order: prototype first, mirror
        // second. AddGrass must take exactly these two per tuft, or every later tuft would get the
        // wrong values.
        const int prototype = platform::crt::rand() % 3 + 1;
        expected.emplace_back(prototype, (platform::crt::rand() & 1) != 0);
    }
    platform::crt::srand(7);
    for (int i = 0; i < 6; ++i)
        Field().AddGrass({300.0f + 30.0f * static_cast<float>(i), 400}, 10);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        CPetFood& tuft = *Field().GetTufts()[i];
        EXPECT_EQ(zj::res::KeyText(tuft.GetId()), "grass" + std::to_string(expected[i].first));
        // All seven stages are checked, not just the shown one, so that a tuft does not turn over
        // when its amount changes the picture.
        for (int stage = 1; stage <= 7; ++stage) {
            auto* child = static_cast<qe::CImageObject*>(tuft.FindChild(MakeKey("grass_" + std::to_string(stage))));
            EXPECT_EQ((child->GetFlipBits() & qe::CImageObject::kFlipH) != 0, expected[i].second) << stage;
        }
    }
}

TEST_F(GrassTest, RandomPointsReplayTheDrawsInsideTheField)
{
    PlayField();
    platform::crt::srand(7);
    const int x = platform::crt::rand() % 800 + 100;
    const int y = platform::crt::rand() % 400 + 300;
    // The second point continues the same sequence, so an extra draw in GetRandomPoint would fail
    // here. Its height range is 350 instead of 400, which keeps y at 649 or less, 50 short of the
    // full range.
    const int aboveX = platform::crt::rand() % 800 + 100;
    const int aboveY = platform::crt::rand() % 350 + 300;
    platform::crt::srand(7);
    const zj::misc::CVector2 point = Field().GetRandomPoint();
    EXPECT_FLOAT_EQ(point.x, static_cast<float>(x));
    EXPECT_FLOAT_EQ(point.y, static_cast<float>(y));
    const zj::misc::CVector2 above = Field().GetRandomPointAboveBottom();
    EXPECT_FLOAT_EQ(above.x, static_cast<float>(aboveX));
    EXPECT_FLOAT_EQ(above.y, static_cast<float>(aboveY));
    const zj::misc::CVector2 centre = Field().GetCenter();
    EXPECT_FLOAT_EQ(centre.x, 500.0f);
    EXPECT_FLOAT_EQ(centre.y, 500.0f);
}

// Mend: a field thinner than a pixel divided by zero, and one the polygon hardly covers
// looped for good; both give the centre.
TEST_F(GrassTest, DegenerateFieldsGiveTheCentre)
{
    struct Shape {
        const char* name;
        const char* points;
        // The middle of the shape's bounding box, not the mean of its corners: for the sliver the
        // corners' mean x would be 633, while the box gives 500.
        zj::misc::CVector2 centre;
    };
    // The thin shape is half a unit wide. The low one is 40 high, less than the 50 kept free above
    // the bottom. The sliver covers 200 of its box's 320000 square units, so a random point almost
    // never hits it.
    const Shape shapes[] = {
        {"thin", "<point offset=\"100 300\"/><point offset=\"100.5 300\"/><point offset=\"100.5 700\"/>", {100.25f, 500}},
        {"low", "<point offset=\"100 300\"/><point offset=\"900 300\"/><point offset=\"900 340\"/>", {500, 320}},
        {"sliver", "<point offset=\"100 300\"/><point offset=\"900 700\"/><point offset=\"899 700\"/>", {500, 500}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::string xml = FieldObjects();
        const size_t start = xml.find("<area id=\"area_produce\"");
        // The 7 is the length of the closing tag, so the replacement takes out the whole old area
        // element.
        const size_t end = xml.find("</area>", start) + 7;
        xml.replace(start, end - start,
            std::string("<area id=\"area_produce\" ctype=\"area_produce\">") + shape.points + "</area>");
        WriteLevel("GameLevel", "Game_01", "size=\"1024 768\"", xml);
        PlayField();
        const zj::misc::CVector2 above = Field().GetRandomPointAboveBottom();
        EXPECT_FLOAT_EQ(above.x, shape.centre.x);
        EXPECT_FLOAT_EQ(above.y, shape.centre.y);
        // The low shape is wide and high enough for an ordinary random point, so only the variant
        // above the bottom has to fall back to the centre.
        if (std::string(shape.name) != "low") {
            const zj::misc::CVector2 point = Field().GetRandomPoint();
            EXPECT_FLOAT_EQ(point.x, shape.centre.x);
            EXPECT_FLOAT_EQ(point.y, shape.centre.y);
        }
        // The fixture is rebuilt by hand so that each shape loads its own level. The last SetUp
        // pairs with the TearDown the test framework runs afterwards.
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace game
