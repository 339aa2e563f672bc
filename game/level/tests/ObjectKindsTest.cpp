/*
 * Checks the lookups that give a plain number its meaning: the group a pet kind belongs to, the
 * shop category of an item, the price left after a discount and the offers a level removes because
 * it brings them itself. The pet tests use a probe whose virtual id differs from the id in its
 * configuration entry, so a function that reads the wrong one of the two is noticed. Pets are made
 * on a bare scene; the other checks work on plain values.
 */
#include "FarmTestSupport.h"

#include "game/level/LevelDiscount.h"
#include "game/level/ObjectKinds.h"
#include "game/level/Pet.h"
#include "game/profile/ClientShop.h"
#include "game/profile/LevelInfo.h"
#include "qe/Scene.h"

#include <vector>

namespace game {
namespace {

// A pet of a given kind; its configuration entry says another.
class CPetProbe : public CPet {
public:
    // After this, GetConfig gives an entry with id 99 while GetId gives the kind passed in.
    CPetProbe(qe::CScene& scene, int32_t kind) : CPet(scene), m_kind(kind) { LoadConfig(Value::FromJson(R"({"id": 99})")); }
    int32_t GetId() const override { return m_kind; }

private:
    int32_t m_kind;
};

// Kind tests on a probe without a level: nothing is started.
class ObjectKindsTest : public test::CFarmTest {
protected:
    qe::CScene scene;
};

TEST_F(ObjectKindsTest, EachTestHasItsKinds)
{
    struct Row {
        bool production, cat, dog, bear, ferret, enemy;
    };
    // The row index is the kind less one. Kinds 1 to 4 are production animals, 5 is a cat, 6 a
    // dog, 7, 9 and 10 are bears, and 8, 11 and 12 are ferrets; bears and ferrets together make up
    // the enemies.
    const Row rows[12] = {
        {true, false, false, false, false, false}, {true, false, false, false, false, false},
        {true, false, false, false, false, false}, {true, false, false, false, false, false},
        {false, true, false, false, false, false}, {false, false, true, false, false, false},
        {false, false, false, true, false, true}, {false, false, false, false, true, true},
        {false, false, false, true, false, true}, {false, false, false, true, false, true},
        {false, false, false, false, true, true}, {false, false, false, false, true, true},
    };
    for (int kind = 1; kind <= 12; ++kind) {
        const CPetProbe probe(scene, kind);
        const Row& row = rows[kind - 1];
        EXPECT_EQ(IsProductionAnimal(&probe), row.production) << kind;
        EXPECT_EQ(IsProductionAnimalKind(kind), row.production) << kind;
        EXPECT_EQ(IsBeeKind(kind), kind == 4) << kind;
        EXPECT_EQ(IsCat(&probe), row.cat) << kind;
        EXPECT_EQ(IsDog(&probe), row.dog) << kind;
        EXPECT_EQ(IsBear(&probe), row.bear) << kind;
        EXPECT_EQ(IsBearKind(kind), row.bear) << kind;
        EXPECT_EQ(IsFerret(&probe), row.ferret) << kind;
        EXPECT_EQ(IsEnemy(&probe), row.enemy) << kind;
        // The entry says 99 whatever the kind.
        EXPECT_FALSE(IsKind7Or8(probe.GetConfig())) << kind;
    }
    // Each test that takes a pet must answer false for a null pointer.
    for (bool (*test)(const CPet*) : {IsProductionAnimal, IsCat, IsDog, IsBear, IsFerret, IsEnemy})
        EXPECT_FALSE(test(nullptr));
    // 0 and 5 lie just outside the production kinds. 8 lies between the bears 7 and 9 but is a
    // ferret, so the bear test cannot be a simple range.
    EXPECT_FALSE(IsProductionAnimalKind(0));
    EXPECT_FALSE(IsProductionAnimalKind(5));
    EXPECT_FALSE(IsBearKind(8));
}

TEST_F(ObjectKindsTest, TheLyingProductTestReadsTheEntry)
{
    for (const auto& [json, expected] : std::vector<std::pair<const char*, bool>>{
             {R"({"id": 7})", true}, {R"({"id": 8})", true}, {R"({"id": 9})", false}, {"{}", false}})
        EXPECT_EQ(IsKind7Or8(Value::FromJson(json)), expected) << json;
    // A pet reads its own entry, not its virtual kind.
    CPet plain(scene);
    // Without an override GetId falls back on the entry, so here both ways of asking give 8,
    // unlike with the probe.
    plain.LoadConfig(Value::FromJson(R"({"id": 8})"));
    EXPECT_EQ(plain.GetId(), 8);
    EXPECT_EQ(plain.ReadConfigId(), 8);
    EXPECT_TRUE(IsKind7Or8(plain.GetConfig()));
}

TEST_F(ObjectKindsTest, ShopCategoriesCrossTheMiddleGroups)
{
    // The ids go in groups of three, but the second group gives category 3 and the third category
    // 2, so dividing the id is not enough.
    const int expected[] = {1, 1, 1, 3, 3, 3, 2, 2, 2, 4, 4, 4};
    for (int id = 1; id <= 12; ++id)
        EXPECT_EQ(GetShopCategory(id), expected[id - 1]) << id;
    for (int id : {100, 101, 102, 103})
        EXPECT_EQ(GetShopCategory(id), 5) << id;
    // These are the neighbours just outside the two known ranges, 1 to 12 and 100 to 103, and a
    // negative id; they all give 0.
    for (int id : {0, 13, 104, -1})
        EXPECT_EQ(GetShopCategory(id), 0) << id;
}

TEST_F(ObjectKindsTest, DiscountsCutTheirOwnItemOnly)
{
    // What is left is rounded down and kept at 1 or more: 10 less a quarter is 7.5 and gives 7,
    // while 9 at full discount and a price of 0 both give 1. 0.2f is slightly more than 0.2, so 40
    // cut by its exact value lies just under 32 and truncating it would give 31.
    const struct {
        int32_t price;
        float fraction;
        int32_t expected;
    } cuts[] = {{10, 0.25f, 7}, {1, 0.5f, 1}, {0, 0.5f, 1}, {100, 0.0f, 100}, {9, 1.0f, 1},
                 // Single-precision fractions cut as their decimals say.
                 {40, 0.2f, 32}, {40, 0.53f, 18}, {100, 0.07f, 93}, {10, 0.3f, 7}, {3, 0.1f, 2}};
    for (const auto& c : cuts)
        EXPECT_EQ(profile::ApplyDiscount(c.price, c.fraction), c.expected) << c.price << " " << c.fraction;

    // Both the type and the id have to match. Booster 3 drops from 10 to 7, while booster 2 and
    // animal 3 keep the full price.
    const LevelDiscount discount{LevelDiscount::kBooster, 3, 0.25f};
    EXPECT_EQ(discount.ApplyToBooster(3, 10), 7);
    EXPECT_EQ(discount.ApplyToBooster(2, 10), 10);
    EXPECT_EQ(discount.ApplyToAnimal(3, 10), 10);
    const LevelDiscount pet{LevelDiscount::kServicePet, 6, 0.5f};
    EXPECT_EQ(pet.ApplyToAnimal(6, 10), 5);
    EXPECT_EQ(pet.ApplyToBooster(6, 10), 10);
}

TEST_F(ObjectKindsTest, ShiftCountAddsToTheCount)
{
    // Only the second number moves: 2 + 3 - 7 = -2. The result is not held at zero.
    std::pair<int32_t, int32_t> entry{4, 2};
    ShiftCount(entry, 3);
    ShiftCount(entry, -7);
    EXPECT_EQ(entry, (std::pair<int32_t, int32_t>{4, -2}));
}

TEST_F(ObjectKindsTest, TheLevelsOwnOffersAreRemovedInOrder)
{
    profile::LevelInfo info;
    info.accelerators = {2};
    info.animals = {6};
    std::vector<LevelOfferEntry> entries = {
        {true, 2, 0}, {true, 3, 0}, {false, 0, 1}, {false, 0, 2}}; // pet 1 is pet 6, pet 2 is pet 5
    // Booster 2 goes because the level lists it as an accelerator, and booster pet 1 because it
    // stands for animal 6. The two entries left must keep their order.
    RemoveLevelOffers(entries, info);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].isBooster);
    EXPECT_EQ(entries[0].boosterId, 3);
    EXPECT_FALSE(entries[1].isBooster);
    EXPECT_EQ(entries[1].boosterPetId, 2);
}

} // namespace
} // namespace game
