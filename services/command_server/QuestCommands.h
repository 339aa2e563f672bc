#pragma once

// What the deferred quest commands change in the stored profile's "quests", the states the
// answer to command 2 carries: a quest started, a task's progress, a task's start or
// finish shown, a quest completed. The client changed the same state locally when it sent
// them; kept here, a client that starts again reads back its quests as it left them.
#include <json/value.h>

namespace services {

enum QuestCommand : int {
    kCompleteQuest = 106,
    kStartQuest = 107,
    kQuestFinishShown = 120,
    kQuestStartShown = 121,
    kQuestProgress = 146,
};

// Applies one deferred command {"cmd", "data", "created"} of a batch, for quests of the
// dictionaries' "quests"; whether the profile changed. An unknown quest, a quest without a
// state (but for its start), a task index outside the quest or a malformed member leaves
// the profile as it was; progress values are ints, no more than the template holds.
bool ApplyQuestCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile);

} // namespace services
