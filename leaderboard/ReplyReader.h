#pragma once

#include "leaderboard/ILeaderboardClient.h"
#include "netlib/src/NetworkData.h"

namespace leaderboard {

// Reads the service's answer to a request of the kind (RequestKind) and tells the
// listener: the kind's own call, or OnError with the kind when the answer has no
// "Response" or a status other than 0. Missing members read as empty values.
void ReadReply(int kind, const netlib::NetworkData& body, ILeaderboardListener& listener);

} // namespace leaderboard
