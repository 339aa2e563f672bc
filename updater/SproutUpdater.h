#pragma once

#include "updater/LogSource.h"
#include "updater/UpdaterSettings.h"
#include "updater/ZmqClient.h"

#include <memory>
#include <string>

namespace updater {

class CLeftoverRecord;

// Results of SproutUpdater::DownloadAndExtract.
enum DownloadResult : int {
    kPackageInstalled = 0,
    kInstallerStarted = 1,
    kNotEnoughSpace = 2,
    kPackageNotInstalled = 3,
};

// One run of the updater: asks the update service for the versions after the
// installed one, installs each package, records the version reached and reports to
// the host. Its log lines carry the source name this object gets (the first unnamed
// source of the process is "UnName_0").
class SproutUpdater : public SproutLogSource {
public:
    explicit SproutUpdater(UpdaterSettings settings = UpdaterSettings());

    // The whole run against the host on the port; raises zmq::error_t when the
    // messaging library refuses the client. Always true.
    bool Run(const std::string& gameFileName, const std::string& appClass, const std::string& appCode, int port);

    // One update run: the update loop, the configuration, the leftovers. Always true.
    bool RunUpdate(const std::string& appClass, const std::string& appCode);
    // Installs the version after the given one; the version reached.
    std::string GetUpdateFrom(const std::string& version);
    int DownloadAndExtract(const std::string& link);
    // Stops and replaces with the checked files an earlier installation left in the
    // download folder; deletes whatever else is there.
    void CheckUnprocessedFiles();

    // Set when the installed files included the game's program or "wrapper.dll".
    bool IsGameReplaced() const { return m_gameReplaced; }
    // 1 once an installer was started or the disc had too little space: the run then
    // ended early, recording nothing and sending no "completed". Otherwise 0.
    int EarlyExitStatus() const { return m_earlyExitStatus; }

private:
    void StopAndReplace(const char* function);
    std::u16string GameName() const;
    std::u16string GameFolder() const;
    std::u16string DownloadFolder() const;
    std::u16string PackageFile() const;
    std::u16string RecordFile() const;
    void DropUncheckedLeftovers(const char* function, CLeftoverRecord* record);
    bool CheckDownloadedPackage(const std::string& package, const std::string& link);
    int InstallWithInstaller(const std::string& package);
    int InstallArchive(const std::string& package);
    void Exchange(const std::string& text);
    void Log(const char* location, int severity, int level, const char* function, const std::string& message) const;

    UpdaterSettings m_settings;
    std::unique_ptr<ZMQClient> m_client;
    bool m_gameReplaced = false;
    std::u16string m_gameFileName;
    std::u16string m_appClass;
    std::u16string m_appCode;
    std::string m_configPath = "UpdaterConfig.xml";
    int m_earlyExitStatus = 0;
};

// The part of the game's path after its last "\" (the whole path when it has none).
std::string GameFileNameOf(const std::string& gamePath);

} // namespace updater
