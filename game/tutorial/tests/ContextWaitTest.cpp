// The context's modal waits: the tap filter, their beginning and end on the level and the
// map, waits for a catch and for a notification, and waits that end from inside the hook,
// outlive their target or their context.
#include "FakeTutorialPorts.h"

#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"

#include <gtest/gtest.h>

#include <functional>

namespace game::tutorial::test {
namespace {

using zj::gui::CBaseWidget;
using Strings = std::vector<std::string>;

class ContextWaitTest : public CTutorialPortsTest {
protected:
    // The wait's callback: counts its calls.
    CContext::Callback Counting(int& calls)
    {
        // The counter is captured by reference, so it has to outlive every call of the callback.
        return [&calls] { ++calls; };
    }
    // The front child of the window: what the context put on top last.
    CBaseWidget* Front() const { return window->GetChildIterator().front().get(); }
    // An empty until lets a tap on the target end the wait; a name there keeps the wait open until
    // that event is sent.
    static ArrowDescription Arrow(const char* target, const char* until = "", bool scale = false)
    {
        ArrowDescription arrow;
        arrow.target = target;
        arrow.until = until;
        arrow.scaleTarget = scale;
        return arrow;
    }
};

struct TapCase {
    const char* name;
    bool onMap;
    // Begins the wait with the callback.
    std::function<void(CContext&, const CContext::Callback&)> begin;
    // In screen pixels, as the hook receives it.
    platform::POINT tap;
    // The hook's expected result: true means the tap was taken, false that it goes on to whatever
    // lies under it.
    bool swallowed;
    bool ended;
    // Sent after the tap when the wait goes on; it ends the wait.
    const char* event;
};

TEST_F(ContextWaitTest, TheTapFilterLetsThroughOnlyTheTarget)
{
    const auto arrowLock = [](const char* target, const char* until) {
        // Captures by value, so the returned lambda stays valid after arrowLock returns; the two
        // pointers refer to string literals.
        return [=](CContext& context, const CContext::Callback& done) {
            context.ShowArrowLock(Arrow(target, until), done);
        };
    };
    const auto plain = [](CContext& context, const CContext::Callback& done) { context.BeginModal(done); };
    const auto tapArea = [](CContext& context, const CContext::Callback& done) {
        // The area is set before the wait begins, so the first tap is already filtered by it.
        context.SetTapArea();
        context.BeginModal(done);
    };
    const auto catchFox = [](CContext& context, const CContext::Callback& done) { context.WaitForCatch(7, done); };
    // The widget "target" lies at (100, 100), 50 x 40; the cat and the fox at scene (50, 50),
    // 20 x 20, which is (110, 120) on the screen; the grass at scene 60..90, screen 130..190 x 140..200.
    const TapCase cases[] = {
        {"on the widget", false, arrowLock("target", ""), {120, 110}, false, true, nullptr},
        {"beside the widget", false, arrowLock("target", ""), {10, 10}, true, false, nullptr},
        {"on the widget, until x", false, arrowLock("target", "x"), {120, 110}, false, false, "x"},
        {"on the object", false, arrowLock("cat", ""), {110, 120}, false, true, nullptr},
        {"beside the object", false, arrowLock("cat", ""), {10, 10}, true, false, nullptr},
        {"on the enemy", false, catchFox, {110, 120}, false, false, "enemy catched"},
        {"beside the enemy", false, catchFox, {10, 10}, true, false, "enemy catched"},
        {"no target", false, plain, {10, 10}, true, true, nullptr},
        {"outside the grass", false, tapArea, {10, 10}, true, false, nullptr},
        {"inside the grass", false, tapArea, {160, 170}, false, true, nullptr},
        {"map, tap area", true, tapArea, {160, 170}, true, true, nullptr},
    };
    // The taps follow from the fake level's conversion, screen / 2 plus (-5, -10): (110, 120)
    // becomes (50, 50), the centre of the cat and the fox; (160, 170) becomes (75, 75), inside the
    // grass; (10, 10) becomes (0, -5), outside them all.
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh context for each case, so no tap area or open wait carries over into the next
        // one.
        context = std::make_unique<CContext>();
        CTargetObject cat(scene, "cat", 50, 50, 20);
        CTargetObject fox(scene, "fox", 50, 50, 20);
        if (c.onMap) {
            BindMap();
        } else {
            BindLevel();
            // The ids match the fixture's pets.config, where cat is 5 and fox is 7.
            level->animals[5] = &cat;
            level->enemies[7] = &fox;
        }
        int calls = 0;
        c.begin(*context, Counting(calls));
        ASSERT_TRUE(context->IsModal());
        const bool swallowed = c.onMap ? map->Press(c.tap.x, c.tap.y) : level->Press(c.tap.x, c.tap.y);
        EXPECT_EQ(swallowed, c.swallowed);
        EXPECT_EQ(context->IsModal(), !c.ended);
        // A wait that goes on must not have run its callback yet; the event below then brings the
        // count to 1.
        EXPECT_EQ(calls, c.ended ? 1 : 0);
        if (c.event) {
            context->SendEvent(std::string(c.event));
            EXPECT_FALSE(context->IsModal());
            EXPECT_EQ(calls, 1);
        }
    }
}

TEST_F(ContextWaitTest, BeginModalInstallsTheFilterOnceAndHoldsLazyEnemies)
{
    CFakeTutorialLevel& fake = BindLevel();
    // Drops what binding the level recorded, so the next check sees the calls of BeginModal alone.
    TakeJournal();
    int first = 0;
    int second = 0;
    context->BeginModal(Counting(first));
    EXPECT_EQ(TakeJournal(), (Strings{"SetPressHook(set)", "SetInputLocked(1)", "SetFrozen(1)"}));
    EXPECT_TRUE(fake.hook);
    context->BeginModal(Counting(second));
    EXPECT_TRUE(TakeJournal().empty()) << "a second one only adds its callback";
    // Both callbacks belong to one wait, so a single tap runs the two of them.
    fake.Press(1, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    context = std::make_unique<CContext>();
    BindLevel();
    // Set before the wait begins; the two extra calls for ferrets and bears come after the freeze.
    context->SetLazyEnemies(true);
    TakeJournal();
    context->BeginModal(nullptr);
    EXPECT_EQ(TakeJournal(), (Strings{"SetPressHook(set)", "SetInputLocked(1)", "SetFrozen(1)",
                                 "SetFerretsDisabled(1)", "SetBearsAttackCooldown(3000)"}));

    context = std::make_unique<CContext>();
    CFakeTutorialMap& mapFake = BindMap();
    TakeJournal();
    context->SetLazyEnemies(true);
    context->BeginModal(nullptr);
    // On the map a wait consists of the hook alone: no lock, no freeze, and the lazy enemies
    // setting adds nothing.
    EXPECT_EQ(TakeJournal(), (Strings{"SetPressHook(set)"}));
    EXPECT_TRUE(mapFake.hook);
}

TEST_F(ContextWaitTest, EndModalPutsEverythingBackBeforeTheCallbacks)
{
    CFakeTutorialLevel& fake = BindLevel();
    CTargetObject cat(scene, "cat", 50, 50, 20);
    fake.animals[5] = &cat;
    context->SetLazyEnemies(true);
    Strings calls;
    // Each callback sees the wait already cleared.
    const auto record = [&](const char* name) {
        return [&, name] {
            calls.push_back(name);
            EXPECT_FALSE(context->IsModal());
            EXPECT_FALSE(fake.hook);
            EXPECT_FALSE(fake.frozen);
        };
    };
    // The arrow and the notification share one wait, so the single EndModal below has to clean up
    // both.
    context->ShowArrowLock(Arrow("cat", "", true), record("arrow"));
    CBaseWidget* arrow = Front();
    context->ShowNotification("T", "X", "H", true, record("notification"));
    CBaseWidget* notification = Front();
    ASSERT_NE(arrow, notification);
    // Long enough for the pulse to move the size away from 20; otherwise the later check for 20
    // would prove nothing.
    Run(250);
    EXPECT_NE(cat.GetSize().x, 20.0f) << "the target pulses";
    TakeJournal();

    context->EndModal();
    // The calls come in the order of the beginning. The bears' cooldown gets no call here, while
    // the ferrets are switched back on.
    EXPECT_EQ(TakeJournal(), (Strings{"SetPressHook(none)", "SetInputLocked(0)", "SetFrozen(0)",
                                 "SetFerretsDisabled(0)"}));
    EXPECT_EQ(notification->GetFlags() & 8u, 8u);
    // The mask 11 is 8 + 2 + 1, and comparing with the whole mask demands all three bits; the
    // notification is asked for bit 8 alone.
    EXPECT_EQ(arrow->GetFlags() & 11u, 11u);
    EXPECT_EQ(cat.GetSize().x, 20.0f);
    EXPECT_EQ(calls, (Strings{"arrow", "notification"}));
    // Further updates show that nothing goes on resizing the cat after its size was put back.
    Run(500);
    EXPECT_EQ(cat.GetSize().x, 20.0f) << "the pulse is stopped";
    EXPECT_EQ(cat.GetSize().y, 20.0f);
    // With no wait open a second call must neither fail nor repeat the callbacks, so the list
    // stays at two.
    context->EndModal();
    EXPECT_EQ(calls.size(), 2u) << "callbacks run once";
}

TEST_F(ContextWaitTest, ACallbackMayBeginTheNextWaitFromInsideTheHook)
{
    CFakeTutorialLevel& fake = BindLevel();
    int second = 0;
    // The inner wait begins while the first tap is still inside the hook. The old wait must
    // therefore be fully cleared before its callback runs, or its cleanup would take away the
    // hook, lock and freeze of the new one.
    context->ShowNotification("one", "", "", true, [&] {
        context->ShowNotification("two", "", "", false, Counting(second));
    });
    CBaseWidget* first = Front();
    EXPECT_TRUE(fake.Press(10, 10));
    EXPECT_TRUE(context->IsModal()) << "the new wait stays whole";
    EXPECT_TRUE(fake.hook);
    EXPECT_TRUE(fake.frozen);
    EXPECT_TRUE(fake.inputLocked);
    EXPECT_EQ(first->GetFlags() & 8u, 8u);
    // The second notification is now in front and does not carry the flag that marks the first as
    // finished.
    CBaseWidget* next = Front();
    ASSERT_NE(next, first);
    EXPECT_EQ(next->GetFlags() & 8u, 0u);
    EXPECT_TRUE(fake.Press(10, 10));
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(context->IsModal());
    EXPECT_EQ(next->GetFlags() & 8u, 8u);
}

TEST_F(ContextWaitTest, ADestroyedContextCleansUpItsWaitWithoutCallbacks)
{
    CFakeTutorialLevel& fake = BindLevel();
    CTargetObject cat(scene, "cat", 50, 50, 20);
    fake.animals[5] = &cat;
    int calls = 0;
    context->ShowArrowLock(Arrow("cat", "", true), Counting(calls));
    CBaseWidget* arrow = Front();
    context->ShowNotification("T", "X", "H", true, Counting(calls));
    CBaseWidget* notification = Front();
    Run(250);
    TakeJournal();
    // The context owns the level, so fake dangles from here on. The checks below read the journal,
    // which the fixture shares, and the widgets and the cat, which are not part of the level.
    context.reset();
    // Lazy enemies were not switched on here, so no ferret call follows the unfreeze.
    EXPECT_EQ(TakeJournal(), (Strings{"SetPressHook(none)", "SetInputLocked(0)", "SetFrozen(0)"}));
    EXPECT_EQ(arrow->GetFlags() & 11u, 11u);
    EXPECT_EQ(notification->GetFlags() & 8u, 8u);
    EXPECT_EQ(cat.GetSize().x, 20.0f);
    EXPECT_EQ(calls, 0);

    // Without a wait the level is left as it is.
    context = std::make_unique<CContext>();
    BindLevel();
    TakeJournal();
    context.reset();
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(ContextWaitTest, ATargetGoneMidWaitEndsItAtTheNextTap)
{
    CFakeTutorialLevel& fake = BindLevel();
    auto cat = std::make_unique<CTargetObject>(scene, "cat", 50, 50, 20);
    fake.animals[5] = cat.get();
    int calls = 0;
    context->ShowArrowLock(Arrow("cat", "", true), Counting(calls));
    Run(100);
    // The table is emptied before the cat is destroyed, so the level cannot hand out a dangling
    // pointer.
    fake.animals.clear();
    cat.reset();
    // The pulse was running on the cat; these updates must get by without it.
    Run(100);
    // The tap is nowhere near where the cat stood. With the target gone the wait would otherwise
    // never let go, so any tap ends it, and it is swallowed.
    EXPECT_TRUE(fake.Press(300, 10));
    EXPECT_FALSE(context->IsModal());
    EXPECT_EQ(calls, 1);

    // A widget flagged removed has nothing left to tap: it counts as gone too.
    context->ShowArrowLock(Arrow("target"), Counting(calls));
    Child("/target")->AddFlags(CBaseWidget::kRemoved);
    EXPECT_TRUE(fake.Press(300, 10));
    EXPECT_EQ(calls, 2);
}

TEST_F(ContextWaitTest, ACallbackMayDropTheContext)
{
    CFakeTutorialLevel& fake = BindLevel();
    int later = 0;
    // The tap ends the wait, whose first callback drops the context; the second still runs.
    context->ShowArrowLock(Arrow("target"), [&] { context.reset(); });
    context->BeginModal(Counting(later));
    // Dropping the context destroys the level and the hook stored in it. The copy keeps the
    // callable alive until it returns, and fake must not be used afterwards.
    const CFakeTutorialLevel::PressHook hook = fake.hook;
    // The tap lies on the target, so it is let through even though the context is gone by the time
    // the hook returns.
    EXPECT_FALSE(hook(platform::POINT{120, 110}));
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(later, 1);

    // The same from the until event's handler.
    context = std::make_unique<CContext>();
    BindLevel();
    context->ShowArrowLock(Arrow("target", "x"), [&] { context.reset(); });
    // SendEvent runs on an object that its own callback destroys, so it must not touch members
    // after that call.
    context->SendEvent(std::string("x"));
    EXPECT_EQ(context, nullptr);
}

TEST_F(ContextWaitTest, ACatchWaitEndsOnlyOnTheCatch)
{
    CFakeTutorialLevel& fake = BindLevel();
    CTargetObject fox(scene, "fox", 50, 50, 20);
    fake.enemies[7] = &fox;
    int calls = 0;
    context->WaitForCatch(7, Counting(calls));
    const Strings journalAfter = TakeJournal();
    EXPECT_EQ(std::count(journalAfter.begin(), journalAfter.end(), "ShowEnemyArrow(fox)"), 1);
    // A tap on the fox passes through to the level, where the catching happens, but does not
    // itself end the wait.
    EXPECT_FALSE(fake.Press(110, 120));
    EXPECT_EQ(calls, 0);
    context->SendEvent(std::string("enemy catched"));
    EXPECT_EQ(calls, 1);
    // A later catch does not end a later wait.
    context->BeginModal(Counting(calls));
    context->SendEvent(std::string("enemy catched"));
    EXPECT_TRUE(context->IsModal());
    // Ending this wait by hand runs its callback too, which brings calls to 2.
    context->EndModal();

    // Without such an enemy: no arrow, and the first tap ends the wait.
    context->WaitForCatch(8, Counting(calls));
    const Strings withoutEnemy = TakeJournal();
    EXPECT_TRUE(std::none_of(withoutEnemy.begin(), withoutEnemy.end(),
        [](const std::string& line) { return line.rfind("ShowEnemyArrow", 0) == 0; }));
    // Enemy 8 is not in the table, so the fox under this tap does not count as a target: the tap
    // is swallowed and calls reaches 3.
    EXPECT_TRUE(fake.Press(110, 120));
    EXPECT_EQ(calls, 3);

    BindMap();
    TakeJournal();
    // There is nothing to catch on the map, so the callback runs straight away and not even a hook
    // is set.
    context->WaitForCatch(7, Counting(calls));
    EXPECT_EQ(calls, 4) << "on the map before it returns";
    EXPECT_FALSE(context->IsModal());
    EXPECT_EQ(TakeJournal(), Strings{});
}

TEST_F(ContextWaitTest, ANotificationSpansTheScreenAndTheFirstTapEndsIt)
{
    CFakeTutorialLevel& fake = BindLevel();
    // Throws away sounds played so far, so the count below covers this notification alone.
    audio->Take();
    int calls = 0;
    // The %s must reach the label unchanged: the title is shown as text and not used as a format.
    context->ShowNotification("Title %s", "Text", "Hint", true, Counting(calls));
    auto* notification = dynamic_cast<game::ui::CWidget*>(Front());
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(notification->GetLayer(), -1);
    EXPECT_EQ(notification->GetPosition(false).x, 0.0f);
    EXPECT_EQ(notification->GetPosition(false).y, 0.0f);
    // The kit declares the widget 200 wide; it has to be stretched to the 400 of the window while
    // its height stays 50.
    EXPECT_EQ(notification->GetSize().x, 400.0f);
    EXPECT_EQ(notification->GetSize().y, 50.0f);
    game::ui::CImage* back = FindImages("back", notification).front();
    EXPECT_EQ(back->GetSize().x, 400.0f);
    EXPECT_EQ(back->GetSize().y, 50.0f);
    const std::pair<const char*, const char16_t*> texts[] = {{"title", u"Title %s"}, {"text", u"Text"}, {"hint", u"Hint"}};
    for (const auto& [name, text] : texts) {
        const std::vector<game::ui::CLabel*> labels = FindLabels(name, notification);
        ASSERT_EQ(labels.size(), 1u) << name;
        EXPECT_EQ(labels.front()->GetText(), text) << name;
    }
    const Strings played = audio->Take();
    EXPECT_EQ(std::count(played.begin(), played.end(), "Play(snd_tut, -2, -2, -2, -2, -2)"), 1);

    EXPECT_TRUE(fake.Press(120, 110)) << "even a tap on a control is swallowed";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(notification->GetFlags() & 8u, 8u);

    context->ShowNotification("", "", "", false, nullptr);
    // The bottom variant rests on the lower edge: 300 - 50 = 250.
    EXPECT_EQ(Front()->GetPosition(false).y, 250.0f);
    EXPECT_EQ(Front()->GetSize().x, 400.0f);
}

} // namespace
} // namespace game::tutorial::test
