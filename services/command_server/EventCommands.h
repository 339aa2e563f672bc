#pragma once

// The news, events and bonus actions of the stand-in: the parts of command 13 that list
// the stored server events and bonus actions, what the profile answer adds of them, and
// what the deferred commands 152 (a news item seen) and 158 (events received) change in
// the stored profile.
#include <json/value.h>

namespace services {

enum EventCommand : int {
    kNewsShown = 152,
    kConfirmEvents = 158,
};

// The answer to command 13 for the parts "last_message", "messages" and "actions"; null
// for any other part.
Json::Value AnswerEventPart(const Json::Value& profile, const std::string& part);

// Adds "last_message_id" and "actions" to the answer of command 2.
void AddEventMembers(const Json::Value& profile, Json::Value& answer);

// Applies one deferred command of a batch to the stored profile; whether it changed. An
// event already received grants nothing again.
bool ApplyEventCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile);

} // namespace services
