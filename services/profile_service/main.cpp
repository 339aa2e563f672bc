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
        } else if (std::strcmp(argv[i], "--log") == 0) {
            options->http.requestLog = argv[i + 1];
        } else if (std::strcmp(argv[i], "--certificate") == 0) {
            options->http.certificatePath = argv[i + 1];
        } else if (std::strcmp(argv[i], "--key") == 0) {
            options->http.keyPath = argv[i + 1];
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && hasSecret
           && options->http.certificatePath.empty() == options->http.keyPath.empty();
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
    services::CStopSignal stop; // before any thread starts
    if (!stop.IsValid()) {
        std::fprintf(stderr, "profile_service: cannot watch for stop signals\n");
        return 1;
    }
    services::CProfileService service(std::move(options));
    return service.Run(stop);
}
