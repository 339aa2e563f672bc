// content_server --root <folder> --certificate <pem> --key <pem> [--overrides <file>]
//                [--log <file>]
// Prints its port as the first line, then serves until SIGTERM or until its standard
// input closes.
#include "services/common/StopSignal.h"
#include "services/content_server/ContentServer.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// A name given twice keeps its last value. On false the options may be partly filled, so the
// caller must not go on with them.
bool ReadOptions(int argc, char** argv, services::ContentServerOptions* options)
{
    // The bound keeps argv[i + 1] in range; a last name without a value is passed over here and
    // caught by the parity check at the end.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--root") == 0)
            options->rootFolder = argv[i + 1];
        else if (std::strcmp(argv[i], "--overrides") == 0)
            options->overridesPath = argv[i + 1];
        else if (std::strcmp(argv[i], "--log") == 0)
            options->http.requestLog = argv[i + 1];
        else if (std::strcmp(argv[i], "--certificate") == 0)
            options->http.certificatePath = argv[i + 1];
        else if (std::strcmp(argv[i], "--key") == 0)
            options->http.keyPath = argv[i + 1];
        else
            return false;
    }
    options->http.logRange = true;
    // The program name plus whole pairs makes argc odd: the three required pairs give 7, and one
    // more name without its value gives 8, which fails.
    return argc % 2 == 1 && !options->rootFolder.empty() && !options->http.certificatePath.empty()
           && !options->http.keyPath.empty();
}

} // namespace

int main(int argc, char** argv)
{
    services::ContentServerOptions options;
    if (!ReadOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: content_server --root <folder> --certificate <pem> --key <pem> "
                             "[--overrides <file>] [--log <file>]\n");
        return 2;
    }
    services::CStopSignal stop; // before any thread starts
    if (!stop.IsValid()) {
        std::fprintf(stderr, "content_server: cannot watch for stop signals\n");
        return 1;
    }
    // Declared after stop, so it is destroyed first and the signal descriptor outlives it.
    services::CContentServer service(std::move(options));
    return service.Run(stop);
}
