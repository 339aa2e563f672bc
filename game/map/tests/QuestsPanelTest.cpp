// The quests panel over the real profile and quests manager: which quests it lists, what
// each item shows and registers, and what a press of an item's action button does on the
// manager's next pass.
#include "QuestUiTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/QuestsManager.h"
#include "game/map/QuestsPanel.h"
#include "game/profile/ClientQuests.h"
#include "game/profile/Profile.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/TableExtWidget.h"
#include "game/ui/WidgetPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using zj::res::KeyText;
using zj::res::MakeKey;

// Compared as a whole line, so it has to match the logged text exactly.
constexpr const char* kRateDebugLine = "CQuestPanelItem::RateApplication gaInst->RateMe()";

// Keeps the table's order, so comparing the result checks the order of the items as well as their
// number.
std::vector<std::string> ItemNames(const CTableExtWidget& table)
{
    std::vector<std::string> names;
    for (const zj::gui::CWidgetPtr& item : table.GetItems())
        names.emplace_back(KeyText(item->GetName()));
    return names;
}

// A missing label gives "(none)", which keeps it apart from a label whose text is empty. With
// several matches the first one counts.
std::string LabelText(zj::gui::CBaseWidget& root, const char* name)
{
    const std::vector<ui::CLabel*> labels = FindLabels(std::string("/") + name, &root);
    return labels.empty() ? "(none)" : zj::core::WideToUtf8(labels.front()->GetText());
}

// A missing child counts as hidden, so a true result does not prove that the widget exists. The
// widget's own flag is read, not those of its parents.
bool IsHidden(zj::gui::CBaseWidget& root, const char* name)
{
    const auto child = root.FindChild(MakeKey(name), true);
    return !child || (child->GetFlags() & zj::gui::CBaseWidget::kHidden);
}

class QuestsPanelTest : public test::CQuestUiTest {
protected:
    // The panel is built from the manager's current quests, so LogIn comes first.
    CQuestsPanel* OpenPanel() { return m_panel = ShowOnRoot(new CQuestsPanel()); }
    // Needs an open panel whose layout has the table; tests of a layout without one ask the panel
    // directly.
    CTableExtWidget& Table() { return *m_panel->GetTable(); }
    // Finds the item by its name, for example "quest_skroll_item4" for quest 4. The result is null
    // if there is none, and it must not be kept across a rebuild, which replaces the items.
    CQuestPanelItem* Item(int questId)
    {
        const auto child = m_panel->FindChild(MakeKey("quest_skroll_item" + std::to_string(questId)), true);
        return dynamic_cast<CQuestPanelItem*>(child.get());
    }
    void PressAction(int questId)
    {
        CQuestPanelItem* item = Item(questId);
        // A failed assertion leaves this helper but not the calling test, which goes on without a
        // press.
        ASSERT_NE(item, nullptr);
        Press(*item, "quest_action");
    }
    // Only the given quests, of the fixture's templates and states.
    void KeepQuests(const std::vector<int>& ids)
    {
        // The results follow the order of the fixture's data, not of the ids: {4, 1} still gives
        // quest 1, then quest 4. Ids without an entry are skipped.
        Value templates(Value::ValueTypeArray);
        Value kept(Value::ValueTypeArray);
        for (const Value& quest : dictionaries["quests"].AsList()) {
            // Writing at index Size() appends to the array.
            if (std::find(ids.begin(), ids.end(), quest["id"].AsInt()) != ids.end())
                templates[templates.Size()] = quest;
        }
        for (const Value& state : states.AsList()) {
            if (std::find(ids.begin(), ids.end(), state["quest_id"].AsInt()) != ids.end())
                kept[kept.Size()] = state;
        }
        dictionaries["quests"] = templates;
        states = kept;
    }
    // Gives a reference into the states, so a change through it reaches the next LogIn. Call it
    // after KeepQuests, which replaces the array. For an unknown quest it appends an entry that
    // has no "quest_id" yet.
    Value& State(int questId)
    {
        for (int index = 0; index < states.Size(); ++index) {
            if (states[index]["quest_id"].AsInt() == questId)
                return states[index];
        }
        return states[states.Size()];
    }

    // Two passes of the manager send nothing, rate nothing and leave the panel open.
    void ExpectNothingDone()
    {
        // Two frames are needed because a press that works sends and rates on the first pass and
        // closes the panel on the second; one frame would miss a late close.
        RunFrame();
        RunFrame();
        EXPECT_EQ(Queued(), std::vector<std::string>());
        EXPECT_EQ(Host().rateAppCalls, 0);
        EXPECT_EQ(RootModal(), m_panel);
    }

    // Does not own the panel: the root holds the reference, so the pointer must not be followed
    // once the modal is closed.
    CQuestsPanel* m_panel = nullptr;
};

TEST_F(QuestsPanelTest, ListsTheActiveQuestsButTheCompletedOnes)
{
    // Quest 2 is completed and gets no item but still counts as a row, hence three rows for two
    // items.
    KeepQuests({1, 2, 4});
    LogIn();
    OpenPanel();
    ASSERT_NE(m_panel->GetTable(), nullptr);
    EXPECT_EQ(Table().GetRows(), 3);
    EXPECT_EQ(ItemNames(Table()), (std::vector<std::string>{"quest_skroll_item1", "quest_skroll_item4"}));
}

TEST_F(QuestsPanelTest, ARateQuestShowsItsDialogAndRegistersItsHandlers)
{
    KeepQuests({1});
    LogIn();
    OpenPanel();
    CQuestPanelItem* item = Item(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(LabelText(*item, "title"), "Rate us");
    EXPECT_EQ(LabelText(*item, "description"), "Give five stars");
    const std::vector<ui::CImage*> images = FindImages("/goal_image", item);
    ASSERT_EQ(images.size(), 1u);
    // The layout's picture is kit_red, so this name shows that the item took the first image of
    // dialog 7.
    EXPECT_EQ(ui::test::PictureOf(images.front()), "quest_rate");
    EXPECT_TRUE(IsHidden(*item, "timer"));
    EXPECT_TRUE(IsHidden(*item, "progress"));
    EXPECT_FALSE(IsHidden(*item, "quest_action"));
    // One open rate task registers one progress provider and one start handler.
    EXPECT_EQ(Manager().GetProgressProviderCount(), 1u);
    EXPECT_EQ(Manager().GetTaskStartHandlerCount(), 1u);
}

struct SActionCase {
    const char* what;
    int quest;
    const char* progress; // the state's "completed_tasks", or null to keep it
    bool button;
    // The count expected of the progress providers and, equally, of the task start handlers.
    size_t handlers;
};

class QuestActionTest : public QuestsPanelTest, public testing::WithParamInterface<SActionCase> {};

TEST_P(QuestActionTest, TheButtonAndHandlersFollowTheQuestTypeAndTask)
{
    const SActionCase& c = GetParam();
    KeepQuests({c.quest});
    // The progress must be in the states before LogIn; null leaves the fixture's [[0, 0]].
    if (c.progress)
        State(c.quest)["completed_tasks"] = Value::FromJson(c.progress);
    LogIn();
    OpenPanel();
    CQuestPanelItem* item = Item(c.quest);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(!IsHidden(*item, "quest_action"), c.button);
    EXPECT_EQ(Manager().GetProgressProviderCount(), c.handlers);
    EXPECT_EQ(Manager().GetTaskStartHandlerCount(), c.handlers);
}

// The button and the handlers follow different conditions. Progress [0, 5] reaches the task values
// [0, 5], so the second case has neither. Quest 3 is of type 1 and has neither although its task
// is open. Quest 4 is of type 3 and shows the button, but its task of kind 1 registers no
// handlers.
INSTANTIATE_TEST_SUITE_P(Quests, QuestActionTest, testing::Values(
    SActionCase{"RateTaskOpen", 1, nullptr, true, 1},
    SActionCase{"RateTaskDone", 1, "[[0, 5]]", false, 0},
    SActionCase{"TypeOne", 3, nullptr, false, 0},
    SActionCase{"TypeThreeWithATaskOfKindOne", 4, nullptr, true, 0}),
    [](const testing::TestParamInfo<SActionCase>& info) { return std::string(info.param.what); });

TEST_F(QuestsPanelTest, APressOnAnActionOfAnotherTaskSendsNothing)
{
    // Quest 4 shows the button without having handlers, so the manager has nobody to ask about the
    // press.
    KeepQuests({4});
    LogIn();
    OpenPanel();
    PressAction(4);
    ExpectNothingDone();
}

// The manager starts every quest it finds without a state, so an item without one is made
// here directly.
TEST_F(QuestsPanelTest, AQuestWithoutAStateKeepsTheLayoutsTexts)
{
    // Quest 6 has a state and uses dialog 8, whose template is 3; it is the counterpart to the
    // item without a state below.
    dictionaries["quests"] = Value::FromJson(R"([{"id": 6, "quest_type": 3, "tasks": [2], "task_values": [[0, 5]],
        "dialog": 8}])");
    states = Value::FromJson(R"([{"quest_id": 6, "created": 1000, "completed_tasks": [[0, 0]],
        "showed_starting_tasks": [1], "showed_finished_tasks": [0], "completed": false}])");
    LogIn();
    OpenPanel();
    // Quest 5 is in neither the templates nor the states. The smart pointer keeps the item alive
    // for the checks.
    const zj::gui::CWidgetPtr stateless = CreateQuestPanelItem(*m_panel, CQuestsManager::MakeQuestIdValue(5));
    EXPECT_EQ(KeyText(stateless->GetName()), "quest_skroll_item5");
    EXPECT_EQ(LabelText(*stateless, "title"), "layout title");
    EXPECT_EQ(LabelText(*stateless, "description"), "layout description");
    EXPECT_EQ(ui::test::PictureOf(FindImages("/goal_image", stateless.get()).front()), "kit_red");
    EXPECT_FALSE(IsHidden(*stateless, "timer"));
    EXPECT_TRUE(IsHidden(*stateless, "quest_action"));
    // Dialog template 3 carries no texts and no picture.
    CQuestPanelItem* third = Item(6);
    ASSERT_NE(third, nullptr);
    // Empty texts differ from the case above: with a state the item overwrites the placeholders,
    // even when it has nothing to show.
    EXPECT_EQ(LabelText(*third, "title"), "");
    EXPECT_EQ(LabelText(*third, "description"), "");
    EXPECT_EQ(ui::test::PictureOf(FindImages("/goal_image", third).front()), "");
}

TEST_F(QuestsPanelTest, NewQuestDataRebuildsTheItems)
{
    KeepQuests({1});
    // The start has to be unshown, or marking it below would change nothing and give no reason for
    // a rebuild.
    State(1)["showed_starting_tasks"] = Value::FromJson("[0]");
    LogIn();
    OpenPanel();
    // Holding the old item keeps its address from being reused, so the comparison below cannot
    // mistake a new item for it.
    const zj::gui::CWidgetPtr old = Table().GetItems().at(0);
    ASSERT_TRUE(Profile().GetQuestsClient()->MarkTaskStartShown(1, 0));
    RunFrame();
    ASSERT_EQ(Table().GetItems().size(), 1u);
    EXPECT_NE(Table().GetItems().front(), old);
    // Another manager pass comes before the counts, which must be one again: the new item's
    // registrations do not add up with those of the replaced one.
    RunFrame();
    EXPECT_EQ(Manager().GetProgressProviderCount(), 1u);
    EXPECT_EQ(Manager().GetTaskStartHandlerCount(), 1u);
}

class QuestsPanelWithoutTableTest : public QuestsPanelTest {
protected:
    // Runs after the base constructor has set the normal layout and before SetUp, so this layout
    // is the one in force.
    QuestsPanelWithoutTableTest() { popupLayouts["quests_panel"] = "<window id='quests_panel' width='300' height='400'/>"; }
};

TEST_F(QuestsPanelWithoutTableTest, ListsNothing)
{
    // All four quests are present here, the open rate quest included, so the zero count comes from
    // the missing table.
    LogIn();
    OpenPanel();
    EXPECT_EQ(m_panel->GetTable(), nullptr);
    EXPECT_EQ(Manager().GetProgressProviderCount(), 0u);
}

TEST_F(QuestsPanelTest, ManyQuestsGiveAtMostTheLimitOfItems)
{
    Value templates(Value::ValueTypeArray);
    // The 150 quests have to outnumber kMaxItems for the limit to show. They have no tasks and no
    // states; the manager starts them itself.
    for (int id = 1; id <= 150; ++id)
        templates[templates.Size()] = Value::FromJson("{\"id\": " + std::to_string(id) + ", \"quest_type\": 2}");
    dictionaries["quests"] = templates;
    states = Value(Value::ValueTypeArray);
    LogIn();
    OpenPanel();
    EXPECT_EQ(Table().GetItems().size(), CQuestsPanel::kMaxItems);
    EXPECT_EQ(Table().GetRows(), static_cast<int32_t>(CQuestsPanel::kMaxItems));
}

TEST_F(QuestsPanelTest, APressRatesTheAppAndClosesThePanelOnTheNextPass)
{
    KeepQuests({1});
    LogIn();
    OpenPanel();
    TakeLines();
    PressAction(1);
    RunFrame();
    // One press reports the task's full values, [0, 5], and not a step towards them.
    EXPECT_EQ(Queued(), (std::vector<std::string>{R"(146 {"quest_id":1,"task_index":0,"values":[0,5]})"}));
    EXPECT_EQ(Host().rateAppCalls, 1);
    EXPECT_EQ(CountLine(kRateDebugLine), 1u);
    // The panel is still open after the pass that sends; this second pass closes it.
    RunFrame();
    EXPECT_EQ(RootModal(), nullptr);
}

TEST_F(QuestsPanelTest, WithoutAPressNothingIsSent)
{
    KeepQuests({1});
    LogIn();
    OpenPanel();
    ExpectNothingDone();
}

// The manager asks each provider about every active quest in template order: a quest
// before the rate quest leaves the press for the rate quest's own call.
TEST_F(QuestsPanelTest, APressIsTakenByTheItemsOwnQuest)
{
    // Quest 4 stands first and has no handlers of its own, so the provider of quest 6 is asked
    // about it before its own quest. If that call used up the press, nothing would be sent for
    // quest 6.
    dictionaries["quests"] = Value::FromJson(R"([{"id": 4, "quest_type": 3, "tasks": [1], "task_values": [[1, 0, 1]],
        "dialog": 7}, {"id": 6, "quest_type": 3, "tasks": [2], "task_values": [[0, 5]], "dialog": 7}])");
    states = Value::FromJson(R"([{"quest_id": 4, "created": 1000, "completed_tasks": [[0, 0]],
        "showed_starting_tasks": [1], "showed_finished_tasks": [0], "completed": false},
        {"quest_id": 6, "created": 1000, "completed_tasks": [[0, 0]], "showed_starting_tasks": [1],
        "showed_finished_tasks": [0], "completed": false}])");
    LogIn();
    OpenPanel();
    PressAction(6);
    RunFrame();
    EXPECT_EQ(Queued(), (std::vector<std::string>{R"(146 {"quest_id":6,"task_index":0,"values":[0,5]})"}));
    EXPECT_EQ(Host().rateAppCalls, 1);
    RunFrame();
    EXPECT_EQ(RootModal(), nullptr);
}

TEST_F(QuestsPanelTest, AGonePanelsHandlersExpire)
{
    KeepQuests({1});
    LogIn();
    OpenPanel();
    EXPECT_EQ(Manager().GetProgressProviderCount(), 1u);
    root->CloseModal();
    // Cleared because closing the modal gives up the root's reference to the panel.
    m_panel = nullptr;
    // The counts are read after a manager pass, since that is when expired handlers are dropped.
    RunFrame();
    EXPECT_EQ(Manager().GetProgressProviderCount(), 0u);
    EXPECT_EQ(Manager().GetTaskStartHandlerCount(), 0u);
}

TEST_F(QuestsPanelTest, AStartNotShownIsMarkedWithoutAPopupForTheRateTask)
{
    KeepQuests({1});
    // With 0 here the start of task 0 still has to be reported, which the manager does with
    // command 121.
    State(1)["showed_starting_tasks"] = Value::FromJson("[0]");
    LogIn();
    OpenPanel();
    RunFrame();
    EXPECT_EQ(Queued(), (std::vector<std::string>{R"(121 {"quest_id":1,"task_index":0})"}));
    // The report goes out without a window over the panel, so the player sees no start popup for a
    // rate task.
    EXPECT_EQ(m_panel->GetModalWindow(), nullptr);
}

TEST_F(QuestsPanelTest, ATapOnAnItemGoesNoFurther)
{
    KeepQuests({1});
    LogIn();
    OpenPanel();
    CQuestPanelItem* item = Item(1);
    ASSERT_NE(item, nullptr);
    // The point is the same in both calls, so the second argument alone decides: 0 is consumed by
    // the item, 1 is not.
    EXPECT_TRUE(item->OnTap({1, 1}, 0));
    EXPECT_FALSE(item->OnTap({1, 1}, 1));
}

} // namespace
} // namespace game
