// update_service --root <folder> [--script <file>] [--log <file>]
// Prints its port as the first line, then serves until SIGTERM or until its standard
// input closes.
#include "services/common/StopSignal.h"
#include "services/update_service/UpdateService.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool ReadOptions(int argc, char** argv, services::UpdateServiceOptions* options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--root") == 0)
            options->rootFolder = argv[i + 1];
        else if (std::strcmp(argv[i], "--script") == 0)
            options->scriptPath = argv[i + 1];
        else if (std::strcmp(argv[i], "--log") == 0)
            options->requestLog = argv[i + 1];
        else
            return false;
    }
    return argc % 2 == 1 && !options->rootFolder.empty();
}

} // namespace

int main(int argc, char** argv)
{
    services::UpdateServiceOptions options;
    if (!ReadOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: update_service --root <folder> [--script <file>] [--log <file>]\n");
        return 2;
    }
    return services::RunUntilStopped<services::CUpdateService>("update_service", std::move(options));
}
