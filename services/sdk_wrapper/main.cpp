// sdk_wrapper [--port <n>] [--port-file <file>] [--user <json>] [--products <json>]
//             [--script <json>] [--log <file>]
// Answers the game's SDK calls on a ZeroMQ REP socket of 127.0.0.1. The port (0, the
// default: one the system picks) is printed as the first line and written as "%d\n" to
// the port file. Ends on SIGTERM or when standard input closes.
#include "services/common/ReplyService.h"
#include "services/common/StopSignal.h"
#include "services/sdk_wrapper/SdkWrapper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Arguments {
    int port = 0;
    std::string portFile;
    services::SdkWrapperOptions wrapper;
};

bool ReadArguments(int argc, char** argv, Arguments* arguments)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* value = argv[i + 1];
        if (std::strcmp(argv[i], "--port") == 0) {
            char* end = nullptr;
            const long port = std::strtol(value, &end, 10);
            if (*value == 0 || *end != 0 || port < 0 || port > 65535)
                return false;
            arguments->port = static_cast<int>(port);
        } else if (std::strcmp(argv[i], "--port-file") == 0) {
            arguments->portFile = value;
        } else if (std::strcmp(argv[i], "--user") == 0) {
            arguments->wrapper.user = value;
        } else if (std::strcmp(argv[i], "--products") == 0) {
            arguments->wrapper.products = value;
        } else if (std::strcmp(argv[i], "--script") == 0) {
            arguments->wrapper.script = value;
        } else if (std::strcmp(argv[i], "--log") == 0) {
            arguments->wrapper.log = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

bool WritePortFile(const std::string& path, int port)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    const bool written = std::fprintf(file, "%d\n", port) > 0;
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!ReadArguments(argc, argv, &arguments)) {
        std::fprintf(stderr, "usage: sdk_wrapper [--port <n>] [--port-file <file>] [--user <json>] "
                             "[--products <json>] [--script <json>] [--log <file>]\n");
        return 2;
    }
    services::CSdkWrapper wrapper(arguments.wrapper);
    if (!wrapper.IsValid()) {
        std::fprintf(stderr, "sdk_wrapper: %s\n", wrapper.Error().c_str());
        return 2;
    }
    services::CStopSignal stop; // before the messaging library starts its threads
    if (!stop.IsValid()) {
        std::fprintf(stderr, "sdk_wrapper: cannot watch for stop signals\n");
        return 1;
    }
    services::CReplyService service;
    const int port = service.Bind(arguments.port);
    if (port < 0) {
        std::fprintf(stderr, "sdk_wrapper: cannot bind to 127.0.0.1:%d\n", arguments.port);
        return 1;
    }
    if (!arguments.portFile.empty() && !WritePortFile(arguments.portFile, port)) {
        std::fprintf(stderr, "sdk_wrapper: cannot write the port file %s\n", arguments.portFile.c_str());
        return 1;
    }
    std::printf("%d\n", port);
    std::fflush(stdout);
    service.Serve(stop, [&wrapper](const std::vector<std::string>& frames) { return wrapper.Answer(frames.front()); });
    return 0;
}
