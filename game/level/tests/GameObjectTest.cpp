/*
 * Checks how game objects are hit, moved, ordered in depth, landed, locked, animated and removed,
 * and how product stacks take their numbers from the shop. The fixture registers three base
 * classes under test names, writes a small level with objects of them and opens it anew for each
 * test. Tests find the objects by id or make a loose one outside the scene, then move time on with
 * Frame. Actions run in the list of the owner passed to SetOwner, and their finish functions count
 * in two globals that SetUp clears. Removals and finish functions take effect in a later frame, so
 * the number of frames before a check matters.
 */
#include "FarmTestSupport.h"

#include "game/app/tests/GameTestSupport.h"

#include "engine/core/Clock.h"
#include "game/level/GameObject.h"
#include "game/level/Pet.h"
#include "game/level/ProductStack.h"
#include "qe/ImageObject.h"
#include "qe/Level.h"
#include "qe/Scene.h"
#include "qe/SceneObjectRegistry.h"
#include "qe/actions/DelayAction.h"

#include <string>
#include <vector>

namespace game {
namespace {

using zj::res::MakeKey;

// An opaque image child of w x h at (x, y).
std::string Child(const std::string& id, float x, float y, float w, float h)
{
    // std::to_string writes a float with six decimals, so an offset of 100 becomes "100.000000".
    return "<image id=\"" + id + "\" image_id=\"px\" color=\"#255 255 255 255\" offset=\"" + std::to_string(x) + " " +
        std::to_string(y) + "\" size=\"" + std::to_string(w) + " " + std::to_string(h) + "\"/>";
}

std::string Group(const std::string& id, const std::string& ctype, const std::string& children)
{
    // The ctype is the key under which the registry finds the function that creates the object;
    // "test_game" makes a CGameObject.
    return "<group id=\"" + id + "\" ctype=\"" + ctype + "\">" + children + "</group>";
}

// Finish functions are plain functions and cannot carry a counter, so the counts are globals. The
// second one tells apart which of two functions was called.
int g_finished = 0;
int g_otherFinished = 0;
void CountFinish(CActionClient*) { ++g_finished; }
void CountOther(CActionClient*) { ++g_otherFinished; }

// A level "farm" of one scene 800 x 600 with game objects of each base class.
class GameObjectTest : public test::CFarmTest {
protected:
    void SetUp() override
    {
        CFarmTest::SetUp();
        // The registry outlives a single test, which is why TearDown takes the names out again.
        auto& registry = qe::SceneObjectRegistry();
        registry["test_base"] = [](qe::CScene& s) { return std::make_unique<CBaseObject>(s); };
        registry["test_z"] = [](qe::CScene& s) { return std::make_unique<CGameZObject>(s); };
        registry["test_game"] = [](qe::CScene& s) { return std::make_unique<CGameObject>(s); };
        // The one picture behind the images that Child writes.
        AddImage("px", 2, 2, [](int, int) { return 0xFFFFFFFFu; });
        Start();
        WriteLevel("farm", "field", "size=\"800 600\"",
            Group("box", "test_game", Child("body", 100, 50, 40, 20)) + Group("empty", "test_base", "") +
                Group("spread", "test_base", Child("a", 10, 10, 4, 4) + Child("b", 30, 40, 4, 4)) +
                Group("zed", "test_z", Child("z", 60, 250, 4, 4)) +
                Group("faller", "test_game", Child("f", 300, 120, 10, 10)));
        ASSERT_NE(OpenScene("farm", "field"), nullptr);
        // Globals keep their value from test to test, so each test has to start them from 0.
        g_finished = g_otherFinished = 0;
    }
    void TearDown() override
    {
        // The base closes the level first; the functions that made its objects are removed after
        // that.
        CFarmTest::TearDown();
        for (const char* name : {"test_base", "test_z", "test_game"})
            qe::SceneObjectRegistry().erase(name);
    }

    // Gives null when the id is unknown and also when the object is of another class.
    template <class T>
    T* Find(const char* id) const
    {
        return dynamic_cast<T*>(scene->FindObject(MakeKey(id)));
    }

    // A game object of the scene's own, outside it.
    std::unique_ptr<CGameObject> Loose() const { return std::make_unique<CGameObject>(*scene); }
};

TEST_F(GameObjectTest, TheBoxIsCentredAndHalfOpen)
{
    CGameObject* box = Find<CGameObject>("box");
    ASSERT_NE(box, nullptr);
    // The image is 40 x 20 with its centre at (100, 50), so the box runs from 80 to 120 and from
    // 40 to 60. The left and top edges belong to it, the right and bottom ones do not: (119, 59)
    // hits, (120, 50) misses.
    const struct {
        platform::POINT point;
        bool hit;
    } cases[] = {{{80, 40}, true}, {{119, 59}, true}, {{120, 50}, false}, {{100, 60}, false}, {{79, 50}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(box->HitTest(c.point), c.hit) << c.point.x << ", " << c.point.y;
    box->AddFlags(qe::CSceneObject::kFlagHidden);
    EXPECT_FALSE(box->HitTest({100, 50}));
}

TEST_F(GameObjectTest, MovesAreRelativeToTheFirstChild)
{
    CBaseObject* empty = Find<CBaseObject>("empty");
    ASSERT_NE(empty, nullptr);
    // Without a child there is nothing to measure the move from, so the call does nothing and the
    // position reads (0, 0).
    empty->SetPosition(5, 5);
    EXPECT_EQ(empty->GetPosition().x, 0.0f);
    EXPECT_EQ(empty->GetPosition().y, 0.0f);

    CBaseObject* spread = Find<CBaseObject>("spread");
    ASSERT_NE(spread, nullptr);
    // The first child goes to the point given and the rest move by the same amount. From (10, 10)
    // to (100, 100) is a shift of 90 each way, which takes the second child from (30, 40) to (120,
    // 130).
    spread->SetPositionPoint({100, 100});
    EXPECT_EQ(spread->GetChild(0)->GetPosition().x, 100.0f);
    EXPECT_EQ(spread->GetChild(0)->GetPosition().y, 100.0f);
    EXPECT_EQ(spread->GetChild(1)->GetPosition().x, 120.0f);
    EXPECT_EQ(spread->GetChild(1)->GetPosition().y, 130.0f);
}

TEST_F(GameObjectTest, DepthFollowsYWithTheOffset)
{
    CGameZObject* zed = Find<CGameZObject>("zed");
    ASSERT_NE(zed, nullptr);
    EXPECT_TRUE(zed->IsDepthFromY());
    zed->Update();
    // Depth is y plus an offset that starts at 100: 250 + 100 = 350. With the offset set to 20 it
    // is 250 + 20 = 270. It is worked out in Update, so a new offset shows after the next one.
    EXPECT_EQ(zed->GetZ(), 350.0f);
    zed->SetDepthOffset(20);
    zed->Update();
    EXPECT_EQ(zed->GetZ(), 270.0f);
    // The plain base keeps the depth it was given.
    CBaseObject* spread = Find<CBaseObject>("spread");
    const float before = spread->GetZ();
    spread->Update();
    EXPECT_EQ(spread->GetZ(), before);
}

TEST_F(GameObjectTest, LandingFallsOverTheFieldAndPlaysTheSound)
{
    CGameObject* faller = Find<CGameObject>("faller");
    ASSERT_NE(faller, nullptr);
    EXPECT_EQ(faller->GetLandingState(), CGameObject::kNotLanded);
    faller->StartLanding();
    EXPECT_EQ(faller->GetLandingState(), CGameObject::kFalling);
    EXPECT_FALSE(faller->IsLanded());
    // While falling, the depth does not follow y but is that of the field's lower edge, 600 + 100
    // = 700, so the object stays at one depth wherever it is on its way.
    for (float y : {120.0f, -40.0f}) {
        faller->SetPositionXY(300, y);
        faller->Update();
        EXPECT_EQ(faller->GetZ(), 700.0f);
    }
    // Empties the record, so that the landing's sound is the only call left to compare.
    audio->Take();
    faller->SetPositionXY(300, 480);
    faller->OnLanded();
    faller->Update();
    EXPECT_EQ(faller->GetLandingState(), CGameObject::kLanded);
    EXPECT_TRUE(faller->IsLanded());
    // Once landed, the depth follows y again: 480 + 100 = 580.
    EXPECT_EQ(faller->GetZ(), 580.0f);
    EXPECT_EQ(audio->Take(), (std::vector<std::string>{"Play(snd_house_land, -2, -2, -2, -2, -2)"}));
}

TEST_F(GameObjectTest, LockAndChildFlags)
{
    CGameObject* box = Find<CGameObject>("box");
    box->Lock();
    EXPECT_TRUE(box->HasFlag(qe::CSceneObject::kFlagNoTouch));
    box->Unlock();
    EXPECT_EQ(box->GetFlags(), 0u);
    box->HideChild(MakeKey("body"));
    EXPECT_TRUE(box->GetChild(0)->HasFlag(qe::CSceneObject::kFlagHidden));
    // A name that no child has is passed over without harm to the others.
    box->HideChild(MakeKey("none"));
    box->ShowChild(MakeKey("body"));
    EXPECT_FALSE(box->GetChild(0)->HasFlag(qe::CSceneObject::kFlagHidden));
}

TEST_F(GameObjectTest, TheClockIsTheLevelsActionClock)
{
    CGameObject* box = Find<CGameObject>("box");
    Frame(30);
    EXPECT_EQ(box->GetClockValue(), level->GetActionClock()->total);
    EXPECT_EQ(box->GetClockDelta(), level->GetActionClock()->lastDelta);
    // At least 30 and not exactly, because the level's clock may have run before this frame.
    EXPECT_GE(box->GetClockValue(), 30);
    // An object of a scene without a level reads 0.
    qe::CScene bare;
    CBaseObject alone(bare);
    EXPECT_EQ(alone.GetClockValue(), 0);
    EXPECT_EQ(alone.GetClockDelta(), 0);
}

TEST_F(GameObjectTest, AFinishFunctionIsCalledOnceAfterTheAction)
{
    CGameObject* box = Find<CGameObject>("box");
    // The owner brings the list that runs the actions; without one RunAction gives back nothing.
    box->SetOwner(owner.get());
    const qe::actions::CActionPtr run = box->RunAction(new qe::actions::CDelayAction(100, owner->GetClock()), CountFinish);
    ASSERT_TRUE(run);
    EXPECT_EQ(box->GetRunningCount(), 1u);
    Frame(100);
    // A delay of 100 is not yet reported after a single frame of 100 ms.
    EXPECT_EQ(g_finished, 0);
    // Over in the next frame, reported by the list in the one after.
    Frame(16);
    Frame(16);
    EXPECT_EQ(g_finished, 1);
    EXPECT_EQ(box->GetRunningCount(), 0u);
    Frame(200);
    EXPECT_EQ(g_finished, 1);
}

TEST_F(GameObjectTest, RunningAnActionAgainKeepsTheLatestFunction)
{
    CGameObject* box = Find<CGameObject>("box");
    box->SetOwner(owner.get());
    // The test keeps its own reference, as the same action is handed over twice.
    qe::actions::CActionPtr delay(new qe::actions::CDelayAction(100, owner->GetClock()));
    box->RunAction(delay.get(), CountOther);
    // The second call finds the action already running and replaces its function; the count stays
    // 1 and the first function is never called.
    box->RunAction(delay.get(), CountFinish);
    EXPECT_EQ(box->GetRunningCount(), 1u);
    Frame(150);
    Frame(16);
    EXPECT_EQ(g_finished, 1);
    EXPECT_EQ(g_otherFinished, 0);
}

TEST_F(GameObjectTest, AGoneObjectIsNeverCalledBack)
{
    std::unique_ptr<CGameObject> loose = Loose();
    loose->SetOwner(owner.get());
    loose->RunAction(new qe::actions::CDelayAction(100, owner->GetClock()), CountFinish);
    EXPECT_EQ(owner->list.GetCount(), 1u);
    // The action stays in the owner's list after its client is gone, so the client's destructor
    // has to cut the link; a call made later would reach freed memory.
    loose.reset();
    Frame(150);
    Frame(16);
    EXPECT_EQ(g_finished, 0);
    // The action still ran out and left the list, just without a call.
    EXPECT_TRUE(owner->list.IsEmpty());
}

TEST_F(GameObjectTest, WithoutAnOwnerNothingRuns)
{
    std::unique_ptr<CGameObject> loose = Loose();
    // The empty result tells the caller that the action was not started, and the owner's list
    // stays untouched.
    EXPECT_FALSE(loose->RunAction(new qe::actions::CDelayAction(100, owner->GetClock()), CountFinish));
    EXPECT_FALSE(loose->RunActionAfterDelay(new qe::actions::CDelayAction(100, owner->GetClock()), CountFinish, 50));
    EXPECT_EQ(loose->GetRunningCount(), 0u);
    EXPECT_TRUE(owner->list.IsEmpty());
    Frame(300);
    EXPECT_EQ(g_finished, 0);
}

TEST_F(GameObjectTest, ADelayedActionEndsAfterBoth)
{
    CGameObject* box = Find<CGameObject>("box");
    box->SetOwner(owner.get());
    ASSERT_TRUE(box->RunActionAfterDelay(new qe::actions::CDelayAction(100, owner->GetClock()), CountFinish, 50));
    // The wait and the action add up to 50 + 100 = 150 ms. Nine frames of 16 ms make 144, still
    // short of it.
    for (int i = 0; i < 9; ++i)
        Frame(16);
    EXPECT_EQ(g_finished, 0); // 144 ms
    // The tenth frame reaches 160 ms and passes the end; the other two leave room for the list to
    // report it.
    Frame(16);
    Frame(16);
    Frame(16);
    EXPECT_EQ(g_finished, 1);
    Frame(100);
    EXPECT_EQ(g_finished, 1);
}

TEST_F(GameObjectTest, QueuedEffectsLeaveTheScene)
{
    CGameObject* box = Find<CGameObject>("box");
    const size_t before = scene->GetObjectCount();
    // One effect already in the scene, one still waiting to be added.
    qe::CSceneObject* held = scene->ClonePrototype(MakeKey("spread")).release();
    // The scene takes over the released object; the pointer is kept here to recognise it later.
    scene->AddObject(held);
    Frame();
    ASSERT_EQ(scene->GetObjectCount(), before + 1);
    qe::CSceneObject* waiting = scene->ClonePrototype(MakeKey("zed")).release();
    scene->AddObject(waiting);
    // The queue holds objects in both states, and both must go: one that is removed and one that
    // must never get in.
    box->QueueEffect(held);
    box->QueueEffect(waiting);
    box->RemoveQueuedEffects();
    // The queue is empty at once, while the scene follows in the next frame.
    EXPECT_EQ(box->GetQueuedEffectCount(), 0u);
    Frame();
    EXPECT_EQ(scene->GetObjectCount(), before);
    for (size_t i = 0; i < scene->GetObjectCount(); ++i) {
        // The effects may be deleted by now, so their addresses are compared and nothing is read
        // through them.
        EXPECT_NE(scene->GetObject(i), held);
        EXPECT_NE(scene->GetObject(i), waiting);
    }
    // The finish function of an effect's action does the same.
    qe::CSceneObject* dust = scene->ClonePrototype(MakeKey("spread")).release();
    scene->AddObject(dust);
    Frame();
    box->QueueEffect(dust);
    // Called directly with the client, as the list would do at the end of an effect's action.
    CGameObject::OnEffectActionFinished(box);
    Frame();
    EXPECT_EQ(scene->GetObjectCount(), before);
}

TEST_F(GameObjectTest, RemovingFromTheSceneTakesEffectAtTheNextUpdate)
{
    CGameObject* box = Find<CGameObject>("box");
    const size_t before = scene->GetObjectCount();
    box->RemoveFromScene();
    EXPECT_EQ(scene->GetObjectCount(), before);
    // From this frame on the pointer to the box must not be used any more, as the scene has let go
    // of it.
    Frame();
    EXPECT_EQ(scene->GetObjectCount(), before - 1);
    EXPECT_EQ(scene->FindObject(MakeKey("box")), nullptr);
}

TEST_F(GameObjectTest, ShownReplacesTheWholeFlagWord)
{
    CGameObject* box = Find<CGameObject>("box");
    // The flag set here beforehand does not survive: after hiding the word reads 3, and after
    // showing it is 0.
    box->AddFlags(qe::CSceneObject::kFlagHiddenToo);
    SetObjectShown(*box, false);
    EXPECT_EQ(box->GetFlags(), 3u);
    SetObjectShown(*box, true);
    EXPECT_EQ(box->GetFlags(), 0u);
}

TEST_F(GameObjectTest, ProductStacksCarryTheShopNumbers)
{
    ServeShopProducts(R"([{"id": 3, "price_buy": 10, "price_sell": 4, "box_capacity": 6}])");
    // The argument is the count; without a product the id reads 0.
    ProductStack stack(5);
    EXPECT_EQ(stack.GetId(), 0);
    stack.SetProduct(3);
    EXPECT_EQ(stack.GetId(), 3);
    EXPECT_EQ(stack.priceBuy, 10);
    EXPECT_EQ(stack.priceSell, 4);
    EXPECT_EQ(stack.boxCapacity, 6);
    EXPECT_EQ(stack.count, 5);
    EXPECT_STREQ(stack.GetGameIcon().GetText(), "product_milk");
    EXPECT_STREQ(stack.GetIcon().GetText(), "icon_milk");
    // The count is not held at zero: 5 - 7 gives -2, and adding 3 gives 1. Callers have to check
    // the amount themselves.
    stack.Remove(7);
    EXPECT_EQ(stack.count, -2);
    stack.Add(3);
    EXPECT_EQ(stack.count, 1);
    ProductStack copy = stack;
    // The copy has a product entry of its own, so changing its id leaves the first stack at 3.
    copy.product["id"] = 99;
    EXPECT_EQ(stack.GetId(), 3);
    EXPECT_EQ(copy.priceBuy, 10);

    // A product the shop does not have: the entry is still taken, the numbers are 0.
    const test::CLogTail log;
    // The numbers of the product before, 10, 4 and 6, do not linger but go back to 0.
    stack.SetProduct(13);
    EXPECT_TRUE(log.Contains("[game][2]: ProductStack: no shop record for product 13")) << log.Text();
    EXPECT_EQ(stack.GetId(), 13);
    EXPECT_EQ(stack.priceBuy, 0);
    EXPECT_EQ(stack.priceSell, 0);
    EXPECT_EQ(stack.boxCapacity, 0);
}

TEST_F(GameObjectTest, OrderCostSkipsFourProducts)
{
    // The shop is empty on purpose: the answer depends on the product's id alone and needs no
    // record. The id 13 next to 12 shows that neighbours are not caught.
    ServeShopProducts("[]");
    for (const auto& [id, skipped] : std::vector<std::pair<int, bool>>{
             {12, true}, {17, true}, {22, true}, {27, true}, {13, false}, {3, false}}) {
        ProductStack stack(1);
        stack.SetProduct(id);
        EXPECT_EQ(stack.IsSkippedInOrderCost(), skipped) << id;
    }
}

} // namespace
} // namespace game
