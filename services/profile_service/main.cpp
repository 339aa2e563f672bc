// profile_service --secret <text> [--control <file>] [--capture <file>] [--log <file>]
//                 [--certificate <pem> --key <pem>]
// Prints its port as the first line, then serves until SIGTERM or until its standard
// input closes.
#include "services/common/StopSignal.h"
#include "services/profile_service/ProfileService.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

bool ReadOptions(int argc, char** argv, services::ProfileServiceOptions* options)
{
    bool hasSecret = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--secret") == 0) {
            options->secret = argv[i + 1];
            hasSecret = true;
        } else if (std::strcmp(argv[i], "--control") == 0) {
            options->controlPath = argv[i + 1];
        } else if (std::strcmp(argv[i], "--capture") == 0) {
            options->capturePath = argv[i + 1];
        } else if (!services::ReadHttpServiceOption(argv[i], argv[i + 1], &options->http)) {
            return false;
        }
    }
    return argc % 2 == 1 && hasSecret && services::HasCompleteTls(options->http);
}

} // namespace

int main(int argc, char** argv)
{
    services::ProfileServiceOptions options;
    if (!ReadOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: profile_service --secret <text> [--control <file>] [--capture <file>] "
                             "[--log <file>] [--certificate <pem> --key <pem>]\n");
        return 2;
    }
    return services::RunUntilStopped<services::CProfileService>("profile_service", std::move(options));
}
