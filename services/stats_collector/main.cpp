// stats_collector [--app-key <32 chars>] [--script <file>] [--port <n>] [--log <file>]
//                 [--certificate <pem> --key <pem>]
// Prints its port as the first line, then serves until SIGTERM or until its standard
// input closes.
#include "integration/StatisticsAppKey.h"
#include "services/common/StopSignal.h"
#include "services/stats_collector/StatsCollector.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

bool ReadOptions(int argc, char** argv, services::StatsCollectorOptions* options)
{
    options->appKey = integration::kDefaultStatisticsAppKey;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* name = argv[i];
        const char* value = argv[i + 1];
        if (std::strcmp(name, "--app-key") == 0) {
            options->appKey = value;
        } else if (std::strcmp(name, "--script") == 0) {
            options->scriptPath = value;
        } else if (!services::ReadHttpServiceOption(name, value, &options->http)) {
            return false;
        }
    }
    return argc % 2 == 1 && !options->appKey.empty() && services::HasCompleteTls(options->http);
}

} // namespace

int main(int argc, char** argv)
{
    services::StatsCollectorOptions options;
    if (!ReadOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: stats_collector [--app-key <key>] [--script <file>] [--port <n>] "
                             "[--log <file>] [--certificate <pem> --key <pem>]\n");
        return 2;
    }
    return services::RunUntilStopped<services::CStatsCollector>("stats_collector", std::move(options));
}
