// The message lists over the real models, social manager and windows manager: the table
// and its columns, the selection and the send button, sends through the window's function
// with the wait window, the notices and the error window, the removals, the cell
// bookkeeping of recycled rows, and completions that come after the list or its wait
// window went.
#include "MessageListTestSupport.h"

#include "engine/core/TextConversion.h"
#include "game/app/GameAccessors.h"
#include "game/app/WindowsManager.h"
#include "game/app/api/testing/ScriptedSocial.h"
#include "game/social/MessageDialogs.h"
#include "game/ui/Button.h"
#include "game/ui/Checkbox.h"
#include "game/ui/InfoPopups.h"
#include "game/ui/TableInfiniteWidget.h"
#include "game/ui/tests/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::test {
namespace {

using zj::res::MakeKey;
using ui::test::PictureOf;
using ModelList = CMessageModelScrollContainer::ModelList;
using CheckableRequestCell = CSendCheckableMessageCell<CRequestSendMessageCell>;

// The model keeps a link to the cell that shows it now, so the answer changes when cells are
// rebound and has to be asked for again after each rebind. A model without a cell gives null,
// since dynamic_cast of null is null.
CSendMessageCell* CellOf(const std::shared_ptr<CSendMessageModel>& model)
{
    return dynamic_cast<CSendMessageCell*>(model->GetCell());
}

// Fixture for the tests below. Most of them build a list with Multi or MakeList, set a send
// function, act through cells or the send button, let windows open with Frames, and then run a
// kept completion by hand to choose the moment and the result of the answer.
class MessageContainersTest : public CMessageListTest {
protected:
    // Send-life entries of those friends, in order.
    ModelList Lives(const std::vector<std::string>& ids)
    {
        // Entries follow the order of the ids, so an index into the result is also the row in a
        // one-column list. Of the friends a to e, select-all picks b, d and e; a and c cannot be
        // sent to.
        ModelList models;
        for (const std::string& id : ids)
            models.push_back(Made<CSendLiveModel>(id));
        return models;
    }
    // The layout must build a multi-select list, because the result is handed back as a reference.
    // SetModels has already run on return, so the models have been given to the table.
    CMultiSelectContainer& Multi(const ModelList& models, const std::string& layout = "multi_list")
    {
        auto* list = dynamic_cast<CMultiSelectContainer*>(MakeList(layout));
        EXPECT_NE(list, nullptr) << layout;
        list->SetModels(models);
        return *list;
    }
    // A send function that keeps each call and its completion for the test to run.
    void RecordSends(CMessageModelScrollContainer& list)
    {
        // The lambda captures the fixture and only stores the completion, so a send stays pending,
        // with its wait window, until the test calls it.
        list.SetSendFunction([this](const ModelList& models, CSocialManager::SocialCallback done) {
            sends.push_back(models);
            completions.push_back(std::move(done));
        });
    }
    // The check box of the list's cell for the model toggled as a click on it does.
    void Tick(const std::shared_ptr<CSendMessageModel>& model)
    {
        // Works only for a model that is on a checkable request cell. A failed ASSERT leaves just
        // this helper, not the calling test.
        auto* cell = dynamic_cast<CheckableRequestCell*>(CellOf(model));
        ASSERT_NE(cell, nullptr);
        ToggleBox(*cell->GetCheckbox());
    }
    void ToggleBox(ui::CCheckbox& box)
    {
        // The box takes the press as an event from a widget keyed tick_button, so a throwaway one
        // stands in as the sender. The reference pointer keeps it alive for the length of the
        // call.
        zj::misc::CRefPtr<ui::CWidget> tick(new ui::CWidget(MakeKey("tick_button"), 0, 0));
        box.OnEvent("pressed", tick.get());
    }

    // Both vectors grow together in RecordSends, so completions[i] answers sends[i].
    std::vector<ModelList> sends;
    std::vector<CSocialManager::SocialCallback> completions;
};

TEST_F(MessageContainersTest, WithoutASendableEntryTheSendButtonAndTheBoxAreOff)
{
    // A send time of now puts the player's own entry on cooldown. Set before Refresh, it leaves
    // the list without any entry that can be sent: a and c are not sendable either.
    Manager().GetPlayerInfo()->info["last_heart_sent_time"] = static_cast<int>(kNow);
    auto own = std::make_shared<CSendLiveModel>(Manager().GetPlayerInfo());
    own->Refresh();
    ModelList models = Lives({"a", "c"});
    models.push_back(own);
    CMultiSelectContainer& list = Multi(models);
    ASSERT_NE(list.GetSendButton(), nullptr);
    ASSERT_NE(list.GetSelectAll(), nullptr);
    EXPECT_FALSE(Enabled(list.GetSendButton()));
    // The off state shows twice, in the enabled flag and in the blue picture; the picture is green
    // once something is selected.
    EXPECT_EQ(PictureOf(list.GetSendButton()->GetBackground()), "kit_blue");
    EXPECT_FALSE(list.GetSelectAll()->IsChecked());
    EXPECT_FALSE(Enabled(list.GetSelectAll()));
    // Entries that cannot be sent still get their rows.
    EXPECT_EQ(list.GetTable()->GetCells().size(), 3u);
}

TEST_F(MessageContainersTest, CheckingTheLastSendableEntryChecksTheSelectAllBox)
{
    const ModelList models = Lives({"a", "b", "d"});
    CMultiSelectContainer& list = Multi(models);
    EXPECT_TRUE(Enabled(list.GetSelectAll())) << "something could be selected";
    EXPECT_FALSE(Enabled(list.GetSendButton()));
    // Only b and d count towards select-all, as a is not sendable. With b alone the box stays
    // unchecked, but one selected entry is enough for the send button.
    Tick(models[1]);
    EXPECT_TRUE(models[1]->IsSelected());
    EXPECT_FALSE(list.GetSelectAll()->IsChecked());
    EXPECT_TRUE(Enabled(list.GetSendButton()));
    EXPECT_EQ(PictureOf(list.GetSendButton()->GetBackground()), "kit_green");
    Tick(models[2]);
    EXPECT_TRUE(list.GetSelectAll()->IsChecked());
    // A second tick on d takes it out again. The select-all box follows, while the button stays on
    // because b is still selected.
    Tick(models[2]);
    EXPECT_FALSE(list.GetSelectAll()->IsChecked());
    EXPECT_TRUE(Enabled(list.GetSendButton()));
}

TEST_F(MessageContainersTest, SelectAllSelectsTheSendableEntriesAndRebindsTheCells)
{
    const ModelList models = Lives({"a", "b", "c", "d", "e"});
    CMultiSelectContainer& list = Multi(models);
    // All five entries need a live cell here, since the loop below checks the box on each one.
    ASSERT_EQ(list.GetCellIndices().size(), 5u);
    ToggleBox(*list.GetSelectAll());
    ASSERT_TRUE(list.GetSelectAll()->IsChecked());
    // Expected result for a, b, c, d and e in turn: the box skips a and c instead of forcing them
    // on.
    const std::vector<bool> selected = {false, true, false, true, true};
    for (size_t index = 0; index < models.size(); ++index) {
        EXPECT_EQ(models[index]->IsSelected(), selected[index]) << index;
        auto* cell = dynamic_cast<CheckableRequestCell*>(CellOf(models[index]));
        ASSERT_NE(cell, nullptr) << index;
        EXPECT_EQ(cell->GetModel(), models[index]);
        EXPECT_EQ(cell->GetCheckbox()->IsChecked(), selected[index]) << index;
    }
    // Rebinding the cells must not set the table scrolling.
    EXPECT_EQ(list.GetTable()->GetSpeed(), 0);
    EXPECT_TRUE(Enabled(list.GetSendButton()));
    // The event carries the box but not its new state, so the box has to be changed before the
    // list is told.
    list.GetSelectAll()->SetChecked(false);
    list.OnEvent("check_changed", list.GetSelectAll());
    for (const auto& model : models)
        EXPECT_FALSE(model->IsSelected()) << "the box was unchecked by the click";
}

TEST_F(MessageContainersTest, SendingCheckedLivesRefreshesThemAndShowsOneNotice)
{
    social.answers["SendGiftLifeMessage"] = CScriptedSocial::Answer::Success;
    const ModelList models = Lives({"a", "b", "d", "e"});
    CMultiSelectContainer& list = Multi(models);
    // Unlike RecordSends, this passes the friends on to the real social manager, which answers
    // through the scripted success. The models can then read a real cooldown when they are
    // refreshed.
    list.SetSendFunction([this](const ModelList& sent, CSocialManager::SocialCallback done) {
        sends.push_back(sent);
        CSocialManager::SocialInfoList friends;
        for (const auto& model : sent)
            friends.push_back(model->GetFriend());
        Manager().GiveLives(friends, std::move(done));
    });
    // Indices 1 to 3 are b, d and e, the sendable ones; a at index 0 is left alone.
    for (size_t index : {1u, 2u, 3u})
        Tick(models[index]);
    PressPart(*list.GetSendButton());
    ASSERT_EQ(sends.size(), 1u);
    // One call carries the whole selection, in list order.
    EXPECT_EQ(sends[0], (ModelList{models[1], models[2], models[3]}));
    // Frames gives the names of the windows opened while it runs. Three entries make one wait
    // window and one notice, not one of each per entry.
    const std::vector<std::string> opened = Frames(6);
    EXPECT_EQ(opened, (std::vector<std::string>{"wait", "sent"}));
    EXPECT_TRUE(GetWindowsManager()->IsEmpty());
    EXPECT_EQ(list.GetModels(), models) << "lives stay listed";
    for (size_t index : {1u, 2u, 3u}) {
        EXPECT_TRUE(models[index]->IsUsed()) << index;
        EXPECT_FALSE(models[index]->IsSelected()) << index;
        CSendMessageCell* cell = CellOf(models[index]);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(Shown(Part(*cell, "timer"))) << index;
        // Only the first five characters are compared, so the rest of the timer text is free to
        // differ.
        EXPECT_EQ(zj::core::WideToUtf8(cell->GetTimerLabel()->GetText()).substr(0, 5), "01:00") << index;
    }
    EXPECT_EQ(holder->Count("messages_sent"), 1u);
    EXPECT_FALSE(Enabled(list.GetSendButton())) << "nothing is selected any more";
    EXPECT_EQ(list.GetWaitWindow(), nullptr);
}

TEST_F(MessageContainersTest, AcceptedMessengerEntriesLeaveTheList)
{
    // These models come from message data instead of friends, and an accepted one is finished:
    // success takes it out of the list, where a life entry would stay with a timer.
    const ModelList models = {
        std::make_shared<CMessengerMessageModel>(6, Value::FromJson(R"({"id": 501, "type": 9, "from_fid": 2})")),
        std::make_shared<CMessengerMessageModel>(7, Value::FromJson(R"({"id": 502, "type": 9, "from_fid": 4})"))};
    auto* list = dynamic_cast<CSingleSelectContainer*>(MakeList("single_list"));
    ASSERT_NE(list, nullptr);
    list->SetModels(models);
    EXPECT_EQ(list->GetTable()->GetCells().size(), 2u);
    RecordSends(*list);
    // Send is called directly with the models, so this path needs neither a selection nor a tap.
    list->Send(models);
    Frames(2);
    completions.at(0)(true, 0);
    EXPECT_TRUE(list->GetModels().empty());
    EXPECT_TRUE(list->GetTable()->GetCells().empty());
    EXPECT_EQ(holder->Count("messages_sent"), 1u);
    EXPECT_TRUE(Frames(3).empty()) << "messenger answers have no notice";
}

TEST_F(MessageContainersTest, ColumnsMakeRowsOfCellsAndTheLastRowHidesWhatIsLeftOver)
{
    ModelList models;
    // Seven entries in three columns need three rows: 3 + 3 + 1. Friends b and d appear twice and
    // still count as separate entries.
    for (const char* id : {"a", "b", "c", "d", "e", "b", "d"})
        models.push_back(Made<CInviteFriendModel>(id));
    CMultiSelectContainer& list = Multi(models, "grid_3");
    ASSERT_EQ(list.GetColumns(), 3);
    const auto& rows = list.GetTable()->GetCells();
    ASSERT_EQ(rows.size(), 3u);
    auto* last = dynamic_cast<CInviteFriendsRow*>(rows.back().get());
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->GetCellCount(), 3u);
    // Valid columns are 0 to 2; an index past the end gives null.
    EXPECT_EQ(last->GetCell(3), nullptr);
    // Row 2, column 0 holds index 2 * 3 + 0 = 6, whose shown number is the index plus one, 7.
    EXPECT_EQ(last->GetCell(0)->GetModel(), models[6]);
    EXPECT_TRUE(Shown(last->GetCell(0)));
    EXPECT_EQ(models[6]->GetNumber(), 7);
    // The two spare cells of the last row must hold no model as well as be hidden and disabled, or
    // a leftover entry could still be reached through them.
    for (size_t column : {1u, 2u}) {
        EXPECT_FALSE(Shown(last->GetCell(column))) << column;
        EXPECT_FALSE(Enabled(last->GetCell(column))) << column;
        EXPECT_EQ(last->GetCell(column)->GetModel(), nullptr) << column;
    }
    auto* first = dynamic_cast<CInviteFriendsRow*>(rows.front().get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCell(2)->GetModel(), models[2]);

    // Five entries remain, which fill two rows: 3 + 2.
    list.RemoveModels({models[6], models[5]});
    EXPECT_EQ(list.GetTable()->GetCells().size(), 2u);
    // A column count of zero, a negative one, a text or none at all falls back to one column.
    // Seven entries then give five cells, so the table does not make a cell for each entry.
    for (const char* layout : {"grid_0", "grid_negative", "grid_text", "multi_list"}) {
        CMessageModelScrollContainer* other = MakeList(layout);
        ASSERT_NE(other, nullptr) << layout;
        EXPECT_EQ(other->GetColumns(), 1) << layout;
        other->SetModels(models);
        EXPECT_EQ(other->GetTable()->GetCells().size(), 5u) << layout;
    }
}

TEST_F(MessageContainersTest, TheBlockedTapShowsTheDialogOnlyInASingleSelectList)
{
    const ModelList models = Lives({"c"});
    Multi(models);
    PressPart(*Part(*CellOf(models[0]), "is_blocked_button"));
    EXPECT_TRUE(Frames(3).empty());
    // The same model moves to the second list, so its cell is looked up anew before the second
    // press.
    auto* single = MakeList("single_list");
    single->SetModels(models);
    PressPart(*Part(*CellOf(models[0]), "is_blocked_button"));
    EXPECT_EQ(Frames(3), std::vector<std::string>{"blocked"});
}

TEST_F(MessageContainersTest, ASingleSelectSendRefreshesTheEntryThatStays)
{
    // Turns the question off for life gifts, so the tap on the cell sends at once.
    MiscSection("send_confirm") = Value::FromJson(R"({"xj": {"gift_life": false}})");
    const ModelList models = Lives({"b", "d"});
    auto* list = dynamic_cast<CSingleSelectContainer*>(MakeList("single_list"));
    ASSERT_NE(list, nullptr);
    list->SetModels(models);
    RecordSends(*list);
    PressPart(*Part(*CellOf(models[0]), "button"));
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0], ModelList{models[0]});
    // The recording function never reaches the manager, so the cooldown is set by hand. It has to
    // be there before the completion, which refreshes the sent entry from it.
    SetLifeCooldown("b", kHeartDelay);
    completions.at(0)(true, 0);
    EXPECT_TRUE(models[0]->IsUsed());
    EXPECT_EQ(Back(*CellOf(models[0])), "back_used");
    // Only the entry that was sent changes its look; d keeps the normal back.
    EXPECT_EQ(Back(*CellOf(models[1])), "back_normal");
    EXPECT_EQ(list->GetModels(), models);
    EXPECT_EQ(holder->Count("messages_sent"), 1u);
}

TEST_F(MessageContainersTest, ATapAsksFirstAndSendsOnlyOnYes)
{
    const ModelList models = Lives({"b", "d"});
    CMultiSelectContainer& list = Multi(models);
    RecordSends(list);
    PressPart(*Part(*CellOf(models[0]), "button"));
    EXPECT_EQ(Frames(2), std::vector<std::string>{"confirm"});
    Press(*RootModal(), "no");
    EXPECT_TRUE(sends.empty());
    // The answered dialog is taken off the root so that the next tap can open its own.
    root->CloseModal();
    PressPart(*Part(*CellOf(models[1]), "button"));
    EXPECT_EQ(Frames(2), std::vector<std::string>{"confirm"});
    Press(*RootModal(), "yes");
    ASSERT_EQ(sends.size(), 1u);
    // Yes sends the tapped entry alone, and the wait window exists right after the press, before
    // another frame runs.
    EXPECT_EQ(sends[0], ModelList{models[1]});
    EXPECT_NE(list.GetWaitWindow(), nullptr);
}

TEST_F(MessageContainersTest, WithoutASendFunctionTheErrorWindowTellsZero)
{
    MiscSection("send_confirm") = Value::FromJson(R"({"xj": {"gift_life": false}})");
    const ModelList models = Lives({"b"});
    CMultiSelectContainer& list = Multi(models);
    // With no function to call, the send counts as failed with code 0: no wait window is left, and
    // the error window comes up instead.
    PressPart(*Part(*CellOf(models[0]), "button"));
    EXPECT_EQ(list.GetWaitWindow(), nullptr);
    EXPECT_EQ(Frames(3), std::vector<std::string>{"error"});
    EXPECT_EQ(record, std::vector<std::string>{"error 0 shown"});
    GetGameHooks().makeSendMessageErrorWindow = nullptr;
    PressPart(*Part(*CellOf(models[0]), "button"));
    EXPECT_TRUE(Frames(3).empty()) << "without the hook a failure shows nothing";
}

TEST_F(MessageContainersTest, AFailedSendLeavesTheListAndTheSelection)
{
    const ModelList models = Lives({"b", "d"});
    CMultiSelectContainer& list = Multi(models);
    RecordSends(list);
    Tick(models[0]);
    Tick(models[1]);
    PressPart(*list.GetSendButton());
    EXPECT_EQ(Frames(2), std::vector<std::string>{"wait"});
    CWaitWindow* wait = list.GetWaitWindow();
    ASSERT_NE(wait, nullptr);
    ASSERT_EQ(RootModal(), wait);
    // The code given to the completion, 5, is the one the error window reports. The list lets go
    // of its wait window at once, though the window itself is still closing.
    completions.at(0)(false, 5);
    EXPECT_TRUE(wait->IsClosing());
    EXPECT_EQ(list.GetWaitWindow(), nullptr);
    // The error window waits until the closing wait window is gone.
    EXPECT_EQ(Frames(40), std::vector<std::string>{"error"});
    EXPECT_EQ(record, std::vector<std::string>{"error 5 shown"});
    // A failure changes neither the entries nor their ticks, so the same selection can be sent
    // again.
    EXPECT_EQ(list.GetModels(), models);
    EXPECT_TRUE(models[0]->IsSelected());
    EXPECT_TRUE(models[1]->IsSelected());
    EXPECT_TRUE(list.GetSelectAll()->IsChecked());
    EXPECT_EQ(holder->Count("messages_sent"), 0u);
}

TEST_F(MessageContainersTest, ARecycledCellLeavesItsFormerEntry)
{
    ModelList models;
    // Twelve entries cycle through the friends a to e, so index 2 is c and index 9 is e.
    for (int i = 0; i < 12; ++i)
        models.push_back(Made<CSendLiveModel>(std::string(1, static_cast<char>('a' + i % 5))));
    CMultiSelectContainer& list = Multi(models);
    CSendMessageCell* cell = CellOf(models[2]);
    ASSERT_NE(cell, nullptr);
    // Moving a cell from entry 2 to entry 9 has to update three records together: the old model's
    // link is cleared, the new model and the cell point at each other, and the index map says 9.
    list.BindCell(cell, 9);
    EXPECT_EQ(models[2]->GetCell(), nullptr);
    EXPECT_EQ(models[9]->GetCell(), cell);
    EXPECT_EQ(cell->GetModel(), models[9]);
    EXPECT_EQ(models[9]->GetNumber(), 10);
    EXPECT_EQ(list.GetCellIndices().at(cell), 9);
}

TEST_F(MessageContainersTest, AShorterListKeepsEveryShownEntryOnItsCell)
{
    const ModelList models = Lives({"a", "b", "c", "d", "e"});
    CMultiSelectContainer& list = Multi(models);
    // Dropping the first entry shifts the others up one row. If row 0's cell takes b first, row
    // 1's cell, on leaving b for c, must not clear b's link, which by then names row 0's cell.
    const ModelList fewer(models.begin() + 1, models.end());
    list.UpdateModels(fewer);
    // Binding a cell to the entry it already shows must keep the link too.
    list.BindCell(CellOf(fewer[3]), 3);
    for (const auto& model : fewer) {
        CSendMessageCell* cell = CellOf(model);
        ASSERT_NE(cell, nullptr) << model->GetFriend()->GetNickname();
        EXPECT_EQ(cell->GetModel(), model) << model->GetFriend()->GetNickname();
    }
    EXPECT_EQ(list.GetTable()->GetCells().size(), 4u);
}

TEST_F(MessageContainersTest, ACompletionAfterTheListWentIsDropped)
{
    const ModelList models = Lives({"b"});
    CMultiSelectContainer& list = Multi(models);
    RecordSends(list);
    list.Send(models);
    EXPECT_EQ(Frames(2), std::vector<std::string>{"wait"});
    // Holds the wait window past the end of the list, so its state can still be read. The list
    // reference itself is not used after the children are removed.
    const zj::misc::CRefPtr<CWaitWindow> wait(list.GetWaitWindow());
    holder->RemoveAllChildren(false);
    EXPECT_TRUE(wait->IsClosing()) << "the list's wait window goes with it";
    // Even a success is ignored now: no notice opens and no messages_sent event reaches the
    // holder.
    completions.at(0)(true, 0);
    EXPECT_TRUE(Frames(3).empty());
    EXPECT_TRUE(GetWindowsManager()->IsEmpty());
    EXPECT_EQ(holder->Count("messages_sent"), 0u);
}

TEST_F(MessageContainersTest, AWaitWindowClosedElsewhereIsLeftAlone)
{
    const ModelList models = Lives({"b", "d"});
    CMultiSelectContainer& list = Multi(models);
    RecordSends(list);
    list.Send({models[0]});
    EXPECT_EQ(Frames(2), std::vector<std::string>{"wait"});
    // A scene change drops the windows over the root; only the list still holds it.
    root->CloseModal();
    Frames(1);
    // The wait window is already off the root, yet the answer still counts: the list drops its
    // reference and shows the notice.
    completions.at(0)(true, 0);
    EXPECT_EQ(list.GetWaitWindow(), nullptr);
    EXPECT_EQ(Frames(3), std::vector<std::string>{"sent"});

    list.Send({models[1]});
    EXPECT_EQ(Frames(2), std::vector<std::string>{"wait"});
    const zj::misc::CRefPtr<CWaitWindow> second(list.GetWaitWindow());
    // This time the window is already closing when the answer comes, and the completion must cope
    // with that as well and still report the send.
    second->Close(false);
    root->CloseModal();
    completions.at(1)(true, 0);
    EXPECT_TRUE(second->IsClosing());
    EXPECT_EQ(holder->Count("messages_sent"), 2u);
}

TEST_F(MessageContainersTest, TheSendButtonAnswersOutsideTheListsBox)
{
    CMultiSelectContainer& list = Multi(Lives({"b"}));
    // The hit area is the list's box plus its outlying parts, not one larger rectangle. The point
    // (300, 320) is level with the send button but beside it, and (10, 360) is below it, so both
    // miss.
    EXPECT_TRUE(list.HitTest({10, 320})) << "on the send button below the list";
    EXPECT_TRUE(list.HitTest({110, 260})) << "on the select-all box";
    EXPECT_TRUE(list.HitTest({300, 100})) << "inside the list";
    EXPECT_FALSE(list.HitTest({300, 320}));
    EXPECT_FALSE(list.HitTest({10, 360}));
}

TEST_F(MessageContainersTest, TheFindersGiveEachWidgetOnceInOrder)
{
    CMultiSelectContainer& list = Multi(Lives({"b"}));
    zj::gui::CBaseWidget* top = holder.get();
    ASSERT_GE(FindWidgetsByPath("//container", top).size(), 1u);
    // The path may match several widgets by name, but this finder returns only those of its own
    // type, which leaves the list.
    EXPECT_EQ(FindMessageContainers("//container", top), std::vector<CMessageModelScrollContainer*>{&list});
    // friend_list names the table, which is not a message container, so the type check leaves
    // nothing.
    EXPECT_EQ(FindMessageContainers("/friend_list", top).size(), 0u);
    EXPECT_EQ(FindInfiniteTables("//friend_list", top), std::vector<ui::CTableInfiniteWidget*>{list.GetTable()});
    const std::vector<ui::CCheckbox*> boxes = FindCheckboxes("//checkbox", top);
    // One entry means one cell box. The select-all box has another name and is not matched by this
    // path.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], dynamic_cast<CheckableRequestCell*>(list.GetTable()->GetCells()[0].get())->GetCheckbox());
    EXPECT_EQ(FindCheckboxes("/select_all_checkbox", top), std::vector<ui::CCheckbox*>{list.GetSelectAll()});
    // The path that found the table above gives nothing here, so the two table finders do not
    // accept each other's type.
    EXPECT_TRUE(FindInfiniteTablesEx("//friend_list", top).empty());
}

} // namespace
} // namespace game::test
