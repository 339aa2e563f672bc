// The quest popups' openers over a window, the rate-app popup's reward, the kit's task row
// and the map window's hook entries.
#include "QuestUiTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/QuestsManager.h"
#include "game/app/GameHooks.h"
#include "game/map/QuestPopups.h"
#include "game/map/QuestsPanel.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/SceneWindows.h"
#include "game/ui/WidgetPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using zj::res::KeyText;
using zj::res::MakeKey;

// Quests of type 2 whose one task is of kind 1 (id 31), 3 (32), 4 (33) and 2 (34); quest 35
// has its start marked. The manager starts every quest it finds without a state: quest 36,
// which has none, is not among them.
const char* const kOpenerQuests = R"([
  {"id": 31, "quest_type": 2, "tasks": [1], "task_values": [[0, 0, 1]]},
  {"id": 32, "quest_type": 2, "tasks": [3], "task_values": [[0]]},
  {"id": 33, "quest_type": 2, "tasks": [4], "task_values": [[0]]},
  {"id": 34, "quest_type": 2, "tasks": [2], "task_values": [[0, 5]]},
  {"id": 35, "quest_type": 2, "tasks": [1], "task_values": [[0, 0, 1]]}])";

std::string OpenerState(int id, int startShown)
{
    // The state of a quest in progress: its one task has no progress, the finish hasn't been
    // shown, and startShown, 0 or 1, tells whether the start has.
    return "{\"quest_id\": " + std::to_string(id) + ", \"created\": 1000, \"completed_tasks\": [[0, 0, 0]], "
        "\"showed_starting_tasks\": [" + std::to_string(startShown) + "], \"showed_finished_tasks\": [0], "
        "\"completed\": false}";
}

class QuestOpenersTest : public test::CQuestUiTest {
protected:
    void SetUp() override
    {
        CQuestUiTest::SetUp();
        std::string list = "[";
        // Quests 31 to 35 get a state and 35 alone has its start marked as shown. The comma goes
        // before each entry but the first, which keeps the list valid JSON.
        for (int id = 31; id <= 35; ++id)
            list += (id == 31 ? "" : ", ") + OpenerState(id, id == 35 ? 1 : 0);
        // The quests and their states are set before the login.
        SetQuests(kOpenerQuests, list + "]");
        LogIn();
        window = ShowOnRoot(new test::CRecordingWindow("opener", record));
    }

    std::vector<std::string> record;
    test::CRecordingWindow* window = nullptr;
};

TEST_F(QuestOpenersTest, TheStartPopupOpensForTheKindsThatHaveOne)
{
    // The answer and the popup are separate columns because they can differ: quest 34 answers true
    // and opens nothing.
    const struct {
        int quest;
        bool answer;
        bool popup;
    } cases[] = {
        {36, false, false}, // no state
        {35, false, false}, // start marked
        {31, true, true},
        {32, true, true},
        {33, true, true},
        {34, true, false}, // the rate task tells its start by no popup
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quest);
        EXPECT_EQ(TryShowTaskStartPopup(*window, CQuestsManager::MakeQuestIdValue(c.quest)), c.answer);
        // The cast gives null both for no modal window and for one of another class, so a false
        // here covers either.
        EXPECT_EQ(dynamic_cast<CTaskStartPopup*>(window->GetModalWindow().get()) != nullptr, c.popup);
        // A popup left open would make the opener refuse the next quest, whatever its state.
        window->CloseModal();
    }
}

TEST_F(QuestOpenersTest, TheFinishPopupOpensForAQuestWithAState)
{
    // Neither the kind of the task nor a marked start matters here: 34, whose start has no popup,
    // and 35, whose start is marked, open it like 31.
    for (const int quest : {31, 34, 35}) {
        SCOPED_TRACE(quest);
        EXPECT_TRUE(TryShowRateAppFinishPopup(*window, CQuestsManager::MakeQuestIdValue(quest)));
        EXPECT_NE(dynamic_cast<CRateAppTaskFinishPopup*>(window->GetModalWindow().get()), nullptr);
        window->CloseModal();
    }
    EXPECT_FALSE(TryShowRateAppFinishPopup(*window, CQuestsManager::MakeQuestIdValue(36)));
    EXPECT_EQ(window->GetModalWindow(), nullptr);
}

// Showing a popup would drop the modal child the window shows: the openers leave it.
TEST_F(QuestOpenersTest, AModalChildAlreadyShownStays)
{
    std::vector<std::string> childRecord;
    // The window pointer below shares the ownership; the raw pointer serves to compare identity,
    // to prove that the very same child stays.
    auto* child = new test::CRecordingWindow("child", childRecord);
    window->ShowModal(zj::gui::CWindowPtr(child));
    // Quest 31 opens its start popup when nothing is in the way, so the refusal comes from the
    // child alone.
    EXPECT_FALSE(TryShowTaskStartPopup(*window, CQuestsManager::MakeQuestIdValue(31)));
    EXPECT_EQ(window->GetModalWindow().get(), child);
    EXPECT_FALSE(TryShowRateAppFinishPopup(*window, CQuestsManager::MakeQuestIdValue(31)));
    EXPECT_EQ(window->GetModalWindow().get(), child);
    // The rate task's start opens nothing, so it still counts as shown.
    EXPECT_TRUE(TryShowTaskStartPopup(*window, CQuestsManager::MakeQuestIdValue(34)));
    EXPECT_EQ(window->GetModalWindow().get(), child);
}

class RateAppRewardTest : public test::CQuestUiTest {
protected:
    // The reward pictures exist, so that an image shows the name it was given.
    void SetUp() override
    {
        // Added before the base SetUp, together with the rest of the content the host starts with.
        for (const char* id : {"hearts_3", "billing_cristals_3", "level_star_full"})
            AddImage(id, 4, 4, [](int, int) { return 0xFFFFFF00u; });
        CQuestUiTest::SetUp();
    }
    ui::CWindow* RewardPopup(int quest)
    {
        // The raw pointer is good while the root shows the popup; it must not be used after
        // CloseModal.
        return ShowOnRoot(new CRateAppTaskFinishPopup(CQuestsManager::MakeQuestIdValue(quest)));
    }
};

TEST_F(RateAppRewardTest, TheFirstGoalTypeGivesTheIconAndCount)
{
    // Goal types 12 and 13 are the odd ones: 12 has a type without a picture and 13 a goal_type
    // other than 3. The rest have a picture of their own.
    SetDictionary("goal_types", R"([{"id": 11, "goal_type": 3, "type": 2, "value": 50},
        {"id": 12, "goal_type": 3, "type": 5, "value": 7}, {"id": 13, "goal_type": 1, "type": 1, "value": 3},
        {"id": 14, "goal_type": 3, "type": 1, "value": 2}, {"id": 15, "goal_type": 3, "type": 3, "value": 4}])");
    // Quest 41 lists 11 and then 14. The first decides, so the popup shows crystals and 50, not
    // hearts and 2. No states are given, as the manager starts these quests itself.
    SetQuests(R"([{"id": 41, "quest_type": 2, "goal_types": [11, 14]}, {"id": 42, "quest_type": 2, "goal_types": [12]},
        {"id": 43, "quest_type": 2, "goal_types": [13]}, {"id": 44, "quest_type": 2, "goal_types": [14]},
        {"id": 45, "quest_type": 2, "goal_types": [15]}, {"id": 46, "quest_type": 2}])", "[]");
    LogIn();
    // For 42 and 43 the icon is empty but the count is still the goal's value: a reward without a
    // picture keeps its number.
    const struct {
        int quest;
        const char* icon;
        const char* count;
    } cases[] = {
        {41, "billing_cristals_3", "50"},
        {42, "", "7"},
        {43, "", "3"},
        {44, "hearts_3", "2"},
        {45, "level_star_full", "4"},
        {46, "kit_red", "dialog count"}, // no goal types: the dialog's own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quest);
        ui::CWindow* popup = RewardPopup(c.quest);
        const std::vector<ui::CImage*> icons = FindImages("/icon", popup);
        const std::vector<ui::CLabel*> counts = FindLabels("/count", popup);
        // Checked before front(), which is undefined on an empty list.
        ASSERT_FALSE(icons.empty());
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(ui::test::PictureOf(icons.front()), c.icon);
        EXPECT_EQ(zj::core::WideToUtf8(counts.front()->GetText()), c.count);
        // Each quest gets a popup of its own, so the last one is closed before the next is shown.
        root->CloseModal();
    }
}

// Needs no fixture, as the icon follows from the two numbers alone. A pair without a picture gives
// an empty string and not null, which the string comparison would tell apart.
TEST(RewardIcon, ByGoalTypeAndType)
{
    EXPECT_STREQ(RewardIconFor(3, 1), "hearts_3");
    EXPECT_STREQ(RewardIconFor(3, 2), "billing_cristals_3");
    EXPECT_STREQ(RewardIconFor(3, 3), "level_star_full");
    EXPECT_STREQ(RewardIconFor(3, 5), "");
    EXPECT_STREQ(RewardIconFor(1, 1), "");
}

class QuestTaskWidgetTest : public test::CQuestUiTest {};

TEST_F(QuestTaskWidgetTest, ALayoutsTaskRowTakesItsBacksFromItsProperties)
{
    // The holder keeps the loaded rows alive, so the raw pointers below are good until the end of
    // the test.
    zj::misc::CRefPtr<ui::CWidget> holder(new ui::CWidget(MakeKey("holder"), 0, 0));
    ASSERT_TRUE(holder->LoadFromAsset(MakeKey("task_rows")));
    auto* row = dynamic_cast<CQuestTaskWidget*>(holder->FindChild(MakeKey("row"), false).get());
    auto* bare = dynamic_cast<CQuestTaskWidget*>(holder->FindChild(MakeKey("bare"), false).get());
    ASSERT_NE(row, nullptr);
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(row->GetBack(), nullptr);
    ASSERT_NE(row->GetTaskBack(), nullptr);
    ASSERT_NE(row->GetTask(), nullptr);
    EXPECT_EQ(KeyText(row->GetTaskBack()->GetName()), "task_back");
    EXPECT_EQ(KeyText(row->GetTask()->GetName()), "task");
    // A fresh row shows its normal back; the current back is stored but not drawn yet.
    EXPECT_EQ(ui::test::PictureOf(row->GetBack()), "kit_green");
    EXPECT_EQ(KeyText(row->GetNormalBack()), "kit_green");
    EXPECT_EQ(KeyText(row->GetCurrentBack()), "kit_blue");
    // The four backs the layout doesn't name stay empty keys. The list holds addresses, so these
    // getters have to return references to the row's own keys.
    for (const zj::res::CAssetKey* other : {&row->GetCompletedBack(), &row->GetNormalGoalBack(),
             &row->GetCompletedGoalBack(), &row->GetCurrentGoalBack()})
        EXPECT_EQ(KeyText(*other), "");
    // A row without properties still makes its back image; it just has no picture in it.
    ASSERT_NE(bare->GetBack(), nullptr);
    EXPECT_EQ(ui::test::PictureOf(bare->GetBack()), "");
}

TEST_F(QuestTaskWidgetTest, TheMapWindowsHookEntriesMakeTheQuestWindows)
{
    // Quest 31 needs a state whose start isn't marked, or the start popup's hook at the end would
    // answer false.
    SetQuests(kOpenerQuests, "[" + OpenerState(31, 0) + "]");
    LogIn();
    CGameHooks hooks;
    RegisterSceneWindows(hooks);
    // Asserted before the calls below, since an entry that was not filled can't be called.
    ASSERT_TRUE(hooks.makeQuestsPanel && hooks.makeRateAppTaskFinishPopup && hooks.tryShowTaskStartPopup);
    // The hook hands over a new window as a raw pointer; wrapping it at once gives it an owner
    // that releases it at the end of the test.
    const zj::gui::CWindowPtr panel(hooks.makeQuestsPanel());
    EXPECT_NE(dynamic_cast<CQuestsPanel*>(panel.get()), nullptr);
    const zj::gui::CWindowPtr popup(hooks.makeRateAppTaskFinishPopup(CQuestsManager::MakeQuestIdValue(31)));
    EXPECT_NE(dynamic_cast<CRateAppTaskFinishPopup*>(popup.get()), nullptr);
    std::vector<std::string> record;
    auto* window = ShowOnRoot(new test::CRecordingWindow("opener", record));
    // Unlike the two makers, this entry returns no window: it opens the popup on the window it is
    // given, so the result is looked for there.
    EXPECT_TRUE(hooks.tryShowTaskStartPopup(*window, CQuestsManager::MakeQuestIdValue(31)));
    EXPECT_NE(dynamic_cast<CTaskStartPopup*>(window->GetModalWindow().get()), nullptr);
}

} // namespace
} // namespace game
