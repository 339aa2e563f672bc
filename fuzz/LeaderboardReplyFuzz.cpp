// The leaderboard client's reply readers: the first byte picks the request kind, the rest
// is the answer's body.
#include "leaderboard/ReplyReader.h"

#include <cstddef>
#include <cstdint>

namespace {

class CIgnoringListener : public leaderboard::ILeaderboardListener {
public:
    void OnRequestDone(int) override {}
    void OnUserScore(double, uint64_t) override {}
    void OnLeaderboard(const std::list<leaderboard::LeaderboardEntry>&) override {}
    void OnPlayingFriends(const std::list<std::string>&) override {}
    void OnUserRewards(const std::list<leaderboard::Reward>&) override {}
    void OnRewardsInfo(const std::list<leaderboard::Reward>&) override {}
    void OnLeaderboardId(const std::string&) override {}
    void OnError(int, const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CIgnoringListener listener;
    leaderboard::ReadReply(data[0] % 11, netlib::NetworkData(data + 1, static_cast<uint32_t>(size - 1)), listener);
    return 0;
}
