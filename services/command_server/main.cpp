// command_server --data <folder> [--store <file>] [--overrides <file>] [--sign-key <32 chars>]
//                [--time <seconds>] [--port <n>] [--log <file>] [--certificate <pem> --key <pem>]
// Prints its port as the first line, then serves until SIGTERM or until its standard
// input closes.
#include "integration/CommandSignKey.h"
#include "services/command_server/CommandServer.h"
#include "services/common/StopSignal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

bool ReadOptions(int argc, char** argv, services::CommandServerOptions* options)
{
    options->signKey = integration::kDefaultCommandSignKey;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* name = argv[i];
        const char* value = argv[i + 1];
        char* end = nullptr;
        if (std::strcmp(name, "--data") == 0) {
            options->dataFolder = value;
        } else if (std::strcmp(name, "--store") == 0) {
            options->storePath = value;
        } else if (std::strcmp(name, "--overrides") == 0) {
            options->overridesPath = value;
        } else if (std::strcmp(name, "--sign-key") == 0) {
            options->signKey = value;
        } else if (std::strcmp(name, "--time") == 0) {
            options->fixedTime = std::strtoll(value, &end, 10);
            if (*end != '\0')
                return false;
        } else if (std::strcmp(name, "--port") == 0) {
            // 0, the default, lets the system pick; a test that reopens a port names it.
            const long port = std::strtol(value, &end, 10);
            if (*value == '\0' || *end != '\0' || port < 0 || port > 65535)
                return false;
            options->http.port = static_cast<int>(port);
        } else if (!services::ReadHttpServiceOption(name, value, &options->http)) {
            return false;
        }
    }
    return argc % 2 == 1 && !options->dataFolder.empty() && services::HasCompleteTls(options->http);
}

} // namespace

int main(int argc, char** argv)
{
    services::CommandServerOptions options;
    if (!ReadOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: command_server --data <folder> [--store <file>] [--overrides <file>] "
                             "[--sign-key <key>] [--time <seconds>] [--port <n>] [--log <file>] "
                             "[--certificate <pem> --key <pem>]\n");
        return 2;
    }
    return services::RunUntilStopped<services::CCommandServer>("command_server", std::move(options));
}
