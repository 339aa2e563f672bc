// leaderboard_service --secret <text> [--script <file>] [--log <file>]
//                     [--certificate <pem> --key <pem>]
// Prints its port as the first line, then serves until SIGTERM or until its standard
// input closes.
#include "services/common/StopSignal.h"
#include "services/leaderboard_service/LeaderboardService.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

bool ReadOptions(int argc, char** argv, services::LeaderboardServiceOptions* options)
{
    bool hasSecret = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--secret") == 0) {
            options->secret = argv[i + 1];
            hasSecret = true;
        } else if (std::strcmp(argv[i], "--script") == 0) {
            options->scriptPath = argv[i + 1];
        } else if (!services::ReadHttpServiceOption(argv[i], argv[i + 1], &options->http)) {
            return false;
        }
    }
    return argc % 2 == 1 && hasSecret && services::HasCompleteTls(options->http);
}

} // namespace

int main(int argc, char** argv)
{
    services::LeaderboardServiceOptions options;
    if (!ReadOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: leaderboard_service --secret <text> [--script <file>] [--log <file>] "
                             "[--certificate <pem> --key <pem>]\n");
        return 2;
    }
    return services::RunUntilStopped<services::CLeaderboardService>("leaderboard_service", std::move(options));
}
