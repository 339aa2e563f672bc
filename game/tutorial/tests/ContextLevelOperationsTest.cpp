// The context's level operations: each one port call on a level, nothing on the map;
// clips and windows call back once they are done.
#include "FakeTutorialPorts.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/WindowsManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace game::tutorial::test {
namespace {

using Strings = std::vector<std::string>;

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class ContextLevelOperationsTest : public CTutorialPortsTest {};

// A call on the context and the port calls it must lead to, in order.
struct OperationCase {
    std::function<void(CContext&)> call;
    Strings journal;
};

// Runs the same table on a level and then on the map, where each expected journal is empty. Ids
// the context does not know are still tried: AddBoosterPets(9, 1) asks for animal 0, which the
// fake does not count, so no grant follows. Panel names must match exactly, so "Pets" does
// nothing.
TEST_F(ContextLevelOperationsTest, EachOperationIsOnePortCallOnALevelOnly)
{
    const OperationCase cases[] = {
        {[](CContext& c) { c.AddBoosters(2, 3); }, {"AddToButtonCount(3,2,3)", "GrantFreeBoosters(2,3)"}},
        {[](CContext& c) { c.AddBoosters(5, 1); }, {"AddToButtonCount(3,5,1)"}},
        // Booster animal 2 is the dog's button, animal 5 of kind 2.
        {[](CContext& c) { c.AddBoosterPets(2, 1); }, {"AddToButtonCount(2,5,1)", "GrantFreeAnimals(2,1)"}},
        {[](CContext& c) { c.AddBoosterPets(9, 1); }, {"AddToButtonCount(2,0,1)"}},
        {[](CContext& c) { c.SetPanelCanClose("pets", false); }, {"SetPanelClosable(pets,0)"}},
        {[](CContext& c) { c.SetPanelCanClose("boosters", true); }, {"SetPanelClosable(boosters,1)"}},
        {[](CContext& c) { c.SetPanelCanClose("x", true); }, {}},
        {[](CContext& c) { c.ClosePanel("boosters"); }, {"ClosePanel(boosters)"}},
        {[](CContext& c) { c.ClosePanel("Pets"); }, {}},
        {[](CContext& c) { c.CreateHouse(103, 0, 1, 2); }, {"BuyBuilding(103,0,1,2)"}},
        {[](CContext& c) { c.CreatePet(4); }, {"CreatePet(4)"}},
        {[](CContext& c) { c.LockHouse(100, true); }, {"LockBuilding(100,1)"}},
        {[](CContext& c) { c.ProducePets(); }, {"ApplyBoosterEffect(3)"}},
        {[](CContext& c) { c.SetCarTravelTime(10); }, {"SetCarRemainingTripTime(10)"}},
        {[](CContext& c) { c.SetTimeRemains(30); }, {"SetTimeLimit(30)"}},
        {[](CContext& c) { c.SetDropCrystals(true); }, {"SetRandomDropsEnabled(1)"}},
        {[](CContext& c) { c.SetEnemyCanEscape(false); }, {"SetEnemiesCanEscape(0)"}},
        {[](CContext& c) { c.CancelTutorial("a"); }, {"CancelQueuedTutorials(a)"}},
        {[](CContext& c) { c.SetHouseTimeRemains(5, 2.5f); }, {"SetHouseTimeRemaining(5,2.5)"}},
        {[](CContext& c) { c.SetPetHunger(1, 0.5f); }, {"SetPetHunger(1,0.5)"}},
    };
    // The level comes first, so the second pass also shows that binding the map cuts off the level
    // that was there before.
    for (bool onMap : {false, true}) {
        if (onMap)
            BindMap();
        else
            BindLevel().countedButtons = {{3, 2}, {2, 5}};
        for (size_t i = 0; i < std::size(cases); ++i) {
            // Empties the journal before each call, as binding or the previous case may have left
            // lines in it.
            TakeJournal();
            cases[i].call(*context);
            EXPECT_EQ(TakeJournal(), onMap ? Strings{} : cases[i].journal) << i << (onMap ? " on the map" : "");
        }
    }
}

// The fake returns made for houses and pets alike, so one object serves both checks. On the map
// the result is null, which callers have to expect.
TEST_F(ContextLevelOperationsTest, CreatedObjectsComeFromTheLevel)
{
    CFakeTutorialLevel& fake = BindLevel();
    CTargetObject house(scene, "house", 0, 0, 10);
    fake.made = &house;
    EXPECT_EQ(context->CreateHouse(5, 1, 1, 3), &house);
    EXPECT_EQ(context->CreatePet(2), &house);
    BindMap();
    EXPECT_EQ(context->CreateHouse(5, 1, 1, 3), nullptr);
    EXPECT_EQ(context->CreatePet(2), nullptr);
}

// The callback waits for the clip on a level. On the map there is no clip to wait for, so it runs
// inside PlayEffect; otherwise a script would stop there.
TEST_F(ContextLevelOperationsTest, AnEffectCallsBackWhenItsClipHasPlayed)
{
    CFakeTutorialLevel& fake = BindLevel();
    TakeJournal();
    int calls = 0;
    context->PlayEffect("cool", [&] { ++calls; });
    EXPECT_EQ(TakeJournal(), Strings{"PlayClip(cool)"});
    EXPECT_FALSE(context->IsModal()) << "an effect begins no wait";
    EXPECT_EQ(calls, 0);
    fake.FinishClip();
    EXPECT_EQ(calls, 1);

    // A clip that ends after the context is gone calls nothing.
    context->PlayEffect("late", [&] { ++calls; });
    // Copied out because the fake that holds it belongs to the context and goes away with it on
    // the next line.
    const std::function<void()> late = fake.clipDone;
    context.reset();
    // The context is already gone here, so the callback must notice that and not touch it.
    late();
    EXPECT_EQ(calls, 1);

    context = std::make_unique<CContext>();
    BindMap();
    context->PlayEffect("cool", [&] { ++calls; });
    EXPECT_EQ(calls, 2) << "on the map before it returns";
    // An empty callback must be accepted, even where it would be called at once.
    context->PlayEffect("cool", nullptr);
}

// The callback depends on the window's end of life and not on Close: after closing and three
// frames the count is still 0, because the test holds a reference. Releasing that reference makes
// it 1.
TEST_F(ContextLevelOperationsTest, AWindowIsQueuedAndItsCloseCallsBack)
{
    for (bool onMap : {false, true}) {
        for (bool noCountdown : {true, false}) {
            SCOPED_TRACE(testing::Message() << (onMap ? "map" : "level") << " " << noCountdown);
            // A new context for each round, so that nothing waiting from the previous one can add
            // to the count.
            context = std::make_unique<CContext>();
            if (onMap)
                BindMap();
            else
                BindLevel();
            TakeJournal();
            int calls = 0;
            zj::misc::CRefPtr<game::ui::CWindow> shown(new game::ui::CWindow(zj::res::EmptyKey()));
            // Queued windows open over the topmost one.
            const zj::gui::CWindowPtr below = app->GetTopmostWindow();
            context->ShowWindow(shown.get(), [&] { ++calls; }, noCountdown);
            // The countdown is skipped only when it was asked for and a level is bound; the other
            // three combinations leave the journal empty.
            EXPECT_EQ(TakeJournal(), noCountdown && !onMap ? Strings{"SetSkipCountdownOnce()"} : Strings{});
            EXPECT_NE(app->GetTopmostWindow(), shown);
            // ShowWindow only puts the window in the queue. The manager's update opens it, so it
            // is not the topmost one before this.
            GetWindowsManager()->Update();
            EXPECT_EQ(app->GetTopmostWindow(), shown);
            Frame();
            shown->Close(false);
            for (int frame = 0; frame < 3; ++frame)
                Frame();
            EXPECT_EQ(below->GetModalWindow(), nullptr);
            EXPECT_EQ(calls, 0);
            // Drops the last reference to the closed window, and that is what runs the callback.
            shown.reset();
            EXPECT_EQ(calls, 1);
            // Puts the fixture's window back on the root, so that the next round starts from the
            // same state.
            root->ShowModal(window);
            Frame();
        }
    }

    // A window that closes after the tutorial is gone calls nothing.
    int calls = 0;
    zj::misc::CRefPtr<game::ui::CWindow> late(new game::ui::CWindow(zj::res::EmptyKey()));
    context->ShowWindow(late.get(), [&] { ++calls; }, false);
    // The context goes while the window is still in the queue. The window then opens, closes and
    // is released as usual, and the count must stay 0.
    context.reset();
    GetWindowsManager()->Update();
    root->CloseModal();
    late.reset();
    EXPECT_EQ(calls, 0);
    root->ShowModal(window);
}

} // namespace
} // namespace game::tutorial::test
