/*
 * Drives whole tutorials built from XML strings and compares the probes' journal after each
 * action. A run loads with FromXml, binds a level with StartOnLevel, begins with StartStep and
 * moves on by Update. Reading the journal empties it, so an expectation covers only the lines
 * since the previous read, and a bare Journal() call discards them.
 */
#include "engine/core/SettingsGroup.h"
#include "game/tutorial/Context.h"
#include "game/tutorial/Tutorial.h"
#include "game/tutorial/tests/TutorialProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::tutorial::test {
namespace {

using Lines = std::vector<std::string>;

// Loads the first child of the parsed document, the tutorial element. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value; after a failed parse the null
// check leaves the tutorial unloaded.
std::unique_ptr<CTutorial> FromXml(const std::string& body)
{
    const std::string xml = "<?xml version=\"1.0\"?>" + body;
    zj::core::CSettingsGroup group;
    EXPECT_TRUE(zj::core::CSettingsGroup::LoadXmlFromMemory(group, xml.data(), xml.size()));
    auto tutorial = std::make_unique<CTutorial>();
    const zj::core::CSettingsGroup* element = group.GetFirstChild();
    EXPECT_NE(element, nullptr);
    if (element)
        tutorial->LoadFromNode(*element);
    return tutorial;
}

// Step one finishes by itself, step two waits for the event and then for the test to finish b, and
// step three moves on without waiting for c.
const char kThreeSteps[] = R"(<tutorial id="t"><steps>
  <step><probe name="a" finished="true"/></step>
  <step><wait_for><probe_trigger name="go"/></wait_for><probe name="b"/></step>
  <step><next_step/><probe name="c"/></step>
</steps></tutorial>)";

class TutorialRunTest : public testing::Test {
protected:
    Lines Journal() { return ProbeJournal::Get().Take(); }
    // A member, so the creators are registered before the test body and outlast its local
    // tutorials.
    CProbes probes;
};

TEST_F(TutorialRunTest, RunsStepsThroughWaitsAndNextStep)
{
    auto tutorial = FromXml(kThreeSteps);
    EXPECT_EQ(Journal(), (Lines{"a load", "b load", "c load"}));
    tutorial->StartOnLevel(nullptr);
    tutorial->StartStep();
    EXPECT_EQ(Journal(), (Lines{"a execute"}));
    EXPECT_FALSE(tutorial->IsFinished());

    // This update sees that a has finished, enters step two and starts its trigger; the event must
    // come after it.
    tutorial->Update(0.5f);
    EXPECT_EQ(Journal(), (Lines{"go start"}));
    EXPECT_FLOAT_EQ(tutorial->GetContext()->GetClock(), 0.5f);

    tutorial->GetContext()->SendEvent("go");
    EXPECT_TRUE(Journal().empty());
    tutorial->Update(0.0f);
    EXPECT_EQ(Journal(), (Lines{"b execute"}));
    tutorial->Update(0.0f);
    EXPECT_TRUE(Journal().empty());

    probes.Command("b").SetFinished();
    tutorial->Update(0.0f);
    EXPECT_EQ(Journal(), (Lines{"c execute"}));
    // c never reports finished, yet next_step lets this update end the tutorial. The clock reads
    // 0.5 + 0.25 = 0.75 and ignores the later 1.0.
    tutorial->Update(0.25f);
    EXPECT_TRUE(tutorial->IsFinished());
    EXPECT_FLOAT_EQ(tutorial->GetContext()->GetClock(), 0.75f);
    tutorial->Update(1.0f);
    EXPECT_TRUE(Journal().empty());
    EXPECT_FLOAT_EQ(tutorial->GetContext()->GetClock(), 0.75f);
}

TEST_F(TutorialRunTest, EmptyTutorialsAndSteps)
{
    auto none = FromXml("<tutorial id='n'/>");
    none->Update(1.0f);
    EXPECT_FALSE(none->IsFinished());
    // With no steps there is nothing to run, so starting finishes the tutorial even without a
    // level.
    none->StartStep();
    EXPECT_TRUE(none->IsFinished());

    auto unstarted = FromXml(kThreeSteps);
    unstarted->StartOnLevel(nullptr);
    Journal();
    unstarted->Update(1.0f);
    EXPECT_TRUE(Journal().empty());
    EXPECT_FLOAT_EQ(unstarted->GetContext()->GetClock(), 0.0f);

    auto empty = FromXml("<tutorial><steps><step/></steps></tutorial>");
    empty->StartOnLevel(nullptr);
    empty->StartStep();
    empty->Update(0.0f);
    EXPECT_TRUE(empty->IsFinished());
}

TEST_F(TutorialRunTest, StepStartsWhenEveryGroupFired)
{
    auto tutorial = FromXml(R"(<tutorial><steps><step>
      <wait_for><probe_trigger name="x1"/><probe_trigger name="x2"/></wait_for>
      <wait_for><probe_trigger name="y1"/><probe_trigger name="y2"/></wait_for>
      <probe name="s"/></step></steps></tutorial>)");
    tutorial->StartOnLevel(nullptr);
    tutorial->StartStep();
    Journal();
    // One trigger is enough for its group, but both groups must fire: x2 satisfies the first, y1
    // the second.
    tutorial->GetContext()->SendEvent("x2");
    tutorial->Update(0.0f);
    EXPECT_TRUE(Journal().empty());
    tutorial->GetContext()->SendEvent("y1");
    tutorial->Update(0.0f);
    EXPECT_EQ(Journal(), (Lines{"s execute"}));

    // The group holds no trigger that could fire, so the step keeps waiting and n is loaded but
    // not executed.
    auto never = FromXml("<tutorial><steps><step><wait_for><nothing/></wait_for><probe name='n'/></step></steps></tutorial>");
    never->StartOnLevel(nullptr);
    never->StartStep();
    for (int i = 0; i < 3; ++i)
        never->Update(1.0f);
    EXPECT_EQ(Journal(), (Lines{"n load"}));
}

TEST_F(TutorialRunTest, ResetWhileWaitingRewindsEverything)
{
    auto tutorial = FromXml(kThreeSteps);
    tutorial->StartOnLevel(nullptr);
    tutorial->StartStep();
    tutorial->Update(0.0f);
    Journal();
    tutorial->Reset();
    // Steps reset in order, a step's commands before its triggers, and c is reset although it
    // never ran. The context is dropped, so StartOnLevel is needed again, but no new load.
    EXPECT_EQ(Journal(), (Lines{"a reset", "b reset", "go stop", "c reset"}));
    EXPECT_EQ(tutorial->GetContext(), nullptr);
    tutorial->StartOnLevel(nullptr);
    tutorial->StartStep();
    EXPECT_EQ(Journal(), (Lines{"a execute"}));
}

TEST_F(TutorialRunTest, DestructionDropsCallbacksThenStepsInOrder)
{
    auto tutorial = FromXml(kThreeSteps);
    tutorial->StartOnLevel(nullptr);
    tutorial->StartStep();
    tutorial->Update(0.0f);
    // Still pending when the tutorial dies; a "called" line would show that it ran.
    tutorial->GetContext()->CallAfterTime(5.0f, [] { ProbeJournal::Get().lines.push_back("called"); });
    Journal();
    tutorial.reset();
    // The trigger's subscription outlives the context: stopping later stays clean.
    EXPECT_EQ(Journal(), (Lines{"a destroy", "b destroy", "go destroy", "c destroy"}));
}

TEST_F(TutorialRunTest, UnboundTutorialDoesNotRun)
{
    auto tutorial = FromXml(kThreeSteps);
    Journal();
    tutorial->StartStep();
    tutorial->Update(1.0f);
    EXPECT_TRUE(Journal().empty());
    EXPECT_FALSE(tutorial->IsFinished());
}

TEST_F(TutorialRunTest, StartConditionsArmOnFirstCheck)
{
    auto tutorial = FromXml(R"(<tutorial><start_conditions>
      <condition><probe_trigger name="p"/></condition><ignored/>
      <condition><probe_trigger name="q"/></condition></start_conditions></tutorial>)");
    tutorial->StartOnLevel(nullptr);
    // This event is lost, because the triggers subscribe in the first CanStart; p has to be sent
    // again. Both conditions must fire, and the ignored element does not count as one.
    tutorial->GetContext()->SendEvent("p");
    EXPECT_FALSE(tutorial->CanStart());
    EXPECT_EQ(Journal(), (Lines{"p start", "q start"}));
    tutorial->GetContext()->SendEvent("p");
    EXPECT_FALSE(tutorial->CanStart());
    tutorial->GetContext()->SendEvent("q");
    EXPECT_TRUE(tutorial->CanStart());
    tutorial->Reset();
    // No further start lines: the later checks reused the running triggers.
    EXPECT_EQ(Journal(), (Lines{"p stop", "q stop"}));
}

TEST_F(TutorialRunTest, LazyEnemiesOnlyForExactTrue)
{
    for (const char* flag : {"true", "True", "1", "yes"}) {
        auto tutorial = FromXml(std::string("<tutorial lazy_enemies='") + flag + "'/>");
        tutorial->StartOnLevel(nullptr);
        EXPECT_EQ(tutorial->GetContext()->HasLazyEnemies(), std::string(flag) == "true") << flag;
    }
}

} // namespace
} // namespace game::tutorial::test
