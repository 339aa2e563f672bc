#pragma once

// Reports level results to the server's leaderboards: a level's score first, then, once
// the server took it, the player's progress (level id 0 with the level as its score).
#include "game/profile/ClientBase.h"

namespace game::profile {

class CClientLeaderboards : public CClientBase {
public:
    static constexpr int kSubmitCommand = 18;

    explicit CClientLeaderboards(CProtocol* protocol) : CClientBase(protocol) {}

    // Nothing for level 0.
    void SubmitScore(int levelId, int score);

    void Update() override {}
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    void Reset() override {}

private:
    void Submit(int levelId, int score);
};

} // namespace game::profile
