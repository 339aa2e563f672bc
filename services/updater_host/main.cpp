// updater_host [--log <file>] [--empty-reply]
// Prints its port as the first line, then answers every message until SIGTERM or until
// its standard input closes. Without --log the message lines go to standard output.
#include "services/common/StopSignal.h"
#include "services/updater_host/UpdaterHost.h"

#include <cstdio>
#include <cstring>

namespace {

bool ReadOptions(int argc, char** argv, services::UpdaterHostOptions* options)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            options->messageLog = argv[++i];
        else if (std::strcmp(argv[i], "--empty-reply") == 0)
            options->emptyReply = true;
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    services::UpdaterHostOptions options;
    if (!ReadOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: updater_host [--log <file>] [--empty-reply]\n");
        return 2;
    }
    services::CStopSignal stop; // before the messaging library starts its threads
    if (!stop.IsValid()) {
        std::fprintf(stderr, "updater_host: cannot watch for stop signals\n");
        return 1;
    }
    services::CUpdaterHost host(options);
    const int port = host.Bind();
    if (port < 0) {
        std::fprintf(stderr, "updater_host: cannot bind to 127.0.0.1\n");
        return 1;
    }
    std::printf("%d\n", port);
    std::fflush(stdout);
    host.Serve(stop);
    return 0;
}
