// The SproutUpdater program. Its source ends in .cc so that the library's glob leaves
// it out: the library's tests have a main of their own.
//
//   SproutUpdater <AppClass> <AppCode> <port> <game path>
//
// Exit status: 0 done (also when nothing was installed), 1 an installer was started or
// the disc has too little space, 2 bad arguments or settings, 3 a messaging error.
#include "updater/ConsoleLogListener.h"
#include "updater/FileLogListener.h"
#include "updater/LogManager.h"
#include "updater/SproutUpdater.h"
#include "updater/UpdaterSettings.h"

#include "platform/os/Process.h"
#include "platform/os/System.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

namespace {

using namespace updater;

const char kMain[] = "main";
const std::vector<int> kFields = {5, 7, 0, 2, 9}; // severity, time, source, function, message

void Configure(SproutBaseLogListener* listener)
{
    listener->SetFields(kFields);
    listener->SetMaxSeverity(kSeverityInfo);
    listener->SetMaxLevel(3);
}

// Starts the game's program again; the shell would take a moment to do so.
void RestartGame(const SproutUpdater& updater, const std::string& gamePath)
{
    if (platform::os::StartDetached(gamePath)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return;
    }
    AddLog(SPROUT_LOG_LOCATION,
           "Cannot start the game " + gamePath + ": " + std::strerror(platform::os::GetLastError()), updater,
           kSeverityErr, 1, kMain);
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that closed the console pipe must not end the run halfway through an
    // installation: a failed write is reported as an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    UpdaterArguments arguments;
    if (!ReadUpdaterArguments(argc, argv, &arguments)) {
        std::fprintf(stderr, "%s\n", kUpdaterUsage);
        return 2;
    }
    UpdaterSettings settings;
    std::string error;
    if (!ReadUpdaterSettings(&settings, &error)) {
        std::fprintf(stderr, "SproutUpdater: %s\n", error.c_str());
        return 2;
    }

    SproutLogManager& log = SproutLogManager::Instance();
    SproutConsoleLogListener console;
    Configure(&console);
    log.AddListener(&console);
    SproutFileLogListener file;
    Configure(&file);
    log.AddListener(&file);

    const std::string gameFileName = GameFileNameOf(arguments.gamePath);
    SproutUpdater updater(settings);
    const int port = ReadPort(arguments.port);
    int status = 0;
    try {
        updater.Run(gameFileName, arguments.appClass, arguments.appCode, port);
        status = updater.EarlyExitStatus();
    } catch (const zmq::error_t& failure) {
        AddLog(SPROUT_LOG_LOCATION, std::string("ZeroMQ error: ") + failure.what(), updater, kSeverityCrit, 1, kMain);
        status = 3;
    } catch (const std::exception& failure) {
        AddLog(SPROUT_LOG_LOCATION, std::string("Run failed: ") + failure.what(), updater, kSeverityCrit, 1, kMain);
        status = 3;
    }
    // The game may have been stopped and replaced before a failure. A run that ended
    // early (an installer started, too little space) starts nothing.
    if (updater.IsGameReplaced() && status != 1)
        RestartGame(updater, arguments.gamePath);
    log.Stop();
    return status;
}
