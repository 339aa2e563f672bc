#pragma once

// What the quests panel's and the promo code popup's tests share: the start road's host
// (the real profile and protocol on the recording command server, user 8 once logged in)
// with the quest dictionaries and states the test sets, the layouts of the panel, its
// items, the task row, the quest dialogs and the promo code popup, and the quest dialogs'
// strings.
#include "game/ui/tests/StartTestSupport.h"

#include "game/app/Value.h"

#include <string>

namespace game {
class CQuestsManager;
}

namespace game::test {

// Rate-the-app quest 1 of type 3 with dialog 7; completed quest 2; quest 3 of type 1;
// quest 4 of type 3 whose only task is of kind 1.
extern const char* const kQuestTemplates;
// The states of those quests: unfinished, starts shown; quest 2 completed.
extern const char* const kQuestStates;

class CQuestUiTest : public ui::test::CStartRoadTest {
protected:
    CQuestUiTest();
    void SetUp() override;

    // Logs in with the dictionaries' quests, dialogs and goal types and the states as
    // they stand, then lets the quests manager take them.
    void LogIn();
    // Sets the member "quests", "quest_dialogs" or "goal_types" of the dictionaries.
    void SetDictionary(const std::string& key, const std::string& json);
    // The quest templates as a JSON array, each given its state (or none for null).
    void SetQuests(const std::string& templates, const std::string& states);

    CQuestsManager& Manager();
    // Shows the window as the root's modal child; the root takes the reference.
    template <typename Window>
    Window* ShowOnRoot(Window* window)
    {
        root->ShowModal(zj::gui::CWindowPtr(window));
        return window;
    }
    // Each character through the widget manager to the focused widget.
    void Type(const std::string& characters);

    Value dictionaries;
    Value states;
};

} // namespace game::test
