#pragma once

// The world map's quests panel: one item per running quest that is not completed, with the
// picture, title and description of its dialog and, for a rate-the-app quest with its task
// open, an action button. The button's press is taken by the quests manager's next pass:
// the panel closes, the platform's rating opens and the task moves on. Each such item also
// lets the manager open the task-start popup over the panel. The manager keeps every
// handler weakly, so handlers go with the item that owns them.
#include "game/app/QuestsManager.h"
#include "game/app/Value.h"
#include "game/profile/ClientQuests.h"
#include "game/ui/Widget.h"
#include "game/ui/Window.h"

#include <cstddef>
#include <memory>

namespace game {

class CTableExtWidget;

namespace ui {
class CButton;
}

class CQuestsPanel : public ui::CWindow {
public:
    // The table never holds more items than this, whatever the quest data lists.
    static constexpr size_t kMaxItems = 100;

    // The window "quests_panel", filled at once and again after each new quest data.
    CQuestsPanel();
    ~CQuestsPanel() override;

    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    // The table emptied (the old items' handlers released) and filled from the manager's
    // active quests. Nothing without the application, its profile, quests section and
    // manager, or without the child "quest_items".
    void Rebuild();

    CTableExtWidget* GetTable() const { return m_table; }

private:
    // Not owned: a child of the window.
    CTableExtWidget* m_table = nullptr;
    std::shared_ptr<IClientDataManager::UpdateListener> m_rebuild;
};

class CQuestPanelItem : public ui::CWidget {
public:
    // Built from the GUI asset "quest_skroll_item" under the given name.
    CQuestPanelItem(CQuestsPanel& panel, const Value& quest, const zj::core::CKeyString& name);
    ~CQuestPanelItem() override;

    // "pressed" from "quest_action" marks the item; nothing goes further up.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // A tap on an item never reaches what lies behind it.
    bool OnTap(const platform::POINT& point, int pass) override;
    void Update() override {}

    // The progress provider: a press is taken by the call for this item's own quest; it
    // closes the panel, opens the rating and answers {"quest_id", "index", "delta": 5}
    // for an open rate-the-app task. Any other call answers null.
    Value RateApplication(const Value& quest);
    // The task-start handler; false while the panel closes or is gone.
    bool ShowTaskStart(const Value& quest);
    // Drops the handlers and forgets the panel, for an item leaving it.
    void ReleaseHandlers();
    void ForgetPanel();

    bool IsActionPressed() const { return m_actionPressed; }
    const Value& GetQuest() const { return m_quest; }

private:
    void Setup();
    void SetupQuestAction(const profile::CClientQuests::QuestInfo& quest,
        const profile::CClientQuests::QuestState& state, ui::CButton& button);

    CQuestsPanel* m_panel;
    Value m_quest;
    bool m_actionPressed = false;
    std::shared_ptr<IQuestsManager::ProgressProvider> m_actionHandler;
    std::shared_ptr<IQuestsManager::TaskHandler> m_checkHandler;
};

// The item named "quest_skroll_item" and the quest id in decimal, laid out.
zj::gui::CWidgetPtr CreateQuestPanelItem(CQuestsPanel& panel, const Value& quest);

} // namespace game
