/*
 * Both steps travel through one command, and no member records progress: ProcessResponse reads the
 * echoed request data to tell which step was answered.
 */
#include "game/profile/ClientLeaderboards.h"

#include "game/app/Events.h"

namespace game::profile {

void CClientLeaderboards::SubmitScore(int levelId, int score)
{
    if (levelId != 0)
        Submit(levelId, score);
}

void CClientLeaderboards::Submit(int levelId, int score)
{
    Value data(Value::ValueTypeObject);
    data["user_id"] = GetUserId();
    data["level_id"] = levelId;
    data["score"] = score;
    SendCommand(kSubmitCommand, data);
}

void CClientLeaderboards::ProcessResponse(int command, const Value& requestData, const Value& /*answer*/)
{
    if (command != kSubmitCommand)
        return;
    const int levelId = requestData["level_id"].AsInt();
    if (levelId != 0) {
        Submit(0, levelId);
        return;
    }
    // The level now sits in "score": SubmitScore(12, 900) leads to a request with level 0 and
    // score 12, so the event reports level_id 12.
    Value event = MakeEvent("client_leaderboards_complete_level_result");
    EventParam(event, "level_id") = requestData["score"].AsInt();
    EventParam(event, "success") = true;
    SendEvent(event);
}

} // namespace game::profile
