/*
 * Turns the manager's active quests into table items and connects their rate buttons to the
 * manager. The panel's listener runs Rebuild, which drops the old items and creates new ones; each
 * item fills itself from the quests section while it is constructed. A press only sets
 * m_actionPressed, and the work is done when the manager calls RateApplication. That call also
 * flags the panel kRemoved, after which ShowTaskStart refuses popups. The listener and the
 * handlers capture a raw this, so their shared pointers must stay with the object they call.
 */
#include "game/map/QuestsPanel.h"

#include "engine/res/KeyStringValue.h"
#include "engine/res/StringsFactory.h"
#include "game/app/ApplicationLink.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/map/QuestPopups.h"
#include "game/profile/ClientQuests.h"
#include "game/ui/Button.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/TableExtWidget.h"
#include "game/ui/WidgetPath.h"

#include <algorithm>
#include <string>
#include <vector>

namespace game {

namespace {

using profile::CClientQuests;
using zj::res::MakeKey;

// This is a quest type, while kRateAppTask is a task kind as returned by GetTask; the two are
// compared with different values and must not be mixed.
constexpr int32_t kRateQuestType = 3;
constexpr int32_t kRateAppTask = 2;
constexpr int32_t kRateDelta = 5;

// The manager of the application, when the application, its profile and quests section
// are there too.
CQuestsManager* QuestsManagerWithData()
{
    CGameApplication* application = GetGameApplication();
    if (!application || !GetProfile() || !GetQuestsClient())
        return nullptr;
    return application->GetQuestsManager();
}

// A local string by number; 0 and unknown numbers are the empty text.
std::u16string LocalString(int32_t number)
{
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    const char16_t* text = number != 0 && strings ? strings->GetString(number) : nullptr;
    return text ? std::u16string(text) : std::u16string();
}

void SetLabels(zj::gui::CBaseWidget& root, const std::string& path, const std::u16string& text)
{
    for (ui::CLabel* label : FindLabels(path, &root))
        label->SetText(text);
}

bool IsOpenRateTask(const CClientQuests::QuestInfo& quest, const CClientQuests::QuestState& state, int task)
{
    const int32_t kind = quest.GetTask(task);
    return kind == kRateAppTask && !state.CheckTask(quest.questType, kind, task);
}

} // namespace

// ---- the panel ----

CQuestsPanel::CQuestsPanel() : ui::CWindow(MakeKey("quests_panel"))
{
    CGameApplication* application = GetGameApplication();
    if (CQuestsManager* manager = application ? application->GetQuestsManager() : nullptr) {
        m_rebuild = std::make_shared<IClientDataManager::UpdateListener>([this] { Rebuild(); });
        manager->AddUpdateListener(m_rebuild);
    }
    Rebuild();
}

CQuestsPanel::~CQuestsPanel()
{
    // Dropped first, so that no update starts a rebuild while the items are being detached.
    m_rebuild.reset();
    // Items held elsewhere outlive the panel: they keep no handler and no pointer to it.
    if (m_table) {
        for (const zj::gui::CWidgetPtr& widget : m_table->GetItems()) {
            if (auto* item = dynamic_cast<CQuestPanelItem*>(widget.get()))
                item->ForgetPanel();
        }
    }
}

void CQuestsPanel::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CWindow::OnEvent(name, sender);
}

void CQuestsPanel::Rebuild()
{
    CQuestsManager* manager = QuestsManagerWithData();
    if (!manager)
        return;
    Value quests;
    manager->GetActiveQuests(quests);
    if (quests.GetType() != Value::ValueTypeArray)
        return;
    auto* table = dynamic_cast<CTableExtWidget*>(FindChild(MakeKey("quest_items"), true).get());
    if (!table)
        return;
    m_table = table;
    // A copy, because RemoveItem changes the table's own list during the loop.
    const std::vector<zj::gui::CWidgetPtr> old = m_table->GetItems();
    for (const zj::gui::CWidgetPtr& widget : old) {
        // An item held elsewhere outlives its removal; without this the manager could go on
        // calling its handlers.
        if (auto* item = dynamic_cast<CQuestPanelItem*>(widget.get()))
            item->ReleaseHandlers();
        m_table->RemoveItem(widget);
    }
    // The row count is taken before completed quests are skipped: 5 listed quests with 2 completed
    // give 5 rows and 3 items.
    const size_t count = std::min(static_cast<size_t>(quests.Size()), kMaxItems);
    m_table->SetRows(static_cast<int32_t>(count));
    // Not null here: QuestsManagerWithData returns a manager only after it has found the section.
    const CClientQuests& section = *GetQuestsClient();
    size_t added = 0;
    for (const Value& quest : quests.AsList()) {
        // Counts the items added, not the quests read: with 120 listed and the first 30 completed,
        // the other 90 all get an item.
        if (added == kMaxItems)
            break;
        const CClientQuests::QuestState* state = section.FindQuestState(quest["id"].AsInt());
        // A quest without a state still gets an item, which Setup then leaves as the layout made
        // it.
        if (state && state->IsCompleted())
            continue;
        m_table->AddItem(CreateQuestPanelItem(*this, quest));
        ++added;
    }
}

// ---- the items ----

zj::gui::CWidgetPtr CreateQuestPanelItem(CQuestsPanel& panel, const Value& quest)
{
    // The id 42 gives the name "quest_skroll_item42".
    const std::string name = "quest_skroll_item" + std::to_string(quest["id"].AsInt());
    zj::gui::CWidgetPtr item(new CQuestPanelItem(panel, quest, MakeKey(name)));
    item->UpdateLayoutFlat();
    return item;
}

CQuestPanelItem::CQuestPanelItem(CQuestsPanel& panel, const Value& quest, const zj::core::CKeyString& name)
    : ui::CWidget(name, 0, 0), m_panel(&panel), m_quest(quest)
{
    // The item keeps its own name over the layout's.
    SetNameFromLayout(false);
    LoadFromAsset(MakeKey("quest_skroll_item"));
    Setup();
}

CQuestPanelItem::~CQuestPanelItem() = default;

void CQuestPanelItem::Setup()
{
    CClientQuests* quests = GetQuestsClient();
    if (!GetGameApplication() || !GetProfile() || !quests || !zj::res::GetStringsFactory())
        return;
    const int32_t id = m_quest["id"].AsInt();
    const CClientQuests::QuestInfo* quest = quests->FindQuest(id);
    const CClientQuests::QuestState* state = quests->FindQuestState(id);
    if (!state)
        return;
    // Without the quest info dialog 0 is asked for, and the item gets its picture and texts but no
    // set-up of its action button.
    const Value dialog = quests->GetQuestDialog(quest ? quest->dialog : 0);
    const zj::core::CKeyStringStorage<88> image = profile::GetQuestDialogImage(dialog);
    for (ui::CImage* picture : FindImages("/goal_image", this))
        picture->SetImage(image);
    HideChild("timer", true);
    HideChild("progress", true);
    SetLabels(*this, "/title", LocalString(profile::GetQuestDialogFirstString(dialog)));
    SetLabels(*this, "/description", LocalString(profile::GetQuestDialogSecondString(dialog)));
    if (!quest)
        return;
    // Copied: a button's set-up reaches the manager, which may change the section.
    const CClientQuests::QuestInfo questCopy = *quest;
    const CClientQuests::QuestState stateCopy = *state;
    for (ui::CButton* button : FindButtons("/quest_action", this))
        SetupQuestAction(questCopy, stateCopy, *button);
}

// The button is shown for a quest of type 3 with an unfinished task, but handlers are bound only
// for an unfinished task of kind 2. With the kinds 1 and 2 and the first one done, index 0 is
// skipped and index 1 shows the button and binds both handlers. Nothing here hides the button, so
// for other quests it stays as the layout has it.
void CQuestPanelItem::SetupQuestAction(const CClientQuests::QuestInfo& quest, const CClientQuests::QuestState& state,
    ui::CButton& button)
{
    CGameApplication* application = GetGameApplication();
    CQuestsManager* manager = application ? application->GetQuestsManager() : nullptr;
    for (int task = 0; task < quest.GetTaskCount(); ++task) {
        if (quest.questType != kRateQuestType || state.CheckTask(quest.questType, quest.GetTask(task), task))
            continue;
        ShowWidget(&button);
        if (quest.GetTask(task) != kRateAppTask || !manager)
            continue;
        // A new binding replaces the last: the manager's weak copy of that one expires.
        m_actionHandler = std::make_shared<IQuestsManager::ProgressProvider>(
            [this](const Value& value) { return RateApplication(value); });
        manager->AddProgressProvider(m_actionHandler);
        m_checkHandler = std::make_shared<IQuestsManager::TaskHandler>(
            [this](const Value& value) { return ShowTaskStart(value); });
        manager->AddTaskStartHandler(m_checkHandler);
    }
}

// The press waits in m_actionPressed until the manager's call takes it; several presses before
// that count as one.
void CQuestPanelItem::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    if (ui::PressedName(name, sender) == "quest_action")
        m_actionPressed = true;
}

bool CQuestPanelItem::OnTap(const platform::POINT& point, int pass)
{
    // Other passes keep the base's answer; on pass 0 that answer is dropped and the tap counts as
    // handled.
    if (pass != 0)
        return ui::CWidget::OnTap(point, pass);
    ui::CWidget::OnTap(point, pass);
    return true;
}

Value CQuestPanelItem::RateApplication(const Value& quest)
{
    Value result;
    CClientQuests* quests = GetQuestsClient();
    CGameApplication* application = GetGameApplication();
    if (!application || !GetProfile() || !quests || !m_panel || !m_actionPressed)
        return result;
    // The manager asks every provider about every active quest in turn: only the call for
    // this item's own quest takes the press, so a quest listed before it leaves it alone.
    const int32_t id = quest["id"].AsInt();
    // The id 0 is turned away even when the item's own id is 0.
    if (id == 0 || id != m_quest["id"].AsInt())
        return result;
    // Cleared before the lookups and the rating, so the press is used up whatever follows, and a
    // nested call during the rating finds none.
    m_actionPressed = false;
    m_panel->AddFlags(kRemoved);
    const CClientQuests::QuestInfo* info = quests->FindQuest(id);
    const CClientQuests::QuestState* state = quests->FindQuestState(id);
    if (!info || !state)
        return result;
    // Copied: the rating is the platform's, and may run anything.
    const CClientQuests::QuestInfo questCopy = *info;
    const CClientQuests::QuestState stateCopy = *state;
    // For quest 42 with its open rate task at index 1 the answer holds "quest_id" 42, "index" 1
    // and "delta" 5. From the rating call on, the loop reads only locals, so it does not depend on
    // the item's members if a rebuild drops the item meanwhile.
    for (int task = 0; task < questCopy.GetTaskCount(); ++task) {
        if (!IsOpenRateTask(questCopy, stateCopy, task))
            continue;
        result = Value(Value::ValueTypeObject);
        result["quest_id"] = questCopy.id;
        result["index"] = task;
        result["delta"] = kRateDelta;
        DebugPrint("%s %s", "CQuestPanelItem::RateApplication", "gaInst->RateMe()");
        application->RateApp();
    }
    return result;
}

bool CQuestPanelItem::ShowTaskStart(const Value& quest)
{
    // The panel pointer is null after ForgetPanel, and kRemoved is set by RateApplication when it
    // takes a press.
    if (!m_panel || m_panel->IsClosing() || (m_panel->GetFlags() & kRemoved))
        return false;
    return TryShowTaskStartPopup(*m_panel, quest);
}

// Letting go of the shared pointers is enough to end the calls, as the manager's weak copies
// expire with them. The panel pointer is kept; ForgetPanel clears that too.
void CQuestPanelItem::ReleaseHandlers()
{
    m_actionHandler.reset();
    m_checkHandler.reset();
}

void CQuestPanelItem::ForgetPanel()
{
    ReleaseHandlers();
    m_panel = nullptr;
}

} // namespace game
