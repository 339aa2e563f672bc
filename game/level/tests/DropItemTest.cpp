/*
 * Runs dropped items and quest items on a played field and checks them from outside, by the
 * scene's lists, the current action, the logged sounds and the positions after a given time. Each
 * test begins with PlayField, creates its objects through the scene and then moves time on with
 * Step, so the state at a check follows from the milliseconds stepped before it. Where a sound is
 * counted after a tap, the shared audio log is cleared first.
 */
#include "FieldObjectsFixture.h"

#include "engine/gui/Widget.h"
#include "qe/actions/AlphaAction.h"

namespace game {
namespace {

class DropItemTest : public FieldObjectsTest {
protected:
    // Compares addresses in a snapshot of the scene's list and does not read the item, so it can
    // also be asked about one that has left the scene.
    bool Registered(const CDropItem* item)
    {
        const std::vector<CDropItem*> items = Scene().GetDropItems().Snapshot();
        return std::find(items.begin(), items.end(), item) != items.end();
    }
    // Knows the blinking by the type of the running action; with no action the cast gives null and
    // the answer is false. It reads the item, so the caller must first know that the item is still
    // there.
    bool Blinking(const CDropItem& item)
    {
        return dynamic_cast<qe::actions::CAlphaAction*>(item.GetCurrentAction().get()) != nullptr;
    }
};

// The warning takes 3 s: a fade of 10 s blinks from 7 s and ends at 10 s. A fade of 2 s is shorter
// than the warning, so the item blinks at once and still lasts the full 3 s. A fade of 0 means no
// end.
TEST_F(DropItemTest, AnItemBlinksForTheWarningTimeBeforeItsFadeEnds)
{
    PlayField();
    struct Case {
        float fade;
        int blinksAt;
        int expiresAt;
    };
    // Frames of 100 ms; -1: never within 15 s.
    for (const Case& c : {Case{10, 7000, 10000}, Case{2, 0, 3000}, Case{0, -1, -1}}) {
        SCOPED_TRACE(c.fade);
        CDropItem* item = CreateDropItem(&Scene(), {400, 400}, c.fade);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(Registered(item));
        EXPECT_EQ(item->GetTapRadius(), 40);
        int blinks = -1;
        int expires = -1;
        for (int now = 100; now <= 15000 && expires < 0; now += 100) {
            Step(100);
            // OnScene has to come first, as Blinking dereferences the item. Just the first
            // blinking frame is recorded.
            if (blinks < 0 && OnScene(item) && Blinking(*item))
                blinks = now;
            if (!OnScene(item))
                expires = now;
        }
        // The waits end in a frame or three, as their nested actions report.
        if (c.blinksAt < 0) {
            EXPECT_EQ(blinks, -1);
            EXPECT_EQ(expires, -1);
            EXPECT_TRUE(Registered(item));
            item->RemoveFromScene();
            continue;
        }
        // For the fade of 10 s this accepts 7000 to 7300 and 10000 to 10600. A value still at -1
        // fails the lower bound.
        EXPECT_GE(blinks, c.blinksAt);
        EXPECT_LE(blinks, c.blinksAt + 300);
        EXPECT_GE(expires, c.expiresAt);
        EXPECT_LE(expires, c.expiresAt + 600);
        EXPECT_FALSE(Registered(item));
    }
    // One landing for each of the three cases, the one without a fade included.
    EXPECT_EQ(Plays("snd_crystal_landing"), 3);
}

// Mend: each pulse scaled from the size the last one left, 1.5 times larger every 2.5 s.
TEST_F(DropItemTest, ThePulseKeepsTheSizeOfItsStart)
{
    PlayField();
    // A fade of 0 keeps the item on the scene for the more than 25 s that ten cycles take.
    CDropItem* item = CreateDropItem(&Scene(), {400, 400}, 0);
    qe::CSceneObject* object = item->GetObject();
    ASSERT_NE(object, nullptr);
    // The prototype's object is 20 x 20; the pulse starts at 1.5 times that.
    const zj::misc::CVector2 base{20, 20};
    EXPECT_NEAR(object->GetSize().x, 30.0f, 0.01f);
    // Count the cycles by their actions; each lasts 2500 ms and a frame or two.
    int cycles = 0;
    qe::actions::CAction* current = item->GetCurrentAction().get();
    EXPECT_EQ(current->GetDuration(), 2500u);
    for (int i = 0; i < 400 && cycles < 10; ++i) {
        Step(100);
        // A new cycle is seen by a new action object. The limit of 400 frames is 40 s, well above
        // ten cycles of 2.5 s with their extra frames.
        if (item->GetCurrentAction().get() != current) {
            current = item->GetCurrentAction().get();
            ++cycles;
        }
    }
    ASSERT_EQ(cycles, 10);
    // Into the rest of the eleventh cycle.
    for (int i = 0; i < 8; ++i)
        Step(100);
    // Still 30 after ten cycles; a factor of 1.5 carried over from each would have made it about
    // 1730.
    EXPECT_NEAR(object->GetSize().x, base.x * 1.5f, 0.01f);
    EXPECT_NEAR(object->GetSize().y, base.y * 1.5f, 0.01f);
}

TEST_F(DropItemTest, ATakenItemFliesToTheCrystalCounterAndGoes)
{
    PlayField();
    zj::misc::CRefPtr<zj::gui::CWidget> label(new zj::gui::CWidget(MakeKey("dimond_label"), 0, 0));
    label->SetPositionXY(200, 10);
    label->SetSize(40, 20);
    window->AddChild(label);
    CDropItem* item = CreateDropItem(&Scene(), {400, 400}, 10);
    Step(16);
    audio->calls.clear();
    EXPECT_TRUE(Tap(*item, 400, 400));
    EXPECT_EQ(Plays("snd_product_take"), 1);
    // The item leaves the list with the tap itself, while its object stays on the scene for the
    // flight.
    EXPECT_FALSE(Registered(item));
    EXPECT_TRUE(item->HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_EQ(item->GetCurrentAction()->GetDuration(), 100u);
    const zj::misc::CVector2 target = Scene().CollectDiamondDrop();
    // The flight lasts 100 ms. The item must still be on the scene after these two frames, as its
    // position is read next.
    Step(100);
    Step(1);
    EXPECT_NEAR(item->GetObject()->GetPosition().x, target.x, 0.5f);
    EXPECT_NEAR(item->GetObject()->GetPosition().y, target.y, 0.5f);
    for (int i = 0; i < 3 && OnScene(item); ++i)
        Step(16);
    EXPECT_FALSE(OnScene(item));
}

TEST_F(DropItemTest, MovingAnItemMovesEveryChild)
{
    PlayField();
    CDropItem* item = CreateDropItem(&Scene(), {400, 400}, 0);
    // Taken before the move, so the checks below test the shift of 50 and -20 and not the child's
    // own offset.
    const zj::misc::CVector2 fx = item->GetImageChild(MakeKey("fx"))->GetPosition();
    item->SetPosition(450, 380);
    EXPECT_FLOAT_EQ(item->GetObject()->GetPosition().x, 450.0f);
    EXPECT_FLOAT_EQ(item->GetImageChild(MakeKey("fx"))->GetPosition().x, fx.x + 50.0f);
    EXPECT_FLOAT_EQ(item->GetImageChild(MakeKey("fx"))->GetPosition().y, fx.y - 20.0f);
}

using QuestItemTest = FieldObjectsTest;

TEST_F(QuestItemTest, AQuestItemDrawsAboveAProductAtItsY)
{
    PlayField();
    CProduct* product = Scene().CreateProduct(1, {300, 500});
    CQuestItem* item = CreateQuestItem(&Scene(), MakeKey("px"), {300, 500});
    ASSERT_NE(item, nullptr);
    Step(16);
    EXPECT_FLOAT_EQ(item->GetZ() - product->GetZ(), 10000.0f);
    EXPECT_EQ(std::string(zj::res::KeyText(item->GetImage()->GetImageId())), "px");
    // The picture reaches 30 from its centre at 300, 500, with the far edge left out: 329 hits and
    // 330 does not.
    EXPECT_TRUE(item->HitTest({329, 529}));
    EXPECT_FALSE(item->HitTest({330, 500}));
    EXPECT_EQ(CreateQuestItem(nullptr, MakeKey("px"), {0, 0}), nullptr);
}

TEST_F(QuestItemTest, TakingTellsTheSceneOnce)
{
    PlayField();
    CQuestItem* first = CreateQuestItem(&Scene(), MakeKey("px"), {300, 500});
    CQuestItem* second = CreateQuestItem(&Scene(), MakeKey("px"), {400, 500});
    ASSERT_EQ(Scene().GetQuestItems().Size(), 2u);
    audio->calls.clear();
    EXPECT_TRUE(Tap(*first, 300, 500));
    EXPECT_EQ(first->GetImage()->GetAlpha(), 0.0f);
    EXPECT_EQ(Plays("product_take"), 1);
    EXPECT_EQ(Scene().GetQuestItems().Size(), 1u);
    // The take has already shortened the list, so removing the item afterwards must not count a
    // second time.
    first->RemoveFromScene();
    EXPECT_EQ(Scene().GetQuestItems().Size(), 1u);
    EXPECT_FALSE(OnScene(first));
    EXPECT_TRUE(OnScene(second));
    // An item never set up has no scene to tell.
    CQuestItem* loose = CloneScenePrototype<CQuestItem>(&Scene(), "quest_item");
    Objects().AddObject(loose);
    EXPECT_FALSE(loose->Take());
}

} // namespace
} // namespace game
