// The depot's boxes, display and taps, and the cage's parts, on the real level scene with
// the shop's depot, product and hunter records.
#include "FarmBuildingFixture.h"

#include <gtest/gtest.h>

#include "game/app/GameAccessors.h"
#include "game/profile/ClientShop.h"

#include <climits>

namespace game {
namespace {

// Checks how the depot packs goods into boxes, shows them and answers taps, and how a cage is
// built, decays and outlives its enemy. StoreProduct fills the storage at once, while the display
// follows with OnProductArrived and the next frame builds the box images from it, so tests call
// Step before they look at shown objects. Cage tests spawn an enemy, make the cage over it and
// then mix taps with frames; progress shows in the parts, the image's frame and the calls the
// enemy records.
class DepotTest : public FarmBuildingTest {
protected:
    std::vector<int32_t> Counts(const std::vector<ProductStack>& stacks)
    {
        std::vector<int32_t> counts;
        for (const ProductStack& stack : stacks)
            counts.push_back(stack.count);
        return counts;
    }
    qe::CSceneObject* Child(qe::CGroupObject& group, const std::string& id) { return group.FindChild(MakeKey(id)); }
    // Lets Value write the JSON, so the expected text does not hang on key order or spacing typed
    // by hand.
    static std::string Removed(int type, int count)
    {
        Value removed(Value::ValueTypeObject);
        removed["type"] = Value(type);
        removed["count"] = Value(count);
        std::string text = "product removed ";
        Value::WriteJson(text, removed);
        return text;
    }
    // The index of the object among the scene's objects (0 the topmost); -1 without it.
    int IndexOf(const qe::CSceneObject* object)
    {
        for (size_t i = 0; i < Objects().GetObjectCount(); ++i) {
            if (Objects().GetObject(i) == object)
                return static_cast<int>(i);
        }
        return -1;
    }
    template <class T>
    T* Enemy(const std::string& prototype, int kind)
    {
        T* enemy = Spawn<T>(prototype, 300, 300);
        enemy->LoadConfig(CConfigManager::GetInstance()->GetPet(kind));
        return enemy;
    }
    // The division takes the image's frames as 100 ms long, so a held time of 200 ms is frame 2.
    uint32_t CageFrame(const CCage& cage) { return static_cast<uint32_t>(cage.GetCageImage()->GetAnimationTime() / 100); }
};

TEST_F(DepotTest, BoxesFillFirstAndTheLastOnesGoFirst)
{
    PlayLevel();
    CDepot& depot = Depot();
    EXPECT_EQ(depot.GetCapacity(), 2);
    EXPECT_FLOAT_EQ(depot.GetPosition().x, 600);
    EXPECT_FLOAT_EQ(depot.GetPosition().y, 300);
    // A box takes 4 of product 1, and level 1 has two boxes. 3 open a box, 1 more fills it, 4 fill
    // the second, and the last 1 is refused because all 8 places are taken. The goal counts what
    // was stored, so it stays at 8.
    const struct {
        int count, stored;
        std::vector<int32_t> storage;
        int goal;
    } rows[] = {{3, 3, {3}, 3}, {1, 1, {4}, 4}, {4, 4, {4, 4}, 8}, {1, 0, {4, 4}, 8}};
    for (const auto& row : rows) {
        EXPECT_EQ(depot.StoreProduct(1, row.count), row.stored) << row.count;
        EXPECT_EQ(Counts(depot.GetStorage()), row.storage) << row.count;
        EXPECT_EQ(Goal(3), row.goal) << row.count;
    }
    // Refused: the arrow at the level image's top-right corner.
    ASSERT_NE(depot.GetArrow(), nullptr);
    EXPECT_FALSE(depot.GetArrow()->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_FLOAT_EQ(depot.GetArrow()->GetPosition().x, 600 + 50);
    EXPECT_FLOAT_EQ(depot.GetArrow()->GetPosition().y, 300 - 40);
    EXPECT_FALSE(depot.CanStore(2, 1));
    EXPECT_FALSE(depot.CanStore(1, 1));
    // Taking runs from the back: the last box gives its 4 and disappears, the first gives 1 and
    // keeps 3. The goal drops by the same 5, and one event covers the whole amount.
    EXPECT_EQ(depot.TakeGoods(1, 5), 5);
    EXPECT_EQ(Counts(depot.GetStorage()), std::vector<int32_t>{3});
    EXPECT_EQ(Goal(3), 3);
    EXPECT_EQ(events, std::vector<std::string>{Removed(1, 5)});
    // More than there is gives what there is; none of a product not stored.
    EXPECT_EQ(depot.TakeGoods(1, 9), 3);
    EXPECT_EQ(depot.TakeGoods(1, 1), 0);
    EXPECT_EQ(depot.TakeGoods(2, 1), 0);
    EXPECT_TRUE(depot.GetStorage().empty());
}

TEST_F(DepotTest, ALevelTakesItsRecordsBoxCount)
{
    PlayLevel();
    CDepot& depot = Depot();
    depot.SetLevel(2);
    EXPECT_EQ(depot.GetCapacity(), 3);
    EXPECT_EQ(Child(depot, "depot_01")->GetFlags() & 3u, 3u);
    EXPECT_EQ(Child(depot, "depot_02")->GetFlags() & 3u, 0u);
    EXPECT_EQ(depot.StoreProduct(1, 10), 10);
    // 10 units fill two boxes and half of the third, so exactly 2 more fit and 3 do not.
    EXPECT_EQ(Counts(depot.GetStorage()), (std::vector<int32_t>{4, 4, 2}));
    EXPECT_TRUE(depot.CanStore(1, 2));
    EXPECT_FALSE(depot.CanStore(1, 3));
    // A level without a record has no boxes.
    depot.SetLevel(3);
    EXPECT_EQ(depot.GetCapacity(), 0);
}

TEST_F(DepotTest, AHugeBoxCountOnlyRaisesTheLimit)
{
    PlayLevel();
    // As a server could send it.
    profile::DepotLevel* record = GetShopClient()->FindDepotLevel(2);
    ASSERT_NE(record, nullptr);
    // Changed before SetLevel takes the count over. INT_MAX boxes of 4 units exceed a 32-bit
    // integer, so the free room cannot be worked out as a plain int product. Boxes still appear as
    // units need them: 9 units make three.
    record->count = INT_MAX;
    CDepot& depot = Depot();
    depot.SetLevel(2);
    EXPECT_EQ(depot.GetCapacity(), INT_MAX);
    EXPECT_TRUE(depot.CanStore(1, INT_MAX));
    EXPECT_EQ(depot.StoreProduct(1, 9), 9);
    EXPECT_EQ(Counts(depot.GetStorage()), (std::vector<int32_t>{4, 4, 1}));
}

TEST_F(DepotTest, ProductsWithoutAShopBoxAreNeverStored)
{
    PlayLevel();
    CDepot& depot = Depot();
    // 99 has no shop record, 17 a box capacity of 0.
    for (int id : {99, 17}) {
        // StoreProduct, AddGoods and OnProductArrived are separate ways in, and each has to turn
        // the product away by itself. An arrival that slipped into the display would show up after
        // the Step below.
        EXPECT_FALSE(depot.CanStore(id, 1)) << id;
        EXPECT_EQ(depot.StoreProduct(id, 1), 0) << id;
        depot.AddGoods(id, 1);
        EXPECT_TRUE(depot.GetStorage().empty()) << id;
        depot.OnProductArrived(id);
    }
    Step(100);
    EXPECT_TRUE(depot.GetShownObjects().empty());
}

TEST_F(DepotTest, TheDisplayShowsUnitsAsTheyArrive)
{
    PlayLevel();
    CDepot& depot = Depot();
    depot.StoreProduct(1, 3);
    EXPECT_TRUE(depot.GetDisplay().empty());
    EXPECT_TRUE(depot.GetShownObjects().empty());
    depot.OnProductArrived(1);
    depot.OnProductArrived(1);
    EXPECT_EQ(Counts(depot.GetDisplay()), std::vector<int32_t>{2});
    EXPECT_EQ(events, (std::vector<std::string>{"product stored 1", "product stored 1"}));
    // Taken at once from both: the display goes below what it showed.
    depot.TakeGoods(1, 3);
    // 2 shown less 3 taken leaves -1, which is kept and not cut off at 0: the 5 units added below
    // bring the display to 4, not 5. Below zero no box is shown.
    EXPECT_EQ(Counts(depot.GetDisplay()), std::vector<int32_t>{-1});
    Step(100);
    EXPECT_TRUE(depot.GetShownObjects().empty());
    // The tutorial's goods are shown at once and count for the product's goal.
    const int32_t goal = Goal(3);
    depot.AddGoods(1, 5);
    EXPECT_EQ(Counts(depot.GetStorage()), (std::vector<int32_t>{4, 1}));
    EXPECT_EQ(Counts(depot.GetDisplay()), std::vector<int32_t>{4});
    EXPECT_EQ(Goal(3), goal + 5);
}

TEST_F(DepotTest, ShownBoxesStackTheirDepthsAndFillFromTheBottom)
{
    PlayLevel();
    CDepot& depot = Depot();
    for (int i = 0; i < 40; ++i)
        depot.OnProductArrived(1);
    Step(100);
    const float d = depot.GetZ();
    const std::vector<qe::CSceneObject*> shown = depot.GetShownObjects();
    // 40 units are ten boxes of 4, but nine are shown, each made of three objects: 9 * 3 = 27.
    // Slot s owns the entries 3s to 3s + 2.
    ASSERT_EQ(shown.size(), 27u);
    for (size_t slot = 0; slot < 9; ++slot) {
        const auto s = static_cast<float>(slot);
        // In every third slot the first object lies 2 lower than the pattern of the others. Slot 4
        // gives d + 5, d + 7 and d + 6; slot 5 gives d + 4, d + 8 and d + 7.
        EXPECT_FLOAT_EQ(shown[3 * slot]->GetZ(), slot % 3 == 2 ? d + s - 1 : d + s + 1) << slot;
        EXPECT_FLOAT_EQ(shown[3 * slot + 1]->GetZ(), d + s + 3) << slot;
        EXPECT_FLOAT_EQ(shown[3 * slot + 2]->GetZ(), d + s + 2) << slot;
        EXPECT_FLOAT_EQ(shown[3 * slot]->GetPosition().x, depot.GetBoxSlots()[slot].x) << slot;
        EXPECT_EQ(shown[3 * slot]->GetFlags() & qe::CSceneObject::kHiddenFlags, 0u) << slot;
    }
}

// Six eggs: a full bar and a half one, standing on the bottom of their slots.
TEST_F(DepotTest, AHalfFullBarCoversTheLowerHalfOfItsSlot)
{
    PlayLevel();
    CDepot& depot = Depot();
    for (int i = 0; i < 6; ++i)
        depot.OnProductArrived(1);
    Step(100);
    const std::vector<qe::CSceneObject*> shown = depot.GetShownObjects();
    ASSERT_EQ(shown.size(), 6u);
    // Slot 0 is centred on (100, 100), slot 1 on (140, 100).
    EXPECT_FLOAT_EQ(shown[2]->GetSize().y, 40);
    EXPECT_FLOAT_EQ(shown[2]->GetPosition().y, 100);
    // The full bar is 40 high around y 100 and so ends at 120. The half bar is 20 high and must
    // end there too, which puts its centre at 120 - 10 = 110.
    EXPECT_FLOAT_EQ(shown[5]->GetSize().y, 20);
    EXPECT_FLOAT_EQ(shown[5]->GetPosition().y, 110);
    zj::misc::CRefPtr<test::CSceneDrawWidget> draw(new test::CSceneDrawWidget(&Objects()));
    const ui::test::CFrame frame = Draw(draw);
    // The half bar: red on rows 100..119 of its slot's 80..119, nothing red above.
    for (const int y : {101, 110, 118})
        EXPECT_EQ(frame.At(148, y), 0xFF0000u) << y;
    for (const int y : {82, 90, 98})
        EXPECT_NE(frame.At(148, y), 0xFF0000u) << y;
    EXPECT_EQ(frame.At(108, 82), 0xFF0000u);
}

// boxSlots goes into the level and centres into the outbuildings configuration, both written
// before PlayLevel. The expected shown is the smallest of these two and 9.
struct SlotCase {
    int boxSlots, centres, shown;
};

class DepotSlotTest : public DepotTest, public testing::WithParamInterface<SlotCase> {};

TEST_P(DepotSlotTest, ShownBoxesStopAtTheSlotsTheCentresAndNine)
{
    WriteBuildingLevel(GetParam().boxSlots);
    std::string centres;
    for (int n = 0; n < GetParam().centres; ++n)
        centres += std::string(n ? ", " : "") + "{\"x\": 100, \"y\": 100}";
    WriteProjectFile("outbuildings.config", R"({"list": [{"id": 1, "falling_speed": 600, "boxes_center": [)" + centres + "]}]}");
    PlayLevel();
    // 48 units are twelve boxes of 4, as many as the largest case has slots, so the goods are not
    // what limits the count.
    for (int i = 0; i < 48; ++i)
        Depot().OnProductArrived(1);
    Step(100);
    EXPECT_EQ(Depot().GetShownObjects().size(), static_cast<size_t>(3 * GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Slots, DepotSlotTest,
    testing::Values(SlotCase{9, 9, 9}, SlotCase{4, 9, 4}, SlotCase{9, 2, 2}, SlotCase{0, 9, 0}, SlotCase{12, 12, 9}));

TEST_F(DepotTest, TapsOpenTheCarDialogOrPointAtTheCarAway)
{
    PlayLevel();
    CDepot& depot = Depot();
    CCar& car = Car();
    ASSERT_NE(car.GetArrow(), nullptr);
    const platform::POINT point{600, 300};
    // Completed goals are not undone between cases, so the rows that need them stand last. With
    // the goals done a parked car no longer opens the dialog, while one away still shows its
    // arrow.
    const struct {
        const char* name;
        bool complete;
        int car; // 3 on a trip, 2 parked, 0 hidden and locked
        bool arrow;
        int dialogs;
    } cases[] = {{"away", false, 3, true, 0}, {"parked", false, 2, false, 1}, {"locked", false, 0, false, 0},
        {"parked, goals done", true, 2, false, 0}, {"away, goals done", true, 3, true, 0}};
    for (const auto& c : cases) {
        if (c.complete && !Scene().AreGoalsComplete()) {
            Scene().UpdateGoal(3, 100);
            Scene().UpdateGoal(35, 9);
            Scene().UpdateGoal(36, 9);
            ASSERT_TRUE(Scene().AreGoalsComplete());
        }
        // A car still travelling from the last case is brought home first, then shown or hidden,
        // and sent last. The arrow, sounds and messages are reset as well, or they would count for
        // this case.
        car.FinishTripNow();
        SetObjectShown(car, c.car != 0);
        if (c.car == 3)
            car.Send(1);
        car.GetArrow()->Hide();
        audio->calls.clear();
        sent.clear();
        EXPECT_TRUE(depot.OnTouch(point)) << c.name;
        EXPECT_EQ(!car.GetArrow()->HasFlag(qe::CSceneObject::kFlagHidden), c.arrow) << c.name;
        EXPECT_EQ(Plays("snd_fail"), c.arrow ? 1 : 0) << c.name;
        EXPECT_EQ(Called(*audio, PlayCall("snd_fail")), c.arrow) << c.name;
        EXPECT_EQ(sent[3], c.dialogs) << c.name;
        if (window->GetModalWindow())
            window->CloseModal();
    }
    CDepot loose(Objects());
    EXPECT_FALSE(loose.OnTouch(point));
}

TEST_F(DepotTest, TheDepotsUpgradeRaisesItsBoxesOnceBelowTheLimit)
{
    PlayLevel();
    CDepot& depot = Depot();
    const int32_t money = model->GetMoney();
    EXPECT_EQ(depot.GetUpgradePrice(), 60);
    depot.Upgrade();
    EXPECT_EQ(depot.GetLevel(), 2);
    EXPECT_EQ(depot.GetCapacity(), 3);
    EXPECT_EQ(model->GetMoney(), money - 60);
    EXPECT_EQ(Goal(35), 1);
    EXPECT_EQ(upgradeWidgets[2]->GetFlags() & 3u, 3u);
    // Level 2 is the limit here. Neither Upgrade nor a direct ApplyUpgrade may raise the level,
    // count for the goal or take money again.
    depot.Upgrade();
    depot.ApplyUpgrade();
    EXPECT_EQ(depot.GetLevel(), 2);
    EXPECT_EQ(Goal(35), 1);
    EXPECT_EQ(model->GetMoney(), money - 60);
}

TEST_F(DepotTest, TwoArrivalsInOneFrameLeaveOnlyTheLastBoxes)
{
    PlayLevel();
    const size_t objects = Objects().GetObjectCount();
    Depot().OnProductArrived(1);
    Depot().OnProductArrived(1);
    Step(100);
    // Two units share one box, which is three objects. Boxes built for the first arrival and left
    // behind would make it six.
    EXPECT_EQ(Objects().GetObjectCount(), objects + 3);
    EXPECT_EQ(Depot().GetShownObjects().size(), 3u);
}

// The cage.

TEST_F(DepotTest, CagesAreMadeForBearsAndFerretsRightAboveThem)
{
    PlayLevel();
    auto* bear = Enemy<CCagedBear>("bear", 7);
    CCage* cage = CCage::CreateCage(&Scene(), bear, Scene().GetClock());
    ASSERT_NE(cage, nullptr);
    // The new cage waits among the pending changes and has no index until they are applied. Index
    // 0 is on top, so one less than the bear's means directly above it.
    Objects().ApplyPendingChanges();
    EXPECT_EQ(IndexOf(cage), IndexOf(bear) - 1);
    EXPECT_EQ(zj::res::KeyText(cage->GetId()), "cage_bear");
    EXPECT_EQ(cage->GetEnemy(), bear);
    // The hold time of 3000 and the crash time of 4000 show that the hunter's record was read,
    // since the defaults checked at the end are 5000 for both.
    EXPECT_EQ(cage->GetHoldTime(), 3000);
    EXPECT_EQ(cage->GetCrashAllTime(), 4000);
    EXPECT_EQ(cage->GetCrashTimePerPart(), 1000);
    EXPECT_EQ(cage->GetPartsNeeded(), 5);
    EXPECT_EQ(cage->GetHunterLevel(), 1);
    EXPECT_EQ(cage->GetCageImage()->GetFlags() & qe::CSceneObject::kHiddenFlags, 0u);
    EXPECT_TRUE(cage->GetCageImage()->IsAnimationHeld());
    auto* ferret = Enemy<CCagedFerret>("ferret", 8);
    CCage* ferretCage = CCage::CreateCage(&Scene(), ferret, Scene().GetClock());
    ASSERT_NE(ferretCage, nullptr);
    EXPECT_EQ(zj::res::KeyText(ferretCage->GetId()), "cage_ferret");
    EXPECT_EQ(ferretCage->GetPartsNeeded(), 3);
    EXPECT_EQ(ferretCage->GetCrashTimePerPart(), 2000);
    EXPECT_EQ(ferretCage->GetHoldTime(), 1000);
    EXPECT_EQ(ferretCage->GetCrashAllTime(), 6000);
    CAnimalProbe* cow = Land<CAnimalProbe>("chick", 1, 300, 300);
    EXPECT_EQ(CCage::CreateCage(&Scene(), cow, Scene().GetClock()), nullptr);
    // Without a hunter of the kind the defaults stay.
    std::unique_ptr<CCage> plain(CloneScenePrototype<CCage>(&Scene(), "cage_bear"));
    plain->LoadHunterLevel(3);
    EXPECT_EQ(plain->GetPartsNeeded(), 5);
    EXPECT_EQ(plain->GetCrashTimePerPart(), 1000);
    EXPECT_EQ(plain->GetHoldTime(), 5000);
    EXPECT_EQ(plain->GetCrashAllTime(), 5000);
}

TEST_F(DepotTest, TapsBuildTheCageAndTheFifthCatchesTheEnemy)
{
    PlayLevel();
    auto* bear = Enemy<CCagedBear>("bear", 7);
    CCage* cage = CCage::CreateCage(&Scene(), bear, Scene().GetClock());
    ASSERT_NE(cage, nullptr);
    // The image stays one frame behind the taps: the first shows frame 0 and the fourth frame 3,
    // with the cage still building because it needs 5 parts.
    for (uint32_t tap = 1; tap <= 4; ++tap) {
        cage->AddTaps(1);
        EXPECT_EQ(CageFrame(*cage), tap - 1) << tap;
        EXPECT_EQ(cage->GetState(), CCage::kBuilding) << tap;
        EXPECT_EQ(bear->caged, 0) << tap;
    }
    cage->AddTaps(1);
    EXPECT_EQ(bear->caged, 1);
    // The speed falls by a fifth with each part, 1 - n / 5: 0.8 after the first tap and 0 with the
    // fifth, which also cages the bear.
    EXPECT_EQ(bear->speed, (std::vector<float>{0.8f, 0.6f, 0.4f, 0.2f, 0.0f}));
}

TEST_F(DepotTest, ACageLeftAloneLosesAPartPerCrashTimeAndLetsTheEnemyGo)
{
    PlayLevel();
    auto* bear = Enemy<CCagedBear>("bear", 7);
    CCage* cage = CCage::CreateCage(&Scene(), bear, Scene().GetClock());
    ASSERT_NE(cage, nullptr);
    cage->AddTaps(1);
    cage->AddTaps(1);
    for (int frame = 1; frame <= 20; ++frame) {
        Step(100);
        // Without taps a part goes every 1000 ms, or ten frames: 2 parts up to frame 9, 1 from
        // frame 10 and none at frame 20, when the bear is released.
        EXPECT_EQ(cage->GetParts(), frame < 10 ? 2 : frame < 20 ? 1 : 0) << frame;
    }
    EXPECT_EQ(cage->GetState(), CCage::kIdle);
    EXPECT_EQ(CageFrame(*cage), 0u);
    EXPECT_EQ(bear->released, 1);
    for (int frame = 0; frame < 30; ++frame)
        Step(100);
    EXPECT_EQ(bear->released, 1);
}

TEST_F(DepotTest, ACageWithoutItsEnemyChangesNothing)
{
    PlayLevel();
    auto* bear = Enemy<CCagedBear>("bear", 7);
    CCage* cage = CCage::CreateCage(&Scene(), bear, Scene().GetClock());
    ASSERT_NE(cage, nullptr);
    Step(100);
    cage->AddTaps(1);
    // The enemy leaves and is destroyed while the cage stays.
    bear->RemoveFromScene();
    Step(100);
    // These 3000 ms would cost a working cage its part after the first 1000. Without the enemy
    // both decay and taps stop, so the single part stays.
    for (int frame = 0; frame < 30; ++frame)
        Step(100);
    cage->AddTaps(1);
    EXPECT_EQ(cage->GetEnemy(), nullptr);
    EXPECT_EQ(cage->GetParts(), 1);
    // Caught and removed in the frame it was made: the queued cage is never shown.
    auto* ferret = Enemy<CCagedFerret>("ferret", 8);
    const size_t objects = Objects().GetObjectCount();
    CCage* quick = CCage::CreateCage(&Scene(), ferret, Scene().GetClock());
    ASSERT_NE(quick, nullptr);
    // This tap still slows the ferret; the one after the removal must not, hence the single speed
    // entry. The cage was pending when it was removed, so the object count does not change.
    quick->AddTaps(1);
    quick->RemoveFromScene();
    quick->AddTaps(1);
    Step(100);
    EXPECT_EQ(Objects().GetObjectCount(), objects);
    EXPECT_EQ(ferret->speed.size(), 1u);
}

} // namespace
} // namespace game
